// The four-plot ("Stavolin 4-fach", type 105) and two-plot ("Stavolin
// 2-fach", type 104) windows: a scripted recording saved as one entry per
// non-empty plot, continuous rounds, slots outside the plots, the right
// click start, the comparison loaded from stored rows, a resize while
// recording, and the two-plot window's selection rules.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/acquisition/grades.h"
#include "core/records/recorded_length.h"
#include "measure/platform/multi_plot.h"
#include "measure/platform/multi_plot_widget.h"
#include "measure/platform/tformstavo.h"
#include "platform_window_fixture.h"
#include "ui_tformstavo.h"

using namespace t6;

namespace {

class MultiPlotWindowTest : public t6test::PlatformWindowFixture {
protected:
    void SetUp() override
    {
        PlatformWindowFixture::SetUp();
        st.WiredSensorCount = 4;
        TStavlin4fachSettings& s = st.ProgramSettings.Stavlin4fachSettings;
        s.messdauer = 10;
        s.zoom1 = 4;
        s.zoom2 = 2;
        s.zoom3 = 6;
        s.zoom4 = 8;
        st.ProgramSettings.Stavlin2fachSettings = { 10, 4, 4 };
        four = std::make_unique<TFormStavo4>(services);
        two = std::make_unique<TFormStavo2>(services);
        windows.Register(TypeStavolin4fach, four.get());
        windows.Register(TypeStavolin2fach, two.get());
        four->resize(1200, 700);
        two->resize(1000, 760);
    }
    void TearDown() override
    {
        four.reset();
        two.reset();
        PlatformWindowFixture::TearDown();
    }
    // What the hidden actions do before the window shows.
    void Open(TFormStavo& w)
    {
        st.MeasurementType = w.Plots() == 4 ? TypeStavolin4fach : TypeStavolin2fach;
        st.DataStreams[0].clear();
        st.HeaderStreams[0].clear();
        st.ActiveChannels = w.Plots() == 4 ? 15 : 3;
        w.PrepareLaunch();
        w.show();
        w.Timer2Proc(nullptr);
    }
    void Start()
    {
        four->ui().GlassButton1->click();
        tick->Entprell_TimerTimer();
    }
    // The axes with the given plot slots of sensors 1..4.
    void SetSlots(std::array<int, 4> places)
    {
        for (int s = 0; s < 4; ++s)
            st.SensorConfig[static_cast<std::size_t>(s)].Slot
                = static_cast<std::uint8_t>(places[static_cast<std::size_t>(s)]);
    }
    int Red(TFormStavo& w, int p) { return Pixels(w.Plot(p).Image(), qRgb(255, 0, 0)); }
    int Blue(TFormStavo& w, int p) { return Pixels(w.Plot(p).Image(), qRgb(0, 0, 255)); }

    std::unique_ptr<TFormStavo4> four;
    std::unique_ptr<TFormStavo2> two;
};

TEST_F(MultiPlotWindowTest, TenSecondRecordingIsSavedWithOneEntryPerNonEmptyPlot)
{
    Open(*four);
    EXPECT_EQ(four->windowTitle(), QStringLiteral("Stavolin 4-fach"));
    EXPECT_EQ(four->PaintBox(1)->Caption(), QStringLiteral("STAVOLIN"));
    EXPECT_EQ(four->PaintBox(3)->Caption(), QStringLiteral("Sensor 3"));
    EXPECT_EQ(four->ZoomEdit(3)->value(), 6);
    EXPECT_TRUE(four->ui().GlassButton1->isEnabled());
    // Sensors 3 and 4 share plot 4: plot 3 stays empty.
    SetSlots({ 0, 1, 3, 3 });
    Queue(105, 15);
    Start();
    EXPECT_EQ(four->ui().GlassButton1->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(four->ZoomEdit(1)->isEnabled());
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[0].size(), 100 * kSampleBlockSize);
    EXPECT_EQ(st.DataStreams[1].size(), 100 * kSampleBlockSize);
    EXPECT_EQ(st.DataStreams[2].size(), 0);
    EXPECT_EQ(st.DataStreams[3].size(), 200 * kSampleBlockSize);
    EXPECT_TRUE(four->ui().GlassButton5->isEnabled());
    EXPECT_GT(Blue(*four, 1), 50);
    EXPECT_EQ(Blue(*four, 3), 0);
    EXPECT_GT(Blue(*four, 4), 50);
    // Plot 1 holds sensor 1 alone: its score is the one shown.
    const int score = four->ui().LMDLabel11->text().toInt();
    EXPECT_LT(std::abs(score - st.pipeline.Stats[0].Punkte.Punkte), 20);
    EXPECT_EQ(four->ui().LMDLabel21->text(), GradeWordForScore(score));

    four->ZoomEdit(1)->setValue(9); // after Stop: the stored headers keep the level of Start
    four->ui().GlassButton5->click();
    EXPECT_EQ(afterSaves, 1);
    EXPECT_FALSE(four->ui().GlassButton5->isEnabled());
    const StoredMeasurement m = LastRow();
    EXPECT_EQ(m.Typ, TypeStavolin4fach);
    ASSERT_EQ(m.TrialCount(), 3);
    const int plots[] = { 0, 1, 3 };
    const int zooms[] = { 4, 2, 8 };
    for (int k = 0; k < 3; ++k) {
        const StoredTrial& t = m.Trials[static_cast<std::size_t>(k)];
        EXPECT_EQ(t.Blocks, st.DataStreams[static_cast<std::size_t>(plots[k])].data()) << k;
        EXPECT_EQ(t.HeaderBytes.size(), kTrialHeaderSize);
        ASSERT_TRUE(t.Header);
        EXPECT_EQ(t.Header->Zoom, zooms[k]);
        EXPECT_EQ(t.Header->DurationSec, 10);
        EXPECT_EQ(t.Header->SensorMask, 15);
        EXPECT_EQ(t.Header->Axes[3].Slot, 3);
    }
    four->close();
    EXPECT_FALSE(four->isVisible());
    EXPECT_EQ(st.MeasurementType, TypeStavolin4fach);
    EXPECT_TRUE(messages.messages.empty());
}

// A stalled call of the station's software (1.5 s) ends the recording of
// all plots: the time label shows the 4.5 s recorded, where a full
// recording resets it to 0, and every stored plot reads as ended early.
TEST_F(MultiPlotWindowTest, StalledCallEndsTheRecordingShowingTheTimeItRecorded)
{
    Open(*four);
    Queue(45, 15);
    kabrix.station.queueStall(1500);
    Queue(20, 15);
    Start();
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[0].size(), 45 * kSampleBlockSize);
    EXPECT_EQ(four->ui().LMDLabel1->text(), QStringLiteral("4,5"));
    four->ui().GlassButton5->click();
    const StoredMeasurement m = LastRow();
    ASSERT_EQ(m.TrialCount(), 4);
    for (const StoredTrial& t : m.Trials)
        EXPECT_TRUE(EndedEarly(t, 10));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MultiPlotWindowTest, ContinuousRoundsWithAndWithoutSavingEachRound)
{
    for (bool saveEach : { false, true }) {
        SCOPED_TRACE(saveEach);
        st.ProgramSettings.save_continous = saveEach;
        Open(*four);
        four->ui().LMDEdit1->setText(QStringLiteral("1"));
        four->ui().LMDRadioButton2->setChecked(true);
        Queue(25, 3);
        Start();
        for (int i = 0; i < 25; ++i)
            Tick();
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_EQ(st.DataStreams[0].size(), (saveEach ? 25 : 5) * kSampleBlockSize);
        EXPECT_EQ(st.DataStreams[1].size(), (saveEach ? 25 : 5) * kSampleBlockSize);
        EXPECT_EQ(st.ReplayFirstRecord, saveEach ? 20 : 0);
        four->LMDButton3Click();
        four->ui().GlassButton5->click();
        const StoredMeasurement m = LastRow();
        ASSERT_EQ(m.TrialCount(), 2);
        EXPECT_EQ(m.Trials[1].BlockCount(), saveEach ? 25 : 5);
        four->close();
    }
}

// A Slot byte outside the window's plots: the sensor's blocks are neither
// recorded nor drawn.
TEST_F(MultiPlotWindowTest, SlotsOutsideThePlotsAreNeitherRecordedNorDrawn)
{
    Open(*four);
    SetSlots({ 0, 7, 4, 255 });
    Queue(12, 15);
    Start();
    RunTicks(12);
    for (int s = 1; s < 11; ++s)
        EXPECT_EQ(st.DataStreams[static_cast<std::size_t>(s)].size(), 0) << s;
    EXPECT_EQ(st.DataStreams[0].size(), 12 * kSampleBlockSize);
    for (int p = 2; p <= 4; ++p)
        EXPECT_EQ(Blue(*four, p), 0) << p;
    four->LMDButton3Click();

    // The two-plot window takes only slots 0 and 1.
    st.MeasurementType = TypeStavolin2fach;
    st.ClearStreams();
    st.SensorConfig = MultiPlotDefaultAxes(2);
    st.SensorConfig[2].Slot = 2;
    st.AcquireChannelMask[0] = 15;
    timers.Timer1.start();
    kabrix.StartMeasurement(0);
    Queue(1, 15);
    Tick();
    timers.Timer1.stop();
    EXPECT_EQ(st.DataStreams[0].size(), kSampleBlockSize); // sensor 1
    EXPECT_EQ(st.DataStreams[1].size(), 2 * kSampleBlockSize); // sensors 2 and 4
    EXPECT_EQ(st.DataStreams[2].size(), 0);
}

// The right click on the sensor panel starts like the Start button, also
// with fewer than four sensors; an empty or invalid measuring time starts
// nothing and shows no error.
TEST_F(MultiPlotWindowTest, RightClickStartWithFewerSensorsAndWithoutAValidDuration)
{
    st.WiredSensorCount = 2;
    Open(*four);
    EXPECT_FALSE(four->ui().GlassButton1->isEnabled());
    for (const char* text : { "", "0", "00" }) {
        four->ui().LMDEdit1->setText(QString::fromLatin1(text));
        four->Shape4MouseDown(1, true);
        EXPECT_FALSE(timers.Timer1.isActive()) << text;
        EXPECT_FALSE(kabrix.station.measuring);
    }
    EXPECT_TRUE(messages.messages.empty());
    four->ui().LMDEdit1->setText(QStringLiteral("1"));
    Queue(12, 3);
    four->Shape4MouseDown(1, false); // a left click selects nothing
    EXPECT_FALSE(timers.Timer1.isActive());
    four->Shape4MouseDown(1, true);
    EXPECT_TRUE(timers.Timer1.isActive());
    EXPECT_EQ(st.AcquireChannelMask[0], 3);
    RunTicks();
    EXPECT_EQ(st.DataStreams[0].size(), 10 * kSampleBlockSize);
    EXPECT_EQ(st.DataStreams[1].size(), 10 * kSampleBlockSize);
}

TEST_F(MultiPlotWindowTest, ComparisonEntriesLandByEntryOrderAndAtMostOnePerPlot)
{
    const AxisConfig axes = MultiPlotDefaultAxes(4); // sensor s in plot s
    std::vector<QByteArray> data, headers;
    for (int e = 0; e < 6; ++e) {
        data.push_back(Blocks(20, e % 4, 1.0 + e * 0.2));
        headers.push_back(Header(15, axes, 1 + e));
    }
    pickerChoice = InsertRow(TypeStavolin4fach, EncodeDatenBlob(data), EncodeHeaderBlob(headers));
    Open(*four);
    four->LMDLabel14Click();
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(st.DataStreams[static_cast<std::size_t>(4 + e)].data(), data[static_cast<std::size_t>(e)]) << e;
    for (int s = 8; s < 11; ++s)
        EXPECT_EQ(st.DataStreams[static_cast<std::size_t>(s)].size(), 0) << s;
    EXPECT_EQ(st.LoadedRangeIndex, (std::array<std::int32_t, 4> { 1, 2, 3, 4 }));
    EXPECT_TRUE(four->ui().LMDCheckBox1->isChecked());
    for (int p = 1; p <= 4; ++p)
        EXPECT_GT(Red(*four, p), 20) << p;

    // A record whose plot 2 was empty: the entries of plots 3 and 4 land
    // in the comparison slots of plots 2 and 3, where their sensors do not
    // belong, and draw nothing.
    pickerChoice = InsertRow(TypeStavolin4fach, EncodeDatenBlob({ data[0], data[2], data[3] }),
        EncodeHeaderBlob({ headers[0], headers[2], headers[3] }));
    four->LMDLabel14Click();
    EXPECT_EQ(st.DataStreams[5].data(), data[2]);
    EXPECT_EQ(st.DataStreams[7].size(), 0);
    EXPECT_GT(Red(*four, 1), 20);
    for (int p = 2; p <= 4; ++p)
        EXPECT_EQ(Red(*four, p), 0) << p;

    // The two-plot window loads two entries at most.
    st.SensorConfig = MultiPlotDefaultAxes(2);
    const AxisConfig axes2 = MultiPlotDefaultAxes(2);
    pickerChoice = InsertRow(TypeStavolin2fach, EncodeDatenBlob({ data[0], data[1], data[2] }),
        EncodeHeaderBlob({ Header(3, axes2, 4), Header(3, axes2, 4), Header(3, axes2, 4) }));
    Open(*two);
    two->LMDLabel14Click();
    EXPECT_EQ(st.DataStreams[4].data(), data[0]);
    EXPECT_EQ(st.DataStreams[5].data(), data[1]);
    EXPECT_EQ(st.DataStreams[6].size(), 0);
    EXPECT_GT(Red(*two, 1), 20);
    EXPECT_GT(Red(*two, 2), 20);
    EXPECT_TRUE(messages.messages.empty());

    // A length past the end of DATEN: refused, the comparison stays.
    QByteArray broken = EncodeDatenBlob({ data[0] });
    broken[5] = char(0x7F);
    pickerChoice = InsertRow(TypeStavolin2fach, broken, EncodeHeaderBlob({ headers[0] }));
    two->LMDLabel14Click();
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(st.DataStreams[5].data(), data[1]);
}

TEST_F(MultiPlotWindowTest, ResizeDuringARecordingLeavesTheTrialUnchanged)
{
    std::array<std::int32_t, 2> counters {};
    std::array<qsizetype, 2> sizes {};
    std::array<int, 2> points {};
    for (int run = 0; run < 2; ++run) {
        sampleNo.fill(0);
        kabrix.station.reads.clear();
        Open(*four);
        four->ui().LMDEdit1->setText(QStringLiteral("2"));
        Queue(30, 15);
        Start();
        for (int n = 0; n < 15; ++n) {
            if (run == 1) {
                four->resize(1000 + 40 * (n % 3), 650 + 10 * (n % 2));
                four->RedrawAll();
            }
            Tick();
        }
        counters[static_cast<std::size_t>(run)] = st.SampleCounter;
        sizes[static_cast<std::size_t>(run)] = st.DataStreams[2].size();
        points[static_cast<std::size_t>(run)] = st.pipeline.Stats[0].Punkte.Punkte;
        four->LMDButton3Click();
        four->resize(1200, 700);
        four->ui().GlassButton5->setEnabled(false);
        four->close();
    }
    EXPECT_EQ(counters[0], 75);
    EXPECT_EQ(counters[1], counters[0]);
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(points[1], points[0]);
}

TEST_F(MultiPlotWindowTest, TwoPlotWindowSelectsAtMostTwoSensorsAndNeverRecords)
{
    Open(*two);
    EXPECT_EQ(two->windowTitle(), QStringLiteral("Stavolin 2-fach"));
    EXPECT_EQ(two->PaintBox(2)->Caption(), QStringLiteral("Oberkörper"));
    EXPECT_TRUE(two->ui().GlassButton1->isHidden());
    EXPECT_TRUE(two->ui().GlassButton5->isHidden());
    // Default places: sensors 1 and 3 in plot 1, sensors 2 and 4 in plot 2.
    EXPECT_EQ(st.SensorConfig[2].Slot, 0);
    EXPECT_EQ(st.SensorConfig[3].Slot, 1);
    ASSERT_EQ(st.ActiveChannels, 3);
    two->Shape4MouseDown(4, false); // a third sensor: nothing changes
    EXPECT_EQ(st.ActiveChannels, 3);
    two->Shape4MouseDown(1, false); // deselect
    EXPECT_EQ(st.ActiveChannels, 2);
    two->Shape4MouseDown(8, false);
    EXPECT_EQ(st.ActiveChannels, 10);
    st.ActiveChannels = 7;
    two->Timer2Proc(nullptr);
    EXPECT_EQ(st.ActiveChannels, 3);
    two->LMDLabel3Click();
    EXPECT_EQ(sensorPlaces, (QStringList { QStringLiteral("STAVOLIN"), QStringLiteral("Oberkörper") }));
    two->close();
    EXPECT_FALSE(two->isVisible());
    EXPECT_NE(store.Value(QString::fromLatin1(ProgramKey), Stavo2AxisConfigValue()), nullptr);
}

} // namespace

namespace {

// Under xvfb-run with T6_SCREENSHOT=<file.png> (and QT_QPA_PLATFORM=xcb):
// the four-plot window after a recording with a loaded comparison (the
// two-plot window with T6_SCREENSHOT2), with the real picture list, for the
// README.
TEST_F(MultiPlotWindowTest, Screenshot)
{
    const QString file = qEnvironmentVariable("T6_SCREENSHOT");
    const QString file2 = qEnvironmentVariable("T6_SCREENSHOT2");
    if (file.isEmpty() && file2.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    const AxisConfig axes = MultiPlotDefaultAxes(4);
    std::vector<QByteArray> data, headers;
    for (int e = 0; e < 4; ++e) {
        data.push_back(Blocks(100, e, 0.7 + 0.1 * e));
        headers.push_back(Header(15, axes, 4));
    }
    sampleNo.fill(0);
    const int stored4 = InsertRow(TypeStavolin4fach, EncodeDatenBlob(data), EncodeHeaderBlob(headers));
    if (!file.isEmpty()) {
        four.reset(new TFormStavo4(services));
        windows.Register(TypeStavolin4fach, four.get());
        four->resize(1200, 700);
        Open(*four);
        pickerChoice = stored4;
        four->LMDLabel14Click();
        Queue(105, 15);
        Start();
        RunTicks();
        tick->Entprell_TimerTimer();
        four->Timer2Proc(nullptr);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(four->grab().save(file));
        four->close();
    }
    if (!file2.isEmpty()) {
        const AxisConfig axes2 = MultiPlotDefaultAxes(2);
        pickerChoice = InsertRow(TypeStavolin2fach, EncodeDatenBlob({ data[0], data[1] }),
            EncodeHeaderBlob({ Header(3, axes2, 4), Header(3, axes2, 4) }));
        two.reset(new TFormStavo2(services));
        windows.Register(TypeStavolin2fach, two.get());
        two->resize(1000, 760);
        Open(*two);
        two->LMDLabel14Click();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(two->grab().save(file2));
    }
}

} // namespace
