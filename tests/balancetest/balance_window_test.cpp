// The balance-test window with the device link on the scripted simulator:
// six trials through a kind-'C' radio module and through the base station,
// "Fehler" (discard and undo), "Neu" and test mode, a repaint during a
// trial, the autostart with show-samples on, and the close guard.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <map>

#include "balancetest/tform11_balance.h"
#include "core/acquisition/pipeline.h"
#include "measure/platform/cyber_test.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"
#include "platform/i18n/language_pack.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_list.h"
#include "platform/media/sound_player.h"
#include "test_support.h"
#include "ui_tform11_balance.h"

using namespace t6;
using namespace t6::balance;

namespace {

class BalanceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        QString error;
        ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
        ASSERT_TRUE(LoadSoundList(sounds, QStringLiteral(T6_BINARY_DIR "/bin/Tremora.wvl.German"), &error))
            << error.toStdString();
        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 3;
        s.autostart_schwelle = 50;
        s.stat_schwelle = 150;
        s.SamplerateIndex = 4;
        st.SampleRateHz[0] = 50;
        st.MeasurementType = kMeasurementType;
        for (AxisEntry& e : st.SensorConfig)
            e = AxisEntry { 0, 1, 0, 0, 0, 0, 0 };
        devices.SetPause([](int) {});
    }
    void TearDown() override
    {
        window.reset();
        SetTickSource({});
    }
    void Open()
    {
        window = std::make_unique<TForm11>(st, devices, pictures, sounds);
        window->SetPause([](int) {});
        devices.SetWindow(window.get());
        window->resize(1100, 800);
        window->show();
        devices.Timer2Timer();
    }
    Ui::BalanceForm11& ui() { return window->ui(); }
    ScriptedUnit& Source() { return radio ? sendrix.modules[0] : kabrix.station; }
    int PerBlock() const { return radio ? kMaxCountRadio : kMaxCountUsb; }

    // Queues one tick of sway: `n` blocks of the sensor with a sine of
    // amplitude `amp` (raw units) around the centre.
    void QueueSway(int blocks, double amp)
    {
        std::vector<SampleBlock> out;
        for (int b = 0; b < blocks; ++b) {
            std::vector<TXYZ> samples;
            for (int i = 0; i < PerBlock(); ++i, ++phase) {
                // Slow sway with a faster tremor over it.
                const double a = phase * 0.09;
                const double x = 0.7 * std::sin(a) + 0.3 * std::sin(a * 3.7 + 1.0);
                const double y = 0.5 * std::cos(a * 1.3) + 0.3 * std::sin(a * 2.9 + 0.5);
                samples.push_back({ std::int16_t(std::lround(amp * x)), std::int16_t(std::lround(amp * y)), 0 });
            }
            out.push_back(MakeSampleBlock(0, std::uint8_t(PerBlock()), samples));
        }
        Source().queueBlocks(out);
    }
    // Presses the Start of the running side and feeds sway until the trial
    // ends by itself; the first tick stays inside the autostart zone.
    int RunTrial(double amp, const std::function<void(int tick)>& midway = {})
    {
        QPushButton* start = st.TrialIndex % 2 ? ui().GlassButton1 : ui().GlassButton3;
        EXPECT_TRUE(start->isEnabled()) << "trial " << st.TrialIndex;
        start->click();
        EXPECT_TRUE(window->Running());
        QueueSway(2, 200);
        Tick();
        EXPECT_TRUE(st.AutostartArmed);
        // A step out of the zone starts the ten seconds.
        Source().queueBlocks(
            { MakeSampleBlock(0, std::uint8_t(PerBlock()), std::vector<TXYZ>(5, TXYZ { 2600, 300, 0 })) });
        Tick();
        EXPECT_FALSE(st.AutostartArmed);
        int ticks = 0;
        while (window->Running() && ticks < 1000) {
            QueueSway(3, amp);
            Tick();
            if (midway)
                midway(ticks);
            ++ticks;
        }
        devices.Timer2Timer(); // the supervision enables the next Start
        return ticks;
    }
    void Tick()
    {
        now += 50;
        devices.Timer1Timer();
    }
    // The score of a stored trial, computed here from its blocks.
    int Rescore(int slot) const
    {
        ReCalcSettings s;
        s.Pipeline.StatisticsType = 103;
        s.Pipeline.Zoom = 4;
        s.Pipeline.SampleRateHz = 50;
        s.Pipeline.SmoothingCount = 3;
        s.Pipeline.FilterLength = 5;
        s.Pipeline.StatSchwelle = 150;
        s.Pipeline.SensorMap[0] = st.SensorConfig;
        s.ChannelMask = 1;
        return ReCalcStat(st.DataStreams[std::size_t(slot)].data(), s);
    }
    int StoredSamples(int slot) const
    {
        int n = 0;
        const QByteArray& d = st.DataStreams[std::size_t(slot)].data();
        for (qsizetype i = 0; i + 40 <= d.size(); i += 40)
            n += std::uint8_t(d.at(i + 5));
        return n;
    }
    void SixTrials()
    {
        const double amps[] = { 420, 700, 900, 560, 420, 1100 };
        for (int t = 1; t <= 6; ++t) {
            phase = 0; // trials 1 and 5 sway alike: a tie
            RunTrial(amps[t - 1]);
        }
    }

    std::uint32_t now = 50000;
    int phase = 0;
    bool radio = false;
    AcquisitionState st;
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    BalanceDevices devices { st, kabrix, sendrix };
    PictureList pictures;
    FakeSoundPlayer sounds;
    std::unique_ptr<TForm11> window;
    t6test::MessageRecorder messages;
};

} // namespace

TEST_F(BalanceWindowTest, SixTrialsThroughTheBaseStation)
{
    kabrix.station.report.countA = 1;
    Open();
    EXPECT_EQ(devices.Mode(), DeviceMode::Usb);
    SixTrials();
    BalanceTest& test = window->Test();
    ASSERT_TRUE(test.TestFinished);
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(test.ScoreOfTrial(t), Rescore(t)) << "trial " << t;
        EXPECT_GE(StoredSamples(t), 500) << t;
        EXPECT_LT(StoredSamples(t), 500 + 3 * 5 + 5) << t;
    }
    EXPECT_EQ(test.ScoreOfTrial(1), test.ScoreOfTrial(5));
    EXPECT_GT(test.ScoreOfTrial(1), test.ScoreOfTrial(3));
    EXPECT_TRUE(test.ScoreBold(1));
    EXPECT_TRUE(test.ScoreBold(5));
    EXPECT_FALSE(test.ScoreBold(3));
    EXPECT_TRUE(test.ScoreBold(4));
    EXPECT_FALSE(test.ScoreBold(2));
    EXPECT_FALSE(test.ScoreBold(6));
    for (QPushButton* b : { ui().GlassButton1, ui().GlassButton2, ui().GlassButton3, ui().GlassButton4 })
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(ui().GlassButton6->isEnabled());
    EXPECT_EQ(sounds.played, (std::vector<int> { 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2 }));
    EXPECT_EQ(kabrix.calls.count("StartMeasurement(0)"), 6);
    EXPECT_FALSE(devices.Timer1.isActive());
    EXPECT_TRUE(devices.Timer2.isActive());

    // Pictures for the README: T6_SCREENSHOT_DIR names a folder.
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        window->resize(1280, 860);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(dir + "/balance-test.png"));
    }

    // "Neu": a fresh test.
    ui().GlassButton6->click();
    EXPECT_FALSE(test.TestFinished);
    EXPECT_EQ(st.TrialIndex, 1);
    EXPECT_EQ(test.RightSelection + test.LeftSelection, 0);
    devices.Timer2Timer();
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
}

TEST_F(BalanceWindowTest, SixTrialsThroughAKindCModule)
{
    radio = true;
    kabrix.disappear();
    sendrix.addModule("SRXC0001");
    Open();
    EXPECT_EQ(devices.Mode(), DeviceMode::Radio);
    SixTrials();
    BalanceTest& test = window->Test();
    ASSERT_TRUE(test.TestFinished);
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(test.ScoreOfTrial(t), Rescore(t)) << "trial " << t;
        EXPECT_EQ(st.DataStreams[std::size_t(t)].data().at(5), 3);
    }
    EXPECT_TRUE(test.ScoreBold(1));
    EXPECT_TRUE(test.ScoreBold(5));
    EXPECT_EQ(sendrix.calls.count("StartMeasurement(0)"), 6);
}

// Return and Enter during a trial, sent to the window and to the buttons
// clicked last ("Neu" and Start), press nothing: the trial runs to its end
// and the trials before it keep their scores. Escape meets the close guard.
TEST_F(BalanceWindowTest, ReturnAndEnterNeverPressAButton)
{
    kabrix.station.report.countA = 1;
    Open();
    for (QPushButton* b : window->findChildren<QPushButton*>())
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
    RunTrial(420);
    RunTrial(700);
    BalanceTest& test = window->Test();
    const int first = test.ScoreOfTrial(1);
    const int second = test.ScoreOfTrial(2);
    ASSERT_GT(first, 0);
    ui().GlassButton1->setFocus();
    RunTrial(900, [&](int tick) {
        if (tick != 5)
            return;
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
            for (QWidget* target : std::initializer_list<QWidget*> { window.get(), ui().GlassButton1, ui().GlassButton6 })
                QTest::keyClick(target, key);
        EXPECT_TRUE(window->Running());
        const auto shown = messages.messages.size();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_EQ(messages.messages.size(), shown + 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->Running());
    });
    EXPECT_EQ(st.TrialIndex, 4);
    EXPECT_EQ(test.ScoreOfTrial(1), first);
    EXPECT_EQ(test.ScoreOfTrial(2), second);
    EXPECT_GT(test.ScoreOfTrial(3), 0);
}

TEST_F(BalanceWindowTest, FehlerDiscardsAndUndoes)
{
    kabrix.station.report.countA = 1;
    Open();
    RunTrial(1800);
    RunTrial(2000);
    RunTrial(2400);
    ASSERT_EQ(st.TrialIndex, 4);
    const int third = window->Test().RightScores[2];
    ASSERT_GT(third, 0);
    // "Fehler" right after trial 3: its score goes, trial 3 is next again.
    EXPECT_TRUE(ui().GlassButton2->isEnabled());
    ui().GlassButton2->click();
    EXPECT_EQ(st.TrialIndex, 3);
    EXPECT_EQ(window->Test().RightScores[2], 0);
    EXPECT_FALSE(ui().GlassButton2->isEnabled());
    EXPECT_TRUE(st.DataStreams[3].data().isEmpty());
    devices.Timer2Timer();
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().GlassButton3->isEnabled());
    // A second press does nothing until the next Start.
    window->LMDButton2Click();
    EXPECT_EQ(st.TrialIndex, 3);

    // "Fehler" during a trial discards it.
    ui().GlassButton1->click();
    QueueSway(2, 200);
    Tick();
    QueueSway(3, 2400);
    Tick();
    ui().GlassButton2->click();
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(st.TrialIndex, 3);
    EXPECT_EQ(window->Test().RightTrialCount, 1);
    EXPECT_EQ(ui().VistaProBar1->value(), 0);
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_FALSE(ui().GlassButton2->isEnabled());

    // A data time-out discards too.
    ui().GlassButton1->click();
    Tick();
    now += 2100;
    Tick();
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(st.TrialIndex, 3);
    EXPECT_TRUE(devices.Timer2.isActive());
}

TEST_F(BalanceWindowTest, RepaintDuringATrialLeavesItsLengthAndScore)
{
    kabrix.station.report.countA = 1;
    Open();
    RunTrial(1800);
    RunTrial(2000);
    const int plain = StoredSamples(2);
    // Trial 3 with both plots and the strip repainted midway (trial 1 is
    // selected on the right plot and replayed there).
    phase = 0;
    int counterBefore = -1, counterAfter = -2;
    RunTrial(2000, [&](int tick) {
        if (tick != 10)
            return;
        counterBefore = st.SampleCounter;
        window->PaintBox2Paint(Side::Left);
        window->PaintBox2Paint(Side::Right);
        window->PaintBox3Paint();
        window->resize(1200, 820);
        counterAfter = st.SampleCounter;
    });
    EXPECT_EQ(counterBefore, counterAfter);
    EXPECT_EQ(StoredSamples(3), plain);
    EXPECT_EQ(window->Test().RightScores[2], Rescore(3));
}

TEST_F(BalanceWindowTest, ShowSamplesStillGivesTenSecondsFromTheCrossing)
{
    kabrix.station.report.countA = 1;
    st.ProgramSettings.autostart_show_samples = true;
    Open();
    ui().GlassButton1->click();
    // A patient who waits: 4 s of samples inside the zone, all drawn.
    for (int i = 0; i < 40; ++i) {
        QueueSway(1, 200);
        Tick();
    }
    EXPECT_TRUE(st.AutostartArmed);
    EXPECT_EQ(st.SampleCounter, 40 * 5 + 0) << "drawn and counted while armed";
    while (window->Running()) {
        QueueSway(3, 2000);
        Tick();
    }
    EXPECT_GE(StoredSamples(1), 500);
    EXPECT_EQ(window->Test().RightScores[1], Rescore(1));
}

TEST_F(BalanceWindowTest, TestModeStopAndCloseGuard)
{
    kabrix.station.report.countA = 1;
    st.ProgramSettings.StavlinSKTSettings.Testbetrieb = true;
    Open();
    RunTrial(1800);
    EXPECT_EQ(ui().GlassButton6->text(), QStringLiteral("Stop"));
    RunTrial(2000);
    // Closing during a trial is refused.
    ui().GlassButton1->click();
    EXPECT_FALSE(window->close());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Es wird gerade eine Messung durchgeführt."));
    EXPECT_TRUE(window->isVisible());
    // "Stop" discards the running trial and ends the test.
    ui().GlassButton6->click();
    EXPECT_FALSE(window->Running());
    BalanceTest& test = window->Test();
    EXPECT_TRUE(test.TestFinished);
    EXPECT_EQ(ui().GlassButton6->text(), QStringLiteral("Neu"));
    EXPECT_EQ(test.CheckedTiles(), 3);
    EXPECT_TRUE(test.ScoreShown(4));
    EXPECT_FALSE(test.ScoreShown(3));
    // Tile 1 is now selectable: the right plot shows trial 1.
    test.RightSelection = 0;
    const StripGeometry g { ui().PaintBox3->height() };
    window->PaintBox3MouseUp(QPoint(g.x0(1) + 10, 10));
    EXPECT_EQ(test.RightSelection, 1);
    EXPECT_TRUE(window->close());
}

TEST_F(BalanceWindowTest, EnglishLanguagePack)
{
    kabrix.station.report.countA = 1;
    Open();
    std::map<QString, QString> kept;
    LanguagePack pack;
    pack.init(KeyValueStore { [&kept](const QString& n) { return kept[n]; },
                  [&kept](const QString& n, const QString& v) { kept[n] = v; } },
        QStringLiteral(T6_BINARY_DIR "/bin/translations"));
    ASSERT_TRUE(pack.switchTo(pack.indexOfChoice("en")));
    EXPECT_EQ(ui().GlassButton2->text(), QStringLiteral("Error"));
    EXPECT_EQ(ui().GlassButton6->text(), QStringLiteral("New"));
    EXPECT_EQ(window->Test().TitleText(Side::Right), QStringLiteral("One-leg stance right"));
    pack.switchTo(pack.indexOfChoice("de"));
    EXPECT_EQ(ui().GlassButton2->text(), QStringLiteral("Fehler"));
}
