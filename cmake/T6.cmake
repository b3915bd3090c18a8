# Project helpers shared by every folder.
include(GoogleTest)

set(T6_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# t6_add_test(NAME <target> SOURCES ... LIBS ... [GUI] [SHARDS <n>]
#             [ALONE <gtest filter>])
# One GoogleTest program per folder. GUI tests get a QApplication on the
# offscreen platform; the others a QCoreApplication.
#
# ctest runs each program once with all its tests (SHARDS > 1: in that many
# processes side by side, each taking every n-th test), named <target> or
# <target>.<i>. Starting a test program loads Qt and the database engine
# from the disk; on a machine whose page cache other work keeps taking away
# that took as long as a short test itself, once per test. With
# -DT6_TEST_EACH=ON every test is a ctest test of its own (ctest -R by the
# test's name); a single test also runs as
# <program> --gtest_filter=<Suite>.<Test>.
#
# ALONE names the tests that load every core of the machine themselves
# (tests/support/busy_load.h, or busy threads of their own): beside them
# every other test of the suite would crawl, and they would meet the others'
# load on top of their own.
# They run in a ctest test of their own, <target>.alone, that ctest runs
# with no other test beside it (RUN_SERIAL); the shards leave them out.
option(T6_TEST_EACH "one ctest test per GoogleTest test" OFF)
function(t6_add_test)
  cmake_parse_arguments(T "GUI" "NAME;SHARDS;ALONE" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE t6_testmain_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE t6_testmain)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    T6_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    T6_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    T6_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  # The bounds are limits that only a hung program reaches, also on a busy
  # machine (scripts/test-busy), where a test takes several times as long;
  # a test's own waits for a state end within 300 s and say what they
  # waited for.
  set(others "")
  if(T6_TEST_EACH)
    if(T_ALONE)
      gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 300
        TEST_FILTER "${T_ALONE}"
        PROPERTIES ENVIRONMENT "${environment}"
                   TIMEOUT 900
                   RUN_SERIAL TRUE)
      set(others TEST_FILTER "-${T_ALONE}")
    endif()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 300
      ${others}
      PROPERTIES ENVIRONMENT "${environment}"
                 TIMEOUT 900)
    return()
  endif()
  if(T_ALONE)
    add_test(NAME ${T_NAME}.alone COMMAND ${T_NAME} --gtest_filter=${T_ALONE}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${T_NAME}.alone PROPERTIES
      ENVIRONMENT "${environment}"
      TIMEOUT 900
      RUN_SERIAL TRUE)
    set(others ";GTEST_FILTER=-${T_ALONE}")
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    if(T_SHARDS EQUAL 1)
      set(test ${T_NAME})
    else()
      set(test ${T_NAME}.${i})
    endif()
    add_test(NAME ${test} COMMAND ${T_NAME}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # The long programs are split and start first (COST orders a run
    # without earlier timings).
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}${others}"
      TIMEOUT 900
      COST ${T_SHARDS})
  endforeach()
endfunction()

# t6_library(<target> [STATIC] SOURCES ... LIBS ...): a library of ours with
# the project's include root.
function(t6_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${T6_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_LIBS})
endfunction()
