// The cybernetics test without its window: scheduling with fixed random
// draws, the side means, "Fehler" in a trial and in a pause, trials that
// stored nothing, the stored blob layout and the radio modules of the
// test kind on the scripted radio library.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "measure/platform/cyber_test.h"
#include "core/records/measurement_record.h"
#include "platform/devices/scripted_devices.h"

using namespace t6;

namespace {

// Builds `count` raw sample blocks of five samples each for channel `ch`: x follows amp·sin(n·0.1)
// and y 0.6·amp·cos(n·0.06) over a running sample number n, z stays 16384; the result is count ×
// kSampleBlockSize bytes, so 108 blocks compare as 108 * kSampleBlockSize.
QByteArray Blocks(int count, int ch = 0, double amp = 2500)
{
    QByteArray out;
    int n = 0;
    // n carries on across blocks, so the wave has no jump at block edges; every call starts again
    // at n = 0, which makes two calls with equal arguments give equal bytes.
    for (int b = 0; b < count; ++b) {
        SampleBlock block;
        block.bytes[0] = static_cast<std::uint8_t>(ch);
        block.bytes[5] = 5;
        for (int i = 0; i < 5; ++i, ++n)
            block.setSample(i,
                TXYZ { static_cast<std::int16_t>(amp * std::sin(n * 0.1)),
                    static_cast<std::int16_t>(amp * 0.6 * std::cos(n * 0.06)), 16384 });
        out.append(reinterpret_cast<const char*>(block.bytes.data()), kSampleBlockSize);
    }
    return out;
}

// Each test gets a CyberTest already opened on 50 Hz, smoothing 3, threshold 150, one active
// channel and patient 5, so a test only has to call Start.
struct CyberFixture : ::testing::Test {
    CyberFixture()
    {
        st.ProgramSettings.SamplerateIndex = 4; // 50 Hz
        st.ProgramSettings.smoothing_count = 3;
        st.ProgramSettings.stat_schwelle = 150;
        st.ActiveChannels = 1;
        st.CurrentPatient = 5;
        test.Open();
    }
    // Runs the current trial with `blocks` stored (none: nothing arrived).
    CyberTrialEnd RunTrial(const QByteArray& blocks)
    {
        // With blocks, the crossing is marked, the blocks go into stream 0 and SampleCounter is
        // set to 500, which at 50 Hz is the full ten seconds; 499 already counts as short. With no
        // blocks the threshold is never crossed and EndTrial reports NoData.
        test.StartTrial(now);
        if (!blocks.isEmpty()) {
            test.ThresholdCrossed();
            st.DataStreams[0].append(blocks);
            st.SampleCounter = 500;
        }
        return test.EndTrial();
    }
    // Has no bound of its own: it calls PauseSecond until a trial is due, which the full test
    // shows is the tenth call.
    void RunPause()
    {
        while (!test.PauseSecond().StartTrial) { }
    }

    AcquisitionState st;
    // Values handed out in turn as the random draws; once the queue is empty each draw gives 0.
    std::deque<int> draws;
    // Records every value actually asked for, so a test can count the draws the schedule made.
    std::vector<int> drawn;
    CyberTest test { st, [this] {
                        const int k = draws.empty() ? 0 : draws.front();
                        if (!draws.empty())
                            draws.pop_front();
                        drawn.push_back(k);
                        return k;
                    } };
    // Time passed to StartTrial; SourceLost measures its time-out from it.
    std::uint32_t now = 1000;
};

TEST_F(CyberFixture, FullTestFollowsTheFixedDraws)
{
    // Draws right, left, left, right, ... until a side has ten; every draw
    // after that goes to the side that still has trials.
    const std::vector<int> pattern { 0, 9, 7, 2, 4, 5, 1, 8, 3, 6, 0, 0, 0, 0, 0, 0 };
    draws.assign(pattern.begin(), pattern.end());
    test.Start();
    EXPECT_EQ(test.Phase(), CyberPhase::Pause);
    std::vector<int> order;
    std::vector<int> announced;
    for (int trial = 1; trial <= 20; ++trial) {
        ASSERT_EQ(test.Phase(), CyberPhase::Pause);
        int second = 0;
        for (;;) {
            ++second;
            const CyberPauseSecond p = test.PauseSecond();
            if (p.Sound) {
                // The announcement is one sound in second four of the pause, and the trial starts
                // in second ten.
                EXPECT_EQ(second, 4) << "the side is announced in the fourth second";
                announced.push_back(p.Sound);
            }
            if (p.StartTrial)
                break;
        }
        EXPECT_EQ(second, 10);
        order.push_back(st.TrialIndex);
        const CyberTrialEnd end = RunTrial(Blocks(100 + trial));
        EXPECT_EQ(end, trial == 20 ? CyberTrialEnd::Complete : CyberTrialEnd::Next);
    }
    // Trials 1..4 alternate whatever is drawn; then the draws decide.
    const std::vector<int> expectSides { 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0 };
    int r = 0, l = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool right = expectSides[i] == 1;
        // Right trials fill the odd slots 2r-1 and left trials the even slots 2l, so the k-th
        // trial of a side lies in a fixed slot whatever the order of sides.
        EXPECT_EQ(order[i], right ? 2 * ++r - 1 : 2 * ++l) << "trial " << i + 1;
        EXPECT_EQ(announced[i], right ? kSoundNextRight : kSoundNextLeft);
    }
    EXPECT_EQ(r, 10);
    EXPECT_EQ(l, 10);
    // Sixteen draws, one for each of trials 5 to 20, including the three drawn after right was
    // full.
    EXPECT_EQ(drawn.size(), 16u) << "no draw before the fifth trial";
    EXPECT_EQ(test.Phase(), CyberPhase::Complete);
    EXPECT_EQ(st.TrialIndex, 20);
    EXPECT_FALSE(test.TestRunning);
    ASSERT_TRUE(test.Means);

    // Every slot holds its own trial and a header of 10 s at zoom 4; the
    // score is the rescoring of the stored blocks.
    for (int s = 1; s <= 20; ++s) {
        ASSERT_GT(st.DataStreams[s].size(), 0) << s;
        const auto h = DecodeTrialHeader(st.HeaderStreams[s].data());
        ASSERT_TRUE(h) << s;
        EXPECT_EQ(h->DurationSec, 10);
        EXPECT_EQ(h->Zoom, 4);
        // Mask bit 0 makes the rescoring read the sensor of channel 0, the channel Blocks wrote,
        // so the stored score can be recomputed.
        st.AcquireChannelMask[0] = 1;
        EXPECT_EQ(st.TrialPoints[s], ReCalcStat(st.DataStreams[s].data(), LiveReCalcSettings(st)));
    }
    // The fourth right trial was trial 8: it lies in slot 7.
    EXPECT_EQ(order[7], 7);
    // Trial 8 stored Blocks(100 + 8).
    EXPECT_EQ(st.DataStreams[7].size(), (100 + 8) * kSampleBlockSize);

    // The row: 20 data and 20 header entries in slot order.
    const MeasurementRow row = test.Row(3, 1, QDateTime::currentDateTime());
    EXPECT_EQ(row.Typ, 103);
    EXPECT_FALSE(row.Messdauer);
    EXPECT_FALSE(row.Pause);
    // Decoding the row's data and header as type 103 must give back the 20 trials in slot order,
    // not in the order they were measured.
    const StoredMeasurementResult read = ReadStoredMeasurement(103, row.Daten, *row.Header);
    ASSERT_TRUE(read.ok()) << read.Error.toStdString();
    ASSERT_EQ(read.Measurement->TrialCount(), 20);
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(read.Measurement->Trials[s - 1].Blocks, st.DataStreams[s].data()) << s;
    EXPECT_EQ(read.Measurement->Trials[6].Blocks.size(), (100 + 8) * kSampleBlockSize)
        << "entry 7 is the fourth right trial";
}

TEST_F(CyberFixture, AllDrawsRightGiveRightThenLeft)
{
    // Every draw 0 sends each trial from the fifth on to the right until it has ten (trials 5 to
    // 12, slots 5 to 19); then the left slots 6 to 20 follow.
    draws.assign(30, 0);
    test.Start();
    std::vector<int> order;
    while (test.TestRunning) {
        RunPause();
        order.push_back(st.TrialIndex);
        RunTrial(Blocks(10));
    }
    const std::vector<int> expect { 1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 6, 8, 10, 12, 14, 16, 18, 20 };
    EXPECT_EQ(order, expect);
}

TEST(CyberMeans, RunningAndFinal)
{
    // Final means round half to even; the first two trials of a side do not count.
    const std::array<int, 10> right { 900, 900, 800, 800, 800, 800, 800, 800, 800, 800 };
    const std::array<int, 10> left { 1000, 1000, 750, 750, 750, 750, 750, 750, 750, 750 };
    // Only trials 3 to 10 count, and the mean is shown in tenths: right 8 × 800 / 8 / 10 = 80,
    // left 8 × 750 / 8 / 10 = 75.
    const CyberMeans f = FinalCyberMeans(right, left);
    EXPECT_EQ(f.Right, 80);
    EXPECT_EQ(f.Left, 75);
    EXPECT_EQ(f.Overall, 78); // 12400 / 160 = 77.5
    const std::array<int, 10> r2 { 0, 0, 805, 805, 805, 805, 805, 805, 805, 805 };
    const std::array<int, 10> l2 { 0, 0, 805, 805, 805, 805, 805, 805, 805, 805 };
    // 16 × 805 = 12880, and 12880 / 160 = 80.5, which rounds to the even 80 and not up to 81.
    EXPECT_EQ(FinalCyberMeans(r2, l2).Overall, 80) << "80.5 rounds to the even 80";

    struct Case {
        std::array<int, 10> right, left;
        int r, l;
        CyberMeans expect;
    };
    const Case cases[] = {
        // Fifth trial a right one scoring 799: truncated, no left entry yet.
        { { 900, 900, 799 }, { 900, 900 }, 3, 2, { 79, 0, 79 } },
        { { 900, 900, 799, 650 }, { 900, 900, 555 }, 4, 3, { 72, 55, 66 } },
        { { 900, 900, 0 }, { 900, 900, 0 }, 3, 3, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const CyberMeans m = RunningCyberMeans(c.right, c.left, c.r, c.l);
        EXPECT_EQ(m.Right, c.expect.Right);
        EXPECT_EQ(m.Left, c.expect.Left);
        EXPECT_EQ(m.Overall, c.expect.Overall);
    }
}

TEST_F(CyberFixture, FehlerDuringATrialMeasuresTheSameSlotAgain)
{
    test.Start();
    RunPause();
    EXPECT_EQ(RunTrial(Blocks(50)), CyberTrialEnd::Next); // slot 1
    RunPause();
    // Slot 2 is the first left trial; Fehler comes after the crossing, with blocks already in
    // stream 0.
    test.StartTrial(now);
    test.ThresholdCrossed();
    st.DataStreams[0].append(Blocks(20));
    EXPECT_EQ(test.Fehler(), CyberFehler::DiscardRunning);
    EXPECT_EQ(test.Fehler(), CyberFehler::Ignored) << "a press in effect ignores the next";
    EXPECT_EQ(test.EndTrial(), CyberTrialEnd::Discarded);
    EXPECT_EQ(test.TestErrorCount, 1);
    EXPECT_EQ(st.TrialIndex, 2);
    // LeftTrialCount still counts the discarded attempt at slot 2, so the progress text below
    // passes LeftTrialCount - 1 to show 0 finished left trials.
    EXPECT_EQ(test.LeftTrialCount, 1);
    EXPECT_EQ(test.LeftScoreCount, 0);
    EXPECT_EQ(st.DataStreams[2].size(), 0);
    EXPECT_EQ(test.Phase(), CyberPhase::Pause);
    // A discarded trial starts a full pause of ten seconds again before the same slot is measured.
    EXPECT_EQ(test.PauseCountdown, 10);
    EXPECT_EQ(test.Fortschritt(test.RightTrialCount, test.LeftTrialCount - 1),
        QStringLiteral("rechts: 1/10 | links: 0/10 | Fehler: 1"));
    EXPECT_EQ(test.Fehler(), CyberFehler::Ignored) << "nothing to take back after a discarded attempt";
    RunPause();
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(RunTrial(Blocks(50)), CyberTrialEnd::Next);
    EXPECT_EQ(test.LeftScoreCount, 1);
}

TEST_F(CyberFixture, FehlerInThePauseTakesTheLastTrialBack)
{
    // All draws right give slots 1, 2, 3, 4, 5, 7 for the six trials.
    draws.assign(30, 0);
    test.Start();
    for (int trial = 1; trial <= 6; ++trial) {
        RunPause();
        RunTrial(Blocks(40 + trial));
    }
    // Trial 6 was slot 7 (fourth right trial), slot 9 is scheduled next.
    ASSERT_EQ(test.PreviousTrialIndex, 7);
    ASSERT_EQ(st.TrialIndex, 9);
    const int scoreBefore = st.TrialPoints[7];
    // Two pause seconds run first, so the restart of the countdown to 10 can be seen.
    test.PauseSecond();
    test.PauseSecond();
    EXPECT_EQ(test.Fehler(), CyberFehler::TakenBack);
    EXPECT_EQ(test.TestErrorCount, 1);
    EXPECT_EQ(st.TrialIndex, 7);
    EXPECT_EQ(test.SelectedTrial, 7);
    EXPECT_EQ(test.RightTrialCount, 4);
    EXPECT_EQ(test.RightScoreCount, 3);
    // The fourth right score is cleared and the count drops to 3, while the slot's TrialPoints
    // stays until the repeated trial ends.
    EXPECT_EQ(test.RightScores[3], 0);
    EXPECT_EQ(test.PauseCountdown, 10) << "the pause restarts";
    EXPECT_TRUE(test.AnnouncePending);
    EXPECT_EQ(st.DataStreams[7].size(), 0);
    EXPECT_EQ(st.TrialPoints[7], scoreBefore) << "kept until the repetition ends";
    EXPECT_EQ(test.FinishedTrials(), 5);
    EXPECT_EQ(test.Fehler(), CyberFehler::Ignored) << "a second press in the same pause";
    RunPause();
    EXPECT_EQ(st.TrialIndex, 7);
    RunTrial(Blocks(77));
    EXPECT_EQ(test.RightScoreCount, 4);
    EXPECT_EQ(st.DataStreams[7].size(), 77 * kSampleBlockSize);
    EXPECT_EQ(st.TrialIndex, 9);
}

TEST_F(CyberFixture, TrialThatStoredNothingIsTakenAgainWithoutScore)
{
    test.Start();
    RunPause();
    RunTrial(Blocks(30));
    RunPause();
    // Armed, then the data stopped: the time-out ends the trial before the threshold.
    EXPECT_EQ(RunTrial(QByteArray()), CyberTrialEnd::NoData);
    EXPECT_EQ(test.LeftScoreCount, 0);
    // 1000 is the score a slot holds before any trial has been stored in it.
    EXPECT_EQ(st.TrialPoints[2], 1000);
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(test.TestErrorCount, 0);
    EXPECT_EQ(test.Phase(), CyberPhase::Pause);
    EXPECT_EQ(test.Fehler(), CyberFehler::Ignored) << "no trial to take back";
}

// A trial that ended before its ten seconds (the data stopped, the device
// stalled or was lost) is not kept: no score, no error, the same slot after
// a new pause; the seconds it recorded are kept for the window to name.
TEST_F(CyberFixture, TrialThatEndedBeforeItsTenSecondsIsMeasuredAgain)
{
    test.Start();
    RunPause();
    RunTrial(Blocks(100));
    RunPause();
    ASSERT_EQ(st.TrialIndex, 2);
    test.StartTrial(now);
    test.ThresholdCrossed();
    // At 50 Hz, 200 samples give ShortTrialSeconds 200 / 50 = 4.0.
    st.DataStreams[0].append(Blocks(40)); // 200 samples: 4 of 10 seconds
    st.SampleCounter = 200;
    EXPECT_TRUE(test.EndsShort());
    EXPECT_EQ(test.EndTrial(), CyberTrialEnd::EndedEarly);
    EXPECT_DOUBLE_EQ(test.ShortTrialSeconds, 4.0);
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(test.LeftScoreCount, 0);
    EXPECT_EQ(st.TrialPoints[2], 1000);
    EXPECT_EQ(st.DataStreams[2].size(), 0);
    // The short trial's blocks are dropped from stream 0, so the repetition starts with an empty
    // input stream.
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    EXPECT_EQ(test.TestErrorCount, 0);
    EXPECT_EQ(test.Phase(), CyberPhase::Pause);
    EXPECT_EQ(test.PauseCountdown, 10);
    EXPECT_EQ(test.Fehler(), CyberFehler::Ignored) << "no trial to take back";
    EXPECT_EQ(test.FinishedTrials(), 1);

    // One sample short of the ten seconds is short too; the full repetition is kept.
    RunPause();
    test.StartTrial(now);
    test.ThresholdCrossed();
    st.DataStreams[0].append(Blocks(100));
    // 499 samples fall one short of 500 = 10 s × 50 Hz, so this repetition also ends early.
    st.SampleCounter = 499;
    EXPECT_EQ(test.EndTrial(), CyberTrialEnd::EndedEarly);
    RunPause();
    EXPECT_EQ(RunTrial(Blocks(100)), CyberTrialEnd::Next);
    EXPECT_FALSE(test.EndsShort());
    EXPECT_DOUBLE_EQ(test.ShortTrialSeconds, 0.0);
    EXPECT_EQ(test.LeftScoreCount, 1);
    EXPECT_EQ(st.DataStreams[2].size(), 100 * kSampleBlockSize);
}

TEST_F(CyberFixture, LostSourceEndsTheArmedTrialAfterTheTimeout)
{
    test.Start();
    RunPause();
    test.StartTrial(now);
    EXPECT_EQ(test.Phase(), CyberPhase::Armed);
    // With no reading source the time-out is more than 2000 ms after StartTrial: exactly 2000 ms
    // is not lost yet, 2001 ms is.
    EXPECT_FALSE(test.SourceLost(false, now + 2000));
    EXPECT_TRUE(test.SourceLost(false, now + 2001));
    EXPECT_FALSE(test.SourceLost(true, now + 5000)) << "a reading source has the acquisition's own time-out";
    EXPECT_EQ(test.EndTrial(), CyberTrialEnd::NoData);
}

TEST_F(CyberFixture, StopAndNeuReset)
{
    test.Start();
    RunPause();
    RunTrial(Blocks(30));
    test.Stop();
    EXPECT_EQ(test.Phase(), CyberPhase::Idle);
    // Stop keeps the stored trials; only the next Start clears the slots, the index and the error
    // count.
    EXPECT_GT(st.DataStreams[1].size(), 0) << "finished trials stay until the next start";
    test.Start();
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_EQ(test.TestErrorCount, 0);
    test.Reset();
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(st.TrialPoints[s], 1000);
}

TEST(ReCalcStat, EmptyStreamScores1000AndUsesTheLowestSensorOfTheMask)
{
    ReCalcSettings s;
    s.Pipeline.SmoothingCount = 3;
    // An empty stream scores 1000, the same value an unmeasured slot holds.
    EXPECT_EQ(ReCalcStat(QByteArrayView(), s), 1000);
    const QByteArray blocks = Blocks(100, 2, 6000);
    // Mask 4 has only bit 2 set, matching the blocks built for channel 2 with amplitude 6000.
    s.ChannelMask = 4;
    const int score = ReCalcStat(blocks, s);
    EXPECT_LT(score, 1000);
    EXPECT_EQ(ReCalcStat(blocks, s), score) << "depends on nothing but the blocks";
}

TEST(CyberModules, ActivationSupervisionChoiceAndRelease)
{
    AcquisitionState st;
    ScriptedSendrix sendrix;
    ScriptedKabrix station;
    st.RadioDeviceCount = 3;
    auto module = [&](int i, char typ, bool online) {
        st.RadioDevices[i].Typ = typ;
        st.RadioDevices[i].Online = online;
    };
    // Modules of typ 'D' are the ones the cyber functions use; the active module of typ 'A' is
    // switched off by the activation.
    module(0, 'D', true);
    module(1, 'A', true);
    module(2, 'D', true);
    st.RadioDevices[1].Active = true;
    ActivateCyberModules(st, sendrix);
    EXPECT_TRUE(st.RadioDevices[0].Active);
    EXPECT_FALSE(st.RadioDevices[1].Active);
    EXPECT_TRUE(st.RadioDevices[2].Active);

    // Sensor 2 chosen: only the second test module until the next tick.
    ChooseCyberModule(st, 2);
    EXPECT_FALSE(st.RadioDevices[0].Active);
    EXPECT_TRUE(st.RadioDevices[2].Active);
    StartCyberDevices(st, station, sendrix);
    EXPECT_TRUE(station.calls.filter(QStringLiteral("StartMeasurement")).isEmpty());
    EXPECT_EQ(sendrix.calls.filter(QStringLiteral("StartMeasurement")),
        QStringList { QStringLiteral("StartMeasurement(2)") });
    // The supervision reactivates every online module of the test kind and returns how many are
    // active: 2 here, 1 once module 0 goes offline.
    EXPECT_EQ(SuperviseCyberModules(st, sendrix), 2);
    EXPECT_TRUE(st.RadioDevices[0].Active);
    EXPECT_TRUE(CyberHasSource(st));

    module(0, 'D', false); // lost
    EXPECT_EQ(SuperviseCyberModules(st, sendrix), 1);
    EXPECT_FALSE(st.RadioDevices[0].Active);

    // Release deactivates the remaining module, after which CyberHasSource reports no source.
    ReleaseCyberModules(st);
    EXPECT_FALSE(st.RadioDevices[2].Active);
    EXPECT_FALSE(CyberHasSource(st));
}

} // namespace
