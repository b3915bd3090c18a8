// The program ended from outside, as a child process: SIGTERM while it waits
// and while it records a measurement, and the display taken away under it.
// Each time it must end within seconds, with its settings written and the
// database closed: the test then opens the database itself, which works only
// when the child's engine released its lock, and reads it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/data/folders.h"
#include "core/settings/settings.h"
#include "platform/firebird/database.h"
#include "platform/registry/registry_store.h"
#include "test_support.h"
#include "platform/common/child_process.h"

namespace {

const QString kProgram = QStringLiteral(T6_BINARY_DIR "/bin/tremora6");
const QString kRecordingChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_ending_child");
const QString kConfirmingChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_confirmed_settings_child");
const QString kCancelledRestoreChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_cancelled_restore_child");
const QString kRefusedEngineThreadChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_refused_engine_thread_child");
const QString kDbInit = QStringLiteral(T6_BINARY_DIR "/core/data/tremora6_dbinit");
// What the end may take. Its own work (settings written, windows closed,
// database and engine shut down) takes well under a second of processor
// time; a program that spins through its end runs past the processor bound
// whatever the machine's load. A program that hangs without spinning is
// ended by its own watchdog 15 s after the signal, with exit code 1, which
// fails the exit code check. The limit in time only stops the test should
// even that not happen: a machine so busy that the end's few processor
// seconds take longer does not come near it. The test's other waits for a
// state of the child have the same limit.
constexpr qint64 kEndProcessorMs = 10000;
constexpr int kLimitMs = 300000;

// A display of its own: Xvfb picks a free number and tells it.
class Display {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return false;
        server_.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
        if (!server_.waitForStarted(kLimitMs))
            return false;
        QByteArray out;
        const QDeadlineTimer deadline(kLimitMs);
        while (!out.contains('\n') && !deadline.hasExpired() && server_.waitForReadyRead(int(deadline.remainingTime())))
            out += server_.readAllStandardOutput();
        number_ = out.trimmed();
        return !number_.isEmpty();
    }
    QString name() const { return ":" + QString::fromLatin1(number_); }
    void kill()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    ~Display()
    {
        if (server_.state() != t6::ChildProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

private:
    t6::ChildProcess server_;
    QByteArray number_;
};

class EndingTest : public ::testing::Test {
protected:
    // The database as the installer creates it: tremora6_dbinit, run once
    // for the tests of this program (as each test's children, without
    // FIREBIRD_LOCK); each test gets a copy of what it made.
    static void SetUpTestSuite()
    {
        installation = new t6test::TempDir;
        t6::ChildProcess init;
        init.setProcessEnvironment(ProgramEnvironment(installation->path()));
        init.start(kDbInit, {});
        if (!init.waitForFinished(kLimitMs)) {
            installError = "tremora6_dbinit did not end";
            return;
        }
        if (init.exitStatus() != t6::ChildProcess::NormalExit || init.exitCode() != 0)
            installError = "tremora6_dbinit failed: " + init.readAllStandardError();
    }

    static void TearDownTestSuite()
    {
        delete installation;
        installation = nullptr;
        installError.clear();
    }

    // The children's environment for data, settings, temporary and runtime
    // folders below `root` (made here).
    static QProcessEnvironment ProgramEnvironment(const QString& root)
    {
        QDir().mkpath(root + "/config");
        QDir().mkpath(root + "/temp");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DATA_ROOT", root + "/data");
        env.insert("TREMORA_CONFIG_DIR", root + "/config");
        env.insert("TREMORA_DEVICES", "simulator");
        env.insert("TMPDIR", root + "/temp");
        env.remove("TREMORA_UPDATE_URL");
        // The children find their engine's lock folder themselves: the
        // user's own, here in a runtime folder of the test.
        env.remove("FIREBIRD_LOCK");
        const QString runtime = root + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("TREMORA_DB_PATH");
        return env;
    }

    void SetUp() override
    {
        folders = t6::MakeDataFolders(tmp.path() + "/data");
        env = ProgramEnvironment(tmp.path());
        // The offscreen platform with a screen the main window accepts.
        const QString screen = tmp.file("screen.json");
        QFile f(screen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96}]})");
        f.close();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
        smallScreen = tmp.file("small-screen.json");
        QFile small(smallScreen);
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":800,"height":600,"logicalDpi":96}]})");
        small.close();

        // The database as the installer creates it, in a folder made as
        // the installer makes it.
        ASSERT_TRUE(installError.isEmpty()) << installError.toStdString();
        const QString installed = t6::MakeDataFolders(installation->path() + "/data").databaseFile;
        ASSERT_TRUE(QFileInfo::exists(installed)) << installed.toStdString();
        QString error;
        ASSERT_TRUE(t6::CreateDatabaseDir(QFileInfo(folders.databaseFile).absolutePath(), &error))
            << error.toStdString();
        ASSERT_TRUE(QFile::copy(installed, folders.databaseFile));
    }

    void start(const QString& program, const QStringList& args = {})
    {
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(t6::ChildProcess::SeparateChannels);
        child.start(program, args);
        ASSERT_TRUE(child.waitForStarted(kLimitMs));
    }

    // Waits until the child has its database open (the engine is loaded).
    bool waitUntilDatabaseOpen()
    {
        const QString maps = QStringLiteral("/proc/%1/maps").arg(child.processId());
        const QDeadlineTimer deadline(kLimitMs);
        while (!deadline.hasExpired() && child.state() == t6::ChildProcess::Running) {
            QFile f(maps);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("libEngine"))
                return true;
            child.waitForFinished(50);
        }
        return false;
    }

    // Processor time the child has used so far, in clock ticks (-1 when it
    // cannot be read).
    qint64 processorTicks() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(child.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray stat = f.readAll();
        // The fields after the program's name, which ends with the last ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }

    // Whether the child's main thread is blocked in a poll of an event loop
    // (the system call it waits in; "running" while it runs or waits for a
    // page of its program from the disk).
    bool mainThreadPolls() const
    {
        QFile f(QStringLiteral("/proc/%1/syscall").arg(child.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray call = f.readAll().split(' ').value(0).trimmed();
#ifdef SYS_poll
        if (call == QByteArray::number(SYS_poll))
            return true;
#endif
        return call == QByteArray::number(SYS_ppoll);
    }

    // Waits until the started program waits in its message loop (or in the
    // loop of a message shown at its start): its database open, and then for
    // a second its main thread mostly blocked in the loop's poll, which no
    // step of the start is (the steps run or wait for the disk; the splash
    // window's pause comes before the database). A measure of processor
    // time would mistake a start that waits for the disk on a busy machine
    // for an idle program.
    bool waitUntilIdle()
    {
        return waitUntilDatabaseOpen() && waitUntilPolling();
    }

    // Waits until, for a second, the child's main thread is mostly blocked
    // in a poll.
    bool waitUntilPolling()
    {
        const QDeadlineTimer deadline(kLimitMs);
        while (!deadline.hasExpired() && child.state() == t6::ChildProcess::Running) {
            int polls = 0;
            constexpr int kSamples = 50;
            for (int i = 0; i < kSamples; ++i) {
                polls += mainThreadPolls() ? 1 : 0;
                child.waitForFinished(20);
            }
            if (polls * 2 > kSamples)
                return true;
        }
        return false;
    }

    bool waitForOutput(const QByteArray& line)
    {
        QByteArray out;
        const QDeadlineTimer deadline(kLimitMs);
        while (!out.contains(line) && !deadline.hasExpired() && child.state() == t6::ChildProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        return out.contains(line);
    }

    // Sends the signal to the child; the processor time it had used before.
    qint64 sendSignal(int signal)
    {
        const qint64 before = processorTicks();
        EXPECT_GE(before, 0);
        ::kill(pid_t(child.processId()), signal);
        return before;
    }

    // Waits until the program has ended (see kEndProcessorMs), ticksBefore
    // being the processor time it had used when it was told to end.
    void expectEnded(int expectedExitCode, qint64 ticksBefore)
    {
        const qint64 ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        const QDeadlineTimer limit(kLimitMs);
        qint64 used = 0;
        while (child.state() != t6::ChildProcess::NotRunning && !limit.hasExpired()) {
            const qint64 now = processorTicks();
            if (now >= 0)
                used = (now - ticksBefore) * 1000 / ticksPerSecond;
            ASSERT_LT(used, kEndProcessorMs) << "the program spins instead of ending";
            child.waitForFinished(50);
        }
        ASSERT_EQ(child.state(), t6::ChildProcess::NotRunning) << "the program did not end";
        EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), expectedExitCode)
            << (expectedExitCode == 0 && child.exitCode() == 1 ? "ended by its watchdog: the end hung\n" : "")
            << child.readAllStandardError().toStdString();
    }

    // The lock is free and the file sound: this process opens, writes and
    // reads it.
    void expectDatabaseUsable()
    {
        t6::fb::Database db;
        t6::fb::ConnectionParams p;
        p.database = folders.databaseFile;
        ASSERT_NO_THROW(db.connect(p));
        ++written;
        db.execute("insert into PATIENTEN (COUNTER, NAME) values (?, ?)", { written, "Nachher" });
        db.commit();
        EXPECT_EQ(db.queryValue("select count(*) from GERAETE").toInt(), 6);
        EXPECT_EQ(db.queryValue("select count(*) from PATIENTEN").toInt(), written);
    }

    void expectEndedInOrder(int expectedExitCode, qint64 ticksBefore)
    {
        expectEnded(expectedExitCode, ticksBefore);

        // The settings of the run were written.
        const QString file = tmp.path() + "/config/Kessmar/Tremora6.reg";
        ASSERT_TRUE(QFile::exists(file));
        t6::RegistryStore store(t6::ProgramKey, file);
        EXPECT_FALSE(store.loadedDamaged());
        t6::RegistryIni ini(store, t6::ProgramKey);
        EXPECT_EQ(ini.ReadString("Settings", "stat_threshold", "<missing>"), "150");
        EXPECT_TRUE(t6::RegistryIni(store, t6::WindowSettingsKey).SectionExists("StavolinXYSettings"));
        expectDatabaseUsable();
    }

    static t6test::TempDir* installation;
    static QString installError;

    t6test::TempDir tmp;
    QString smallScreen;
    t6::DataFolders folders;
    QProcessEnvironment env;
    t6::ChildProcess child;
    int written = 0;
};

t6test::TempDir* EndingTest::installation = nullptr;
QString EndingTest::installError;

TEST_F(EndingTest, EngineLockFolderIsTheUsersOwnWithoutFirebirdLock)
{
    // tremora6_dbinit of SetUpTestSuite ran without FIREBIRD_LOCK.
    const QString lockDir = installation->path() + "/runtime/firebird";
    ASSERT_TRUE(QFileInfo(lockDir).isDir());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(lockDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(QDir(lockDir).entryList(QDir::Files).isEmpty()); // the engine's files
}

TEST_F(EndingTest, SigtermWhileWaiting)
{
    start(kProgram);
    ASSERT_TRUE(waitUntilIdle());
    expectEndedInOrder(0, sendSignal(SIGTERM));
}

// A screen below 1024 x 768: the start stops at the message "Display-
// Auflösung wird nicht unterstützt", shown before the message loop runs,
// with the database already open. Nobody answers it; the signal must end
// the program all the same, with the database closed. (The settings are
// not read before that message, so there are none to write.)
TEST_F(EndingTest, SigtermWhileStartMessageIsOpen)
{
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + smallScreen);
    start(kProgram);
    ASSERT_TRUE(waitUntilIdle()) << "the message did not wait";
    // The start failed: the program ends with code 1, as after the message
    // was answered.
    expectEnded(1, sendSignal(SIGTERM));
    expectDatabaseUsable();
}

// A signal during the splash window's pause, before the database is
// opened, stops the start there: the program ends at once, as asked, with
// nothing of the user's settings read or written and the database as it was.
// (The child's pause is ten minutes long.)
TEST_F(EndingTest, SigtermDuringTheSplashPauseStopsTheStart)
{
    start(kRecordingChild, { "splash-pause" });
    ASSERT_TRUE(waitUntilPolling());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(child.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    ASSERT_FALSE(maps.readAll().contains("libEngine")) << "the database was opened before the pause";
    expectEnded(0, sendSignal(SIGTERM));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/config/Kessmar/Tremora6.reg"));
    expectDatabaseUsable();
}

// The real program cannot be made to record from outside; this child is
// tremora6 as app/main.cpp starts it, which opens the XY window and starts a
// trial on the live simulator by itself. The window and its acquisition then
// run in nested loops while the signal comes.
TEST_F(EndingTest, SigtermWhileRecording)
{
    start(kRecordingChild);
    ASSERT_TRUE(waitForOutput("RECORDING")) << child.readAllStandardError().toStdString();
    expectEndedInOrder(0, sendSignal(SIGTERM));
}

TEST_F(EndingTest, DisplayGoneWhileWaitingOrRecording)
{
    for (const QString& program : { kProgram, kRecordingChild }) {
        SCOPED_TRACE(program.toStdString());
        Display display;
        if (!display.start())
            GTEST_SKIP() << "no Xvfb";
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.name());
        // The keyboard library of the X platform reads a string past its end,
        // which a sanitizer build's strict string checks would stop at start.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS",
                       env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
        start(program);
        if (program == kProgram)
            ASSERT_TRUE(waitUntilIdle());
        else
            ASSERT_TRUE(waitForOutput("RECORDING")) << child.readAllStandardError().toStdString();
        const qint64 before = processorTicks();
        display.kill();
        // Qt ends the process with exit code 1 when the display goes.
        expectEndedInOrder(1, before);
        QFile::remove(tmp.path() + "/config/Kessmar/Tremora6.reg");
    }
}

// What the user confirmed in a dialog is in the settings file although the
// program is killed afterwards, before it could write its settings at the
// end: the report header line, the practice's name, the autostart
// threshold, the raw export's folder and the sensor dialog's axis set-up of
// the XY window, which is still open.
TEST_F(EndingTest, SettingsConfirmedInADialogOutliveAKill)
{
    start(kConfirmingChild);
    ASSERT_TRUE(waitForOutput("CONFIRMED")) << child.readAllStandardError().toStdString();
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(kLimitMs)); // a killed process ends at once; the bound only stops a hung test
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::CrashExit);

    t6::RegistryStore store(t6::ProgramKey, tmp.path() + "/config/Kessmar/Tremora6.reg");
    EXPECT_EQ(t6::ReadCustomerHeader(store).Line(0), "Praxis am Markt");
    EXPECT_EQ(t6::ReadPracticeDetails(store).Text(t6::PracticeDetails::Name), "Dr. Beispiel");
    EXPECT_EQ(t6::RegistryIni(store, t6::ProgramKey).ReadInteger("Settings", "autostart_threshold", 0), 70);
    EXPECT_EQ(t6::RegistryIni(store, t6::ProgramKey).ReadString("Settings", "export_path", QString()),
              "/srv/praxis/export");
    const t6::AxisConfig axes = t6::ReadAxisConfig(store, "StavolinXYAxisConfig", t6::AxisConfig{});
    EXPECT_EQ(axes[0].XSource, 1);
}

} // namespace

// The database engine may start no thread while a restore runs (the
// machine has none left), or not one of them (the service's, or one that
// the engine needs for a database it creates): the program says so in its
// one box, not that it cannot read the backup, and keeps its database
// (or, should the refused thread have come later, restores it); once its
// main window is closed it ends by itself, although the engine may still
// hold a service whose thread never started.
TEST_F(EndingTest, ARestoreWithoutEngineThreadsIsNamedAndTheProgramEndsAfterwards)
{
    for (const char* refused : { "all", "1", "2", "3", "4" }) {
        SCOPED_TRACE(refused);
        start(kRefusedEngineThreadChild, { QString(refused) == "all" ? "0" : refused });
        QByteArray out;
        const QDeadlineTimer deadline(kLimitMs);
        while (!out.contains("CLOSING") && !out.contains("UNSUPPORTED") && !deadline.hasExpired()
            && child.state() == t6::ChildProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        out += child.readAllStandardOutput();
        if (out.contains("UNSUPPORTED")) {
            child.waitForFinished(kLimitMs);
            GTEST_SKIP() << "the sanitizers own pthread_create";
        }
        ASSERT_TRUE(out.contains("CLOSING")) << out.toStdString() << child.readAllStandardError().toStdString();
        expectEnded(0, processorTicks());
        out += child.readAllStandardOutput();
        const QString said = QString::fromUtf8(out);
        const QStringList boxes = said.split('\n').filter(QRegularExpression("^MESSAGE Die Wiederherstellung"));
        ASSERT_LE(boxes.size(), 1) << said.toStdString();
        if (QString(refused) == "all") {
            ASSERT_EQ(boxes.size(), 1) << said.toStdString();
        }
        if (!boxes.isEmpty()) {
            EXPECT_TRUE(boxes[0].contains("Das Datenbankprogramm Firebird kann keinen weiteren Thread starten"))
                << boxes[0].toStdString();
            EXPECT_FALSE(boxes[0].contains("nicht lesen")) << boxes[0].toStdString();
        }
        expectDatabaseUsable();
    }
}

namespace {

// "Abbrechen" ends a restore at once and leaves the work beside the window
// to end on its own. Where that work outlasts what a user waits for (held
// back here far longer, as on a very busy machine), the program's end says
// what it waits for and ends after a few seconds without it; the database
// is as before and usable.
TEST_F(EndingTest, TheEndAfterACancelledRestoreWaitsOnlyAFewSecondsAndSaysForWhat)
{
    constexpr int kHeldMs = 120000;
    env.insert("T6_SLOW_ASIDE_MS", QString::number(kHeldMs));
    start(kCancelledRestoreChild);
    QByteArray out;
    const QDeadlineTimer deadline(kLimitMs);
    while (!out.contains("CLOSING") && !deadline.hasExpired() && child.state() == t6::ChildProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("CLOSING")) << out.toStdString() << child.readAllStandardError().toStdString();
    const QRegularExpressionMatch left = QRegularExpression("LEFT (\\d+)").match(QString::fromUtf8(out));
    ASSERT_TRUE(left.hasMatch() && left.captured(1).toInt() > 0) << "the cancel left no work behind\n"
                                                                   << out.toStdString();
    EXPECT_TRUE(out.contains("MESSAGE Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert."))
        << out.toStdString();
    // Bounded far below the hold: the end does not wait the work out.
    child.waitForFinished(kHeldMs / 2);
    ASSERT_EQ(child.state(), t6::ChildProcess::NotRunning) << "the end waited for the work left behind";
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QString said = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(said.contains("Tremora 6 wartet auf das Ende eines abgebrochenen Vorgangs")) << said.toStdString();
    expectDatabaseUsable();
}

} // namespace
