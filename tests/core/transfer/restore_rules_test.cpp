// What a restore leaves is what tremora6_dbinit creates, with rows the
// program could have written: one table of archives made from a genuine
// backup (keys missing, doubled or out of range, a counter raised by 2^32,
// counters below their keys, the seeds gone), each restored once as it is
// (its copy readied in place) and once as a backup of an older schema
// without the name index (its rows given to a new database). A refusal
// names the archive and the table and changes nothing; a restore that is
// taken defines exactly what a database created from the schema defines
// (NOT NULL included), keeps its counters above its keys and its seeds in
// place. Also: no restore where the engine may load a module that the
// archive names.
#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>
#include <tuple>
#include <vector>

#include "backup_fixture.h"
#include "core/data/keys.h"
#include "core/data/schema.h"
#include "core/patients/groups.h"
#include "core/transfer/foreign_check.h"
#include "platform/firebird/wide_counter.h"
#include "foreign_archive.h"
#include "platform/common/child_process.h"

using namespace t6;
using t6test::Snapshot;

namespace {

struct RuleCase {
    const char* name;
    QStringList statements;
    QString finding; // what the refusal says; empty: taken
};

std::vector<RuleCase> RuleCases()
{
    return {
        { "measurement without key",
            { "ALTER TABLE MESSUNGEN ALTER COUNTER DROP NOT NULL",
                "UPDATE MESSUNGEN SET COUNTER = NULL WHERE COUNTER = (SELECT MIN(COUNTER) FROM MESSUNGEN)" },
            "Tabelle MESSUNGEN: 1 Zeile(n) ohne Schlüssel" },
        { "two measurements of one key",
            { "INSERT INTO MESSUNGEN (COUNTER, PATIENT, TYP, DATUM) SELECT COUNTER, PATIENT, TYP, DATUM FROM MESSUNGEN "
              "WHERE COUNTER = (SELECT MIN(COUNTER) FROM MESSUNGEN)" },
            "Tabelle MESSUNGEN: derselbe Schlüssel (COUNTER) steht in mehreren Zeilen" },
        { "group without key",
            { "ALTER TABLE GRUPPEN DROP CONSTRAINT PK_GRUPPEN", "ALTER TABLE GRUPPEN ALTER COUNTER DROP NOT NULL",
                "INSERT INTO GRUPPEN (COUNTER, NAME, REIHENFOLGE) VALUES (NULL, 'x', 1)" },
            "Tabelle GRUPPEN: 1 Zeile(n) ohne Schlüssel" },
        { "negative patient key",
            { "UPDATE PATIENTEN SET COUNTER = -5 WHERE COUNTER = (SELECT MAX(COUNTER) FROM PATIENTEN)" },
            "Tabelle PATIENTEN: Schlüssel (COUNTER) außerhalb von 0 bis 2147483646" },
        { "device key no counter gives", { "INSERT INTO GERAETE (COUNTER, NAME) VALUES (2147483647, 'Ende')" },
            "Tabelle GERAETE: Schlüssel (COUNTER) außerhalb" },
        // Read in dialect 1 this counter stands at 10.
        { "counter raised by 2^32",
            { "EXECUTE BLOCK AS DECLARE v INTEGER; BEGIN v = GEN_ID(PATIENT_COUNTER, 2147483647); "
              "v = GEN_ID(PATIENT_COUNTER, 2147483647); v = GEN_ID(PATIENT_COUNTER, 8); END" },
            "Zähler PATIENT_COUNTER steht auf 4294967304" },
        { "recycled patient without key",
            { "ALTER TABLE PATIENTEN_RECYCLER ALTER COUNTER DROP NOT NULL",
                "INSERT INTO PATIENTEN_RECYCLER (COUNTER, NAME) VALUES (NULL, 'x')" },
            "PATIENTEN_RECYCLER" },
        // The recycler's keys came from the same counters: one past the
        // last key would raise its counter to where the next key wraps.
        { "recycled patient key past the last",
            { "INSERT INTO PATIENTEN_RECYCLER (COUNTER, NAME) VALUES (2147483647, 'x')" },
            "Tabelle PATIENTEN_RECYCLER: Schlüssel (COUNTER) außerhalb von 0 bis 2147483646" },
        { "recycled measurement key past the last",
            { "INSERT INTO MESSUNGEN_RECYCLER (COUNTER, PATIENT) VALUES (2147483647, 1)" },
            "Tabelle MESSUNGEN_RECYCLER: Schlüssel (COUNTER) außerhalb von 0 bis 2147483646" },
        { "two recycled measurements of one key",
            { "INSERT INTO MESSUNGEN_RECYCLER (COUNTER, PATIENT) VALUES (90000, 1)",
                "INSERT INTO MESSUNGEN_RECYCLER (COUNTER, PATIENT) VALUES (90000, 2)" },
            "Tabelle MESSUNGEN_RECYCLER: derselbe Schlüssel (COUNTER) steht in mehreren Zeilen (90000)" },
        // Rows that name a patient, group or device the backup lacks: taken,
        // with the counters raised past what they name, so that no new row
        // becomes theirs. A reference past the last key names no new row.
        { "references to missing rows",
            { "INSERT INTO MESSUNGEN (COUNTER, PATIENT, TYP, DATUM) SELECT 90001, GEN_ID(PATIENT_COUNTER, 0) + 1, "
              "100, '2026-01-02' FROM RDB$DATABASE",
                "INSERT INTO MESSUNGEN (COUNTER, PATIENT, TYP, DATUM, GERAET) VALUES (90002, 2147483647, 100, "
                "'2026-01-02', 30000)",
                "UPDATE PATIENTEN SET GRUPPE10 = (SELECT GEN_ID(GEN_GRUPPEN_ID, 0) + 1 FROM RDB$DATABASE) "
                "WHERE COUNTER = (SELECT MIN(COUNTER) FROM PATIENTEN)" },
            {} },
        // Every key given: the counter one past the last, as the program
        // may leave it; the database is taken and refuses new rows.
        { "counter past the last key",
            { "SET GENERATOR GEN_GRUPPEN_ID TO 2147483647" }, {} },
        { "counters below their keys",
            { "SET GENERATOR PATIENT_COUNTER TO 0", "SET GENERATOR MESSUNG_COUNTER TO 1",
                "SET GENERATOR GEN_GRUPPEN_ID TO 0", "SET GENERATOR GEN_GERAETE_ID TO 3",
                "INSERT INTO GERAETE (COUNTER, NAME) VALUES (20000, 'Eigenes')",
                "INSERT INTO MESSUNGEN_RECYCLER (COUNTER, PATIENT) VALUES (90000, 1)" },
            {} },
        { "seeds missing",
            { "DELETE FROM GRUPPEN WHERE COUNTER = 0", "DELETE FROM GERAETE WHERE COUNTER IN (0, 10000, 10003)" },
            {} },
        { "genuine", {}, {} },
    };
}

} // namespace

// Each case on both paths: false restores it as it is (its copy readied in
// place), true as a backup of an older schema without the index on the
// patients' names (its rows given to a new database).
class RestoreRules : public BackupDbTest, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
protected:
    // `statements` run in the seeded backup's database, whose backup is
    // packed as `out`, as t6test::AlterArchive makes it; the backup is
    // restored once for the test program and each case alters a copy.
    void AlterSeededArchive(const QString& genuine, const QStringList& statements, const QString& out)
    {
        static const t6test::TempDir dir;
        static const QString restored = [&] {
            const QString gbk = dir.file(QStringLiteral("geseedet.gbk"));
            cab::ExtractFirstMember(genuine, gbk);
            fb::ConnectionParams p;
            p.database = dir.file(QStringLiteral("geseedet.gdb"));
            fb::RestoreDatabase(p, gbk);
            QFile::remove(gbk);
            return p.database;
        }();
        fb::ConnectionParams p;
        p.database = tmp.file("arbeit-bauen/fall.gdb");
        QFile::remove(p.database);
        ASSERT_TRUE(QFile::copy(restored, p.database));
        {
            fb::Database db;
            db.connect(p);
            for (const QString& sql : statements) {
                db.execute(sql);
                db.commit();
            }
            db.disconnect();
        }
        const QString gbk = p.database + QStringLiteral(".gbk");
        QFile::remove(gbk);
        p.noDatabaseTriggers = true;
        fb::BackupDatabase(p, gbk);
        cab::WriteSingleMemberCabinet(out, gbk, QLatin1String(kBackupMember));
        QFile::remove(gbk);
    }

    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
        QDir().mkpath(tmp.file("arbeit-bauen"));
        // A database as created from the schema (a copy of the one made
        // once for the test program).
        created.database = tmp.file("arbeit-bauen/frisch.gdb");
        ASSERT_NO_THROW(t6test::CreateCurrentDatabaseCopy(created));
    }
    // What the restored database must be: the schema's definitions, its
    // counters at or above its keys, its seeds.
    void ExpectLikeCreated()
    {
        fb::Database fresh;
        fresh.connect(created);
        EXPECT_EQ(SchemaDifferences(db(), fresh, SchemaMatch::Exact), QStringList());
        fresh.disconnect();
        for (const CounterDef& c : OwnCounters())
            for (const QString& table : c.tables)
                EXPECT_GE(db().generatorValue(c.generator),
                    db().queryValue(QStringLiteral("select coalesce(max(COUNTER), 0) from %1").arg(table)).toLongLong())
                    << c.generator.toStdString() << " " << table.toStdString();
        EXPECT_GE(db().generatorValue("GEN_GRUPPEN_ID"), 10000);
        EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = 0 and NAME = ''"), 1);
        EXPECT_EQ(Count("select count(*) from GERAETE where COUNTER in (0, 10000, 10001, 10002, 10003, 10004)"), 6);
        fb::Database other;
        other.connect(connection);
        for (const char* table : { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE" })
            EXPECT_THROW(other.execute(QStringLiteral("insert into %1 (COUNTER) values (null)").arg(table)),
                fb::DatabaseError)
                << table;
        other.rollback();
        other.disconnect();
        // Every counter stands at least at the keys its rows name, but for
        // those past the last key.
        for (const CounterDef& c : OwnCounters())
            for (const QString& reference : c.references) {
                const QString table = reference.section('.', 0, 0);
                const QString column = reference.section('.', 1);
                EXPECT_GE(db().generatorValue(c.generator),
                    db().queryValue(QStringLiteral("select coalesce(max(%1), 0) from %2 where %1 <= 2147483646")
                                        .arg(column, table))
                        .toLongLong())
                    << c.generator.toStdString() << " " << reference.toStdString();
            }
        // New rows take new keys; a new patient has no measurement, and a
        // new group has no patient.
        EXPECT_GT(KeysLeft(db(), QLatin1String(kPatientCounter)), 0);
        EXPECT_GT(KeysLeft(db(), QLatin1String(kMeasurementCounter)), 0);
        const int patient = AddPatient("Neu", "Nach der Wiederherstellung");
        EXPECT_EQ(Count(QStringLiteral("select count(*) from PATIENTEN where COUNTER = %1").arg(patient)), 1);
        EXPECT_EQ(Count("select count(*) from MESSUNGEN where PATIENT = ?", { patient }), 0);
        EXPECT_EQ(Count("select count(*) from MESSUNGEN_RECYCLER where PATIENT = ?", { patient }), 0);
        const int measurement = AddRecording(patient, 100, 10000, QByteArray("x"));
        EXPECT_EQ(Count(QStringLiteral("select count(*) from MESSUNGEN where COUNTER = %1").arg(measurement)), 1);
        if (KeysLeft(db(), QLatin1String(kGroupCounter)) > 0) {
            ASSERT_EQ(AddGroup(dm, "Neu nach der Wiederherstellung"), AddGroupResult::Added);
            const int group = Count("select COUNTER from GRUPPEN where NAME = 'Neu nach der Wiederherstellung'");
            EXPECT_EQ(Count("select count(*) from PATIENTEN where ? in (GRUPPE1, GRUPPE2, GRUPPE3, GRUPPE4, GRUPPE5, "
                            "GRUPPE6, GRUPPE7, GRUPPE8, GRUPPE9, GRUPPE10)",
                          { group }),
                0);
        } else {
            EXPECT_EQ(AddGroup(dm, "Neu nach der Wiederherstellung"), AddGroupResult::NoKeyLeft);
        }
    }
    fb::ConnectionParams created;
};

TEST_P(RestoreRules, KeysCountersSeedsAndNotNullHold)
{
    const RuleCase c = RuleCases().at(std::get<0>(GetParam()));
    const bool older = std::get<1>(GetParam());
    const QString genuine = tmp.file("echt.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(genuine));
    QStringList statements = c.statements;
    if (older)
        statements << "DROP INDEX IDX_PATIENTEN_NAME";
    const QString archive = tmp.file("fall.bkp");
    ASSERT_NO_FATAL_FAILURE(AlterSeededArchive(genuine, statements, archive));
    const QStringList before = State();
    QStringList steps;
    RunHooks hooks;
    hooks.step = [&](const char* step) { steps << QLatin1String(step); };
    try {
        RunRestore(dm, archive, hooks);
        EXPECT_TRUE(c.finding.isEmpty()) << "the backup was restored";
        EXPECT_TRUE(steps.contains(older ? "rebuilt" : "activated")) << steps.join(' ').toStdString();
        ExpectLikeCreated();
    } catch (const RunError& e) {
        t6test::ExpectRefusal(e.text(), QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen.").arg(archive),
            c.finding, QStringLiteral("Die Datenbank bleibt unverändert."));
        EXPECT_EQ(State(), before);
    }
    EXPECT_TRUE(dm.IBDatabase1.isConnected());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreRules,
    ::testing::Combine(::testing::Range(size_t(0), RuleCases().size()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
        std::string name = RuleCases().at(std::get<0>(info.param)).name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name + (std::get<1>(info.param) ? "_OlderSchema" : "_CurrentSchema");
    });

// A backup whose patient key and counter stand at the last key and whose
// group counter has given every key, restored on both paths: taken as it
// is; the next new patient and group are refused in German with the
// counters as they were and no key narrowed, and the practice's own backup
// of that database restores again.
class RestoreKeysAtTheLimit : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
    }
};

TEST_F(RestoreKeysAtTheLimit, NewRowsAreRefusedAndTheOwnBackupRestores)
{
    const QString genuine = tmp.file("echt.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(genuine));
    QDir().mkpath(tmp.file("arbeit-bauen"));
    for (const bool older : { false, true }) {
        SCOPED_TRACE(older ? "older schema" : "current schema");
        QStringList statements { QStringLiteral("UPDATE PATIENTEN SET COUNTER = 2147483646 WHERE COUNTER = %1").arg(p2),
            QStringLiteral("UPDATE MESSUNGEN SET PATIENT = 2147483646 WHERE PATIENT = %1").arg(p2),
            "SET GENERATOR PATIENT_COUNTER TO 2147483646", "SET GENERATOR GEN_GRUPPEN_ID TO 2147483647" };
        if (older)
            statements << "DROP INDEX IDX_PATIENTEN_NAME";
        const QString archive = tmp.file("grenze.bkp");
        t6test::AlterArchive(genuine, QLatin1String(kBackupMember), statements, tmp.file("arbeit-bauen/grenze.gdb"),
            archive);
        RunRestore(dm, archive);
        EXPECT_EQ(Count("select count(*) from MESSUNGEN where PATIENT = 2147483646"), 1);
        const QStringList restored = State();

        // The patient window's new row.
        dm.Patienten.close();
        dm.Patienten.setSql(QStringLiteral("Select * from Patienten"));
        dm.Patienten.open();
        try {
            dm.Patienten.append();
            ADD_FAILURE() << "a new patient took key " << dm.Patienten.field("COUNTER").toLongLong();
            dm.Patienten.cancel();
        } catch (const KeysExhausted& e) {
            EXPECT_TRUE(e.text().startsWith("Ein neuer Patient kann nicht angelegt werden: Die Datenbank hat alle "
                                            "Schlüssel für Patienten vergeben"))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("Es wurde nichts gespeichert; die Datenbank ist unverändert."));
        }
        EXPECT_EQ(AddGroup(dm, "Neu"), AddGroupResult::NoKeyLeft);
        EXPECT_EQ(fb::WideGeneratorValue(connection, "PATIENT_COUNTER"), 2147483646);
        EXPECT_EQ(fb::WideGeneratorValue(connection, "GEN_GRUPPEN_ID"), 2147483647);
        EXPECT_EQ(Count("select count(*) from PATIENTEN where COUNTER < 0"), 0);
        EXPECT_EQ(State(), restored);

        const QString own = tmp.file("eigene.bkp");
        RunBackup(dm, own);
        RunRestore(dm, own);
        EXPECT_EQ(State(), restored);
        EXPECT_EQ(fb::WideGeneratorValue(connection, "PATIENT_COUNTER"), 2147483646);
    }
}

// The path of a restore depends on the archive alone: the same archives,
// a genuine one and one without the seeds, restored again and again while
// threads of this process keep every core busy (the references are made
// on a thread of their own meanwhile), are readied in place every time,
// and no restore says in the log that it rebuilt. So is the practice's own
// backup of a database that a restore readied, and its backup in turn.
TEST_F(RestoreRules, TheSameArchiveTakesTheSamePathOnABusyMachine)
{
    const QString genuine = tmp.file("echt.bkp");
    RunBackup(dm, genuine);
    const QString seedless = tmp.file("ohne-saat.bkp");
    t6test::AlterArchive(genuine, QLatin1String(kBackupMember),
        { "DELETE FROM GRUPPEN WHERE COUNTER = 0", "DELETE FROM GERAETE WHERE COUNTER IN (0, 10000, 10003)" },
        tmp.file("arbeit-bauen/ohne-saat.gdb"), seedless);

    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
        if (c.category && QByteArray(c.category) == "tremora.restore")
            logged << m;
    });
    std::atomic<bool> stop { false };
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    QStringList paths;
    for (int round = 0; round < 3; ++round)
        for (const QString& archive : { genuine, seedless }) {
            QStringList steps;
            RunHooks hooks;
            hooks.step = [&](const char* step) { steps << QLatin1String(step); };
            RunRestore(dm, archive, hooks);
            paths << QFileInfo(archive).fileName() + (steps.contains("activated") ? " activated" : " rebuilt");
        }
    // The practice's own backup of a database readied in place: its NOT
    // NULLs were set again by the restore and carry later numbers.
    const QString own = tmp.file("eigene.bkp");
    RunBackup(dm, own);
    for (int round = 0; round < 2; ++round) {
        QStringList steps;
        RunHooks hooks;
        hooks.step = [&](const char* step) { steps << QLatin1String(step); };
        RunRestore(dm, own, hooks);
        paths << QFileInfo(own).fileName() + (steps.contains("activated") ? " activated" : " rebuilt");
        RunBackup(dm, own);
    }
    stop = true;
    for (std::thread& t : busy)
        t.join();
    qInstallMessageHandler(previous);
    for (const QString& path : paths)
        EXPECT_TRUE(path.endsWith(" activated")) << paths.join(", ").toStdString();
    EXPECT_EQ(logged.join(QLatin1Char('\n')).toStdString(), "");
    ExpectLikeCreated();
}

// The comparison of a copy with its reference leaves out what the engine
// fills itself (here the selectivity of an index, computed from the rows
// whenever it is built), which differs between two restores of the same
// backup with their use; what a backup defines (here a table's
// description) is named row by row.
TEST_F(RestoreRules, MetadataComparisonLeavesOutWhatTheEngineFillsItself)
{
    const QString genuine = tmp.file("echt.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(genuine));
    const QString gbk = tmp.file("arbeit-bauen/echt.gbk");
    cab::ExtractFirstMember(genuine, gbk);
    fb::RestoreOptions foreign;
    foreign.foreign = true;
    fb::ConnectionParams first = connection;
    first.database = tmp.file("arbeit-bauen/eins.gdb");
    first.noDatabaseTriggers = true;
    fb::ConnectionParams second = first;
    second.database = tmp.file("arbeit-bauen/zwei.gdb");
    fb::RestoreDatabase(first, gbk, foreign);
    fb::RestoreDatabase(second, gbk, foreign);
    fb::Database a;
    a.connect(first);
    fb::Database b;
    b.connect(second);
    EXPECT_EQ(MetadataDifferences(b, a).join(QLatin1Char('\n')).toStdString(), "");

    // The engine fills this in one of them only: the index built once from
    // the rows (its selectivity, and that of its columns) and left inactive
    // again.
    const auto selectivity = [](fb::Database& db) {
        return db.queryValue("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PATIENTEN_NAME'")
            .toDouble();
    };
    const double before = selectivity(b);
    for (const char* statement : { "ALTER INDEX IDX_PATIENTEN_NAME ACTIVE", "ALTER INDEX IDX_PATIENTEN_NAME INACTIVE" }) {
        b.execute(QLatin1String(statement));
        b.commit();
    }
    EXPECT_NE(selectivity(b), before);
    EXPECT_EQ(MetadataDifferences(b, a).join(QLatin1Char('\n')).toStdString(), "");

    // What a backup defines is compared, row by row.
    b.execute("COMMENT ON TABLE GRUPPEN IS 'von außen'");
    b.commit();
    const QStringList differences = MetadataDifferences(b, a);
    ASSERT_EQ(differences.size(), 2) << differences.join('\n').toStdString();
    EXPECT_TRUE(differences[0].startsWith("RDB$RELATIONS: ")) << differences[0].toStdString();
    EXPECT_TRUE(differences.join('\n').contains("+ ")) << differences.join('\n').toStdString();
    EXPECT_TRUE(differences.join('\n').contains("- ")) << differences.join('\n').toStdString();
    b.disconnect();
    a.disconnect();
}

// A machine whose Firebird configuration lets the engine load external
// functions: the restore of a backup whose database names a module is
// refused before anything of it is restored, and the module is never
// loaded; the same process then loads it when the function is called,
// which shows that the configuration would have let it in.
class RestoreModules : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
    }
};

TEST_F(RestoreModules, NoRestoreWhereTheEngineWouldLoadAModuleTheArchiveNames)
{
    // A root of the engine that differs from this machine's only by its
    // firebird.conf.
    const QString root = tmp.file("fbroot");
    QDir().mkpath(root);
    const QString systemRoot
        = QString::fromLocal8Bit(Firebird::fb_get_master_interface()->getConfigManager()->getRootDirectory());
    // The character sets' module is loaded only from a folder below the
    // root itself: that folder is copied, the rest linked.
    for (const QString& entry : QDir(systemRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry == QLatin1String("firebird.conf"))
            continue;
        if (entry == QLatin1String("intl")) {
            QDir().mkpath(root + "/intl");
            for (const QString& file : QDir(systemRoot + "/intl").entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(systemRoot + "/intl/" + file, root + "/intl/" + file)) << file.toStdString();
            continue;
        }
        ASSERT_TRUE(QFile::link(systemRoot + "/" + entry, root + "/" + entry)) << entry.toStdString();
    }
    const QString modules = tmp.file("module");
    QDir().mkpath(modules);
    ASSERT_TRUE(QFile::copy(QStringLiteral(T6_UDF_CANARY), modules + "/t6kanarie.so"));
    {
        QFile conf(root + "/firebird.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("UdfAccess = Restrict %1\n").arg(modules).toLocal8Bit());
    }

    const QString genuine = tmp.file("echt.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(genuine));
    QDir().mkpath(tmp.file("arbeit-bauen"));
    const QString workDb = tmp.file("arbeit-bauen/modul.gdb");
    const QString archive = tmp.file("modul.bkp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", root);
    env.insert("FIREBIRD_LOCK", tmp.file("child-lock"));
    QDir().mkpath(tmp.file("child-lock"));
    // The archive's database names the module; only an engine that may
    // load it accepts the declaration.
    {
        const QString gbk = tmp.file("arbeit-bauen/modul.gbk");
        cab::ExtractFirstMember(genuine, gbk);
        fb::ConnectionParams work;
        work.database = workDb;
        fb::RestoreDatabase(work, gbk);
        t6::ChildProcess isql;
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql-fb"), { "-q", "-bail", "-user", "SYSDBA", workDb });
        isql.write(QStringLiteral("DECLARE EXTERNAL FUNCTION T6_KANARIE INTEGER RETURNS INTEGER BY VALUE "
                                  "ENTRY_POINT 'kanarie' MODULE_NAME '%1/t6kanarie';\nCOMMIT;\n")
                       .arg(modules)
                       .toLocal8Bit());
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(60000));
        ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        QFile::remove(gbk);
        fb::BackupDatabase(work, gbk);
        cab::WriteSingleMemberCabinet(archive, gbk, QLatin1String(kBackupMember));
    }
    const QStringList before = Snapshot(db());
    DisconnectDataModule(dm);

    const QString canary = tmp.file("kanarie.txt");
    env.insert("T6_CANARY_FILE", canary);
    env.insert("T6_MODULE_DB", workDb);
    t6::ChildProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(T6_RESTORE_HELPER), { folders.dataRoot, folders.tempDir, archive, "module" });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(said.startsWith("refused\ncanary no\n")) << said.toStdString() << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen.").arg(archive)))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("UdfAccess = Restrict %1").arg(modules))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Es wurde nichts verändert."))) << error.toStdString();
    // The control: this configuration loads the module.
    EXPECT_TRUE(said.contains("\ncalled")) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(canary));

    ReconnectDataModule(dm);
    EXPECT_EQ(Snapshot(db()), before);
    EXPECT_TRUE(t6test::WorkFoldersIn(DbDir()).isEmpty());
}
