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

#include "platform/common/tick_count.h"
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
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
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
        {"missing file",
         [](const QString& folder) { ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder, QString(), QString())); },
         "libkabrix.so", "nicht vorhanden"},
        {"text file", textFile, "libkabrix.so", "keine Programmbibliothek"},
        {"other processor", otherMachine, "libsendrix.so", "für einen anderen Prozessor gebaut"},
        {"operation missing",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder, QStringLiteral("t6_testdev_kabrix_no_inport")));
         },
         "libkabrix.so", "fehlt die Funktion \"GetIN_PORT\""},
        {"later interface version",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(
                 folder, QStringLiteral("t6_testdev_kabrix"), QStringLiteral("t6_testdev_sendrix_future")));
         },
         "libsendrix.so", "für die Fassung 3 der Geräteschnittstelle gebaut"},
        {"a library it needs missing",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(
                 folder, QStringLiteral("t6_testdev_kabrix"), QStringLiteral("t6_testdev_sendrix_needs_helper")));
         },
         "libsendrix.so", "sie braucht die Programmbibliothek \"libt6_testdev_helper.so\", die auf diesem Rechner"},
        {"module library broken, station library fine",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             QFile f(folder + "/libsendrix.so");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("kaputt");
             f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
         },
         "libsendrix.so", "keine Programmbibliothek"},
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
            EXPECT_FALSE(text.contains(QStringLiteral("cannot"))) << "the loader's English text";
        }
    }
}

// Faulty counts from GetValues, read into the programs' own receive buffer
// while the clock goes on by the poll interval: only the blocks the library
// wrote and its sensors can have sampled reach the caller, never a zero or
// an earlier block, and each fault is named once.
TEST(DeviceLibraries, FaultyCountsPassOnlyTheBlocksTheLibraryWrote)
{
    struct Case {
        const char* fault;
        const char* says;  // empty: no message
        bool allBlocks;    // exactly the recorded blocks arrive
    };
    const Case cases[] = {
        {"", "", true},
        {"overclaim", "65535 Byte", true},
        {"partial", "keine ganzen Messblöcke", true},
        {"repeat", "Nur die glaubhaften Messblöcke", false},
    };
    std::uint32_t now = 5000;
    SetTickSource([&now] { return now; });
    const std::vector<SampleBlock> recorded = Recorded(0, 12, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        t6test::TempDir dir;
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
        ASSERT_TRUE(t6test::PlayBackBlocks("KABRIX", dir.file("k.blocks"), recorded));
        qputenv("T6_TESTDEV_FAULT", c.fault);
        DeviceBackend b = Libraries(dir.path());
        ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
        t6test::MessageRecorder messages;
        Kabrix& k = *b.kabrix;
        std::uint8_t radio = 0, wired = 0;
        std::array<std::uint8_t, 4> battery{}, rssi{};
        DeviceTextTable t1{}, t2{}, t3{};
        k.GetChannels(0, radio, wired, battery, rssi, t1, t2, t3);
        k.SetOptions(0, 3, 16, 3);  // 100 Hz: one block of 5 samples per poll
        k.StartMeasurement(0);

        // The buffer of the acquisition tick, filled with what an earlier
        // poll could have left.
        std::vector<std::uint8_t> buffer(kReceiveBufferSize, 0x5A);
        QByteArray got;
        for (int poll = 0; poll < 40; ++poll) {
            now += 50;
            std::uint16_t count = 0;
            k.GetValues(0, buffer.data(), buffer.size(), count);
            ASSERT_EQ(count % kSampleBlockSize, 0u);
            got.append(reinterpret_cast<const char*>(buffer.data()), count);
        }
        qunsetenv("T6_TESTDEV_FAULT");
        if (c.allBlocks) {
            EXPECT_EQ(got, BlockBytes(recorded));
        } else {
            // Never more than the sensor's samples in the 2 s of polls at
            // half as much again as its rate (after a start allowance of a
            // quarter second and two blocks), of the 600 blocks written; and
            // nothing but the recorded blocks.
            EXPECT_LE(got.size() / kSampleBlockSize, (100 / 4 + 2 * 5 + 150 * 2) / 5);
            for (qsizetype at = 0; at < got.size(); at += kSampleBlockSize)
                EXPECT_TRUE(BlockBytes(recorded).contains(got.mid(at, kSampleBlockSize)));
        }
        // Named once, after the read returned.
        QCoreApplication::processEvents();
        if (*c.says == 0) {
            EXPECT_TRUE(messages.messages.empty());
            continue;
        }
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
        EXPECT_TRUE(messages.messages[0].text.contains(QDir(dir.path()).filePath("libkabrix.so")));
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.says))) << messages.messages[0].text.toStdString();
    }
    SetTickSource({});
}

// One library alone serves its kind of device; a note names the kind that is
// missing. Neither library there is an error as before.
TEST(DeviceLibraries, OneLibraryAloneIsUsedAndTheMissingKindNamed)
{
    struct Case {
        const char* what;
        const char* kabrix;
        const char* sendrix;
        int stations, modules;
        const char* says;
    };
    const Case cases[] = {
        {"platform only", "t6_testdev_kabrix", "", 1, 0, "das Sitzsystem, der Dovrana-Trainer"},
        {"seat system only", "", "t6_testdev_sendrix", 0, 1, "die Plattform (Stavolin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t6test::TempDir dir;
        const QString folder = dir.path() + "/maker";
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(folder, QString::fromUtf8(c.kabrix), QString::fromUtf8(c.sendrix)));
        for (const QString& setting : {QStringLiteral("library:") + folder, QString()}) {
            t6test::MessageRecorder messages;
            qputenv(kDevicesEnvironmentVariable, setting.toLocal8Bit());
            DeviceBackend b = OpenProgramDeviceBackend(QString(), folder, 4);
            qunsetenv(kDevicesEnvironmentVariable);
            EXPECT_FALSE(b.simulated);
            EXPECT_FALSE(b.withoutDevices);
            EXPECT_EQ(b.kabrix->GetDeviceCount(), c.stations);
            EXPECT_EQ(b.sendrix->GetDeviceCount(), c.modules);
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
            EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.says)))
                << messages.messages[0].text.toStdString();
        }
    }
}

// A folder that others may write, a library file that others may write and
// a relative folder are refused, as a misspelt choice is: a German message,
// no devices, no library loaded.
TEST(DeviceLibraries, UnsafePlacesAndMisspeltChoicesGiveNoDevices)
{
    struct Case {
        const char* what;
        std::function<QString(const QString& folder)> prepare;  // gives the choice text
        const char* says;
    };
    const auto writable = [](QFile::Permissions extra, bool onFolder) {
        return [extra, onFolder](const QString& folder) {
            EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
            const QString target = onFolder ? folder : folder + "/libsendrix.so";
            QFile::setPermissions(target, QFile::permissions(target) | extra);
            return QStringLiteral("library:") + folder;
        };
    };
    const Case cases[] = {
        {"folder open to everyone", writable(QFile::WriteOther, true), "Der Ordner der Gerätebibliotheken"},
        {"folder open to the group", writable(QFile::WriteGroup, true), "chmod go-w"},
        {"library open to the group", writable(QFile::WriteGroup, false), "libsendrix.so\" darf auch von anderen"},
        {"relative folder",
         [](const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             return QStringLiteral("library:maker");
         },
         "kein vollständiger Pfad"},
        {"misspelt choice",
         [](const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             return QStringLiteral("libary:") + folder;
         },
         "ist unbekannt. Möglich sind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t6test::TempDir dir;
        const QString folder = dir.path() + "/maker";
        const QString choice = c.prepare(folder);
        t6test::MessageRecorder messages;
        // The relative folder would be found from the working folder.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        qputenv(kDevicesEnvironmentVariable, choice.toLocal8Bit());
        DeviceBackend b = OpenProgramDeviceBackend(QString(), QStringLiteral("/nowhere"), 4);
        qunsetenv(kDevicesEnvironmentVariable);
        QDir::setCurrent(cwd);
        EXPECT_TRUE(b.withoutDevices);
        EXPECT_FALSE(b.simulated);
        EXPECT_EQ(b.kabrix->GetDeviceCount(), 0);
        EXPECT_EQ(b.sendrix->GetDeviceCount(), 0);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.says))) << messages.messages[0].text.toStdString();
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("ohne Geräte")));
    }
}
