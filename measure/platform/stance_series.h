#pragma once
// The series of the stance/step measurement (type 102), without widgets:
// ten one-leg trials on the platform, odd trials right, even trials left.
// A trial begins when the sensor button has given three falling edges on
// input bit 0 and ends by its measuring time or at once by a falling edge
// on input bit 1, which marks it for repetition. Marked trials are taken
// again after the pending ones so that right and left keep alternating.
// Trial k is kept in DataStreams[k] and HeaderStreams[k] of the shared
// state; slot 0 receives the live trial.
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>

#include "core/records/acquisition_state.h"
#include "core/records/measurement_row.h"

namespace t6 {

constexpr int kStanceTrials = 10;

enum class StanceTrialState : std::int32_t { Pending = 0, Recording = 1, Done = 2, Marked = 3 };

// Trial states by trial number; entry 0 is not used.
using StanceTrialStates = std::array<StanceTrialState, kStanceTrials + 1>;

// Odd trials are right-leg trials, even trials left-leg trials.
inline bool IsRightTrial(int k)
{
    return k % 2 != 0;
}

// The trial that follows trial k (1..10), the first rule that yields one:
// a) the lowest pending trial; b) the lowest marked trial on the other side
// than k; c) for the lowest marked trial j, the trial before it cyclically
// (j - 1, trial 10 for j = 1), taken again as a done trial so that the
// sides keep alternating; d) none: 0.
int NextStanceTrial(const StanceTrialStates& states, int k);

// How the trials of a series are recorded.
struct StanceTrialSetup {
    std::int32_t DurationSec = 8; // messdauer
    int Zoom = 4; // zoom level 1..10
    int RateIndex = kDefaultSampleRateIndex;
};

// What the end of a trial decided.
struct StanceTrialEnd {
    int Trial = 0; // the trial that ended
    bool Marked = false; // ended by input bit 1
    bool Kept = false; // its recording went into its slot (false: a done trial taken again)
    int Next = 0; // the next trial, 0 when the series is over
};

class StanceSeries {
public:
    explicit StanceSeries(AcquisitionState& state)
        : st_(state)
    {
        States.fill(StanceTrialState::Pending);
    }

    StanceTrialStates States {};
    bool RunActive = false;
    int SelectedPreview = 1;
    // Trials of this series ended by input bit 1 (stored as FEHLER).
    int MarkCount = 0;
    // The right/left exchange is offered once after each complete series.
    bool ExchangeAvailable = false;

    // Opening of the window: the live slot and slots 1..10 emptied, trial 1
    // next; the trial states and the selected preview stay until Start.
    void Open();
    // Start: every trial pending, trial 1 waiting for its begin, the live
    // slot with a new trial header, statistics reset, run state for the
    // acquisition (channel mask, axes, rate, zoom).
    void Start(const StanceTrialSetup& setup);
    // For every sample, before it is drawn: while waiting, three falling
    // edges of input bit 0 begin the trial (true is returned). The trial's
    // sample count starts at that sample.
    bool BeginCheck();
    // PaintValues: the begin check, then whether the sample is drawn (while
    // waiting only with the show-samples setting). A drawn sample advances
    // SampleCounter once it is drawn (SampleDrawn).
    struct Sample {
        bool Began = false; // the trial begins with this sample: a new line
        bool Draw = false;
    };
    Sample SampleArrived(bool showSamples);
    void SampleDrawn() { ++st_.SampleCounter; }
    // After each acquisition tick: nothing while waiting; when the trial's
    // measuring time is full or input bit 1 fell, the trial ends, is kept
    // and the next one is chosen. TrialIndex and SelectedPreview follow
    // the next trial (TrialIndex 10 when none is left).
    std::optional<StanceTrialEnd> TickEnd();
    // Stop (button, data time-out, end of the series): a partial recording
    // of the trial under way stays in its slot; while waiting for a trial
    // with an empty slot, TrialIndex goes back by one. True when all ten
    // trials are done (the series can be saved and exchanged).
    bool Stop();
    // All ten trials done.
    bool Complete() const;
    // Exchanges the slots of trials 1 and 2, 3 and 4, ... 9 and 10 (data
    // and headers); states and scores stay. Once per complete series.
    bool Exchange();

    // DATEN: count TrialIndex, then for trial 1..10 its blocks with their
    // length, or a length 0 for a pending trial; HEADER: the headers of the
    // trials that are not pending.
    TrialBlobs Blobs() const;
    // The row of a saved series (MESSDAUER and PAUSE are not written).
    MeasurementRow Row(
        std::int32_t patient, std::int32_t painScale, std::int32_t latchIndex, const QDateTime& now) const;

    // The header of a trial of this series, as written into a slot.
    QByteArray NewHeader() const;
    int DurationSec() const { return setup_.DurationSec; }
    int Channel() const;

private:
    AcquisitionState& st_;
    StanceTrialSetup setup_;
};

} // namespace t6
