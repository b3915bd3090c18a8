// The stance/step series without its window: the scripted base station
// delivers sample blocks with the sensor button's input bits through the
// real acquisition tick, and a thin link plays the window's part (begin
// check per sample, trial end per tick, Stop at the end of the series).
#include <gtest/gtest.h>

#include <QTimer>

#include <vector>

#include "core/acquisition/acquisition_tick.h"
#include "core/records/measurement_record.h"
#include "measure/platform/stance_series.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"

using namespace t6;

namespace {

using S = StanceTrialState;

StanceTrialStates States(std::initializer_list<std::pair<int, S>> set, S rest = S::Done)
{
    StanceTrialStates s;
    s.fill(rest);
    for (const auto& [k, v] : set)
        s[static_cast<std::size_t>(k)] = v;
    return s;
}

TEST(NextStanceTrial, RulesInTheirOrder)
{
    struct Case {
        const char* what;
        StanceTrialStates states;
        int ended;
        int next;
    };
    const Case cases[] = {
        { "a: the lowest pending trial", States({ { 4, S::Pending }, { 7, S::Pending }, { 2, S::Marked } }), 3, 4 },
        { "b: a marked trial on the other side", States({ { 3, S::Marked } }), 10, 3 },
        { "b: the lowest marked on the other side", States({ { 9, S::Marked }, { 4, S::Marked }, { 5, S::Marked } }), 2,
            5 },
        { "c: only the same side is marked, the trial before it runs again", States({ { 4, S::Marked } }), 10, 3 },
        { "c: trial 1 marked after a right trial: trial 10 runs again", States({ { 1, S::Marked } }), 3, 10 },
        { "c: trial 2 marked after a left trial: trial 1 runs again", States({ { 2, S::Marked } }), 6, 1 },
        { "d: all done", States({}), 10, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextStanceTrial(c.states, c.ended), c.next) << c.what;
}

// One pass of the series as the sensor button drives it.
struct Pass {
    int trial; // the trial the series takes
    bool marked; // ended by input bit 1 (after three blocks)
    bool kept; // its recording goes into the trial's slot
};

class StanceSeriesTest : public ::testing::Test, public MeasurementWindowLink {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        st.MeasurementType = TypeStavolinSSM;
        st.ActiveChannels = 1;
        st.ProgramSettings.smoothing_count = 3;
        st.ProgramSettings.SamplerateIndex = 4; // 50 Hz
        windows.Register(TypeStavolinSSM, this);
        kabrix.station.open = true;
    }
    void TearDown() override { SetTickSource({}); }

    // MeasurementWindowLink: the window's part.
    void PaintValues() override
    {
        const StanceSeries::Sample s = series.SampleArrived(showSamples);
        if (s.Began)
            begun.push_back(st.TrialIndex);
        if (s.Draw)
            series.SampleDrawn();
    }
    void TimerProc(QObject*) override
    {
        if (const auto end = series.TickEnd()) {
            ends.push_back(*end);
            if (end->Next == 0)
                StopSeries();
        }
    }
    void Timer2Proc(QObject*) override { }
    void StartStop(QObject*) override { StopSeries(); }
    void EnableStartButton() override { }

    void StartSeries()
    {
        series.Start(StanceTrialSetup { 1, 4, 4 }); // 1 s at 50 Hz: 10 blocks of 5 samples
        kabrix.StartMeasurement(0);
        timer1.start(50);
    }
    void StopSeries()
    {
        kabrix.StopMeasurement(0);
        timer1.stop();
        complete = series.Stop();
    }

    // A block whose samples carry the pass number, with the given input bits.
    SampleBlock Block(int pass, std::uint8_t inputs)
    {
        SampleBlock b;
        b.bytes[5] = 5;
        b.bytes[9] = inputs;
        for (int i = 0; i < 5; ++i)
            b.setSample(i, TXYZ { static_cast<std::int16_t>(100 * pass), static_cast<std::int16_t>(-50 * pass), 0 });
        return b;
    }
    void Queue(const std::vector<SampleBlock>& blocks)
    {
        for (const SampleBlock& b : blocks)
            kabrix.station.queueBlocks({ b });
    }
    // Three presses of the sensor button (falling edges of bit 0), the
    // third in the first block of the trial; then the trial's blocks.
    void QueuePass(int pass, bool marked, int waitingBlocks = 0)
    {
        for (int i = 0; i < waitingBlocks; ++i)
            Queue({ Block(0, 0) });
        Queue({ Block(0, 1), Block(0, 0), Block(0, 1), Block(0, 0), Block(0, 1), Block(pass, 0) });
        if (marked)
            Queue({ Block(pass, 2), Block(pass, 0) });
        else
            for (int i = 0; i < 9; ++i)
                Queue({ Block(pass, 0) });
    }
    void RunTicks(int max = 2000)
    {
        for (int n = 0; timer1.isActive() && n < max; ++n) {
            now += 50;
            tick.Timer1Timer(&timer1);
        }
    }
    // The pass number in a recorded trial (0 when empty).
    static int PassOf(const QByteArray& blocks)
    {
        const auto b = SampleBlock::FromBytes(QByteArrayView(blocks).first(std::min<qsizetype>(blocks.size(), 40)));
        return b ? b->Sample(0).X / 100 : 0;
    }

    std::uint32_t now = 100000;
    AcquisitionState st;
    StanceSeries series { st };
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    QTimer timer1;
    QTimer debounce;
    AcquisitionTick tick { st, kabrix, sendrix, windows, timer1, debounce };
    bool showSamples = false;
    bool complete = false;
    std::vector<int> begun;
    std::vector<StanceTrialEnd> ends;
};

TEST_F(StanceSeriesTest, ScriptedSeriesRerunsMarkedTrialsAlternatingAndStoresTheKeptRecordings)
{
    struct Scenario {
        const char* what;
        std::vector<Pass> passes;
        int fehler;
    };
    std::vector<Pass> firstRound;
    for (int k = 1; k <= 10; ++k)
        firstRound.push_back({ k, k == 1 || k == 3, true });
    std::vector<Pass> a = firstRound;
    // After 10: trial 1 (b). Marked again: only right trials are marked, so
    // trial 10 runs again as a done trial (c), then trial 1; then trial 2
    // keeps the sides alternating before trial 3.
    a.insert(a.end(),
        { { 1, true, true }, { 10, false, false }, { 1, false, true }, { 2, false, false }, { 3, false, true } });
    std::vector<Pass> b;
    for (int k = 1; k <= 10; ++k)
        b.push_back({ k, k == 4, true });
    // Trial 4 after trial 10 (both left): trial 3 runs again first. A done
    // trial taken again and ended by bit 1 becomes marked but keeps its
    // recording until it is recorded anew.
    b.insert(b.end(), { { 3, true, false }, { 4, false, true }, { 3, false, true } });
    const Scenario scenarios[] = { { "trials 1 and 3 marked", a, 3 }, { "trial 4 marked", b, 2 } };

    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.what);
        begun.clear();
        ends.clear();
        complete = false;
        int pass = 0;
        for (const Pass& p : sc.passes) {
            ++pass;
            QueuePass(pass, p.marked, pass == 1 ? 3 : 0);
        }
        StartSeries();
        RunTicks();
        ASSERT_FALSE(timer1.isActive());
        ASSERT_EQ(ends.size(), sc.passes.size());
        std::array<int, 11> keptPass {};
        for (std::size_t i = 0; i < sc.passes.size(); ++i) {
            EXPECT_EQ(begun[i], sc.passes[i].trial) << "pass " << i + 1;
            EXPECT_EQ(ends[i].Trial, sc.passes[i].trial) << "pass " << i + 1;
            EXPECT_EQ(ends[i].Marked, sc.passes[i].marked) << "pass " << i + 1;
            EXPECT_EQ(ends[i].Kept, sc.passes[i].kept) << "pass " << i + 1;
            if (sc.passes[i].kept)
                keptPass[static_cast<std::size_t>(sc.passes[i].trial)] = static_cast<int>(i + 1);
        }
        EXPECT_TRUE(complete);
        EXPECT_TRUE(series.ExchangeAvailable);
        EXPECT_EQ(st.TrialIndex, 10);
        EXPECT_EQ(series.MarkCount, sc.fehler);
        for (int k = 1; k <= 10; ++k) {
            EXPECT_EQ(PassOf(st.DataStreams[k].data()), keptPass[k]) << "trial " << k;
            // A kept marked trial holds the three blocks up to bit 1; a full trial 10.
            EXPECT_EQ(st.DataStreams[k].size() % kSampleBlockSize, 0);
            EXPECT_EQ(st.HeaderStreams[k].size(), kTrialHeaderSize);
        }

        // The exchange swaps the pairs once; the row holds ten trials and headers.
        ASSERT_TRUE(series.Exchange());
        EXPECT_FALSE(series.Exchange());
        const MeasurementRow row = series.Row(5, 2, 1, QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
        EXPECT_EQ(row.Typ, 102);
        EXPECT_EQ(row.Fehler, sc.fehler);
        EXPECT_FALSE(row.Messdauer.has_value());
        EXPECT_FALSE(row.Pause.has_value());
        const StoredMeasurementResult r = ReadStoredMeasurement(102, row.Daten, row.Header.value_or(QByteArray()));
        ASSERT_TRUE(r.ok()) << r.Error.toStdString();
        ASSERT_EQ(r.Measurement->TrialCount(), 10);
        for (int k = 1; k <= 10; ++k) {
            const StoredTrial& t = r.Measurement->Trials[static_cast<std::size_t>(k - 1)];
            const int partner = k % 2 ? k + 1 : k - 1;
            EXPECT_EQ(PassOf(t.Blocks), keptPass[static_cast<std::size_t>(partner)]) << "stored trial " << k;
            ASSERT_TRUE(t.Header);
            EXPECT_EQ(t.Header->DurationSec, 1);
            EXPECT_EQ(t.Header->Zoom, 4);
        }
        // A full trial: the begin block and nine more (the measuring time
        // counts from the begin, not from the waiting blocks).
        EXPECT_EQ(r.Measurement->Trials[0].BlockCount(), 10); // trial 2's recording, not marked
    }
}

TEST_F(StanceSeriesTest, WaitingSamplesShownDoNotShortenTheTrial)
{
    showSamples = true;
    QueuePass(1, false, 40); // 40 blocks (4 s) drawn while waiting
    StartSeries();
    RunTicks(200);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(st.DataStreams[1].size(), 10 * kSampleBlockSize);
    EXPECT_EQ(series.States[1], S::Done);
}

TEST_F(StanceSeriesTest, StopKeepsAPartialTrialOrStepsBackFromAnEmptyOne)
{
    // Stop during the recording of trial 1: the part recorded stays, the
    // trial stays recording and the series cannot be saved.
    Queue({ Block(0, 1), Block(0, 0), Block(0, 1), Block(0, 0), Block(0, 1), Block(1, 0), Block(1, 0) });
    StartSeries();
    RunTicks(7);
    StopSeries();
    EXPECT_EQ(st.DataStreams[1].size(), 2 * kSampleBlockSize);
    EXPECT_EQ(st.HeaderStreams[1].size(), kTrialHeaderSize);
    EXPECT_EQ(series.States[1], S::Recording);
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(series.Exchange());

    // Stop while waiting for trial 2: back to trial 1; never below 1.
    QueuePass(1, false);
    StartSeries();
    RunTicks(15);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(st.TrialIndex, 2);
    StopSeries();
    EXPECT_EQ(st.TrialIndex, 1);
    StartSeries();
    StopSeries();
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(series.SelectedPreview, 1);
}

} // namespace
