# Device link (supervision), acquisition tick and debounce, and the small
# window protocol through which they reach the measurement windows.
t6_library(t6_acquisition
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_protocol.h
    ${CMAKE_CURRENT_LIST_DIR}/window_protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_link.h
    ${CMAKE_CURRENT_LIST_DIR}/device_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/acquisition_tick.h
    ${CMAKE_CURRENT_LIST_DIR}/acquisition_tick.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_timers.h
    ${CMAKE_CURRENT_LIST_DIR}/device_timers.cpp
  PUBLIC_LIBS t6_pipeline t6_devices t6_records t6_common Qt6::Core)
