// Archives from outside that carry things of their own, made from genuine
// archives of this program: code (a connect trigger that reaches into the
// local database, a table trigger, a procedure, an index computed by a
// function that writes into the practice database, a view in place of a
// table, a computed column, a UDF declaration, an altered trigger of the
// schema), a shadow file at a path of their choice, a BLOB filter, a grant
// to PUBLIC, a widened column, another SQL dialect and a counter at its
// end. One table of cases for the import and the restore: no statement of
// the archive runs (its canary never appears), no file is made outside the
// work folder, every local row stays as it was, and the refusal names the
// archive and says in German why. A genuine archive still reads, merges and
// restores.
#include <QDirIterator>

#include "backup_fixture.h"
#include "core/transfer/kept_reference.h"
#include "platform/common/path_text.h"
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
        dm2.SetKeptReferenceFolder(KeptReferenceFolder(folders));
        QDir().mkpath(tmp.file("arbeit-bauen"));
        QDir().mkpath(tmp.file("schatten"));
        cases = t6test::HostileCases(DbFile(), connection, tmp.file("schatten"));
    }
    int Canaries()
    {
        return Count(QStringLiteral("select count(*) from PATIENTEN_RECYCLER where NAME = '%1'")
                         .arg(QLatin1String(t6test::kCanaryName)));
    }
    // Every file and folder below the test's folder, but the archives'
    // construction folder and the engine's lock folders.
    QStringList Files()
    {
        QStringList out;
        QDirIterator it(tmp.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.contains("/arbeit-bauen/") && !f.contains("lock"))
                out << f;
        }
        out.sort();
        return out;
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
    // The archives of every case, made from `genuine`.
    std::vector<QString> MakeArchives(const QString& genuine, const char* member, const QString& ext, bool whole)
    {
        const t6test::ArchiveAlterer alterer(
            genuine, QLatin1String(member), tmp.file(QStringLiteral("arbeit-bauen/%1-echt.gdb").arg(ext)));
        std::vector<QString> out;
        for (size_t i = 0; i < cases.size(); ++i) {
            out.push_back(QString());
            if (cases[i].restoreOnly && !whole)
                continue;
            out.back() = tmp.file(QStringLiteral("fremd%1.%2").arg(i).arg(ext));
            alterer.Alter(cases[i].statements, tmp.file(QStringLiteral("arbeit-bauen/%1%2.gdb").arg(ext).arg(i)),
                out.back());
            QFile::remove(t6test::ShadowFile(tmp.file("schatten")));
        }
        return out;
    }
    size_t CaseIndex(const char* name) const
    {
        for (size_t i = 0; i < cases.size(); ++i)
            if (QByteArray(cases[i].name) == name)
                return i;
        return cases.size();
    }

    // A refusal names no work file and speaks of tables, rights and
    // counters as the user knows them, not by the engine's system names.
    static void ExpectUsersTerms(const QString& text)
    {
        for (const char* engine : { ".tremora-work", "RDB$", "<owner>", "Zugriffsrecht" })
            EXPECT_FALSE(text.contains(QLatin1String(engine))) << engine << ": " << text.toStdString();
    }

    Tdm2 dm2;
    std::vector<t6test::HostileCase> cases;
};

TEST_F(ForeignArchive, ExchangeArchivesAreReadAsRowsOnlyAndRefusedWhenTheyBringThingsOfTheirOwn)
{
    const QString genuine = tmp.file("echt.exp");
    RunExport(dm, dm2, { p1, p2 }, genuine);
    const std::vector<QString> archives = MakeArchives(genuine, kExchangeMember, "exp", false);
    // A first read keeps the check's reference, as at a practice that has
    // read an archive before: every case below is checked against the
    // kept copy.
    ReadExchangeArchive(dm2, genuine);
    dm2.RemoveWorkFiles();
    const QStringList before = State();
    const QStringList files = Files();

    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        if (archives[i].isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        try {
            ReadExchangeArchive(dm2, archives[i]);
            EXPECT_TRUE(c.finding.isEmpty()) << "the archive was read";
            EXPECT_EQ(ListExchangePatients(dm2).size(), 2u);
            dm2.RemoveWorkFiles();
        } catch (const RunError& e) {
            t6test::ExpectRefusal(e.text(),
                QStringLiteral("Die Datei „%1“ kann nicht eingelesen werden.").arg(archives[i]), c.finding,
                QStringLiteral("Es wurden keine Daten übernommen."));
            ExpectUsersTerms(e.text());
        }
        EXPECT_EQ(Canaries(), 0);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Files(), files);
    }

    // The genuine archive is read and merged as before.
    ReadExchangeArchive(dm2, genuine);
    std::vector<std::int32_t> all;
    for (const ExchangePatient& p : ListExchangePatients(dm2))
        all.push_back(p.counter);
    const MergeResult merged = MergeExchangePatients(dm, dm2, all);
    EXPECT_EQ(merged.patients, 2);
    EXPECT_EQ(merged.measurements, 3);
    dm2.RemoveWorkFiles();

    // Restored as any backup is, the index case runs its function once per
    // patient: the foreign restore above is what kept the canary out.
    const size_t index = CaseIndex("index computed by a function that writes");
    const QString gbk = tmp.file("kontrolle.gbk");
    cab::ExtractFirstMember(archives[index], gbk);
    fb::ConnectionParams control;
    control.database = tmp.file("kontrolle.gdb");
    // (The engine's service may fail at the function's attachment instead.)
    bool ran = false;
    try {
        fb::RestoreDatabase(control, gbk);
        ran = Canaries() == 2;
    } catch (const fb::DatabaseError& e) {
        ran = e.text().contains("Execute statement");
    }
    EXPECT_TRUE(ran);
    // Attached without the switch, the first archive's database wipes the
    // local measurements: the refusal above is what kept them.
    AttachWithTriggers(tmp.file("arbeit-bauen/exp0.gdb"));
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 0);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME <> 'Opfer'"), 0);
}

TEST_F(ForeignArchive, BackupsAreRebuiltFromRowsOnlyAndRefusedWhenTheyBringThingsOfTheirOwn)
{
    const QString genuine = tmp.file("echt.bkp");
    RunBackup(dm, genuine);
    const std::vector<QString> archives = MakeArchives(genuine, kBackupMember, "bkp", true);
    // A genuine restore first, so that the safety copy is in place.
    RunRestore(dm, genuine);
    const QStringList before = State();
    const QStringList files = Files();

    // The steps of each case's restore.
    std::vector<QStringList> steps(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        RunHooks hooks;
        hooks.step = [&steps, i](const char* step) { steps[i] << QLatin1String(step); };
        try {
            RunRestore(dm, archives[i], hooks);
            EXPECT_TRUE(c.finding.isEmpty()) << "the backup was restored";
        } catch (const RunError& e) {
            t6test::ExpectRefusal(e.text(),
                QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen.").arg(archives[i]), c.finding,
                QStringLiteral("Die Datenbank bleibt unverändert."));
            EXPECT_TRUE(e.text().contains(QStringLiteral("In Gebrauch ist jetzt die Datenbank %1").arg(t6::QuotedPath(DbFile()))))
                << e.text().toStdString();
            ExpectUsersTerms(e.text());
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_TRUE(AttachedToFileOnDisk(DbFile()));
        EXPECT_EQ(Canaries(), 0);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Files(), files);
        // What a restore keeps is this program's schema only: no index,
        // right, filter or shadow of the archive (the index and shadow
        // cases are taken).
        EXPECT_EQ(Count("select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('T6_BERECHNET', 'T6_EIGENER')"), 0);
        EXPECT_EQ(Count("select count(*) from RDB$FILES"), 0);
        EXPECT_EQ(Count("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'PUBLIC' "
                        "and RDB$RELATION_NAME = 'PATIENTEN'"),
            0);
    }

    // A backup that defines anything beyond the schema gives its rows to a
    // database made from the schema; a genuine one is taken as restored.
    const QStringList& rebuilt = steps[CaseIndex("index of its own")];
    EXPECT_TRUE(rebuilt.contains("rebuilt") && !rebuilt.contains("activated")) << rebuilt.join(' ').toStdString();

    // A genuine backup still restores, and its schema triggers still keep
    // deleted rows.
    AddPatient("Nach", "Sicherung");
    QStringList genuineSteps;
    RunHooks hooks;
    hooks.step = [&](const char* step) { genuineSteps << QLatin1String(step); };
    RunRestore(dm, genuine, hooks);
    EXPECT_TRUE(genuineSteps.contains("activated")) << genuineSteps.join(' ').toStdString();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME = 'Sicherung'"), 0);
    db().execute("delete from MESSUNGEN where PATIENT = ?", { p2 });
    dm.CommitRetaining();
    EXPECT_EQ(Count("select count(*) from MESSUNGEN_RECYCLER"), 1);

    // Restored as any backup is, the shadow case makes its file where it
    // says: the foreign restore above is what kept it from doing so.
    const size_t shadow = CaseIndex("shadow outside the work folder");
    const QString gbk = tmp.file("kontrolle.gbk");
    cab::ExtractFirstMember(archives[shadow], gbk);
    fb::ConnectionParams control;
    control.database = tmp.file("kontrolle.gdb");
    fb::RestoreDatabase(control, gbk);
    EXPECT_TRUE(QFileInfo::exists(t6test::ShadowFile(tmp.file("schatten"))));

    AttachWithTriggers(tmp.file("arbeit-bauen/bkp0.gdb"));
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 0);
}
