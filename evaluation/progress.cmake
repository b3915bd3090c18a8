# The progress over time: the picker's list with its scores, the chart and
# the progress page (t6_progress, no widgets), and the picker and progress
# windows (t6_progress_ui).
t6_library(t6_progress
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/progress_model.h
    ${CMAKE_CURRENT_LIST_DIR}/progress_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_data.h
    ${CMAKE_CURRENT_LIST_DIR}/progress_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_chart.h
    ${CMAKE_CURRENT_LIST_DIR}/progress_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_page.h
    ${CMAKE_CURRENT_LIST_DIR}/progress_page.cpp
  PUBLIC_LIBS t6_measure_logic t6_queries t6_reports t6_pipeline t6_records t6_i18n t6_common Qt6::Gui)

t6_library(t6_progress_ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_auswahl_form.h
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_auswahl_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_auswahl_form.ui
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_form.h
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tentwicklung_form.ui
    ${CMAKE_CURRENT_LIST_DIR}/progress_windows.h
    ${CMAKE_CURRENT_LIST_DIR}/progress_windows.cpp
  PUBLIC_LIBS t6_progress t6_acquisition t6_data t6_media t6_reports t6_ui Qt6::Widgets)
