// The windows that wait for the patient (the cybernetics test for the sway
// to leave the autostart zone, the stance/step series for the plate's
// switch) run to their end on the live simulator as the program ships it:
// the simulator file beside the sources, the settings of an empty registry.
// Time runs on a fake clock; the simulator generates every sample itself.
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/data/tdm1.h"
#include "core/records/type_codes.h"
#include "core/settings/settings.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "measure/platform/tform11.h"
#include "measure/platform/tssmform.h"
#include "measurement_services.h"
#include "platform/common/tick_count.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "platform_window_fixture.h"
#include "shipped_simulator.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_tform11.h"
#include "ui_tssmform.h"

using namespace t6;

namespace {

// Runs the real LiveKabrix and LiveSendrix on the shipped simulator config. Unlike
// PlatformWindowFixture, it seeds a device row and takes its settings from an empty registry
// instead of setting them by hand.
class ShippedSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        // The device name 'Platte' matches the Geraet set below for both measurements.
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, SKT, DSVG) values (30001, 'Platte', 0, 0, 1, 1);
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));
        QStringList problems;
        const LiveDeviceConfig config = t6test::ShippedSimulatorConfig(&problems);
        // Any problem found in the shipped config aborts SetUp, and every problem is printed one
        // per line.
        ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        kabrix = std::make_unique<LiveKabrix>(config);
        // The radio side starts with the default sample-rate index, the same one a first start
        // uses.
        sendrix = std::make_unique<LiveSendrix>(config, kDefaultSampleRateIndex);
        // Device 0 must open with result 0, or SetUp stops.
        ASSERT_EQ(kabrix->OpenDevice(0), 0);

        // The settings of a first start; only the platform model is chosen.
        LoadSettings(store, st);
        // Guards what the cybernetics test relies on: a first start's autostart threshold is 50.
        ASSERT_EQ(st.ProgramSettings.autostart_schwelle, 50);
        st.ProgramSettings.StavlinSKTSettings.Geraet = QStringLiteral("Platte");
        st.ProgramSettings.StavlinSSMSettings.Geraet = QStringLiteral("Platte");
        st.DEVOnline = true;
        // The sensor counts come from the simulator config, so the acquisition expects exactly the
        // sensors the simulator generates.
        st.WiredSensorCount = static_cast<std::uint8_t>(config.wiredSensors);
        st.RadioSensorCount = static_cast<std::uint8_t>(config.radioSensors);
        st.CurrentPatient = 5;

        t6test::WireTestServices(services, st, timers, store, dm, pictures);
        services.Station = kabrix.get();
        services.Radio = sendrix.get();
        services.Sounds = &sounds;
        t6test::LoadEmptySounds(sounds);
        tick = std::make_unique<AcquisitionTick>(st, *kabrix, *sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    void TearDown() override { SetTickSource({}); }

    void Tick()
    {
        now += 50;
        tick->Timer1Timer(&timers.Timer1);
    }
    // Acquisition ticks while the acquisition runs; returns their number.
    int RunTicks(int max)
    {
        int n = 0;
        for (; timers.Timer1.isActive() && n < max; ++n)
            Tick();
        // The returned count lets a test bound how long a trial took: n ticks of 50 on the fake
        // clock.
        return n;
    }
    void Press(QPushButton* b)
    {
        // A click on a disabled button would do nothing, so the button must be enabled, and it is
        // named if it is not.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
        // The debounce timer's handler runs right after each click.
        tick->Entprell_TimerTimer();
    }
    StoredMeasurement OnlyRow() { return t6test::OnlyStoredRow(dm); }

    std::uint32_t now = 100000;
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    std::unique_ptr<LiveKabrix> kabrix;
    std::unique_ptr<LiveSendrix> sendrix;
    MeasurementWindows windows;
    DeviceTimers timers;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    FakeSoundPlayer sounds;
    MeasurementServices services;
};

TEST_F(ShippedSimulatorTest, CyberneticsTestRunsItsTwentyTrials)
{
    int draw = 0;
    // The draw callback returns 0, 1, 0, 1 and so on, so the trial order is the same on every run.
    TForm11 form(services, [&draw] { return draw++ % 2; });
    windows.Register(TypeStavolinSKT, &form);
    form.resize(1020, 768);
    st.MeasurementType = TypeStavolinSKT;
    form.show();
    form.Timer2Proc(&timers.Timer2);
    tick->Entprell_TimerTimer();

    Press(form.ui().GlassButton1);
    for (int trial = 1; trial <= 20; ++trial) {
        // Between trials the clock moves 1000 at a time, for at most twelve steps, with Timer2Proc
        // called each time until the window restarts the acquisition. A trial that never starts
        // fails with its number.
        for (int s = 0; s < 12 && !timers.Timer1.isActive(); ++s) {
            now += 1000;
            form.Timer2Proc(&timers.Timer2);
        }
        ASSERT_TRUE(timers.Timer1.isActive()) << "trial " << trial << " did not start";
        // The lean after the start leaves the zone within a few seconds;
        // ten seconds of samples follow.
        const int ticks = RunTicks(20 * 15);
        ASSERT_FALSE(timers.Timer1.isActive()) << "trial " << trial << " never left the autostart zone";
        EXPECT_LE(ticks, 20 * 14) << trial;
        // A debounce pass after each trial, just as after the first press.
        tick->Entprell_TimerTimer();
    }
    ASSERT_TRUE(form.Test().TestComplete);
    for (int s = 1; s <= 20; ++s) {
        // Streams and point counts are indexed by trial from 1 to 20. Each stream must hold at
        // least 100 blocks and fewer than 1000 points.
        EXPECT_GE(st.DataStreams[s].size(), 100 * static_cast<qsizetype>(kSampleBlockSize)) << s;
        EXPECT_LT(st.TrialPoints[s], 1000) << s;
    }
    // This press must store the series: OnlyRow then needs exactly one row holding all 20 trials.
    Press(form.ui().GlassButton5);
    EXPECT_EQ(OnlyRow().TrialCount(), 20);
    // The streamed message is evaluated only when the expectation fails, so front() is called only
    // when the list is not empty.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
}

TEST_F(ShippedSimulatorTest, StanceStepSeriesRunsItsTenTrials)
{
    TSSMForm form(services);
    windows.Register(TypeStavolinSSM, &form);
    form.resize(1020, 768);
    st.MeasurementType = TypeStavolinSSM;
    // The slots are emptied before show, so the series starts with no earlier data.
    st.ClearStreams();
    form.show();
    form.Timer2Proc(&timers.Timer2);
    ASSERT_TRUE(form.ui().GlassButton1->isEnabled());

    // Starts through the handler directly, followed by the same debounce pass as after a click.
    form.LMDButton1Click();
    tick->Entprell_TimerTimer();
    // Ten trials of the default measuring time, each after three presses
    // of the plate's switch.
    const int seconds = st.ProgramSettings.StavlinSSMSettings.messdauer;
    // Each trial gets 20 ticks per second for the measuring time plus five seconds for the switch
    // presses, times ten trials. For a measuring time of 10, that is 10 × 20 × 15 = 3000 ticks.
    RunTicks(10 * 20 * (seconds + 5));
    ASSERT_FALSE(timers.Timer1.isActive()) << "the series stopped at trial " << st.TrialIndex;
    // An enabled GlassButton3 shows that every trial was taken; the click after it stores the row.
    ASSERT_TRUE(form.ui().GlassButton3->isEnabled()) << "not every trial was done";

    form.ui().GlassButton3->click();
    const StoredMeasurement row = OnlyRow();
    ASSERT_EQ(row.TrialCount(), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_GE(row.Trials[k].BlockCount(), seconds * 10) << k + 1;
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
}

} // namespace
