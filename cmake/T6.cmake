# Project helpers shared by every folder.
include(GoogleTest)

set(T6_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# t6_add_test(NAME <target> SOURCES ... LIBS ... [GUI])
# One GoogleTest program per folder. GUI tests get a QApplication on the
# offscreen platform; the others a QCoreApplication.
function(t6_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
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
  # The bounds are limits that only a hung program reaches, also on a busy
  # machine (scripts/test-busy), where listing the tests of a program means
  # loading it from the disk again and a test takes several times as long;
  # a test's own waits for a state end within 300 s and say what they
  # waited for.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
               TIMEOUT 900)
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
