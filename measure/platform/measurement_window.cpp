/*
 * Turns the window's wishes into timer and station calls, and keeps the trial bookkeeping of a run
 * on the shared AcquisitionState, where slot 0 holds the trial being recorded and slots
 * 1..kMaxTrials hold the kept trials. A run goes Open, BeginRun, then StartTrial and StopTrial
 * pairs, with PauseSecond ticks between trials of a series. StopTrial copies slot 0 into slot
 * TrialIndex, or drops it when a repeat is pending. Repeat and Abort change the flags that the
 * next StopTrial or PauseSecond reads.
 */
#include "measure/platform/measurement_window.h"

#include <algorithm>

#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/plot_scale.h"
#include "platform/common/tick_count.h"
#include "platform/common/timers.h"
#include "platform/devices/kabrix.h"

namespace t6 {

void MeasurementServices::PauseFor(int milliseconds) const
{
    // An installed Pause takes over every short wait, so the window can wait without blocking.
    if (Pause)
        Pause(milliseconds);
    else
        BlockingPause(milliseconds);
}

bool MeasurementServices::Recording() const
{
    // With no acquisition timer set, nothing counts as recording.
    return Timer1 && Timer1->isActive();
}

void MeasurementServices::Debounce(int target) const
{
    // The target is stored before the timer starts, so the tick that ends the debounce finds it.
    State->DebounceTarget = target;
    if (EntprellTimer)
        SetTimerEnabled(*EntprellTimer, true);
}

void MeasurementServices::PrepareStation() const
{
    if (State->DEVOnline && Station) {
        // Nothing is sent while the station is offline, and then there is no wait either.
        Station->SetOptions(0, State->ProgramSettings.SamplerateIndex, 16, 3);
        PauseFor(500);
    }
}

void MeasurementServices::StartStation() const
{
    // The supervision timer stops before the 100 ms pause and the start. The acquisition timer is
    // left to the window.
    if (Timer2)
        SetTimerEnabled(*Timer2, false);
    PauseFor(100);
    if (Station)
        Station->StartMeasurement(0);
}

void MeasurementServices::AcquisitionOn() const
{
    if (Timer1)
        SetTimerEnabled(*Timer1, true);
}

void MeasurementServices::SuperviseOnly() const
{
    if (Timer1)
        SetTimerEnabled(*Timer1, false);
    if (Timer2)
        SetTimerEnabled(*Timer2, true);
}

void MeasurementServices::StopStation() const
{
    if (Station)
        Station->StopMeasurement(0);
    SuperviseOnly();
}

namespace {
// Keeps trial numbers inside 1..kMaxTrials, so slot 0, the live slot, is never addressed as a
// trial: 0 becomes 1.
int ClampTrial(int k) { return std::clamp(k, 1, kMaxTrials); }
}  // namespace

void PlatformTrialRun::Open()
{
    // Clears every run flag first, so an opened window starts idle.
    Abort();  // nothing armed, nothing under way
    st_.BatteryIconState.fill(-1);
    st_.TrialIndex = 1;
    SelectedPreview = 1;
    // Only the scores are reset here; the slot streams are emptied by BeginRun.
    for (int k = 1; k <= kMaxTrials; ++k)
        st_.TrialPoints[static_cast<std::size_t>(k)] = 1000;
}

void PlatformTrialRun::BeginRun(bool autostart)
{
    AutostartRequested = autostart;
    st_.AutostartArmed = autostart;
    RepeatCount = 0;
    RepeatPending = false;
    Complete = false;
    st_.TrialIndex = 1;
    SelectedPreview = 1;
    // The live slot 0 is left alone here; StartTrial empties it.
    for (int k = 1; k <= kMaxTrials; ++k) {
        st_.DataStreams[static_cast<std::size_t>(k)].clear();
        st_.HeaderStreams[static_cast<std::size_t>(k)].clear();
        st_.TrialPoints[static_cast<std::size_t>(k)] = 1000;
    }
    RunActive = true;
}

void PlatformTrialRun::WriteHeader(std::int32_t durationSec)
{
    // Appends to the live header stream, so callers clear it first or the stream would hold two
    // headers.
    const TrialHeader h = MakeTrialHeader(st_.ActiveChannels, st_.SensorConfig, durationSec, trialZoom_,
                                          st_.ProgramSettings.SamplerateIndex);
    st_.HeaderStreams[0].append(EncodeTrialHeader(h));
}

void PlatformTrialRun::StartTrial(std::int32_t durationSec, int zoomLevel)
{
    if (AutostartRequested)
        st_.AutostartArmed = true;
    st_.SampleCounter = 0;
    st_.LastPacketTick = TickCount();
    // A fresh pipeline: statistics, filter windows and oscillation flags
    // start as a replay of the stored blocks starts, so the score shown
    // live is the score every later evaluation computes.
    st_.pipeline = PipelineState();
    st_.MeasureDuration = durationSec;
    // TrialIndex is clamped before it indexes RangeIndex and, later, the slots.
    st_.TrialIndex = ClampTrial(st_.TrialIndex);
    trialZoom_ = std::clamp(zoomLevel, 1, 10);
    // An out-of-range setting is clamped before the table lookup, so an index of 7 reads entry 4.
    const int rateIndex = std::clamp<int>(st_.ProgramSettings.SamplerateIndex, 0, 4);
    st_.SampleRateHz[0] = SampleRateTable[static_cast<std::size_t>(rateIndex)];
    st_.StatisticsType = st_.MeasurementType;

    st_.DataStreams[0].clear();
    st_.HeaderStreams[0].clear();
    WriteHeader(durationSec);
    // Statistik scales by entry 0: every trial is scored at its own zoom.
    st_.RangeIndex[static_cast<std::size_t>(st_.TrialIndex - 1)] = trialZoom_;
    st_.RangeIndex[0] = trialZoom_;
    st_.AcquireChannelMask[0] = st_.ActiveChannels;
    st_.SensorMap[0] = st_.SensorConfig;
    st_.ReplayFirstRecord = 0;
    st_.QuadrantCounters.fill(0);
    st_.pipeline.ResetHistory.fill(true);
    Recording = true;
    Complete = false;
}

bool PlatformTrialRun::TrialFull(int durationSec) const
{
    // The product is formed in 64 bits. At 10 s and 100 Hz the trial is full at 1000 samples.
    return static_cast<qint64>(st_.SampleCounter) >= static_cast<qint64>(durationSec) * st_.SampleRateHz[0];
}

void PlatformTrialRun::ContinuousRound(bool saveContinuous, bool statisticsContinuous)
{
    // The whole blocks already in slot 0 mark where the next round starts. Without continuous
    // saving the slot is emptied and the round starts at record 0.
    st_.ReplayFirstRecord = static_cast<std::int32_t>(st_.DataStreams[0].size() / kSampleBlockSize);
    if (!saveContinuous) {
        st_.ReplayFirstRecord = 0;
        st_.DataStreams[0].clear();
    }
    if (!statisticsContinuous)
        ResetStatistik(st_.pipeline);
    st_.SampleCounter = 0;
}

StopOutcome PlatformTrialRun::StopTrial()
{
    Recording = false;
    st_.ReplayFirstRecord = 0;
    const int k = ClampTrial(st_.TrialIndex);
    const auto slot = static_cast<std::size_t>(k);

    // The slot of this trial is emptied and TrialIndex stays, so the same trial runs after a full
    // pause. pauseAfterKept_ false keeps a "Fehler" during this pause from taking back an earlier
    // trial.
    if (RepeatPending) {
        RepeatPending = false;
        PauseActive = true;
        pauseAfterKept_ = false;
        PauseSecondsLeft = PauseSec;
        st_.DataStreams[slot].clear();
        st_.HeaderStreams[slot].clear();
        return StopOutcome::Repeated;
    }

    if (st_.DataStreams[0].size() == 0) {
        // Not one block arrived: the sensor or the station is gone. Taking
        // the trial again would only fail again, so the run ends here; the
        // trials kept before it (slots 1..k-1) stay and can be saved.
        RunActive = false;
        PauseActive = false;
        AutostartRequested = false;
        st_.AutostartArmed = false;
        st_.DataStreams[slot].clear();
        st_.HeaderStreams[slot].clear();
        st_.TrialPoints[slot] = 1000;
        // In a series, TrialIndex falls back to the last kept trial, so KeptTrials counts only
        // those. A failure in trial 3 leaves 2 trials to save.
        if (Mode == RunMode::Series && k > 1) {
            st_.TrialIndex = k - 1;
            SelectedPreview = std::min(SelectedPreview, k - 1);
            Complete = true;
            return StopOutcome::NoDataEndsSeries;
        }
        return StopOutcome::NoData;
    }

    // The kept score comes from the statistics of the selected sensor's channel.
    const auto ch = static_cast<std::size_t>(Channel());
    const TStat& stat = st_.pipeline.Stats[ch];
    st_.TrialFrequency[slot] = stat.Frequenz;
    st_.TrialCoordFactor[slot] = stat.Koordinationsfaktor;
    st_.TrialPoints[slot] = stat.Punkte.Punkte;
    // Slot k was emptied by BeginRun or a take-back, so appending copies the trial.
    st_.DataStreams[slot].append(st_.DataStreams[0].data());
    st_.HeaderStreams[0].clear();
    WriteHeader(st_.MeasureDuration);
    st_.HeaderStreams[slot].append(st_.HeaderStreams[0].data());

    // A single or continuous run ends after one trial. A series of 5 ends at k = 5; at k = 3 it
    // moves to trial 4.
    if (Mode != RunMode::Series || k >= TrialCount) {
        RunActive = false;
        AutostartRequested = false;
        st_.AutostartArmed = false;
        Complete = true;
        return StopOutcome::RunComplete;
    }
    st_.TrialIndex = k + 1;
    SelectedPreview = std::min(SelectedPreview + 1, kMaxTrials);
    PauseActive = true;
    pauseAfterKept_ = true;
    PauseSecondsLeft = PauseSec;
    return StopOutcome::NextTrial;
}

bool PlatformTrialRun::PauseSecond()
{
    if (!PauseActive)
        return false;
    // The countdown drops before the test, so with PauseSec 1 the first second ends the pause.
    --PauseSecondsLeft;
    if (PauseSecondsLeft > 0)
        return false;
    PauseActive = false;
    return true;
}

PlatformTrialRun::RepeatAction PlatformTrialRun::Repeat()
{
    // A second "Fehler" before the pending repeat is handled does nothing.
    if (Mode != RunMode::Series || RepeatPending)
        return RepeatAction::Ignored;
    if (Recording) {
        ++RepeatCount;
        RepeatPending = true;
        return RepeatAction::StopTrial;
    }
    if (!PauseActive)
        return RepeatAction::Ignored;
    // Both remaining branches restart the pause at its full length.
    PauseSecondsLeft = PauseSec;
    if (!pauseAfterKept_)
        return RepeatAction::RestartPause;  // the trial to be taken again is already dropped
    ++RepeatCount;
    // After a kept trial TrialIndex has already moved on. At TrialIndex 4, slot 3 is cleared and
    // trial 3 is taken again.
    const int k = ClampTrial(st_.TrialIndex - 1);
    st_.DataStreams[static_cast<std::size_t>(k)].clear();
    st_.HeaderStreams[static_cast<std::size_t>(k)].clear();
    st_.TrialPoints[static_cast<std::size_t>(k)] = 1000;
    st_.TrialIndex = k;
    SelectedPreview = std::max(SelectedPreview - 1, 1);
    pauseAfterKept_ = false;
    return RepeatAction::RestartPause;
}

// Leaves the slots and TrialIndex as they are; Discard resets those.
void PlatformTrialRun::Abort()
{
    RunActive = false;
    PauseActive = false;
    RepeatPending = false;
    Recording = false;
    Complete = false;
    AutostartRequested = false;
    st_.AutostartArmed = false;
}

void PlatformTrialRun::Discard()
{
    RunActive = false;
    PauseActive = false;
    RepeatPending = false;
    Complete = false;
    st_.TrialIndex = 1;
    SelectedPreview = 1;
    st_.DataStreams[0].clear();
    for (int k = 1; k <= kMaxTrials; ++k) {
        const auto s = static_cast<std::size_t>(k);
        st_.TrialPoints[s] = 1000;
        st_.TrialCoordFactor[s] = 0;
        st_.TrialFrequency[s] = 0;
        st_.DataStreams[s].clear();
        st_.HeaderStreams[s].clear();
    }
    RepeatCount = 0;
}

// Valid after a complete run because StopTrial does not advance TrialIndex past the last kept
// trial.
int PlatformTrialRun::KeptTrials() const { return ClampTrial(st_.TrialIndex); }

int PlatformTrialRun::TrialStability(int k) const
{
    return StabilityPercent(st_.TrialPoints[static_cast<std::size_t>(ClampTrial(k))]);
}

int PlatformTrialRun::SeriesStability(int k) const
{
    k = ClampTrial(k);
    // Passes the scores of trials 1..k, skipping the live slot's entry 0.
    return SeriesStabilityPercent(st_.TrialPoints.data() + 1, k);
}

int PlatformTrialRun::Channel() const { return SelectedChannel(st_.ActiveChannels); }

}  // namespace t6
