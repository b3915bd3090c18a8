t6_add_test(NAME test_measure_platform_ui GUI SHARDS 2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/xy_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/trial_run_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/plot_canvas_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ssm_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/xtyt_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/multi_plot_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cyber_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/shipped_simulator_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/key_press_test.cpp
  LIBS t6_measure_platform_ui t6_measure_window_logic t6_acquisition t6_settings t6_devices t6_data t6_data_ui t6_firebird t6_testdb Qt6::Test)
# The tests reach the window's controls through its generated form.
set_property(TARGET test_measure_platform_ui APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/measure/platform)

# The cybernetics test without its window.
t6_add_test(NAME test_measure_cyber
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cyber_test_test.cpp
  LIBS t6_measure_window_logic t6_acquisition t6_devices)
