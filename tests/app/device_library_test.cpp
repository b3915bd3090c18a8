// The started program on the maker's device libraries (libraries built
// against the C interface that play back recorded blocks): a 2D platform
// measurement and a seat measurement run, are saved and read back with the
// blocks the libraries delivered. On the simulator, the main window and the
// measurement windows say so in their title.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>

#include <chrono>
#include <thread>

#include <cmath>

#include "app/tform1.h"
#include "core/acquisition/acquisition_tick.h"
#include "core/records/measurement_record.h"
#include "main_fixture.h"
#include "measure/platform/tform11.h"
#include "measure/platform/tform5.h"
#include "measure/seat/seat_logic.h"
#include "measure/seat/seat_window.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/simulator_note.h"
#include "test_device_libraries.h"
#include "ui_seat_window.h"
#include "ui_tform11.h"
#include "ui_tform1.h"

using namespace t6;
using t6test::WhileModal;

namespace {

// A recorded sway: `perBlock` samples per block.
std::vector<SampleBlock> Sway(int blocks, int perBlock)
{
    std::vector<SampleBlock> result;
    int sample = 0;
    for (int b = 0; b < blocks; ++b) {
        std::vector<TXYZ> s;
        for (int i = 0; i < perBlock; ++i, ++sample)
            s.push_back(TXYZ{std::int16_t(std::lround(900 * std::sin(sample * 0.12))),
                             std::int16_t(std::lround(600 * std::cos(sample * 0.08))), 16384});
        result.push_back(MakeSampleBlock(0, std::uint8_t(perBlock), s, 180, 0xC4, 0));
    }
    return result;
}

// Runs the message loop (the program's timers) until done() holds; false
// when it did not within the generous bound.
bool WaitUntil(const std::function<bool()>& done, int boundMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(boundMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class DeviceLibraryProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        patient = f.CreateDatabaseWithPlatformAndPatient();
        f.programDevices = true;
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        f.program.reset();
        SetTickSource({});
    }
    // The libraries in a folder of their own, named by TREMORA_DEVICES.
    void UseLibraries()
    {
        const QString folder = f.tmp.path() + "/maker";
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder));
        f.env.set(kDevicesEnvironmentVariable, ("library:" + folder).toLocal8Bit());
    }
    void StartProgram()
    {
        ASSERT_EQ(f.Start(), StartResult::Running);
        f.program->measurementPause = [](int) {};
        f.state->CurrentPatient = patient;
        f.Form1().ShowCurrentPatient();
    }
    DeviceStation& Devices() { return *f.Form1().Devices(); }
    // A 2D platform trial of `seconds` at the rate of `rateIndex` (50 Hz
    // by default), the station opened.
    void SetUpPlatformTrial(int rateIndex = 4, int seconds = 2)
    {
        AcquisitionState& st = *f.state;
        TSettings& s = st.ProgramSettings;
        s.SamplerateIndex = rateIndex;
        st.SampleRateHz[0] = SampleRateForIndex(rateIndex);
        s.StavlinXYSettings.messtyp = 0;
        s.StavlinXYSettings.messdauer = seconds;
        s.StavlinXYSettings.zoom = 4;
        s.StavlinXYSettings.Geraet = "Stavolin";
        Supervise();
        Supervise();
    }
    // Runs the trial in the 2D window (by default tick after tick on the
    // test's clock) and saves it.
    void RunPlatformTrial(const std::function<void()>& run = {})
    {
        TForm5& form5 = *f.program->Form5;
        bool saved = false;
        WhileModal([&](QWidget* m) {
            ASSERT_EQ(m, &form5);
            EXPECT_FALSE(form5.windowTitle().endsWith(SimulatorTitleNote()));
            form5.GlassButton1Click();
            if (run) {
                run();
            } else {
                Devices().tick().Entprell_TimerTimer();
                f.RunAcquisition(now);
            }
            ASSERT_FALSE(Devices().timers().Timer1.isActive());
            form5.LMDRadioButton13Click(3);
            form5.LMDButton3Click();
            saved = true;
        });
        f.Form1().ui().rkGlassButton1->click();  // "2D-Messung für Stavolin und Quilmar"
        ASSERT_TRUE(saved);
    }
    void Supervise() { Devices().link().Timer2Timer(&Devices().timers().Timer2); }
    // The program on the libraries, the station playing back `delivered`,
    // set up for a 2D trial (2 s at 50 Hz by default).
    void StartOnStationLibrary(const std::vector<SampleBlock>& delivered, int rateIndex = 4, int seconds = 2)
    {
        UseLibraries();
        ASSERT_TRUE(t6test::PlayBackBlocks(f.env, "KABRIX", f.tmp.file("station.blocks"), delivered));
        StartProgram();
        SetUpPlatformTrial(rateIndex, seconds);
    }

    t6test::ProgramFixture f;
    int patient = 0;
    std::uint32_t now = 100000;
};

}  // namespace

// The base station of the library opens through the supervision, and a 2D
// measurement stores the blocks it handed over, in their order.
TEST_F(DeviceLibraryProgramTest, PlatformMeasurementStoresTheBlocksTheLibraryDelivered)
{
    const std::vector<SampleBlock> delivered = Sway(40, 5);
    StartOnStationLibrary(delivered);
    EXPECT_TRUE(f.messages.messages.empty());
    AcquisitionState& st = *f.state;
    EXPECT_TRUE(st.DEVOnline);
    EXPECT_EQ(st.WiredSensorCount, 1);
    EXPECT_EQ(st.HardwareText, "TESTLIB1");
    // Not the simulator: no note in any title.
    EXPECT_EQ(f.Form1().windowTitle(), "Tremora 6");

    RunPlatformTrial();
    EXPECT_TRUE(f.messages.messages.empty());

    const StoredMeasurement m = f.NewestMeasurement();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Typ, 100);
    // 2 s at 50 Hz: 100 samples in 20 blocks of 5, as the library sent them.
    EXPECT_EQ(m.Trials[0].BlockCount(), 20);
    EXPECT_TRUE(BlockBytes(delivered).startsWith(m.Trials[0].Blocks));
}

// Counts that overstate what the library wrote, through the acquisition
// tick's own receive buffer: the trial holds the library's blocks and
// nothing else. The fault is said once per trial, a second trial with it
// included, in the practice's words: no file, no bytes.
TEST_F(DeviceLibraryProgramTest, FaultyCountsStoreOnlyTheBlocksTheLibraryWrote)
{
    const std::vector<SampleBlock> delivered = Sway(40, 5);
    StartOnStationLibrary(delivered);
    for (const char* fault : {"overclaim", "overclaim", "partial"}) {
        SCOPED_TRACE(fault);
        f.messages.messages.clear();
        f.env.set("T6_TESTDEV_FAULT", fault);
        RunPlatformTrial();
        f.env.unset("T6_TESTDEV_FAULT");
        QCoreApplication::processEvents();  // the message follows the tick
        const StoredMeasurement m = f.NewestMeasurement();
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Trials[0].BlockCount(), 20);
        EXPECT_TRUE(BlockBytes(delivered).startsWith(m.Trials[0].Blocks));
        ASSERT_EQ(f.messages.messages.size(), 1u);
        const QString text = f.messages.messages[0].text;
        EXPECT_TRUE(text.contains("Software des Geräteherstellers")) << text.toStdString();
        EXPECT_TRUE(text.contains("gespeichert werden")) << text.toStdString();
        EXPECT_FALSE(text.contains("libkabrix") || text.contains("Byte")) << text.toStdString();
    }
}

// A library that samples on its own clock at 800 Hz, and a window thread
// held up for longer than 5 s in the middle of a trial (a busy machine, a
// slow save): what the library kept meanwhile arrives at the next poll and
// the trial holds every sample, in order, without a word of a fault.
TEST_F(DeviceLibraryProgramTest, PauseOfTheWindowThreadKeepsEverySample)
{
    f.env.set("T6_TESTDEV_CLOCK", "own");
    // Samples numbered 0, 1, 2 ... in X: a hole or a repeat shows.
    std::vector<SampleBlock> delivered;
    for (int b = 0; b < 1400; ++b) {
        std::vector<TXYZ> samples;
        for (int i = 0; i < 5; ++i)
            samples.push_back(TXYZ{std::int16_t(5 * b + i), 0, 16384});
        delivered.push_back(MakeSampleBlock(0, 5, samples, 180, 0xC4, 0));
    }
    StartOnStationLibrary(delivered, 0 /* 800 Hz */, 8);
    SetTickSource({});  // the library's clock and the program's are the machine's
    AcquisitionState& st = *f.state;
    ASSERT_TRUE(st.DEVOnline);

    QTimer& timer1 = Devices().timers().Timer1;
    RunPlatformTrial([&] {
        // The trial runs on the program's own timers.
        ASSERT_TRUE(WaitUntil([&] { return st.DataStreams[0].size() >= 40 * kSampleBlockSize; }));
        // The window thread held up: nothing of the program runs meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        ASSERT_TRUE(WaitUntil([&] { return !timer1.isActive(); }));
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.messages.messages.empty()) << f.messages.messages.front().text.toStdString();
    const StoredMeasurement m = f.NewestMeasurement();
    ASSERT_EQ(m.TrialCount(), 1);
    // 8 s at 800 Hz: 6400 samples (the window ends the trial at the tick
    // that reaches them), the library's first blocks without a hole.
    EXPECT_GE(m.Trials[0].BlockCount(), 1280);
    EXPECT_TRUE(BlockBytes(delivered).startsWith(m.Trials[0].Blocks));
}

// A library whose GetValues sleeps. 40 ms: the trials run and each says it
// once, with its time. More than a second: the trial ends at once, what was
// recorded is kept and saved as usual, and the box says so. Trials of 1 s
// (each of its polls sleeps).
TEST_F(DeviceLibraryProgramTest, SlowLibraryIsSaidAndAStalledOneEndsTheTrialKeepingItsData)
{
    const std::vector<SampleBlock> delivered = Sway(40, 5);
    StartOnStationLibrary(delivered, 4, 1);
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE(trial);
        f.messages.messages.clear();
        f.env.set("T6_TESTDEV_SLEEP_MS", "40");
        RunPlatformTrial();
        f.env.unset("T6_TESTDEV_SLEEP_MS");
        QCoreApplication::processEvents();
        // 1 s at 50 Hz: 50 samples in 10 blocks of 5.
        EXPECT_EQ(f.NewestMeasurement().Trials[0].BlockCount(), 10);
        ASSERT_EQ(f.messages.messages.size(), 1u);
        const QString text = f.messages.messages[0].text;
        EXPECT_TRUE(text.contains("Millisekunden für eine Antwort gebraucht, vorgesehen sind höchstens 10"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("kann wie gewohnt gespeichert werden")) << text.toStdString();
    }

    f.messages.messages.clear();
    QTimer& timer1 = Devices().timers().Timer1;
    int polls = 0;
    RunPlatformTrial([&] {
        Devices().tick().Entprell_TimerTimer();
        for (; timer1.isActive() && polls < 1000; ++polls) {
            if (polls == 10)
                f.env.set("T6_TESTDEV_SLEEP_MS", "1100");
            now += 50;
            Devices().tick().Timer1Timer(&timer1);
        }
        f.env.unset("T6_TESTDEV_SLEEP_MS");
    });
    EXPECT_EQ(polls, 11) << "the trial ended at the poll that stalled";
    QCoreApplication::processEvents();
    ASSERT_EQ(f.messages.messages.size(), 1u);
    const QString text = f.messages.messages[0].text;
    EXPECT_TRUE(text.contains("nicht geantwortet; die Messung wurde deshalb angehalten")) << text.toStdString();
    // 11 polls at 50 Hz: five blocks of 5 samples (none was due at the
    // poll that stalled), named in the box as the seconds kept.
    EXPECT_TRUE(text.contains("Was bis dahin aufgezeichnet wurde (0,5 Sekunden), bleibt erhalten und kann wie gewohnt "
                              "gespeichert werden"))
        << text.toStdString();
    const StoredMeasurement m = f.NewestMeasurement();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].BlockCount(), 5);
    EXPECT_TRUE(BlockBytes(delivered).startsWith(m.Trials[0].Blocks));
}

// A stance of the cybernetics test that a stalled call of the station's
// software ends, its box held open: the supervision seconds run on in the
// box's message loop, the device still stalls, and the test waits for the
// answer: its pause does not count, no stance starts and no second box
// opens. Answered, the pause counts its full ten seconds, its title says
// why the side comes again and names no stability, and the same stance
// follows; slow calls in it are said without offering to save before the
// test is complete.
TEST_F(DeviceLibraryProgramTest, CyberTestWaitsWhileTheBoxOfAStalledStanceIsOpen)
{
    f.seed->execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT) values (20002, 'Kybernetik', 0, 0, 1)");
    f.seed->commit();
    UseLibraries();
    ASSERT_TRUE(t6test::PlayBackBlocks(f.env, "KABRIX", f.tmp.file("station.blocks"), Sway(400, 5)));
    StartProgram();
    AcquisitionState& st = *f.state;
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;
    st.SampleRateHz[0] = 50;
    s.autostart_schwelle = 10;
    s.StavlinSKTSettings.Geraet = "Kybernetik";
    s.StavlinSKTSettings.Riegel = -1;
    Supervise();
    Supervise();
    ASSERT_TRUE(st.DEVOnline);
    // The program's timers go on but reach nothing: the test's clock alone
    // gives the seconds and the polls.
    DeviceTimers& timers = Devices().timers();
    for (QTimer* t : {&timers.Timer1, &timers.Timer2, &timers.Entprell_Timer})
        t->blockSignals(true);
    const auto second = [&] {
        now += 1000;
        Supervise();
    };
    const auto poll = [&] {
        now += 50;
        Devices().tick().Timer1Timer(&timers.Timer1);
    };

    TForm11& form = *f.program->Form11;
    bool ran = false;
    WhileModal([&](QWidget* m) {
        ASSERT_EQ(m, &form);
        second();
        Devices().tick().Entprell_TimerTimer();
        form.ui().GlassButton1->click();  // Start
        Devices().tick().Entprell_TimerTimer();
        for (int i = 0; i <= kCyberPauseSec && !timers.Timer1.isActive(); ++i)
            second();
        ASSERT_TRUE(timers.Timer1.isActive());
        const int slot = st.TrialIndex;
        int polls = 0;
        for (; timers.Timer1.isActive() && polls < 400; ++polls) {
            if (polls == 20)
                f.env.set("T6_TESTDEV_SLEEP_MS", "1100");
            poll();
        }
        EXPECT_EQ(polls, 21) << "the stance ended at the poll that stalled";
        ASSERT_EQ(form.Test().Phase(), CyberPhase::Pause);
        ASSERT_GT(form.Test().ShortTrialSeconds, 0.0);

        int shown = 0;
        int open = 0;
        int mostOpen = 0;
        bool startedBehind = false;
        bool countedBehind = false;
        QString said;
        const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString& text, MessageButtons) {
            ++shown;
            mostOpen = std::max(mostOpen, ++open);
            said = text;
            // Twice a pause's length on the test's clock while the box
            // stays open; any stance started would stall again.
            for (int i = 0; i < 2 * kCyberPauseSec; ++i) {
                second();
                startedBehind = startedBehind || timers.Timer1.isActive() || form.Test().Recording;
                countedBehind = countedBehind || form.Test().PauseCountdown != kCyberPauseSec;
                for (int n = 0; timers.Timer1.isActive() && n < 3; ++n)
                    poll();
                QCoreApplication::processEvents();
            }
            --open;
            return MessageAnswer::Ok;
        });
        const bool answered = WaitUntil([&] { return shown > 0 && open == 0; });
        f.env.unset("T6_TESTDEV_SLEEP_MS");
        SetMessageHandler(previous);
        ASSERT_TRUE(answered);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(mostOpen, 1) << "no second box on top of the first";
        EXPECT_FALSE(startedBehind) << "no stance starts behind the box";
        EXPECT_FALSE(countedBehind) << "the pause does not count behind the box";
        EXPECT_TRUE(said.contains("nach der Pause noch einmal gemessen")) << said.toStdString();
        EXPECT_EQ(form.Test().PauseCountdown, kCyberPauseSec) << "the pause begins with the answer";
        EXPECT_TRUE(form.ui().LMDLabel14->text().contains("(Wiederholung: nur ")) << form.ui().LMDLabel14->text().toStdString();
        EXPECT_TRUE(form.ui().LMDLabel32->text().isEmpty()) << form.ui().LMDLabel32->text().toStdString();

        // The second in which the box was answered, then the whole pause.
        EXPECT_EQ(form.Test().PauseSecondsLeft(), kCyberPauseSec + 1);
        int seconds = 0;
        for (; !timers.Timer1.isActive() && seconds <= kCyberPauseSec + 1; ++seconds)
            second();
        EXPECT_EQ(seconds, kCyberPauseSec + 1) << "the whole pause counts after the answer";
        EXPECT_EQ(st.TrialIndex, slot) << "the same stance again";

        // The stance again, with slow calls at its start: kept, and its box
        // says that the test is stored once all its stances are measured.
        f.messages.messages.clear();
        f.env.set("T6_TESTDEV_SLEEP_MS", "40");
        polls = 0;
        for (; timers.Timer1.isActive() && polls < 1000; ++polls) {
            if (polls == 3)
                f.env.unset("T6_TESTDEV_SLEEP_MS");
            poll();
        }
        f.env.unset("T6_TESTDEV_SLEEP_MS");
        EXPECT_EQ(form.Test().RightScoreCount, 1) << "the stance was kept";
        ASSERT_TRUE(WaitUntil([&] { return !f.messages.messages.empty(); }));
        const QString slowSaid = f.messages.messages.back().text;
        EXPECT_TRUE(slowSaid.contains("Millisekunden für eine Antwort gebraucht")) << slowSaid.toStdString();
        EXPECT_TRUE(slowSaid.contains("Gespeichert werden kann die Messung wie gewohnt, sobald alle ihre Durchgänge "
                                      "gemessen sind."))
            << slowSaid.toStdString();
        EXPECT_FALSE(slowSaid.contains("kann wie gewohnt gespeichert werden")) << slowSaid.toStdString();
        form.ui().GlassButton1->click();  // Stop
        EXPECT_FALSE(form.Test().TestRunning);
        ran = true;
    });
    f.Form1().ui().rkGlassButton3->click();  // "StavoKybernetikTest"
    for (QTimer* t : {&timers.Timer1, &timers.Timer2, &timers.Entprell_Timer})
        t->blockSignals(false);
    EXPECT_TRUE(ran);
}

// A misspelt choice: a German message naming it and the choices, no devices
// and the main window saying so.
TEST_F(DeviceLibraryProgramTest, MisspeltChoiceLeavesNoDevicesAndTheTitleSaysSo)
{
    f.env.set(kDevicesEnvironmentVariable, "libary:/opt/kessmar");
    StartProgram();
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_TRUE(f.messages.messages[0].text.contains("\"libary:/opt/kessmar\""));
    EXPECT_TRUE(f.messages.messages[0].text.contains("\"simulator\""));
    EXPECT_EQ(f.Form1().windowTitle(), QString::fromUtf8("Tremora 6 - ohne Geräte"));
    Supervise();
    EXPECT_FALSE(f.state->DEVOnline);
}

// A seat module of the radio library: the seat XY window records a trial and
// stores the module's blocks.
TEST_F(DeviceLibraryProgramTest, SeatMeasurementStoresTheBlocksTheModuleDelivered)
{
    UseLibraries();
    f.env.set("T6_TESTDEV_SERIAL", "SRXA0001");
    const std::vector<SampleBlock> delivered = Sway(60, 3);
    ASSERT_TRUE(t6test::PlayBackBlocks(f.env, "SENDRIX", f.tmp.file("module.blocks"), delivered));
    StartProgram();
    f.env.unset("T6_TESTDEV_SERIAL");
    AcquisitionState& st = *f.state;
    TSettings& s = st.ProgramSettings;
    s.SamplerateIndex = 4;
    st.SampleRateHz[0] = 50;
    SeatDuration(s, TypeSitzXY) = 2;
    SeatZoom(s, TypeSitzXY) = 4;
    Supervise();
    ASSERT_TRUE(f.Form1().Actions().IsEnabled("Sitzsystem_XY"));

    bool saved = false;
    WhileModal([&](QWidget* m) {
        auto* seat = dynamic_cast<SeatWindow*>(m);
        ASSERT_NE(seat, nullptr);
        Supervise();  // the window's sensor panel
        ASSERT_TRUE(seat->ui().GlassButton1->isEnabled());
        seat->ui().GlassButton1->click();
        Devices().tick().Entprell_TimerTimer();
        f.RunAcquisition(now);
        ASSERT_TRUE(seat->ui().GlassButton3->isEnabled());
        seat->ui().GlassButton3->click();
        saved = true;
    });
    EXPECT_TRUE(f.Form1().Actions().Execute(QStringLiteral("Sitzsystem_XY")));
    ASSERT_TRUE(saved);

    const StoredMeasurement m = f.NewestMeasurement();
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Typ, TypeSitzXY);
    // 2 s at 50 Hz: 34 blocks of 3 reach 100 samples.
    EXPECT_EQ(m.Trials[0].BlockCount(), 34);
    EXPECT_TRUE(BlockBytes(delivered).startsWith(m.Trials[0].Blocks));
}

// On the simulator the main window, the about box and the measurement
// windows name it, in either language.
TEST_F(DeviceLibraryProgramTest, SimulatorNamesItselfInTheTitles)
{
    f.env.set(kDevicesEnvironmentVariable, "simulator");
    StartProgram();
    EXPECT_EQ(f.Form1().windowTitle(), QString::fromUtf8("Tremora 6 - Gerätesimulator"));
    TForm5& form5 = *f.program->Form5;
    EXPECT_EQ(form5.windowTitle(), QString::fromUtf8("2D-Messung - Gerätesimulator"));
    // A title set later keeps the note once.
    form5.setWindowTitle("2D-Messung");
    EXPECT_EQ(form5.windowTitle(), QString::fromUtf8("2D-Messung - Gerätesimulator"));
    for (const auto& w : f.program->SeatWindows)
        EXPECT_TRUE(w->windowTitle().endsWith(SimulatorTitleNote())) << w->windowTitle().toStdString();
    EXPECT_EQ(f.program->StartForm->windowTitle(), QString::fromUtf8("Informationen über Tremora 6 - Gerätesimulator"));

    f.Form1().SpracheExecute(1);  // English
    EXPECT_EQ(f.Form1().windowTitle(), QString::fromUtf8("Tremora 6 - Device simulator"));
    EXPECT_TRUE(form5.windowTitle().endsWith(QString::fromUtf8(" - Device simulator")))
        << form5.windowTitle().toStdString();
    EXPECT_FALSE(form5.windowTitle().contains(QString::fromUtf8("Gerätesimulator")));
    f.Form1().SpracheExecute(0);
}

// The patient's name in the main window and in every measurement window is
// shown in a label that ends a name too long for it in "…".
TEST_F(DeviceLibraryProgramTest, PatientNamesAreElidedInTheMainAndMeasurementWindows)
{
    f.env.set(kDevicesEnvironmentVariable, "none");
    StartProgram();
    std::vector<QWidget*> windows{&f.Form1(), f.program->Form5.get(), f.program->Form9.get(),
                                  f.program->Form11.get(), f.program->SSMForm.get(), f.program->FormStavo2.get(),
                                  f.program->FormStavo4.get(), f.program->Form12.get()};
    for (const auto& w : f.program->SeatWindows)
        windows.push_back(w.get());
    for (QWidget* w : windows)
        EXPECT_NE(w->findChild<ElidedLabel*>(QStringLiteral("Patientname")), nullptr) << w->objectName().toStdString();
}
