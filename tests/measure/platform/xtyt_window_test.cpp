// The XtYt window ("Stavolin XtYt", type 101): a scripted trial recorded,
// saved and read back, the measuring-time edit, continuous rounds, the
// comparison overlay loaded from stored rows and a resize while recording.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/acquisition/grades.h"
#include "measure/platform/tform9.h"
#include "measure/platform/window_common.h"
#include "platform_window_fixture.h"
#include "ui_tform9.h"

using namespace t6;

namespace {

class XtYtWindowTest : public t6test::PlatformWindowFixture {
protected:
    void SetUp() override
    {
        PlatformWindowFixture::SetUp();
        st.ProgramSettings.StavlinXtYtSettings.messdauer = 10;
        st.ProgramSettings.StavlinXtYtSettings.zoom = 4;
        form = std::make_unique<TForm9>(services);
        windows.Register(TypeStavolinXtYt, form.get());
        form->resize(1020, 782);
    }
    void TearDown() override
    {
        form.reset();
        PlatformWindowFixture::TearDown();
    }
    // What the action "Stavolin_XtYt" does before the window shows.
    void Open()
    {
        st.MeasurementType = TypeStavolinXtYt;
        st.DataStreams[0].clear();
        st.DataStreams[1].clear();
        st.HeaderStreams[0].clear();
        st.HeaderStreams[1].clear();
        form->PrepareLaunch(QStringLiteral("Erika Muster"));
        form->show();
    }
    void Start()
    {
        ui().GlassButton1->click();
        tick->Entprell_TimerTimer();
    }
    Ui::TForm9& ui() { return form->ui(); }
    const QImage& Picture() { return form->Plot().Image(); }

    std::unique_ptr<TForm9> form;
};

TEST_F(XtYtWindowTest, TenSecondTrialIsSavedAsOneEntryWithItsHeader)
{
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Stavolin XtYt"));
    EXPECT_EQ(ui().LMDLabel15->text(), QStringLiteral("0,20 g")); // the decimal comma whatever the system locale
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    Queue(110);
    Start();
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(ui().LMDGroupBox1->isEnabled());
    RunTicks();
    // 10 s at 50 Hz: the trial ends with the tick that brings sample 500.
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[0].size(), 100 * kSampleBlockSize);
    EXPECT_EQ(ui().GlassButton1->text(), QStringLiteral("Start"));
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_GT(Pixels(Picture(), qRgb(0, 0, 255)), 100);
    // The trial's end shows its full time.
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("10"));
    bool number = false;
    const int score = ui().LMDLabel11->text().toInt(&number);
    EXPECT_TRUE(number);
    EXPECT_LT(std::abs(score - st.pipeline.Stats[0].Punkte.Punkte), 20);
    EXPECT_EQ(ui().LMDLabel12->text(), GradeWordForScore(score));

    ui().GlassButton3->click();
    EXPECT_EQ(afterSaves, 1);
    EXPECT_FALSE(ui().GlassButton3->isEnabled());
    EXPECT_TRUE(messages.messages.empty());
    const StoredMeasurement m = LastRow();
    EXPECT_EQ(m.Typ, TypeStavolinXtYt);
    ASSERT_EQ(m.TrialCount(), 1);
    EXPECT_EQ(m.Trials[0].Blocks, st.DataStreams[0].data());
    EXPECT_EQ(m.Trials[0].HeaderBytes.size(), kTrialHeaderSize);
    ASSERT_TRUE(m.Trials[0].Header);
    EXPECT_EQ(m.Trials[0].Header->DurationSec, 10);
    EXPECT_EQ(m.Trials[0].Header->Zoom, 4);
    EXPECT_EQ(m.Trials[0].Header->SensorMask, 1);
    EXPECT_TRUE(dm.IBDatabase1.queryValue(QStringLiteral("select MESSDAUER from MESSUNGEN")).isNull());

    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(st.MeasurementType, 0);
    EXPECT_NE(store.Value(QString::fromLatin1(ProgramKey), XtYtAxisConfigValue()), nullptr);
}

// A call of the station's software that stalls (1.5 s) ends the trial: the
// time label shows the 4.5 s recorded instead of the last whole second.
TEST_F(XtYtWindowTest, StalledCallEndsTheTrialShowingTheTimeItRecorded)
{
    Open();
    Queue(45);
    kabrix.station.queueStall(1500);
    Queue(20);
    Start();
    RunTicks();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_EQ(st.DataStreams[0].size(), 45 * kSampleBlockSize);
    EXPECT_EQ(ui().LMDLabel16->text(), QStringLiteral("4,5"));
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(XtYtWindowTest, ADurationWorthZeroIsRefusedAndStartsNothing)
{
    Open();
    for (const char* text : { "0", "00", "000", "" }) {
        SCOPED_TRACE(text);
        ui().LMDEdit1->setText(QString::fromLatin1(text));
        form->LMDEdit1Change();
        EXPECT_FALSE(ui().GlassButton1->isEnabled());
        EXPECT_FALSE(form->LMDEdit1Exit());
        EXPECT_EQ(st.ProgramSettings.StavlinXtYtSettings.messdauer, 10);
        form->Timer2Proc(nullptr);
        EXPECT_FALSE(ui().GlassButton1->isEnabled());
        // Reached anyway (the acquisition's Start/Stop handler): no trial.
        form->LMDButton1Click();
        EXPECT_FALSE(timers.Timer1.isActive());
    }
    ui().LMDEdit1->setText(QStringLiteral("3"));
    form->LMDEdit1Change();
    EXPECT_TRUE(form->LMDEdit1Exit());
    EXPECT_EQ(st.ProgramSettings.StavlinXtYtSettings.messdauer, 3);
    form->Timer2Proc(nullptr);
    EXPECT_TRUE(ui().GlassButton1->isEnabled());
    EXPECT_TRUE(messages.messages.empty());
}

// Autostart: nothing is stored and the time stands still until a sample
// leaves the threshold area; the trial then runs its measuring time from
// the block that crossed.
TEST_F(XtYtWindowTest, AutostartWaitsForTheThresholdAndThenRunsTheMeasuringTime)
{
    st.ProgramSettings.autostart_schwelle = 10;
    st.ProgramSettings.StavlinXtYtSettings.messdauer = 1;
    Open();
    ui().LMDEdit1->setText(QStringLiteral("1"));
    Queue(4, 1, 0.05); // a quiet stance
    std::vector<SampleBlock> sway;
    for (int i = 0; i < 15; ++i) {
        sway.push_back(Block(0, 1.0));
        kabrix.station.queueBlocks({ sway.back() });
    }
    ui().GlassButton2->click();
    tick->Entprell_TimerTimer();
    EXPECT_TRUE(st.AutostartArmed);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_TRUE(st.AutostartArmed);
    EXPECT_EQ(st.DataStreams[0].size(), 0);
    EXPECT_EQ(Pixels(Picture(), qRgb(0, 0, 255)), 0);
    RunTicks();
    EXPECT_FALSE(st.AutostartArmed);
    const QByteArray first(reinterpret_cast<const char*>(sway[0].bytes.data()), kSampleBlockSize);
    EXPECT_EQ(st.DataStreams[0].data().left(kSampleBlockSize), first);
    EXPECT_EQ(st.DataStreams[0].size(), 10 * kSampleBlockSize);
    EXPECT_TRUE(ui().GlassButton3->isEnabled());
}

// Continuous recording of 1 s rounds: without continuous saving each round
// empties the live slot, with it the slot keeps every round and the redraw
// skips the earlier ones.
TEST_F(XtYtWindowTest, ContinuousRoundsWithAndWithoutSavingEachRound)
{
    for (bool saveEach : { false, true }) {
        SCOPED_TRACE(saveEach);
        st.ProgramSettings.save_continous = saveEach;
        st.ProgramSettings.StavlinXtYtSettings.messdauer = 1;
        Open();
        ui().LMDEdit1->setText(QStringLiteral("1"));
        ui().LMDRadioButton2->setChecked(true);
        Queue(25); // two and a half rounds of 10 blocks
        Start();
        for (int i = 0; i < 25; ++i)
            Tick();
        EXPECT_TRUE(timers.Timer1.isActive());
        EXPECT_EQ(st.DataStreams[0].size(), (saveEach ? 25 : 5) * kSampleBlockSize);
        EXPECT_EQ(st.ReplayFirstRecord, saveEach ? 20 : 0);
        EXPECT_EQ(st.SampleCounter, 25);
        form->LMDButton1Click(); // Stop
        EXPECT_EQ(st.ReplayFirstRecord, 0);
        ui().GlassButton3->click();
        const StoredMeasurement m = LastRow();
        ASSERT_EQ(m.TrialCount(), 1);
        EXPECT_EQ(m.Trials[0].BlockCount(), saveEach ? 25 : 5);
        form->close();
    }
    EXPECT_EQ(Rows(), 2);
}

TEST_F(XtYtWindowTest, ComparisonIsDrawnInRedUnderTheLiveCurve)
{
    // A stored XtYt trial of the patient, then the same blocks recorded live.
    const QByteArray blocks = Blocks(50, 0, 1.0);
    sampleNo.fill(0);
    const QByteArray header = Header(1, DefaultWindowAxes(), 4, 10);
    pickerChoice = InsertRow(TypeStavolinXtYt, EncodeDatenBlob({ blocks }), EncodeHeaderBlob({ header }));
    Open();
    form->LMDLabel14Click();
    EXPECT_EQ(pickerShown, 1);
    EXPECT_EQ(st.DataStreams[1].data(), blocks);
    EXPECT_EQ(st.LoadedRangeIndex[0], 4);
    EXPECT_TRUE(ui().LMDCheckBox1->isChecked());
    EXPECT_TRUE(ui().LMDCheckBox1->isEnabled());
    const int red = Pixels(Picture(), qRgb(255, 0, 0));
    EXPECT_GT(red, 100);
    ui().LMDCheckBox1->setChecked(false);
    EXPECT_EQ(Pixels(Picture(), qRgb(255, 0, 0)), 0);
    ui().LMDCheckBox1->setChecked(true);
    EXPECT_EQ(Pixels(Picture(), qRgb(255, 0, 0)), red); // back without reloading

    // The same sway recorded live covers the red curve entirely.
    Queue(60);
    Start();
    EXPECT_FALSE(ui().LMDCheckBox1->isEnabled());
    RunTicks();
    EXPECT_EQ(st.DataStreams[0].data().left(blocks.size()), blocks);
    form->PaintBox1Paint();
    EXPECT_EQ(Pixels(Picture(), qRgb(255, 0, 0)), 0);
    EXPECT_GT(Pixels(Picture(), qRgb(0, 0, 255)), 100);
    EXPECT_TRUE(ui().LMDCheckBox1->isEnabled());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(XtYtWindowTest, ABrokenOrForeignRowLoadsNothing)
{
    Open();
    const QByteArray good = Blocks(10, 0, 1.0);
    const QByteArray header = Header(1, DefaultWindowAxes(), 4);
    pickerChoice = InsertRow(TypeStavolinXtYt, EncodeDatenBlob({ good }), EncodeHeaderBlob({ header }));
    form->LMDLabel14Click();
    ASSERT_EQ(st.DataStreams[1].data(), good);

    // A length past the end of DATEN.
    QByteArray broken = EncodeDatenBlob({ Blocks(2, 0, 1.0) });
    broken[4] = char(0x7F);
    pickerChoice = InsertRow(TypeStavolinXtYt, broken, EncodeHeaderBlob({ header }));
    form->LMDLabel14Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(st.DataStreams[1].data(), good); // the earlier comparison stays

    // A row of another kind.
    pickerChoice = InsertRow(TypeStavolin4fach, EncodeDatenBlob({ Blocks(2, 0, 1.0) }), EncodeHeaderBlob({ header }));
    form->LMDLabel14Click();
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(st.DataStreams[1].data(), good);

    // The picker left without a choice.
    pickerChoice = 0;
    form->LMDLabel14Click();
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(st.DataStreams[1].data(), good);
}

// Repaints during a trial (the window resized, a zoom shown anew) replay on
// a state of their own: the trial keeps its length, time and score.
TEST_F(XtYtWindowTest, ResizeDuringARecordingLeavesTheTrialUnchanged)
{
    int points[2] = { 0, 0 };
    qsizetype sizes[2] = { 0, 0 };
    for (int run = 0; run < 2; ++run) {
        sampleNo.fill(0);
        kabrix.station.reads.clear();
        st.ProgramSettings.StavlinXtYtSettings.messdauer = 2;
        Open();
        ui().LMDEdit1->setText(QStringLiteral("2"));
        Queue(30);
        Start();
        for (int n = 0; timers.Timer1.isActive() && n < 40; ++n) {
            if (run == 1 && n % 3 == 1) {
                form->resize(900 + 20 * (n % 2), 782);
                form->PaintBox1Paint();
            }
            Tick();
        }
        EXPECT_FALSE(timers.Timer1.isActive());
        points[run] = st.pipeline.Stats[0].Punkte.Punkte;
        sizes[run] = st.DataStreams[0].size();
        form->resize(1020, 782);
        ui().GlassButton3->setEnabled(false);
        form->close();
    }
    EXPECT_EQ(sizes[0], 20 * kSampleBlockSize);
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(points[1], points[0]);
}

} // namespace

namespace {

// Under xvfb-run with T6_SCREENSHOT=<file.png> (and QT_QPA_PLATFORM=xcb): the
// window after a trial with a loaded comparison, with the real picture list,
// for the README.
TEST_F(XtYtWindowTest, Screenshot)
{
    const QString file = qEnvironmentVariable("T6_SCREENSHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT not set";
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    form.reset(new TForm9(services));
    windows.Register(TypeStavolinXtYt, form.get());
    form->resize(1020, 782);
    pickerChoice = InsertRow(TypeStavolinXtYt, EncodeDatenBlob({ Blocks(100, 0, 0.8) }),
        EncodeHeaderBlob({ Header(1, DefaultWindowAxes(), 4, 10) }));
    sampleNo.fill(0);
    Open();
    form->LMDLabel14Click();
    Queue(110);
    Start();
    RunTicks();
    tick->Entprell_TimerTimer();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->grab().save(file));
}

} // namespace
