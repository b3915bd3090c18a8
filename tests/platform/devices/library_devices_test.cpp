// The maker's device libraries through the loader: libraries built against
// the C interface (tests/support) are found, loaded and played back; those
// that cannot be used are named in a message and leave no devices, never the
// simulator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/devices/device_backend.h"
#include "platform/devices/sample_blocks.h"
#include "test_device_libraries.h"
#include "test_support.h"

using namespace t6;

namespace {

std::vector<SampleBlock> Recorded(std::uint8_t channel, int n, int count)
{
    std::vector<SampleBlock> blocks;
    for (int b = 0; b < n; ++b) {
        std::vector<TXYZ> samples;
        for (int i = 0; i < count; ++i)
            samples.push_back(TXYZ{std::int16_t(100 * b + i), std::int16_t(-50 * b - i), 16384});
        blocks.push_back(MakeSampleBlock(channel, std::uint8_t(count), samples, 190, 0xC0, 0));
    }
    return blocks;
}

DeviceBackend Libraries(const QString& folder)
{
    return CreateDeviceBackend(ParseDeviceBackend(QStringLiteral("library:") + folder), QStringLiteral("/nowhere"), 4);
}

}  // namespace

// Both libraries loaded with a handle each: the station and the module answer
// from their own library and hand over exactly the recorded blocks.
TEST(DeviceLibraries, LoadedLibrariesPlayBackTheRecordedBlocks)
{
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
    const std::vector<SampleBlock> station = Recorded(0, 3, 5);
    const std::vector<SampleBlock> module = Recorded(0, 2, 3);
    ASSERT_TRUE(t6test::PlayBackBlocks("KABRIX", dir.file("k.blocks"), station));
    ASSERT_TRUE(t6test::PlayBackBlocks("SENDRIX", dir.file("s.blocks"), module));
    qputenv("T6_TESTDEV_SERIAL", "SRXE0042");

    DeviceBackend b = Libraries(dir.path());
    ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
    EXPECT_FALSE(b.simulated);
    Kabrix& k = *b.kabrix;
    Sendrix& s = *b.sendrix;

    EXPECT_EQ(k.GetDeviceCount(), 1);
    EXPECT_EQ(k.OpenDevice(0), 0);
    EXPECT_EQ(k.GetDeviceCountRepeat(), 1);
    std::uint8_t fw[8] = {};
    k.GetFWBasis(0, fw, sizeof fw);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(fw), 8), "TESTLIB1");
    std::uint8_t radio = 9, wired = 9;
    std::array<std::uint8_t, 4> battery{}, rssi{};
    DeviceTextTable t1{}, t2{}, t3{};
    k.GetChannels(0, radio, wired, battery, rssi, t1, t2, t3);
    EXPECT_EQ(radio, 0);
    EXPECT_EQ(wired, 1);
    EXPECT_EQ(battery[3], 200);
    EXPECT_EQ(QByteArray(t1[0].data(), 8), "WS000001");

    // The module's GetChannels comes from the other library.
    std::uint8_t channels = 0, countB = 9, modBattery = 0, modRssi = 0;
    s.GetChannels(0, channels, countB, modBattery, modRssi, t1, t2, t3);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(modBattery, 180);
    EXPECT_EQ(QByteArray(t1[0].data(), 8), "RS000001");
    char serial[5];
    std::uint32_t chip = 0;
    s.GetDeviceSerial(0, serial, sizeof serial, chip);
    EXPECT_EQ(QByteArray(serial, 5), "SRXE0");  // held to the caller's length
    char full[32];
    s.GetDeviceSerial(0, full, sizeof full, chip);
    EXPECT_STREQ(full, "SRXE0042");
    qunsetenv("T6_TESTDEV_SERIAL");

    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    for (auto* pair : {&station, &module}) {
        const bool isStation = pair == &station;
        isStation ? k.StartMeasurement(0) : s.StartMeasurement(0);
        QByteArray got;
        for (int call = 0; call < 10; ++call) {
            std::uint16_t count = 0;
            isStation ? k.GetValues(0, buffer.data(), buffer.size(), count)
                      : s.GetValues(0, buffer.data(), buffer.size(), count);
            got.append(reinterpret_cast<const char*>(buffer.data()), count);
        }
        EXPECT_EQ(got, BlockBytes(*pair));
    }
}

// Libraries beside the program are used without being named; an explicit
// simulator choice still wins over them.
TEST(DeviceLibraries, LibrariesBesideTheProgramAreChosenByDefault)
{
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
    DeviceBackend beside = CreateDeviceBackend(ParseDeviceBackend(QString()), dir.path(), 4);
    EXPECT_TRUE(beside.errors.isEmpty());
    EXPECT_FALSE(beside.simulated);
    EXPECT_EQ(beside.kabrix->GetDeviceCount(), 1);
    EXPECT_EQ(beside.sendrix->GetDeviceCount(), 1);

    DeviceBackend sim = CreateDeviceBackend(ParseDeviceBackend(QStringLiteral("simulator")), dir.path(), 4);
    EXPECT_TRUE(sim.simulated);
}

// Libraries that cannot be used: each gives a message naming the file (and
// the missing operation), the program has no devices and no simulator.
TEST(DeviceLibraries, UnusableLibrariesAreNamedAndLeaveNoDevices)
{
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> prepare;
        const char* file;
        const char* says;
    };
    const auto textFile = [](const QString& folder) {
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder));
        QFile::remove(folder + "/libkabrix.so");
        QFile f(folder + "/libkabrix.so");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dies ist keine Bibliothek.\n");
    };
    // The same library, marked as built for another processor (ARM 64).
    const auto otherMachine = [](const QString& folder) {
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder));
        QFile f(folder + "/libsendrix.so");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(18));  // e_machine
        f.write(QByteArray("\xB7\x00", 2));
    };
    const Case cases[] = {
        {"missing file", [](const QString& folder) { QDir().mkpath(folder); }, "libkabrix.so", "nicht vorhanden"},
        {"text file", textFile, "libkabrix.so", "keine Programmbibliothek"},
        {"other processor", otherMachine, "libsendrix.so", "für einen anderen Prozessor gebaut"},
        {"operation missing",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder, QStringLiteral("t6_testdev_kabrix_no_inport")));
         },
         "libkabrix.so", "fehlt die Funktion \"GetIN_PORT\""},
        {"module library missing",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             QFile::remove(folder + "/libsendrix.so");
         },
         "libsendrix.so", "nicht vorhanden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t6test::TempDir dir;
        const QString folder = dir.path() + "/program";
        c.prepare(folder);
        // Named as a folder, and found beside the program: the same answer.
        for (const QString& setting : {QStringLiteral("library:") + folder, QString()}) {
            if (setting.isEmpty() && !QFileInfo::exists(folder + "/libkabrix.so")
                && !QFileInfo::exists(folder + "/libsendrix.so"))
                continue;  // nothing beside the program: the simulator, rightly
            t6test::MessageRecorder messages;
            qputenv(kDevicesEnvironmentVariable, setting.toLocal8Bit());
            DeviceBackend b = OpenProgramDeviceBackend(QString(), folder, 4);
            qunsetenv(kDevicesEnvironmentVariable);
            EXPECT_FALSE(b.simulated);
            ASSERT_TRUE(b.kabrix && b.sendrix);
            EXPECT_EQ(b.kabrix->GetDeviceCount(), 0);
            EXPECT_EQ(b.sendrix->GetDeviceCount(), 0);
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
            const QString text = messages.messages[0].text;
            EXPECT_TRUE(text.contains(QDir(folder).filePath(QLatin1String(c.file)))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("ohne Geräte"))) << text.toStdString();
        }
    }
}

// GetValues that claims more bytes than the caller's buffer holds: the
// caller gets its buffer's worth and not a byte beyond, and one message.
TEST(DeviceLibraries, ACountBeyondTheBufferIsHeldToItAndNamedOnce)
{
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path(), QStringLiteral("t6_testdev_kabrix_overclaim")));
    ASSERT_TRUE(t6test::PlayBackBlocks("KABRIX", dir.file("k.blocks"), Recorded(0, 4, 5)));
    DeviceBackend b = Libraries(dir.path());
    ASSERT_TRUE(b.errors.isEmpty());
    t6test::MessageRecorder messages;
    b.kabrix->StartMeasurement(0);

    constexpr std::size_t kSmall = 400;
    std::vector<std::uint8_t> buffer(kSmall + 64, 0xAB);
    for (int call = 0; call < 3; ++call) {
        std::uint16_t count = 0;
        b.kabrix->GetValues(0, buffer.data(), kSmall, count);
        EXPECT_EQ(count, kSmall);
        for (std::size_t i = kSmall; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xAB) << i;
        // The block of this call arrived intact at the start of the buffer.
        EXPECT_EQ(SampleBlock::FromBytes(QByteArrayView(buffer.data(), kSampleBlockSize))->Sample(0).X, 100 * call);
    }
    // Named once, after the read returned.
    EXPECT_TRUE(messages.messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QDir(dir.path()).filePath("libkabrix.so")));
    EXPECT_TRUE(messages.messages[0].text.contains("65535"));

    // A full receive buffer holds any 16-bit count.
    std::vector<std::uint8_t> full(kReceiveBufferSize);
    std::uint16_t count = 0;
    b.kabrix->GetValues(0, full.data(), full.size(), count);
    EXPECT_EQ(count, 65535);
}
