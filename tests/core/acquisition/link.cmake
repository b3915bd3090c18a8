# Device link, acquisition tick and debounce, driven by the scripted simulator.
t6_add_test(NAME test_acquisition_link
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/link_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/link_device_link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_tick_test.cpp
  LIBS t6_acquisition)
