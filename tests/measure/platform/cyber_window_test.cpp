// The cybernetics-test window end to end on the offscreen platform: the
// scripted base station (or a scripted radio module of the test kind)
// delivers every trial through the acquisition tick on a fake clock, the
// pauses count by the supervision tick, and the stored row is read back
// from a real embedded database.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <deque>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/data/server_wait_window.h"
#include "core/data/tdm1.h"
#include "core/records/type_codes.h"
#include "measure/platform/cyber_test.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/recorded_length.h"
#include "measure/platform/tform11.h"
#include "measurement_services.h"
#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "platform_window_fixture.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_tform11.h"

using namespace t6;

namespace {

class CyberWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT) values (30001, 'Kybernetik Platte', 0, 0, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT) values (30002, 'Kybernetik Riegel', 0, 1, 1);
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));
        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 3;
        s.SamplerateIndex = 4; // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        s.StavlinSKTSettings.Geraet = QStringLiteral("Kybernetik Platte");
        s.StavlinSKTSettings.Riegel = -1;
        st.SampleRateHz[0] = 50;
        st.DEVOnline = true;
        kabrix.station.open = true;
        st.WiredSensorCount = 1;
        st.CurrentPatient = 5;

        t6test::WireTestServices(services, st, timers, store, dm, pictures);
        services.Station = &kabrix;
        services.Radio = &sendrix;
        services.Sounds = &sounds;
        services.AfterSave = [this] { ++afterSaves; };
        services.OeffnePatient = [this] { ++pickerShown; };
        services.PrintResultPage = [this](std::int32_t patient, std::int32_t counter) {
            printed.push_back({ patient, counter });
            return QStringLiteral("/tmp/print.pdf");
        };
        t6test::LoadEmptySounds(sounds);
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
        Make();
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }
    void Make()
    {
        form = std::make_unique<TForm11>(services, [this] {
            const int k = draws.empty() ? 0 : draws.front();
            if (!draws.empty())
                draws.pop_front();
            return k;
        });
        windows.Register(TypeStavolinSKT, form.get());
        form->resize(1020, 768);
    }
    void Open()
    {
        st.MeasurementType = TypeStavolinSKT;
        form->show();
        Second();
        tick->Entprell_TimerTimer();
    }
    Ui::TForm11& ui() { return form->ui(); }

    SampleBlock Block(int ch = 0, double amp = 4000)
    {
        SampleBlock block;
        block.bytes[0] = static_cast<std::uint8_t>(ch);
        block.bytes[5] = 5;
        block.bytes[6] = 150;
        for (int i = 0; i < 5; ++i) {
            const double t = (sampleNo++) * 0.02;
            block.setSample(i,
                TXYZ { static_cast<std::int16_t>(amp * std::sin(t * 5.0)),
                    static_cast<std::int16_t>(amp * 0.6 * std::cos(t * 3.0)), 16384 });
        }
        return block;
    }
    void QueueStation(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            kabrix.station.queueBlocks({ Block() });
    }
    void Tick()
    {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    void RunTicks(int max = 2000)
    {
        for (int n = 0; timers.Timer1.isActive() && n < max; ++n)
            Tick();
    }
    // One supervision second.
    void Second()
    {
        now += 1000;
        form->Timer2Proc(&timers.Timer2);
    }
    // Counts the pause down until the trial starts.
    void RunPause()
    {
        for (int i = 0; i < 12 && !timers.Timer1.isActive(); ++i)
            Second();
        ASSERT_TRUE(timers.Timer1.isActive());
    }
    void Press(QPushButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
        tick->Entprell_TimerTimer();
    }
    // Start, then 20 trials of 120 blocks each (the first blocks cross the threshold).
    void CompleteTest()
    {
        Press(ui().GlassButton1);
        for (int trial = 1; trial <= 20; ++trial) {
            RunPause();
            order.push_back(st.TrialIndex);
            QueueStation(120);
            RunTicks();
            kabrix.station.reads.clear();
        }
    }
    int Rows() { return dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(); }
    // A dialog of the window, shown modally as the program's dialogs are:
    // `inside` runs in its message loop, then the dialog is closed.
    void ExecDialog(const std::function<void()>& inside)
    {
        QDialog dialog(form.get());
        QTimer::singleShot(0, &dialog, [&] {
            inside();
            dialog.accept();
        });
        dialog.exec();
    }

    std::uint32_t now = 100000;
    int sampleNo = 0;
    int afterSaves = 0;
    int pickerShown = 0;
    std::deque<int> draws;
    std::vector<int> order;
    std::vector<std::pair<int, int>> printed;
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    DeviceTimers timers;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    FakeSoundPlayer sounds;
    MeasurementServices services;
    std::unique_ptr<TForm11> form;
};

TEST_F(CyberWindowTest, FullTestStoresTwentySlotsAndPrintsTheStoredRow)
{
    draws.assign(30, 0); // every draw right: order 5, 7, .., 19, then the left ones
    Open();
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().LMDGroupBox2->isHidden());
    CompleteTest();
    const std::vector<int> expect { 1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19, 6, 8, 10, 12, 14, 16, 18, 20 };
    EXPECT_EQ(order, expect);
    EXPECT_TRUE(form->Test().TestComplete);
    // A fault of the device's software in the 20th stance is said as the
    // end of a complete test, not as a stop.
    EXPECT_EQ(form->SeriesOfEndingTrial(), MeasurementWindowLink::Series::Complete);
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Neu"));
    EXPECT_TRUE(ui().GlassButton5->isEnabled());
    EXPECT_FALSE(ui().GlassButton2->isEnabled()) << "the 20th trial cannot be taken back";
    EXPECT_FALSE(ui().GlassButton7->isEnabled());
    EXPECT_EQ(ui().VistaProBar3->value(), 20);
    EXPECT_EQ(ui().Fortschritt->text(), QStringLiteral("rechts: 10/10 | links: 10/10 | Fehler: 0"));
    EXPECT_FALSE(ui().MW->text().isEmpty());
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back(), kSoundRunEnd);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), kSoundNextRight), 10);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), kSoundNextLeft), 10);

    // Every trial holds its 10 s from the crossing, and its score is the
    // rescoring of what was stored.
    for (int s = 1; s <= 20; ++s) {
        const int blocks = static_cast<int>(st.DataStreams[s].size() / kSampleBlockSize);
        EXPECT_GE(blocks, 100) << s;
        EXPECT_LE(blocks, 102) << s;
        st.AcquireChannelMask[0] = 1;
        st.SensorMap[0] = st.SensorConfig;
        EXPECT_EQ(st.TrialPoints[s], ReCalcStat(st.DataStreams[s].data(), LiveReCalcSettings(st))) << s;
        EXPECT_LT(st.TrialPoints[s], 1000) << s;
    }

    Press(ui().GlassButton5);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(afterSaves, 1);
    EXPECT_FALSE(ui().GlassButton5->isEnabled());
    ASSERT_TRUE(ui().GlassButton7->isEnabled());
    Dataset& m = dm.Messungen;
    m.setSql(QStringLiteral("select * from MESSUNGEN"));
    m.open();
    m.first();
    EXPECT_EQ(m.field(QStringLiteral("TYP")).toInt(), 103);
    EXPECT_EQ(m.field(QStringLiteral("GERAET")).toInt(), 30001);
    EXPECT_EQ(m.field(QStringLiteral("FEHLER")).toInt(), 0);
    EXPECT_TRUE(m.field(QStringLiteral("MESSDAUER")).isNull());
    const int counter = m.field(QStringLiteral("COUNTER")).toInt();
    const StoredMeasurementResult read = ReadCurrentMeasurement(m);
    ASSERT_TRUE(read.ok()) << read.Error.toStdString();
    ASSERT_EQ(read.Measurement->TrialCount(), 20);
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(read.Measurement->Trials[s - 1].Blocks, st.DataStreams[s].data()) << s;

    // A newer row stored elsewhere does not change what is printed.
    dm.IBDatabase1.execute(QStringLiteral("insert into MESSUNGEN (COUNTER, DATUM, PATIENT, TYP) values (?, ?, ?, ?)"),
        { counter + 100, QDateTime::currentDateTime().addDays(1), 5, 100 });
    dm.IBDatabase1.commitRetaining();
    Press(ui().GlassButton7);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], std::make_pair(5, counter));

    // After a preview click the plot shows that slot.
    form->Vorschau2Click(7);
    EXPECT_EQ(ui().LMDLabel14->text(), QStringLiteral("Teilmessung 7"));
    EXPECT_EQ(form->Test().SelectedTrial, 7);

    // "Neu" after storing clears the test and disables "Drucken".
    Second();
    Press(ui().GlassButton1);
    EXPECT_FALSE(form->Test().TestComplete);
    EXPECT_FALSE(ui().GlassButton7->isEnabled());
    EXPECT_EQ(st.DataStreams[7].size(), 0);
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
}

TEST_F(CyberWindowTest, NeuWithACancelledPatientPickerKeepsTheTest)
{
    Open();
    CompleteTest();
    st.CurrentPatient = 0;
    messages.queueAnswer(MessageAnswer::Yes);
    Second(); // the supervision tick enables "Neu"
    Press(ui().GlassButton1); // "Neu": store? Yes, and no patient is chosen
    EXPECT_EQ(pickerShown, 1);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(form->Test().TestComplete);
    EXPECT_TRUE(ui().GlassButton5->isEnabled());
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Neu"));
    for (int s = 1; s <= 20; ++s)
        EXPECT_GT(st.DataStreams[s].size(), 0) << s;
    // Closing asks again and stays open; with a patient the test is stored.
    messages.queueAnswer(MessageAnswer::Yes);
    form->close();
    EXPECT_TRUE(form->isVisible());
    st.CurrentPatient = 5;
    messages.queueAnswer(MessageAnswer::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(st.MeasurementType, 0);
}

TEST_F(CyberWindowTest, DatabaseErrorKeepsTheTestAndLeavesNothingPending)
{
    // A trigger refuses every insert while FAILSAVE holds a row.
    dm.IBDatabase1.execute(QStringLiteral("create table FAILSAVE (X integer)"), {});
    dm.IBDatabase1.execute(QStringLiteral("create exception E_FULL 'Datenträger voll'"), {});
    dm.IBDatabase1.commitRetaining();
    dm.IBDatabase1.execute(QStringLiteral("create trigger T_FULL for MESSUNGEN before insert as begin "
                                          "if (exists(select 1 from FAILSAVE)) then exception E_FULL; end"),
        {});
    dm.IBDatabase1.execute(QStringLiteral("insert into FAILSAVE (X) values (1)"), {});
    dm.IBDatabase1.commitRetaining();
    Open();
    CompleteTest();
    Press(ui().GlassButton5);
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().kind, MessageKind::Error);
    EXPECT_TRUE(ui().GlassButton5->isEnabled());
    EXPECT_FALSE(ui().GlassButton7->isEnabled());
    EXPECT_TRUE(form->Test().TestComplete);
    // A later commit of another writer stores nothing of the failed save.
    dm.IBDatabase1.execute(QStringLiteral("delete from FAILSAVE"), {});
    dm.CommitRetaining();
    EXPECT_EQ(Rows(), 0);
    Press(ui().GlassButton5);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(ui().GlassButton7->isEnabled());
}

TEST_F(CyberWindowTest, NeuDeclinedDropsTheTest)
{
    Open();
    CompleteTest();
    messages.queueAnswer(MessageAnswer::No);
    Second();
    Press(ui().GlassButton1);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(form->Test().TestComplete);
    EXPECT_FALSE(ui().GlassButton5->isEnabled());
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(st.TrialPoints[s], 1000);
}

TEST_F(CyberWindowTest, StationLostInAPauseEndsTheArmedTrialByTheTimeout)
{
    Open();
    Press(ui().GlassButton1);
    RunPause();
    QueueStation(120);
    RunTicks();
    ASSERT_EQ(form->Test().LeftTrialCount, 1);
    // Unplugged in the pause: the device link takes the station offline.
    kabrix.disappear();
    st.DEVOnline = false;
    st.WiredSensorCount = 0;
    Second();
    EXPECT_TRUE(ui().GlassButton1->isEnabled()) << "Stop stays usable";
    RunPause();
    EXPECT_EQ(form->Test().Phase(), CyberPhase::Armed);
    for (int i = 0; i < 60 && timers.Timer1.isActive(); ++i)
        Tick();
    EXPECT_FALSE(timers.Timer1.isActive()) << "the 2000 ms time-out ends the trial";
    EXPECT_EQ(form->Test().Phase(), CyberPhase::Pause);
    EXPECT_EQ(form->Test().LeftScoreCount, 0) << "no block stored, no score";
    EXPECT_EQ(st.TrialIndex, 2);
    EXPECT_EQ(st.TrialPoints[2], 1000);
    Second();
    ASSERT_TRUE(ui().GlassButton1->isEnabled());
    Press(ui().GlassButton1); // Stop
    EXPECT_FALSE(form->Test().TestRunning);
    form->close();
    EXPECT_FALSE(form->isVisible());
}

// A trial that a stalled call of the station's software ends before its ten
// seconds is not kept: the same slot is measured again after a new pause,
// without a score or an error; the time label shows the seconds it had
// recorded and the pause's title says why the side comes again. The full
// repetition is kept as any trial.
TEST_F(CyberWindowTest, StalledCallMeasuresTheTrialAgain)
{
    Open();
    Press(ui().GlassButton1);
    RunPause();
    const int slot = st.TrialIndex;
    QueueStation(50);
    kabrix.station.queueStall(1500);
    for (int i = 0; i < 5; ++i)
        Tick();
    ASSERT_EQ(form->Test().Phase(), CyberPhase::Measuring);
    EXPECT_TRUE(form->MeasuresEndingTrialAgain()) << "the box of a stall says the trial is measured again";
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    const double recorded = form->Test().ShortTrialSeconds;
    EXPECT_GT(recorded, 0.0);
    EXPECT_LT(recorded, 10.0);
    EXPECT_EQ(st.TrialIndex, slot);
    EXPECT_EQ(st.DataStreams[static_cast<std::size_t>(slot)].size(), 0);
    EXPECT_EQ(st.TrialPoints[static_cast<std::size_t>(slot)], 1000);
    EXPECT_EQ(form->Test().RightScoreCount, 0);
    EXPECT_EQ(ui().Fortschritt->text(), QStringLiteral("rechts: 0/10 | links: 0/10 | Fehler: 0"));
    EXPECT_EQ(ui().LMDLabel1->text(), RecordedSecondsText(recorded));
    EXPECT_EQ(ui().LMDLabel14->text(),
        QStringLiteral("Nächste Messung: rechts (Wiederholung: nur %1 von 10 s aufgezeichnet)")
            .arg(RecordedSecondsText(recorded)));
    EXPECT_TRUE(ui().LMDLabel32->text().isEmpty()) << "the repeated stance has no stability yet";
    EXPECT_FALSE(ui().GlassButton2->isEnabled()) << "nothing to take back";

    kabrix.station.reads.clear();
    RunPause();
    EXPECT_EQ(st.TrialIndex, slot);
    EXPECT_EQ(ui().LMDLabel14->text(), QStringLiteral("Einbeinstand rechts"));
    QueueStation(120);
    RunTicks();
    EXPECT_FALSE(form->MeasuresEndingTrialAgain());
    EXPECT_EQ(form->Test().RightScoreCount, 1);
    EXPECT_GT(st.DataStreams[static_cast<std::size_t>(slot)].size(), 0);
    EXPECT_FALSE(ui().LMDLabel14->text().contains(QStringLiteral("Wiederholung")));
    Press(ui().GlassButton1); // Stop
    form->close();
}

// Any window open above the test holds it as a box does: one that the
// window opens (the patient picker of its patient picture, the sensor
// settings, the box that refuses another patient) and one it does not own
// (the wait for the database server). Behind it the pause stands at its
// full length, nothing is announced and no stance starts; the second in
// which the window closes does not count, so ten whole seconds follow.
TEST_F(CyberWindowTest, EveryWindowAboveTheTestHoldsItsPauseUntilItCloses)
{
    struct Behind {
        bool counted = false;
        bool announced = false;
        bool started = false;
    };
    Behind behind;
    bool wasOpen = false;
    // Twice a pause's length of supervision seconds behind the window.
    const auto whileOpen = [&] {
        wasOpen = true;
        sounds.played.clear();
        for (int i = 0; i < 2 * kCyberPauseSec; ++i) {
            Second();
            behind.counted = behind.counted || form->Test().PauseCountdown != kCyberPauseSec;
            behind.started = behind.started || timers.Timer1.isActive();
        }
        behind.announced = !sounds.played.empty();
    };
    services.OeffnePatient = [&] {
        ++pickerShown;
        ExecDialog([&] {
            whileOpen();
            st.CurrentPatient = 5;
        });
    };
    services.OpenSensorSettings = [&](const QString&) { ExecDialog(whileOpen); };
    Make();

    struct Case {
        const char* what;
        int patient; // loaded when the test starts
        std::function<void()> open;
    };
    const Case cases[] = {
        { "the patient picker, no patient loaded", 0,
            [&] { QTest::mouseClick(ui().Image3, Qt::LeftButton); } },
        { "the box refusing another patient", 5,
            [&] {
                const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString&, MessageButtons) {
                    whileOpen();
                    return MessageAnswer::Ok;
                });
                QTest::mouseClick(ui().Image3, Qt::LeftButton);
                SetMessageHandler(previous);
            } },
        { "the sensor settings", 5, [&] { form->LMDLabel3Click(); } },
        { "the wait for the database server", 5,
            [&] {
                TServerWait wait(QStringLiteral("Das Programm wartet auf den Datenbankserver."));
                whileOpen();
            } },
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.CurrentPatient = c.patient;
        behind = {};
        wasOpen = false;
        Press(ui().GlassButton1); // Start
        for (int i = 0; i < 3; ++i)
            Second();
        ASSERT_EQ(form->Test().PauseCountdown, kCyberPauseSec - 3);
        c.open();
        ASSERT_TRUE(wasOpen);
        EXPECT_FALSE(behind.counted) << "the pause does not count behind the window";
        EXPECT_FALSE(behind.announced) << "no side is announced behind the window";
        EXPECT_FALSE(behind.started) << "no stance starts behind the window";
        EXPECT_EQ(ui().LMDLabel1->text(), QStringLiteral("0"));
        EXPECT_EQ(ui().VistaProBar1->value(), 0);
        // Closed: the second it closed in, then the whole pause.
        EXPECT_EQ(form->Test().PauseSecondsLeft(), kCyberPauseSec + 1);
        Second();
        EXPECT_EQ(form->Test().PauseCountdown, kCyberPauseSec) << "the second of the answer does not count";
        int seconds = 0;
        for (; !timers.Timer1.isActive() && seconds <= kCyberPauseSec; ++seconds)
            Second();
        EXPECT_EQ(seconds, kCyberPauseSec) << "ten whole seconds after the answer";
        EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), kSoundNextRight), 1);
        EXPECT_EQ(st.CurrentPatient, 5);
        Press(ui().GlassButton1); // Stop
        ASSERT_FALSE(form->Test().TestRunning);
    }
    EXPECT_EQ(pickerShown, 1) << "the picker opened only with no patient loaded";
}

// The stances of a test are stored under the patient loaded while they were
// measured: while a test runs with a patient, or a complete test is not yet
// stored, the patient picture opens no picker but a box that says why and
// what to do. Stored, stopped or before a test the picker opens.
TEST_F(CyberWindowTest, NoOtherPatientIsLoadedWhileTheTestHoldsStancesNotStored)
{
    Open();
    const auto click = [&] {
        messages.messages.clear();
        QTest::mouseClick(ui().Image3, Qt::LeftButton);
    };
    click();
    EXPECT_EQ(pickerShown, 1) << "before a test";
    EXPECT_TRUE(messages.messages.empty());

    Press(ui().GlassButton1); // Start
    Second();
    click();
    EXPECT_EQ(pickerShown, 1);
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString running = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(running.contains(QStringLiteral("unter „Erika Muster“ gespeichert"))) << running.toStdString();
    EXPECT_TRUE(running.contains(QStringLiteral("„Stop“"))) << running.toStdString();
    EXPECT_TRUE(form->Test().TestRunning) << "the test goes on";

    Press(ui().GlassButton1); // Stop
    click();
    EXPECT_EQ(pickerShown, 2) << "a stopped test holds nothing to store";

    CompleteTest();
    ASSERT_TRUE(form->Test().TestComplete);
    click();
    EXPECT_EQ(pickerShown, 2);
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString complete = messages.messages[0].text;
    EXPECT_TRUE(complete.contains(QStringLiteral("noch nicht gespeichert"))) << complete.toStdString();
    EXPECT_TRUE(complete.contains(QStringLiteral("„Speichern“"))) << complete.toStdString();
    Press(ui().GlassButton5);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select PATIENT from MESSUNGEN")).toInt(), 5);
    click();
    EXPECT_EQ(pickerShown, 3) << "stored";
}

TEST_F(CyberWindowTest, FehlerFollowsTheTabAndDiscardsTheRunningTrial)
{
    Open();
    Press(ui().GlassButton1);
    RunPause();
    EXPECT_FALSE(ui().GlassButton2->isEnabled());
    QueueStation(10);
    for (int i = 0; i < 3; ++i)
        Tick();
    ASSERT_EQ(form->Test().Phase(), CyberPhase::Measuring);
    EXPECT_TRUE(ui().GlassButton2->isEnabled()) << "the target tab enables Fehler at the crossing";
    form->close();
    EXPECT_TRUE(form->isVisible()) << "closing is refused while the test runs";
    Press(ui().GlassButton2);
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(form->Test().TestErrorCount, 1);
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(ui().Fortschritt->text(), QStringLiteral("rechts: 0/10 | links: 0/10 | Fehler: 1"));
    kabrix.station.reads.clear();

    // On the time tab the crossing needs twice the sway and leaves Fehler disabled.
    ui().TabControl1->setCurrentIndex(1);
    RunPause();
    QueueStation(30);
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(form->Test().Phase(), CyberPhase::Measuring);
    EXPECT_FALSE(ui().GlassButton2->isEnabled());
}

TEST_F(CyberWindowTest, RadioModuleOfTheTestKind)
{
    st.DEVOnline = false;
    kabrix.station.open = false;
    st.WiredSensorCount = 0;
    st.CyberTestDevicePresent = true;
    st.RadioDeviceCount = 2;
    sendrix.addModule("TREDSIM1");
    sendrix.addModule("TREASIM2");
    sendrix.modules[0].open = true;
    ScriptedUnit& module = sendrix.modules[0];
    st.RadioDevices[0].Typ = 'D';
    st.RadioDevices[0].Online = true;
    st.RadioDevices[0].Battery = 200;
    st.RadioDevices[0].SN_FUNK = QStringLiteral("F-1");
    st.RadioDevices[1].Typ = 'A';
    st.RadioDevices[1].Online = true;
    st.RadioDevices[1].Active = true;
    Open();
    EXPECT_TRUE(st.RadioDevices[0].Active);
    EXPECT_FALSE(st.RadioDevices[1].Active) << "modules of other kinds are not read";
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(ui().Sensoren->Icon(1)->isEnabled());
    Press(ui().GlassButton1);
    RunPause();
    EXPECT_TRUE(module.measuring);
    for (int i = 0; i < 250; ++i)
        module.queueBlocks({ Block() });
    RunTicks();
    EXPECT_FALSE(module.measuring);
    EXPECT_GT(st.DataStreams[1].size(), 0);
    EXPECT_EQ(form->Test().RightScoreCount, 1);

    // The module is lost in the pause: the next trial ends by the time-out.
    st.RadioDevices[0].Online = false;
    Second();
    EXPECT_FALSE(st.RadioDevices[0].Active);
    EXPECT_TRUE(ui().GlassButton1->isEnabled()) << "Stop stays usable";
    RunPause();
    for (int i = 0; i < 50 && timers.Timer1.isActive(); ++i)
        Tick();
    EXPECT_FALSE(timers.Timer1.isActive());
    Press(ui().GlassButton1);
    st.RadioDevices[0].Online = true;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(st.MeasurementType, 0);
    EXPECT_FALSE(st.RadioDevices[0].Active) << "later radio windows do not read the test module";
}

TEST_F(CyberWindowTest, WithShowSamplesTheTenSecondsStillCountFromTheCrossing)
{
    st.ProgramSettings.autostart_show_samples = true;
    Open();
    Press(ui().GlassButton1);
    RunPause();
    for (int i = 0; i < 30; ++i) // quiet stance: drawn, but below the threshold
        kabrix.station.queueBlocks({ Block(0, 100) });
    QueueStation(120);
    RunTicks();
    const int blocks = static_cast<int>(st.DataStreams[1].size() / kSampleBlockSize);
    EXPECT_GE(blocks, 100) << "the trial stores its full 10 s";
    EXPECT_LE(blocks, 101);
    st.AcquireChannelMask[0] = 1;
    st.SensorMap[0] = st.SensorConfig;
    EXPECT_EQ(st.TrialPoints[1], ReCalcStat(st.DataStreams[1].data(), LiveReCalcSettings(st)));
}

TEST_F(CyberWindowTest, DeviceWithLatchesNeedsALatchSetting)
{
    st.ProgramSettings.StavlinSKTSettings.Geraet = QStringLiteral("Kybernetik Riegel");
    Open();
    EXPECT_TRUE(ui().LMDGroupBox2->isHidden());
    ui().LMDComboBoxExt2->setCurrentIndex(1);
    EXPECT_FALSE(ui().LMDGroupBox2->isHidden());
    EXPECT_EQ(st.ProgramSettings.StavlinSKTSettings.Riegel, 1);
}

// Under xvfb-run with T6_SCREENSHOT=<file.png> (and QT_QPA_PLATFORM=xcb):
// the pause before a trial and (with T6_SCREENSHOT2) a measuring trial.
TEST_F(CyberWindowTest, Screenshot)
{
    const QString file = qEnvironmentVariable("T6_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    Make();
    draws.assign(30, 0);
    Open();
    Press(ui().GlassButton1);
    for (int trial = 1; trial <= 6; ++trial) {
        RunPause();
        QueueStation(120);
        RunTicks();
        kabrix.station.reads.clear();
    }
    for (int i = 0; i < 5; ++i)
        Second();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->grab().save(file));
    const QString file2 = qEnvironmentVariable("T6_SCREENSHOT2");
    if (file2.isEmpty())
        return;
    RunPause();
    QueueStation(120);
    for (int i = 0; i < 60; ++i)
        Tick();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->grab().save(file2));
}

} // namespace
