#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include "other_user.h"
#include "platform/common/child_process.h"
#include "platform/shell/shell.h"
#include "started_stand_ins.h"
#include "test_support.h"

#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <type_traits>
#include <utility>
#include <unistd.h>

namespace {

// Waits for a file written by another process (there is no clock to fake
// here: the other process runs on its own).
bool WaitForFile(const QString& path)
{
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(path)) {
        if (t.elapsed() > 20000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// An executable script at `path`.
bool WriteScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList ReadNulSeparated(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\0') {
            parts << QString::fromUtf8(data.mid(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

TEST(StartProgram, PassesEveryArgumentLiterallyWithoutAShell)
{
    t6test::TempDir dir;
    const QString out = dir.file("args");
    const QString trap = dir.file("pwned");
    const QStringList args = {
        "-exercise", "17", "two words; touch " + trap, "$(touch " + trap + ")", "`touch " + trap + "`",
        "\"quoted\" 'single'", "", "a|b&c>d", QString::fromUtf8("Müller*?"),
    };
    ASSERT_TRUE(t6::StartProgram(QStringLiteral(T6_ARG_ECHO), QStringList{out} + args, dir.path()));
    ASSERT_TRUE(WaitForFile(out));
    const QStringList got = ReadNulSeparated(out);
    ASSERT_EQ(got.size(), args.size() + 1);
    EXPECT_EQ(QFileInfo(got[0]).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(got.mid(1), args);
    EXPECT_FALSE(QFileInfo::exists(trap));
}

TEST(StartProgram, MissingProgramIsReported)
{
    t6test::TempDir dir;
    EXPECT_FALSE(t6::StartProgram(dir.file("DSVG_Auswertung.exe"), {"-exercise", "1"}));
    EXPECT_FALSE(t6::StartProgram(QString(), {}));
}

TEST(OpenDocument, HandsTheDesktopAFileUrlOfTheWholePath)
{
    QList<QUrl> opened;
    auto previous = t6::SetDocumentOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    t6test::TempDir dir;
    const QString pdf = dir.file("~tmp 12#3%20.pdf");
    EXPECT_TRUE(t6::OpenDocument(pdf));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), pdf);
    t6::SetDocumentOpener(previous);
}

TEST(OpenDocument, NoProgramNamedForTheTypeIsAFailure)
{
    // A desktop whose xdg-mime names no program for PDF files.
    t6test::TempDir dir;
    ASSERT_TRUE(WriteScript(dir.file("xdg-mime"), "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/asked\"\n"));
    const QString pdf = dir.file("~tmp1.pdf");
    QFile(pdf).open(QIODevice::WriteOnly);
    bool opened = false;
    {
        const t6test::ScopedEnv path("PATH", QFile::encodeName(dir.path()) + ':' + qgetenv("PATH"));
        opened = t6::OpenDocument(pdf);
    }
    EXPECT_FALSE(opened);
    QFile asked(dir.file("asked"));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    EXPECT_EQ(asked.readAll().trimmed(), "query default application/pdf");
}

// Whatever this process holds open, and whichever way a program is started
// (the evaluation program, a PDF through the desktop, the browser, a tool the
// program waits for), the program holds none of it.
TEST(StartedPrograms, KeepNoDescriptorOfOurs)
{
    t6test::TempDir dir;
    // As the engine opens its files: without close-on-exec.
    const int held = ::open(QFile::encodeName(dir.file("Tremora.gdb")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    t6test::StartedStandIns standIns(QStringLiteral(T6_FD_LIST));
    t6test::StartEveryPathExpectingNothingInherited(standIns);
    EXPECT_TRUE(standIns.allAlive());
    ::close(held);
}

// What of QProcess could start a program without the closing (the
// detached starts, which skip the child modifier; a modifier put in place
// of ours) is out of reach of a ChildProcess, also through a QProcess or
// QObject made of it.
using PlainProcess = QProcess;
template <typename T, typename = void> struct StartsDetached : std::false_type { };
template <typename T>
struct StartsDetached<T, std::void_t<decltype(static_cast<bool (T::*)(qint64*)>(&T::startDetached))>>
    : std::true_type { };
template <typename T, typename = void> struct StartsDetachedStatic : std::false_type { };
template <typename T>
struct StartsDetachedStatic<T, std::void_t<decltype(T::startDetached(QString(), QStringList()))>> : std::true_type { };
template <typename T, typename = void> struct StartsCommand : std::false_type { };
template <typename T>
struct StartsCommand<T,
    std::void_t<decltype(static_cast<void (T::*)(const QString&, QIODevice::OpenMode)>(&T::startCommand))>>
    : std::true_type { };
template <typename T, typename = void> struct SetsModifier : std::false_type { };
template <typename T>
struct SetsModifier<T,
    std::void_t<decltype(static_cast<void (T::*)(const std::function<void(void)>&)>(&T::setChildProcessModifier))>>
    : std::true_type { };
static_assert(StartsDetached<PlainProcess>::value && StartsDetachedStatic<PlainProcess>::value
    && StartsCommand<PlainProcess>::value && SetsModifier<PlainProcess>::value);
static_assert(!StartsDetached<t6::ChildProcess>::value);
static_assert(!StartsDetachedStatic<t6::ChildProcess>::value);
static_assert(!StartsCommand<t6::ChildProcess>::value);
// Its own, which keeps the closing.
static_assert(SetsModifier<t6::ChildProcess>::value);
static_assert(!std::is_convertible_v<t6::ChildProcess*, PlainProcess*>);
static_assert(!std::is_convertible_v<t6::ChildProcess*, QObject*>);

// The closing works by each way the system may offer: the kernel's range
// call, the list in /proc/self/fd (a kernel without that call), every
// number up to the limit (no /proc). A program started detached or through
// a ChildProcess inherits nothing, a descriptor far above the others
// included.
TEST(StartedPrograms, KeepNoDescriptorOfOursWhicheverWayTheyAreFound)
{
    t6test::TempDir dir;
    const int held = ::open(QFile::encodeName(dir.file("Tremora.gdb")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    const int high = ::fcntl(held, F_DUPFD, 700);
    ASSERT_GE(high, 700);
    for (const t6::DescriptorMarking way :
        { t6::DescriptorMarking::Range, t6::DescriptorMarking::ListedInProc, t6::DescriptorMarking::EveryNumber }) {
        SCOPED_TRACE(int(way));
        t6::MarkDescriptorsForTests(way);
        t6test::StartedStandIns standIns(QStringLiteral(T6_FD_LIST));
        int index = 0;
        for (const t6test::StartPath path : { t6test::StartPath::StartProgram, t6test::StartPath::ChildProcess }) {
            SCOPED_TRACE(t6test::StartPathName(path));
            ASSERT_TRUE(standIns.start(path));
            EXPECT_EQ(standIns.inherited(index++).join(QLatin1Char('\n')).toStdString(), "");
        }
    }
    t6::MarkDescriptorsForTests(t6::DescriptorMarking::Range);
    ::close(high);
    ::close(held);
}

// A child modifier of the caller's own (a changed umask; as root, the
// tests' change to another user) runs in the child, and the closing still
// follows it.
TEST(StartedPrograms, AChildModifierOfTheCallersKeepsTheClosing)
{
    t6test::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const int held = ::open(QFile::encodeName(dir.file("Tremora.gdb")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    for (const bool otherUser : { false, true }) {
        SCOPED_TRACE(otherUser);
        // The other user must reach the stand-in (not below a folder closed
        // to others, say root's home).
        if (otherUser
            && (!t6test::DropsToOtherUser()
                || !t6test::OtherUserCannotReach(QStringLiteral(T6_FD_LIST), { dir.path() }).isEmpty()))
            continue;
        const QString out = dir.file(QStringLiteral("fds-%1").arg(int(otherUser)));
        t6::ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("T6_FD_LIST_OUT"), out);
        child.setProcessEnvironment(env);
        if (otherUser)
            t6test::RunAsOtherUser(child);
        else
            child.setChildProcessModifier([] { ::umask(0077); });
        child.start(QStringLiteral(T6_FD_LIST), {});
        ASSERT_TRUE(child.waitForStarted(30000));
        const bool written = WaitForFile(out);
        child.kill();
        child.waitForFinished(10000);
        ASSERT_TRUE(written) << child.readAllStandardError().toStdString();
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
        if (otherUser)
            EXPECT_EQ(st.st_uid, uid_t(65534)) << "the modifier did not run";
        else
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the modifier did not run";
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        lines.removeFirst(); // its pid
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), "");
    }
    ::close(held);
}

TEST(StartedPrograms, AProgramThatCannotRunIsReportedAndLeavesNothing)
{
    t6test::TempDir dir;
    ASSERT_TRUE(WriteScript(dir.file("kaputt"), "#!/nonexistent/interpreter\n"));
    qint64 pid = -1;
    EXPECT_FALSE(t6::StartDetached(dir.file("kaputt"), {}, QString(), &pid));
    EXPECT_FALSE(t6::StartDetached(QStringLiteral("/bin/true"), {}, dir.file("kein Ordner"), &pid));
    EXPECT_EQ(pid, -1);
    ASSERT_TRUE(t6::StartDetached(QStringLiteral("true"), {}, QString(), &pid));
    EXPECT_GT(pid, 0);

    errno = 0;
    EXPECT_EQ(t6::StartWaitable(dir.file("kaputt"), {}), -1);
    EXPECT_EQ(errno, ENOENT) << "the missing interpreter";
    EXPECT_EQ(t6::StartWaitable(QStringLiteral("t6-kein-solches-programm"), {}), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A child that the caller waits for itself gets exactly the channels and
// the environment it is given; the caller reaps it.
TEST(StartWaitable, HandsOverTheChannelsAndTheEnvironment)
{
    t6test::TempDir dir;
    const QString in = dir.file("ein");
    const QString out = dir.file("aus");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Zeile\n");
    }
    const int input = ::open(QFile::encodeName(in).constData(), O_RDONLY | O_CLOEXEC);
    const int output = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    const pid_t pid = t6::StartWaitable(QStringLiteral("sh"), { "-c", "cat; env; echo Fehler >&2; exit 7" },
        { "T6_PROBE=a b", "PATH=/usr/bin:/bin" }, input, output, output);
    ::close(input);
    ::close(output);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), "Zeile");
    EXPECT_TRUE(lines.contains("T6_PROBE=a b")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Fehler")) << lines.join('|').toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith("HOME=") || line.startsWith("T6_FD_LIST_OUT=")) << "not given: " << line.toStdString();
}

TEST(ProgramFiles, FolderVersionAndManual)
{
    EXPECT_TRUE(t6::ProgramFolder().endsWith('/'));
    EXPECT_EQ(QDir(t6::ProgramFolder()).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_EQ(t6::ProgramFile("Tremora.pnl"), t6::ProgramFolder() + "Tremora.pnl");
    EXPECT_EQ(t6::ManualPath("/opt/t6/", "Benutzerhandbuch"), "/opt/t6/pdf/Benutzerhandbuch Tremora 6.pdf");
    EXPECT_EQ(t6::ManualPath("/opt/t6", "User Manual"), "/opt/t6/pdf/User Manual Tremora 6.pdf");

    const t6::ProgramVersion v = t6::OwnVersion();
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release), T6_PROJECT_VERSION);
    EXPECT_EQ(t6::VersionNumberText({6, 0, 0}), "6.00.000");
    EXPECT_EQ(t6::VersionNumberText({6, 12, 1234}), "6.12.1234");
}

}  // namespace
