// The seat windows that score a movement (sideways, circles) score it on the
// live simulator as the program ships it: the simulator file beside the
// sources and the settings of an empty registry. Time runs on a fake clock;
// the simulator generates every sample itself.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/device_timers.h"
#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "measure/seat/seat_window.h"
#include "measurement_services.h"
#include "null_main_ui.h"
#include "platform/common/tick_count.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"
#include "platform/media/picture_list.h"
#include "platform/registry/registry_store.h"
#include "shipped_simulator.h"
#include "test_database.h"
#include "test_support.h"
#include "ui_seat_window.h"

using namespace t6;

namespace {

class SeatShippedSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTickSource([this] { return now; });
        ASSERT_TRUE(t6test::CreateSeededDataModule(dm, tmp.path(), QStringLiteral(R"(
                insert into PATIENTEN (COUNTER, NAME, VORNAME) values (5, 'Muster', 'Erika');
                commit;)")));
        QStringList problems;
        const LiveDeviceConfig config = t6test::ShippedSimulatorConfig(&problems);
        ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        LoadSettings(store, st); // the settings of a first start
        st.CurrentPatient = 5;
        kabrix = std::make_unique<LiveKabrix>(config);
        sendrix = std::make_unique<LiveSendrix>(config, st.ProgramSettings.SamplerateIndex);

        t6test::WireTestServices(services.Base, st, timers, store, dm, pictures);
        services.Radio = sendrix.get();
        link = std::make_unique<DeviceLink>(st, *kabrix, *sendrix, windows, deviceUi);
        link->SetPause([](int) {});
        tick = std::make_unique<AcquisitionTick>(st, *kabrix, *sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    }
    void TearDown() override
    {
        form.reset();
        SetTickSource({});
    }

    // Opens the window, records one trial of its default measuring time and
    // returns the score it shows.
    template <typename W> int ShownScore()
    {
        form = std::make_unique<W>(services);
        windows.Register(form->Member().Type, form.get());
        form->resize(1020, 790);
        link->Timer2Timer(&timers.Timer2);
        PrepareSeatLaunch(*form, st, QStringLiteral("Erika Muster"));
        form->show();
        link->Timer2Timer(&timers.Timer2);
        EXPECT_TRUE(form->ui().GlassButton1->isEnabled());
        form->ui().GlassButton1->click();
        tick->Entprell_TimerTimer();
        EXPECT_TRUE(timers.Timer1.isActive());
        const int seconds = SeatDuration(st.ProgramSettings, form->Member().Type);
        for (int n = 0; timers.Timer1.isActive() && n < 20 * (seconds + 5); ++n) {
            now += 50;
            tick->Timer1Timer(&timers.Timer1);
        }
        EXPECT_FALSE(timers.Timer1.isActive()) << "the trial never ended";
        EXPECT_TRUE(messages.messages.empty());
        return form->ui().LMDLabel11->text().toInt();
    }

    std::uint32_t now = 100000;
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    TDM1 dm;
    AcquisitionState st;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    std::unique_ptr<LiveKabrix> kabrix;
    std::unique_ptr<LiveSendrix> sendrix;
    MeasurementWindows windows;
    t6test::NullMainUi deviceUi;
    DeviceTimers timers;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<AcquisitionTick> tick;
    PictureList pictures;
    SeatServices services;
    std::unique_ptr<SeatWindow> form;
};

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

} // namespace
