/*
 * Turns a stored run of trial blocks into plot points or into a score, both computed by shared
 * replay routines configured from the live acquisition state's pipeline settings.
 */
#include "balancetest/balance_replay.h"

#include "core/acquisition/acquisition_tick.h"
#include "measure/platform/cyber_test.h"
#include "core/records/trial_replay.h"

namespace t6::balance {

std::vector<QPoint> ReplayValues(QByteArrayView blocks, const AcquisitionState& st)
{
    TrialReplaySettings s;
    s.Pipeline = LivePipelineConfig(st);
    s.ChannelMask = st.AcquireChannelMask[0];
    // Only the samples' values are collected, so quadrant counting and statistics stay off.
    s.CountQuadrants = false;
    s.RunStatistics = false;
    std::vector<QPoint> points;
    ReplayTrial(blocks, s, [&points](const ReplayedSample& r) { points.emplace_back(r.Value.X, r.Value.Y); });
    return points;
}

int ScoreBlocks(QByteArrayView blocks, const AcquisitionState& st)
{
    return ReCalcStat(blocks, LiveReCalcSettings(st));
}

} // namespace t6::balance
