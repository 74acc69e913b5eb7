# What the Windows cross build takes: GoogleTest built from Debian's sources with the
# cross compiler (there is no MinGW package of it), and the folders that have a Win32
# side so far.
set(VELDC_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
if(NOT EXISTS ${VELDC_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${VELDC_GTEST_SOURCE}: run scripts/ensure-windows-deps.sh")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${VELDC_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  target_compile_options(${lib} PRIVATE -w)
endforeach()

# Folders left out of the Windows build until their host side is written.
set(VELDC_WINDOWS_SKIPPED tests/e2e tests/stress)

# Libraries whose tests are built for Windows and run under wine64; the others' tests
# use fork, ptys, strace or tmux and stay on Linux.
set(VELDC_WINDOWS_TESTED veldc_platform veldc_shared veldc_poster veldc_bases veldc_poster_front veldc_importer veldc_kit veldc_door veldc_lister veldc_console veldc_windows_console veldc_ui veldc_setup)

# windows.h without the old winsock.h (the line code uses winsock2.h), without min and
# max macros, and the C library's printf with the C99 formats (%zu, %lld).
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=1 _WIN32_WINNT=0x0A00)
# format(printf) means Microsoft's formats to MinGW's g++, which know no %zu; the C99
# printf above does. The Linux build checks every format string.
add_compile_options(-Wno-format)

# Tests that take a std::filesystem::path for a std::string, which only POSIX allows.
set(VELDC_WINDOWS_EXCLUDED_TESTS jam_open_test.cpp)

# The test files left to Linux, gathered afresh at each configure (see veldc.cmake).
set(VELDC_LINUX_ONLY_TESTS "" CACHE INTERNAL "")

# Every program's manifest makes UTF-8 its ANSI code page (Windows 10 1903 and later):
# arguments, getenv and the C runtime's file names then carry any character, as the
# programs keep text in UTF-8. Compiled once, linked into every executable.
set(VELDC_MANIFEST_RES ${CMAKE_BINARY_DIR}/utf8-manifest.res)
execute_process(
  COMMAND ${CMAKE_RC_COMPILER} -I${CMAKE_SOURCE_DIR}/cmake ${CMAKE_SOURCE_DIR}/cmake/utf8-manifest.rc
          -O coff -o ${VELDC_MANIFEST_RES}
  RESULT_VARIABLE manifest_rc)
if(NOT manifest_rc EQUAL 0)
  message(FATAL_ERROR "The programs' manifest could not be compiled with ${CMAKE_RC_COMPILER}")
endif()
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES} ${VELDC_MANIFEST_RES}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/cmake/utf8-manifest.rc ${CMAKE_SOURCE_DIR}/cmake/utf8.manifest)

# Runs the tests of `target` that match `filter` once more in a console: under wine
# that is one on a terminal, which script(1) gives them. Without one they would skip.
find_program(VELDC_SCRIPT script)
function(veldc_windows_console_test name target filter)
  if(TARGET ${target} AND CMAKE_CROSSCOMPILING_EMULATOR AND VELDC_SCRIPT)
    add_test(NAME ${name}
             COMMAND ${VELDC_SCRIPT} -qec "${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}> --gtest_filter=${filter}"
                     /dev/null)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT VELDC_EXPECT_CONSOLE=1 TIMEOUT 120 RUN_SERIAL ON)
  endif()
endfunction()
