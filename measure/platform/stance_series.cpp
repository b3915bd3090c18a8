/*
 * Runs the series of ten one-leg stance trials on top of the shared AcquisitionState. The live
 * trial records into slot 0, and a finished trial is copied into DataStreams[k] and
 * HeaderStreams[k]. Trial states are kept in States. Calls go in this order: Open when the window
 * opens, Start per series, SampleArrived and SampleDrawn per sample, TickEnd after each
 * acquisition tick, and Stop at the end. Exchange, Blobs and Row are only meaningful after Stop.
 * NextStanceTrial picks the following trial each time a trial ends.
 */
#include "measure/platform/stance_series.h"

#include <algorithm>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/measurement_record.h"
#include "core/records/plot_scale.h"
#include "platform/common/tick_count.h"

namespace t6 {
namespace {

// Keeps TrialIndex within 1..kStanceTrials before it is used as a slot.
int ClampTrial(int k)
{
    return std::clamp(k, 1, kStanceTrials);
}

std::size_t Slot(int k)
{
    // Trial numbers map straight onto array slots, with slot 0 as the live slot. Callers must pass
    // 0..kStanceTrials for the stream arrays.
    return static_cast<std::size_t>(k);
}

} // namespace

// Worked example with everything done except trial 4, which is marked. After right trial 3 ends,
// rule b returns 4, because 4 is on the other side. After trial 4 ends marked again, rule b finds
// nothing on the other side of 4, so rule c returns 3. Trial 3 is then taken again as a done
// trial, and the next call returns 4.
int NextStanceTrial(const StanceTrialStates& states, int k)
{
    const auto state = [&states](int j) { return states[Slot(j)]; };
    for (int j = 1; j <= kStanceTrials; ++j)
        if (state(j) == StanceTrialState::Pending)
            return j;
    for (int j = 1; j <= kStanceTrials; ++j)
        if (state(j) == StanceTrialState::Marked && IsRightTrial(j) != IsRightTrial(k))
            return j;
    for (int j = 1; j <= kStanceTrials; ++j)
        if (state(j) == StanceTrialState::Marked)
            return j == 1 ? kStanceTrials : j - 1;
    return 0;
}

void StanceSeries::Open()
{
    st_.TrialIndex = 1;
    st_.AutostartArmed = false;
    // The live slot 0 is cleared too, together with slots 1..10.
    for (int s = 0; s <= kStanceTrials; ++s) {
        st_.DataStreams[Slot(s)].clear();
        st_.HeaderStreams[Slot(s)].clear();
    }
    // Every trial's score starts at 1000 until a trial end writes the pipeline's point count.
    for (int k = 1; k <= kMaxTrials; ++k)
        st_.TrialPoints[Slot(k)] = 1000;
}

QByteArray StanceSeries::NewHeader() const
{
    return EncodeTrialHeader(
        MakeTrialHeader(st_.ActiveChannels, st_.SensorConfig, setup_.DurationSec, setup_.Zoom, setup_.RateIndex));
}

int StanceSeries::Channel() const
{
    return SelectedChannel(st_.ActiveChannels);
}

void StanceSeries::Start(const StanceTrialSetup& setup)
{
    setup_ = setup;
    // Out-of-range values are pulled in. For example, Zoom 0 becomes 1, Zoom 15 becomes 10, a
    // RateIndex past the table becomes its last entry, and DurationSec 0 becomes 1.
    setup_.Zoom = std::clamp(setup.Zoom, 1, 10);
    setup_.RateIndex = std::clamp(setup.RateIndex, 0, static_cast<int>(SampleRateTable.size()) - 1);
    setup_.DurationSec = std::max(setup.DurationSec, 1);

    RunActive = true;
    ExchangeAvailable = false;
    MarkCount = 0;
    // Index 0 of the per-slot arrays describes the live recording, so the acquisition takes zoom,
    // rate and duration from there.
    st_.RangeIndex[0] = setup_.Zoom;
    st_.SampleRateHz[0] = SampleRateTable[Slot(setup_.RateIndex)];
    st_.MeasureDuration = setup_.DurationSec;
    for (int k = 1; k <= kStanceTrials; ++k) {
        st_.DataStreams[Slot(k)].clear();
        st_.HeaderStreams[Slot(k)].clear();
    }
    st_.DataStreams[0].clear();
    States.fill(StanceTrialState::Pending);
    for (int k = 1; k <= kMaxTrials; ++k)
        st_.TrialPoints[Slot(k)] = 1000;
    st_.TrialIndex = 1;
    SelectedPreview = 1;

    st_.AutostartArmed = true;
    st_.SensorButtonCount = 0;
    st_.SensorButtonFlag = false;
    ResetStatistik(st_.pipeline);
    st_.SampleCounter = 0;
    st_.DisplayLatch = false;
    // The packet time-stamp is reset so that the gap before the first packet of the series is not
    // counted against it.
    st_.LastPacketTick = TickCount();

    // Every channel starts a new line with its next sample, so the series does not join the
    // drawing of an earlier run.
    st_.pipeline.ResetHistory.fill(true);
    st_.HeaderStreams[0].clear();
    st_.HeaderStreams[0].append(NewHeader());
    // The channel mask and axes are captured at Start for the live slot. A later change of
    // selection does not alter what this series records under.
    st_.AcquireChannelMask[0] = st_.ActiveChannels;
    st_.SensorMap[0] = st_.SensorConfig;
    st_.ReplayFirstRecord = 0;
}

bool StanceSeries::BeginCheck()
{
    // Three counted presses of the sensor button, during a run and only while armed, begin a
    // trial. Each count is consumed on success.
    if (!RunActive || !st_.AutostartArmed || st_.SensorButtonCount < 3)
        return false;
    st_.AutostartArmed = false;
    st_.SensorButtonCount = 0;
    st_.SensorButtonFlag = false;
    const int k = ClampTrial(st_.TrialIndex);
    // A done trial taken again stays Done while it runs, so Complete is not undone by a retake.
    if (States[Slot(k)] != StanceTrialState::Done)
        States[Slot(k)] = StanceTrialState::Recording;
    // The measuring time counts from the begin: samples shown while waiting
    // do not shorten the trial.
    st_.SampleCounter = 0;
    st_.DisplayLatch = false;
    return true;
}

StanceSeries::Sample StanceSeries::SampleArrived(bool showSamples)
{
    Sample s;
    s.Began = BeginCheck();
    // The beginning sample itself is drawn, because BeginCheck has already disarmed the autostart
    // when this is read.
    s.Draw = !st_.AutostartArmed || showSamples;
    return s;
}

std::optional<StanceTrialEnd> StanceSeries::TickEnd()
{
    if (!RunActive || st_.AutostartArmed)
        return std::nullopt;
    // The end comes by sample count, not by wall time. For example, 8 s at 50 Hz ends the trial
    // once SampleCounter reaches 400.
    const qint64 samples = static_cast<qint64>(setup_.DurationSec) * st_.SampleRateHz[0];
    if (st_.SampleCounter < samples && !st_.SensorButtonFlag)
        return std::nullopt;

    StanceTrialEnd end;
    end.Trial = ClampTrial(st_.TrialIndex);
    end.Marked = st_.SensorButtonFlag;
    const std::size_t k = Slot(end.Trial);
    if (States[k] != StanceTrialState::Done) {
        // A done trial taken again only keeps the sides alternating: its
        // earlier recording stays.
        st_.TrialPoints[k] = st_.pipeline.Stats[static_cast<std::size_t>(Channel())].Punkte.Punkte;
        st_.DataStreams[k].assign(st_.DataStreams[0].data());
        // The header is rebuilt at the end, with the channel mask and axes as they are then, and
        // copied to the trial's slot.
        st_.HeaderStreams[0].assign(NewHeader());
        st_.HeaderStreams[k].assign(st_.HeaderStreams[0].data());
        end.Kept = true;
    }
    // The live slot is emptied whether or not the trial was kept, so the next trial starts from
    // nothing.
    st_.DataStreams[0].clear();
    // Marked takes precedence, so a done trial taken again and ended by input bit 1 becomes
    // Marked.
    States[k] = end.Marked ? StanceTrialState::Marked : StanceTrialState::Done;
    if (end.Marked)
        ++MarkCount;

    st_.AutostartArmed = true;
    st_.SensorButtonCount = 0;
    st_.SensorButtonFlag = false;
    st_.SampleCounter = 0;
    st_.pipeline.ResetHistory.fill(true);
    st_.DisplayLatch = false;

    end.Next = NextStanceTrial(States, end.Trial);
    // With no trial left, TrialIndex rests on 10 while SelectedPreview gets 0.
    st_.TrialIndex = end.Next > 0 ? end.Next : kStanceTrials;
    SelectedPreview = end.Next;
    return end;
}

bool StanceSeries::Complete() const
{
    for (int k = 1; k <= kStanceTrials; ++k)
        if (States[Slot(k)] != StanceTrialState::Done)
            return false;
    return true;
}

bool StanceSeries::Stop()
{
    RunActive = false;
    st_.ReplayFirstRecord = 0;
    // Completeness is taken before any slot changes, and it decides whether Exchange is offered.
    const bool complete = Complete();
    ExchangeAvailable = complete;
    const int k = ClampTrial(st_.TrialIndex);
    // Only an empty slot is filled from the live slot, so a trial already kept is never
    // overwritten by a partial one.
    if (st_.DataStreams[Slot(k)].size() == 0) {
        if (st_.DataStreams[0].size() > 0) {
            // The trial under way keeps what was recorded of it.
            st_.DataStreams[Slot(k)].assign(st_.DataStreams[0].data());
            st_.HeaderStreams[0].assign(NewHeader());
            st_.HeaderStreams[Slot(k)].assign(st_.HeaderStreams[0].data());
        } else if (k > 1) {
            // Waiting for trial k with nothing recorded, TrialIndex falls back to k - 1. Trial 1
            // stays at 1.
            st_.TrialIndex = k - 1;
        }
    }
    SelectedPreview = 1;
    st_.AutostartArmed = false;
    return complete;
}

bool StanceSeries::Exchange()
{
    // Exchange is allowed only once, after a complete series has stopped.
    if (!ExchangeAvailable || RunActive)
        return false;
    ExchangeAvailable = false;
    // k takes the values 1, 3, 5, 7 and 9, so the pairs (1,2) through (9,10) swap. States and
    // TrialPoints stay with their trial numbers.
    for (int k = 1; k < kStanceTrials; k += 2) {
        std::swap(st_.DataStreams[Slot(k)], st_.DataStreams[Slot(k + 1)]);
        std::swap(st_.HeaderStreams[Slot(k)], st_.HeaderStreams[Slot(k + 1)]);
    }
    return true;
}

TrialBlobs StanceSeries::Blobs() const
{
    // One entry per trial; the count written is the number of entries, so
    // the blob always reads back whole.
    std::vector<QByteArray> data;
    std::vector<QByteArray> headers;
    for (int k = 1; k <= kStanceTrials; ++k) {
        // A pending trial adds an empty data entry and no header. For example, with trials 1 to 3
        // done there are ten data entries and three headers.
        if (States[Slot(k)] == StanceTrialState::Pending) {
            data.emplace_back();
            continue;
        }
        data.push_back(st_.DataStreams[Slot(k)].data());
        headers.push_back(st_.HeaderStreams[Slot(k)].data());
    }
    return TrialBlobs { EncodeDatenBlob(data), EncodeHeaderBlob(headers) };
}

MeasurementRow StanceSeries::Row(
    std::int32_t patient, std::int32_t painScale, std::int32_t latchIndex, const QDateTime& now) const
{
    const TrialBlobs blobs = Blobs();
    MeasurementRow row;
    row.Datum = now;
    row.Patient = patient;
    row.Typ = TypeStavolinSSM;
    row.Schmerzen = painScale;
    // Every mark of this series counts toward the stored error count, including repeated marks of
    // the same trial.
    row.Fehler = MarkCount;
    row.Riegeleinstellung = latchIndex;
    row.Daten = blobs.Daten;
    row.Header = blobs.Header;
    return row;
}

} // namespace t6
