// The seat and trainer XY windows end to end on the offscreen platform: the
// device link refreshes the scripted radio modules once a second, the
// acquisition tick delivers scripted trials on a fake clock, Save writes a
// row into a real embedded database that the record reader reads back, and
// the score shown is the score the statistics give the stored blocks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/device_timers.h"
#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/records/measurement_record.h"
#include "core/settings/settings.h"
#include "evaluation/print_report.h"
#include "evaluation/result_picture.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/sensor_panel.h"
#include "core/records/trial_replay.h"
#include "measure/seat/seat_plot.h"
#include "measure/seat/seat_window.h"
#include "measure/seat/tacho_window.h"
#include "measure/seat/time_course_window.h"
#include "measure/seat/two_sensor_window.h"
#include "measurement_services.h"
#include "null_main_ui.h"
#include "platform/common/numbers.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "reports/canvas.h"
#include "platform/shell/shell.h"
#include "shipped_simulator.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_seat_window.h"
#include "platform/common/child_process.h"

using namespace t6;

namespace {

class SeatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));

        TSettings& s = st.ProgramSettings;
        s.smoothing_count = 1;
        s.SamplerateIndex = 4; // 50 Hz
        s.stat_schwelle = 150;
        s.autostart_schwelle = 50;
        for (std::int32_t type : { 120, 121, 150, 151, 152, 153 }) {
            SeatDuration(s, type) = 2;
            SeatZoom(s, type) = 4;
        }
        s.SitzTachometerSettings = { 2, 4.4, 1.0, 0.26 };
        st.SampleRateHz[0] = 50;
        st.CurrentPatient = 5;
        st.Labels.RatingTexts = { "sehr gut", "gut", "befriedigend", "ausreichend", "mangelhaft", "ungenügend" };
        kabrix.deviceCount = 0;
        kabrix.countRepeat = 0;

        t6test::WireTestServices(services.Base, st, timers, store, dm, pictures);
        services.Base.AfterSave = [this] { ++afterSaves; };
        services.Radio = &sendrix;
        services.PickMeasurement = [this] { st.SelectedMeasurement = pick; };
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        tick = std::make_unique<AcquisitionTick>(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }

    template <typename W> W& Make()
    {
        if (form)
            windows.Register(form->Member().Type, nullptr);
        auto w = std::make_unique<W>(services);
        W& ref = *w;
        form = std::move(w);
        windows.Register(form->Member().Type, form.get());
        form->resize(1020, 790);
        return ref;
    }
    // The XY or time-course window of a type with one module of its kind,
    // on a fresh device link; returns the module.
    ScriptedUnit& MakeWithModule(std::int32_t type)
    {
        const bool trainer = type == 120 || type == 121;
        sendrix = ScriptedSendrix();
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        ScriptedUnit& module = sendrix.addModule(QByteArray("SRX") + (trainer ? 'B' : 'A') + "0001", 1, 180);
        switch (type) {
        case 150:
            Make<TStuhlXYForm>();
            break;
        case 152:
            Make<TStuhlSeitlichForm>();
            break;
        case 153:
            Make<TStuhlKreiseForm>();
            break;
        case 120:
            Make<TDovraXYForm>();
            break;
        case 151:
            Make<TStuhlXtYtForm>();
            break;
        default:
            Make<TDovraXtYtForm>();
            break;
        }
        return module;
    }
    void Open()
    {
        link->Timer2Timer(&timers.Timer2); // modules opened and refreshed
        PrepareSeatLaunch(*form, st, QStringLiteral("Erika Muster"));
        form->show();
        link->Timer2Timer(&timers.Timer2); // the window's sensor panel
    }
    // A sway of one sensor: three samples per block, one block per poll.
    void QueueSway(ScriptedUnit& m, int channel, int blocks, double ax = 700, double ay = 400)
    {
        for (int b = 0; b < blocks; ++b) {
            std::vector<TXYZ> s;
            for (int i = 0; i < 3; ++i) {
                const double t = (sampleNo++) / 50.0;
                s.push_back(TXYZ { static_cast<std::int16_t>(std::lround(ax * std::sin(2 * 3.14159265 * t))),
                    static_cast<std::int16_t>(std::lround(ay * std::cos(2 * 3.14159265 * 0.7 * t))), 16384 });
            }
            m.queueBlocks({ MakeSampleBlock(static_cast<std::uint8_t>(channel), 3, s, 180, 0xC4, 0) });
        }
    }
    void Press()
    {
        if (timers.Entprell_Timer.isActive())
            tick->Entprell_TimerTimer(); // half a second after the last press
        form->ui().GlassButton1->click();
        tick->Entprell_TimerTimer();
    }
    int RunTicks(int max = 400)
    {
        int n = 0;
        while (timers.Timer1.isActive() && n < max) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
            ++n;
        }
        return n;
    }
    StoredMeasurement Row(int counter)
    {
        Dataset& m = dm.Messungen;
        m.close();
        m.setSql(QStringLiteral("select * from MESSUNGEN where COUNTER = :C"));
        m.setParam(QStringLiteral("C"), counter);
        m.open();
        m.first();
        const StoredMeasurementResult r = ReadCurrentMeasurement(m);
        EXPECT_TRUE(r.ok()) << r.Error.toStdString();
        return r.Measurement.value_or(StoredMeasurement());
    }
    int LastCounter()
    {
        return dm.IBDatabase1.queryValue(QStringLiteral("select max(COUNTER) from MESSUNGEN")).toInt();
    }
    // The score the statistics give the stored trial.
    int ReplayedPoints(std::int32_t typ, const StoredTrial& t)
    {
        PipelineConfig base = LivePipelineConfig(st);
        base.StatisticsType = typ;
        ReplayOptions o;
        o.ChannelMask = t.Header->SensorMask;
        o.MaxCount = kMaxCountRadio;
        const PipelineState s = ReplayBlocks(TrialPipelineConfig(*t.Header, base), t.Blocks, o);
        return s.Stats[static_cast<std::size_t>(LowestChannel(t.Header->SensorMask))].Punkte.Punkte;
    }
    // A trial of the open window, saved; returns the row's COUNTER.
    int RecordAndSave(ScriptedUnit& module, int channel)
    {
        QueueSway(module, channel, 60);
        Press();
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_FALSE(timers.Timer2.isActive());
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        EXPECT_TRUE(timers.Timer2.isActive());
        EXPECT_TRUE(form->ui().GlassButton3->isEnabled());
        // 2 s at 50 Hz: 34 blocks of 3 reach 100 samples.
        EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize);
        form->ui().GlassButton3->click();
        EXPECT_FALSE(form->ui().GlassButton3->isEnabled());
        return LastCounter();
    }
    // A steady deflection of one sensor: three samples per block.
    void QueueSteady(ScriptedUnit& m, int channel, int blocks, std::int16_t x, std::int16_t y)
    {
        for (int b = 0; b < blocks; ++b)
            m.queueBlocks({ MakeSampleBlock(
                static_cast<std::uint8_t>(channel), 3, std::vector<TXYZ>(3, TXYZ { x, y, 16384 }), 180, 0xC4, 0) });
    }
    QVariant Column(int counter, const char* name)
    {
        return dm.IBDatabase1.queryValue(
            QStringLiteral("select %1 from MESSUNGEN where COUNTER = ?").arg(QLatin1String(name)), { counter });
    }

    std::uint32_t now = 100000;
    int sampleNo = 0;
    int afterSaves = 0;
    int pick = 0;
    t6test::TempDir tmp;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    ScriptedKabrix kabrix;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    t6test::NullMainUi deviceUi;
    DeviceTimers timers;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    SeatServices services;
    std::unique_ptr<SeatWindow> form;
    t6test::MessageRecorder messages;
};

} // namespace

namespace {

// The seat windows that score a movement (sideways, circles) on the live
// simulator as the program ships it: the simulator file beside the sources
// and the settings of an empty registry; the simulator generates every
// sample itself.
class SeatShippedSimulatorTest : public SeatWindowTest {
protected:
    void SetUp() override
    {
        SeatWindowTest::SetUp();
        QStringList problems;
        const LiveDeviceConfig config = t6test::ShippedSimulatorConfig(&problems);
        ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        LoadSettings(store, st); // the settings of a first start
        liveKabrix = std::make_unique<LiveKabrix>(config);
        liveSendrix = std::make_unique<LiveSendrix>(config, st.ProgramSettings.SamplerateIndex);
        services.Radio = liveSendrix.get();
        link = std::make_unique<DeviceLink>(st, *liveKabrix, *liveSendrix, windows, deviceUi);
        link->SetPause([](int) {});
        tick = std::make_unique<AcquisitionTick>(
            st, *liveKabrix, *liveSendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    // Records one trial of the window's default measuring time and returns
    // the score it shows.
    template <typename W> int ShownScore()
    {
        Make<W>();
        Open();
        Press();
        EXPECT_TRUE(timers.Timer1.isActive());
        RunTicks(20 * (SeatDuration(st.ProgramSettings, form->Member().Type) + 5));
        EXPECT_FALSE(timers.Timer1.isActive()) << "the trial never ended";
        EXPECT_TRUE(messages.messages.empty());
        return form->ui().LMDLabel11->text().toInt();
    }

    std::unique_ptr<LiveKabrix> liveKabrix;
    std::unique_ptr<LiveSendrix> liveSendrix;
};

} // namespace

// Without the seat swing the lateral window scored 0 and the circles window
// a few points for the lean alone.
TEST_F(SeatShippedSimulatorTest, LateralWindowScoresTheSidewaysSwing)
{
    EXPECT_GE(ShownScore<TStuhlSeitlichForm>(), 500);
}

TEST_F(SeatShippedSimulatorTest, CirclesWindowScoresTheCirclingSwing)
{
    EXPECT_GE(ShownScore<TStuhlKreiseForm>(), 500);
}

// One trial in each window, saved and read back: the row holds one trial
// with its header, NULL in the columns these windows do not fill, and the
// score shown is the statistics' score of the stored blocks.
TEST_F(SeatWindowTest, EachXYWindowRecordsSavesAndScoresATrial)
{
    for (const std::int32_t type : { 150, 152, 153, 120 }) {
        SCOPED_TRACE(type);
        const ScriptedUnit& module = MakeWithModule(type);
        Open();
        EXPECT_EQ(st.MeasurementType, type);
        EXPECT_TRUE(form->ui().GlassButton1->isEnabled());
        EXPECT_EQ(st.ActiveChannels, 1);
        // The trainer window marked its module active at show: no options yet.
        EXPECT_TRUE(module.options.empty());
        const int counter = RecordAndSave(sendrix.modules[0], 0);
        const StoredMeasurement m = Row(counter);
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Typ, type);
        EXPECT_EQ(m.Trials[0].BlockCount(), 34);
        ASSERT_TRUE(m.Trials[0].Header);
        EXPECT_EQ(m.Trials[0].Header->DurationSec, 2);
        EXPECT_EQ(m.Trials[0].Header->Zoom, 4);
        EXPECT_EQ(m.Trials[0].Header->SensorMask, 1);
        EXPECT_EQ(form->ui().LMDLabel11->text().toInt(), ReplayedPoints(type, m.Trials[0]));
        for (const char* col : { "GERAET", "RIEGELEINSTELLUNG", "FEHLER", "SCHMERZEN", "MESSDAUER", "PAUSE" })
            EXPECT_TRUE(Column(counter, col).isNull()) << col;
        form->close();
        EXPECT_EQ(st.MeasurementType, 0);
    }
}

// Return and Enter while a trial records, sent to the window and to the
// Start/Stop button clicked last (which has the focus): no window of the
// family takes them as a click, the trial runs on to its end. Escape meets
// the closing question, which refuses while recording.
TEST_F(SeatWindowTest, ReturnAndEnterNeverStopATrial)
{
    struct Case {
        std::int32_t type;
        char kind;
        int channels; // sensors of the module
        std::function<void()> make;
    };
    const std::vector<Case> cases {
        { 150, 'A', 1, [this] { Make<TStuhlXYForm>(); } },
        { 151, 'A', 1, [this] { Make<TStuhlXtYtForm>(); } },
        { 152, 'A', 1, [this] { Make<TStuhlSeitlichForm>(); } },
        { 153, 'A', 1, [this] { Make<TStuhlKreiseForm>(); } },
        { 154, 'A', 1, [this] { Make<TSitztachometerForm>(); } },
        { 120, 'B', 1, [this] { Make<TDovraXYForm>(); } },
        { 121, 'B', 1, [this] { Make<TDovraXtYtForm>(); } },
        { 122, 'B', 2, [this] { Make<TDovra2fachForm>(); } },
    };
    SeatDuration(st.ProgramSettings, 122) = 2;
    st.ProgramSettings.SitzTachometerSettings.messdauer = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sendrix = ScriptedSendrix();
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        ScriptedUnit& module = sendrix.addModule(QByteArray("SRX") + c.kind + "0001", c.channels, 180);
        c.make();
        Open();
        for (QPushButton* b : form->findChildren<QPushButton*>())
            EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
        for (int b = 0; b < 60; ++b)
            for (int ch = 0; ch < c.channels; ++ch)
                QueueSway(module, ch, 1);
        QPushButton* start = form->ui().GlassButton1;
        ASSERT_TRUE(start->isEnabled());
        start->setFocus();
        QTest::mouseClick(start, Qt::LeftButton);
        tick->Entprell_TimerTimer();
        ASSERT_TRUE(timers.Timer1.isActive());
        for (int i = 0; i < 3; ++i) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
        }
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            QTest::keyClick(form.get(), key);
            QTest::keyClick(start, key);
        }
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_EQ(start->text(), QStringLiteral("Stop"));
        const auto shown = messages.messages.size();
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_EQ(messages.messages.size(), shown + 1);
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        EXPECT_TRUE(form->ui().GlassButton3->isEnabled()) << "the trial can be saved";
        form->hide();
    }
}

// Two seat modules: each sends as its own sensor; selecting sensor 2 records
// only the second module's blocks.
TEST_F(SeatWindowTest, TwoSeatModulesNeverMixAndTheSelectedOneIsRecorded)
{
    sendrix.addModule("SRXA0001");
    sendrix.addModule("SRXA0002");
    Make<TStuhlXYForm>();
    Open();
    EXPECT_TRUE(st.RadioDevices[0].Active && st.RadioDevices[1].Active);
    EXPECT_TRUE(form->ui().Sensoren->Icon(2)->isEnabled());
    form->Image8MouseDown(2);
    EXPECT_EQ(st.ActiveChannels, 2);
    EXPECT_FALSE(st.RadioDevices[0].Active);
    QueueSway(sendrix.modules[0], 0, 60, 3000, 3000);
    const int counter = RecordAndSave(sendrix.modules[1], 1);
    const StoredMeasurement m = Row(counter);
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].Header->SensorMask, 2);
    for (int b = 0; b < m.Trials[0].BlockCount(); ++b)
        EXPECT_EQ(m.Trials[0].Blocks[b * kSampleBlockSize], 1);
    EXPECT_EQ(form->ui().LMDLabel11->text().toInt(), ReplayedPoints(150, m.Trials[0]));
}

// Coordination mode: the countdown runs -3, -2, -1, 0, starts the trial at
// 0, and at the trial's end the window closes itself without a question.
TEST_F(SeatWindowTest, CoordinationCountdownStartsAtZeroAndTheWindowClosesItself)
{
    sendrix.addModule("SRXA0001");
    Make<TStuhlSeitlichForm>();
    st.CoordinationRunning = true;
    QueueSway(sendrix.modules[0], 0, 60);
    Open();
    EXPECT_EQ(form->ui().LMDLabel16->text(), QStringLiteral("-3"));
    EXPECT_TRUE(form->Timer1.isActive());
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        form->Timer1Timer();
        shown << form->ui().LMDLabel16->text();
    }
    EXPECT_EQ(shown, (QStringList { "-2", "-1", "0" }));
    EXPECT_TRUE(timers.Timer1.isActive());
    EXPECT_FALSE(form->Timer1.isActive());
    RunTicks();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.messages.empty()); // no save question
    EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize); // kept for the check
    EXPECT_EQ(st.MeasurementType, 0);

    // The Start button disabled at 0: the count goes on and nothing starts.
    Open();
    form->ui().GlassButton1->setEnabled(false);
    for (int i = 0; i < 5; ++i)
        form->Timer1Timer();
    EXPECT_EQ(form->ui().LMDLabel16->text(), QStringLiteral("2"));
    EXPECT_FALSE(timers.Timer1.isActive());
}

// A window closed while its countdown runs never starts a trial afterwards.
TEST_F(SeatWindowTest, ClosingDuringTheCountdownStopsIt)
{
    sendrix.addModule("SRXA0001");
    Make<TStuhlKreiseForm>();
    st.CoordinationRunning = true;
    Open();
    form->Timer1Timer();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1.isActive());
    for (int i = 0; i < 4; ++i)
        form->Timer1Timer(); // a tick already queued
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_FALSE(sendrix.calls.contains(QStringLiteral("StartMeasurement(0)")));
    EXPECT_NE(form->ui().LMDLabel16->text(), QStringLiteral("0"));
}

// Critical battery: the fourth supervision tick below 160 switches the module
// off and shows the box once; the module then reports offline.
TEST_F(SeatWindowTest, LowBatterySwitchesTheModuleOffOnce)
{
    sendrix.addModule("SRXA0001", 1, 150);
    Make<TStuhlXYForm>();
    Open(); // the window's first tick
    link->Timer2Timer(&timers.Timer2);
    link->Timer2Timer(&timers.Timer2);
    EXPECT_TRUE(messages.messages.empty());
    link->Timer2Timer(&timers.Timer2);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Versorgungsspannung kritisch, System wurde ausgeschaltet."));
    EXPECT_EQ(sendrix.modules[0].sleptSensors, std::vector<int> { 0 });
    for (int i = 0; i < 4; ++i)
        link->Timer2Timer(&timers.Timer2);
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(sendrix.modules[0].sleptSensors.size(), 1u);
    EXPECT_FALSE(st.RadioDevices[0].Online);
    EXPECT_FALSE(form->ui().GlassButton1->isEnabled());
}

// Two low seat modules share one low-battery count. While the box of the
// first switch-off is open its message loop runs further supervision ticks:
// they never open a second box on top of it.
TEST_F(SeatWindowTest, SupervisionTicksDuringTheBatteryBoxNeverStackBoxes)
{
    sendrix.addModule("SRXA0001", 1, 150);
    sendrix.addModule("SRXA0002", 1, 150);
    Make<TStuhlXYForm>();
    int depth = 0;
    int maxDepth = 0;
    int shown = 0;
    const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString&, MessageButtons) {
        ++shown;
        maxDepth = std::max(maxDepth, ++depth);
        for (int i = 0; i < 3; ++i)
            link->Timer2Timer(&timers.Timer2);
        --depth;
        return MessageAnswer::Ok;
    });
    Open();
    for (int i = 0; i < 6; ++i)
        link->Timer2Timer(&timers.Timer2);
    SetMessageHandler(previous);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(shown, 2); // once per module
    EXPECT_EQ(sendrix.modules[0].sleptSensors.size(), 1u);
    EXPECT_EQ(sendrix.modules[1].sleptSensors.size(), 1u);
}

// The comparison: a stored row overlays in red; a damaged row loads nothing
// and keeps the old comparison; a repaint while recording replays on its
// own state and leaves the live trial as it was.
TEST_F(SeatWindowTest, ComparisonOverlayRefusesADamagedRowAndNeverTouchesTheLiveTrial)
{
    sendrix.addModule("SRXA0001");
    Make<TStuhlXYForm>();
    Open();
    const int first = RecordAndSave(sendrix.modules[0], 0);
    const QByteArray firstBlocks = Row(first).Trials[0].Blocks;
    const int second = RecordAndSave(sendrix.modules[0], 0);

    pick = first;
    form->LMDLabel14Click();
    EXPECT_TRUE(form->ui().LMDCheckBox1->isChecked());
    EXPECT_TRUE(form->ui().LMDCheckBox1->isEnabled());
    EXPECT_EQ(st.DataStreams[1].data(), firstBlocks);
    EXPECT_EQ(st.LoadedRangeIndex[0], 4);
    // Red comparison pixels in the picture.
    const QImage& img = form->ui().PaintBox1->Image();
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = img.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);

    // The second row damaged: a block of sensor 8 and a zoom byte of 0.
    QByteArray daten = EncodeDatenBlob({ Row(second).Trials[0].Blocks });
    daten[8] = 7;
    dm.IBDatabase1.execute(QStringLiteral("update MESSUNGEN set DATEN = ? where COUNTER = ?"), { daten, second });
    pick = second;
    form->LMDLabel14Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(
        messages.messages[0].text.startsWith(QStringLiteral("Die Vergleichsmessung kann nicht geladen werden")));
    EXPECT_EQ(st.DataStreams[1].data(), firstBlocks);
    EXPECT_EQ(st.LoadedRangeIndex[0], 4);

    // Recording with the comparison shown: a repaint changes nothing live.
    QueueSway(sendrix.modules[0], 0, 60);
    Press();
    for (int i = 0; i < 10; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    const PipelineState before = st.pipeline;
    const auto counts = st.QuadrantCounters;
    const QByteArray live = st.DataStreams[0].data();
    const int counter = st.SampleCounter;
    form->PaintBox1Paint();
    EXPECT_EQ(st.pipeline.Stats[0].Punkte.Punkte, before.Stats[0].Punkte.Punkte);
    EXPECT_EQ(st.pipeline.Stats[0].Punkte.Wegstrecke, before.Stats[0].Punkte.Wegstrecke);
    EXPECT_EQ(st.pipeline.CurrentValues[0].X, before.CurrentValues[0].X);
    EXPECT_EQ(st.pipeline.SmoothingHistory[0][0].X, before.SmoothingHistory[0][0].X);
    EXPECT_EQ(st.QuadrantCounters, counts);
    EXPECT_EQ(st.DataStreams[0].data(), live);
    EXPECT_EQ(st.SampleCounter, counter);
    RunTicks();
}

// Duration: "00" is refused like "0"; the trial end uses the stored
// measuring time while the header records the edit's text at Start.
TEST_F(SeatWindowTest, DurationEditRefusesZeroAndTheHeaderKeepsTheEditsText)
{
    sendrix.addModule("SRXA0001");
    Make<TStuhlXYForm>();
    Open();
    for (const char* zero : { "0", "00", "" }) {
        form->ui().LMDEdit1->setText(QLatin1String(zero));
        form->LMDEdit1Change();
        EXPECT_FALSE(form->ui().GlassButton1->isEnabled()) << zero;
        EXPECT_FALSE(form->LMDEdit1Exit()) << zero;
        EXPECT_EQ(SeatDuration(st.ProgramSettings, 150), 2);
        link->Timer2Timer(&timers.Timer2);
        EXPECT_FALSE(form->ui().GlassButton1->isEnabled()) << zero;
    }
    // Escape restores the stored value.
    form->LMDEdit1KeyPress(QChar(27));
    EXPECT_EQ(form->ui().LMDEdit1->text(), QStringLiteral("2"));
    link->Timer2Timer(&timers.Timer2);
    EXPECT_TRUE(form->ui().GlassButton1->isEnabled());

    form->ui().LMDEdit1->setText(QStringLiteral("5")); // never left
    form->LMDEdit1Change();
    QueueSway(sendrix.modules[0], 0, 60);
    Press();
    RunTicks();
    EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize); // 2 s
    const auto header = DecodeTrialHeader(st.HeaderStreams[0].data());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->DurationSec, 5);
}

// Under xvfb-run with T6_SCREENSHOT_DIR=<folder> (and QT_QPA_PLATFORM=xcb):
// the seat XY and lateral windows during a simulated trial, with the real
// picture list, for the README.
TEST_F(SeatWindowTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    sendrix.addModule("SRXA0001");
    sendrix.addModule("SRXA0002");
    st.ProgramSettings.Bezier = true;
    const auto shoot = [&](const char* name, double ax, double ay) {
        sendrix.modules[0].reads.clear();
        Open();
        QueueSway(sendrix.modules[0], 0, 60, ax, ay);
        Press();
        for (int i = 0; i < 30; ++i) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
        }
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
        RunTicks();
        tick->Entprell_TimerTimer();
        form->ui().GlassButton3->setEnabled(false);
        form->close();
    };
    Make<TStuhlXYForm>();
    shoot("seat-xy-window.png", 1600, 1100);
    sampleNo = 0;
    Make<TStuhlSeitlichForm>();
    shoot("seat-lateral-window.png", 1100, 250);
    sampleNo = 0;
    Make<TStuhlXtYtForm>();
    shoot("seat-xtyt-window.png", 1400, 900);
}

// Every caption of the settings, measurement and comparison groups stands
// whole, in German and in English, in the XY windows and the two-sensor
// window at their usual size.
TEST_F(SeatWindowTest, GroupCaptionsStandWholeInBothLanguages)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(T6_BINARY_DIR "/bin/translations/tremora6_en.qm")));
    sendrix.addModule("SRXB0001", 2, 180);
    for (const bool inEnglish : { false, true }) {
        if (inEnglish)
            QCoreApplication::installTranslator(&english);
        for (int kind = 0; kind < 3; ++kind) {
            if (kind == 0)
                Make<TStuhlXYForm>();
            else if (kind == 1)
                Make<TDovraXYForm>();
            else
                Make<TDovra2fachForm>();
            Open();
            QCoreApplication::processEvents();
            int checked = 0;
            for (QGroupBox* group : { form->ui().LMDGroupBox1, form->ui().LMDGroupBox2, form->ui().LMDGroupBox3 }) {
                for (QWidget* w : group->findChildren<QWidget*>()) {
                    const auto* label = qobject_cast<QLabel*>(w);
                    const auto* button = qobject_cast<QAbstractButton*>(w);
                    if ((!label && !button) || !w->isVisibleTo(form.get()) || (label && label->wordWrap()))
                        continue;
                    const QString text = label ? label->text() : button->text();
                    if (text.isEmpty())
                        continue;
                    ++checked;
                    EXPECT_LE(w->sizeHint().width(), w->width())
                        << form->windowTitle().toStdString() << ": " << text.toStdString();
                }
            }
            EXPECT_GE(checked, 5) << form->windowTitle().toStdString();
            form->close();
        }
    }
    QCoreApplication::removeTranslator(&english);
}

// Autostart: nothing is stored while the sway stays inside the autostart
// circle; the trial begins with the block whose sample leaves it and runs
// its full measuring time from there.
TEST_F(SeatWindowTest, AutostartRecordsFromTheFirstSampleBeyondTheCircle)
{
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    Make<TStuhlXYForm>();
    Open();
    // Plot side 740 px: the circle (3/4 of 50 % of the half side) is about
    // 139 px, about 820 raw units at zoom 4.
    for (int b = 0; b < 10; ++b)
        m.queueBlocks({ MakeSampleBlock(0, 3, { { 100, 50, 0 }, { 120, 40, 0 }, { 90, 60, 0 } }) });
    m.queueBlocks({ MakeSampleBlock(0, 3, { { 2000, 0, 0 }, { 2100, 0, 0 }, { 2200, 0, 0 } }) });
    QueueSway(m, 0, 40, 2000, 100);
    form->ui().GlassButton2->click();
    EXPECT_TRUE(st.AutostartArmed);
    for (int i = 0; i < 10; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    EXPECT_TRUE(st.AutostartArmed);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    RunTicks();
    EXPECT_FALSE(st.AutostartArmed);
    ASSERT_GE(st.DataStreams[0].size(), kSampleBlockSize);
    SampleBlock first;
    std::copy_n(st.DataStreams[0].data().constData(), kSampleBlockSize, reinterpret_cast<char*>(first.bytes.data()));
    EXPECT_EQ(first.Sample(0).X, 2000);
    EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize);
}

// Bezier drawing: the first curve of a line is drawn with its fourth
// sample, the next with the seventh; nothing in between.
TEST_F(SeatWindowTest, BezierCurvesAreDrawnEveryThirdSample)
{
    sendrix.addModule("SRXA0001");
    st.ProgramSettings.Bezier = true;
    Make<TStuhlKreiseForm>();
    Open();
    st.pipeline.ResetHistory[0] = true;
    st.CurrentBlock = MakeSampleBlock(0, 1, { { 0, 0, 0 } });
    std::vector<int> drawnAt;
    for (int n = 1; n <= 8; ++n) {
        const QImage before = form->ui().PaintBox1->Image();
        st.pipeline.CurrentValues[0]
            = TXYZ { static_cast<std::int16_t>(n * 300), static_cast<std::int16_t>(n * 200), 0 };
        form->PaintValues();
        if (form->ui().PaintBox1->Image() != before)
            drawnAt.push_back(n);
    }
    EXPECT_EQ(drawnAt, (std::vector<int> { 4, 7 }));
    EXPECT_EQ(st.SampleCounter, 8);
}

// Continuous mode: each full measuring time starts a new round; without
// "save_continous" the stored blocks restart with it, with it they grow.
TEST_F(SeatWindowTest, ContinuousModeWrapsAndKeepsOrDropsTheLaps)
{
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    Make<TStuhlSeitlichForm>();
    Open();
    form->ui().LMDRadioButton2->setChecked(true);
    for (const bool keep : { false, true }) {
        st.ProgramSettings.save_continous = keep;
        m.reads.clear();
        QueueSway(m, 0, 80);
        Press();
        for (int i = 0; i < 80; ++i) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
        }
        EXPECT_TRUE(timers.Timer1.isActive()); // only Stop ends it
        Press();
        EXPECT_FALSE(timers.Timer1.isActive());
        // 80 blocks: laps of 34 blocks; the third lap has 12.
        EXPECT_EQ(st.DataStreams[0].size(), (keep ? 80 : 12) * kSampleBlockSize) << keep;
        const auto header = DecodeTrialHeader(st.HeaderStreams[0].data());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->DurationSec, 2);
    }
}

// Closing while recording is refused; a module that stops sending ends the
// trial after two seconds, and what arrived can be saved; closing with that
// unsaved trial asks, and "No" drops it.
TEST_F(SeatWindowTest, DataTimeoutStopsTheTrialAndClosingAsksToSave)
{
    ScriptedUnit& m = sendrix.addModule("SRXB0001");
    Make<TDovraXYForm>();
    Open();
    QueueSway(m, 0, 5);
    Press();
    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Es wird gerade eine Messung durchgeführt."));
    const int ticks = RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_GT(ticks, 40); // 5 ticks of data, then more than 2000 ms of silence
    EXPECT_EQ(st.DataStreams[0].size(), 5 * kSampleBlockSize);
    EXPECT_TRUE(form->ui().GlassButton3->isEnabled());

    messages.queueAnswer(MessageAnswer::No);
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("Messung speichern?"));
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    EXPECT_EQ(dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt(), 0);
}

// A module whose call stalls (1.5 s) ends the trial at once: the time label
// shows the seconds recorded (15 blocks of 3 at 50 Hz), the trial can be
// saved; a full trial afterwards shows its whole seconds as before.
TEST_F(SeatWindowTest, TrialStalledByTheModuleShowsTheTimeItRecorded)
{
    ScriptedUnit& m = sendrix.addModule("SRXB0001");
    Make<TDovraXYForm>();
    Open();
    QueueSway(m, 0, 15);
    m.queueStall(1500);
    QueueSway(m, 0, 20);
    Press();
    EXPECT_EQ(RunTicks(), 16);
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[0].size(), 15 * kSampleBlockSize);
    EXPECT_EQ(form->ui().LMDLabel16->text(), QStringLiteral("0,9"));
    EXPECT_TRUE(form->ui().GlassButton3->isEnabled());

    m.reads.clear();
    QueueSway(m, 0, 60);
    Press();
    RunTicks();
    EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize);
    EXPECT_EQ(form->ui().LMDLabel16->text(), QStringLiteral("2"));
    EXPECT_TRUE(messages.messages.empty());
}

// At a trial's end every figure of the window is the one the printed page of
// the saved trial gives, for a full trial and for one that a stalled module
// ended early (which left frequency, amplitude, score and progress at their
// last once-a-second value). The page's picture and table are drawn as the
// print dialog draws them.
TEST_F(SeatWindowTest, TrialEndShowsWhatThePrintedPageOfTheTrialShows)
{
    for (const std::int32_t type : { 150, 152, 153, 120, 151, 121 }) {
        for (const bool stalled : { false, true }) {
            SCOPED_TRACE(testing::Message() << type << (stalled ? " stalled" : " full"));
            ScriptedUnit& m = MakeWithModule(type);
            Open();
            if (stalled) {
                QueueSway(m, 0, 15);
                m.queueStall(1500);
                QueueSway(m, 0, 20);
            } else {
                QueueSway(m, 0, 60);
            }
            Press();
            RunTicks();
            ASSERT_FALSE(timers.Timer1.isActive());
            form->ui().GlassButton3->click();
            const StoredMeasurement stored = Row(LastCounter());
            ASSERT_EQ(stored.TrialCount(), 1);

            const PrintTrials trials = LoadPrintTrials(stored);
            ResultPictureInput in;
            in.Measurement = &trials;
            in.Base = LivePipelineConfig(st);
            in.TickSeconds = 2;
            const ResultPictureGeometry g = ResultGeometry(type, kResultPictureWidth, kResultPictureHeight);
            RecordingCanvas canvas(g.BitmapSize().width(), g.BitmapSize().height());
            const ResultPictureFacts facts = DrawResultPicture(canvas, g, in);
            const TStat& page = facts.Stats[1];
            const QString frequency = FormatDecimal(page.Frequenz, 1);
            const QString amplitude = FormatDecimal(page.Amplitude, 1);
            const QString points = QString::number(page.Punkte.Punkte);
            Ui::SeatWindowForm& ui = form->ui();
            EXPECT_EQ(ui.LMDLabel7->text().toStdString(), frequency.toStdString());
            EXPECT_EQ(ui.LMDLabel8->text().toStdString(), amplitude.toStdString());
            EXPECT_EQ(ui.LMDLabel9->text().toStdString(), FormatDecimal(page.Koordinationsfaktor, 1).toStdString());
            EXPECT_EQ(ui.LMDLabel11->text().toStdString(), points.toStdString());
            // 15 blocks of 3 at 50 Hz: 0.9 of 2 seconds.
            EXPECT_EQ(ui.LMDLabel16->text().toStdString(), stalled ? "0,9" : "2");
            EXPECT_EQ(ui.VistaProBar1->value(), stalled ? 45 : 100);
            // The kinds whose page has a table print the same figures.
            if (type != 152 && type != 153) {
                const std::vector<QString> texts = canvas.Texts();
                for (const QString& t : { frequency, amplitude, points,
                         stalled ? QStringLiteral("0,9 von 2 sec") : QStringLiteral("2 sec") })
                    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t.toStdString();
            }
            form->close();
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

// --- Seat tachometer ---------------------------------------------------------------------

namespace {

// The texts of the tachometer's five figure labels.
QStringList TachoLabels(TSitztachometerForm& w)
{
    return { w.tacho.LMDLabel7->text(), w.tacho.LMDLabel8->text(), w.tacho.LMDLabel9->text(),
        w.tacho.LMDLabel15->text(), w.tacho.LMDLabel17->text() };
}

QString PdfText(const QString& pdf)
{
    t6::ChildProcess p;
    p.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// A trial through the simulator, saved and read back: the window's figures
// are the count of the stored trial's smoothed samples over its whole
// seconds, the score is the statistics' score at zoom 9, a repaint changes
// nothing, and "Drucken" prints what the labels show.
TEST_F(SeatWindowTest, TachometerShowsTheCountOfTheStoredTrialAndPrintsIt)
{
    SetNumberLocale(QLocale::c());
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    TSitztachometerForm& w = Make<TSitztachometerForm>();
    Open();
    EXPECT_EQ(st.MeasurementType, 154);
    EXPECT_TRUE(w.tacho.LMDRadioButton3->isChecked());
    EXPECT_EQ(TachoLabels(w), QStringList({ "0", "0", "0", "0", "0" }));
    EXPECT_EQ(w.tacho.LMDLabel18->text(), "1000");
    EXPECT_FALSE(w.tacho.rkGlassButton1->isEnabled());

    const int counter = RecordAndSave(m, 0);
    EXPECT_TRUE(w.tacho.rkGlassButton1->isEnabled());
    const StoredMeasurement row = Row(counter);
    ASSERT_EQ(row.Typ, 154);
    ASSERT_EQ(row.TrialCount(), 1);
    const StoredTrial& trial = row.Trials[0];
    ASSERT_TRUE(trial.Header);
    EXPECT_EQ(trial.Header->Zoom, kTachoZoomConcentration);

    TachoCounter replayed;
    TrialReplaySettings rs;
    rs.Pipeline = TrialPipelineConfig(*trial.Header, LivePipelineConfig(st));
    rs.ChannelMask = trial.Header->SensorMask;
    const TachoFactors factors = TachoFactorsOf(st.ProgramSettings.SitzTachometerSettings);
    int samples = 0;
    ReplayTrial(QByteArrayView(trial.Blocks), rs, [&](const ReplayedSample& s) {
        UpdateTachoDistance(replayed, factors, s.Value.X, s.Value.Y);
        ++samples;
    });
    ASSERT_EQ(samples, 102);
    EXPECT_GT(replayed.TachoPulses, 1.0); // the sway turns often enough to divide by the pulses
    const TachoTexts want = FormatTachoFigures(ComputeTachoFigures(replayed, samples / 50));
    EXPECT_EQ(
        TachoLabels(w), QStringList({ want.PerHour, want.Per8Hours, want.PerYear, want.Pulses, want.MeanPulsePath }));
    EXPECT_EQ(w.tacho.LMDLabel18->text().toInt(), ReplayedPoints(154, trial));
    // The seat XY window's zoom setting is not the tachometer's.
    EXPECT_EQ(SeatZoom(st.ProgramSettings, 150), 4);

    // A repaint replays the trace but not the count.
    const TachoCounter before = TachoState();
    w.resize(900, 760);
    w.PaintBox1Paint();
    EXPECT_EQ(TachoState().TachoPath, before.TachoPath);
    EXPECT_EQ(TachoState().TachoPulses, before.TachoPulses);

    // "Drucken": the page with the labels' texts and the patient.
    std::vector<QString> opened;
    const DocumentOpener previous = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url.toLocalFile());
        return true;
    });
    st.TempDir = tmp.path() + "/Kessmar/";
    dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = 5"));
    dm.Patienten.open();
    const TachoPageInput page = w.PageInput();
    EXPECT_EQ(page.Picture.size(), QSize(598, 598));
    EXPECT_EQ(w.Print.PictureOffsetX, 0);
    const QString pdf = w.rkGlassButton1Click();
    SetDocumentOpener(previous);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(opened, std::vector<QString> { pdf });
    EXPECT_TRUE(pdf.startsWith(st.TempDir + "~tmp"));
    const QString text = PdfText(pdf);
    for (const QString& v : { want.PerHour + " m", want.Per8Hours + " m", want.PerYear + " km", want.Pulses,
             want.MeanPulsePath + " mm", QStringLiteral("Erika Muster") })
        EXPECT_TRUE(text.contains(v)) << v.toStdString();

    // "Bewegungsgewinn" records at zoom level 1.
    w.tacho.LMDRadioButton4->setChecked(true);
    QueueSway(m, 0, 40);
    Press();
    EXPECT_FALSE(w.tacho.rkGlassButton1->isEnabled());
    RunTicks();
    EXPECT_EQ(st.RangeIndex[0], kTachoZoomMovement);
    EXPECT_EQ(DecodeTrialHeader(st.HeaderStreams[0].data())->Zoom, kTachoZoomMovement);
    SetNumberLocale(QLocale::system());
}

// A trial stopped before its first whole second is never displayed; its
// figures show and print as 0.0, not as the previous trial's figures and not
// as infinite rates.
TEST_F(SeatWindowTest, TachometerTrialShorterThanOneSecondShowsZero)
{
    SetNumberLocale(QLocale::c());
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    TSitztachometerForm& w = Make<TSitztachometerForm>();
    Open();
    RecordAndSave(m, 0);
    EXPECT_NE(w.tacho.LMDLabel7->text(), "0,0");

    QueueSway(m, 0, 10);
    Press();
    for (int i = 0; i < 5; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    Press();
    EXPECT_EQ(st.DataStreams[0].size(), 5 * kSampleBlockSize);
    EXPECT_GT(TachoState().TachoPath, 0);
    EXPECT_EQ(TachoLabels(w).mid(0, 4), QStringList({ "0,0", "0,0", "0,0", "0" }));
    const TachoPageInput page = w.PageInput();
    EXPECT_EQ(page.Distances, (std::array<QString, 3> { "0,0 m", "0,0 m", "0,0 km" }));
    EXPECT_EQ(page.Results[0], "0");
    SetNumberLocale(QLocale::system());
}

// Under xvfb-run with T6_SCREENSHOT_DIR=<folder>: the tachometer window after
// a trial and its printed page (as PDF, for pdftoppm), for the README.
TEST_F(SeatWindowTest, TachometerScreenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    st.ProgramSettings.SitzTachometerSettings.messdauer = 4;
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    TSitztachometerForm& w = Make<TSitztachometerForm>();
    Open();
    QueueSway(m, 0, 70, 300, 200);
    Press();
    RunTicks();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/seat-tacho-window.png")));
    st.TempDir = tmp.path() + "/Kessmar/";
    dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = 5"));
    dm.Patienten.open();
    const DocumentOpener previous = SetDocumentOpener([](const QUrl&) { return true; });
    const QString pdf = w.rkGlassButton1Click();
    SetDocumentOpener(previous);
    QFile::remove(dir + QStringLiteral("/seat-tacho-page.pdf"));
    EXPECT_TRUE(QFile::copy(pdf, dir + QStringLiteral("/seat-tacho-page.pdf")));
    w.ui().GlassButton3->setEnabled(false);
}

// Continuous mode: every wrap restarts the three sums but keeps the previous
// point and the turning point, so the count at the end is the stored laps'
// count restarted at each wrap.
TEST_F(SeatWindowTest, TachometerWrapRestartsTheSumsOnly)
{
    ScriptedUnit& m = sendrix.addModule("SRXA0001");
    TSitztachometerForm& w = Make<TSitztachometerForm>();
    Open();
    w.ui().LMDRadioButton2->setChecked(true);
    st.ProgramSettings.save_continous = true;
    QueueSway(m, 0, 80);
    Press();
    for (int i = 0; i < 80; ++i) {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    Press();
    ASSERT_EQ(st.DataStreams[0].size(), 80 * kSampleBlockSize);

    TachoCounter want;
    TrialReplaySettings rs;
    rs.Pipeline = LivePipelineConfig(st);
    const TachoFactors factors = TachoFactorsOf(st.ProgramSettings.SitzTachometerSettings);
    int n = 0;
    ReplayTrial(QByteArrayView(st.DataStreams[0].data()), rs, [&](const ReplayedSample& s) {
        UpdateTachoDistance(want, factors, s.Value.X, s.Value.Y);
        if (++n % 102 == 0) // laps of 34 blocks
            WrapTachoDistance(want);
    });
    const TachoCounter& got = TachoState();
    EXPECT_DOUBLE_EQ(got.TachoPath, want.TachoPath);
    EXPECT_DOUBLE_EQ(got.TachoPulses, want.TachoPulses);
    EXPECT_DOUBLE_EQ(got.TachoPulsePath, want.TachoPulsePath);
    EXPECT_EQ(got.TachoDirX, want.TachoDirX);
    EXPECT_DOUBLE_EQ(got.TachoTurnX, want.TachoTurnX);
    // With a reset at each wrap instead, the last lap would differ.
    TachoCounter reset;
    n = 0;
    ReplayTrial(QByteArrayView(st.DataStreams[0].data()), rs, [&](const ReplayedSample& s) {
        if (n++ == 204)
            ResetTachoDistance(reset);
        if (n > 204)
            UpdateTachoDistance(reset, factors, s.Value.X, s.Value.Y);
    });
    EXPECT_NE(got.TachoPath, reset.TachoPath);
    w.ui().GlassButton3->setEnabled(false);
}

// --- Time-course windows ---------------------------------------------------------------

namespace {
bool Drawn(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y) != QColor(Qt::white);
}
} // namespace

// A steady deflection recorded, saved and read back in both time-course
// windows: the row holds the trial with its header; after Stop the replay
// draws the deflection across the whole width, each on its own zoom table:
// exactly v g at zoom 1 lies 3/16 of the plot height from its centre line
// (seat: v = 0.3 g, trainer: v = 0.8 g).
TEST_F(SeatWindowTest, EachTimeCourseWindowRecordsSavesAndDrawsTheStrips)
{
    struct Case {
        std::int32_t type;
        std::int16_t raw; // v g of zoom level 1
    };
    for (const Case c : { Case { 151, 4915 }, Case { 121, 13107 } }) {
        SCOPED_TRACE(c.type);
        SeatZoom(st.ProgramSettings, c.type) = 1;
        ScriptedUnit& module = MakeWithModule(c.type);
        form->resize(1100, 805);
        Open();
        auto& w = static_cast<SeatTimeCourseWindow&>(*form);
        // Not square: all the room left of the groups.
        EXPECT_EQ(form->ui().PaintBox1->geometry(), QRect(10, 10, 1100 - 280, 805 - 20));
        EXPECT_EQ(form->ui().LMDLabel15->isVisible(), c.type == 121);
        EXPECT_EQ(st.MeasurementType, c.type);
        QueueSteady(module, 0, 60, c.raw, static_cast<std::int16_t>(-c.raw));
        Press();
        RunTicks();
        EXPECT_EQ(st.DataStreams[0].size(), 34 * kSampleBlockSize);
        ASSERT_TRUE(form->ui().GlassButton3->isEnabled());
        form->ui().GlassButton3->click();
        const StoredMeasurement m = Row(LastCounter());
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Typ, c.type);
        ASSERT_TRUE(m.Trials[0].Header);
        EXPECT_EQ(m.Trials[0].Header->Zoom, 1);
        EXPECT_EQ(m.Trials[0].Header->DurationSec, 2);
        EXPECT_EQ(m.Trials[0].Blocks, st.DataStreams[0].data());

        const QImage& img = w.Canvas().Image();
        const int W = img.width() - 1, H = img.height() - 1;
        ASSERT_EQ(H, 784);
        const int d = 3 * H / 16; // 147
        for (int x : { W / 4, W / 2, 3 * W / 4 }) {
            EXPECT_EQ(img.pixelColor(x, H / 4 + d), QColor(Qt::blue)) << x;
            EXPECT_EQ(img.pixelColor(x, 3 * H / 4 - d), QColor(Qt::blue)) << x;
            EXPECT_FALSE(Drawn(img, x, H / 4 + d + 3)) << x;
        }
        form->close();
        EXPECT_EQ(st.MeasurementType, 0);
    }
}

// The time axis: a tick at Round(W / D x i) for i = 1 .. D - 1 on both
// centre lines, and the scale bar's length and label for several widths;
// leaving the duration edit moves the ticks.
TEST_F(SeatWindowTest, TimeCourseTicksAndScaleBarFollowWidthAndDuration)
{
    sendrix.addModule("SRXA0001");
    Make<TStuhlXtYtForm>();
    Open();
    auto& w = static_cast<SeatTimeCourseWindow&>(*form);
    struct Case {
        int W;
        int D;
        const char* label;
        int length;
    };
    for (const Case c : { Case { 800, 10, "2 sec", 160 }, Case { 1000, 5, "0.5 sec", 100 },
             Case { 1000, 10, "1 sec", 100 }, Case { 600, 3, "0.5 sec", 100 }, Case { 1500, 2, "0.2 sec", 150 } }) {
        SCOPED_TRACE(c.W * 100 + c.D);
        form->resize(c.W + 1 + 280, 805);
        form->ui().LMDEdit1->setText(QString::number(c.D));
        ASSERT_TRUE(form->LMDEdit1Exit()); // repaints
        const QImage& img = w.Canvas().Image();
        ASSERT_EQ(img.width() - 1, c.W);
        const int H = img.height() - 1;
        for (int i = 1; i < c.D; ++i) {
            const int x = static_cast<int>(std::nearbyint(static_cast<double>(c.W) / c.D * i));
            EXPECT_TRUE(Drawn(img, x, H / 4 - 3)) << i;
            EXPECT_TRUE(Drawn(img, x, 3 * (H / 4) + 3)) << i;
        }
        const ScaleBar bar = TimeScaleBar(c.W, c.D);
        EXPECT_EQ(bar.Length, c.length);
        EXPECT_EQ(bar.Label(QLocale::c()), QLatin1String(c.label));
        for (int y0 : { H / 2, H }) {
            EXPECT_EQ(img.pixelColor(c.W - 5, y0 - 14), QColor(Qt::black));
            EXPECT_EQ(img.pixelColor(c.W - c.length - 5, y0 - 14), QColor(Qt::black));
            EXPECT_FALSE(Drawn(img, c.W - c.length - 7, y0 - 10));
        }
    }
}

// The comparison of a time-course window: drawn in red at its own zoom and
// rate; a stored header with an unknown rate is refused and a row without a
// header (no zoom, no rate) loads but draws nothing.
TEST_F(SeatWindowTest, TimeCourseComparisonNeedsAKnownRateAndZoom)
{
    sendrix.addModule("SRXB0001");
    Make<TDovraXtYtForm>();
    form->resize(1100, 805);
    Open();
    auto& w = static_cast<SeatTimeCourseWindow&>(*form);
    QueueSteady(sendrix.modules[0], 0, 60, 3000, 3000);
    Press();
    RunTicks();
    form->ui().GlassButton3->click();
    const int saved = LastCounter();
    // A live trial elsewhere, so the comparison is not drawn over.
    QueueSteady(sendrix.modules[0], 0, 60, -3000, -3000);
    Press();
    RunTicks();
    const auto redPixels = [&] {
        const QImage& img = w.Canvas().Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == QColor(Qt::red);
        return n;
    };
    pick = saved;
    form->LMDLabel14Click();
    EXPECT_EQ(st.SampleRateHz[1], 50);
    EXPECT_GT(redPixels(), 0);

    // Rate index 9 in the stored header: refused, the loaded one stays.
    QByteArray header = EncodeTrialHeader(*Row(saved).Trials[0].Header);
    header[34] = 9;
    QByteArray blob;
    QDataStream ds(&blob, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds << static_cast<qint32>(header.size());
    blob.append(header);
    dm.IBDatabase1.execute(QStringLiteral("update MESSUNGEN set HEADER = ? where COUNTER = ?"), { blob, saved });
    form->LMDLabel14Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_GT(redPixels(), 0);

    // Without a header: loaded, nothing drawn before a zoom is known.
    dm.IBDatabase1.execute(
        QStringLiteral("update MESSUNGEN set HEADER = ? where COUNTER = ?"), { QByteArray(4, '\0'), saved });
    st.LoadedRangeIndex[0] = 0;
    form->LMDLabel14Click();
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(form->ui().LMDCheckBox1->isChecked());
    EXPECT_EQ(redPixels(), 0);
}

// The two-sensor window: with the default axes sensor 2 is recorded for the
// DOVRANA plot and sensor 1 for the hand plot; Save writes an entry per
// non-empty plot stream, each with its plot's zoom, and a trial of the hand
// sensor alone is savable too. The window keeps its kind after closing.
TEST_F(SeatWindowTest, TwoSensorWindowRecordsAndSavesEachPlotsStream)
{
    struct Case {
        bool device; // sensor 2 (the DOVRANA plot) sends as well
        int entries;
    };
    for (const Case c : { Case { true, 2 }, Case { false, 1 } }) {
        SCOPED_TRACE(c.device);
        sendrix = ScriptedSendrix();
        link = std::make_unique<DeviceLink>(st, kabrix, sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        ScriptedUnit& module = sendrix.addModule("SRXB0001", 2, 180);
        SeatDuration(st.ProgramSettings, 122) = 2;
        st.ProgramSettings.Dovrana2fachSettings.zoom1 = 4;
        st.ProgramSettings.Dovrana2fachSettings.zoom2 = 7;
        QStringList places;
        services.Base.OpenSensorPlaces = [&places](const QStringList& p) { places = p; };
        auto& w = Make<TDovra2fachForm>();
        Open();
        EXPECT_EQ(st.MeasurementType, 122);
        EXPECT_EQ(st.ActiveChannels, 3);
        EXPECT_EQ(w.LMDExtSpinEdit2()->value(), 7);
        EXPECT_EQ(st.SensorConfig[0].Slot, 1);
        EXPECT_EQ(st.SensorConfig[1].Slot, 0);
        form->ui().Sensoren->onSettings();
        EXPECT_EQ(places, (QStringList { "DOVRANA", "Hand" }));
        // Both sensors of the module get their options at show.
        EXPECT_EQ(sendrix.modules[0].options.size(), 2u);
        for (int b = 0; b < 60; ++b) {
            if (c.device)
                QueueSway(module, 1, 1, 300, 200);
            QueueSway(module, 0, 1);
        }
        Press();
        ASSERT_TRUE(timers.Timer1.isActive());
        RunTicks();
        EXPECT_FALSE(timers.Timer1.isActive());
        EXPECT_EQ(st.DataStreams[0].size() > 0, c.device);
        EXPECT_GT(st.DataStreams[1].size(), 0);
        ASSERT_TRUE(form->ui().GlassButton3->isEnabled());
        // Each plot draws the samples of its own sensors only.
        const auto blue = [](const QImage& img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixelColor(x, y) == QColor(Qt::blue);
            return n;
        };
        EXPECT_EQ(blue(form->ui().PaintBox1->Image()) > 0, c.device);
        EXPECT_GT(blue(w.PaintBox2()->Image()), 0);
        if (!c.device) { // sensors 2 and 4 on the DOVRANA plot keep the reset score
            EXPECT_EQ(form->ui().LMDLabel11->text(), QStringLiteral("1000"));
        }
        const QByteArray device = st.DataStreams[0].data();
        const QByteArray hand = st.DataStreams[1].data();
        form->ui().GlassButton3->click();
        EXPECT_FALSE(form->ui().GlassButton3->isEnabled());
        const StoredMeasurement m = Row(LastCounter());
        EXPECT_EQ(m.Typ, 122);
        ASSERT_EQ(m.TrialCount(), c.entries);
        const StoredTrial& handTrial = m.Trials[static_cast<std::size_t>(c.entries - 1)];
        EXPECT_EQ(handTrial.Blocks, hand);
        ASSERT_TRUE(handTrial.Header);
        EXPECT_EQ(handTrial.Header->Zoom, 7);
        EXPECT_EQ(handTrial.Header->SensorMask, 3);
        if (c.device) {
            EXPECT_EQ(m.Trials[0].Blocks, device);
            ASSERT_TRUE(m.Trials[0].Header);
            EXPECT_EQ(m.Trials[0].Header->Zoom, 4);
        }
        // The comparison puts each entry in its own comparison slot.
        pick = LastCounter();
        form->ui().LMDCheckBox1->setChecked(false);
        w.LMDLabel14Click();
        EXPECT_EQ(st.DataStreams[4].data(), c.device ? device : hand);
        EXPECT_TRUE(form->ui().LMDCheckBox1->isChecked());
        form->close();
        EXPECT_EQ(st.MeasurementType, 122);
    }
}

// The two-sensor window's form: two square plots over their caption strips
// side by side at the top, each with its zoom spin edit in its bottom right
// corner, "Messung" right-aligned below plot 2 and the other groups in a row
// left of it, for several window sizes. The sensor panel shows both sensors
// of the one trainer module; a click on a sensor opens the sensor dialog and
// keeps both selected.
// The two-sensor window's launch gives it no name: the window takes the
// loaded patient's name itself when it shows.
TEST_F(SeatWindowTest, TwoSensorWindowShowsTheLoadedPatient)
{
    sendrix.addModule("SRXB0001", 2, 180);
    Make<TDovra2fachForm>();
    form->SetPatientLabel(QString());
    st.MeasurementType = 122;
    link->Timer2Timer(&timers.Timer2);
    form->show();
    EXPECT_EQ(form->ui().Patientname->text(), QStringLiteral("Erika Muster"));
}

TEST_F(SeatWindowTest, TwoSensorFormPlacesBothPlotsAndServesBothSensors)
{
    sendrix.addModule("SRXB0001", 2, 184);
    QStringList places;
    services.Base.OpenSensorPlaces = [&places](const QStringList& p) { places = p; };
    auto& w = Make<TDovra2fachForm>();
    Open();
    Ui::SeatWindowForm& u = form->ui();
    for (const QSize size : { QSize(1020, 790), QSize(1600, 800), QSize(950, 750), QSize(1100, 1200) }) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        form->resize(size);
        const QRect measure = u.LMDGroupBox2->geometry();
        const int p = std::min((size.width() - 15) / 2, size.height() - measure.height() - 55);
        const QRect box1(5, 5, p, p + 30), box2(size.width() - p - 5, 5, p, p + 30);
        EXPECT_EQ(u.PaintBox1->geometry(), box1);
        EXPECT_EQ(w.PaintBox2()->geometry(), box2);
        EXPECT_EQ(u.LMDExtSpinEdit1->geometry(), QRect(box1.x() + p - 47, box1.y() + p + 30 - 28, 45, 26));
        EXPECT_EQ(w.LMDExtSpinEdit2()->geometry(), QRect(box2.x() + p - 47, box2.y() + p + 30 - 28, 45, 26));
        EXPECT_EQ(measure, QRect(box2.x() + p - 325, p + 30 + 20, 325, measure.height()));
        // The plot area stays square: the repaint leaves a 30-pixel strip.
        EXPECT_EQ(u.PaintBox1->Image().size(), QSize(p, p + 30));
        // Patient panel, then "Einstellungen" over "Vergleich" and
        // "Sensoren" beside them, all left of "Messung", below the plots,
        // within the window.
        const QRect patient = u.LMDSimplePanel7->geometry();
        EXPECT_EQ(patient.topLeft(), QPoint(5, measure.y() + 4));
        EXPECT_EQ(patient.right(), measure.x() - 6);
        const QRect settings = u.LMDGroupBox1->geometry();
        const QRect compare = u.LMDGroupBox3->geometry();
        const QRect sensors = u.Sensoren->geometry();
        for (const QRect& r : { settings, sensors })
            EXPECT_EQ(r.y(), patient.bottom() + 11);
        EXPECT_EQ(compare.y(), settings.bottom() + 11);
        EXPECT_EQ(compare.x(), settings.x());
        EXPECT_LT(settings.right(), sensors.left());
        EXPECT_LT(compare.right(), sensors.left());
        EXPECT_LE(compare.bottom(), measure.bottom());
        EXPECT_LT(sensors.right(), measure.left());
        EXPECT_GT(patient.top(), box2.bottom());
        EXPECT_LE(measure.bottom(), size.height() - 1);
    }
    EXPECT_FALSE(u.LMDLabel7->isVisible()); // no frequency in this form
    EXPECT_EQ(u.GlassButton3->parentWidget(), u.LMDGroupBox2);
    EXPECT_EQ(u.GlassButton3->y(), u.GlassButton1->y()); // Save beside Start

    // Sensors 1 and 2 are the module's two sensors, 3 and 4 are empty.
    SensorPanel& panel = *u.Sensoren;
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(panel.Icon(s)->isEnabled(), s <= 2);
        EXPECT_EQ(panel.Icon(s)->toolTip().startsWith(QStringLiteral("Batterie: 2")), s <= 2);
    }
    EXPECT_EQ(st.BatteryIconState, (std::array<std::int32_t, 4> { 2, 2, 0, 0 }));
    EXPECT_EQ(sendrix.modules[0].options.size(), 2u); // at show; the ticks send no more
    QTest::mouseClick(panel.Frame(1), Qt::LeftButton);
    EXPECT_EQ(places, (QStringList { "DOVRANA", "Hand" }));
    EXPECT_EQ(st.ActiveChannels, 3);
    places.clear();
    QTest::mouseClick(panel.Icon(2), Qt::RightButton);
    EXPECT_EQ(places.size(), 2);
    places.clear();
    QTest::mouseClick(panel.Frame(3), Qt::LeftButton); // an empty place takes no click
    EXPECT_TRUE(places.isEmpty());
    link->Timer2Timer(&timers.Timer2);
    EXPECT_EQ(st.ActiveChannels, 3);
    EXPECT_EQ(sendrix.modules[0].options.size(), 2u);
}

// A lowest selected sensor whose Slot names no plot is neither recorded nor
// drawn but still times the trial, which ends after its measuring time. The
// recorded trial is redrawn at the zoom of its header: turning a spin edit
// afterwards leaves the traces as recorded.
TEST_F(SeatWindowTest, TwoSensorTrialTimedByAnUnplottedSensorKeepsItsZoomWhenRedrawn)
{
    ScriptedUnit& module = sendrix.addModule("SRXB0001", 2, 180);
    SeatDuration(st.ProgramSettings, 122) = 2;
    auto& w = Make<TDovra2fachForm>();
    Open();
    st.SensorConfig[0].Slot = 7; // sensor 1: no plot
    for (int b = 0; b < 60; ++b) {
        QueueSway(module, 1, 1, 2000, 1500);
        QueueSway(module, 0, 1);
    }
    Press();
    EXPECT_EQ(RunTicks(), 68); // 34 blocks of sensor 1, one in every other tick
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_GT(st.DataStreams[0].size(), 0);
    EXPECT_EQ(st.DataStreams[1].size(), 0);
    EXPECT_TRUE(form->ui().GlassButton3->isEnabled());
    const QImage plot1 = form->ui().PaintBox1->Image();
    const QImage plot2 = w.PaintBox2()->Image();
    form->ui().LMDExtSpinEdit1->setValue(9);
    w.LMDExtSpinEdit2()->setValue(1);
    EXPECT_EQ(st.ProgramSettings.Dovrana2fachSettings.zoom1, 9);
    EXPECT_EQ(st.ProgramSettings.Dovrana2fachSettings.zoom2, 1);
    EXPECT_EQ(form->ui().PaintBox1->Image(), plot1);
    EXPECT_EQ(w.PaintBox2()->Image(), plot2);
}

// Under xvfb-run with T6_SCREENSHOT_DIR=<folder> (and QT_QPA_PLATFORM=xcb):
// the two-sensor window after a simulated trial of both sensors of one
// trainer module, with the real picture list, for the README.
TEST_F(SeatWindowTest, TwoSensorScreenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    ScriptedUnit& module = sendrix.addModule("SRXB0001", 2, 180);
    st.ProgramSettings.Bezier = true;
    SeatDuration(st.ProgramSettings, 122) = 2;
    st.ProgramSettings.Dovrana2fachSettings.zoom1 = 8;
    st.ProgramSettings.Dovrana2fachSettings.zoom2 = 4;
    Make<TDovra2fachForm>();
    Open();
    for (int b = 0; b < 40; ++b) {
        QueueSway(module, 1, 1, 2600, 1900);
        sampleNo -= 3;
        QueueSway(module, 0, 1, 1500, 900);
    }
    Press();
    RunTicks();
    tick->Entprell_TimerTimer();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + QLatin1String("/dovrana-2fach-window.png")));
    form->ui().GlassButton3->setEnabled(false);
    form->close();
}
