# GoogleTest for both builds and the two ways a test binary is registered.
#
# Natively every test case is its own CTest test (fast, precise reports).
# Under Wine each binary is one CTest test: starting Wine costs far more than
# a test case, so a binary runs all its cases in one process.

set(SY_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(WIN32 AND EXISTS ${SY_GTEST_SOURCE_DIR}/CMakeLists.txt)
  # Debian ships the GoogleTest sources; build them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # No test uses GoogleMock: its library would only cost compiling.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # gtest's sources must keep their ASCII literals as they are.
  add_subdirectory(${SY_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # -O1: the library's code is as small as at the build type's -O3 and it
  # compiles in two thirds of the time (gtest-all.cc alone costs seconds).
  if(MINGW)
    foreach(library gtest gtest_main)
      target_compile_options(${library} PRIVATE -O1)
    endforeach()
  endif()
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Test code builds for speed of building (unoptimised, one precompiled
# header, a unity build of each binary): it checks the code under test and
# is never shipped, and its GoogleTest macros take most of an optimising
# compiler's time. The code under test keeps the build type's flags: the
# tests link the very libraries the programs are linked from. Every test
# binary shares one precompiled header of the headers nearly all of them
# read; it needs the same flags in each, so a target of its own builds it
# with those flags.
set(SY_TEST_PCH_HEADERS <gtest/gtest.h> <string> <vector>)
if(WIN32)
  list(APPEND SY_TEST_PCH_HEADERS <windows.h>)
endif()
if(MINGW)
  # GoogleTest itself stays optimised (-O1, above): unoptimised, its library
  # grows fivefold and each test binary's link costs more than its compiling
  # saves.
  set(SY_TEST_COMPILE_OPTIONS -O0)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sy_test_pch.cpp CONTENT "// The precompiled header's own translation unit.\n")
add_library(sy_test_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/sy_test_pch.cpp)
target_link_libraries(sy_test_pch PRIVATE GTest::gtest)
target_include_directories(sy_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(sy_test_pch PRIVATE ${SY_TEST_COMPILE_OPTIONS})
target_precompile_headers(sy_test_pch PRIVATE ${SY_TEST_PCH_HEADERS})

# sy_test_code(<target>): builds a target of test code as above.
function(sy_test_code target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${SY_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM sy_test_pch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# Under Wine the tests run in parallel (scripts/test.sh gives CTest -j). Each
# runs in one Wine setup: a prefix, which holds its own registry, wineserver
# and desktop of windows, seen on an X display.
#   zh         the build tree's prefix, code page 936, on the display CTest
#              runs under. Its tests overlap, so each names what it uses of
#              the prefix that another test must not meet meanwhile:
#                product_registry     HKLM\SOFTWARE\朔云中文, written or set up
#                input_method_window  a window of the input method's class,
#                                     created or looked for
#                desktop_input        the desktop's foreground and input: it
#                                     sends real keys or mouse input, checks
#                                     the focus, or shows windows that take it
#                full_disk_drive      the drive letter of the tiny file system
#   zh:<lane>  a prefix of its own (wineprefix-<lane>), code page 936, for a
#              lane of tests that would otherwise wait for each other's
#              locks in zh: they run beside zh's tests, one after another;
#   en         wineprefix-en, code page 1252 (or 65001 by manifest), as on
#              another system;
#   en:<lane>  the same in a prefix of its own (wineprefix-en-<lane>);
#   dpi144     wineprefix-144dpi, a display at 150 %.
#   A setup other than zh has a screen of its own (SY_SCREEN), so that its
#   windows never meet those of another prefix; such a test takes its whole
#   prefix, whatever it uses. Each setup is a CTest fixture of two tests,
#   <prefix>_start and <prefix>_stop (scripts/wine-setup.sh): they start
#   the setup's screen, if it has one, and its prefix's Wine before its first
#   test and end them after its last, so that its tests do not each pay for
#   starting them; a test run alone still gets them. Without its fixture (a
#   script that runs wine-run.sh itself), each run in a setup with a screen
#   brings one of its own and waits for its Wine to end. A prefix is a copy
#   of a template made once per build tree and locale (scripts/wine-env.sh),
#   which costs about a sixth of the CPU of making one; lanes are still few,
#   as each copy takes as much disk as a prefix.
# A new test needs nothing more than its LOCKS; one that shows a window, or
# starts a program that does, locks desktop_input. COST (seconds, roughly)
# lets CTest start the long tests first. TIMEOUT only catches a hang: tests
# that run beside others on two cores take a few times longer than alone.
#
# sy_wine_test(<test> [SETUP zh|zh:<lane>|en|en:<lane>|dpi144] [LOCKS <resources...>]
#              [TIMEOUT <seconds>] [COST <seconds>] [ENVIRONMENT <VAR=value...>])
#   Sets the properties of a registered CTest test that runs under Wine.
function(sy_wine_test test)
  cmake_parse_arguments(W "" "SETUP;TIMEOUT;COST" "LOCKS;ENVIRONMENT" ${ARGN})
  if(NOT W_SETUP)
    set(W_SETUP zh)
  endif()
  set(environment ${W_ENVIRONMENT})
  set(setup_environment "")
  if(W_SETUP STREQUAL "zh")
    set(prefix wineprefix)
  elseif(W_SETUP MATCHES "^zh:([a-z0-9_]+)$")
    set(prefix wineprefix-${CMAKE_MATCH_1})
    set(setup_environment "SY_WINEPREFIX=${CMAKE_BINARY_DIR}/${prefix}" "SY_SCREEN=1024x768")
  elseif(W_SETUP MATCHES "^en(:([a-z0-9_]+))?$")
    set(prefix wineprefix-en)
    if(CMAKE_MATCH_2)
      set(prefix wineprefix-en-${CMAKE_MATCH_2})
    endif()
    set(setup_environment "SY_WINE_LOCALE=C.UTF-8" "SY_WINEPREFIX=${CMAKE_BINARY_DIR}/${prefix}"
        "SY_SCREEN=1024x768")
  elseif(W_SETUP STREQUAL "dpi144")
    set(prefix wineprefix-144dpi)
    set(setup_environment "SY_WINEPREFIX=${CMAKE_BINARY_DIR}/${prefix}" "SY_WINE_LOGPIXELS=144"
        "SY_SCREEN=1536x1152")
    list(APPEND environment "SY_EXPECTED_DPI=144")
  else()
    message(FATAL_ERROR "sy_wine_test(${test}): unknown setup ${W_SETUP}")
  endif()
  list(APPEND environment ${setup_environment})
  if(W_SETUP STREQUAL "zh")
    set(locks ${W_LOCKS})
  else()
    set(locks ${prefix})
  endif()
  sy_wine_setup_fixture(${prefix} ${setup_environment})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${prefix})
  if(locks)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  if(environment)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(W_TIMEOUT)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${W_TIMEOUT})
  endif()
  if(W_COST)
    set_tests_properties(${test} PROPERTIES COST ${W_COST})
  endif()
endfunction()

# sy_wine_setup_fixture(<prefix> <environment...>): the fixture <prefix> of
# the setup with that prefix and environment, made by its first test.
function(sy_wine_setup_fixture prefix)
  get_property(made GLOBAL PROPERTY SY_WINE_SETUP_${prefix})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY SY_WINE_SETUP_${prefix} TRUE)
  foreach(action start stop)
    add_test(NAME ${prefix}_${action}
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-setup.sh ${action} ${CMAKE_BINARY_DIR})
    if(ARGN)
      set_tests_properties(${prefix}_${action} PROPERTIES ENVIRONMENT "${ARGN}")
    endif()
  endforeach()
  set_tests_properties(${prefix}_start PROPERTIES FIXTURES_SETUP ${prefix})
  set_tests_properties(${prefix}_stop PROPERTIES FIXTURES_CLEANUP ${prefix})
endfunction()

# sy_on_package_programs(<test>): the black-box test runs the programs of the
# release package when the build has made one (package_tests checks and
# unpacks it, and names the folder in package-programs.txt): the programs
# users get, from a folder whose name has spaces and Chinese characters.
# Without a package, or with one older than the build's programs, the build's
# own. The tests read the file through Wine, whose drive Z: is the Unix root.
function(sy_on_package_programs test)
  set(file ${CMAKE_BINARY_DIR}/package-programs.txt)
  if(NOT CMAKE_HOST_WIN32)
    set(file Z:${file})
  endif()
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED package_programs)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "SY_PROGRAM_DIR_FILE=${file}")
endfunction()

# sy_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LOCKS <resources...>]
#             [NO_MAIN] [TIMEOUT <seconds>] [SETUP <setup>] [COST <seconds>] [ARGS <arguments...>])
#   One GoogleTest binary. Under Wine, LOCKS names what it shares with other
#   tests of its prefix, SETUP the Wine setup it runs in, COST how long it
#   runs (see sy_wine_test).
function(sy_add_test)
  cmake_parse_arguments(T "NO_MAIN" "NAME;TIMEOUT;SETUP;COST" "SOURCES;LIBS;LOCKS;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  endif()
  sy_test_code(${T_NAME})
  if(WIN32)
    # Console subsystem so that GoogleTest's output reaches CTest through Wine.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no ${T_ARGS})
    sy_wine_test(${T_NAME} SETUP ${T_SETUP} LOCKS ${T_LOCKS} TIMEOUT ${T_TIMEOUT} COST ${T_COST})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
