// The XY window end to end on the offscreen platform: the window opens, the
// scripted base station delivers the trials through the acquisition tick on
// a fake clock, the score shown matches a replay of the stored blocks, Save
// writes one row into a real embedded database, and the closing question,
// the data time-out and the coordination countdown behave.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/acquisition/pipeline.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/plot_scale.h"
#include "core/records/recorded_length.h"
#include "measure/platform/sensor_panel.h"
#include "measure/platform/tform5.h"
#include "measurement_services.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "newest_measurement.h"
#include "platform_window_fixture.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_tform5.h"

using namespace t6;

namespace {

constexpr int kBlocksPerTick = 1;  // one block of 5 samples per 50 ms tick

class XYWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        folders = created.folders;
        const fb::ConnectionParams& p = created.connection;
        {
            fb::Database init;
            init.connect(p);
            fb::RunScript(init, QStringLiteral(R"(
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20001, 'Stavolin O''Neill', 0, 0, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20002, 'Seat', 1, 0, 0);
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)"));
            init.disconnect();
        }
        ASSERT_TRUE(dm.DataModuleCreate(folders, p));

        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 3;
        s.SamplerateIndex = 4;  // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        s.StavlinXYSettings.messdauer = 2;
        s.StavlinXYSettings.pausenzeit = 2;
        s.StavlinXYSettings.versuche = 3;
        s.StavlinXYSettings.zoom = 4;
        s.StavlinXYSettings.Geraet = QStringLiteral("Stavolin O'Neill");
        s.StavlinXYSettings.Riegel = 0;
        st.SampleRateHz[0] = 50;
        st.DEVOnline = true;
        kabrix.station.open = true;
        st.WiredSensorCount = 1;
        st.SensorSerialText[0] = QStringLiteral("12345678");
        st.CurrentPatient = 5;

        t6test::WireTestServices(services, st, timers, store, dm, pictures);
        services.Station = &kabrix;
        services.Sounds = &sounds;
        services.AfterSave = [this] { ++afterSaves; };
        // Six sounds, so the indices the window plays are valid.
        t6test::LoadEmptySounds(sounds);
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
        form = std::make_unique<TForm5>(services);
        windows.Register(TypeStavolinXY, form.get());
        form->resize(1020, 768);
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }

    void Open(int mode)
    {
        st.ProgramSettings.StavlinXYSettings.messtyp = mode;
        PrepareXYLaunch(*form, st, QStringLiteral("Erika Muster"));
        form->show();
    }

    // Sway samples: a slow ellipse with some jitter, one block per read.
    void QueueBlocks(int count, double amplitude = 2500)
    {
        std::vector<SampleBlock> blocks;
        for (int b = 0; b < count; ++b) {
            SampleBlock block;
            block.bytes[0] = 0;
            block.bytes[5] = 5;
            block.bytes[6] = 150;
            for (int i = 0; i < 5; ++i) {
                const double t = (sampleNo++) * 0.02;
                const auto x = static_cast<std::int16_t>(amplitude * std::sin(t * 5.0) + 300 * std::sin(t * 31));
                const auto y = static_cast<std::int16_t>(amplitude * 0.6 * std::cos(t * 3.0));
                block.setSample(i, TXYZ{x, y, 16384});
            }
            blocks.push_back(block);
        }
        for (const SampleBlock& b : blocks)
            kabrix.station.queueBlocks({b});
    }

    // Runs acquisition ticks on the fake clock while the trial records.
    int RunTicks(int max = 1000)
    {
        int n = 0;
        while (timers.Timer1.isActive() && n < max) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
            ++n;
        }
        return n;
    }
    // Supervision seconds (the pause between trials).
    void Seconds(int n)
    {
        for (int i = 0; i < n; ++i)
            form->Timer2Proc(&timers.Timer2);
    }

    // The score a later evaluation computes from a stored trial.
    int ReplayedPoints(const StoredTrial& trial)
    {
        PipelineConfig base = LivePipelineConfig(st);
        base.StatisticsType = TypeStavolinXY;
        ReplayOptions o;
        o.ChannelMask = trial.Header->SensorMask;
        const PipelineState s = ReplayBlocks(TrialPipelineConfig(*trial.Header, base), trial.Blocks, o);
        return s.Stats[0].Punkte.Punkte;
    }

    StoredMeasurement OnlyRow() { return t6test::OnlyStoredRow(dm); }

    QVariant Column(const char* name)
    {
        return dm.IBDatabase1.queryValue(QStringLiteral("select %1 from MESSUNGEN").arg(QLatin1String(name)));
    }

    Ui::TForm5& ui() { return form->ui(); }

    std::uint32_t now = 100000;
    int sampleNo = 0;
    int afterSaves = 0;
    t6test::TempDir tmp;
    DataFolders folders;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store{QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg")};
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    DeviceTimers timers;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    FakeSoundPlayer sounds;
    MeasurementServices services;
    std::unique_ptr<TForm5> form;
};

TEST_F(XYWindowTest, OpeningReadsDevicesAxesAndSetsUpTheStation)
{
    Open(0);
    // Only devices of kind 0 with Messung2D = 1 are offered.
    EXPECT_GE(ui().LMDComboBoxExt1->findText(QStringLiteral("Stavolin O'Neill")), 0);
    EXPECT_LT(ui().LMDComboBoxExt1->findText(QStringLiteral("Seat")), 0);
    EXPECT_EQ(ui().LMDComboBoxExt1->currentText(), QStringLiteral("Stavolin O'Neill"));
    EXPECT_FALSE(ui().LMDGroupBox2->isHidden());
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_EQ(st.ActiveChannels, 1);
    EXPECT_EQ(st.SensorConfig[0].ZSource, 2);
    ASSERT_FALSE(kabrix.station.options.empty());
    EXPECT_EQ(kabrix.station.options.back(), (std::array<int, 3>{4, 16, 3}));
    EXPECT_TRUE(ui().Panel11->isHidden());  // single trial: no previews

    st.DEVOnline = false;
    form->Timer2Proc(nullptr);
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
}

TEST_F(XYWindowTest, SingleTrialScoreMatchesReplayAndSaveWritesOneRow)
{
    Open(0);
    QueueBlocks(40);
    form->GlassButton1Click();
    EXPECT_FALSE(ui().GlassButton1->isEnabled());  // debounce
    EXPECT_TRUE(timers.Entprell_Timer.isActive());
    tick->Entprell_TimerTimer();
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(timers.Timer1.isActive());
    EXPECT_FALSE(timers.Timer2.isActive());
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Stop"));

    // A view and zoom change while recording only changes the picture.
    for (int i = 0; i < 8; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    ui().TabControl1->setCurrentIndex(1);
    ui().LMDComboBoxExt4->setCurrentIndex(2);
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_TRUE(timers.Timer2.isActive());
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
    EXPECT_EQ(sounds.played, (std::vector<int>{kSoundTrialStart, kSoundTrialEnd, kSoundRunEnd}));

    // 2 s at 50 Hz: 100 samples in 20 blocks, no more.
    EXPECT_EQ(st.DataStreams[1].size(), 20 * kSampleBlockSize);
    const int points = st.TrialPoints[1];
    EXPECT_LT(points, 1000);
    EXPECT_EQ(ui().LMDLabel11->text(), QStringLiteral("%1%").arg(StabilityPercent(points)));

    const QByteArray recorded = st.DataStreams[1].data();
    form->LMDRadioButton13Click(3);
    form->LMDButton3Click();
    EXPECT_EQ(afterSaves, 1);
    EXPECT_FALSE(ui().GlassButton3->isEnabled());  // discarded after the save
    EXPECT_EQ(st.DataStreams[1].size(), 0);

    const StoredMeasurement m = OnlyRow();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].Blocks, recorded);
    ASSERT_TRUE(m.Trials[0].Header);
    EXPECT_EQ(m.Trials[0].Header->Zoom, 4);  // the zoom at the trial's start
    EXPECT_EQ(m.Trials[0].Header->DurationSec, 2);
    EXPECT_EQ(m.Trials[0].HeaderBytes.size(), kTrialHeaderSize);
    EXPECT_EQ(ReplayedPoints(m.Trials[0]), points);
    EXPECT_EQ(Column("GERAET").toInt(), 20001);
    EXPECT_EQ(Column("SCHMERZEN").toInt(), 3);
    EXPECT_EQ(Column("FEHLER").toInt(), 0);
    EXPECT_EQ(Column("MESSDAUER").toInt(), 2);
    EXPECT_TRUE(Column("PAUSE").isNull());
    EXPECT_EQ(Column("RIEGELEINSTELLUNG").toInt(), 0);
    EXPECT_EQ(Column("TYP").toInt(), 100);
}

TEST_F(XYWindowTest, SeriesOfThreeWithZoomChangeAndRepeat)
{
    Open(1);
    EXPECT_FALSE(ui().Panel11->isHidden());
    ui().LMDComboBoxExt5->setCurrentIndex(1);  // 3 trials
    QueueBlocks(200);
    form->GlassButton1Click();
    RunTicks();
    EXPECT_TRUE(form->Run().PauseActive);
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(ui().LMDLabel5->text(), QStringLiteral("Messdurchgang 2/3"));
    // The next trial is taken at the new zoom.
    ui().LMDComboBoxExt4->setCurrentIndex(2);
    Seconds(2);
    EXPECT_TRUE(timers.Timer1.isActive());
    // "Fehler" while trial 2 records: the same trial after a pause.
    for (int i = 0; i < 5; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    form->GlassButton4Click();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_TRUE(form->Run().PauseActive);
    EXPECT_EQ(st.TrialIndex, 2);
    Seconds(2);
    RunTicks();
    Seconds(2);
    RunTicks();
    EXPECT_TRUE(form->Run().Complete);
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    // A start for each of the four trials taken, an end for each kept one, the run's end.
    EXPECT_EQ(sounds.played, (std::vector<int>{1, 2, 1, 1, 2, 1, 2, 5}));

    std::array<QByteArray, 4> recorded;
    for (int k = 1; k <= 3; ++k)
        recorded[k] = st.DataStreams[k].data();
    const int mean = SeriesStabilityPercent(st.TrialPoints.data() + 1, 3);
    EXPECT_EQ(ui().LMDLabel11->text(), QStringLiteral("%1%").arg(mean));
    std::array<int, 4> points{0, st.TrialPoints[1], st.TrialPoints[2], st.TrialPoints[3]};
    // A preview click shows that trial.
    form->Vorschau1Click(2);
    EXPECT_EQ(form->Run().SelectedPreview, 2);
    EXPECT_EQ(ui().LMDLabel14->text(), QStringLiteral("Teilmessung 2"));
    EXPECT_EQ(ui().LMDLabel32->text(), QStringLiteral("| Stabilität: %1%").arg(StabilityPercent(points[2])));
    EXPECT_FALSE(form->Vorschau(2)->Picture().isNull());

    form->LMDButton3Click();
    const StoredMeasurement m = OnlyRow();
    ASSERT_EQ(m.TrialCount(), 3);
    const int zooms[] = {4, 10, 10};
    for (int k = 1; k <= 3; ++k) {
        const StoredTrial& t = m.Trials[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(t.Blocks, recorded[k]) << k;
        EXPECT_EQ(t.BlockCount(), 20) << k;
        EXPECT_EQ(t.Header->Zoom, zooms[k - 1]) << k;
        EXPECT_EQ(ReplayedPoints(t), points[k]) << k;
    }
    EXPECT_EQ(Column("FEHLER").toInt(), 1);
    EXPECT_EQ(Column("PAUSE").toInt(), 2);
}

TEST_F(XYWindowTest, StationGoneInASeriesEndsItWithOneMessageAndTheTakenTrialsCanBeSaved)
{
    t6test::MessageRecorder messages;
    Open(1);
    ui().LMDComboBoxExt5->setCurrentIndex(1);  // 3 trials
    QueueBlocks(20);                            // trial 1 exactly
    form->GlassButton1Click();
    RunTicks();
    EXPECT_TRUE(form->Run().PauseActive);
    const QByteArray first = st.DataStreams[1].data();
    const int firstPoints = st.TrialPoints[1];

    // The station is unplugged during the pause: trial 2 gets nothing.
    kabrix.disappear();
    kabrix.station.stopSending();
    for (int round = 0; round < 3; ++round) {
        Seconds(2);
        RunTicks(100);
    }
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_FALSE(form->Run().PauseActive);
    EXPECT_FALSE(form->Run().RunActive);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("Messreihe wurde beendet")));
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_TRUE(ui().GlassButton5->isEnabled());
    EXPECT_EQ(ui().LMDLabel11->text(), QStringLiteral("%1%").arg(StabilityPercent(firstPoints)));
    EXPECT_EQ(st.DataStreams[2].size(), 0);

    form->LMDButton3Click();
    EXPECT_EQ(afterSaves, 1);
    const StoredMeasurement m = OnlyRow();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].Blocks, first);
    EXPECT_EQ(ReplayedPoints(m.Trials[0]), firstPoints);
    EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(XYWindowTest, SeriesLabelAndPauseCountdown)
{
    Open(1);
    ui().LMDComboBoxExt5->setCurrentIndex(0);  // 2 trials
    QueueBlocks(40);
    form->GlassButton1Click();
    RunTicks();
    EXPECT_EQ(ui().LMDLabel5->text(), QStringLiteral("Messdurchgang 2/2"));

    // Pause of 2 s: 50 %, then 100 % (the whole pause) as trial 2 starts.
    std::vector<int> bar;
    QObject::connect(ui().VistaProBar1, &QProgressBar::valueChanged, [&](int v) { bar.push_back(v); });
    Seconds(1);
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("1"));
    Seconds(1);
    EXPECT_TRUE(timers.Timer1.isActive());
    EXPECT_EQ(bar, (std::vector<int>{50, 100, 0}));
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("2"));
    RunTicks();
    ASSERT_TRUE(form->Run().Complete);
    EXPECT_EQ(ui().LMDLabel5->text(), QStringLiteral("Messdurchgang 2/2"));

    // A new trial count or mode shows the series from its first trial.
    ui().LMDComboBoxExt5->setCurrentIndex(3);
    EXPECT_EQ(ui().LMDLabel5->text(), QStringLiteral("Messdurchgang 1/5"));
    ui().LMDComboBoxExt3->setCurrentIndex(0);
    ui().LMDComboBoxExt3->setCurrentIndex(1);
    EXPECT_EQ(ui().LMDLabel5->text(), QStringLiteral("Messdurchgang 1/5"));
}

TEST_F(XYWindowTest, TrialCutByDataTimeoutIsKeptAsFarAsRecorded)
{
    Open(0);
    QueueBlocks(6);
    form->GlassButton1Click();
    EXPECT_EQ(RunTicks(100), 6 + 41);  // 6 ticks with data, then more than 2 s of silence
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[1].size(), 6 * kSampleBlockSize);
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    const auto header = DecodeTrialHeader(st.HeaderStreams[1].data());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->DurationSec, 2);
}

// A trial the device's software stalls (a call of 1.5 s) or whose data stop
// ends early: the time label shows the seconds it recorded, not the last
// whole second, and the row keeps the set time with exactly those blocks.
TEST_F(XYWindowTest, TrialEndedEarlyShowsTheTimeItRecorded)
{
    t6test::MessageRecorder messages;
    struct Case {
        const char* name;
        bool stall;
        int blocks;
        QString shown;
    };
    for (const Case& c : { Case { "stalled call", true, 45, "4,5" }, Case { "data time-out", false, 80, "8,0" } }) {
        SCOPED_TRACE(c.name);
        st.ProgramSettings.StavlinXYSettings.messdauer = 10;
        Open(0);
        ui().LMDEdit1->setText(QStringLiteral("10"));
        QueueBlocks(c.blocks);
        if (c.stall) {
            kabrix.station.queueStall(1500);
            QueueBlocks(20); // never taken: the trial has ended
        }
        form->GlassButton1Click();
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        EXPECT_EQ(ui().LMDLabel16->text(), c.shown);
        EXPECT_TRUE(ui().GlassButton3->isEnabled());
        form->LMDButton3Click();
        const StoredMeasurement m = t6test::NewestMeasurement(dm.Messungen);
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Trials[0].BlockCount(), c.blocks);
        EXPECT_EQ(m.Trials[0].Header->DurationSec, 10);
        EXPECT_TRUE(EndedEarly(m.Trials[0], 10));
        kabrix.station.reads.clear();
        form->close();
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(XYWindowTest, TrialWithoutAnyDataIsNotMeasured)
{
    t6test::MessageRecorder messages;
    Open(0);
    form->GlassButton1Click();
    RunTicks(60);
    EXPECT_FALSE(timers.Timer1.isActive());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("keine Messdaten")));
    EXPECT_FALSE(ui().GlassButton3->isEnabled());  // nothing to save
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_EQ(ui().LMDLabel11->text(), QStringLiteral("100%"));
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
    // Closing asks nothing: there is no run to save.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(XYWindowTest, CloseQuestion)
{
    t6test::MessageRecorder messages;
    Open(0);
    QueueBlocks(40);
    form->GlassButton1Click();
    now += 50;
    tick->Timer1Timer(&timers.Timer1);
    form->close();  // refused while recording
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Es wird gerade eine Messung durchgeführt."));
    RunTicks();

    messages.queueAnswer(MessageAnswer::No);
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("Messung speichern?"));
    EXPECT_EQ(st.MeasurementType, 0);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);
    // The axes were written back.
    EXPECT_NE(store.Value(QString::fromLatin1(ProgramKey), XYAxisConfigValue()), nullptr);

    // Yes saves the run.
    Open(0);
    QueueBlocks(40);
    form->GlassButton1Click();
    RunTicks();
    messages.queueAnswer(MessageAnswer::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 1);
}

TEST_F(XYWindowTest, CoordinationCountdownStartsATrialAndStopsWhenTheWindowCloses)
{
    st.CoordinationRunning = true;
    Open(0);
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("-3"));
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_FALSE(timers.Timer1.isActive());
    form->Timer1Timer();
    EXPECT_TRUE(timers.Timer1.isActive());  // the trial started at 0
    EXPECT_FALSE(form->Run().RunActive);
    QueueBlocks(40);
    RunTicks();
    // No question while the coordination check runs.
    t6test::MessageRecorder messages;
    form->close();
    EXPECT_TRUE(messages.messages.empty());

    // Closed during the countdown: the countdown ends with the window.
    Open(0);
    form->Timer1Timer();
    form->close();
    EXPECT_FALSE(form->Timer1.isActive());
    EXPECT_FALSE(form->Countdown.Running);
    EXPECT_TRUE(timers.Timer2.isActive() || !timers.Timer1.isActive());
}

// The end of a trial shows its full measuring time; a window closed with its
// run unsaved (the closing question answered No, or the coordination check,
// which closes it without a question) opens fresh: Start enabled, nothing
// to save or discard, and Save never stores a record without trials.
TEST_F(XYWindowTest, TrialEndShowsItsFullTimeAndEveryOpeningStartsFresh)
{
    t6test::MessageRecorder messages;
    const auto expectFresh = [this] {
        form->Timer2Proc(&timers.Timer2);
        EXPECT_TRUE(ui().GlassButton1->isEnabled());
        EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
        EXPECT_FALSE(ui().GlassButton3->isEnabled());
        EXPECT_FALSE(ui().GlassButton5->isEnabled());
        EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("0"));
        EXPECT_EQ(ui().VistaProBar1->value(), 0);
    };
    Open(0);
    QueueBlocks(40);
    form->GlassButton1Click();
    RunTicks();
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("2"));  // 2 s, not the last full second
    EXPECT_TRUE(ui().GlassButton5->isEnabled());
    messages.queueAnswer(MessageAnswer::No);
    form->close();
    Open(0);
    expectFresh();

    // A coordination trial: the window closes without a question.
    form->close();
    st.CoordinationRunning = true;
    Open(0);
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    ASSERT_TRUE(timers.Timer1.isActive());
    QueueBlocks(40);
    RunTicks();
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("2"));
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    const auto shown = messages.messages.size();
    form->close();
    EXPECT_EQ(messages.messages.size(), shown);
    st.CoordinationRunning = false;
    Open(0);
    expectFresh();
    // Save of an empty run, as a disabled button would once have run it,
    // stores nothing and says why.
    form->LMDButton3Click();
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);
    ASSERT_EQ(messages.messages.size(), shown + 1);
    EXPECT_TRUE(messages.messages.back().text.contains(QStringLiteral("keine Messdaten")));
    EXPECT_EQ(afterSaves, 0);
}

// Escape in the pause between two trials of a series keeps the window and
// the series; the next trial follows when the pause is over.
TEST_F(XYWindowTest, EscapeInTheSeriesPauseKeepsTheSeries)
{
    t6test::MessageRecorder messages;
    Open(1);
    QueueBlocks(200);
    form->GlassButton1Click();
    RunTicks();
    ASSERT_TRUE(form->Run().PauseActive);
    const QByteArray first = st.DataStreams[1].data();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Es wird gerade eine Messung durchgeführt."));
    EXPECT_TRUE(form->Run().PauseActive);
    EXPECT_EQ(st.DataStreams[1].data(), first);
    Seconds(2);
    EXPECT_TRUE(timers.Timer1.isActive());
}

TEST_F(XYWindowTest, AutostartWaitsForTheThresholdAndStoresFromThere)
{
    Open(0);
    // Zoom level 4 (0.2 g), threshold 50 %: |x| beyond about 1638 raw units ends the wait.
    std::vector<SampleBlock> quiet(6), moving(40);
    for (SampleBlock& b : quiet) {
        b.bytes[5] = 5;
        for (int i = 0; i < 5; ++i)
            b.setSample(i, TXYZ{500, -400, 0});
    }
    for (SampleBlock& b : moving) {
        b.bytes[5] = 5;
        for (int i = 0; i < 5; ++i)
            b.setSample(i, TXYZ{3000, 200, 0});
    }
    for (const SampleBlock& b : quiet)
        kabrix.station.queueBlocks({b});
    for (const SampleBlock& b : moving)
        kabrix.station.queueBlocks({b});
    form->LMDButton2Click();
    EXPECT_TRUE(st.AutostartArmed);
    for (int i = 0; i < 6; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    EXPECT_TRUE(st.AutostartArmed);
    EXPECT_EQ(st.DataStreams[0].size(), 0);  // nothing stored while waiting
    RunTicks();
    EXPECT_FALSE(st.AutostartArmed);
    // From the first block beyond the threshold: 2 s at 50 Hz.
    EXPECT_EQ(st.DataStreams[1].size(), 20 * kSampleBlockSize);
    EXPECT_EQ(SampleBlock::FromBytes(QByteArrayView(st.DataStreams[1].data()).first(kSampleBlockSize))->Sample(0).X,
              3000);
}

TEST_F(XYWindowTest, AutostartWithShownSamplesMeasuresFromTheCrossingAndScoresAsItsStoredBlocks)
{
    // The waiting samples are drawn, but neither their time nor their
    // filter and oscillation history may reach the trial.
    st.ProgramSettings.autostart_show_samples = true;
    Open(0);
    std::vector<SampleBlock> blocks;
    // 1.2 s of waiting: swaying below the threshold (about 1638 raw units).
    for (int b = 0; b < 12; ++b) {
        SampleBlock block;
        block.bytes[5] = 5;
        for (int i = 0; i < 5; ++i)
            block.setSample(i, TXYZ{static_cast<std::int16_t>((b * 5 + i) % 2 ? 1200 : -1200), -900, 0});
        blocks.push_back(block);
    }
    // Then the sway of the trial, beyond the threshold from its first sample.
    for (int b = 0; b < 40; ++b) {
        SampleBlock block;
        block.bytes[5] = 5;
        for (int i = 0; i < 5; ++i) {
            const double t = (b * 5 + i) * 0.02;
            block.setSample(i, TXYZ{static_cast<std::int16_t>(9000 * std::cos(t * 5.0) + 300 * std::sin(t * 31)),
                                    static_cast<std::int16_t>(1500 * std::sin(t * 3.0)), 0});
        }
        blocks.push_back(block);
    }
    for (const SampleBlock& b : blocks)
        kabrix.station.queueBlocks({b});

    form->LMDButton2Click();
    for (int i = 0; i < 12; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    EXPECT_TRUE(st.AutostartArmed);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    RunTicks();
    EXPECT_FALSE(st.AutostartArmed);

    // The whole measuring time is stored: 2 s at 50 Hz from the crossing.
    const StoredTrial trial{st.DataStreams[1].data(), st.HeaderStreams[1].data(),
                            DecodeTrialHeader(st.HeaderStreams[1].data())};
    ASSERT_TRUE(trial.Header);
    EXPECT_EQ(trial.Header->DurationSec, 2);
    EXPECT_EQ(st.DataStreams[1].size(), trial.Header->DurationSec * 50 / 5 * kSampleBlockSize);
    // The score shown is the score of the stored blocks.
    const int shown = st.TrialPoints[1];
    EXPECT_LT(shown, 1000);
    EXPECT_EQ(ReplayedPoints(trial), shown);
    EXPECT_EQ(ui().LMDLabel11->text(), QStringLiteral("%1%").arg(StabilityPercent(shown)));
}

TEST_F(XYWindowTest, SensorPanelShowsPlacesAndSelectsByClick)
{
    Open(0);
    st.RadioSensorCount = 2;
    st.SensorBattery = {84, 120, 0, 0};
    st.SensorRssi = {0xC4, 0xC4, 0, 0};
    form->Timer2Proc(nullptr);
    SensorPanel* panel = ui().Sensoren;
    EXPECT_TRUE(panel->Icon(1)->isEnabled());
    EXPECT_EQ(panel->Icon(1)->toolTip(), QStringLiteral("SN: 12345678"));
    EXPECT_TRUE(panel->Icon(2)->toolTip().contains(QStringLiteral("-60 db")));
    EXPECT_TRUE(panel->Icon(3)->isEnabled());
    EXPECT_FALSE(panel->Icon(4)->isEnabled());
    EXPECT_EQ(st.BatteryIconState[1], 3);
    QTest::mouseClick(panel->Frame(3), Qt::LeftButton);
    EXPECT_EQ(st.ActiveChannels, 4);
    QTest::mouseClick(panel->Frame(4), Qt::LeftButton);  // an empty place takes no click
    EXPECT_EQ(st.ActiveChannels, 4);
    QString device;
    services.OpenSensorSettings = [&](const QString& name) { device = name; };
    form.reset(new TForm5(services));  // the services are copied at creation
    windows.Register(TypeStavolinXY, form.get());
    Open(0);
    QTest::mouseClick(ui().Sensoren->Frame(1), Qt::RightButton);
    EXPECT_EQ(device, QStringLiteral("Stavolin O'Neill"));
    // The trial records with the sensor chosen.
    st.RadioSensorCount = 2;
    form->Timer2Proc(nullptr);
    QTest::mouseClick(ui().Sensoren->Frame(2), Qt::LeftButton);
    form->GlassButton1Click();
    EXPECT_EQ(st.AcquireChannelMask[0], 2);
    EXPECT_EQ(DecodeTrialHeader(st.HeaderStreams[0].data())->SensorMask, 2);
}

TEST_F(XYWindowTest, ContinuousRoundsEndByTimeoutAndAreSavedThroughTheClosingQuestion)
{
    t6test::MessageRecorder messages;
    Open(2);
    EXPECT_TRUE(ui().GlassButton3->isHidden());
    EXPECT_TRUE(ui().GlassButton2->isHidden());
    QueueBlocks(50);  // two full rounds of 20 blocks and half a third
    form->GlassButton1Click();
    RunTicks(200);
    EXPECT_FALSE(timers.Timer1.isActive());
    // save_continous is off: only the last round is kept.
    EXPECT_EQ(st.DataStreams[1].size(), 10 * kSampleBlockSize);
    const QByteArray kept = st.DataStreams[1].data();
    messages.queueAnswer(MessageAnswer::Yes);
    form->close();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Messung speichern?"));
    const StoredMeasurement m = OnlyRow();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].Blocks, kept);
}

TEST_F(XYWindowTest, DurationEditRefusesZeroAndEscapeRestores)
{
    Open(0);
    ui().LMDEdit1->setText(QStringLiteral("00"));
    form->LMDEdit1Change();
    EXPECT_FALSE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(form->LMDEdit1Exit());
    EXPECT_EQ(st.ProgramSettings.StavlinXYSettings.messdauer, 2);
    ui().LMDEdit1->setText(QStringLiteral("7"));
    EXPECT_TRUE(form->LMDEdit1Exit());
    EXPECT_EQ(st.ProgramSettings.StavlinXYSettings.messdauer, 7);
}

}  // namespace
