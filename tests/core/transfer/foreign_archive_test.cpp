// Archives from outside that carry code of their own (a connect trigger that
// reaches into the local database, a table trigger, a procedure, a view in
// place of a table, a computed column, a UDF declaration, an altered trigger
// of the schema), made from genuine archives of this program: the import
// and the restore refuse each of them and leave every local row and file as
// it was. A genuine archive still reads, merges and restores.
#include "backup_fixture.h"
#include "foreign_archive.h"

using namespace t6;
using t6test::Snapshot;

class ForeignArchive : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
        dm2.SetFolder(folders.databaseDir);
        dm2.SetLogin(connection);
        QDir().mkpath(tmp.file("arbeit"));
    }
    // The local rows, the recycler tables included.
    QStringList State()
    {
        QStringList s = Snapshot(db());
        for (const char* table : { "PATIENTEN_RECYCLER", "MESSUNGEN_RECYCLER" })
            s << QStringLiteral("%1:%2").arg(table).arg(Count(QStringLiteral("select count(*) from %1").arg(table)));
        return s;
    }
    void ExpectNoWorkFiles()
    {
        for (const char* f : { "Tremora_exp.gdb", "Tremora_exp.gbk", "Tremora_exp_ref.gdb", "Tremora.gbk",
                 "Tremora_restore.gdb", "Tremora_ref.gdb", "Tremora_bkp.gdb" })
            EXPECT_FALSE(QFileInfo::exists(DbDir() + f)) << f;
    }
    // Attaches the altered work database as any program would, so that its
    // connect trigger runs: proof that the archive would have done harm.
    static void AttachWithTriggers(const QString& workDatabase)
    {
        fb::ConnectionParams p;
        p.database = workDatabase;
        fb::Database other;
        other.connect(p);
        other.disconnect();
    }
    Tdm2 dm2;
};

TEST_F(ForeignArchive, ExchangeArchivesWithCodeOfTheirOwnAreRefusedAndNothingIsMerged)
{
    const QString genuine = tmp.file("echt.exp");
    RunExport(dm, dm2, { p1, p2 }, genuine);
    const QStringList before = State();

    const auto cases = t6test::HostileCases(DbFile(), connection);
    int altered = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        if (c.restoreOnly)
            continue;
        SCOPED_TRACE(c.name);
        const QString archive = tmp.file(QStringLiteral("fremd%1.exp").arg(i));
        t6test::AlterArchive(genuine, kExchangeMember, c.statements, tmp.file(QStringLiteral("arbeit/x%1.gdb").arg(i)),
            archive);
        ++altered;
        try {
            ReadExchangeArchive(dm2, archive);
            ADD_FAILURE() << "the archive was read";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().contains(c.finding)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("Es wurden keine Daten übernommen."))) << e.text().toStdString();
        }
        EXPECT_EQ(State(), before);
        ExpectNoWorkFiles();
    }
    EXPECT_EQ(altered, 6);

    // The genuine archive is read and merged as before.
    ReadExchangeArchive(dm2, genuine);
    std::vector<std::int32_t> all;
    for (const ExchangePatient& p : ListExchangePatients(dm2))
        all.push_back(p.counter);
    const MergeResult merged = MergeExchangePatients(dm, dm2, all);
    EXPECT_EQ(merged.patients, 2);
    EXPECT_EQ(merged.measurements, 3);

    // Attached without the switch, the first archive's database wipes the
    // local measurements: the refusal above is what kept them.
    AttachWithTriggers(tmp.file("arbeit/x0.gdb"));
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 0);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME <> 'Opfer'"), 0);
}

TEST_F(ForeignArchive, BackupsWithCodeOfTheirOwnAreRefusedAndTheDatabaseStaysInPlace)
{
    const QString genuine = tmp.file("echt.bkp");
    RunBackup(dm, genuine);
    const QStringList before = State();

    const auto cases = t6test::HostileCases(DbFile(), connection);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString archive = tmp.file(QStringLiteral("fremd%1.bkp").arg(i));
        t6test::AlterArchive(
            genuine, kBackupMember, c.statements, tmp.file(QStringLiteral("arbeit/x%1.gdb").arg(i)), archive);
        try {
            RunRestore(dm, archive);
            ADD_FAILURE() << "the backup was restored";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().contains(c.finding)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("Die Datenbank bleibt unverändert."))) << e.text().toStdString();
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(State(), before);
        ExpectNoWorkFiles();
    }

    // A genuine backup still restores, and its schema triggers still keep
    // deleted rows.
    AddPatient("Nach", "Sicherung");
    RunRestore(dm, genuine);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME = 'Sicherung'"), 0);
    db().execute("delete from MESSUNGEN where PATIENT = ?", { p2 });
    dm.CommitRetaining();
    EXPECT_EQ(Count("select count(*) from MESSUNGEN_RECYCLER"), 1);

    AttachWithTriggers(tmp.file("arbeit/x0.gdb"));
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 0);
}
