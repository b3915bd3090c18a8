#pragma once
// The moving-average step for one filter kind, for code of the pipeline
// library that runs many samples under the same settings (the replay of
// stored blocks chooses the kind once; SmoothSample chooses it per sample).
#include "core/acquisition/pipeline.h"

#include <cstdint>

namespace t6::steps {

// SmoothSample for valid indexes (idx and the entry e of cfg.SensorMap) and
// the filter kind Kind = ClampFilterKind(cfg.Filter): the rounded means of X
// (low 32 bits) and Y (high 32 bits).
template <int Kind>
std::uint64_t SmoothValid(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e);

// The packed means as SmoothSample returns them (Z = 0).
TXYZ_INT Unpack(std::uint64_t xy);

}  // namespace t6::steps
