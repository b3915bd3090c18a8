#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/colors.h"
#include "platform/common/cp1252.h"
#include "platform/common/file_holders.h"
#include "platform/common/file_io.h"
#include "platform/common/left_behind.h"
#include "platform/common/numbers.h"
#include "platform/common/private_dir.h"
#include "platform/common/rounding.h"
#include "platform/common/timers.h"
#include "test_support.h"
#include "platform/common/child_process.h"

TEST(Rounding, TiesGoToTheEvenNeighbour)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49, 0}, {2.51, 3}, {1e12, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(t6::RoundEven(c.in), c.out) << c.in;
    EXPECT_EQ(t6::RoundEven(std::nan("")), 0);
    EXPECT_EQ(t6::ToInt16Wrap(32768), -32768);
}

TEST(Cp1252, RoundTripOfGermanAndSpecialCharacters)
{
    const QString text = QStringLiteral("Müller, Jörg – Straße 5 € ß Ä");
    const QByteArray bytes = t6::ToCp1252(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(1)), 0xFC);  // ü
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(bytes.indexOf('5') + 2)), 0x80);  // €
    EXPECT_EQ(t6::FromCp1252(bytes), text);
    EXPECT_EQ(t6::ToCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_FALSE(t6::IsCp1252Encodable(QStringLiteral("\u4E2D")));
}

TEST(Colors, BlueGreenRedNumbers)
{
    const QColor c = t6::ColorFromBgr(0x8080FF);
    EXPECT_EQ(c, QColor(255, 128, 128));
    EXPECT_EQ(t6::BgrFromColor(c), 0x8080FFu);
}

TEST(Numbers, LocaleFormatAndDates)
{
    t6::SetNumberLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(t6::FormatReal(1.5, 1), QStringLiteral("1,5"));
    EXPECT_EQ(t6::ParseReal(QStringLiteral("2,25")).value(), 2.25);
    EXPECT_FALSE(t6::ParseReal(QStringLiteral("abc")).has_value());
    EXPECT_EQ(*t6::ParseReal(t6::FormatRealExact(0.1)), 0.1);
    t6::SetNumberLocale(QLocale::c());
    EXPECT_EQ(t6::FormatDate(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
    EXPECT_EQ(t6::ParseDate(QStringLiteral("07.03.2026")).value(), QDate(2026, 3, 7));
    const QDateTime dt(QDate(2000, 1, 1), QTime(12, 0));
    EXPECT_DOUBLE_EQ(t6::ToDelphiDateTime(dt), 36526.5);
    EXPECT_EQ(t6::FromDelphiDateTime(36526.5), dt);
}

// A decimal in a German text is written with the decimal comma whatever the
// system's number format (the tests run under C.UTF-8, whose point would
// give "1.5 Sekunden"); English texts keep the point. No digit grouping.
TEST(Numbers, DecimalsInTextsFollowTheLanguageNotTheSystem)
{
    if (qgetenv("LC_ALL") == "C.UTF-8") {
        EXPECT_EQ(QLocale::system().decimalPoint(), ".") << "the system's own format, which texts do not take";
    }
    struct Case {
        double value;
        int decimals;
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        { 1.5, 1, "1,5", "1.5" },
        { 228.24, 1, "228,2", "228.2" },
        { 0.26, 2, "0,26", "0.26" },
        { 12345.67, 1, "12345,7", "12345.7" },
        { -0.5, 1, "-0,5", "-0.5" },
        { 3.0, 0, "3", "3" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t6::FormatDecimal(c.value, c.decimals), c.german) << c.value;
        t6::SetTextLanguage("en");
        EXPECT_EQ(t6::FormatDecimal(c.value, c.decimals), c.english) << c.value;
        t6::SetTextLanguage("de");
    }
    EXPECT_EQ(t6::TextLocale().toString(2.25, 'f', 2), "2,25");
    // The settings keep the system's format.
    t6::SetNumberLocale(QLocale::c());
    EXPECT_EQ(t6::FormatRealExact(4.4), "4.4");
    EXPECT_EQ(t6::FormatDecimal(4.4, 1), "4,4");
    t6::SetNumberLocale(QLocale::system());
}

TEST(Timers, EnablingARunningTimerDoesNotRestartIt)
{
    QTimer timer;
    timer.setInterval(10000);
    t6::SetTimerEnabled(timer, true);
    const int before = timer.remainingTime();
    t6::BlockingPause(20);
    t6::SetTimerEnabled(timer, true);
    EXPECT_LT(timer.remainingTime(), before);
    t6::SetTimerEnabled(timer, false);
    EXPECT_FALSE(timer.isActive());
}

TEST(PrivateDir, CreatedPrivateAndEmptiedWithoutFollowingLinks)
{
    t6test::TempDir tmp;
    const QString outside = tmp.file("outside");
    QDir().mkpath(outside);
    QFile keep(outside + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    const QString dir = t6::EnsurePrivateDir(tmp.file("priv"));
    ASSERT_FALSE(dir.isEmpty());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QDir().mkpath(dir + "/sub/deeper");
    QFile::link(outside, dir + "/link");
    QFile f(dir + "/sub/a.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(t6::EmptyDirNoFollow(dir));
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));

    // A link in place of the folder is refused.
    QFile::link(outside, tmp.file("evil"));
    QString error;
    EXPECT_TRUE(t6::EnsurePrivateDir(tmp.file("evil"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Messages, RecorderAnswersForTheUser)
{
    t6test::MessageRecorder rec;
    rec.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_TRUE(t6::AskYesNo(QStringLiteral("Löschen?")));
    EXPECT_FALSE(t6::AskYesNo(QStringLiteral("Nochmal?")));
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].text, QStringLiteral("Löschen?"));
}

namespace {

unsigned Mode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

} // namespace

TEST(PrivateDir, TemporaryFolderFallsBackWhenTmpdirDoesNotExist)
{
    t6test::TempDir tmp;
    t6test::ScopedEnv env;
    env.set("TMPDIR", QFile::encodeName(tmp.path()));
    EXPECT_EQ(t6::SystemTempPath(), QDir(tmp.path()).canonicalPath());
    for (const QByteArray& bad : { QFile::encodeName(tmp.file("missing")), QByteArray("relative/dir") }) {
        env.set("TMPDIR", bad);
        EXPECT_EQ(t6::SystemTempPath(), "/tmp") << bad.constData();
        EXPECT_EQ(t6::DefaultPrivateTempDir("Kessmar"), QStringLiteral("/tmp/Kessmar-%1").arg(::getuid()));
    }
}

TEST(PrivateDir, EngineLockFolderIsTheUsersOwn)
{
    t6test::TempDir tmp;
    t6test::ScopedEnv env;
    const QString runtime = tmp.file("runtime");
    const QString temp = tmp.file("temp");
    QDir().mkpath(runtime);
    QDir().mkpath(temp);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    env.set("TMPDIR", QFile::encodeName(temp));
    const QString inTemp = QDir(temp).canonicalPath() + QStringLiteral("/firebird-%1").arg(::getuid());

    // A lock folder that is set stays as it is.
    env.set("FIREBIRD_LOCK", "/srv/firebird-lock");
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(t6::UsePrivateEngineLockDir(), "/srv/firebird-lock");
    EXPECT_FALSE(QFile::exists(runtime + "/firebird"));

    // Unset: the runtime folder, made 0700.
    env.unset("FIREBIRD_LOCK");
    EXPECT_EQ(t6::UsePrivateEngineLockDir(), runtime + "/firebird");
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), runtime + "/firebird");
    EXPECT_EQ(Mode(runtime + "/firebird"), 0700u);

    // A runtime folder open to others, or none: the private temporary folder.
    env.unset("FIREBIRD_LOCK");
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    EXPECT_EQ(t6::UsePrivateEngineLockDir(), inTemp);
    env.unset("FIREBIRD_LOCK");
    env.unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(t6::UsePrivateEngineLockDir(), inTemp);
    EXPECT_EQ(Mode(inTemp), 0700u);

    // A link or another's folder in its place is refused; nothing is set.
    QDir().rmdir(inTemp);
    ASSERT_TRUE(QFile::link(runtime, inTemp));
    env.unset("FIREBIRD_LOCK");
    QString error;
    EXPECT_TRUE(t6::UsePrivateEngineLockDir(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("FIREBIRD_LOCK"));
}

// Work aside that the run cannot stop: a cancel of the poll is thrown on
// at once, the work is asked to stop and left behind, reports no step any
// more, and takes what it owns with it when it ends; its own error reaches
// a run that waits; Start::Here runs it on the caller's thread.
TEST(AsideWorkTest, ACancelLeavesTheWorkBehindToEndOnItsOwn)
{
    struct Cancelled : std::runtime_error {
        Cancelled()
            : std::runtime_error("abgebrochen")
        {
        }
    };
    std::atomic<int> polls { 0 };
    std::atomic<int> stepsAfterCancel { 0 };
    std::atomic<bool> cancelled { false };
    const auto step = [&](const char*) { stepsAfterCancel += cancelled ? 1 : 0; };
    const auto poll = [&] {
        if (++polls == 3) {
            cancelled = true;
            throw Cancelled();
        }
    };
    // Goes when the work's owned state goes.
    auto owned = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = owned;
    std::atomic<bool> release { false };
    std::atomic<bool> sawStop { false };
    try {
        t6::AsideWork work(
            [owned = std::move(owned), &release, &sawStop](const t6::AsideContext& aside) {
                // One long call that no stop shortens.
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawStop = aside.stopAsked();
                aside.step("nach dem Abbruch");
                aside.stopIfAsked();
            },
            step);
        work.Wait(poll);
        ADD_FAILURE() << "the cancel was lost";
    } catch (const Cancelled&) {
    }
    EXPECT_EQ(polls.load(), 3);
    EXPECT_EQ(t6::WorkLeftBehindCount(), 1);
    EXPECT_FALSE(watch.expired());
    release = true;
    t6::WaitForWorkLeftBehind();
    EXPECT_EQ(t6::WorkLeftBehindCount(), 0);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(stepsAfterCancel.load(), 0);
    EXPECT_TRUE(watch.expired());

    // A work that ends by itself: its step is reported, its error thrown
    // on to the run that waited.
    std::atomic<int> steps { 0 };
    try {
        t6::AsideWork failing(
            [](const t6::AsideContext& aside) {
                aside.step("vorher");
                throw std::runtime_error("Schritt fehlgeschlagen");
            },
            [&](const char*) { ++steps; });
        failing.Wait([] {});
        ADD_FAILURE() << "the error was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Schritt fehlgeschlagen");
    }
    EXPECT_EQ(steps.load(), 1);

    std::thread::id ranOn;
    t6::AsideWork here([&](const t6::AsideContext&) { ranOn = std::this_thread::get_id(); }, {},
        t6::AsideWork::Start::Here);
    here.Wait({});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A failed call on a path is said in German with the folder or file that
// caused it, and the system's own words once, after it.
// Whichever way the file system lets a name be taken exclusively (the
// rename flag; a second link where the flag is missing; neither, on a share
// that refuses links as well), a file gets a free name whole, a name that
// is taken is never replaced, and a failed rename leaves nothing behind.
TEST(FileIo, RenameNoReplaceTakesOnlyAFreeNameOnEveryFileSystem)
{
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    for (const t6::ExclusiveRename way :
        { t6::ExclusiveRename::Flag, t6::ExclusiveRename::Link, t6::ExclusiveRename::Placeholder }) {
        SCOPED_TRACE(int(way));
        t6::RenameNoReplaceFromForTests(way);
        t6test::TempDir dir;
        ASSERT_TRUE(write(dir.file("neu.gdb"), "neu"));
        ASSERT_TRUE(write(dir.file("alt.gdb"), "alt"));

        errno = 0;
        EXPECT_FALSE(t6::RenameNoReplace(dir.file("neu.gdb"), dir.file("alt.gdb")));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(read(dir.file("alt.gdb")), "alt");
        EXPECT_EQ(read(dir.file("neu.gdb")), "neu");

        EXPECT_TRUE(t6::RenameNoReplace(dir.file("neu.gdb"), dir.file("aufbewahrt.gdb")));
        EXPECT_EQ(read(dir.file("aufbewahrt.gdb")), "neu");

        errno = 0;
        EXPECT_FALSE(t6::RenameNoReplace(dir.file("fehlt.gdb"), dir.file("leer.gdb")));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({ "alt.gdb", "aufbewahrt.gdb" }));
    }
    t6::RenameNoReplaceFromForTests(t6::ExclusiveRename::Flag);
}

TEST(SystemErrors, APathsFailureNamesTheFolderInGerman)
{
    const t6test::TempDir tmp;
    QFile plain(tmp.file("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir().mkpath(tmp.file("gesperrt"));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("gesperrt")).constData(), 0555), 0);
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        QString path;
        int err;
        bool writing;
        QString said;
    } cases[] = {
        { "folder part is a file", tmp.file("datei/sicherung.bkp"), ENOTDIR, true,
            "Der Ordner „" + tmp.file("datei") + "“ ist kein Ordner, sondern eine Datei." },
        { "folder part is a file further up", tmp.file("datei/a/b/sicherung.bkp"), ENOTDIR, true,
            "Der Ordner „" + tmp.file("datei") + "“ ist kein Ordner, sondern eine Datei." },
        { "missing folder", tmp.file("fehlt/auch/sicherung.bkp"), ENOENT, true,
            "Der Ordner „" + tmp.file("fehlt") + "“ existiert nicht." },
        { "missing file", tmp.file("fehlt.bkp"), ENOENT, false,
            "Die Datei „" + tmp.file("fehlt.bkp") + "“ existiert nicht." },
        { "folder without the right to write", tmp.file("gesperrt/sicherung.bkp"), EACCES, true,
            "Kein Schreibrecht für den Ordner „" + tmp.file("gesperrt") + "“." },
        { "full disk", tmp.file("sicherung.bkp"), ENOSPC, true,
            "Der Datenträger ist voll (Ordner „" + tmp.path() + "“)." },
        { "read-only disk", tmp.file("sicherung.bkp"), EROFS, true,
            "Der Datenträger des Ordners „" + tmp.path() + "“ ist schreibgeschützt." },
        { "a folder where a file belongs", tmp.path(), EISDIR, true,
            "„" + tmp.path() + "“ ist ein Ordner, keine Datei." },
        { "anything else", tmp.file("x"), EIO, true, "Der Datenträger meldet einen Lese- oder Schreibfehler." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (root && c.err == EACCES)
            continue;
        const QString text = t6::PathErrorText(c.path, c.err, c.writing);
        const QString words = QString::fromLocal8Bit(std::strerror(c.err));
        EXPECT_EQ(text, c.said + " (System: " + words + ")");
        EXPECT_EQ(text.count(words), 1);
    }
    // Without a path: the reason alone, the system's words once after it.
    EXPECT_EQ(t6::SystemText(ENOSPC),
        "Der Datenträger ist voll. (System: " + QString::fromLocal8Bit(std::strerror(ENOSPC)) + ")");
    EXPECT_TRUE(t6::SystemText(12345).startsWith("Das System meldet den Fehler Nr. 12345."))
        << t6::SystemText(12345).toStdString();
    ::chmod(QFile::encodeName(tmp.file("gesperrt")).constData(), 0755);
}

// The programs of this user that hold a file open are named with their
// process numbers; this process itself is not among them, and a file
// nobody holds has no holders.
TEST(FileHolders, AnotherProgramHoldingTheFileIsNamed)
{
    const t6test::TempDir tmp;
    const QString file = tmp.file("daten.gdb");
    QFile own(file);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("x");
    own.flush();
    EXPECT_TRUE(t6::HoldersOfFile(file).empty());
    EXPECT_TRUE(t6::HeldByThisProcess(file));

    t6::ChildProcess tail;
    tail.start(QStringLiteral("tail"), { "-f", file });
    ASSERT_TRUE(tail.waitForStarted());
    std::vector<t6::FileHolder> holders;
    for (int i = 0; i < 12000 && holders.empty(); ++i) {
        holders = t6::HoldersOfFile(file);
        if (holders.empty())
            tail.waitForReadyRead(10);
    }
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, long(tail.processId()));
    EXPECT_EQ(holders[0].program, "tail");
    EXPECT_EQ(t6::HoldersText(holders), QStringLiteral("tail (Prozess %1)").arg(tail.processId()));
    EXPECT_EQ(t6::HoldersText({ { 1, "isql-fb" }, { 2, "tremora6" }, { 3, "" } }),
        "isql-fb (Prozess 1), tremora6 (Prozess 2) und ein Programm (Prozess 3)");
    tail.kill();
    tail.waitForFinished();
    EXPECT_TRUE(t6::HoldersOfFile(file).empty());
    own.close();
    EXPECT_FALSE(t6::HeldByThisProcess(file));
    EXPECT_TRUE(t6::HoldersOfFile(tmp.file("fehlt")).empty());
}

// A work's last step (an archive taking its name) and a cancel meet on two
// threads: a cancel that comes first keeps the step from being made and
// ends the run at once; one that comes once the step has begun is too
// late: the run waits for the work and goes through.
TEST(AsideWorkTest, ACancelBeforeTheLastStepStopsItAndOneAfterItWaitsForTheEnd)
{
    struct Cancelled : std::runtime_error {
        Cancelled()
            : std::runtime_error("abgebrochen")
        {
        }
    };
    for (const bool cancelFirst : { true, false }) {
        SCOPED_TRACE(cancelFirst);
        std::atomic<bool> cancel { false };
        std::atomic<bool> finishing { false };
        std::atomic<bool> release { false };
        auto made = std::make_shared<std::atomic<int>>(0);
        bool wentThrough = false;
        try {
            t6::AsideWork work(
                [made, &cancel, &finishing, &release, cancelFirst](const t6::AsideContext& aside) {
                    if (cancelFirst) {
                        // The work gets to its last step only after the cancel.
                        while (!aside.stopAsked())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    if (!aside.finishUnlessStopped())
                        throw t6::WorkStopped();
                    finishing = true;
                    // The cancel comes while the last step lasts.
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++*made;
                },
                {});
            int pollsAfterCancel = 0;
            work.Wait([&] {
                if (cancelFirst || finishing)
                    cancel = true;
                if (!cancel)
                    return;
                if (++pollsAfterCancel == 3)
                    release = true;
                throw Cancelled();
            });
            wentThrough = true;
        } catch (const Cancelled&) {
        }
        release = true;
        t6::WaitForWorkLeftBehind();
        EXPECT_EQ(wentThrough, !cancelFirst);
        EXPECT_EQ(made->load(), cancelFirst ? 0 : 1);
    }
}
