// The cabinet layer against the independent tools: archives we write are
// read by cabextract, archives gcab writes are read by us, and a member is
// always extracted under the name the caller gives, whatever the archive
// calls it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/stat.h>

#include "platform/cabinet/cabinet.h"
#include "test_support.h"

using t6::cab::CabinetError;

namespace {

QByteArray Content(int size)
{
    // Half compressible text, half noise, so that MSZIP blocks of both
    // kinds are written.
    QByteArray b;
    b.reserve(size);
    QRandomGenerator rng(42);
    while (b.size() < size / 2)
        b += "Patient Müller, Messung 100, Stavolin 515; ";
    while (b.size() < size)
        b.append(char(rng.generate() & 0xff));
    b.truncate(size);
    return b;
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

unsigned Mode(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

TEST(Cabinet, WrittenArchiveIsReadByCabextractAndByUs)
{
    t6test::TempDir tmp;
    const QByteArray data = Content(3 * 32768 + 17); // several data blocks, a short last one
    WriteFile(tmp.file("work.gbk"), data);
    const QString archive = tmp.file("sicherung.bkp");

    std::int64_t lastDone = 0;
    t6::cab::WriteSingleMemberCabinet(
        archive, tmp.file("work.gbk"), "Tremora.gbk", [&](std::int64_t done, std::int64_t) { lastDone = done; });

    EXPECT_TRUE(t6::cab::IsCabinetFile(archive));
    EXPECT_EQ(Mode(archive), 0660u);
    EXPECT_GT(lastDone, 0);
    EXPECT_EQ(t6::cab::ListMembers(archive), QStringList { "Tremora.gbk" });
    int code = -1;
    const QString listing = RunTool("cabextract", { "-l", archive }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(listing.contains("Tremora.gbk")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("All done, no errors")) << listing.toStdString();
    QProcess pipe;
    pipe.start("cabextract", { "-p", archive });
    pipe.waitForFinished(60000);
    EXPECT_EQ(pipe.readAllStandardOutput(), data);

    t6::cab::ExtractFirstMember(archive, tmp.file("zurueck.gbk"));
    EXPECT_EQ(ReadFile(tmp.file("zurueck.gbk")), data);
    EXPECT_EQ(Mode(tmp.file("zurueck.gbk")), 0660u);
    // No temporary files or folders are left behind.
    EXPECT_EQ(Entries(tmp.path()), (QStringList { "sicherung.bkp", "work.gbk", "zurueck.gbk" }));
}

TEST(Cabinet, MemberNamesFromTheArchiveNeverBecomePaths)
{
    t6test::TempDir tmp;
    QDir(tmp.path()).mkpath("DB");
    const QString db = tmp.file("DB");
    WriteFile(tmp.file("Tremora.gdb"), "die echte Datenbank");
    WriteFile(tmp.file("payload"), "aus dem Archiv");
    for (const QString& name : { QStringLiteral("../Tremora.gdb"), QStringLiteral("/tmp/x/Tremora.gdb"),
             QStringLiteral("..\\..\\Tremora.gdb"), QStringLiteral("sub/dir/a.gbk") }) {
        SCOPED_TRACE(name.toStdString());
        const QString archive = tmp.file("boese.bkp");
        t6::cab::WriteSingleMemberCabinet(archive, tmp.file("payload"), name);
        EXPECT_EQ(t6::cab::ListMembers(archive).value(0).toStdString(), QString(name).replace("/", "\\").toStdString());
        EXPECT_FALSE(t6::cab::IsPlainMemberName(name));

        t6::cab::ExtractFirstMember(archive, db + "/Tremora.gbk");
        EXPECT_EQ(ReadFile(db + "/Tremora.gbk"), "aus dem Archiv");
        EXPECT_EQ(ReadFile(tmp.file("Tremora.gdb")), "die echte Datenbank");
        EXPECT_EQ(Entries(db), QStringList { "Tremora.gbk" });
    }
    EXPECT_TRUE(t6::cab::IsPlainMemberName("Tremora.gbk"));
    EXPECT_FALSE(t6::cab::IsPlainMemberName(".."));
}

TEST(Cabinet, OnlyTheFirstMemberOfAForeignArchiveIsExtracted)
{
    t6test::TempDir tmp;
    QDir(tmp.path()).mkpath("src");
    WriteFile(tmp.file("src/erste.gbk"), "erste");
    WriteFile(tmp.file("src/zweite.gbk"), "zweite");
    QProcess gcab;
    gcab.setWorkingDirectory(tmp.file("src"));
    gcab.start("gcab", { "-c", "-z", tmp.file("zwei.cab"), "erste.gbk", "zweite.gbk" });
    ASSERT_TRUE(gcab.waitForFinished(60000));
    ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();

    EXPECT_EQ(t6::cab::ListMembers(tmp.file("zwei.cab")), (QStringList { "erste.gbk", "zweite.gbk" }));
    t6::cab::ExtractFirstMember(tmp.file("zwei.cab"), tmp.file("ziel.gbk"));
    EXPECT_EQ(ReadFile(tmp.file("ziel.gbk")), "erste");
    EXPECT_FALSE(QFileInfo::exists(tmp.file("zweite.gbk")));
}

TEST(Cabinet, FailuresLeaveExistingFilesAsTheyWere)
{
    t6test::TempDir tmp;
    WriteFile(tmp.file("alt.bkp"), "altes Archiv");
    // A missing source: the old archive stays, no temporary file remains.
    EXPECT_THROW(
        t6::cab::WriteSingleMemberCabinet(tmp.file("alt.bkp"), tmp.file("fehlt.gbk"), "Tremora.gbk"), CabinetError);
    EXPECT_EQ(ReadFile(tmp.file("alt.bkp")), "altes Archiv");

    // A damaged archive: the target keeps its content.
    WriteFile(tmp.file("work.gbk"), Content(200000));
    t6::cab::WriteSingleMemberCabinet(tmp.file("gut.bkp"), tmp.file("work.gbk"), "Tremora.gbk");
    QByteArray damaged = ReadFile(tmp.file("gut.bkp"));
    damaged.truncate(damaged.size() / 2);
    WriteFile(tmp.file("kaputt.bkp"), damaged);
    WriteFile(tmp.file("ziel.gbk"), "bleibt");
    EXPECT_THROW(t6::cab::ExtractFirstMember(tmp.file("kaputt.bkp"), tmp.file("ziel.gbk")), CabinetError);
    EXPECT_EQ(ReadFile(tmp.file("ziel.gbk")), "bleibt");
    EXPECT_EQ(Entries(tmp.path()), (QStringList { "alt.bkp", "gut.bkp", "kaputt.bkp", "work.gbk", "ziel.gbk" }));
}

TEST(Cabinet, RecognisesCabinetFilesByTheirHeader)
{
    t6test::TempDir tmp;
    WriteFile(tmp.file("src.gbk"), "x");
    t6::cab::WriteSingleMemberCabinet(tmp.file("echt.bkp"), tmp.file("src.gbk"), "Tremora.gbk");
    WriteFile(tmp.file("leer.bkp"), "");
    WriteFile(tmp.file("text.bkp"), "Dies ist keine Sicherung, nur ein Text mit genug Zeichen.");
    WriteFile(tmp.file("kurz.bkp"), "MSCF\0\0\0\0");
    QDir(tmp.path()).mkpath("ordner.bkp");
    const struct {
        const char* name;
        bool cabinet;
    } cases[] = { { "echt.bkp", true }, { "fehlt.bkp", false }, { "leer.bkp", false }, { "text.bkp", false },
        { "kurz.bkp", false }, { "ordner.bkp", false } };
    for (const auto& c : cases)
        EXPECT_EQ(t6::cab::IsCabinetFile(tmp.file(c.name)), c.cabinet) << c.name;
    EXPECT_THROW(t6::cab::ListMembers(tmp.file("text.bkp")), CabinetError);
}
