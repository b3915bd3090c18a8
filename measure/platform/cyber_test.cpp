/*
 * Runs a cyber test: a series of timed trials on right and left, each scored by replaying its
 * recorded blocks through the statistics pipeline. The flags TestRunning, TestPauseActive,
 * Recording and TestComplete, together with fields of the shared AcquisitionState, form the state
 * machine. Start opens a pause, PauseSecond is called once a second until it asks for StartTrial,
 * ThresholdCrossed starts the timed part, and TrialFull or SourceLost lead to EndTrial, which
 * scores, stores the slot and picks the next side. Fehler discards the running trial or takes back
 * the last scored one. The free functions switch radio modules of type 'D' and start or stop the
 * source devices.
 */
#include "measure/platform/cyber_test.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

#include "core/acquisition/acquisition_tick.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "core/records/recorded_length.h"
#include "core/records/trial_replay.h"
#include "platform/common/rounding.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6 {

// Quadrant counting is switched off and statistics on; the result is the points of the first
// statistics entry.
int ReCalcStat(QByteArrayView blocks, const ReCalcSettings& settings)
{
    TrialReplaySettings s;
    s.Pipeline = settings.Pipeline;
    s.ChannelMask = settings.ChannelMask;
    s.CountQuadrants = false;
    s.RunStatistics = true;
    const TrialReplay r = ReplayTrial(blocks, s);
    return r.State.Stats[0].Punkte.Punkte;
}

// Overrides the live configuration with the values StartTrial writes for a trial (statistics type,
// zoom, slot 0 sensor map and channel mask), so the replayed score uses the trial's own settings.
ReCalcSettings LiveReCalcSettings(const AcquisitionState& st)
{
    ReCalcSettings s;
    s.Pipeline = LivePipelineConfig(st);
    s.Pipeline.StatisticsType = TypeStavolinSKT;
    s.Pipeline.Zoom = kCyberZoom;
    s.Pipeline.SensorMap[0] = st.SensorMap[0];
    s.ChannelMask = st.AcquireChannelMask[0];
    return s;
}

namespace {
// Bounds are clamped to 0..9, and an empty range such as 2..1 gives 0.
int SumRange(const std::array<int, 10>& a, int from, int to)
{
    int sum = 0;
    for (int i = std::max(from, 0); i <= std::min(to, 9); ++i)
        sum += a[static_cast<std::size_t>(i)];
    return sum;
}
} // namespace

// r and l are the finished trial counts per side. The first two scores of each side are skipped,
// and the integer means are divided by a further 10. Example: r=5 with scores 300, 400 and 500 at
// indices 2..4 gives 1200/(3*10)=40. A side with a zero sum or at most two trials keeps no value.
CyberMeans RunningCyberMeans(const std::array<int, 10>& right, const std::array<int, 10>& left, int r, int l)
{
    CyberMeans m;
    const int sumR = SumRange(right, 2, r - 1);
    const int sumL = SumRange(left, 2, l - 1);
    if (sumR > 0 && r > 2)
        m.Right = sumR / ((r - 2) * 10);
    if (sumL > 0 && l > 2)
        m.Left = sumL / ((l - 2) * 10);
    const int n = std::max(r - 2, 0) + std::max(l - 2, 0);
    if (n > 0)
        m.Overall = (sumR + sumL) / (n * 10);
    return m;
}

// Uses the eight scores at indices 2..9 of each side. Example: a right sum of 3200 gives
// 3200/80=40, that is the mean of eight divided by 10; overall divides both sums by 160.
CyberMeans FinalCyberMeans(const std::array<int, 10>& right, const std::array<int, 10>& left)
{
    const int sumR = SumRange(right, 2, 9);
    const int sumL = SumRange(left, 2, 9);
    return CyberMeans { RoundEven(sumR / 80.0), RoundEven(sumL / 80.0), RoundEven((sumR + sumL) / 160.0) };
}

CyberTest::CyberTest(AcquisitionState& state, Draw draw)
    : st_(state)
    , draw_(std::move(draw))
{
    Reseed();
}

CyberPhase CyberTest::Phase() const
{
    if (TestComplete)
        return CyberPhase::Complete;
    if (!TestRunning)
        return CyberPhase::Idle;
    if (Recording)
        return st_.AutostartArmed ? CyberPhase::Armed : CyberPhase::Measuring;
    return CyberPhase::Pause;
}

void CyberTest::ClearSlots()
{
    for (int s = 0; s <= kCyberSlots; ++s) {
        st_.DataStreams[static_cast<std::size_t>(s)].clear();
        st_.HeaderStreams[static_cast<std::size_t>(s)].clear();
    }
}

void CyberTest::Open()
{
    TestRunning = false;
    TestPauseActive = false;
    Recording = false;
    st_.AutostartArmed = false;
    st_.TrialIndex = 1;
    LeftTrialCount = 0;
    // Slot 1 is a right trial and counts as soon as it runs; FinishedTrials subtracts that running
    // trial again.
    RightTrialCount = 1;
    SelectedTrial = 1;
    TestErrorCount = 0;
    TrialDiscarded = true;
    TestComplete = false;
    takeBack_ = false;
    ShortTrialSeconds = 0;
    ClearSlots();
    RightScoreCount = LeftScoreCount = 0;
    RightScores.fill(0);
    LeftScores.fill(0);
    Means.reset();
    // Every stored slot starts at 1000 points until a trial scores it.
    for (int s = 1; s <= kCyberSlots; ++s)
        st_.TrialPoints[static_cast<std::size_t>(s)] = 1000;
}

void CyberTest::Reseed()
{
    // OR 1 keeps the seed nonzero; xorshift never leaves a zero state.
    seed_ = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()) | 1u;
}

int CyberTest::DrawSide()
{
    // An injected draw is clamped to 0..9, the same range as seed % 10; below 5 picks right.
    if (draw_)
        return std::clamp(draw_(), 0, 9);
    // xorshift32: a small generator of our own, reseeded with the clock.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<int>(seed_ % 10u);
}

void CyberTest::BeginPause()
{
    TestPauseActive = true;
    PauseCountdown = kCyberPauseSec;
    PauseHeld = false;
    AnnouncePending = true;
    // The shown trial follows the slot that comes next.
    SelectedTrial = st_.TrialIndex;
}

void CyberTest::Start()
{
    Reseed();
    TestErrorCount = 0;
    Means.reset();
    ClearSlots();
    TestRunning = true;
    TestComplete = false;
    Recording = false;
    takeBack_ = false;
    ShortTrialSeconds = 0;
    RightScoreCount = LeftScoreCount = 0;
    RightScores.fill(0);
    LeftScores.fill(0);
    LeftTrialCount = 0;
    RightTrialCount = 1;
    st_.TrialIndex = 1;
    BeginPause();
}

// While the window is open, the countdown restarts each second and the announcement is armed
// again. After the window closes, one more second waits before counting resumes. The sound for the
// next side plays once, at 6 or fewer seconds left, and reaching 0 asks for StartTrial.
CyberPauseSecond CyberTest::PauseSecond(bool windowOpen)
{
    CyberPauseSecond out;
    if (!TestPauseActive)
        return out;
    if (windowOpen) {
        PauseCountdown = kCyberPauseSec;
        PauseHeld = true;
        AnnouncePending = true;
        out.Waits = true;
        return out;
    }
    // The window was closed at some moment of the second that ends now.
    if (PauseHeld) {
        PauseHeld = false;
        out.Waits = true;
        return out;
    }
    --PauseCountdown;
    if (PauseCountdown <= 6 && AnnouncePending) {
        out.Sound = IsRightSlot(st_.TrialIndex) ? kSoundNextRight : kSoundNextLeft;
        AnnouncePending = false;
    }
    if (PauseCountdown <= 0) {
        TestPauseActive = false;
        out.StartTrial = true;
    }
    return out;
}

// The trial is armed: the ten seconds do not start until ThresholdCrossed. The rate index is
// clamped to 0..4 before indexing SampleRateTable.
void CyberTest::StartTrial(std::uint32_t now)
{
    TestPauseActive = false;
    st_.SampleCounter = 0;
    st_.LastPacketTick = now;
    TrialDiscarded = false;
    TestComplete = false;
    takeBack_ = false;
    st_.AutostartArmed = true;
    st_.pipeline = PipelineState(); // InitFilter, ResetStatistik
    st_.MeasureDuration = kCyberTrialSec;
    st_.RangeIndex[0] = kCyberZoom;
    const int rateIndex = std::clamp<int>(st_.ProgramSettings.SamplerateIndex, 0, 4);
    st_.SampleRateHz[0] = SampleRateTable[static_cast<std::size_t>(rateIndex)];
    st_.StatisticsType = TypeStavolinSKT;
    st_.pipeline.ResetHistory.fill(true);
    st_.DataStreams[0].clear();
    st_.HeaderStreams[0].clear();
    st_.AcquireChannelMask[0] = st_.ActiveChannels;
    st_.SensorMap[0] = st_.SensorConfig;
    st_.ReplayFirstRecord = 0;
    Recording = true;
}

void CyberTest::ThresholdCrossed()
{
    st_.AutostartArmed = false;
    // The ten seconds count from the crossing, also when the waiting
    // samples were shown: the stored trial begins with this block.
    st_.SampleCounter = 0;
}

// True only after the crossing. The 64-bit product keeps kCyberTrialSec times a large sample rate
// from overflowing.
bool CyberTest::TrialFull() const
{
    return Recording && !st_.AutostartArmed
        && static_cast<qint64>(st_.SampleCounter) >= static_cast<qint64>(kCyberTrialSec) * st_.SampleRateHz[0];
}

bool CyberTest::SourceLost(bool haveSource, std::uint32_t now) const
{
    // The unsigned difference stays correct when the millisecond tick wraps around.
    return Recording && !haveSource && static_cast<std::uint32_t>(now - st_.LastPacketTick) > kDataTimeoutMs;
}

QByteArray CyberTest::NewHeader() const
{
    return EncodeTrialHeader(MakeTrialHeader(
        st_.ActiveChannels, st_.SensorConfig, kCyberTrialSec, kCyberZoom, st_.ProgramSettings.SamplerateIndex));
}

int CyberTest::FinishedTrials() const
{
    int n = RightTrialCount + LeftTrialCount;
    if (TestRunning && !TestComplete)
        --n; // the running or next trial
    return std::max(n, 0);
}

// While at most three trials are counted, the sides alternate and the slot is the count, giving
// slots 1 to 4 as right, left, right, left. After that a draw picks the side, and a side that has
// reached kCyberTrialsPerSide gives way to the other. Right trials take slot 2r-1 and left trials
// 2l, so r=3 goes to slot 5.
void CyberTest::ChooseNext()
{
    int& r = RightTrialCount;
    int& l = LeftTrialCount;
    if (r + l <= 3) {
        if (IsRightSlot(st_.TrialIndex))
            ++l;
        else
            ++r;
        st_.TrialIndex = r + l;
        return;
    }
    const int k = DrawSide();
    bool right = k < 5;
    if (right && r >= kCyberTrialsPerSide)
        right = false;
    if (!right && l >= kCyberTrialsPerSide)
        right = true;
    if (right) {
        ++r;
        st_.TrialIndex = 2 * r - 1;
    } else {
        ++l;
        st_.TrialIndex = 2 * l;
    }
}

CyberTrialEnd CyberTest::EndTrial()
{
    // Checked before Recording is cleared, because TrialFull requires Recording.
    const bool full = TrialFull();
    Recording = false;
    st_.ReplayFirstRecord = 0;
    // The slot is clamped into 1..kCyberSlots, so an out-of-range TrialIndex still indexes the
    // streams.
    const int slot = std::clamp<int>(st_.TrialIndex, 1, kCyberSlots);
    const auto s = static_cast<std::size_t>(slot);
    ShortTrialSeconds = 0;
    if (TrialDiscarded || !full) {
        // A discarded attempt, a trial that stored no block (the data
        // stopped before the threshold was crossed) or one that ended
        // before its ten seconds: nothing is scored or kept, and the same
        // slot is measured after a new pause. A shortened trial is never
        // kept: its score would not compare with the others of the test.
        const bool discarded = TrialDiscarded;
        const bool recorded = st_.DataStreams[0].size() > 0;
        if (!discarded && recorded)
            ShortTrialSeconds = RecordedSeconds(st_.DataStreams[0].data(), st_.SampleRateHz[0]);
        st_.AutostartArmed = false;
        st_.DataStreams[0].clear();
        st_.HeaderStreams[0].clear();
        st_.DataStreams[s].clear();
        st_.HeaderStreams[s].clear();
        // StartTrial cleared takeBack_, so a Fehler in the following pause returns Ignored
        // whichever value this takes.
        TrialDiscarded = !discarded; // after a time-out there is nothing to take back
        BeginPause();
        if (discarded)
            return CyberTrialEnd::Discarded;
        return recorded ? CyberTrialEnd::EndedEarly : CyberTrialEnd::NoData;
    }

    // Scores go to TrialPoints by slot and to the side's list in the order they come, at most
    // kCyberTrialsPerSide per side.
    const int score = ReCalcStat(st_.DataStreams[0].data(), LiveReCalcSettings(st_));
    st_.TrialPoints[s] = score;
    if (IsRightSlot(slot)) {
        if (RightScoreCount < kCyberTrialsPerSide)
            RightScores[static_cast<std::size_t>(RightScoreCount++)] = score;
    } else if (LeftScoreCount < kCyberTrialsPerSide) {
        LeftScores[static_cast<std::size_t>(LeftScoreCount++)] = score;
    }
    st_.AutostartArmed = false;
    st_.DataStreams[s].clear();
    // The live stream moves into the slot; a fresh header is written to stream 0 and copied to the
    // slot, so stream 0 keeps that header.
    st_.DataStreams[s].append(st_.DataStreams[0].data());
    st_.DataStreams[0].clear();
    st_.HeaderStreams[0].clear();
    st_.HeaderStreams[0].append(NewHeader());
    st_.HeaderStreams[s].clear();
    st_.HeaderStreams[s].append(st_.HeaderStreams[0].data());

    if (RightTrialCount + LeftTrialCount >= kCyberSlots) {
        st_.TrialIndex = kCyberSlots;
        TestComplete = true;
        TestRunning = false;
        TestPauseActive = false;
        Means = FinalCyberMeans(RightScores, LeftScores);
        return CyberTrialEnd::Complete;
    }
    // Saved so that a Fehler in the coming pause can return to this slot.
    PreviousTrialIndex = slot;
    // Running means need more than four trials, that is at least one trial beyond the first two of
    // some side.
    if (RightTrialCount + LeftTrialCount > 4)
        Means = RunningCyberMeans(RightScores, LeftScores, RightTrialCount, LeftTrialCount);
    ChooseNext();
    takeBack_ = true;
    BeginPause();
    return CyberTrialEnd::Next;
}

// During recording, a Fehler marks the running trial discarded; EndTrial then drops it. During the
// pause after a scored trial, it removes that trial's last score on its side, undoes the count
// that ChooseNext added for the chosen slot, and returns to the previous slot with a fresh pause.
CyberFehler CyberTest::Fehler()
{
    if (TrialDiscarded || !TestRunning)
        return CyberFehler::Ignored;
    if (Recording) {
        ++TestErrorCount;
        TrialDiscarded = true;
        return CyberFehler::DiscardRunning;
    }
    if (!takeBack_)
        return CyberFehler::Ignored;
    ++TestErrorCount;
    TrialDiscarded = true;
    takeBack_ = false;
    if (IsRightSlot(PreviousTrialIndex)) {
        if (RightScoreCount > 0)
            RightScores[static_cast<std::size_t>(--RightScoreCount)] = 0;
    } else if (LeftScoreCount > 0) {
        LeftScores[static_cast<std::size_t>(--LeftScoreCount)] = 0;
    }
    if (IsRightSlot(st_.TrialIndex))
        --RightTrialCount;
    else
        --LeftTrialCount;
    st_.TrialIndex = PreviousTrialIndex;
    SelectedTrial = PreviousTrialIndex;
    if (TestPauseActive) {
        PauseCountdown = kCyberPauseSec;
        AnnouncePending = true;
    }
    const auto s = static_cast<std::size_t>(st_.TrialIndex);
    st_.DataStreams[s].clear();
    st_.HeaderStreams[s].clear();
    return CyberFehler::TakenBack;
}

void CyberTest::Stop()
{
    Reseed();
    TestErrorCount = 0;
    Means.reset();
    TestRunning = false;
    TestPauseActive = false;
    Recording = false;
    takeBack_ = false;
    st_.AutostartArmed = false;
    st_.DataStreams[0].clear();
    st_.HeaderStreams[0].clear();
    SelectedTrial = 1;
}

void CyberTest::Reset()
{
    Reseed();
    TestErrorCount = 0;
    Means.reset();
    TestComplete = false;
    TestRunning = false;
    takeBack_ = false;
    ClearSlots();
    for (int s = 1; s <= kCyberSlots; ++s)
        st_.TrialPoints[static_cast<std::size_t>(s)] = 1000;
    SelectedTrial = 1;
}

QString CyberTest::Fortschritt(int r, int l) const
{
    // The counts come from the caller; only the error count is the test's own.
    return QStringLiteral("rechts: %1/10 | links: %2/10 | Fehler: %3").arg(r).arg(l).arg(TestErrorCount);
}

TrialBlobs CyberTest::Blobs() const
{
    // Only slots 1..kCyberSlots are stored; slot 0 is the live buffer.
    return BlobsFromStreams(st_.DataStreams, st_.HeaderStreams, 1, kCyberSlots);
}

MeasurementRow CyberTest::Row(std::int32_t painScale, std::int32_t latchIndex, const QDateTime& now) const
{
    MeasurementRow row;
    row.Datum = now;
    row.Patient = st_.CurrentPatient;
    row.Typ = TypeStavolinSKT;
    row.Fehler = TestErrorCount;
    row.Schmerzen = painScale;
    row.Riegeleinstellung = latchIndex;
    const TrialBlobs b = Blobs();
    row.Daten = b.Daten;
    row.Header = b.Header;
    return row;
}

bool IsCyberModule(const TSendrixDEV& d)
{
    return d.Online && d.Typ == 'D';
}

// At most the first four radio devices. Each online 'D' module is activated and gets options on
// its two channels; every other device is deactivated.
void ActivateCyberModules(AcquisitionState& st, Sendrix& sendrix)
{
    const int n = std::min<int>(st.RadioDeviceCount, 4);
    for (int i = 0; i < n; ++i) {
        TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(i)];
        if (IsCyberModule(d)) {
            d.Active = true;
            sendrix.SetOptions(i, 0, 16, 3);
            sendrix.SetOptions(i, 1, 18, 3);
        } else {
            d.Active = false;
        }
    }
}

// Reactivates a cyber module that dropped out, setting only channel 0's option, and returns how
// many cyber modules are online.
int SuperviseCyberModules(AcquisitionState& st, Sendrix& sendrix)
{
    int counted = 0;
    const int n = std::min<int>(st.RadioDeviceCount, 4);
    for (int i = 0; i < n; ++i) {
        TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(i)];
        if (IsCyberModule(d)) {
            if (!d.Active) {
                d.Active = true;
                sendrix.SetOptions(i, 0, 16, 3);
            }
            ++counted;
        } else {
            d.Active = false;
        }
    }
    return counted;
}

// k counts cyber modules from 1: k=2 activates the second one and deactivates the other cyber
// modules. Any k that matches none leaves all of them inactive; non-cyber devices are not touched.
void ChooseCyberModule(AcquisitionState& st, int k)
{
    int seen = 0;
    const int n = std::min<int>(st.RadioDeviceCount, 4);
    for (int i = 0; i < n; ++i) {
        TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(i)];
        if (!IsCyberModule(d))
            continue;
        ++seen;
        d.Active = seen == k;
    }
}

void ReleaseCyberModules(AcquisitionState& st)
{
    // Covers the whole device array and ignores Online, unlike the functions above.
    for (TSendrixDEV& d : st.RadioDevices)
        if (d.Typ == 'D')
            d.Active = false;
}

void StartCyberDevices(const AcquisitionState& st, Kabrix& station, Sendrix& sendrix)
{
    // A station that is online takes precedence, and no radio device is started then.
    if (st.DEVOnline) {
        station.StartMeasurement(0);
        return;
    }
    // The loop is not bounded by RadioDeviceCount; it relies on the Active flags of the first four
    // entries.
    for (int i = 0; i < 4; ++i)
        if (st.RadioDevices[static_cast<std::size_t>(i)].Active)
            sendrix.StartMeasurement(i);
}

void StopCyberDevices(const AcquisitionState& st, Kabrix& station, Sendrix& sendrix)
{
    if (st.DEVOnline) {
        station.StopMeasurement(0);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (st.RadioDevices[static_cast<std::size_t>(i)].Active)
            sendrix.StopMeasurement(i);
}

bool CyberHasSource(const AcquisitionState& st)
{
    // An online station is a source even without any active radio module.
    if (st.DEVOnline)
        return true;
    const int n = std::min<int>(st.RadioDeviceCount, 4);
    for (int i = 0; i < n; ++i)
        if (st.RadioDevices[static_cast<std::size_t>(i)].Active)
            return true;
    return false;
}

} // namespace t6
