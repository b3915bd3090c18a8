# The print dialog's report without widgets: the result pictures, the page
# plan and the composition of the document.
t6_library(t6_print
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/result_picture.h
    ${CMAKE_CURRENT_LIST_DIR}/result_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/print_report.h
    ${CMAKE_CURRENT_LIST_DIR}/print_report.cpp
  PUBLIC_LIBS t6_evaluation t6_seat_logic t6_patients t6_queries t6_reports t6_pipeline t6_records Qt6::Gui)

# The print dialog TDruckForm ("Drucken").
t6_library(t6_print_ui
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tdruckform.h
    ${CMAKE_CURRENT_LIST_DIR}/tdruckform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tdruckform.ui
  PUBLIC_LIBS t6_print t6_reports_ui t6_patients_ui t6_media t6_i18n Qt6::Widgets)
