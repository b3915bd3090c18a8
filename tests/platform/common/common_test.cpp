#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/colors.h"
#include "platform/common/cp1252.h"
#include "platform/common/numbers.h"
#include "platform/common/private_dir.h"
#include "platform/common/rounding.h"
#include "platform/common/timers.h"
#include "test_support.h"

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
