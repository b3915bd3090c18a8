# Acquisition pipeline: axis mapping, filter, moving average, statistics,
# grade words (no widgets).
t6_library(t6_pipeline
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pipeline.h
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_math.h
    ${CMAKE_CURRENT_LIST_DIR}/pipeline_steps.h
    ${CMAKE_CURRENT_LIST_DIR}/filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/statistik.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pipeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grades.h
    ${CMAKE_CURRENT_LIST_DIR}/grades.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../records/pipeline_state.h
  PUBLIC_LIBS t6_records t6_common Qt6::Core)
# The per-sample steps run a million times a second in every replay: the
# pipeline is compiled as one unit (so that the replay loop takes the steps
# in line) and, outside the sanitizer build, at the highest level. Calls
# between its own functions are bound inside the library
# (-fno-semantic-interposition), which the position-independent code would
# otherwise forbid to inline. Loops and jump targets start on 32-byte
# boundaries: the median's counting pass and moves ran a tenth slower or
# faster depending on where they happened to fall. No option changes the
# floating-point results.
set_target_properties(t6_pipeline PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
if(NOT TREMORA_SANITIZE)
  target_compile_options(t6_pipeline PRIVATE -O3 -fno-semantic-interposition -falign-loops=32 -falign-jumps=32)
endif()
