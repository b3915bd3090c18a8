// The service windows of the hidden actions reached from the started
// program: "Stavolin_XtYt" and "Stavolin_4fach" record a 10 s scripted
// trial that is saved and read back; "Stavolin_2fach" only shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "app/tform1.h"
#include "main_fixture.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "platform/common/tick_count.h"
#include "ui_tform9.h"
#include "ui_tformstavo.h"

using namespace t6;

namespace {

// Each test starts the program with a present, open station, four wired and no radio sensors, and
// the patient chosen.
class HiddenPlatformWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.CreateDatabase();
        patient = f.AddPatient("Erika", "Muster");
        f.stationPresent = true;
        ASSERT_EQ(f.Start(), StartResult::Running);
        // The program's tick count reads `now`, which RunAcquisition advances by 50 each step.
        // TearDown clears the source again.
        SetTickSource([this] { return now; });
        // A no-op replaces the pause during saving so the test does not wait.
        f.program->measurementPause = [](int) {};
        AcquisitionState& st = *f.state;
        st.ProgramSettings.SamplerateIndex = 4;
        st.SampleRateHz[0] = 50;
        st.DEVOnline = true;
        st.WiredSensorCount = 4;
        st.RadioSensorCount = 0;
        f.kabrix->station.open = true;
        st.CurrentPatient = patient;
    }
    void TearDown() override { SetTickSource({}); }

    // reads of one block for each sensor of the mask.
    void Queue(int reads, std::uint8_t sensors)
    {
        // Each read queues one batch holding a block for every set bit of the mask. Mask 1 gives
        // channel 0 only, and mask 15 gives all four.
        for (int r = 0; r < reads; ++r) {
            std::vector<SampleBlock> blocks;
            for (int ch = 0; ch < 4; ++ch) {
                if (!((sensors >> ch) & 1))
                    continue;
                SampleBlock block;
                // The first byte carries the channel number.
                block.bytes[0] = std::uint8_t(ch);
                block.bytes[5] = 5;
                block.bytes[6] = 150;
                // There are five samples per block. The counter runs on across blocks and
                // channels, so the sine and cosine curves continue, while z stays at 16384.
                for (int i = 0; i < 5; ++i, ++sample)
                    block.setSample(i,
                        TXYZ { std::int16_t(2500 * std::sin(sample * 0.1)),
                            std::int16_t(1500 * std::cos(sample * 0.06)), 16384 });
                blocks.push_back(block);
            }
            f.kabrix->station.queueBlocks(blocks);
        }
    }
    // Clicks Start and lets the acquisition run until the trial ends.
    void Record(QPushButton* start)
    {
        start->click();
        // The debounce handler runs once after the click and before the acquisition ticks.
        f.Form1().Devices()->tick().Entprell_TimerTimer();
        f.RunAcquisition(now);
    }

    t6test::ProgramFixture f;
    int patient = 0;
    int sample = 0;
    std::uint32_t now = 100000;
};

TEST_F(HiddenPlatformWindowsTest, XtYtTrialOfTenSecondsIsSavedThroughTheHiddenAction)
{
    TForm1& w = f.Form1();
    EXPECT_TRUE(w.Actions().IsEnabled("Stavolin_XtYt"));
    EXPECT_FALSE(w.Actions().IsVisible("Stavolin_XtYt"));
    f.state->ProgramSettings.StavlinXtYtSettings.messdauer = 10;
    TForm9& form = *f.program->Form9;
    QByteArray recorded;
    // Execute blocks in the window's modal loop, so the trial is driven from this queued call.
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(f.state->MeasurementType, TypeStavolinXtYt);
        EXPECT_FALSE(form.ui().LMDCheckBox1->isEnabled());
        form.ui().LMDEdit1->setText(QStringLiteral("10"));
        // 10 s at 50 Hz is 500 samples, and at five per block that makes the 100 blocks expected
        // below. The 105 reads leave five to spare.
        Queue(105, 1);
        Record(form.ui().GlassButton1);
        // The stream is copied here, while the window is still open, to compare with what is
        // stored.
        recorded = f.state->DataStreams[0].data();
        form.ui().GlassButton3->click();
        form.close();
    });
    ASSERT_TRUE(w.Actions().Execute("Stavolin_XtYt"));
    EXPECT_EQ(recorded.size(), 100 * kSampleBlockSize);
    const StoredMeasurement m = f.NewestMeasurement();
    EXPECT_EQ(m.Typ, TypeStavolinXtYt);
    ASSERT_EQ(m.TrialCount(), 1);
    // The stored trial holds exactly the bytes the acquisition collected.
    EXPECT_EQ(m.Trials[0].Blocks, recorded);
    EXPECT_EQ(m.Trials[0].HeaderBytes.size(), kTrialHeaderSize);
    // The new row is the patient's newest tile.
    ASSERT_FALSE(f.state->MessHeaders.empty());
    // Index 0 holds the patient's newest tile.
    EXPECT_EQ(f.state->MessHeaders[0].Typ, TypeStavolinXtYt);
}

TEST_F(HiddenPlatformWindowsTest, FourPlotRecordingIsSavedAndTheTwoPlotWindowShows)
{
    TForm1& w = f.Form1();
    f.state->ProgramSettings.Stavlin4fachSettings.messdauer = 10;
    TFormStavo4& four = *f.program->FormStavo4;
    std::array<qsizetype, 4> sizes {};
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &four);
        EXPECT_EQ(f.state->MeasurementType, TypeStavolin4fach);
        // 15 is the mask of all four channels, matching Queue(105, 15).
        EXPECT_EQ(f.state->ActiveChannels, 15);
        // The timer handler is called directly, and the Start button must be enabled after it.
        four.Timer2Proc(nullptr);
        EXPECT_TRUE(four.ui().GlassButton1->isEnabled());
        Queue(105, 15);
        Record(four.ui().GlassButton1);
        for (int p = 0; p < 4; ++p)
            sizes[std::size_t(p)] = f.state->DataStreams[std::size_t(p)].size();
        four.ui().GlassButton5->click();
        four.close();
    });
    ASSERT_TRUE(w.Actions().Execute("Stavolin_4fach"));
    for (qsizetype s : sizes)
        EXPECT_EQ(s, 100 * kSampleBlockSize);
    const StoredMeasurement m = f.NewestMeasurement();
    EXPECT_EQ(m.Typ, TypeStavolin4fach);
    // One trial per plot, each with the 100 blocks of 10 s.
    ASSERT_EQ(m.TrialCount(), 4);
    for (const StoredTrial& t : m.Trials) {
        EXPECT_EQ(t.BlockCount(), 100);
        EXPECT_EQ(t.HeaderBytes.size(), kTrialHeaderSize);
    }

    TFormStavo2& two = *f.program->FormStavo2;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        // shown stays false if another window is modal, and it is checked after Execute returns.
        shown = QApplication::activeModalWidget() == &two;
        EXPECT_EQ(f.state->MeasurementType, TypeStavolin2fach);
        // The two-plot window shows with its first button hidden, so it records nothing.
        EXPECT_TRUE(two.ui().GlassButton1->isHidden());
        two.close();
    });
    ASSERT_TRUE(w.Actions().Execute("Stavolin_2fach"));
    EXPECT_TRUE(shown);
}

} // namespace
