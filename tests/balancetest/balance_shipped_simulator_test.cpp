// The balance test runs its six trials on the live simulator as the program
// ships it (the simulator file beside the sources) with the settings of an
// empty registry: every trial waits for the sway to leave the autostart
// zone, which the simulated lean after each start does. Time runs on a fake
// clock; the simulator generates every sample itself.
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

#include "balancetest/balance_devices.h"
#include "balancetest/balance_settings.h"
#include "balancetest/tform11_balance.h"
#include "platform/common/tick_count.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"
#include "shipped_simulator.h"
#include "test_support.h"
#include "ui_tform11_balance.h"

using namespace t6;
using namespace t6::balance;

TEST(BalanceOnShippedSimulator, SixTrialsRunToTheirEnd)
{
    std::uint32_t now = 50000;
    SetTickSource([&now] { return now; });
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;

    QStringList problems;
    const LiveDeviceConfig config = t6test::ShippedSimulatorConfig(&problems);
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    LiveKabrix kabrix(config);
    LiveSendrix sendrix(config, kDefaultSampleRateIndex);

    AcquisitionState st;
    RegistryStore store(QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg"));
    ReadBalanceSettings(store, st);
    ASSERT_EQ(st.ProgramSettings.autostart_schwelle, 50);
    st.MeasurementType = 103;

    PictureList pictures;
    FakeSoundPlayer sounds;
    QString error;
    ASSERT_TRUE(pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error)) << error.toStdString();
    ASSERT_TRUE(LoadSoundList(sounds, QStringLiteral(T6_BINARY_DIR "/bin/Tremora.wvl.German"), &error))
        << error.toStdString();

    BalanceDevices devices(st, kabrix, sendrix);
    devices.SetPause([](int) {});
    {
        TForm11 window(st, devices, pictures, sounds);
        window.SetPause([](int) {});
        devices.SetWindow(&window);
        window.resize(1100, 800);
        window.show();
        devices.Timer2Timer();
        ASSERT_EQ(devices.Mode(), DeviceMode::Usb);

        for (int trial = 1; trial <= 6; ++trial) {
            QPushButton* start = trial % 2 ? window.ui().GlassButton1 : window.ui().GlassButton3;
            ASSERT_TRUE(start->isEnabled()) << "trial " << trial;
            start->click();
            int ticks = 0;
            for (; window.Running() && ticks < 20 * 15; ++ticks) {
                now += 50;
                devices.Timer1Timer();
            }
            ASSERT_FALSE(window.Running()) << "trial " << trial << " never left the autostart zone";
            EXPECT_LE(ticks, 20 * 14) << trial;
            now += 1000;
            devices.Timer2Timer();
        }
        EXPECT_TRUE(window.Test().TestFinished);
        for (int t = 1; t <= 6; ++t)
            EXPECT_LT(window.Test().ScoreOfTrial(t), 1000) << t;
        devices.SetWindow(nullptr);
    }
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    SetTickSource({});
}
