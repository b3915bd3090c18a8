// The reference databases kept between runs: a kept copy is used only while
// its key (engine, owner, name, how it was made, schema) and its digest hold and it is a
// private regular file in a private folder; anything else is made anew,
// and nothing is written through a link. A restore uses the kept copies
// and makes one anew once it was altered.
#include <QDir>
#include <QFile>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "backup_fixture.h"
#include "core/transfer/kept_reference.h"
#include "platform/firebird/script.h"

using namespace t6;
using t6test::FileBytes;
using t6test::FileMode;
using t6test::KindAt;

namespace {

const QString kSchema = QStringLiteral("CREATE TABLE T (A INTEGER);");
const QString kOtherSchema = QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER);");

ino_t InodeOf(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void FlipByteInTheMiddle(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = f.size() / 2;
    f.seek(at);
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    f.seek(at);
    ASSERT_TRUE(f.putChar(char(c ^ 0x5a)));
}

// Places the reference "R.gdb" into a new work folder each time, kept in
// "kept/", and counts how often it had to be made.
struct Placing {
    t6test::TempDir tmp;
    QString kept = tmp.file("kept/");
    int made = 0;
    int runs = 0;
    int columns = 0; // of table T in the database placed last
    QByteArray placed; // its bytes before anyone attached it

    bool Place(const QString& schema, const QString& user = QStringLiteral("SYSDBA"),
        const QString& how = QStringLiteral("created"))
    {
        const QString work = tmp.file(QStringLiteral("arbeit%1").arg(++runs));
        QDir().mkpath(work);
        fb::ConnectionParams at;
        at.database = work + "/R.gdb";
        at.user = user;
        const bool used = KeptReferences(kept).Place(at, how, schema, [&] {
            ++made;
            fb::Database db;
            db.create(at);
            fb::RunScript(db, schema);
            db.commit();
            db.disconnect();
        });
        placed = FileBytes(at.database);
        fb::Database db;
        db.connect(at);
        columns = db.queryValue("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'T'").toInt();
        db.disconnect();
        return used;
    }
};

} // namespace

TEST(KeptReference, UsedWhileItHoldsAndMadeAnewWhenMissingAlteredOfAnotherKindOrNotAPrivateFile)
{
    struct Case {
        const char* name;
        std::function<void(Placing&)> spoil; // between the first and the second run
        QString schema;
        QString user;
        bool used;
        QString how = QStringLiteral("created");
    };
    const QString file = QStringLiteral("R.gdb");
    const std::vector<Case> cases {
        { "as kept", [](Placing&) {}, kSchema, "SYSDBA", true },
        { "copy missing", [&](Placing& p) { QFile::remove(p.kept + file); }, kSchema, "SYSDBA", false },
        { "key missing", [&](Placing& p) { QFile::remove(p.kept + file + ".key"); }, kSchema, "SYSDBA", false },
        { "altered", [&](Placing& p) { FlipByteInTheMiddle(p.kept + file); }, kSchema, "SYSDBA", false },
        { "another schema", [](Placing&) {}, kOtherSchema, "SYSDBA", false },
        { "another owner", [](Placing&) {}, kSchema, "ANDERER", false },
        { "made another way", [](Placing&) {}, kSchema, "SYSDBA", false, "created and restored" },
        { "readable by others", [&](Placing& p) { ::chmod(QFile::encodeName(p.kept + file).constData(), 0644); },
            kSchema, "SYSDBA", false },
        // A link to a genuine copy: the bytes hold, the link does not.
        { "a link",
            [&](Placing& p) {
                ASSERT_TRUE(QFile::rename(p.kept + file, p.tmp.file("echt.gdb")));
                ASSERT_EQ(::symlink(QFile::encodeName(p.tmp.file("echt.gdb")).constData(),
                              QFile::encodeName(p.kept + file).constData()),
                    0);
            },
            kSchema, "SYSDBA", false },
        { "the folder a link",
            [&](Placing& p) {
                ASSERT_TRUE(QDir().rename(p.kept, p.tmp.file("echt")));
                ASSERT_EQ(::symlink(QFile::encodeName(p.tmp.file("echt")).constData(),
                              QFile::encodeName(p.tmp.file("kept")).constData()),
                    0);
            },
            kSchema, "SYSDBA", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placing p;
        EXPECT_FALSE(p.Place(kSchema));
        EXPECT_EQ(p.made, 1);
        // Kept privately.
        EXPECT_EQ(FileMode(p.kept), 0700u);
        EXPECT_EQ(FileMode(p.kept + file), 0600u);
        EXPECT_EQ(FileMode(p.kept + file + ".key"), 0600u);
        const QByteArray keptBytes = FileBytes(p.kept + file);

        c.spoil(p);
        if (HasFatalFailure())
            return;
        const QByteArray linkTarget = FileBytes(p.tmp.file("echt.gdb"));
        const QStringList targetFolder = QDir(p.tmp.file("echt")).entryList(QDir::Files);
        EXPECT_EQ(p.Place(c.schema, c.user, c.how), c.used);
        EXPECT_EQ(p.made, c.used ? 1 : 2);
        EXPECT_EQ(p.columns, c.schema == kSchema ? 1 : 2);
        if (c.used) {
            EXPECT_EQ(p.placed, keptBytes);
        }
        // Nothing is written through a link.
        EXPECT_EQ(FileBytes(p.tmp.file("echt.gdb")), linkTarget);
        EXPECT_EQ(QDir(p.tmp.file("echt")).entryList(QDir::Files), targetFolder);

        // What was made anew is kept in place of the spoilt copy, but in a
        // folder that is a link.
        const bool linkedFolder = KindAt(p.tmp.file("kept")) == S_IFLNK;
        EXPECT_EQ(p.Place(c.schema, c.user, c.how), !linkedFolder);
        EXPECT_EQ(p.made, (c.used ? 1 : 2) + (linkedFolder ? 1 : 0));
        if (!linkedFolder) {
            EXPECT_EQ(KindAt(p.kept + file), unsigned(S_IFREG));
        }
    }
}

class KeptRestore : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
    }
};

TEST_F(KeptRestore, ARestoreUsesTheKeptReferencesAndMakesAnAlteredOneAnew)
{
    const QString archive = tmp.file("sicherung.bkp");
    CopySeededBackup(archive);
    const QStringList rows = t6test::Snapshot(db());
    const QString kept = KeptReferenceFolder(folders);
    const QString created = kept + "Referenz.gdb";
    const QString restored = kept + "Referenz_wh.gdb";

    RunRestore(dm, archive);
    const ino_t createdFirst = InodeOf(created);
    const ino_t restoredFirst = InodeOf(restored);
    ASSERT_NE(createdFirst, 0u);
    ASSERT_NE(restoredFirst, 0u);

    RunRestore(dm, archive);
    EXPECT_EQ(InodeOf(created), createdFirst);
    EXPECT_EQ(InodeOf(restored), restoredFirst);
    EXPECT_EQ(t6test::Snapshot(db()), rows);

    FlipByteInTheMiddle(restored);
    QStringList steps;
    RunHooks hooks;
    hooks.step = [&](const char* step) { steps << QLatin1String(step); };
    RunRestore(dm, archive, hooks);
    EXPECT_TRUE(steps.contains("activated")) << steps.join(' ').toStdString();
    EXPECT_EQ(InodeOf(created), createdFirst);
    EXPECT_NE(InodeOf(restored), restoredFirst);
    EXPECT_EQ(t6test::Snapshot(db()), rows);
}
