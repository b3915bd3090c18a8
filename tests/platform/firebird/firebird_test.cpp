// The Firebird layer against the real embedded engine, each test with its
// own database file in a temporary folder.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <firebird/Interface.h>

#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/firebird/services.h"
#include "engine_root.h"
#include "test_support.h"
#include "platform/common/child_process.h"

using t6::fb::ConnectionParams;
using t6::fb::Database;
using t6::fb::DatabaseError;

namespace {

// Returns only the permission bits of the file at path, or 0xFFFF when stat fails; a missing file
// therefore gives 0xFFFF & 0007 = 7 and fails every "& 0007 == 0" check below instead of passing
// by accident.
unsigned FileMode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFF;
    // Masking with 0777 drops the file type and the setuid, setgid and sticky bits, so a regular
    // file reported as 0100640 comes back as 0640.
    return st.st_mode & 0777;
}

// Each test gets a fresh fixture and so its own TempDir; all database, backup and configuration
// files of a test live there and never meet another test's files.
class FirebirdTest : public ::testing::Test {
protected:
    // The default name lets Params() in CreateSample and in the test body name the same file; only
    // the database path and the password are set, every other field keeps its default.
    ConnectionParams Params(const QString& name = QStringLiteral("test.gdb")) const
    {
        ConnectionParams p;
        p.database = tmp.file(name);
        p.password = QStringLiteral("geheim123");
        return p;
    }

    // Creates the database at Params() and gives it one table with a column of each kind used by
    // the tests; the generator starts at 100, so the first generatorNext returns 101.
    void CreateSample(Database& db)
    {
        db.create(Params());
        t6::fb::RunScript(db, QStringLiteral(R"(
            create table PERSON (ID integer not null, NAME varchar(50), GEBOREN date, GROESSE smallint,
                                 FAKTOR double precision, DATEN blob sub_type 0 segment size 1);
            create generator PERSON_ID;
            commit;
            set generator PERSON_ID to 100;
            commit;)"));
    }

    t6test::TempDir tmp;
};

// Dialect 1, the WIN1252 character set and a 4096-byte page are read back from the engine's own
// monitoring and system tables rather than from settings of the program.
TEST_F(FirebirdTest, CreatesDialectOneWin1252DatabasePrivateToOwnerAndGroup)
{
    Database db;
    db.create(Params());
    EXPECT_EQ(db.queryValue("select mon$sql_dialect from mon$database").toInt(), 1);
    EXPECT_EQ(db.queryValue("select trim(rdb$character_set_name) from rdb$database").toString(), "WIN1252");
    EXPECT_EQ(db.queryValue("select mon$page_size from mon$database").toInt(), 4096);
    // The mask 0007 keeps the read, write and execute bits for others; all three must be clear.
    EXPECT_EQ(FileMode(Params().database) & 0007, 0u);
    db.disconnect();
    EXPECT_FALSE(db.isConnected());
}

TEST_F(FirebirdTest, TextBlobsAndValuesSurviveARoundTripAsWindows1252)
{
    // The pattern has no short period, so a blob that is cut, shifted or reordered fails the
    // compare. Each byte is (i * 7919) >> 3 truncated to a char: i = 1 gives 989 >> 0 after the
    // shift, stored as 989 - 768 = 221.
    QByteArray blob(1024 * 1024, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char((quint32(i) * 7919u) >> 3);
    // Umlauts, ß and the euro sign all exist in Windows-1252, and the apostrophe would end an SQL
    // string if the value were pasted into the text.
    const QString name = QStringLiteral("Müller-Lüdenscheidt, Jörg ß O'Brien €");
    const QDateTime born(QDate(1961, 2, 28), QTime(13, 45, 10));
    {
        Database db;
        CreateSample(db);
        db.execute("insert into PERSON values (?, ?, ?, ?, ?, ?)", { 1, name, born, 182, 0.25, blob });
        db.execute("insert into PERSON (ID) values (?)", { 2 });
        db.commitRetaining();
    }
    Database db;
    db.connect(Params());
    const auto rs = db.query("select * from PERSON order by ID");
    ASSERT_EQ(rs.rows.size(), 2u);
    // The lower-case "name" finds the NAME column, so lookup by column name is expected to ignore
    // case.
    EXPECT_EQ(rs.value(0, "name").toString(), name);
    EXPECT_EQ(rs.value(0, "GEBOREN").toDateTime(), born);
    EXPECT_EQ(rs.value(0, "GROESSE").toInt(), 182);
    EXPECT_DOUBLE_EQ(rs.value(0, "FAKTOR").toDouble(), 0.25);
    EXPECT_EQ(rs.value(0, "DATEN").toByteArray(), blob);
    // Row 2 set only ID, so its text and blob columns must come back as null, not as empty values.
    EXPECT_TRUE(rs.value(1, "NAME").isNull());
    EXPECT_TRUE(rs.value(1, "DATEN").isNull());
    // One byte per character in the file: the text is stored as Windows-1252.
    EXPECT_EQ(db.queryValue("select octet_length(NAME) from PERSON where ID = 1").toInt(), name.size());
    // Exactly one match requires upper() to turn ü into Ü under the database's character set, and
    // the bound pattern to arrive in that same set.
    EXPECT_EQ(db.queryValue("select count(*) from PERSON where upper(NAME) like ?", { "%MÜLLER%" }).toInt(), 1);
}

TEST_F(FirebirdTest, ParametersAreNeverPartOfTheSqlText)
{
    Database db;
    CreateSample(db);
    // Pasted into the statement text, this value would close the string and append a delete of
    // every person.
    const QString evil = QStringLiteral("x'); delete from PERSON; --");
    db.execute("insert into PERSON (ID, NAME) values (?, ?)", { 1, evil });
    // Reading the value back unchanged, with the row still there, shows it went in only as data.
    EXPECT_EQ(db.queryValue("select NAME from PERSON where NAME = ?", { evil }).toString(), evil);
    // An invalid QVariant binds SQL null; execute returns the number of rows changed, here the
    // single row with ID 1.
    EXPECT_EQ(db.execute("update PERSON set GROESSE = ? where ID = ?", { QVariant(), 1 }), 1);
    // A statement with one placeholder and no value is refused with DatabaseError instead of
    // running.
    EXPECT_THROW(db.execute("insert into PERSON (ID) values (?)", {}), DatabaseError);
}

TEST_F(FirebirdTest, GeneratorsAndProbes)
{
    Database db;
    CreateSample(db);
    // generatorValue reads without advancing: 100 from CreateSample. The next call, with a
    // lower-case name, advances it to 101, so names are matched regardless of case.
    EXPECT_EQ(db.generatorValue("PERSON_ID"), 100);
    EXPECT_EQ(db.generatorNext("person_id"), 101);
    db.setGenerator("PERSON_ID", 5000);
    EXPECT_EQ(db.generatorNext("PERSON_ID"), 5001);
    // A name that is no identifier is refused rather than placed into SQL text.
    EXPECT_THROW(db.generatorNext("X; drop table PERSON"), DatabaseError);

    EXPECT_TRUE(db.hasTable("person"));
    EXPECT_FALSE(db.hasTable("NOBODY"));
    EXPECT_TRUE(db.hasColumn("PERSON", "daten"));
    EXPECT_FALSE(db.hasColumn("PERSON", "SEHHILFE_LINKS"));
    EXPECT_TRUE(db.hasGenerator("person_id"));
    // The trigger only exists after the script in the next test has run.
    EXPECT_FALSE(db.hasTrigger("PERSON_BD0"));
    // columnsOf reports the alias N, not the underlying column NAME.
    EXPECT_EQ(db.columnsOf("select ID, NAME as N from PERSON"), QStringList({ "ID", "N" }));
}

TEST_F(FirebirdTest, ScriptRunnerSwitchesTerminatorAndCommitsInside)
{
    Database db;
    CreateSample(db);
    t6::fb::RunScript(db, QStringLiteral(R"(
        /* the archive of removed persons; a ';' in a comment */
        create table ARCHIV (ID integer, NAME varchar(50), WANN date);
        commit work;
        set term ^ ;
        create trigger PERSON_BD0 for PERSON active before delete position 0 as
        begin
          insert into ARCHIV (ID, NAME, WANN) values (old.ID, old.NAME, 'now'); -- ';' here too
        end ^
        set term ; ^
        commit;
        insert into PERSON (ID, NAME) values (7, 'Anna; ''Zitat''');)"));
    // The rollback drops only the insert after the last commit; the table and trigger committed
    // earlier remain, and PERSON stays empty.
    db.rollback(); // the insert after the last commit is not kept
    EXPECT_TRUE(db.hasTrigger("PERSON_BD0"));
    EXPECT_EQ(db.queryValue("select count(*) from PERSON").toInt(), 0);

    // Deleting this row fires the trigger, which copies it into ARCHIV with 'now' turned into the
    // current time, so WANN holds a valid timestamp.
    db.execute("insert into PERSON (ID, NAME) values (?, ?)", { 7, "Anna" });
    db.execute("delete from PERSON where ID = ?", { 7 });
    const auto rs = db.query("select ID, NAME, WANN from ARCHIV");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.value(0, "NAME").toString(), "Anna");
    EXPECT_TRUE(rs.value(0, "WANN").toDateTime().isValid());
}

TEST_F(FirebirdTest, MalformedScriptsAreRefusedBeforeAnythingRuns)
{
    struct Case {
        const char* script;
        const char* reason;
    };
    // The cases are an unclosed string, a last statement without terminator (reported by its line,
    // 2), an unclosed comment, and a switch to dialect 3; each reason is a word of the German
    // message.
    const Case cases[] = {
        { "create table A (X integer);\ninsert into A values ('open);", "Zeichenkette" },
        { "create table A (X integer);\ncreate table B (Y integer)", "Zeile 2" },
        { "create table A (X integer); /* never closed", "Kommentar" },
        { "set sql dialect 3;", "Dialekt" },
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(t6::fb::ValidateScript(QString::fromUtf8(c.script), &error)) << c.script;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
    Database db;
    db.create(Params());
    EXPECT_THROW(t6::fb::RunScript(db, "create table A (X integer);\ncreate table B (Y integer)"), DatabaseError);
    EXPECT_FALSE(db.hasTable("A"));

    try {
        t6::fb::RunScript(db, "create table A (X integer);\n\nselect from nowhere;");
        FAIL() << "the bad statement must throw";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.text().contains("Zeile 3")) << e.text().toStdString();
    }
}

TEST_F(FirebirdTest, ConnectFailuresNameTheFileAndNeverThePassword)
{
    struct Case {
        QString database;
        QString expected;
    };
    // One case lacks only the file, the other also its folders; in both the message must name the
    // full path.
    const Case cases[] = {
        { tmp.file("fehlt.gdb"), tmp.file("fehlt.gdb") },
        { tmp.file("kein/ordner/da.gdb"), tmp.file("kein/ordner/da.gdb") },
    };
    for (const Case& c : cases) {
        ConnectionParams p;
        p.database = c.database;
        p.password = QStringLiteral("SehrGeheimesPasswort");
        Database db;
        try {
            db.connect(p);
            FAIL() << "connect must fail for " << c.database.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(c.expected)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("kann nicht geöffnet werden")) << e.text().toStdString();
            // Neither the text meant for the user nor what() may carry the password.
            EXPECT_FALSE(e.text().contains(p.password));
            EXPECT_FALSE(QString::fromStdString(e.what()).contains(p.password));
        }
        // After a failed connect the object stays disconnected, and a query throws rather than
        // touching a half-open handle.
        EXPECT_FALSE(db.isConnected());
        EXPECT_THROW(db.query("select 1 from rdb$database"), DatabaseError);
    }
    // A failed connect never creates the file it tried to open.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("fehlt.gdb")));

    Database db;
    db.create(Params());
    db.disconnect();
    // create refuses a file that already exists, even one it has just made itself.
    EXPECT_THROW(db.create(Params()), DatabaseError); // never writes over an existing file
}

// What a failed connect means is read from the engine's codes: no file, a
// database shut down by its administrator (gfix), a file that another
// engine instance holds, or none of these (a file that is no database).
TEST_F(FirebirdTest, WhatAFailedConnectMeansComesFromTheEnginesCodes)
{
    {
        // Both databases are created and closed again so that gfix and isql can open the files.
        Database db;
        db.create(Params("gesperrt.gdb"));
        db.disconnect();
        db.create(Params("wartung.gdb"));
        db.disconnect();
    }
    // The lambda uses ASSERT macros, so it returns void; the ASSERT_NO_FATAL_FAILURE around each
    // call passes a failure inside on to the test.
    const auto gfix = [&](const QStringList& args) {
        t6::ChildProcess p;
        p.start("gfix", QStringList { "-user", "SYSDBA" } + args + QStringList { Params("wartung.gdb").database });
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    // A full shutdown with -force 0 does not wait for attachments to end.
    ASSERT_NO_FATAL_FAILURE(gfix({ "-shut", "full", "-force", "0" }));
    // A file of 8192 'j' bytes exists but is no database, so none of the three classifications may
    // apply to it.
    QFile junk(tmp.file("kein.gdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'j'));
    junk.close();

    // Another engine instance (a lock folder of its own) holds the file.
    t6::ChildProcess isql;
    // A lock folder of its own makes isql a separate engine instance that cannot share the file
    // with this process's embedded engine.
    const QString lockDir = tmp.file("isql-lock");
    QDir().mkpath(lockDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", lockDir);
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", { "-q", "-bail", "-user", "SYSDBA", Params("gesperrt.gdb").database });
    ASSERT_TRUE(isql.waitForStarted());
    // The loop reads until isql answers, so the file is surely held before the cases run; it also
    // stops if isql exits or two minutes pass without output.
    isql.write("select 'offen' from rdb$database;\n");
    QByteArray said;
    while (!said.contains("offen") && isql.state() == t6::ChildProcess::Running && isql.waitForReadyRead(120000))
        said += isql.readAllStandardOutput();
    ASSERT_TRUE(said.contains("offen")) << said.toStdString() << isql.readAllStandardError().toStdString();

    struct Case {
        const char* file;
        bool missing, shutDown, held;
    };
    // Each of the five files must be classified as exactly one kind, or none for kein.gdb.
    const Case cases[] = {
        { "fehlt.gdb", true, false, false },
        { "kein/ordner/da.gdb", true, false, false },
        { "wartung.gdb", false, true, false },
        { "gesperrt.gdb", false, false, true },
        { "kein.gdb", false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db;
        try {
            db.connect(Params(c.file));
            ADD_FAILURE() << "connected";
        } catch (const DatabaseError& e) {
            // A non-empty code list shows the error carries the engine's status codes, which the
            // three predicates read.
            EXPECT_FALSE(e.codes().empty()) << e.text().toStdString();
            EXPECT_EQ(t6::fb::IsMissingFile(e), c.missing) << e.text().toStdString();
            EXPECT_EQ(t6::fb::IsShutDown(e), c.shutDown) << e.text().toStdString();
            EXPECT_EQ(t6::fb::IsHeldElsewhere(e), c.held) << e.text().toStdString();
            // The failure must come from the engine, not from the worker thread being unavailable.
            EXPECT_NE(e.kind(), DatabaseError::Kind::NoThread);
        }
    }
    // Closing isql's input ends the session and releases gesperrt.gdb before the test ends.
    isql.closeWriteChannel();
    EXPECT_TRUE(isql.waitForFinished(120000));

    // Online again, the database opens; an error of the program's own
    // (without the engine's codes) says nothing of the kind.
    ASSERT_NO_FATAL_FAILURE(gfix({ "-online" }));
    Database db;
    db.connect(Params("wartung.gdb"));
    // This error's text holds words of every kind but no engine codes; all three predicates answer
    // false because they judge by codes, not by text.
    const DatabaseError own(QStringLiteral("database shutdown: No such file or directory, lock"));
    EXPECT_FALSE(t6::fb::IsShutDown(own) || t6::fb::IsMissingFile(own) || t6::fb::IsHeldElsewhere(own));
    // ShutDownError builds an error that IsShutDown recognises without engine codes.
    EXPECT_TRUE(t6::fb::IsShutDown(t6::fb::ShutDownError(QStringLiteral("heruntergefahren"))));
}

// "host:path" marks a remote database, whose path on the server is everything after the first
// colon; a drive letter such as "C:" is not taken for a host.
TEST_F(FirebirdTest, HostAndPathOfTheConnectionSetting)
{
    ConnectionParams p;
    p.database = "server1:/srv/tremora/Tremora.gdb";
    EXPECT_TRUE(p.isRemote());
    EXPECT_EQ(p.host(), "server1");
    EXPECT_EQ(p.pathOnServer(), "/srv/tremora/Tremora.gdb");
    p.database = "/var/lib/tremora/Tremora.gdb";
    EXPECT_FALSE(p.isRemote());
    EXPECT_EQ(p.pathOnServer(), p.database);
    p.database = "C:/Daten/Tremora.gdb";
    EXPECT_FALSE(p.isRemote());
}

TEST_F(FirebirdTest, BackupAndRestoreThroughTheServicesGiveAnEqualDatabase)
{
    // One 300000-byte blob, placed on row 7, makes the backup file larger than 300000 bytes.
    const QByteArray blob(300000, 'b');
    Database db;
    CreateSample(db);
    for (int i = 1; i <= 50; ++i)
        db.execute("insert into PERSON (ID, NAME, DATEN) values (?, ?, ?)",
            { i, QStringLiteral("Pätient %1").arg(i), i == 7 ? QVariant(blob) : QVariant() });
    // Advancing by 23 takes the generator from 100 to 123, the value the restored copy must show.
    db.generatorNext("PERSON_ID", 23);
    // The rows are committed so the backup service sees them, while the connection stays open.
    db.commitRetaining();

    // The program keeps its connection while the service reads the file.
    int polls = 0;
    const QString gbk = tmp.file("test.gbk");
    // The callback runs while the service is waited on; at least one call is expected.
    t6::fb::BackupDatabase(Params(), gbk, [&] { ++polls; });
    EXPECT_GT(polls, 0);
    ASSERT_TRUE(QFileInfo(gbk).size() > 300000);
    EXPECT_EQ(FileMode(gbk) & 0007, 0u);

    const ConnectionParams copy = Params("copy.gdb");
    t6::fb::RestoreDatabase(copy, gbk);
    EXPECT_EQ(FileMode(copy.database) & 0007, 0u);
    Database restored;
    restored.connect(copy);
    const char* all = "select * from PERSON order by ID";
    // Equal rows, the blob included, show the restore gave the same data back.
    EXPECT_EQ(restored.query(all).rows, db.query(all).rows);
    EXPECT_EQ(restored.generatorValue("PERSON_ID"), 123);
    EXPECT_EQ(restored.queryValue("select mon$sql_dialect from mon$database").toInt(), 1);
    restored.disconnect();

    // Without "replace" an existing file stays as it is.
    EXPECT_THROW(t6::fb::RestoreDatabase(copy, gbk), DatabaseError);
    // Only with replace set may the restore write over the copy restored above.
    t6::fb::RestoreOptions replace;
    replace.replace = true;
    t6::fb::RestoreDatabase(copy, gbk, replace);
}

TEST_F(FirebirdTest, FailingServicesThrowWithTheirReason)
{
    ConnectionParams missing = Params("fehlt.gdb");
    missing.password = "SehrGeheimesPasswort";
    try {
        t6::fb::BackupDatabase(missing, tmp.file("x.gbk"));
        FAIL() << "the backup of a missing database must fail";
    } catch (const DatabaseError& e) {
        // The message names the failed operation and, like a failed connect, never the password.
        EXPECT_TRUE(e.text().contains("Datensicherung")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(missing.password));
    }
    QFile junk(tmp.file("junk.gbk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'j'));
    junk.close();
    // A restore from a file that is no backup throws instead of leaving a half-made database.
    EXPECT_THROW(t6::fb::RestoreDatabase(Params("neu.gdb"), junk.fileName()), DatabaseError);
}

} // namespace

namespace {

// If the file cannot be opened nothing is written and nothing is reported; the check of the case
// that needed the file then shows it.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

} // namespace

// Every way plugins.conf can name the folder from which an external engine
// loads modules is followed, as the engine's own parser reads it (with the
// files it includes): a "Config" section, a "ConfigFile" (also where the
// section it names is missing, never over a section that exists), several
// "path" entries, any plugin name. A folder that holds a file is named; a
// relative path, or a configuration the parser refuses, is refused since
// nobody can tell what the engine would load.
TEST_F(FirebirdTest, ModuleCheckFollowsEveryUdrFolderTheConfigurationNames)
{
    // One folder holds a module file and one stays empty, so each case can tell a folder that is
    // named from one that holds something.
    const QString mods = tmp.file("module");
    const QString empty = tmp.file("leer");
    QDir().mkpath(mods);
    QDir().mkpath(empty);
    // The literal is split because "\x7fELF" would read the E and F as further hex digits of the
    // escape.
    WriteText(mods + "/libt6kanarie.so", "\x7f" "ELF");
    const QByteArray m = QFile::encodeName(mods);
    const QByteArray e = QFile::encodeName(empty);
    const QByteArray t = QFile::encodeName(tmp.path());
    // The prefix opens a Plugin = UDR block without closing it; each case appends its own entries
    // and the closing brace.
    const QByteArray udr = "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n";
    struct Case {
        const char* name;
        QByteArray pluginsConf;
        std::vector<std::pair<const char*, QByteArray>> files; // below tmp
        // When said is empty the child may print nothing but "end\n".
        QByteArray said; // part of a finding; empty: no finding
    };
    // In the last case the Config section lacks its closing brace, which the engine's parser
    // refuses.
    const std::vector<Case> cases {
        { "Config section of an empty folder", udr + "\tConfig = UDR_config\n}\nConfig = UDR_config {\n\tpath = " + e + "\n}\n",
            {}, {} },
        { "Config section", udr + "\tConfig = UDR_config\n}\nConfig = UDR_config {\n\tpath = " + m + "\n}\n", {},
            "Der Ordner „" + m + "“ enthält Module (UDR)" },
        { "ConfigFile", udr + "\tConfigFile = " + t + "/udr.conf\n}\n", { { "udr.conf", "path = " + m + "\n" } },
            "(ConfigFile = „" + t + "/udr.conf“)" },
        { "ConfigFile where the Config section is missing",
            udr + "\tConfig = Fehlt\n\tConfigFile = " + t + "/udr.conf\n}\n", { { "udr.conf", "path = " + m + "\n" } },
            "Der Ordner „" + m + "“" },
        { "a Config section over a ConfigFile",
            udr + "\tConfig = UDR_config\n\tConfigFile = " + t + "/udr.conf\n}\nConfig = UDR_config {\n\tpath = " + e
                + "\n}\n",
            { { "udr.conf", "path = " + m + "\n" } }, {} },
        { "a path with a closing slash", udr + "\tConfig = C\n}\nConfig = C {\n\tpath = " + m + "/\n}\n", {},
            "Der Ordner „" + m + "“ enthält" },
        // The engine names its own folders with a closing "/".
        { "the engine's plugins folder", udr + "\tConfig = C\n}\nConfig = C {\n\tpath = $(dir_plugins)/\n}\n", {},
            "plugins“ enthält Module (UDR)" },
        { "several path entries",
            udr + "\tConfig = UDR_config\n}\nConfig = UDR_config {\n\tpath = " + e + "\n\tpath = " + m + "\n}\n", {},
            "Der Ordner „" + m + "“" },
        { "a ConfigFile with several path entries and an include",
            udr + "\tConfigFile = " + t + "/udr.conf\n}\n",
            { { "udr.conf", "path = " + e + "\ninclude " + t + "/weiter.conf\n" }, { "weiter.conf", "path = " + m + "\n" } },
            "Der Ordner „" + m + "“" },
        { "plugins.conf including the entries", "include " + t + "/mehr.conf\n",
            { { "mehr.conf", udr + "\tConfig = C\n}\nConfig = C {\n\tpath = " + m + "\n}\n" } }, "Der Ordner „" + m + "“" },
        { "another plugin name", "Plugin = ANDERS {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = X\n}\nConfig = X {\n\tpath = "
                + m + "\n}\n",
            {}, "Das Plugin ANDERS" },
        { "a relative path", udr + "\tConfig = C\n}\nConfig = C {\n\tpath = module\n}\n", {}, "ohne vollständigen Pfad" },
        { "a configuration the parser refuses", udr + "\tConfig = C\n}\nConfig = C {\n\tpath = " + m + "\n", {},
            "ist nicht festzustellen" },
    };
    // The counter gives each case an engine root of its own, wurzel0, wurzel1 and so on, so no
    // configuration carries over.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = t6test::MakeEngineRoot(tmp.file(QStringLiteral("wurzel%1").arg(n++)), "UdfAccess = None\n", c.pluginsConf);
        for (const auto& [file, text] : c.files)
            WriteText(tmp.file(QLatin1String(file)), text);
        t6::ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // FIREBIRD points the child's engine at this case's root and so at its plugins.conf.
        env.insert("FIREBIRD", root);
        child.setProcessEnvironment(env);
        // The child checks the modules for the given database, prints each finding, then "end".
        child.start(QStringLiteral(T6_ENGINE_CHILD), { "modules", tmp.file("x.gdb") });
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        // A trailing "end\n" shows the child finished its check; without it the output may be cut
        // by a crash.
        ASSERT_TRUE(out.endsWith("end\n")) << out.toStdString() << child.readAllStandardError().toStdString();
        if (c.said.isEmpty())
            EXPECT_EQ(out, "end\n");
        else
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.said))) << out.toStdString();
        // No finding may contain "//": a path ending in "/", such as "$(dir_plugins)/", must be
        // joined without doubling the slash.
        EXPECT_FALSE(out.contains("//")) << out.toStdString();
        // The included files are removed so a later case cannot pick up entries left by this one.
        for (const auto& [file, text] : c.files)
            QFile::remove(tmp.file(QLatin1String(file)));
    }
}
