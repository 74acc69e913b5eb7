# A test program's own sources are compiled without optimisation and on a
# precompiled GoogleTest: its headers and the optimiser were most of each test file's
# compile time, and the tests run as fast. The libraries under test keep the build
# type's optimisation. VELDC_LEAN_TESTS=OFF compiles the tests like the libraries.
function(veldc_lean_test target)
  if(VELDC_LEAN_TESTS)
    target_compile_options(${target} PRIVATE -O0)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# The tests of a cross build run in the emulator and know it (VELDC_NATIVE_ONLY).
set(veldc_emulated_tests)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 veldc_emulator)
  set(veldc_emulated_tests ENVIRONMENT VELDC_EMULATOR=${veldc_emulator})
endif()

# veldc_library(<name> DEPS <libs...>)
# One static library per subsystem folder: every .cpp in the folder except main.cpp,
# and one test program from the .cpp files in its tests/ folder.
function(veldc_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;SOURCES;WINDOWS_TESTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  # A folder with a host side names its sources itself (SOURCES: added to the portable ones).
  list(APPEND sources ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(WIN32)
    if(NOT name IN_LIST VELDC_WINDOWS_TESTED)
      set(tests "")
    elseif(ARG_WINDOWS_TESTS)
      set(tests ${ARG_WINDOWS_TESTS})
    else()
      veldc_windows_portable_tests(tests)
    endif()
    # Tests of what only Windows has (tests/win32/ is not searched on other hosts).
    file(GLOB windows_only CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/win32/*.cpp)
    list(APPEND tests ${windows_only})
  endif()
  if(tests AND BUILD_TESTING AND (NOT VELDC_TEST_ONLY OR name IN_LIST VELDC_TEST_ONLY))
    add_executable(${name}_tests ${tests})
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} veldc_test_support GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_tests PRIVATE VELDC_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                               VELDC_TEST_DIR="${CMAKE_BINARY_DIR}/tests")
    veldc_lean_test(${name}_tests)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 600 ${veldc_emulated_tests})
  endif()
endfunction()

# veldc_program(<name> DEPS <libs...>): the thin main.cpp of a program, installed in bin/.
function(veldc_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# The test files that need nothing of POSIX (headers, fork, ptys, strace, setenv) and so
# run under wine64 as well; the others stay with the Linux build.
function(veldc_windows_portable_tests list)
  set(kept "")
  foreach(test ${${list}})
    file(READ ${test} text)
    get_filename_component(base ${test} NAME)
    if(base IN_LIST VELDC_WINDOWS_EXCLUDED_TESTS)
      set(text "fork(")
    endif()
    if(text MATCHES "#include <(unistd|poll|fcntl|signal|termios|spawn|pty|dirent)\\.h>|#include <sys/|#include <csignal>|RunInChild|StartInChild|Conversation|WithFault|CountingSystemCalls|UntracedLeakCheck|[^a-zA-Z_]setenv\\(|[^a-zA-Z_]unsetenv\\(|mkfifo|fork\\(|setup_fixture\\.h|read_only_child\\.h|lister_bases\\.h|RunTogether|CloseWatch|faketime|#!/bin/sh")
      get_filename_component(base ${test} NAME)
      list(APPEND VELDC_LINUX_ONLY_TESTS ${base})
    else()
      list(APPEND kept ${test})
    endif()
  endforeach()
  set(VELDC_LINUX_ONLY_TESTS ${VELDC_LINUX_ONLY_TESTS} CACHE INTERNAL "")
  set(${list} ${kept} PARENT_SCOPE)
endfunction()
