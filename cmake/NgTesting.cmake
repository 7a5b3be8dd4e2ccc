# Test helpers: GoogleTest for every build, and Wine as the runner of the
# Windows test programs.
#
#   ng_add_test(<name> SOURCES <files...> [LIBS <libs...>] [WINDOWS_ONLY]
#               [OWN_WINE_SESSION [LOCALES <locales...>]])
#
# builds <name> linked with GoogleTest's main and registers it with CTest. In
# the win64 build the test runs under Wine (the 64-bit loader), on a private
# Xvfb display, in a private Wine prefix under the build folder; the prefix and
# the display are made once per test run by the fixture "wine_session". In the
# native32 build it runs under qemu-i386 (cmake/toolchain-linux-i386.cmake).
# With OWN_WINE_SESSION a Windows test has a prefix and display of its own; with
# LOCALES as well it runs once per locale (test <name>_<locale without its
# encoding>), one run after the other in the order given, each in a Wine server
# started under its locale (cmake/wine-run-locale): as on Windows systems of those
# languages. The first run is a fixture of the others, so it may leave them what
# they compare with.

option(NG_RUN_WINDOWS_TESTS "Run the Windows test programs under Wine" OFF)
set(NG_WINE_STATE_DIR ${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "Private Wine prefix and display of the test run")

if(NG_WINDOWS OR NG_GTEST_FROM_SOURCE)
  # Debian's googletest package ships its sources; build them with this build's
  # compiler (MinGW, or g++ -m32) here.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  # Third-party code: build it quietly rather than with our warning set, and at
  # -O1 (the test runner's own speed does not matter; -O2 costs it a third more).
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w;-O1")
  add_library(ng_gtest_main INTERFACE)
  target_link_libraries(ng_gtest_main INTERFACE gtest_main gtest)
  if(NG_RUN_WINDOWS_TESTS)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run;${NG_WINE_STATE_DIR})
  endif()
else()
  find_package(GTest REQUIRED)
  add_library(ng_gtest_main INTERFACE)
  target_link_libraries(ng_gtest_main INTERFACE GTest::gtest_main GTest::gtest)
endif()

# GoogleTest's header, precompiled once for every test program of the build: its
# parse is most of the compile time of a test file. The test programs reuse it,
# so they are compiled with the same options (-O1 below).
file(WRITE ${CMAKE_BINARY_DIR}/ng_gtest_pch.cpp "// The precompiled GoogleTest header of the test programs.\n")
add_library(ng_gtest_pch OBJECT ${CMAKE_BINARY_DIR}/ng_gtest_pch.cpp)
target_link_libraries(ng_gtest_pch PRIVATE ng_gtest_main)
target_compile_options(ng_gtest_pch PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1>")
# With it the standard headers that the test files and their support code use
# most, which GoogleTest's header does not bring.
target_precompile_headers(ng_gtest_pch PRIVATE <gtest/gtest.h> <filesystem> <fstream> <functional> <cstdio>
                          <cstring> <string> <vector>)

function(ng_add_test name)
  cmake_parse_arguments(T "WINDOWS_ONLY;OWN_WINE_SESSION" "" "SOURCES;LIBS;LOCALES" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT NG_WINDOWS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ng_gtest_main)
  # The test code itself needs no speed: -O1 compiles it in a tenth to a fifth less
  # time than -O2, and the code under test keeps its build's optimisation.
  target_compile_options(${name} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1>")
  target_precompile_headers(${name} REUSE_FROM ng_gtest_pch)
  # One translation unit for a few test files: each file alone compiled the same
  # GoogleTest, standard library and support templates again.
  # GCC warns of a fixture in an anonymous namespace of a file that is no longer
  # the main one; each file's own names stay its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  if(NG_WINDOWS AND NOT NG_RUN_WINDOWS_TESTS)
    return()  # the 32-bit build is compiled, never run, on these machines
  endif()
  if(NG_WINDOWS AND T_OWN_WINE_SESSION)
    # A test that opens no window runs in a Wine prefix and display of its own,
    # beside the tests of the shared desktop.
    set(state ${CMAKE_BINARY_DIR}/wine-${name})
    add_test(NAME ${name}_session_start COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session start ${state})
    add_test(NAME ${name}_session_stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session stop ${state})
    set_tests_properties(${name}_session_start PROPERTIES FIXTURES_SETUP ${name}_session TIMEOUT 300)
    set_tests_properties(${name}_session_stop PROPERTIES FIXTURES_CLEANUP ${name}_session TIMEOUT 60)
    if(T_LOCALES)
      list(GET T_LOCALES 0 first)
      foreach(locale IN LISTS T_LOCALES)
        string(REGEX REPLACE "\\..*$" "" tag ${locale})
        add_test(NAME ${name}_${tag}
                 COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run-locale ${state} ${locale} $<TARGET_FILE:${name}>
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        # One server at a time in the prefix: each run ends the one before.
        set_tests_properties(${name}_${tag} PROPERTIES RESOURCE_LOCK ${name}_server TIMEOUT 600)
        if(locale STREQUAL first)
          set_tests_properties(${name}_${tag} PROPERTIES FIXTURES_REQUIRED ${name}_session
                                                         FIXTURES_SETUP ${name}_first)
        else()
          set_tests_properties(${name}_${tag} PROPERTIES FIXTURES_REQUIRED "${name}_session;${name}_first")
        endif()
      endforeach()
      return()
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run ${state} $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_session TIMEOUT 600)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NG_WINDOWS)
    # One at a time on the desktop (the shared prefix's tamber.ini, the keyboard
    # focus, the windows on the display).
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session RESOURCE_LOCK wine_desktop)
  endif()
endfunction()

# The fixture that starts the private display and Wine prefix before the first
# Windows test and stops them after the last one.
function(ng_add_wine_session_fixture)
  add_test(NAME wine_session_start COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session start ${NG_WINE_STATE_DIR})
  add_test(NAME wine_session_stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session stop ${NG_WINE_STATE_DIR})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 300)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 60)
endfunction()
