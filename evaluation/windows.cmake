# The evaluation window and the print entry points (t6_evaluation_ui).
t6_library(t6_evaluation_ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tauswert_form.h
    ${CMAKE_CURRENT_LIST_DIR}/tauswert_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tauswert_form.ui
    ${CMAKE_CURRENT_LIST_DIR}/evaluation_windows.h
    ${CMAKE_CURRENT_LIST_DIR}/evaluation_windows.cpp
  PUBLIC_LIBS t6_evaluation t6_ui t6_mainlogic t6_actions t6_queries t6_settings t6_registry t6_acquisition t6_data
              t6_media t6_reports Qt6::Widgets)
