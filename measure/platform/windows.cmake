# The live platform windows: the skeleton's logic without widgets
# (t6_measure_window_logic) and the windows, plots and sensor panel
# (t6_measure_platform_ui).
t6_library(t6_measure_window_logic
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/measurement_window.h
    ${CMAKE_CURRENT_LIST_DIR}/measurement_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cyber_test.h
    ${CMAKE_CURRENT_LIST_DIR}/cyber_test.cpp
  PUBLIC_LIBS t6_measure_logic t6_acquisition t6_data t6_records t6_common Qt6::Core)

t6_library(t6_measure_platform_ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/plot_widget.h
    ${CMAKE_CURRENT_LIST_DIR}/plot_widget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sensor_panel.h
    ${CMAKE_CURRENT_LIST_DIR}/sensor_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/measurement_dialog.h
    ${CMAKE_CURRENT_LIST_DIR}/measurement_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tform5.h
    ${CMAKE_CURRENT_LIST_DIR}/tform5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tform5.ui
    ${CMAKE_CURRENT_LIST_DIR}/window_common.h
    ${CMAKE_CURRENT_LIST_DIR}/window_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tssmform.h
    ${CMAKE_CURRENT_LIST_DIR}/tssmform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tssmform.ui
    ${CMAKE_CURRENT_LIST_DIR}/multi_plot_widget.h
    ${CMAKE_CURRENT_LIST_DIR}/multi_plot_widget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tform9.h
    ${CMAKE_CURRENT_LIST_DIR}/tform9.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tform9.ui
    ${CMAKE_CURRENT_LIST_DIR}/tformstavo.h
    ${CMAKE_CURRENT_LIST_DIR}/tformstavo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tformstavo.ui
    ${CMAKE_CURRENT_LIST_DIR}/tform11.h
    ${CMAKE_CURRENT_LIST_DIR}/tform11.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tform11.ui
  PUBLIC_LIBS t6_measure_window_logic t6_settings t6_registry t6_media t6_ui Qt6::Widgets)
