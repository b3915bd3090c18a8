# Acquisition pipeline: axis mapping, filter, moving average, statistics,
# grade words (no widgets).
t6_library(t6_pipeline
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pipeline.h
    ${CMAKE_CURRENT_LIST_DIR}/pipeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_math.h
    ${CMAKE_CURRENT_LIST_DIR}/filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statistik.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grades.h
    ${CMAKE_CURRENT_LIST_DIR}/grades.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../records/pipeline_state.h
  PUBLIC_LIBS t6_records t6_common Qt6::Core)
