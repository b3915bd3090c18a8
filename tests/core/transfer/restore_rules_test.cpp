// What a restore leaves is what tremora6_dbinit creates, with rows the
// program could have written: one table of archives made from a genuine
// backup (keys missing, doubled or out of range, a counter raised by 2^32,
// counters below their keys, the seeds gone), each restored once as it is
// (its copy readied in place) and once as a backup of an older schema
// without the name index (its rows given to a new database). A refusal
// names the archive and the table and changes nothing; a restore that is
// taken defines exactly what a database created from the schema defines
// (NOT NULL included), keeps its counters above its keys and its seeds in
// place.
#include "backup_fixture.h"
#include "core/data/schema.h"
#include "core/transfer/foreign_check.h"
#include "foreign_archive.h"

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

// true: the archives are of an older schema (without the index on the
// patients' names) and take the path that rebuilds.
class RestoreRules : public BackupDbTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
        QDir().mkpath(tmp.file("arbeit-bauen"));
        created.database = tmp.file("arbeit-bauen/frisch.gdb");
        CreateCurrentDatabase(created);
    }
    QStringList State()
    {
        QStringList s = Snapshot(db());
        for (const char* table : { "PATIENTEN_RECYCLER", "MESSUNGEN_RECYCLER" })
            s << QStringLiteral("%1:%2").arg(table).arg(Count(QStringLiteral("select count(*) from %1").arg(table)));
        return s;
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
        // New rows take new keys.
        const int patient = AddPatient("Neu", "Nach der Wiederherstellung");
        EXPECT_EQ(Count(QStringLiteral("select count(*) from PATIENTEN where COUNTER = %1").arg(patient)), 1);
        const int measurement = AddRecording(patient, 100, 10000, QByteArray("x"));
        EXPECT_EQ(Count(QStringLiteral("select count(*) from MESSUNGEN where COUNTER = %1").arg(measurement)), 1);
    }
    fb::ConnectionParams created;
};

TEST_P(RestoreRules, KeysCountersSeedsAndNotNullHoldAfterEveryRestore)
{
    const bool older = GetParam();
    const QString genuine = tmp.file("echt.bkp");
    RunBackup(dm, genuine);
    const std::vector<RuleCase> cases = RuleCases();
    std::vector<QString> archives;
    for (size_t i = 0; i < cases.size(); ++i) {
        QStringList statements = cases[i].statements;
        if (older)
            statements << "DROP INDEX IDX_PATIENTEN_NAME";
        archives.push_back(tmp.file(QStringLiteral("fall%1.bkp").arg(i)));
        t6test::AlterArchive(
            genuine, QLatin1String(kBackupMember), statements, tmp.file(QStringLiteral("arbeit-bauen/fall%1.gdb").arg(i)), archives.back());
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const RuleCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const QStringList before = State();
        QStringList steps;
        RunHooks hooks;
        hooks.step = [&](const char* step) { steps << QLatin1String(step); };
        try {
            RunRestore(dm, archives[i], hooks);
            EXPECT_TRUE(c.finding.isEmpty()) << "the backup was restored";
            EXPECT_TRUE(steps.contains(older ? "rebuilt" : "activated")) << steps.join(' ').toStdString();
            ExpectLikeCreated();
        } catch (const RunError& e) {
            EXPECT_FALSE(c.finding.isEmpty()) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen.").arg(archives[i])))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.finding)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("Die Datenbank bleibt unverändert."))) << e.text().toStdString();
            EXPECT_EQ(State(), before);
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RestoreRules, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OlderSchema" : "CurrentSchema"; });
