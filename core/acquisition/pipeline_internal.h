#pragma once
// Steps shared by the filter and the moving average (not for other users).
#include "core/acquisition/pipeline.h"

namespace t6 {

// Maps p with e and, when a filter is chosen, filters it in the windows of
// channel idx; writes X and Y of out (an invalid axis source without filter
// leaves that coordinate as it was). idx must be a valid channel.
void FilterSample(PipelineState& s, const PipelineConfig& cfg, const TXYZ& p, int idx, const AxisEntry& e, TXYZ& out);

// The smoothing ring of channel idx, set up for length k: a ring kept for
// another length is first laid out plainly (entry 0 oldest) and its sum
// marked stale.
SmoothingRing& PrepareSmoothingRing(PipelineState& s, int idx, int k);

}  // namespace t6
