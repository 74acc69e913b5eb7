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
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
add_library(GTest::gmock ALIAS gmock)

# Folders left out of the Windows build until their host side is written.
set(VELDC_WINDOWS_SKIPPED tests/e2e tests/stress)

# Libraries whose tests are built for Windows and run under wine64; the others' tests
# use fork, ptys, strace or tmux and stay on Linux.
set(VELDC_WINDOWS_TESTED veldc_platform)
