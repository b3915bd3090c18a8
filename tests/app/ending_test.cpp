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
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/stat.h>

#include "core/data/folders.h"
#include "core/settings/settings.h"
#include "platform/firebird/database.h"
#include "platform/registry/registry_store.h"
#include "test_support.h"

namespace {

const QString kProgram = QStringLiteral(T6_BINARY_DIR "/bin/tremora6");
const QString kRecordingChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_ending_child");
const QString kConfirmingChild = QStringLiteral(T6_BINARY_DIR "/tests/app/t6_confirmed_settings_child");
const QString kDbInit = QStringLiteral(T6_BINARY_DIR "/core/data/tremora6_dbinit");
// Far more than a clean end needs (well under a second); a program that
// hangs never gets there.
constexpr int kEndWithinMs = 10000;

// A display of its own: Xvfb picks a free number and tells it.
class Display {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return false;
        server_.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
        if (!server_.waitForStarted(5000))
            return false;
        QByteArray out;
        const QDeadlineTimer deadline(10000);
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
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

private:
    QProcess server_;
    QByteArray number_;
};

class EndingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders = t6::MakeDataFolders(tmp.path() + "/data");
        QDir().mkpath(tmp.path() + "/config");
        QDir().mkpath(tmp.path() + "/temp");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DATA_ROOT", tmp.path() + "/data");
        env.insert("TREMORA_CONFIG_DIR", tmp.path() + "/config");
        env.insert("TREMORA_DEVICES", "simulator");
        env.insert("TMPDIR", tmp.path() + "/temp");
        env.remove("TREMORA_UPDATE_URL");
        // The children find their engine's lock folder themselves: the
        // user's own, here in a runtime folder of the test.
        env.remove("FIREBIRD_LOCK");
        runtimeDir = tmp.path() + "/runtime";
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.remove("TREMORA_DB_PATH");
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

        // The database as the installer creates it.
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(kDbInit, {});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    }

    void start(const QString& program)
    {
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(program, {});
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // Waits until the child has its database open (the engine is loaded) and
    // a little longer, so that its message loop runs.
    bool waitUntilDatabaseOpen()
    {
        const QString maps = QStringLiteral("/proc/%1/maps").arg(child.processId());
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && child.state() == QProcess::Running) {
            QFile f(maps);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("libEngine")) {
                QThread::msleep(1500);
                return true;
            }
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

    // Waits until the started program waits in its message loop: past the
    // splash window's pause, and then for a second using hardly any
    // processor time (a slow machine or a sanitizer build takes longer to
    // get there than any fixed wait allows for).
    bool waitUntilIdle()
    {
        if (!waitUntilDatabaseOpen())
            return false;
        QThread::msleep(2500);
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && child.state() == QProcess::Running) {
            const qint64 before = processorTicks();
            child.waitForFinished(1000);
            const qint64 after = processorTicks();
            // Less than a tenth of a second in that second.
            if (before >= 0 && after >= 0 && after - before < 10)
                return true;
        }
        return false;
    }

    bool waitForOutput(const QByteArray& line)
    {
        QByteArray out;
        const QDeadlineTimer deadline(30000);
        while (!out.contains(line) && !deadline.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        return out.contains(line);
    }

    void expectEnded(int expectedExitCode)
    {
        ASSERT_TRUE(child.waitForFinished(kEndWithinMs)) << "the program did not end";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), expectedExitCode) << child.readAllStandardError().toStdString();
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

    void expectEndedInOrder(int expectedExitCode)
    {
        expectEnded(expectedExitCode);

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

    t6test::TempDir tmp;
    QString smallScreen;
    QString runtimeDir;
    t6::DataFolders folders;
    QProcessEnvironment env;
    QProcess child;
    int written = 0;
};

TEST_F(EndingTest, EngineLockFolderIsTheUsersOwnWithoutFirebirdLock)
{
    // tremora6_dbinit of SetUp ran without FIREBIRD_LOCK.
    const QString lockDir = runtimeDir + "/firebird";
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
    ::kill(pid_t(child.processId()), SIGTERM);
    expectEndedInOrder(0);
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
    ASSERT_TRUE(waitUntilDatabaseOpen());
    ASSERT_EQ(child.state(), QProcess::Running) << "the message did not wait";
    ::kill(pid_t(child.processId()), SIGTERM);
    // The start failed: the program ends with code 1, as after the message
    // was answered.
    expectEnded(1);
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
    ::kill(pid_t(child.processId()), SIGTERM);
    expectEndedInOrder(0);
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
        display.kill();
        // Qt ends the process with exit code 1 when the display goes.
        expectEndedInOrder(1);
        QFile::remove(tmp.path() + "/config/Kessmar/Tremora6.reg");
    }
}

// What the user confirmed in a dialog is in the settings file although the
// program is killed afterwards, before it could write its settings at the
// end: the report header line, the practice's name and the sensor dialog's
// axis set-up of the XY window, which is still open.
TEST_F(EndingTest, SettingsConfirmedInADialogOutliveAKill)
{
    start(kConfirmingChild);
    ASSERT_TRUE(waitForOutput("CONFIRMED")) << child.readAllStandardError().toStdString();
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(kEndWithinMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    t6::RegistryStore store(t6::ProgramKey, tmp.path() + "/config/Kessmar/Tremora6.reg");
    EXPECT_EQ(t6::ReadCustomerHeader(store).Line(0), "Praxis am Markt");
    EXPECT_EQ(t6::ReadPracticeDetails(store).Text(t6::PracticeDetails::Name), "Dr. Beispiel");
    const t6::AxisConfig axes = t6::ReadAxisConfig(store, "StavolinXYAxisConfig", t6::AxisConfig{});
    EXPECT_EQ(axes[0].XSource, 1);
}

} // namespace
