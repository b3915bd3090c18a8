# Tests of the acquisition pipeline: mapping, filter, smoothing, statistics,
# grade words and the replay of stored blocks.
t6_add_test(NAME test_pipeline
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_filter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_statistik_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_replay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_reference_test.cpp
  LIBS t6_pipeline)
