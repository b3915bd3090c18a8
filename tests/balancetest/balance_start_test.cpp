// The program's start and end: as a real child process on the offscreen
// platform (a screen of 1280 x 1024) up to the test window and its close,
// with the settings written at the end and the shared temporary folder
// emptied without following links; and the screen check in the process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include "balancetest/balance_program.h"
#include "balancetest/tform11_balance.h"
#include "platform/common/child_process.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"
#include "platform/devices/scripted_devices.h"
#include "platform/registry/registry_store.h"
#include "test_support.h"

namespace {

const QString kProgram = QStringLiteral(T6_BINARY_DIR "/bin/tremora6_Balance_Test");

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Starts `program` on a screen of 1280 x 1024 with the folders below
// `root` (the temporary folder "tmp", the settings "config") and the
// simulator, and waits for its end.
void RunToItsEnd(t6::ChildProcess& child, const QString& program, const QString& root, const QStringList& more = {})
{
    ASSERT_TRUE(WriteFile(root + "/screens.json",
        R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,"logicalDpiX":96,"logicalDpiY":96}]})"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + root + "/screens.json");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("TREMORA_CONFIG_DIR", root + "/config");
    env.insert("TREMORA_DEVICES", "simulator");
    for (const QString& setting : more)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    child.setProcessEnvironment(env);
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(30000)) << "the program did not end";
}

} // namespace

TEST(BalanceStart, ChildProcessOpensTheTestWindowAndEndsWithItsClose)
{
    t6test::TempDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/config") && QDir().mkpath(root + "/tmp") && QDir().mkpath(root + "/outside"));
    // The shared temporary folder holds an old report and a link to a file
    // outside it: the report goes, the link goes, its target stays.
    const QString temp = root + QStringLiteral("/tmp/Kessmar-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0700), 0);
    ASSERT_TRUE(WriteFile(temp + "/Kessmar~tmp1.pdf", "%PDF"));
    ASSERT_TRUE(WriteFile(root + "/outside/keep.txt", "keep"));
    ASSERT_TRUE(QFile::link(root + "/outside/keep.txt", temp + "/link"));
    // Settings the main program left.
    {
        t6::RegistryStore store(QString::fromLatin1(t6::ProgramKey), root + "/config/Kessmar/Tremora6.reg");
        t6::RegistryIni ini(store, QString::fromLatin1(t6::ProgramKey));
        ini.WriteString("Settings", "autostart_threshold", "55");
        ini.WriteString("Settings", "checkupdate", "1");
        ASSERT_TRUE(store.Flush());
    }

    t6::ChildProcess child;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(child, kProgram, root, { "TREMORA_BALANCE_AUTOCLOSE_MS=300" }));
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(child.readAllStandardOutput().contains("window-open"));

    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    EXPECT_TRUE(QFileInfo::exists(root + "/outside/keep.txt"));
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    t6::RegistryStore store(QString::fromLatin1(t6::ProgramKey), root + "/config/Kessmar/Tremora6.reg");
    const t6::RegistryIni ini(store, QString::fromLatin1(t6::ProgramKey));
    EXPECT_EQ(ini.ReadString("Settings", "autostart_threshold", "?"), QString("50"));
    EXPECT_EQ(ini.ReadString("Settings", "stat_threshold", "?"), QString("150"));
    EXPECT_EQ(ini.ReadString("Settings", "checkupdate", "?"), QString("1")) << "the main program's value stays";
    EXPECT_EQ(ini.ReadBinary(QString(), "Kundendaten").value_or(QByteArray()).size(), 144);
    EXPECT_TRUE(t6::RegistryIni(store, QString::fromLatin1(t6::WindowSettingsKey))
                    .ValueExists("StavolinSKTSettings", "Testbetrieb"));
}

// A file in place of the work folder: the program says so in one error box
// over the splash window (which it hides first), with the path quoted and
// that the program ends, and ends after it; the file stays.
TEST(BalanceStart, AFileInPlaceOfTheWorkFolderEndsTheProgramWithOneBoxThatSaysSo)
{
    t6test::TempDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/config") && QDir().mkpath(root + "/tmp"));
    const QString temp = root + QStringLiteral("/tmp/Kessmar-%1").arg(::getuid());
    ASSERT_TRUE(WriteFile(temp, "kein Ordner"));

    t6::ChildProcess child;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(child, QStringLiteral(T6_BALANCE_START_CHILD), root));
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0);
    const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    const QString box = QStringLiteral("message %1 splash-hidden: ").arg(int(t6::MessageKind::Error));
    EXPECT_TRUE(said[0].startsWith(box)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(t6::QuotedPath(temp))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("beendet")) << said[0].toStdString();
    EXPECT_TRUE(QFileInfo(temp).isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/config/Kessmar/Tremora6.reg")) << "nothing written";
}

TEST(BalanceStart, SmallScreenEndsWithAMessage)
{
    t6test::TempDir dir;
    t6test::MessageRecorder messages;
    t6::RegistryStore store(QString::fromLatin1(t6::ProgramKey), dir.file("t.reg"));
    t6::balance::BalanceOptions options;
    options.programDir = QStringLiteral(T6_BINARY_DIR "/bin");
    options.tempDir = dir.path() + "/temp";
    options.store = &store;
    options.screenSize = QSize(1024, 700);
    options.pause = [](int) {};
    options.show = false;
    options.makeBackend = [](int) {
        t6::DeviceBackend backend;
        backend.kabrix = std::make_unique<t6::ScriptedKabrix>();
        backend.sendrix = std::make_unique<t6::ScriptedSendrix>();
        return backend;
    };
    auto program = t6::balance::StartBalanceTest(options);
    EXPECT_EQ(program->Form1, nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Display-Auflösung wird nicht unterstützt"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("t.reg"))) << "nothing written";
}
