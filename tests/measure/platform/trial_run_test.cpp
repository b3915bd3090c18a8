// The run bookkeeping of the platform windows without widgets: trials kept
// in their slots, repeats, pauses, a trial without data, the coordination
// countdown, the sensor panel rule, and a failed save that leaves nothing
// pending in the shared transaction.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

#include <stdexcept>

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/sensor_panel.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "test_database.h"
#include "test_support.h"

using namespace t6;

namespace {

QByteArray Block(std::int16_t x)
{
    SampleBlock b;
    b.bytes[0] = 0;
    b.bytes[5] = 5;
    for (int i = 0; i < 5; ++i)
        b.setSample(i, TXYZ{x, static_cast<std::int16_t>(-x), 0});
    return b.ToBytes();
}

// Each test starts from a three-trial series with a 2-second pause, one channel and sample rate
// index 4, and calls run.Open() once the settings are in place; tests switch run.Mode before
// BeginRun when they need another mode.
class TrialRunTest : public ::testing::Test {
protected:
    TrialRunTest() : run(st)
    {
        st.ActiveChannels = 1;
        st.SensorConfig = WindowDefaultAxisConfig();
        st.ProgramSettings.SamplerateIndex = 4;
        st.MeasurementType = 100;
        run.Mode = RunMode::Series;
        run.TrialCount = 3;
        run.PauseSec = 2;
        run.Open();
    }

    // One trial recorded with `blocks` blocks of value x.
    StopOutcome Trial(int blocks, std::int16_t x, int zoom = 4)
    {
        // StartTrial gets 10 as the duration (every header below reads DurationSec 10) and the
        // zoom; the blocks go into stream 0 as acquisition would put them, and StopTrial decides
        // whether they land in the slot DataStreams[TrialIndex].
        run.StartTrial(10, zoom);
        for (int b = 0; b < blocks; ++b)
            st.DataStreams[0].append(Block(x));
        return run.StopTrial();
    }
    // With PauseSec 2 the first PauseSecond call returns false and the second true, so the loop
    // runs twice; it would never end if the pause never ended.
    void PauseOver()
    {
        while (!run.PauseSecond()) {
        }
    }

    AcquisitionState st;
    PlatformTrialRun run;
};

TEST_F(TrialRunTest, SeriesKeepsEachTrialWithItsOwnHeaderAndZoom)
{
    run.BeginRun(false);
    EXPECT_EQ(Trial(3, 100, 1), StopOutcome::NextTrial);
    EXPECT_TRUE(run.PauseActive);
    EXPECT_EQ(st.TrialIndex, 2);
    // The 2-second pause takes two PauseSecond calls, one per second, and only the last reports it
    // over.
    EXPECT_FALSE(run.PauseSecond());
    EXPECT_TRUE(run.PauseSecond());
    EXPECT_EQ(Trial(2, 200, 10), StopOutcome::NextTrial);
    PauseOver();
    EXPECT_EQ(Trial(1, 300, 4), StopOutcome::RunComplete);
    EXPECT_FALSE(run.RunActive);
    EXPECT_TRUE(run.Complete);
    EXPECT_EQ(run.KeptTrials(), 3);
    // Trial k was recorded with blocks[k-1] blocks and zoom zooms[k-1], so the slots show that no
    // trial overwrote another's data or header.
    const int zooms[] = {1, 10, 4};
    const int blocks[] = {3, 2, 1};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(st.DataStreams[k].size(), blocks[k - 1] * kSampleBlockSize) << k;
        const auto h = DecodeTrialHeader(st.HeaderStreams[k].data());
        ASSERT_TRUE(h) << k;
        EXPECT_EQ(h->Zoom, zooms[k - 1]);
        EXPECT_EQ(h->DurationSec, 10);
        EXPECT_EQ(st.HeaderStreams[k].size(), kTrialHeaderSize);
    }
    // The scoring zoom (RangeIndex[0]) follows every trial's own zoom.
    EXPECT_EQ(st.RangeIndex[0], 4);
    EXPECT_EQ(st.RangeIndex[1], 10);
}

TEST_F(TrialRunTest, RepeatWhileRecordingAndDuringPause)
{
    run.BeginRun(false);
    run.StartTrial(10, 4);
    st.DataStreams[0].append(Block(5));
    // While recording, Repeat does not drop the trial itself but tells the caller to stop it;
    // StopTrial then reports Repeated, leaves slot 1 empty and keeps TrialIndex at 1, and a pause
    // still starts.
    EXPECT_EQ(run.Repeat(), PlatformTrialRun::RepeatAction::StopTrial);
    EXPECT_EQ(run.StopTrial(), StopOutcome::Repeated);
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_TRUE(run.PauseActive);
    PauseOver();
    EXPECT_EQ(Trial(2, 7), StopOutcome::NextTrial);
    // "Fehler" in the pause after trial 1: trial 1 is dropped and taken again.
    EXPECT_EQ(run.Repeat(), PlatformTrialRun::RepeatAction::RestartPause);
    // Restarting the pause resets the seconds left to the full PauseSec of 2.
    EXPECT_EQ(run.PauseSecondsLeft, 2);
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    // Two repeats so far: one from the stop while recording and one from this pause; the second
    // press in the same pause below is not counted.
    EXPECT_EQ(run.RepeatCount, 2);
    // A second press in the same pause drops nothing more.
    EXPECT_EQ(run.Repeat(), PlatformTrialRun::RepeatAction::RestartPause);
    EXPECT_EQ(run.RepeatCount, 2);
    EXPECT_EQ(st.TrialIndex, 1);
}

TEST_F(TrialRunTest, FehlerAfterAbortIsIgnoredAndNextRunKeepsItsFirstTrial)
{
    run.BeginRun(false);
    run.StartTrial(10, 4);
    run.Abort();
    // After Abort no trial is running or pausing, so Repeat does nothing and leaves no pending
    // repeat that could drop the next run's first trial.
    EXPECT_EQ(run.Repeat(), PlatformTrialRun::RepeatAction::Ignored);
    EXPECT_FALSE(run.RepeatPending);
    run.BeginRun(false);
    EXPECT_EQ(Trial(2, 9), StopOutcome::NextTrial);
    EXPECT_EQ(st.DataStreams[1].size(), 2 * kSampleBlockSize);
    EXPECT_EQ(run.RepeatCount, 0);
}

TEST_F(TrialRunTest, TrialWithoutDataIsNotKept)
{
    run.Mode = RunMode::Single;
    run.BeginRun(false);
    // TrialPoints[1] is set to 1000, yet an empty data stream still gives NoData, so the outcome
    // follows the recorded blocks, not the points.
    st.TrialPoints[1] = 1000;
    EXPECT_EQ(Trial(0, 0), StopOutcome::NoData);
    EXPECT_FALSE(run.RunActive);
    EXPECT_FALSE(run.Complete);
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_EQ(st.HeaderStreams[1].size(), 0);

    // A series ends there with the trials kept so far: no pause, no retake.
    run.Mode = RunMode::Series;
    run.BeginRun(false);
    EXPECT_EQ(Trial(0, 0), StopOutcome::NoData);  // nothing kept at all
    EXPECT_FALSE(run.RunActive);
    EXPECT_FALSE(run.PauseActive);
    EXPECT_FALSE(run.Complete);

    run.BeginRun(false);
    EXPECT_EQ(Trial(2, 3), StopOutcome::NextTrial);
    PauseOver();
    EXPECT_EQ(Trial(0, 0), StopOutcome::NoDataEndsSeries);
    EXPECT_FALSE(run.PauseActive);
    EXPECT_FALSE(run.RunActive);
    EXPECT_TRUE(run.Complete);
    EXPECT_EQ(run.KeptTrials(), 1);
    EXPECT_EQ(st.DataStreams[1].size(), 2 * kSampleBlockSize);
    EXPECT_EQ(st.DataStreams[2].size(), 0);
    // With only trial 1 kept, the series stability is that one trial's stability.
    EXPECT_EQ(run.SeriesStability(1), run.TrialStability(1));

    // After "Fehler" dropped trial 2, a silent retake keeps trial 1 only.
    run.BeginRun(false);
    EXPECT_EQ(Trial(2, 3), StopOutcome::NextTrial);
    PauseOver();
    EXPECT_EQ(Trial(2, 4), StopOutcome::NextTrial);
    // This Repeat in the pause after trial 2 drops trial 2 (slot 2 stays empty), so the empty
    // retake that follows ends the series with trial 1 alone.
    EXPECT_EQ(run.Repeat(), PlatformTrialRun::RepeatAction::RestartPause);
    PauseOver();
    EXPECT_EQ(Trial(0, 0), StopOutcome::NoDataEndsSeries);
    EXPECT_EQ(run.KeptTrials(), 1);
    EXPECT_EQ(st.DataStreams[2].size(), 0);
}

TEST_F(TrialRunTest, ContinuousRoundsKeepOrDropEarlierRounds)
{
    run.Mode = RunMode::Continuous;
    run.BeginRun(false);
    run.StartTrial(1, 4);
    st.DataStreams[0].append(Block(1));
    st.DataStreams[0].append(Block(2));
    st.SampleCounter = 50;
    // Two blocks with SampleCounter 50 count as a full one-second trial at 50 Hz.
    EXPECT_TRUE(run.TrialFull(1));
    // Keeping the round moves ReplayFirstRecord to the two blocks recorded so far and restarts
    // SampleCounter; a round that is not kept clears both the replay start and stream 0.
    run.ContinuousRound(true, true);
    EXPECT_EQ(st.ReplayFirstRecord, 2);
    EXPECT_EQ(st.SampleCounter, 0);
    st.DataStreams[0].append(Block(3));
    run.ContinuousRound(false, false);
    EXPECT_EQ(st.ReplayFirstRecord, 0);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
}

TEST(CoordinationCountdownTest, CountsToZeroAndStartsOnlyWhenStartIsEnabled)
{
    CoordinationCountdown c;
    c.Start();
    // The countdown starts at -3; three ticks with start enabled reach 0, and only the third
    // returns true and stops the countdown.
    EXPECT_EQ(c.Value, -3);
    EXPECT_FALSE(c.Tick(true));
    EXPECT_FALSE(c.Tick(true));
    EXPECT_TRUE(c.Tick(true));
    EXPECT_EQ(c.Value, 0);
    EXPECT_FALSE(c.Running);

    c.Start();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(c.Tick(false));
    // With start disabled the countdown passes 0 without reporting, and after Stop no tick reports
    // either.
    EXPECT_FALSE(c.Tick(false));
    EXPECT_EQ(c.Value, 1);  // keeps rising
    c.Stop();
    EXPECT_FALSE(c.Tick(true));
}

TEST(SensorPanelRuleTest, SlotsSelectionAndHints)
{
    AcquisitionState st;
    const QLocale german(QLocale::German, QLocale::Germany);
    // One wired and two radio sensors fill slots 1 to 3; slot 4 stays an empty, disabled place.
    st.WiredSensorCount = 1;
    st.RadioSensorCount = 2;
    st.SensorSerialText[0] = QStringLiteral("AB12CD34");
    st.SensorBattery = {84, 85, 0, 0};
    st.SensorRssi = {0xC4, 0, 0, 0};
    st.SensorHintText[0] = QStringLiteral("R1");
    st.ActiveChannels = 8;
    auto v = RefreshSensorPanel(st, german);
    EXPECT_EQ(st.ActiveChannels, 4);  // sensor 4 selected, three present: sensor 3
    EXPECT_EQ(v[0].Icon, kIconWiredSensor);
    EXPECT_EQ(v[0].Hint, QStringLiteral("SN: AB12CD34"));
    EXPECT_EQ(v[1].Icon, kIconRadioLow);
    EXPECT_EQ(v[1].Hint, QStringLiteral("Batterie: 2,1 V \n\rR1\n\rSignalstärke: -60 db"));
    EXPECT_EQ(v[2].Icon, kIconRadioGood);
    EXPECT_EQ(v[3].Icon, kIconEmptyPlace);
    EXPECT_FALSE(v[3].Enabled);
    EXPECT_TRUE(v[2].Selected);
    EXPECT_EQ(st.BatteryIconState[1], 3);

    // With no sensors the selection drops to 0; once two wired sensors appear, the first slot is
    // selected.
    st.WiredSensorCount = 0;
    st.RadioSensorCount = 0;
    v = RefreshSensorPanel(st, german);
    EXPECT_EQ(st.ActiveChannels, 0);
    for (const auto& s : v)
        EXPECT_EQ(s.Icon, kIconEmptyPlace);
    st.WiredSensorCount = 2;
    RefreshSensorPanel(st, german);
    EXPECT_EQ(st.ActiveChannels, 1);
}

// A sink that inserts the row and then fails, as a failing commit or
// after-post event would.
class FailingAfterInsertSink : public MeasurementRowSink {
public:
    // The sink inserts a row with the fixed counter 777 through the shared connection and then
    // throws, so the insert sits uncommitted in the shared transaction when the error arrives.
    explicit FailingAfterInsertSink(TDM1& dm) : dm_(dm) {}
    std::vector<std::int32_t> DeviceCountersByName(const QString&) override { return {}; }
    std::int32_t InsertMeasurement(const MeasurementRow& row) override
    {
        dm_.IBDatabase1.execute(QStringLiteral("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATEN) values (?, ?, ?, ?)"),
                                {777, row.Patient, row.Typ, row.Daten});
        throw std::runtime_error("Verbindung verloren");
    }

private:
    TDM1& dm_;
};

TEST(SavepointSinkTest, FailedSaveLeavesNoRowPendingInTheSharedTransaction)
{
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
    const DataFolders& folders = created.folders;
    const fb::ConnectionParams& p = created.connection;
    TDM1 dm;
    ASSERT_TRUE(dm.DataModuleCreate(folders, p));
    FailingAfterInsertSink failing(dm);
    // SavepointMeasurementSink wraps the failing sink; the row count checked after CommitRetaining
    // shows whether the wrapper undid the insert before the error reached the caller.
    SavepointMeasurementSink sink(dm, failing);
    MeasurementRow row;
    row.Patient = 1;
    row.Typ = 100;
    row.Daten = EncodeDatenBlob({Block(1)});
    // WriteMeasurementRow turns the thrown exception into Ok false and keeps its message in Error.
    const RowWriteResult r = WriteMeasurementRow(sink, row, std::nullopt);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("Verbindung verloren")));
    // The next writer's commit must not store the failed row.
    dm.CommitRetaining();
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);

    // A good save through the same sink still works afterwards.
    Tdm1MeasurementSink real(dm);
    // A new wrapper over the real sink on the same dm checks that the undone failure left the
    // transaction usable; the count of 1 shows only this row was stored.
    SavepointMeasurementSink good(dm, real);
    row.Datum = QDateTime::currentDateTime();
    EXPECT_TRUE(WriteMeasurementRow(good, row, std::nullopt).Ok);
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 1);
}

}  // namespace
