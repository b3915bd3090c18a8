// The balance test started on the maker's device libraries (built against
// the C interface, playing back a recorded lean): the base station opens and
// a trial runs to its end on the library's blocks. On the simulator the test
// window names it in its title.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "balancetest/balance_program.h"
#include "balancetest/tform11_balance.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/simulator_note.h"
#include "test_device_libraries.h"
#include "test_support.h"
#include "ui_tform11_balance.h"

using namespace t6;
using namespace t6::balance;

namespace {

// A lean well beyond the autostart zone, then steady sway.
std::vector<SampleBlock> Lean(int blocks)
{
    std::vector<SampleBlock> result;
    for (int b = 0; b < blocks; ++b) {
        std::vector<TXYZ> s;
        for (int i = 0; i < 5; ++i)
            s.push_back(TXYZ{std::int16_t(3000 + 40 * ((b + i) % 7)), std::int16_t(2500 - 30 * (b % 5)), 16384});
        result.push_back(MakeSampleBlock(0, 5, s, 200, 0xC4, 0));
    }
    return result;
}

class BalanceProgramDevicesTest : public ::testing::Test {
protected:
    void SetUp() override { SetTickSource([this] { return now; }); }
    void TearDown() override
    {
        program.reset();
        SetTickSource({});
    }
    void Start(const QByteArray& devices)
    {
        env.set(kDevicesEnvironmentVariable, devices);
        options.programDir = QStringLiteral(T6_BINARY_DIR "/bin");
        options.tempDir = dir.path() + "/temp";
        options.store = &store;
        options.screenSize = QSize(1280, 1024);
        options.pause = [](int) {};
        options.show = false;
        program = StartBalanceTest(options);
        ASSERT_TRUE(program->Form1 && program->Form11);
    }

    std::uint32_t now = 50000;
    t6test::ScopedEnv env;
    t6test::TempDir dir;
    t6test::MessageRecorder messages;
    RegistryStore store{QString::fromLatin1(ProgramKey), dir.file("t.reg")};
    BalanceOptions options;
    std::unique_ptr<BalanceProgram> program;
};

}  // namespace

TEST_F(BalanceProgramDevicesTest, TrialRunsOnTheLibrariesBlocks)
{
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path() + "/maker"));
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "KABRIX", dir.file("station.blocks"), Lean(400)));
    Start("library:" + dir.path().toLocal8Bit() + "/maker");
    EXPECT_TRUE(messages.messages.empty());
    BalanceDevices& devices = program->Form1->Devices();
    TForm11& window = *program->Form11;
    EXPECT_FALSE(window.windowTitle().endsWith(SimulatorTitleNote()));
    window.SetPause([](int) {});
    window.resize(1100, 800);
    window.show();
    devices.Timer2Timer();
    ASSERT_EQ(devices.Mode(), DeviceMode::Usb);

    ASSERT_TRUE(window.ui().GlassButton1->isEnabled());
    window.ui().GlassButton1->click();
    int ticks = 0;
    for (; window.Running() && ticks < 20 * 15; ++ticks) {
        now += 50;
        devices.Timer1Timer();
    }
    EXPECT_FALSE(window.Running());
    // Scored, and the right leg's second trial is next.
    EXPECT_EQ(window.Test().TrialIndex(), 2);
    EXPECT_TRUE(window.Test().ScoreShown(1));
    EXPECT_GT(window.Test().ScoreOfTrial(1), 0);
    EXPECT_TRUE(messages.messages.empty());
    window.hide();
}

// A call of the library that stalls ends the running stance, and the
// balance test throws it away: the time reads 0, the same trial is started
// again with Start, and the box says exactly that (nothing of it is kept).
TEST_F(BalanceProgramDevicesTest, StalledCallThrowsTheStanceAwayAndTheBoxSaysItIsMeasuredAgain)
{
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path() + "/maker"));
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "KABRIX", dir.file("station.blocks"), Lean(400)));
    Start("library:" + dir.path().toLocal8Bit() + "/maker");
    BalanceDevices& devices = program->Form1->Devices();
    TForm11& window = *program->Form11;
    window.SetPause([](int) {});
    window.resize(1100, 800);
    window.show();
    devices.Timer2Timer();
    ASSERT_TRUE(window.ui().GlassButton1->isEnabled());
    window.ui().GlassButton1->click();
    int ticks = 0;
    for (; window.Running() && ticks < 20 * 15; ++ticks) {
        if (ticks == 40)
            env.set("T6_TESTDEV_SLEEP_MS", "1100");
        now += 50;
        devices.Timer1Timer();
    }
    env.unset("T6_TESTDEV_SLEEP_MS");
    EXPECT_EQ(ticks, 41) << "the stance ended at the poll that stalled";
    EXPECT_FALSE(window.Running());
    EXPECT_EQ(window.Test().TrialIndex(), 1);
    EXPECT_FALSE(window.Test().ScoreShown(1));
    EXPECT_EQ(window.ui().LMDLabel1->text(), QStringLiteral("0"));
    EXPECT_TRUE(window.ui().GlassButton1->isEnabled()) << "the same trial is started again";
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("nicht geantwortet; die Messung wurde deshalb angehalten")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dieser Durchgang wird nicht gewertet und muss noch einmal gemessen "
                                             "werden: drücken Sie dafür wieder „Start“.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Was bis dahin"))) << text.toStdString();
    window.hide();
}

TEST_F(BalanceProgramDevicesTest, TestWindowNamesTheSimulator)
{
    Start("simulator");
    EXPECT_TRUE(program->Form11->windowTitle().endsWith(SimulatorTitleNote()))
        << program->Form11->windowTitle().toStdString();
}
