// The maker's device libraries through the loader: libraries built against
// the C interface (tests/support) are found, loaded and played back; those
// that cannot be used are named in a message and leave no devices, never the
// simulator.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/common/messages.h"
#include "platform/common/tick_count.h"
#include "platform/devices/device_backend.h"
#include "platform/devices/library_watch.h"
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
    t6test::ScopedEnv env;
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "KABRIX", dir.file("k.blocks"), station));
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "SENDRIX", dir.file("s.blocks"), module));
    env.set("T6_TESTDEV_SERIAL", "SRXE0042");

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
    env.unset("T6_TESTDEV_SERIAL");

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
         "libkabrix.so", "fehlt die Funktion „GetIN_PORT“"},
        {"later interface version",
         [](const QString& folder) {
             // Alone, so that no other library's constructors run.
             ASSERT_TRUE(
                 t6test::InstallTestDeviceLibraries(folder, QString(), QStringLiteral("t6_testdev_sendrix_future")));
         },
         "libsendrix.so", "für die Fassung 3 der Geräteschnittstelle gebaut"},
        {"a library it needs missing",
         [](const QString& folder) {
             ASSERT_TRUE(t6test::InstallTestDeviceLibraries(
                 folder, QStringLiteral("t6_testdev_kabrix"), QStringLiteral("t6_testdev_sendrix_needs_helper")));
         },
         "libsendrix.so", "sie braucht die Programmbibliothek „libt6_testdev_helper.so“, die auf diesem Rechner"},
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
        // A library refused for its version is refused from its file: none
        // of its code runs.
        const QString constructed = dir.file("constructed");
        t6test::ScopedEnv env("T6_TESTDEV_CONSTRUCTED", QFile::encodeName(constructed));
        // Named as a folder, and found beside the program: the same answer.
        for (const QString& setting : {QStringLiteral("library:") + folder, QString()}) {
            if (setting.isEmpty() && !QFileInfo::exists(folder + "/libkabrix.so")
                && !QFileInfo::exists(folder + "/libsendrix.so"))
                continue;  // nothing beside the program: the simulator, rightly
            t6test::MessageRecorder messages;
            env.set(kDevicesEnvironmentVariable, setting.toLocal8Bit());
            DeviceBackend b = OpenProgramDeviceBackend(QString(), folder, 4);
            env.unset(kDevicesEnvironmentVariable);
            EXPECT_FALSE(b.simulated);
            ASSERT_TRUE(b.kabrix && b.sendrix);
            EXPECT_EQ(b.kabrix->GetDeviceCount(), 0);
            EXPECT_EQ(b.sendrix->GetDeviceCount(), 0);
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
            const QString text = messages.messages[0].text;
            EXPECT_TRUE(text.contains(QDir(folder).filePath(QLatin1String(c.file)))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("ohne Geräte"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("cannot"))) << "the loader's English text";
        }
        env.unset("T6_TESTDEV_CONSTRUCTED");
        if (QString::fromUtf8(c.what) == "later interface version") {
            EXPECT_FALSE(QFileInfo::exists(constructed)) << "the refused library's constructors ran";
        }
    }
}

// A library without a version mark is one of version 1 and is used.
TEST(DeviceLibraries, LibraryWithoutVersionMarkIsVersionOne)
{
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path(), QStringLiteral("t6_testdev_kabrix_unmarked")));
    DeviceBackend b = Libraries(dir.path());
    EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
    EXPECT_EQ(b.kabrix->GetDeviceCount(), 1);
}

// Faulty counts from GetValues, read into the programs' own receive buffer
// while the clock goes on by the poll interval: only the blocks the library
// wrote and its sensors can have sampled reach the caller, never a zero or
// an earlier block. The fault is said once, when the trial ends, in the
// practice's words (how much of the trial is lost, that it can be saved,
// whose software is at fault); the file and the bytes go to the log.
TEST(DeviceLibraries, FaultyCountsPassOnlyTheBlocksTheLibraryWrote)
{
    struct Case {
        const char* fault;
        const char* says;  // empty: no message
        bool allBlocks;    // exactly the recorded blocks arrive
    };
    const Case cases[] = {
        {"", "", true},
        {"overclaim", "mehr Messdaten angekündigt, als sie geliefert hat; verloren ging dabei nichts", true},
        {"partial", "mehr Messdaten angekündigt", true},
        {"repeat", "der Messung fehlen dadurch", false},
    };
    std::uint32_t now = 5000;
    SetTickSource([&now] { return now; });
    const std::vector<SampleBlock> recorded = Recorded(0, 12, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        t6test::TempDir dir;
        ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
        t6test::ScopedEnv env;
        ASSERT_TRUE(t6test::PlayBackBlocks(env, "KABRIX", dir.file("k.blocks"), recorded));
        env.set("T6_TESTDEV_FAULT", c.fault);
        DeviceBackend b = Libraries(dir.path());
        ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
        t6test::MessageRecorder messages;
        Kabrix& k = *b.kabrix;
        std::uint8_t radio = 0, wired = 0;
        std::array<std::uint8_t, 4> battery{}, rssi{};
        DeviceTextTable t1{}, t2{}, t3{};
        k.GetChannels(0, radio, wired, battery, rssi, t1, t2, t3);
        k.SetOptions(0, 3, 16, 3);  // 100 Hz: one block of 5 samples per poll
        // Two trials: each says its fault once.
        for (int trial = 0; trial < 2; ++trial) {
            SCOPED_TRACE(trial);
            k.StartMeasurement(0);
            // The buffer of the acquisition tick, filled with what an
            // earlier poll could have left.
            std::vector<std::uint8_t> buffer(kReceiveBufferSize, 0x5A);
            QByteArray got;
            for (int poll = 0; poll < 40; ++poll) {
                now += 50;
                std::uint16_t count = 0;
                k.GetValues(0, buffer.data(), buffer.size(), count);
                ASSERT_EQ(count % kSampleBlockSize, 0u);
                got.append(reinterpret_cast<const char*>(buffer.data()), count);
            }
            if (c.allBlocks) {
                EXPECT_EQ(got, BlockBytes(recorded));
            } else {
                // Never more than the sensor's samples in the 2 s of polls
                // at half as much again as its rate (after a start allowance
                // of a quarter second and two blocks), of the 600 blocks
                // written; and nothing but the recorded blocks.
                EXPECT_LE(got.size() / kSampleBlockSize, (100 / 4 + 2 * 5 + 150 * 2) / 5);
                for (qsizetype at = 0; at < got.size(); at += kSampleBlockSize)
                    EXPECT_TRUE(BlockBytes(recorded).contains(got.mid(at, kSampleBlockSize)));
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(messages.messages.empty()) << "said before the trial ended";
            k.StopMeasurement(0);
            QCoreApplication::processEvents();
            if (*c.says == 0) {
                EXPECT_TRUE(messages.messages.empty());
                continue;
            }
            ASSERT_EQ(messages.messages.size(), 1u);
            const QString text = messages.messages[0].text;
            messages.messages.clear();
            EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(c.says)))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("gespeichert werden"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Software des Geräteherstellers"))) << text.toStdString();
            for (const char* word : {"libkabrix", "/", "Byte", "Messblöcke", "Abruf", "GetValues"})
                EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word << ": " << text.toStdString();
        }
    }
    SetTickSource({});
}

// A radio module samples at 50 Hz whatever the program's rate setting: a
// module library handing over more is held to its 50 Hz (with half as much
// again), also at the setting of 800 Hz, and the lost seconds are said.
TEST(DeviceLibraries, RadioModulesAreBoundByTheirFiftyHertz)
{
    std::uint32_t now = 5000;
    SetTickSource([&now] { return now; });
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
    t6test::ScopedEnv env;
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "SENDRIX", dir.file("s.blocks"), Recorded(0, 200, 3)));
    env.set("T6_TESTDEV_FAULT", "repeat");
    DeviceBackend b = CreateDeviceBackend(ParseDeviceBackend(QStringLiteral("library:") + dir.path()),
                                          QStringLiteral("/nowhere"), 0 /* 800 Hz */);
    ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
    t6test::MessageRecorder messages;
    Sendrix& s = *b.sendrix;
    std::uint8_t channels = 0, countB = 0, battery = 0, rssi = 0;
    DeviceTextTable t1{}, t2{}, t3{};
    s.GetChannels(0, channels, countB, battery, rssi, t1, t2, t3);
    s.StartMeasurement(0);
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    std::size_t samples = 0;
    for (int poll = 0; poll < 40; ++poll) {
        now += 50;
        std::uint16_t count = 0;
        s.GetValues(0, buffer.data(), buffer.size(), count);
        samples += count / kSampleBlockSize * 3;
    }
    env.unset("T6_TESTDEV_FAULT");
    // 2 s at 75 Hz after a start allowance of a quarter second and two blocks.
    EXPECT_LE(samples, std::size_t(50 / 4 + 2 * 3 + 75 * 2));
    EXPECT_GE(samples, std::size_t(100));
    s.StopMeasurement(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("der Messung fehlen dadurch")))
        << messages.messages[0].text.toStdString();
    SetTickSource({});
}

// Calls are timed. One slower than the header's 10 ms is said once per
// trial with its time; one beyond a second marks the trial as stalled (the
// acquisition ends it) and is said as such.
TEST(DeviceLibraries, SlowCallsAreSaidOncePerTrialAndStalledOnesEndIt)
{
    struct Case {
        const char* sleepMs;
        bool stalled;
        const char* says;
    };
    const Case cases[] = {
        {"40", false, "Millisekunden für eine Antwort gebraucht, vorgesehen sind höchstens 10"},
        // The seconds with the decimal comma of a German text (the tests run
        // under C.UTF-8).
        {"1100", true, ",\\d+ Sekunden lang nicht geantwortet; die Messung wurde deshalb angehalten"},
    };
    t6test::TempDir dir;
    ASSERT_TRUE(t6test::InstallTestDeviceLibraries(dir.path()));
    t6test::ScopedEnv env;
    ASSERT_TRUE(t6test::PlayBackBlocks(env, "KABRIX", dir.file("k.blocks"), Recorded(0, 40, 5)));
    DeviceBackend b = Libraries(dir.path());
    ASSERT_TRUE(b.errors.isEmpty()) << b.errors.join('\n').toStdString();
    Kabrix& k = *b.kabrix;
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sleepMs);
        t6test::MessageRecorder messages;
        for (int trial = 0; trial < 2; ++trial) {
            k.StartMeasurement(0);
            EXPECT_FALSE(k.CallStalled());
            env.set("T6_TESTDEV_SLEEP_MS", c.sleepMs);
            for (int poll = 0; poll < (c.stalled ? 1 : 3); ++poll) {
                std::uint16_t count = 0;
                k.GetValues(0, buffer.data(), buffer.size(), count);
            }
            env.unset("T6_TESTDEV_SLEEP_MS");
            EXPECT_EQ(k.CallStalled(), c.stalled);
            k.StopMeasurement(0);
            EXPECT_FALSE(k.CallStalled());
            QCoreApplication::processEvents();
            ASSERT_EQ(messages.messages.size(), std::size_t(trial + 1));
            const QString text = messages.messages.back().text;
            EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(c.says)))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("gespeichert werden"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("GetValues"))) << text.toStdString();
        }
    }
}

// A fault of the device library that comes while another box is open is
// said after that box has been answered, never on top of it: one box at a
// time, each read before the next.
TEST(DeviceLibraries, TheLibrarysBoxWaitsUntilNoOtherBoxIsOpen)
{
    LibraryWatch watch(QStringLiteral("libkabrix.so"), LibraryWording { QStringLiteral("der Basisstation") }, 5);
    QStringList shown;
    int open = 0;
    bool onTop = false;
    const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString& text, MessageButtons) {
        onTop = onTop || open > 0;
        ++open;
        shown << text;
        if (shown.size() == 1) {
            // While the other box is open, a trial ends with a slow call;
            // its box waits through several of its looks (every 200 ms).
            watch.Started(0, 50, 1);
            watch.Call("GetValues", [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); });
            watch.Stopped(0);
            QElapsedTimer answering;
            answering.start();
            while (answering.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        --open;
        return MessageAnswer::Ok;
    });
    ShowMessage(MessageKind::Information, QStringLiteral("Die andere Box"));
    EXPECT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    const QDeadlineTimer deadline(60000);
    while (shown.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    SetMessageHandler(previous);
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Basisstation"))) << shown[1].toStdString();
    EXPECT_FALSE(onTop) << "the library's box came while the other box was open";
}

// The box of a trial in which the library failed says what becomes of it,
// as the window that ran it decides: kept with the seconds it recorded,
// measured again after the pause (the cybernetics test), kept for a series
// that is stored only once all its trials are measured (the cybernetics
// test), nothing stored of a series stopped with it, or thrown away and
// started again by the user (the balance test, whose program saves no
// trials). Only a trial kept outside a series "can be saved as usual".
TEST(DeviceLibraries, TrialsBoxSaysWhatBecomesOfTheTrial)
{
    LibraryFaults stalled;
    stalled.stalled = true;
    stalled.slowestMs = 1500;
    LibraryFaults slow;
    slow.slowestMs = 40;
    LibraryFaults dropped = slow;
    dropped.droppedBlocks = 2;
    dropped.droppedSamples[0] = 10;
    StalledTrialFate kept;
    kept.keptSeconds = QStringLiteral("4,5");
    StalledTrialFate again;
    again.measuredAgain = true;
    StalledTrialFate series;
    series.inSeries = true;
    StalledTrialFate seriesAgain = again;
    seriesAgain.inSeries = true;
    StalledTrialFate stopped;
    stopped.seriesStopped = true;
    StalledTrialFate complete;
    complete.seriesComplete = true;
    struct Case {
        const LibraryFaults& faults;
        bool savesTrials;
        StalledTrialFate fate;
        const char* says;
    };
    const Case cases[] = {
        { stalled, true, kept, "Was bis dahin aufgezeichnet wurde (4,5 Sekunden), bleibt erhalten und kann wie gewohnt gespeichert" },
        { stalled, true, {}, "Was bis dahin aufgezeichnet wurde, bleibt erhalten und kann wie gewohnt gespeichert" },
        { stalled, true, again, "Dieser Durchgang wird nicht gewertet und nach der Pause noch einmal gemessen" },
        { stalled, true, seriesAgain, "Dieser Durchgang wird nicht gewertet und nach der Pause noch einmal gemessen" },
        { stalled, false, {}, "Dieser Durchgang wird nicht gewertet und muss noch einmal gemessen werden" },
        { slow, true, {}, "Die Messung kann wie gewohnt gespeichert werden." },
        { slow, true, series, "Dieser Durchgang wird gewertet. Gespeichert werden kann die Messung wie gewohnt, sobald "
                              "alle ihre Durchgänge gemessen sind." },
        { slow, true, seriesAgain, "Dieser Durchgang wird nicht gewertet und nach der Pause noch einmal gemessen" },
        { slow, true, stopped, "Die Messung wurde mit „Stop“ beendet; von ihr wird nichts gespeichert." },
        { slow, true, complete, "Dieser Durchgang wird gewertet. Mit ihm sind alle Durchgänge gemessen; die Messung "
                                "kann wie gewohnt gespeichert werden." },
        { dropped, true, complete, "Dieser Durchgang wird trotzdem gewertet. Mit ihm sind alle Durchgänge gemessen" },
        { dropped, true, {}, "Die Messung kann trotzdem gespeichert werden" },
        { dropped, true, series, "Dieser Durchgang wird trotzdem gewertet. Gespeichert werden kann die Messung wie "
                                 "gewohnt, sobald alle ihre Durchgänge gemessen sind." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const QString text = LibraryFaultText(c.faults,
            LibraryWording { QStringLiteral("der Basisstation"), c.savesTrials }, 50, true, c.fate);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("sobald alle ihre Durchgänge gemessen sind")),
            c.fate.inSeries && !c.fate.measuredAgain)
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("1,5 Sekunden lang nicht geantwortet")), c.faults.stalled)
            << text.toStdString();
        const bool keptAlone = c.savesTrials && !c.fate.measuredAgain && !c.fate.inSeries && !c.fate.seriesStopped
            && !c.fate.seriesComplete;
        // A trial measured again is never said to be kept.
        EXPECT_EQ(text.contains(QStringLiteral("bleibt erhalten")), keptAlone && c.faults.stalled)
            << text.toStdString();
        // A series that is complete now can be stored as well.
        EXPECT_EQ(text.contains(QRegularExpression(QStringLiteral("kann (wie gewohnt|trotzdem) gespeichert werden"))),
            keptAlone || c.fate.seriesComplete)
            << text.toStdString();
    }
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
        t6test::ScopedEnv env;
        for (const QString& setting : {QStringLiteral("library:") + folder, QString()}) {
            t6test::MessageRecorder messages;
            env.set(kDevicesEnvironmentVariable, setting.toLocal8Bit());
            DeviceBackend b = OpenProgramDeviceBackend(QString(), folder, 4);
            env.unset(kDevicesEnvironmentVariable);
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

// The places a library is loaded from, held to the rule a secure shell has
// for the files of its keys: the folder, the folders above it and the
// targets of links belong to root or the program's user and only the owner
// may write them (a sticky folder above, as /tmp, may be open). An unsafe
// place, a relative folder and a misspelt choice are refused: a German
// message that names the place and fits it, no devices, nothing loaded.
TEST(DeviceLibraries, UnsafePlacesAndMisspeltChoicesGiveNoDevices)
{
    struct Case {
        const char* what;
        std::function<QString(const QString& base, const QString& folder)> prepare;  // gives the choice text
        std::vector<const char*> says;  // empty: the libraries load
        const char* never = nullptr;
    };
    const auto library = [](const QString& folder) { return QStringLiteral("library:") + folder; };
    const auto writable = [library](QFile::Permissions extra, bool onFolder) {
        return [extra, onFolder, library](const QString&, const QString& folder) {
            EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
            const QString target = onFolder ? folder : folder + "/libsendrix.so";
            QFile::setPermissions(target, QFile::permissions(target) | extra);
            return library(folder);
        };
    };
    const bool root = ::getuid() == 0;
    const Case cases[] = {
        {"folder open to everyone", writable(QFile::WriteOther, true), {"Der Ordner der Gerätebibliotheken", "chmod go-w"}},
        {"folder open to the group", writable(QFile::WriteGroup, true), {"(Modus 0775)", "chmod go-w"}},
        {"folder and library open to the group",
         [library](const QString&, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             for (const QString& p : { folder, folder + "/libsendrix.so" })
                 QFile::setPermissions(p, QFile::permissions(p) | QFile::WriteGroup);
             return library(folder);
         },
         {"- Der Ordner der Gerätebibliotheken „", "maker“ darf auch von anderen Benutzern verändert werden (Modus 0775).",
          "- Die Gerätebibliothek „", "/maker/libsendrix.so“ darf auch", "/maker\" \""}},
        // Sticky or not, anyone may put a library that is not there yet
        // into an open library folder.
        {"sticky folder open to everyone",
         [library](const QString&, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
             return library(folder);
         },
         {"Der Ordner der Gerätebibliotheken", "(Modus 1777)", "chmod go-w"}},
        {"library open to the group", writable(QFile::WriteGroup, false), {"libsendrix.so“ darf auch von anderen"}},
        {"folder of another user",
         [library](const QString&, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
             return library(folder);
         },
         {"gehört dem Benutzer „nobody“", "chown"}, "chmod"},
        {"parent open to everyone",
         [library](const QString& base, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             EXPECT_EQ(::chmod(QFile::encodeName(base).constData(), 0777), 0);
             return library(folder);
         },
         {"auf dem Weg zu", "(Modus 0777)", "chmod go-w"}},
        {"sticky parent open to everyone",
         [library](const QString& base, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             EXPECT_EQ(::chmod(QFile::encodeName(base).constData(), 01777), 0);
             return library(folder);
         },
         {}},
        {"link into an open folder",
         [library](const QString& base, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             const QString open = base + "/open";
             EXPECT_TRUE(QDir().mkpath(open));
             EXPECT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
             EXPECT_TRUE(QFile::rename(folder + "/libsendrix.so", open + "/libsendrix.so"));
             EXPECT_TRUE(QFile::link("../open/libsendrix.so", folder + "/libsendrix.so"));
             return library(folder);
         },
         {"/base/open“, durch den die Verknüpfung „", "maker/libsendrix.so“ führt", "chmod go-w"}},
        {"relative folder",
         [](const QString&, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             return QStringLiteral("library:maker");
         },
         {"kein vollständiger Pfad"}},
        {"misspelt choice",
         [](const QString&, const QString& folder) {
             EXPECT_TRUE(t6test::InstallTestDeviceLibraries(folder));
             return QStringLiteral("libary:") + folder;
         },
         {"ist unbekannt. Möglich sind"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && QString::fromUtf8(c.what) == "folder of another user")
            continue;  // only root can give a folder away
        t6test::TempDir dir;
        const QString base = dir.path() + "/base";
        const QString folder = base + "/maker";
        ASSERT_TRUE(QDir().mkpath(base));
        const QString choice = c.prepare(base, folder);
        t6test::ScopedEnv env("T6_TESTDEV_CONSTRUCTED", QFile::encodeName(dir.file("constructed")));
        t6test::MessageRecorder messages;
        // The relative folder would be found from the working folder.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(base);
        env.set(kDevicesEnvironmentVariable, choice.toLocal8Bit());
        DeviceBackend b = OpenProgramDeviceBackend(QString(), QStringLiteral("/nowhere"), 4);
        env.unset(kDevicesEnvironmentVariable);
        env.unset("T6_TESTDEV_CONSTRUCTED");
        QDir::setCurrent(cwd);
        ::chmod(QFile::encodeName(base).constData(), 0700);
        EXPECT_FALSE(b.simulated);
        if (c.says.empty()) {
            EXPECT_FALSE(b.withoutDevices);
            EXPECT_EQ(b.kabrix->GetDeviceCount(), 1);
            EXPECT_TRUE(messages.messages.empty());
            continue;
        }
        EXPECT_TRUE(b.withoutDevices);
        EXPECT_EQ(b.kabrix->GetDeviceCount(), 0);
        EXPECT_EQ(b.sendrix->GetDeviceCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(dir.file("constructed"))) << "a library was loaded";
        ASSERT_EQ(messages.messages.size(), 1u);
        // A warning that first says what it means and whom to call, then the
        // details for that person, each fix once.
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
        const QString text = messages.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Geräte können nicht verwendet werden."))) << text.toStdString();
        EXPECT_LT(text.indexOf(QStringLiteral("an Ihre IT weiter")), text.indexOf(QStringLiteral("Für die IT:")));
        EXPECT_LE(text.count(QStringLiteral("chmod go-w")), 1) << text.toStdString();
        EXPECT_LE(text.count(QStringLiteral("chown")), 1) << text.toStdString();
        for (const char* says : c.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << says << ": " << text.toStdString();
        if (c.never) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.never))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(QStringLiteral("ohne Geräte")));
    }
}
