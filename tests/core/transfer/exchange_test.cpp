// Exchange between two installations on real embedded databases: export of
// chosen patients (group 0 and deleted groups among their slots), import
// into another database with groups and devices matched by name, large
// selections, a failing read and an import that fails in the middle of a
// patient.
#include "backup_fixture.h"
#include "core/data/schema.h"
#include "core/patients/groups.h"
#include "core/transfer/backup_windows.h"

using namespace t6;

namespace {

// A second installation with its own data module and exchange module.
struct Installation {
    explicit Installation(const QString& root)
    {
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(root);
        folders = created.folders;
        if (!dm.DataModuleCreate(folders, created.connection))
            throw std::runtime_error("no database");
        dm2.SetFolder(folders.databaseDir);
        dm2.SetLogin(created.connection);
    }
    int Count(const QString& sql, const QVariantList& params = {})
    {
        return dm.IBDatabase1.queryValue(sql, params).toInt();
    }
    t6::DataFolders folders;
    TDM1 dm;
    Tdm2 dm2;
};

QStringList Captions(const std::vector<ExchangePatient>& rows)
{
    QStringList out;
    for (const ExchangePatient& p : rows)
        out << p.caption;
    return out;
}

std::vector<std::int32_t> AllCounters(const std::vector<ExchangePatient>& rows)
{
    std::vector<std::int32_t> out;
    for (const ExchangePatient& p : rows)
        out.push_back(p.counter);
    return out;
}

} // namespace

class Exchange : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        dm2.SetFolder(folders.databaseDir);
        dm2.SetLogin(connection);
    }
    void ExpectNoWorkFiles(const QString& dir)
    {
        for (const char* f : { "Tremora_exp.gdb", "Tremora_exp.gbk" })
            EXPECT_FALSE(QFileInfo::exists(dir + f)) << f;
        EXPECT_EQ(t6test::WorkFoldersIn(dir), QStringList());
    }
    // Recording bytes of each measurement of a patient, by type.
    static std::map<int, QByteArray> Recordings(fb::Database& db, int patient)
    {
        std::map<int, QByteArray> out;
        for (const QVariantList& r :
            db.query("select TYP, DATEN, HEADER from MESSUNGEN where PATIENT = ?", { patient }).rows)
            out[r[0].toInt()] = r[1].toByteArray() + r[2].toByteArray();
        return out;
    }
    // `genuine` with its exchange database restored as the import restores
    // it (indexes inactive, no NOT NULL), altered and packed again as `out`.
    // The restore is made once per genuine archive; each alteration starts
    // from a copy of it.
    void AlterExport(const QString& genuine, const QStringList& statements, const QString& out)
    {
        const QString gbk = tmp.file("schluessel.gbk");
        fb::ConnectionParams p = connection;
        p.database = tmp.file("schluessel.gdb");
        p.noDatabaseTriggers = true;
        QFile::remove(gbk);
        QFile::remove(p.database);
        if (restoredGenuine_ != genuine) {
            fb::ConnectionParams restored = p;
            restored.database = tmp.file("echt-wiederhergestellt.gdb");
            QFile::remove(restored.database);
            cab::ExtractFirstMember(genuine, gbk);
            fb::RestoreOptions foreign;
            foreign.foreign = true;
            fb::RestoreDatabase(restored, gbk, foreign);
            QFile::remove(gbk);
            restoredGenuine_ = genuine;
        }
        ASSERT_TRUE(QFile::copy(tmp.file("echt-wiederhergestellt.gdb"), p.database));
        {
            fb::Database x;
            x.connect(p);
            for (const QString& sql : statements)
                x.execute(sql);
            x.commit();
            x.disconnect();
        }
        QFile::remove(gbk);
        fb::BackupDatabase(p, gbk);
        cab::WriteSingleMemberCabinet(out, gbk, kExchangeMember);
    }
    Tdm2 dm2;

private:
    QString restoredGenuine_;
};

TEST_F(Exchange, PatientsTravelWithTheirMeasurementsAndMeetGroupsAndDevicesByName)
{
    Seed();
    // Patient 1: group "Reha" in slot 1, a deleted group in slot 2, 0 in 3.
    const int gone = AddGroupRow("Aufgelöst");
    db().execute("update PATIENTEN set GRUPPE2 = ?, GRUPPE3 = 0 where COUNTER = ?", { gone, p1 });
    dm.CommitRetaining();
    ASSERT_TRUE(DeleteGroup(dm, gone));
    const int ownDevice = int(db().generatorNext("GEN_GERAETE_ID"));
    db().execute("insert into GERAETE (COUNTER, NAME, BESCHREIBUNG) values (?, 'Eigenbau', ?)",
        { ownDevice, QByteArray("Werkstatt") });
    AddRecording(p2, 151, ownDevice, t6test::Noise(7000, 9));
    AddRecording(p2, 152, ownDevice, t6test::Noise(100, 10));
    AddRecording(p2, 153, 0, t6test::Noise(100, 11)); // device row 0
    const int p3 = AddPatient("Nicht", "Gewählt");
    AddRecording(p3, 100, 10000, t6test::Noise(10, 12));
    const auto sourceP1 = Recordings(db(), p1);
    const auto sourceP2 = Recordings(db(), p2);

    const QString archive = tmp.file("austausch.exp");
    RunExport(dm, dm2, { p1, p2, p1 }, archive);
    const QString listing = t6test::CabextractList(archive);
    EXPECT_TRUE(listing.contains("Tremora_exp.gbk") && listing.contains("All done, no errors"))
        << listing.toStdString();
    ExpectNoWorkFiles(DbDir());

    t6test::TempDir otherRoot;
    Installation target(otherRoot.path());
    const int localReha = int(target.dm.IBDatabase1.generatorNext("GEN_GRUPPEN_ID"));
    target.dm.IBDatabase1.execute("insert into GRUPPEN (COUNTER, NAME) values (?, 'Reha')", { localReha });
    target.dm.IBDatabase1.execute("insert into GRUPPEN (COUNTER, NAME) values (?, 'sport')",
        { int(target.dm.IBDatabase1.generatorNext("GEN_GRUPPEN_ID")) });
    target.dm.CommitRetaining();

    ReadExchangeArchive(target.dm2, archive);
    EXPECT_FALSE(QFileInfo::exists(target.folders.databaseDir + "Tremora_exp.gbk"));
    EXPECT_EQ(t6test::FileMode(target.dm2.DatabaseFile()), 0660u);
    const std::vector<ExchangePatient> all = ListExchangePatients(target.dm2);
    EXPECT_EQ(Captions(all), (QStringList { "Jörg Müller", "Anna Weiß" }));
    // The searches compare as typed, with case.
    EXPECT_EQ(Captions(ListExchangePatients(target.dm2, "Mül")), QStringList { "Jörg Müller" });
    EXPECT_TRUE(ListExchangePatients(target.dm2, "mül").empty());
    EXPECT_EQ(Captions(ListExchangePatients(target.dm2, {}, "8")), QStringList { "Anna Weiß" });

    const MergeResult merged = MergeExchangePatients(target.dm, target.dm2, AllCounters(all));
    EXPECT_EQ(merged.patients, 2);
    EXPECT_EQ(merged.measurements, 6);
    fb::Database& t = target.dm.IBDatabase1;
    const int n1 = t.queryValue("select COUNTER from PATIENTEN where NAME = 'Müller'").toInt();
    const int n2 = t.queryValue("select COUNTER from PATIENTEN where NAME = 'Weiß'").toInt();
    const fb::ResultSet r1 = t.query("select GRUPPE1, GRUPPE2, GRUPPE3, NUMMER, DIAGNOSEN, SCHMERZSKALA, "
                                     "GEBURTSJAHR from PATIENTEN where COUNTER = ?",
        { n1 });
    EXPECT_EQ(r1.rows[0][0].toInt(), localReha);
    // A deleted group and group 0 arrive as no group: empty, not the
    // column's default 0; so do the slots that were never set.
    EXPECT_TRUE(r1.rows[0][1].isNull()) << r1.rows[0][1].toString().toStdString();
    EXPECT_TRUE(r1.rows[0][2].isNull()) << r1.rows[0][2].toString().toStdString();
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where GRUPPE4 is null and GRUPPE5 is null and GRUPPE6 is "
                           "null and GRUPPE7 is null and GRUPPE8 is null and GRUPPE9 is null and GRUPPE10 is null"),
        2);
    EXPECT_EQ(r1.rows[0][3].toString(), "17");
    EXPECT_EQ(r1.rows[0][4].toByteArray(), QByteArray("Schwindel\r\nSturzgefahr"));
    EXPECT_EQ(r1.rows[0][5].toByteArray(), t6test::Noise(23, 1));
    EXPECT_EQ(r1.rows[0][6].toDateTime().date(), QDate(1950, 2, 3));
    // "Sport" differs in case from the local "sport": a new group.
    const QVariant sport = t.queryValue("select COUNTER from GRUPPEN where NAME = 'Sport'");
    ASSERT_FALSE(sport.isNull());
    EXPECT_EQ(t.queryValue("select GRUPPE1 from PATIENTEN where COUNTER = ?", { n2 }).toInt(), sport.toInt());
    EXPECT_EQ(target.Count("select count(*) from GRUPPEN where NAME = 'Aufgelöst'"), 0);

    EXPECT_EQ(Recordings(t, n1), sourceP1);
    EXPECT_EQ(Recordings(t, n2), sourceP2);
    EXPECT_EQ(target.Count("select GERAET from MESSUNGEN where PATIENT = ? and TYP = 100", { n1 }), 10000);
    const int eigenbau = target.Count("select COUNTER from GERAETE where NAME = 'Eigenbau'");
    EXPECT_GE(eigenbau, 10005);
    EXPECT_EQ(target.Count("select count(*) from GERAETE where NAME = 'Eigenbau'"), 1);
    EXPECT_EQ(target.Count("select count(*) from MESSUNGEN where PATIENT = ? and GERAET = ?", { n2, eigenbau }), 2);
    EXPECT_EQ(target.Count("select count(*) from MESSUNGEN where PATIENT = ? and GERAET is null", { n2 }),
        2); // no device and device row 0: empty, never the empty device row 0
    EXPECT_EQ(t.queryValue("select DATUM from MESSUNGEN where PATIENT = ? and TYP = 150", { n2 }).toDateTime(),
        QDateTime(QDate(2026, 5, 6), QTime(11, 12, 13)));

    // A second import of the same archive creates the patients again.
    MergeExchangePatients(target.dm, target.dm2, AllCounters(all));
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where NAME = 'Müller' and NUMMER = '17'"), 2);
    EXPECT_EQ(target.Count("select count(*) from GRUPPEN where NAME = 'Sport'"), 1);
}

TEST_F(Exchange, LargeSelectionsTravelWhole)
{
    db().execute("execute block as declare i integer = 0; begin "
                 "while (i < 450) do begin "
                 "  insert into PATIENTEN (COUNTER, NAME, VORNAME) values (:i + 1, 'P' || :i, 'V'); "
                 "  insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATEN) values (:i + 1, :i + 1, 100, 'x'); "
                 "  i = i + 1; end end");
    dm.CommitRetaining();
    std::vector<std::int32_t> chosen;
    for (int i = 1; i <= 450; ++i)
        chosen.push_back(i);
    RunExport(dm, dm2, chosen, tmp.file("viele.exp"));

    t6test::TempDir otherRoot;
    Installation target(otherRoot.path());
    ReadExchangeArchive(target.dm2, tmp.file("viele.exp"));
    const auto rows = ListExchangePatients(target.dm2);
    ASSERT_EQ(rows.size(), 450u);
    const MergeResult r = MergeExchangePatients(target.dm, target.dm2, AllCounters(rows));
    EXPECT_EQ(r.patients, 450);
    EXPECT_EQ(target.Count("select count(*) from MESSUNGEN m join PATIENTEN p on p.COUNTER = m.PATIENT"), 450);
}

TEST_F(Exchange, AFailedReadNeverListsOrMergesAnOlderExchangeDatabase)
{
    Seed();
    RunExport(dm, dm2, { p1 }, tmp.file("gut.exp"));
    ReadExchangeArchive(dm2, tmp.file("gut.exp"));
    ASSERT_EQ(ListExchangePatients(dm2).size(), 1u);
    dm2.Disconnect();

    QFile junk(tmp.file("junk.gbk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("kein Export");
    junk.close();
    cab::WriteSingleMemberCabinet(tmp.file("kaputt.exp"), tmp.file("junk.gbk"), "Tremora_exp.gbk");
    for (const char* archive : { "kaputt.exp", "junk.gbk", "fehlt.exp" }) {
        SCOPED_TRACE(archive);
        try {
            ReadExchangeArchive(dm2, tmp.file(archive));
            ADD_FAILURE() << "read";
        } catch (const RunError& e) {
            // The refusal leads with the archive and a German reason; the
            // run's work files are never named.
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("Die Datei „%1“ kann nicht eingelesen werden.\n").arg(tmp.file(archive))))
                << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(".tremora-work")) << e.text().toStdString();
            if (QByteArray(archive) == "kaputt.exp") {
                EXPECT_TRUE(e.text().contains("Die Datei enthält keine Datensicherung, die Tremora 6 lesen kann."))
                    << e.text().toStdString();
            }
        }
        ExpectNoWorkFiles(DbDir());
        EXPECT_THROW(ListExchangePatients(dm2), fb::DatabaseError);
        EXPECT_THROW(MergeExchangePatients(dm, dm2, { p1 }), RunError);
    }
    EXPECT_EQ(Count("select count(*) from PATIENTEN"), 2);
}

TEST_F(Exchange, AnErrorInsideAPatientRollsThatPatientBackWhole)
{
    Seed();
    const int p3 = AddPatient("Carl", "Zander");
    AddRecording(p3, 100, 10000, "z");
    // Patient 2 brings a new group and device, then a measurement the
    // target refuses.
    const int ownDevice = int(db().generatorNext("GEN_GERAETE_ID"));
    db().execute("insert into GERAETE (COUNTER, NAME) values (?, 'Neu')", { ownDevice });
    AddRecording(p2, 151, ownDevice, "a");
    AddRecording(p2, 999, 10000, "b");
    RunExport(dm, dm2, { p1, p2, p3 }, tmp.file("teil.exp"));

    t6test::TempDir otherRoot;
    Installation target(otherRoot.path());
    fb::Database& t = target.dm.IBDatabase1;
    t.execute("create exception ABGELEHNT 'Messung abgelehnt'");
    t.commit();
    t.execute("create trigger MESSUNG_PRUEFEN for MESSUNGEN active before insert position 0 as "
              "begin if (new.TYP = 999) then exception ABGELEHNT; end");
    t.commit();
    ReadExchangeArchive(target.dm2, tmp.file("teil.exp"));
    // The exchange database carries a column this installation lacks: it is
    // left out.
    target.dm2.Connect();
    target.dm2.IBDatabase1.execute("alter table PATIENTEN add FREMD varchar(10) default 'x'");
    target.dm2.IBDatabase1.commit();
    target.dm2.Disconnect();

    std::vector<std::int32_t> order { p1, p2, p3 };
    try {
        MergeExchangePatients(target.dm, target.dm2, order);
        FAIL() << "merge reported success";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().contains("Messung abgelehnt")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(": 1.")) << e.text().toStdString();
    }
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN"), 1);
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where NAME = 'Müller'"), 1);
    EXPECT_EQ(target.Count("select count(*) from MESSUNGEN"), 2);
    EXPECT_EQ(target.Count("select count(*) from GRUPPEN where NAME = 'Sport'"), 0);
    EXPECT_EQ(target.Count("select count(*) from GERAETE where NAME = 'Neu'"), 0);
    EXPECT_FALSE(target.dm2.IBDatabase1.isConnected());
    // The database stays usable: the merge of the others goes through.
    const MergeResult r = MergeExchangePatients(target.dm, target.dm2, { p3 });
    EXPECT_EQ(r.patients, 1);
    target.dm.IBDatabase1.commit();
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where NAME = 'Zander'"), 1);
}

TEST_F(Exchange, TheExchangeSchemaKeepsItsKeys)
{
    dm2.NewWorkFolder("Test");
    dm2.Create();
    fb::Database& x = dm2.IBDatabase1;
    for (const char* c : { "PK_GERAETE", "PK_GRUPPEN", "PK_PATIENTEN", "FK_PATIENTEN1", "FK_PATIENTEN10",
             "FK_MESSUNGEN", "FK_MESSUNGEN1" })
        EXPECT_TRUE(x.hasConstraint(c)) << c;
    EXPECT_EQ(x.columnsOf("select * from PATIENTEN").size(), 77);
    EXPECT_EQ(ExchangePatientenColumns().size(), 77);
    EXPECT_THROW(x.execute("insert into PATIENTEN (COUNTER, GRUPPE1) values (1, 5)"), fb::DatabaseError);
    dm2.RemoveWorkFiles();
    ExpectNoWorkFiles(DbDir());
}

// Archives made from a genuine export whose exchange database lost its keys'
// rules (restored with its indexes inactive and without NOT NULL, as the
// import restores it, altered, backed up and packed again): a patient,
// group or device without a key or with the key of another row is refused
// before anything is listed, with the archive and the table named. The
// merge takes each ticked patient once, and a counter that names no
// patient of the archive ends it with an error instead of a silent skip.
TEST_F(Exchange, ArchivesWithMissingOrDoubledKeysAreRefusedBeforeTheList)
{
    Seed();
    const QString genuine = tmp.file("echt.exp");
    RunExport(dm, dm2, { p1, p2 }, genuine);
    const auto alter = [&](const QStringList& statements, const QString& out) { AlterExport(genuine, statements, out); };
    struct Case {
        const char* name;
        QStringList statements;
        QString finding;
    };
    const std::vector<Case> cases {
        { "zwei Patienten mit einem Schlüssel", { QStringLiteral("update PATIENTEN set COUNTER = %1 where COUNTER = %2").arg(p1).arg(p2) },
            QStringLiteral("Tabelle PATIENTEN: derselbe Schlüssel (COUNTER) steht in mehreren Zeilen (%1)").arg(p1) },
        { "Patient ohne Schlüssel", { QStringLiteral("update PATIENTEN set COUNTER = null where COUNTER = %1").arg(p2) },
            "Tabelle PATIENTEN: 1 Zeile(n) ohne Schlüssel (COUNTER leer)" },
        { "zwei Gruppen mit einem Schlüssel",
            { QStringLiteral("insert into GRUPPEN (COUNTER, NAME) values (%1, 'Falsch')").arg(groupReha) },
            QStringLiteral("Tabelle GRUPPEN: derselbe Schlüssel (COUNTER) steht in mehreren Zeilen (%1)").arg(groupReha) },
        { "Gerät ohne Schlüssel", { "insert into GERAETE (COUNTER, NAME) values (null, 'Ohne')" },
            "Tabelle GERAETE: 1 Zeile(n) ohne Schlüssel (COUNTER leer)" },
    };
    const QStringList before = t6test::Snapshot(db());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString archive = tmp.file(QStringLiteral("schluessel%1.exp").arg(i));
        alter(cases[i].statements, archive);
        try {
            ReadExchangeArchive(dm2, archive);
            FAIL() << "the archive was read";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Datei „%1“ kann nicht eingelesen werden.").arg(archive)))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(cases[i].finding)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(".tremora-work")) << e.text().toStdString();
        }
        ExpectNoWorkFiles(DbDir());
        EXPECT_THROW(ListExchangePatients(dm2), fb::DatabaseError);
    }
    EXPECT_EQ(t6test::Snapshot(db()), before);

    // A genuine archive: a patient ticked twice is taken once; a counter
    // that names no patient of the archive is an error, not a silent skip.
    t6test::TempDir otherRoot;
    Installation target(otherRoot.path());
    ReadExchangeArchive(target.dm2, genuine);
    const MergeResult r = MergeExchangePatients(target.dm, target.dm2, { p2, p1, p2 });
    EXPECT_EQ(r.patients, 2);
    EXPECT_EQ(r.measurements, 3);
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where NAME = 'Weiß'"), 1);
    EXPECT_EQ(target.Count("select count(*) from PATIENTEN where NAME = 'Müller'"), 1);
    try {
        MergeExchangePatients(target.dm, target.dm2, { p1, p1 + p2 + 1000 });
        FAIL() << "an unknown patient was skipped";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().contains(": 1.")) << e.text().toStdString();
    }
}

// An archive whose measurements name a patient it lacks (or none): no one
// can choose them, none is taken, and the import says how many it left out.
TEST_F(Exchange, MeasurementsWithoutTheirPatientAreLeftOutAndCounted)
{
    Seed();
    const QString genuine = tmp.file("echt.exp");
    RunExport(dm, dm2, { p1, p2 }, genuine);
    const QString archive = tmp.file("verwaist.exp");
    AlterExport(genuine,
        { "insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATUM) values (90001, 4242, 100, '2026-01-02')",
            "insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATUM) values (90002, null, 100, '2026-01-02')" },
        archive);
    ReadExchangeArchive(dm2, archive);
    const MergeResult r = MergeExchangePatients(dm, dm2, AllCounters(ListExchangePatients(dm2)));
    EXPECT_EQ(r.patients, 2);
    EXPECT_EQ(r.measurements, 3);
    EXPECT_EQ(r.measurementsWithoutPatient, 2);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN where DATUM = '2026-01-02'"), 0);
    EXPECT_EQ(ImportSummary(r, 2),
        "Übernommen: 2 von 2 ausgewählten Patienten mit 3 Messungen.\n2 Messungen der Exportdatei gehören zu keinem "
        "Patienten der Datei; sie wurden nicht übernommen.");
    MergeResult one;
    one.patients = 1;
    one.measurements = 1;
    one.measurementsWithoutPatient = 1;
    EXPECT_EQ(ImportSummary(one, 1),
        "Übernommen: 1 von 1 ausgewählten Patienten mit einer Messung.\nEine Messung der Exportdatei gehört zu "
        "keinem Patienten der Datei; sie wurde nicht übernommen.");
}
