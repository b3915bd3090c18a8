// The data module against real embedded databases: a new database from the
// schema, the start with a current, an old and a half-upgraded database, the
// datasets and their events, and the failures at start.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/data/dataset.h"
#include "core/data/folders.h"
#include "core/data/keys.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/firebird/wide_counter.h"
#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "test_support.h"
#include "without_root_rights.h"
#include "platform/common/child_process.h"

using t6::DataFolders;
using t6::Dataset;
using t6::TDM1;
using t6::fb::ConnectionParams;
using t6::fb::Database;
using t6::fb::DatabaseError;

namespace {

// The tables as they were before the upgrade.
const char* kOldSchema = R"(
CREATE GENERATOR PATIENT_COUNTER;
CREATE GENERATOR MESSUNG_COUNTER;
CREATE TABLE PATIENTEN (COUNTER INTEGER NOT NULL, NAME VARCHAR(50), VORNAME VARCHAR(50), STRASSE VARCHAR(50),
  HAUSNUMMER VARCHAR(10), PLZ VARCHAR(15), ORT VARCHAR(50), NUMMER VARCHAR(15), GESCHLECHT VARCHAR(20),
  GEBURTSJAHR DATE, GROESSE INTEGER, GEWICHT INTEGER, DIAGNOSEN BLOB SUB_TYPE 0 SEGMENT SIZE 80,
  BEHANDLUNGSVERLAUF BLOB SUB_TYPE 0 SEGMENT SIZE 80, ABSCHLUSSBERICHT BLOB SUB_TYPE 0 SEGMENT SIZE 80,
  SCHMERZSKALA BLOB SUB_TYPE 0 SEGMENT SIZE 1, LETZTER_ZUGRIFF DATE);
CREATE TABLE MESSUNGEN (COUNTER INTEGER NOT NULL, DATUM DATE, DATEN BLOB SUB_TYPE 0 SEGMENT SIZE 1, TYP INTEGER,
  PATIENT INTEGER, LETZTER_ZUGRIFF DATE, HEADER BLOB SUB_TYPE 0 SEGMENT SIZE 1);
COMMIT;
)";

class DataModuleTest : public ::testing::Test {
protected:
    DataModuleTest()
    {
        // The data root and the temporary folder both lie inside the test's own temporary folder,
        // so nothing outside it is touched.
        folders = t6::MakeDataFolders(tmp.path() + "/root", tmp.path() + "/temp/Kessmar");
        // The database folder is created up front because creating the database file does not
        // create its folder.
        QDir().mkpath(folders.databaseDir);
        // Only the file is set; user and password keep ConnectionParams' defaults.
        connection.database = folders.databaseFile;
    }

    void CreateCurrent() { t6::CreateCurrentDatabase(connection); }

    // An old database: two patients, their measurements and measurements
    // whose patient is gone.
    void CreateOld(bool duplicatePatient = false)
    {
        // Builds a database with the old schema. The second patient gets counter 1 instead of 2
        // when duplicatePatient is set, so the upgrade cannot build the patient primary key; that
        // also leaves measurement 4 without its patient.
        Database db;
        db.create(connection);
        t6::fb::RunScript(db, kOldSchema);
        db.execute("insert into PATIENTEN (COUNTER, NAME, VORNAME, SCHMERZSKALA) values (?, ?, ?, ?)",
            { 1, QStringLiteral("Größer"), QStringLiteral("Jürgen"), QByteArray(23, '\1') });
        db.execute("insert into PATIENTEN (COUNTER, NAME) values (?, ?)", { duplicatePatient ? 1 : 2, "Zweiter" });
        const QDateTime when(QDate(2014, 5, 6), QTime(10, 11, 12));
        // Measurement 1 belongs to patient 1 and has a 4000-byte recording; 2 points at the absent
        // patient 99 and 3 at NULL, which makes them the orphans; 4 belongs to patient 2.
        db.execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN) values (1, ?, 100, 1, ?)",
            { when, QByteArray(4000, 'd') });
        db.execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT) values (2, ?, 102, 99)", { when });
        db.execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT) values (3, ?, 100, NULL)", { when });
        db.execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT) values (4, ?, 101, 2)", { when });
        // The generators are set to the highest counters used, so new rows continue after them.
        db.setGenerator("PATIENT_COUNTER", 2);
        db.setGenerator("MESSUNG_COUNTER", 4);
        // The connection is closed so the data module can copy and open the file on its own.
        db.disconnect();
    }

    // Start reports the outcome of DataModuleCreate; the tests read any failure text from the
    // message recorder.
    bool Start(TDM1& dm) { return dm.DataModuleCreate(folders, connection); }

    // Collects the first column of every result row as an integer, in the order the query returns
    // them.
    static std::vector<int> Counters(Database& db, const char* sql)
    {
        std::vector<int> out;
        for (const auto& row : db.query(sql).rows)
            out.push_back(row[0].toInt());
        return out;
    }

    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    DataFolders folders;
    ConnectionParams connection;
};

unsigned FileMode(const QString& path)
{
    struct stat st { };
    // lstat reads the entry itself, so a link reports its own mode and not its target's; 0xFFFF is
    // returned when the entry cannot be read, a value no masked mode can equal.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFF;
    // The 0777 mask keeps the permission bits only, dropping the file type and the set-id and
    // sticky bits.
    return st.st_mode & 0777;
}

// Records each visibility call of the data module in order, so a test can compare the whole
// sequence of calls.
struct RecordingEvents : t6::DataModuleEvents {
    std::vector<bool> reorg, dsvg;
    void SetReorgVisible(bool v) override { reorg.push_back(v); }
    void SetDsvgAuswertungVisible(bool v) override { dsvg.push_back(v); }
};

TEST_F(DataModuleTest, NewDatabaseHasTheTablesGeneratorsSeedsAndTriggers)
{
    CreateCurrent();
    Database db;
    db.connect(connection);
    for (const char* table :
        { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE", "PATIENTEN_RECYCLER", "MESSUNGEN_RECYCLER" })
        EXPECT_TRUE(db.hasTable(table)) << table;
    EXPECT_EQ(db.columnsOf("select * from PATIENTEN").size(), 77);
    // The recycler tables must have the same columns, in the same order, as the tables they
    // receive deleted rows from.
    EXPECT_EQ(db.columnsOf("select * from PATIENTEN_RECYCLER"), db.columnsOf("select * from PATIENTEN"));
    EXPECT_EQ(db.columnsOf("select * from MESSUNGEN_RECYCLER"), db.columnsOf("select * from MESSUNGEN"));
    for (const char* key : { "PK_PATIENTEN", "PK_GRUPPEN", "PK_GERAETE" })
        EXPECT_TRUE(db.hasConstraint(key)) << key;
    // generatorNext advances the generator and returns the new value, so each check reads one
    // above where the new database left the generator.
    EXPECT_EQ(db.generatorNext("GEN_GRUPPEN_ID"), 10001);
    EXPECT_EQ(db.generatorNext("GEN_GERAETE_ID"), 10006);
    EXPECT_TRUE(db.hasGenerator("PATIENT_COUNTER"));
    EXPECT_TRUE(db.hasGenerator("MESSUNG_COUNTER"));

    const auto seeds = db.query("select COUNTER, NAME, TYP, RIEGEL, MESSUNG2D, DSVG, SKT, MESSUNG2FACH "
                                "from GERAETE order by COUNTER");
    // Row 0 is an empty device with NULL flags; comparing by toString turns NULL into an empty
    // string, so the empty QVariant placeholders match it.
    const std::vector<QVariantList> expected = {
        { 0, "", {}, {}, {}, {}, {}, {} },
        { 10000, "Stavolin 515", 0, 1, 1, 1, 1, 0 },
        { 10001, "Quilmar", 0, 0, 1, 0, 1, 0 },
        { 10002, "Stavolin Vesk", 0, 1, 1, 0, 0, 0 },
        { 10003, "Dovrana1", 1, 0, 1, 0, 0, 1 },
        { 10004, "Dovrana2", 1, 0, 1, 0, 0, 1 },
    };
    ASSERT_EQ(seeds.rows.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (int c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(seeds.rows[r][c].toString(), expected[r][c].toString()) << "row " << r << " col " << c;
    // The group table also gets its empty row 0.
    EXPECT_EQ(db.queryValue("select count(*) from GRUPPEN where COUNTER = 0 and NAME = ''").toInt(), 1);

    // Deleting moves the row into the recycler with the time of deletion and
    // without its groups.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    db.execute(
        "insert into PATIENTEN (COUNTER, NAME, GRUPPE1, GRUPPE10, HAENDIGKEIT) values (5, ?, 10001, 7, 1)", { "Weiß" });
    db.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATEN, FEHLER, PAUSE) values (8, 5, 102, ?, 3, 4)",
        { QByteArray("abc") });
    // The measurement is deleted before its patient, the order the program deletes in.
    db.execute("delete from MESSUNGEN where COUNTER = 8");
    db.execute("delete from PATIENTEN where COUNTER = 5");
    const auto p = db.query("select * from PATIENTEN_RECYCLER");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.value(0, "NAME").toString(), QStringLiteral("Weiß"));
    EXPECT_EQ(p.value(0, "HAENDIGKEIT").toInt(), 1);
    EXPECT_EQ(p.value(0, "GRUPPE1").toInt(), 0);
    EXPECT_EQ(p.value(0, "GRUPPE10").toInt(), 0);
    EXPECT_GE(p.value(0, "LETZTER_ZUGRIFF").toDateTime(), before);
    const auto m = db.query("select * from MESSUNGEN_RECYCLER");
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.value(0, "DATEN").toByteArray(), QByteArray("abc"));
    EXPECT_EQ(m.value(0, "FEHLER").toInt(), 3);
    EXPECT_TRUE(m.value(0, "PAUSE").isNull()); // the trigger copies up to FEHLER
    EXPECT_GE(m.value(0, "LETZTER_ZUGRIFF").toDateTime(), before);
}

TEST_F(DataModuleTest, CurrentDatabaseStartsWithoutCopyAndEmptiesTheTemporaryFolder)
{
    CreateCurrent();
    // Left-overs of an earlier run, and a link that must not be followed.
    QDir().mkpath(folders.tempDir + "sub");
    QFile(folders.tempDir + "Kessmar~tmp1.pdf").open(QIODevice::WriteOnly);
    QFile outside(tmp.file("outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_EQ(::symlink(QFile::encodeName(outside.fileName()).constData(),
                  QFile::encodeName(folders.tempDir + "link").constData()),
        0);

    TDM1 dm;
    ASSERT_TRUE(Start(dm)) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(dm.Upgraded());
    // A current database needs no upgrade, so no .bak copy is made.
    EXPECT_FALSE(QFileInfo::exists(folders.databaseFile + ".bak"));
    EXPECT_TRUE(dm.Messungen.active());
    EXPECT_TRUE(dm.Patienten.active());
    // The device table holds six rows, but the dataset hides the empty row 0.
    EXPECT_EQ(dm.Geraete.recordCount(), 5); // the empty row 0 is hidden
    EXPECT_EQ(dm.Gruppen.recordCount(), 0);
    // The temporary folder is emptied of everything, hidden and system entries included, and its
    // mode set to 0700.
    EXPECT_TRUE(QDir(folders.tempDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_EQ(FileMode(folders.tempDir), 0700u);
    // Only the link itself was removed; the file it pointed at is still there.
    EXPECT_TRUE(outside.exists());
}

TEST_F(DataModuleTest, MissingTemporaryFolderIsCreated)
{
    CreateCurrent();
    // The new temporary folder lies three levels below folders that do not exist yet.
    folders = t6::MakeDataFolders(folders.dataRoot, tmp.path() + "/new/deeper/Kessmar");
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    // The whole chain is created and the last folder gets mode 0700.
    EXPECT_EQ(FileMode(folders.tempDir), 0700u);
}

TEST_F(DataModuleTest, OldDatabaseIsCopiedCleanedAndUpgraded)
{
    CreateOld();
    const qint64 oldSize = QFileInfo(folders.databaseFile).size();
    RecordingEvents events;
    TDM1 dm;
    // The events are set before Start so the test can see that removing orphans during the start
    // raises none.
    dm.SetEvents(&events);
    ASSERT_TRUE(Start(dm)) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(dm.Upgraded());

    const QString bak = folders.databaseFile + ".bak";
    ASSERT_TRUE(QFileInfo::exists(bak));
    // The copy is made before any change, so it has the old file's size.
    EXPECT_EQ(QFileInfo(bak).size(), oldSize);
    // Others get no access to the copy.
    EXPECT_EQ(FileMode(bak) & 0007, 0u);

    // The orphans (patient 99 and no patient) are gone, without events.
    EXPECT_EQ(Counters(dm.IBDatabase1, "select COUNTER from MESSUNGEN order by COUNTER"), std::vector<int>({ 1, 4 }));
    EXPECT_TRUE(events.reorg.empty());
    EXPECT_TRUE(events.dsvg.empty());
    // The orphans are removed outright and do not go through the recycler.
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from MESSUNGEN_RECYCLER").toInt(), 0);

    EXPECT_EQ(t6::ProbeSchema(dm.IBDatabase1), t6::SchemaState::Current);
    // The table has six rows with row 0, while the dataset below shows five.
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from GERAETE").toInt(), 6);
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from GRUPPEN where COUNTER = 0").toInt(), 1);
    EXPECT_EQ(dm.IBDatabase1.generatorNext("GEN_GRUPPEN_ID"), 10001);
    EXPECT_FALSE(dm.Messungen.active()); // left closed until a user opens it
    ASSERT_TRUE(dm.Patienten.active());
    EXPECT_TRUE(dm.Patienten.hasField("SEHHILFE_LINKS"));
    ASSERT_TRUE(dm.Patienten.locate("COUNTER", 1));
    EXPECT_EQ(dm.Patienten.field("NAME").toString(), QStringLiteral("Größer"));
    EXPECT_EQ(dm.Patienten.field("SCHMERZSKALA").toByteArray(), QByteArray(23, '\1'));
    EXPECT_EQ(dm.Geraete.recordCount(), 5);

    // The copy is the database as it was before.
    Database old;
    // The copy of the connection differs only in the file, so the backup opens with the same user
    // and password.
    ConnectionParams p = connection;
    p.database = bak;
    old.connect(p);
    EXPECT_FALSE(old.hasColumn("PATIENTEN", "SEHHILFE_LINKS"));
    EXPECT_EQ(old.queryValue("select count(*) from MESSUNGEN").toInt(), 4);
}

TEST_F(DataModuleTest, UpgradeThatFailsPartWayIsReportedAndFinishedAtTheNextStart)
{
    CreateOld(/*duplicatePatient=*/true); // the key PK_PATIENTEN cannot be built
    {
        TDM1 dm;
        // The first start fails on the duplicate key and reports it in exactly one error that
        // names the key.
        EXPECT_FALSE(Start(dm));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
        EXPECT_TRUE(messages.messages[0].text.contains("PK_PATIENTEN")) << messages.messages[0].text.toStdString();
    }
    const QString bak = folders.databaseFile + ".bak";
    ASSERT_TRUE(QFileInfo::exists(bak));
    // The backup's bytes are read now so the test can compare them after the second start.
    const QByteArray original = [&] {
        QFile f(bak);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // Half done: the first column is there, so the old check would have
        // taken the database for current.
        Database db;
        db.connect(connection);
        // The first column the upgrade adds is already there, yet ProbeSchema must report
        // Incomplete rather than Current.
        EXPECT_TRUE(db.hasColumn("PATIENTEN", "SEHHILFE_LINKS"));
        EXPECT_EQ(t6::ProbeSchema(db), t6::SchemaState::Incomplete);
        // The duplicate is removed by hand so the second start can build the key.
        db.execute("update PATIENTEN set COUNTER = 2 where NAME = ?", { "Zweiter" });
        db.disconnect();
    }
    // The messages of the first attempt are cleared so the assert below shows only new text.
    messages.messages.clear();
    TDM1 dm;
    ASSERT_TRUE(Start(dm)) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
    EXPECT_TRUE(dm.Upgraded());
    EXPECT_EQ(t6::ProbeSchema(dm.IBDatabase1), t6::SchemaState::Current);
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from GERAETE").toInt(), 6);
    // Only the empty row 0 exists, so the seeds were not inserted twice.
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from GRUPPEN").toInt(), 1);
    // generatorValue reads without advancing, so this sees 10000 where generatorNext returned
    // 10001 in the new-database test.
    EXPECT_EQ(dm.IBDatabase1.generatorValue("GEN_GRUPPEN_ID"), 10000);
    // The copy from before the first attempt is kept.
    QFile f(bak);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The second start keeps the copy from before the first attempt and does not overwrite it with
    // the half-upgraded file.
    EXPECT_TRUE(f.readAll() == original);
    // An empty script means nothing of the upgrade is left to run.
    EXPECT_TRUE(t6::MissingUpgradeScript(dm.IBDatabase1).isEmpty());
}

TEST_F(DataModuleTest, StartFailuresShowTheReasonAndEndWithoutCrash)
{
    struct Case {
        QString database;
        QString expected;
    };
    QFile junk(tmp.file("junk.gdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' make a file that exists but is no database.
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    const Case cases[] = {
        { folders.databaseFile, "wurde nicht gefunden" },
        { tmp.file("kein/solcher/ordner/Tremora.gdb"), "wurde nicht gefunden" },
        { junk.fileName(), "kann nicht geöffnet werden" },
    };
    for (const Case& c : cases) {
        messages.messages.clear();
        connection.database = c.database;
        // A password is set so the test can check that it never appears in the message.
        connection.password = "GeheimesKennwort";
        TDM1 dm;
        EXPECT_FALSE(Start(dm));
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString text = messages.messages[0].text;
        EXPECT_TRUE(text.contains(c.database)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
        EXPECT_FALSE(text.contains(connection.password));
        // After a failed start no dataset is open.
        EXPECT_FALSE(dm.Patienten.active());
    }
}

// A temporary folder the program cannot use ends the start in one box: what
// happened and why, that the program ends, what to do. A link in its place
// is never followed.
TEST_F(DataModuleTest, TemporaryFolderThatCannotBeUsedEndsTheStartInOneBox)
{
    CreateCurrent();
    const QString temp = tmp.path() + "/temp";
    const QString kessmar = temp + "/Kessmar";
    const QString target = tmp.path() + "/elsewhere";
    QDir().mkpath(target);
    QFile keep(target + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    struct Case {
        const char* name;
        std::function<void()> make;
        QString says;  // what happened and why
        bool asUser;   // without root's rights
    };
    // The read-only case runs without root's rights, because root passes permission checks; the
    // other two cases fail for any user.
    const Case cases[] = {
        { "read-only temporary folder",
            [&] { ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0555), 0); },
            "Der Ordner „" + kessmar + "“ kann nicht angelegt werden: " + t6::SystemReason(EACCES), true },
        { "a file in its place",
            [&] {
                QFile file(kessmar);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            t6::NotAFolderText(kessmar), false },
        { "a link in its place",
            [&] { ASSERT_TRUE(QFile::link(target, kessmar)); },
            "Der Ordner „" + kessmar + "“ ist eine Verknüpfung", false },
    };
    // The unprivileged user passes through the test's folders.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0711), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        // Each case starts from a fresh temporary folder with nothing in place of the program's
        // folder.
        QDir(temp).removeRecursively();
        QFile::remove(kessmar);
        ASSERT_TRUE(QDir().mkpath(temp));
        c.make();
        TDM1 dm;
        bool started = true;
        {
            // The rights are dropped only inside this block, so they come back before the cleanup
            // below needs them.
            std::optional<t6test::WithoutRootRights> user;
            if (c.asUser) {
                user.emplace();
                // If the rights could not be dropped, the read-only case would not show the
                // refusal, so the test stops here.
                ASSERT_TRUE(user->holds());
            }
            started = Start(dm);
        }
        ::chmod(QFile::encodeName(temp).constData(), 0755);
        EXPECT_FALSE(started);
        EXPECT_FALSE(dm.Patienten.active());
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString text = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
        EXPECT_TRUE(text.startsWith(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains("das Programm wird deshalb beendet")) << text.toStdString();
        // The reason must come in German rather than as the system's own message.
        EXPECT_FALSE(text.contains("(System:")) << "the reason in German, not the system's words";
        // The file behind the link survives each case, so no start followed the link.
        EXPECT_TRUE(keep.exists());
    }
}

TEST_F(DataModuleTest, DatasetsWriteThroughTheUpdateStatementsAndRaiseTheirEvents)
{
    CreateCurrent();
    RecordingEvents events;
    TDM1 dm;
    dm.SetEvents(&events);
    ASSERT_TRUE(Start(dm));

    QByteArray recording(1024 * 1024, '\0');
    for (int i = 0; i < recording.size(); ++i)
        recording[i] = char(i * 31 + (i >> 9));

    // A new patient takes its counter from the generator.
    dm.Patienten.append();
    const int counter = dm.Patienten.field("COUNTER").toInt();
    // The first patient in a new database gets 1 from the generator at append.
    EXPECT_EQ(counter, 1);
    dm.Patienten.setField("NAME", QStringLiteral("Müßig-Öztürk"));
    dm.Patienten.setField("VORNAME", QStringLiteral("Zoë"));
    // The birth date is stored as a date-time at midnight and read back by its date.
    dm.Patienten.setField("GEBURTSJAHR", QDateTime(QDate(1950, 12, 31), QTime(0, 0)));
    dm.Patienten.setField("SCHMERZSKALA", QByteArray(23, '\2'));
    dm.Patienten.post();
    dm.CommitRetaining();

    dm.Messungen.append();
    const int m1 = dm.Messungen.field("COUNTER").toInt();
    dm.Messungen.setField("PATIENT", counter);
    dm.Messungen.setField("TYP", 102);
    dm.Messungen.setField("DATEN", recording);
    dm.Messungen.post();
    dm.Messungen.append();
    dm.Messungen.setField("PATIENT", counter);
    dm.Messungen.setField("TYP", 100);
    dm.Messungen.post();
    dm.CommitRetaining();
    // One visibility event per posted measurement, in posting order: the type-102 row gave true,
    // the type-100 row false.
    EXPECT_EQ(events.dsvg, std::vector<bool>({ true, false }));

    // Read back; an edit that leaves the blob alone keeps it.
    dm.Messungen.open();
    ASSERT_TRUE(dm.Messungen.locate("COUNTER", m1));
    // Only FEHLER is edited, so the update must leave the 1 MiB blob as it was.
    dm.Messungen.edit();
    dm.Messungen.setField("FEHLER", 2);
    dm.Messungen.post();
    dm.CommitRetaining();
    dm.Messungen.open();
    ASSERT_TRUE(dm.Messungen.locate("COUNTER", m1));
    EXPECT_EQ(dm.Messungen.field("DATEN").toByteArray(), recording);
    EXPECT_EQ(dm.Messungen.field("FEHLER").toInt(), 2);

    dm.Patienten.open();
    ASSERT_TRUE(dm.Patienten.locate("NAME", QStringLiteral("Müßig-Öztürk")));
    EXPECT_EQ(dm.Patienten.field("VORNAME").toString(), QStringLiteral("Zoë"));
    EXPECT_EQ(dm.Patienten.field("GEBURTSJAHR").toDateTime().date(), QDate(1950, 12, 31));

    // Named parameters in a caller's query.
    dm.Patienten_Suche.setSql("Select * from Patienten where Name = :NAME and Counter > :C");
    // The name is given in lower case; parameter names match regardless of case.
    dm.Patienten_Suche.setParam("name", QStringLiteral("Müßig-Öztürk"));
    dm.Patienten_Suche.setParam("C", 0);
    dm.Patienten_Suche.open();
    EXPECT_EQ(dm.Patienten_Suche.recordCount(), 1);
    // A dataset opened from a caller's query has no update statements, so appending throws.
    EXPECT_THROW(dm.Patienten_Suche.append(), DatabaseError);

    // Deleting (measurements first, as the program does) fills the
    // recyclers, and the reorg action follows the counts.
    dm.Messungen.first();
    // Each delete moves the row into its recycler, updates the stored count and raises one reorg
    // event; both events here are true.
    dm.Messungen.deleteRecord();
    EXPECT_EQ(dm.MeasurementRecyclerCount, 1);
    ASSERT_TRUE(dm.Patienten.locate("COUNTER", counter));
    dm.Patienten.deleteRecord();
    EXPECT_EQ(dm.PatientRecyclerCount, 1);
    EXPECT_EQ(events.reorg, std::vector<bool>({ true, true }));
    dm.CommitRetaining();
    // After the commit one measurement remains and no patient.
    EXPECT_EQ(dm.Messungen.recordCount(), 1);
    EXPECT_EQ(dm.Patienten.recordCount(), 0);
}

TEST_F(DataModuleTest, DatasetCursorAndMisuse)
{
    CreateCurrent();
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    Dataset& g = dm.Geraete;
    // A dataset with rows is never at both ends at once.
    EXPECT_FALSE(g.bof() && g.eof());
    int n = 0;
    for (g.first(); !g.eof(); g.next())
        ++n;
    // Five rows, because the dataset hides the empty row 0.
    EXPECT_EQ(n, 5);
    // Unknown fields, writes outside edit and a post without edit all throw.
    EXPECT_THROW(g.field("GIBTSNICHT"), DatabaseError);
    EXPECT_THROW(g.setField("NAME", "x"), DatabaseError);
    EXPECT_THROW(g.post(), DatabaseError);
    g.edit();
    // A second edit while one is open throws; cancel ends the open edit.
    EXPECT_THROW(g.edit(), DatabaseError);
    g.cancel();
    EXPECT_FALSE(g.locate("NAME", "Nicht da"));
    dm.Gruppen.open();
    EXPECT_TRUE(dm.Gruppen.isEmpty());
    // An empty dataset has no current row, so reading a field or deleting throws.
    EXPECT_THROW(dm.Gruppen.field("NAME"), DatabaseError);
    EXPECT_THROW(dm.Gruppen.deleteRecord(), DatabaseError);
    dm.Gruppen.append();
    // Appending to the empty group table takes 10001 from its generator.
    EXPECT_EQ(dm.Gruppen.field("COUNTER").toInt(), 10001);
}

// A current database with measurements 1..n of patient 1 (tiny recordings).
void FillMeasurements(Database& db, int n)
{
    // Each measurement's recording is its counter as decimal text: i = 12 stores "12".
    db.execute("insert into PATIENTEN (COUNTER, NAME) values (1, 'Eins')");
    const auto insert = db.prepare("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATEN) values (?, 1, 100, ?)");
    for (int i = 1; i <= n; ++i)
        insert->execute({ i, QByteArray::number(i) });
    // The generator is set to n so the next new measurement gets n + 1.
    db.setGenerator("MESSUNG_COUNTER", n);
    db.commit();
}

TEST_F(DataModuleTest, DatasetReadsRowsAsTheyAreUsed)
{
    CreateCurrent();
    {
        Database db;
        db.connect(connection);
        FillMeasurements(db, 50);
    }
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    Dataset& m = dm.Messungen;
    m.setSql("Select * from Messungen order by Counter");
    m.open();
    // Opening reads the first row only; isEmpty below needs no more.
    EXPECT_EQ(m.fetchedCount(), 1); // opening reads the first row only
    EXPECT_FALSE(m.isEmpty());
    EXPECT_EQ(m.fetchedCount(), 1);
    EXPECT_TRUE(m.locate("COUNTER", 10));
    // Locating row 10 reads rows up to it and no further.
    EXPECT_EQ(m.fetchedCount(), 10);
    // The blob is read only when its field is asked for.
    EXPECT_EQ(m.field("DATEN").toByteArray(), QByteArray("10")); // blobs read when asked for

    // A commit with retained context keeps the engine's cursor open; an
    // insert through the dataset meanwhile is listed once.
    m.append();
    const int added = m.field("COUNTER").toInt();
    m.setField("PATIENT", 1);
    m.setField("DATEN", QByteArray("neu"));
    m.post();
    dm.CommitRetaining();
    // The generator stood at 50, so the new row gets 51.
    EXPECT_EQ(added, 51);
    // The retained commit leaves the engine's cursor open, so the rest is still unread.
    EXPECT_FALSE(m.fetchedAll());
    // The new row was placed after the current row 10: prior lands on 10, and two steps forward
    // pass the new row and reach 11.
    m.prior();
    EXPECT_EQ(m.field("COUNTER").toInt(), 10);
    m.next();
    m.next();
    EXPECT_EQ(m.field("COUNTER").toInt(), 11);

    // Deleting moves onto the next row, read from the engine when needed.
    EXPECT_TRUE(m.locate("COUNTER", 50));
    // Deleting leaves the cursor at the end or on another row, reading on from the engine when the
    // buffer ends.
    m.deleteRecord();
    EXPECT_TRUE(m.eof() || m.field("COUNTER").toInt() != 50);
    dm.CommitRetaining();
    EXPECT_EQ(m.recordCount(), 50); // 49 left of the first 50, and the new one
    QList<int> counters;
    for (m.first(); !m.eof(); m.next())
        counters << m.field("COUNTER").toInt();
    // Row 51 is both in the buffer and in the engine's result, yet it is listed once.
    EXPECT_EQ(counters.count(51), 1);
    EXPECT_EQ(counters.count(50), 0);
    EXPECT_EQ(counters.size(), 50);

    // A hard commit or rollback ends the transaction and the engine's
    // cursor: the dataset still lists every row.
    for (const bool commit : { true, false }) {
        m.setSql("Select * from Messungen where Counter <= 20 order by Counter");
        m.open();
        // One step forward, so only part of the result has been read when the transaction ends.
        m.next();
        // A second dataset on the same connection, also left mostly unread.
        Dataset other(dm.IBDatabase1, "other");
        other.setSql("Select * from Messungen order by Counter desc");
        other.open();
        if (commit)
            dm.IBDatabase1.commit();
        else
            dm.IBDatabase1.rollback();
        // After a full commit or a rollback both datasets still reach every row, and the last
        // row's blob can still be read.
        EXPECT_EQ(m.recordCount(), 20) << commit;
        EXPECT_EQ(other.recordCount(), 50) << commit;
        m.last();
        EXPECT_EQ(m.field("COUNTER").toInt(), 20);
        EXPECT_EQ(m.field("DATEN").toByteArray(), QByteArray("20"));
    }
}

TEST_F(DataModuleTest, CursorsFollowTheTransaction)
{
    CreateCurrent();
    Database db;
    db.connect(connection);
    FillMeasurements(db, 5);
    QVariantList row;
    auto c = db.openCursor("select COUNTER from MESSUNGEN order by COUNTER");
    ASSERT_TRUE(c->fetch(&row));
    // The cursor names its columns as the statement returns them.
    EXPECT_EQ(c->columns(), QStringList { "COUNTER" });
    db.execute("update MESSUNGEN set TYP = 101 where COUNTER = 5");
    db.commitRetaining();
    // The retained commit keeps the engine's cursor open, so the next fetch comes from the engine.
    EXPECT_TRUE(c->engineOpen()); // the engine keeps the cursor across the retained commit
    ASSERT_TRUE(c->fetch(&row));
    EXPECT_EQ(row.value(0).toInt(), 2);
    db.commit();
    // A full commit closes the engine's cursor, yet the remaining three of the five rows still
    // come.
    EXPECT_FALSE(c->engineOpen());
    int rest = 0;
    while (c->fetch(&row))
        ++rest;
    EXPECT_EQ(rest, 3);
    EXPECT_TRUE(c->finished());
    // Only statements that return rows can be opened as a cursor.
    EXPECT_THROW(db.openCursor("delete from MESSUNGEN"), DatabaseError);
    // Disconnecting commits first: the open cursor still lists every row.
    auto late = db.openCursor("select COUNTER from MESSUNGEN");
    db.disconnect();
    EXPECT_FALSE(late->engineOpen());
    int count = 0;
    while (late->fetch(&row))
        ++count;
    // All five rows come even though the connection is gone.
    EXPECT_EQ(count, 5);

    qint64 length = 0;
    db.connect(connection);
    const auto blob = db.query("select DATEN from MESSUNGEN where COUNTER = 5", {}, t6::fb::Blobs::Defer);
    // With deferred blobs the query returns blob ids; readBlobHead reads at most 4 bytes and
    // reports the full length, here the single byte "5".
    EXPECT_EQ(db.readBlobHead(blob.rows[0][0].value<t6::fb::BlobId>(), 4, &length), QByteArray("5"));
    EXPECT_EQ(length, 1);
}

TEST_F(DataModuleTest, LongCursorReadsOnAfterTheTransactionEnds)
{
    CreateCurrent();
    Database db;
    db.connect(connection);
    // Three read-aheads plus 7 rows, so the rest outlasts one read-ahead.
    const int n = t6::fb::Cursor::kReadAheadOnTransactionEnd * 3 + 7;
    FillMeasurements(db, n);
    auto c = db.openCursor("select COUNTER from MESSUNGEN order by COUNTER");
    QVariantList row;
    QList<int> seen;
    auto take = [&](int count) {
        for (int i = 0; i < count && c->fetch(&row); ++i)
            seen << row.value(0).toInt();
    };
    take(5);
    db.execute("insert into MESSUNGEN (COUNTER, PATIENT) values (?, 1)", { n + 1 });
    // The rollback ends the transaction and drops the inserted row, so counter n + 1 must never be
    // seen.
    db.rollback(); // reads ahead a bounded part only, never the whole rest
    EXPECT_FALSE(c->engineOpen());
    EXPECT_EQ(c->rowsReadAhead(), t6::fb::Cursor::kReadAheadOnTransactionEnd);
    // Taking ten more rows than were read ahead runs the statement again, reopening the engine's
    // cursor.
    take(t6::fb::Cursor::kReadAheadOnTransactionEnd + 10); // past the read-ahead: the statement runs again
    EXPECT_TRUE(c->engineOpen());
    db.commit();
    db.disconnect();
    // After a full commit and a new attachment, the cursor still continues where it left off.
    db.connect(connection); // and in a new attachment
    take(n);
    EXPECT_TRUE(c->finished());
    ASSERT_EQ(seen.size(), n);
    // Every counter from 1 to n arrives once, in order, across all three breaks.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(seen[i], i + 1) << i;
}

TEST_F(DataModuleTest, IndexesComeWithANewDatabaseAndAreAddedToACurrentOne)
{
    CreateCurrent();
    {
        Database db;
        db.connect(connection);
        EXPECT_TRUE(db.hasIndex("IDX_MESSUNGEN_PATIENT"));
        EXPECT_TRUE(db.hasIndex("IDX_PATIENTEN_NAME"));
        FillMeasurements(db, 3);
        // Both indexes are dropped so the start has to add them back.
        db.execute("drop index IDX_MESSUNGEN_PATIENT");
        db.execute("drop index IDX_PATIENTEN_NAME");
        db.commit();
    }
    TDM1 dm;
    ASSERT_TRUE(Start(dm)) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
    // Adding missing indexes is not an upgrade: no .bak copy and no Upgraded flag.
    EXPECT_FALSE(dm.Upgraded());
    EXPECT_FALSE(QFileInfo::exists(folders.databaseFile + ".bak"));
    EXPECT_TRUE(dm.IBDatabase1.hasIndex("IDX_MESSUNGEN_PATIENT"));
    EXPECT_TRUE(dm.IBDatabase1.hasIndex("IDX_PATIENTEN_NAME"));
    EXPECT_TRUE(dm.Messungen.active());
    EXPECT_EQ(dm.Messungen.recordCount(), 3);
    EXPECT_EQ(dm.Patienten.recordCount(), 1);
    EXPECT_TRUE(t6::MissingIndexScript(dm.IBDatabase1).isEmpty());
}

TEST_F(DataModuleTest, IndexThatCannotBeBuiltNowDoesNotStopTheStart)
{
    CreateCurrent();
    {
        Database db;
        db.connect(connection);
        FillMeasurements(db, 3);
        db.execute("drop index IDX_MESSUNGEN_PATIENT");
        db.commit();
    }
    // Another workstation of a shared database holds an uncommitted change
    // of the table: the index waits for the lock and gives up.
    Database other;
    other.connect(connection);
    // The insert stays uncommitted, so this connection holds a change to the measurement table
    // while the data module starts.
    other.execute("insert into MESSUNGEN (COUNTER, PATIENT) values (99, 1)");
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm)) << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
        // The index that cannot be built is given up without a message, and the start goes on.
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_FALSE(dm.IBDatabase1.hasIndex("IDX_MESSUNGEN_PATIENT"));
        EXPECT_EQ(dm.Messungen.recordCount(), 3);
    }
    // Once the other connection commits, the next start builds the index.
    other.commit();
    TDM1 later;
    ASSERT_TRUE(Start(later));
    EXPECT_TRUE(later.IBDatabase1.hasIndex("IDX_MESSUNGEN_PATIENT"));
}

TEST_F(DataModuleTest, UpgradeOfAnOldDatabaseAddsTheIndexes)
{
    CreateOld();
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    EXPECT_TRUE(dm.Upgraded());
    EXPECT_TRUE(dm.IBDatabase1.hasIndex("IDX_MESSUNGEN_PATIENT"));
    EXPECT_TRUE(dm.IBDatabase1.hasIndex("IDX_PATIENTEN_NAME"));
}

// Two workstations race for the last key: this one found one left, the
// other took it meanwhile. This one is refused and takes its step back, so
// that the counter stands where the other left it and the next new row is
// refused before the counter moves at all.
TEST_F(DataModuleTest, TheLastKeyTakenByAnotherWorkstationMeanwhileIsRefusedAndTheCounterStays)
{
    CreateCurrent();
    const QString generator = QLatin1String(t6::kPatientCounter);
    Database db;
    db.connect(connection);
    // The counter is set one below the largest key, so exactly one key is left.
    db.setGenerator(generator, t6::kLargestKey - 1);
    db.commit();
    ASSERT_EQ(t6::KeysLeft(db, generator), 1);

    Database other;
    other.connect(connection);
    // The other connection takes that last key first.
    ASSERT_EQ(t6::NextKey(other, generator), t6::kLargestKey);
    // Both ways of taking a key must throw, with the standard text for this generator.
    for (const auto& take : { &t6::TakeNextKey, &t6::NextKey }) {
        try {
            take(db, generator);
            ADD_FAILURE() << "a key past the last one was given";
        } catch (const t6::KeysExhausted& e) {
            EXPECT_EQ(e.text(), t6::KeysExhaustedText(generator));
        }
        // A fresh read shows the counter still at the largest key: each refused attempt stepped
        // its increment back.
        EXPECT_EQ(t6::fb::WideGeneratorValue(connection, generator), t6::kLargestKey);
    }
}

TEST(NamedParams, BecomePositionalOutsideQuotesAndComments)
{
    struct Case {
        const char* sql;
        const char* positional;
        QStringList names;
    };
    // Colons inside single or double quotes and in line or block comments stay, a doubled quote
    // does not end a string, and names are reported upper-cased (:Name_1 gives NAME_1).
    const Case cases[] = {
        { "update T set A = :A where COUNTER = :OLD_COUNTER", "update T set A = ? where COUNTER = ?",
            { "A", "OLD_COUNTER" } },
        { "select ':X', \"a:b\" from T where x = :x -- :y\n", "select ':X', \"a:b\" from T where x = ? -- :y\n",
            { "X" } },
        { "select 'it''s :z' /* :c */ from T where y=:Name_1", "select 'it''s :z' /* :c */ from T where y=?",
            { "NAME_1" } },
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(t6::ToPositionalParams(c.sql, &names), QString(c.positional));
        EXPECT_EQ(names, c.names);
    }
}

namespace {

void WriteSettings(const QString& file, const QByteArray& content, QFile::Permissions mode)
{
    QFile ini(file);
    // The file is truncated and written first; its mode is set afterwards.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(content);
    ini.close();
    ASSERT_TRUE(ini.setPermissions(mode));
}

// Owner read and write plus group read, which is 0640 for a file the test user owns.
const QFile::Permissions kOwnerAndGroup
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;

} // namespace

TEST_F(DataModuleTest, ConnectionSettingsComeFromTheIniAndTheEnvironment)
{
    // Defaults: the local file below the data root, user sysdba, no password.
    QString error;
    // Without a settings file the defaults apply and no error is reported.
    auto p = t6::LoadConnectionSettings(folders, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(p.database, folders.databaseFile);
    EXPECT_EQ(p.user, "sysdba");
    EXPECT_TRUE(p.password.isEmpty());
    EXPECT_TRUE(folders.databaseFile.endsWith("/Kessmar/Tremora/DB/Tremora.gdb"));
    EXPECT_TRUE(folders.exportDir.endsWith("/Kessmar/Tremora/Export/"));

    // Only the [Database] section is read; the password under [Update] is ignored.
    WriteSettings(folders.settingsFile,
        "[Update]\nPassword=nicht-diese\n[Database]\nPath=praxis-server:/srv/tremora/Tremora.gdb\nUser=therapie\n"
        "Password=s3cret\n",
        kOwnerAndGroup);
    p = t6::LoadConnectionSettings(folders, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(p.database, "praxis-server:/srv/tremora/Tremora.gdb");
    // host() is the part of the path before the colon.
    EXPECT_EQ(p.host(), "praxis-server");
    EXPECT_EQ(p.user, "therapie");
    EXPECT_EQ(p.password, "s3cret");

    t6test::ScopedEnv env;
    env.set("TREMORA_DB_PATH", "/anders/Tremora.gdb");
    // An empty password in the environment still replaces the file's password.
    env.set("TREMORA_DB_PASSWORD", "");
    p = t6::LoadConnectionSettings(folders, &error);
    // The variables are removed before the checks so a failing check cannot leak them into the
    // next test.
    env.unset("TREMORA_DB_PATH");
    env.unset("TREMORA_DB_PASSWORD");
    EXPECT_EQ(p.database, "/anders/Tremora.gdb");
    // The user still comes from the file, because the environment sets none.
    EXPECT_EQ(p.user, "therapie");
    EXPECT_TRUE(p.password.isEmpty());

    // The data-root variable moves the default data root.
    env.set("TREMORA_DATA_ROOT", QFile::encodeName(tmp.path() + "/andere-wurzel"));
    EXPECT_EQ(t6::DefaultDataRoot(), tmp.path() + "/andere-wurzel");
}

// The bounds of a server: a whole number of seconds from 0 to 3600; the
// environment over the file over the default. A value that is no bound (an
// empty one too) is said once, in German, with what holds instead, and never hides a valid
// value behind it.
TEST_F(DataModuleTest, ServerBoundsTakeTheFirstValidValueAndSayEveryInvalidOneOnce)
{
    struct Case {
        const char* file; // ConnectTimeout= in tremora.ini; nullptr: no line
        const char* env; // TREMORA_DB_CONNECT_TIMEOUT; nullptr: unset
        int seconds;
        const char* said; // part of the notice; nullptr: no notice
    };
    // The environment wins over the file and the file over the default of 15, and an invalid value
    // falls back to the next source: "abc" in the file with "9" in the environment gives 9; "abc"
    // with "-1" gives 15. Surrounding spaces are trimmed.
    const Case cases[] = {
        { nullptr, nullptr, 15, nullptr },
        { "3", nullptr, 3, nullptr },
        { "0", nullptr, 0, nullptr },
        { "3600", nullptr, 3600, nullptr },
        { " 7 ", nullptr, 7, nullptr },
        { "", nullptr, 15, "ConnectTimeout in " },
        { "", "9", 9, "= \"\" ist keine ganze Zahl von 0 bis 3600" },
        { "abc", nullptr, 15, "ConnectTimeout in " },
        { "-5", nullptr, 15, "= \"-5\" ist keine ganze Zahl von 0 bis 3600" },
        { "999999", nullptr, 15, "es gilt die Vorgabe von 15 Sekunden." },
        { "3601", nullptr, 15, "\"3601\"" },
        { "1.5", nullptr, 15, "\"1.5\"" },
        { "3", "20", 20, nullptr },
        { "3", "0", 0, nullptr },
        { "3", "abc", 3, "es gilt ConnectTimeout = 3 aus " },
        { "3", "-5", 3, "Die Umgebungsvariable TREMORA_DB_CONNECT_TIMEOUT = \"-5\"" },
        { "3", "999999", 3, "\"999999\"" },
        { nullptr, "abc", 15, "es gilt die Vorgabe von 15 Sekunden." },
        { "abc", "9", 9, "es gilt TREMORA_DB_CONNECT_TIMEOUT = 9." },
        { "abc", "-1", 15, "ConnectTimeout in " },
        { "5", "", 5, "Die Umgebungsvariable TREMORA_DB_CONNECT_TIMEOUT = \"\"" },
        { nullptr, "", 15, "es gilt die Vorgabe von 15 Sekunden." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(none)") + " / " + (c.env ? c.env : "(unset)"));
        // CallTimeout is 20 in every case, so the call bound must not be touched by the connect
        // bound.
        QByteArray content = "[Database]\nCallTimeout=20\n";
        if (c.file)
            content += QByteArray("ConnectTimeout=") + c.file + "\n";
        WriteSettings(folders.settingsFile, content, kOwnerAndGroup);
        t6test::ScopedEnv env;
        if (c.env)
            env.set("TREMORA_DB_CONNECT_TIMEOUT", c.env);
        QString error;
        // The notice starts non-empty so the test can see it cleared when all values are valid.
        QString notice = "alt";
        const auto p = t6::LoadConnectionSettings(folders, &error, &notice);
        env.unset("TREMORA_DB_CONNECT_TIMEOUT");
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(p.connectTimeoutSeconds, c.seconds);
        EXPECT_EQ(p.callTimeoutSeconds, 20);
        if (!c.said) {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
            continue;
        }
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.said))) << notice.toStdString();
        EXPECT_TRUE(notice.startsWith("Eine Einstellung der Datenbankverbindung ist ungültig")) << notice.toStdString();
        // Each invalid value once, in one line.
        const QString fileValue = QStringLiteral("\"%1\"").arg(c.file);
        const QString envValue = QStringLiteral("\"%1\"").arg(c.env);
        // Each invalid value appears at most once, and all invalid values of one setting share one
        // line starting "\n- ".
        EXPECT_LE(notice.count(fileValue), 1) << notice.toStdString();
        EXPECT_LE(notice.count(envValue), 1) << notice.toStdString();
        EXPECT_EQ(notice.count("\n- "), 1) << notice.toStdString();
    }

    // The call bound is read the same way, and both are said in one notice.
    WriteSettings(folders.settingsFile, "[Database]\nCallTimeout=lang\nConnectTimeout=-1\n", kOwnerAndGroup);
    QString error;
    QString notice;
    const auto p = t6::LoadConnectionSettings(folders, &error, &notice);
    EXPECT_EQ(p.callTimeoutSeconds, 20);
    EXPECT_EQ(p.connectTimeoutSeconds, 15);
    EXPECT_TRUE(notice.contains("CallTimeout in ")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("es gilt die Vorgabe von 20 Sekunden.")) << notice.toStdString();
    EXPECT_EQ(notice.count("\n- "), 2) << notice.toStdString();
}

// Each value is the rest of its line: list separators, comment characters,
// '=' and quotes inside it stay, and only quotes around the whole value go.
TEST_F(DataModuleTest, SettingsValuesAreReadAsTheLineStands)
{
    struct Case {
        const char* line;
        const char* value;
    };
    // Separators, comment characters, '=' and inner quotes stay; a pair of quotes around the whole
    // value is removed, and a lone quote stays as it is.
    const Case cases[] = {
        { "Kx7,pQ2mW9z", "Kx7,pQ2mW9z" },
        { "Kx7;pQ2 ; mW9z", "Kx7;pQ2 ; mW9z" },
        { "a=b==c", "a=b==c" },
        { "ab\"cd\"", "ab\"cd\"" },
        { "#nicht;kommentar", "#nicht;kommentar" },
        { "  mit Leerzeichen  \r", "mit Leerzeichen" },
        { "\"Kx7,pQ2;mW9z\"", "Kx7,pQ2;mW9z" },
        { "\"  zwei, Leer; \"  ", "  zwei, Leer; " },
        { "\"a\"b=\"", "a\"b=" },
        { "\"\"", "" },
        { "\"", "\"" },
        { "C:\\pfad\\x", "C:\\pfad\\x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray line(c.line);
        // Key and section names match regardless of case, and the same value is used for path,
        // user and password; the [Update] path is ignored.
        WriteSettings(folders.settingsFile,
            "; Anmeldung\n[database]\nPATH=" + line + "\nUser = " + line + "\npassword=" + line + "\n[Update]\nPath=x\n",
            kOwnerAndGroup);
        QString error;
        const auto p = t6::LoadConnectionSettings(folders, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(p.password, QString::fromUtf8(c.value));
        // An empty value falls back to the default path and user; the line "\"\"" gives the
        // default file and sysdba, while the password stays empty.
        const QString orDefault = *c.value ? QString::fromUtf8(c.value) : QString();
        EXPECT_EQ(p.database, orDefault.isEmpty() ? folders.databaseFile : orDefault);
        EXPECT_EQ(p.user, orDefault.isEmpty() ? QString("sysdba") : orDefault);
    }
}

// A password that others may read is refused with a message that names the
// file, its mode and the mend; owner and group may read it.
TEST_F(DataModuleTest, PasswordIsReadOnlyFromAFileOthersCannotRead)
{
    const QByteArray content = "[Database]\nUser=tremora\nPassword=Kx7,pQ2mW9z\n";
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    struct Case {
        QFile::Permissions mode;
        const char* octal; // empty: accepted
    };
    // A mode that gives others read or write access is refused; group read or write is accepted.
    const Case cases[] = {
        { rw | QFile::ReadGroup | QFile::ReadOther, "0644" },
        { rw | QFile::WriteOther, "0602" },
        { rw | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther, "0666" },
        { rw | QFile::ReadGroup, "" },
        { rw | QFile::ReadGroup | QFile::WriteGroup, "" },
        { rw, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octal);
        WriteSettings(folders.settingsFile, content, c.mode);
        QString error;
        const auto p = t6::LoadConnectionSettings(folders, &error);
        EXPECT_EQ(p.user, "tremora");
        if (*c.octal) {
            EXPECT_TRUE(p.password.isEmpty());
            // The error names the file, its octal mode and both commands needed to put it right.
            for (const QString& part : { folders.settingsFile, QString("Modus %1").arg(c.octal),
                     "chmod 0640 " + folders.settingsFile, "chown root:GRUPPE " + folders.settingsFile })
                EXPECT_TRUE(error.contains(part)) << error.toStdString();
            // The password itself never appears in the error.
            EXPECT_FALSE(error.contains("Kx7")) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(p.password, "Kx7,pQ2mW9z");
        }
    }

    // Without a password in it the file may be open to all; a password from
    // the environment does not read the file's.
    WriteSettings(folders.settingsFile, "[Database]\nUser=tremora\nPassword=\n", rw | QFile::ReadOther);
    QString error;
    EXPECT_EQ(t6::LoadConnectionSettings(folders, &error).user, "tremora");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    WriteSettings(folders.settingsFile, content, rw | QFile::ReadOther);
    // A password from the environment means the file's password is not read, so its open mode
    // raises no error.
    t6test::ScopedEnv env("TREMORA_DB_PASSWORD", "aus-der-umgebung");
    const auto p = t6::LoadConnectionSettings(folders, &error);
    env.unset("TREMORA_DB_PASSWORD");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(p.password, "aus-der-umgebung");

    // A name with a space is quoted in the commands.
    const t6::DataFolders spaced = t6::MakeDataFolders(tmp.path() + "/meine praxis", folders.tempDir);
    QDir().mkpath(QFileInfo(spaced.settingsFile).absolutePath());
    WriteSettings(spaced.settingsFile, content, rw | QFile::ReadOther);
    t6::LoadConnectionSettings(spaced, &error);
    // A path with a space is put in single quotes in the commands.
    EXPECT_TRUE(error.contains("chmod 0640 '" + spaced.settingsFile + "'")) << error.toStdString();
}

TEST_F(DataModuleTest, SafetyCopyIsPrivateAndReplacesOnlyWhenComplete)
{
    QFile src(tmp.file("quelle.gdb"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(QByteArray(3 * 1024 * 1024 + 17, 'q'));
    src.close();
    const QString target = tmp.file("quelle.gdb.bak");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    ::chmod(QFile::encodeName(target).constData(), 0644);
    // The copy replaces the old file completely, gets mode 0660 and leaves no .tmp file behind.
    t6::CopyFilePrivate(src.fileName(), target);
    EXPECT_EQ(QFileInfo(target).size(), src.size());
    EXPECT_EQ(FileMode(target), 0660u);
    EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
    // A missing source throws and leaves the existing copy untouched.
    EXPECT_THROW(t6::CopyFilePrivate(tmp.file("fehlt"), target), DatabaseError);
    EXPECT_EQ(QFileInfo(target).size(), src.size());
}

TEST_F(DataModuleTest, BackupAndRestoreOfTheModulesDatabase)
{
    CreateCurrent();
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    dm.Patienten.append();
    dm.Patienten.setField("NAME", QStringLiteral("Bäcker"));
    dm.Patienten.post();
    dm.CommitRetaining();
    const QString gbk = folders.databaseDir + "Tremora.gbk";
    dm.BackupTo(gbk);
    // The connection is dropped before the file is moved aside.
    dm.IBDatabase1.disconnect();
    // Moving the live file aside makes the restore create a new database file.
    ASSERT_TRUE(QFile::rename(folders.databaseFile, folders.databaseDir + "Tremora_bkp.gdb"));
    dm.RestoreFrom(gbk, {});
    // The restored file gives others no access.
    EXPECT_EQ(FileMode(folders.databaseFile) & 0007, 0u);
    // The module reconnects with its own stored parameters.
    dm.IBDatabase1.connect(dm.Connection());
    EXPECT_EQ(dm.IBDatabase1.queryValue("select NAME from PATIENTEN").toString(), QStringLiteral("Bäcker"));
    EXPECT_EQ(t6::ProbeSchema(dm.IBDatabase1), t6::SchemaState::Current);
}

} // namespace

namespace {

// The installer's tool: creates the database with the current schema once
// and leaves an existing one alone.
TEST(DbInitTool, CreatesTheDatabaseOnceWithTheCurrentSchema)
{
    t6test::TempDir tmp;
    t6::ChildProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data root points into the test's folder so the tool creates its database there.
    env.insert("TREMORA_DATA_ROOT", tmp.path());
    tool.setProcessEnvironment(env);
    const QString program = QStringLiteral(T6_BINARY_DIR "/core/data/tremora6_dbinit");
    tool.start(program, {});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const DataFolders folders = t6::MakeDataFolders(tmp.path());
    ASSERT_TRUE(QFileInfo::exists(folders.databaseFile));
    // The new file gets mode 0660.
    EXPECT_EQ(FileMode(folders.databaseFile), 0660u);
    const qint64 size = QFileInfo(folders.databaseFile).size();
    {
        Database db;
        ConnectionParams p;
        p.database = folders.databaseFile;
        db.connect(p);
        EXPECT_EQ(t6::ProbeSchema(db), t6::SchemaState::Current);
        // A row is added so the second run can show it keeps the existing data.
        db.execute("insert into PATIENTEN (COUNTER, NAME) values (1, ?)", { "Bleibt" });
        db.commit();
    }
    tool.start(program, {});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0);
    // The second run exits with 0, says the database already exists and keeps the row; the file
    // does not shrink.
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).contains("besteht bereits"));
    Database db;
    ConnectionParams p;
    p.database = folders.databaseFile;
    db.connect(p);
    EXPECT_EQ(db.queryValue("select NAME from PATIENTEN where COUNTER = 1").toString(), "Bleibt");
    EXPECT_GE(QFileInfo(folders.databaseFile).size(), size);

    tool.start(program, { "--hilfe" });
    ASSERT_TRUE(tool.waitForFinished(60000));
    // An unknown option makes the tool exit with code 2.
    EXPECT_EQ(tool.exitCode(), 2);
}

} // namespace
