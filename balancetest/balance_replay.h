#pragma once
// Replays and scores of the balance test's stored trials. Both run on a
// pipeline state of their own, so a repaint during a trial never changes
// the running trial's smoothing, counter or score.
#include <QByteArrayView>
#include <QPoint>

#include <vector>

#include "core/records/acquisition_state.h"

namespace t6::balance {

// The smoothed (X, Y) of every sample of a stored run of blocks, with the
// live trial's axes, channel mask, smoothing and filter.
std::vector<QPoint> ReplayValues(QByteArrayView blocks, const AcquisitionState& st);

// The score of a run of blocks as the trial's end computes it (ReCalcStat:
// fresh statistics, zoom 4, channel 0); 1000 for an empty run.
int ScoreBlocks(QByteArrayView blocks, const AcquisitionState& st);

} // namespace t6::balance
