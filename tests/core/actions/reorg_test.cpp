// The purge of the recycler tables and the database filter switch, on a
// real embedded database.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "actions_fixture.h"
#include "test_database.h"
#include "core/data/folders.h"
#include "core/data/schema.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"

namespace {

using t6test::ActionsFixture;

// A fixture whose data module runs on a new database in the temporary folder.
class DbActions : public ActionsFixture {
public:
    // The constructor never throws on a failed start; it records the outcome in ok, which each
    // test asserts before touching the database.
    DbActions()
    {
        // The schema database is created in the fixture's temporary folder, and its folders and
        // connection are kept so a test can open a second connection later.
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        folders = created.folders;
        connection = created.connection;
        ok = dm.DataModuleCreate(folders, connection);
    }

    // Counters come from the fixture's own running count, not from a generator, so the first
    // patient is 1 and the second 2. The first element of extra goes into GESETZLICH_PRIVAT and
    // defaults to 0.
    int AddPatient(const QString& name, const QVariantList& extra = {})
    {
        const int counter = ++patients;
        dm.IBDatabase1.execute("insert into PATIENTEN (COUNTER, VORNAME, NAME, GESETZLICH_PRIVAT) values (?, ?, ?, ?)",
                               {counter, "Vorname", name, extra.value(0, 0)});
        // Committing with retained context makes the row committed at once while the data module's
        // open datasets and transaction stay in place.
        dm.CommitRetaining();
        return counter;
    }
    int AddMeasurement(int patient, int typ = 100)
    {
        const int counter = ++measurements;
        // Each measurement is dated now; only its type and patient matter to the tests.
        dm.IBDatabase1.execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT) values (?, ?, ?, ?)",
                               {counter, QDateTime::currentDateTime(), typ, patient});
        dm.CommitRetaining();
        return counter;
    }
    // Deletes rows the way the program does: the database moves them to the
    // recycler tables.
    void Delete(const char* table, int counter)
    {
        // The table name is pasted into the SQL text, so only the fixture's own fixed table names
        // are passed here; the counter goes in as a parameter.
        dm.IBDatabase1.execute(QStringLiteral("delete from %1 where COUNTER = ?").arg(table), {counter});
        dm.CommitRetaining();
    }
    qint64 Count(const char* table)
    {
        // count(*) comes back as a variant and is read as a 64-bit number.
        return dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }

    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
    bool ok = false;
    // Both counters start at 0, so the first row of each table gets counter 1.
    int patients = 0;
    int measurements = 0;
};

TEST(Reorg, QuestionNamesMeasurementsFirstInSingularOrPlural)
{
    // The first argument is the number of patients and the second that of measurements, yet the
    // text names measurements first; 1 takes the singular, 0 and anything above 1 the plural.
    EXPECT_EQ(t6::ReorgQuestion(1, 3),
              "Alle gelöschten Datensätze (3 Messungen, 1 Patient) werden endgültig aus der Datenbank entfernt. "
              "Möchten Sie fortfahren?");
    EXPECT_EQ(t6::ReorgQuestion(2, 1),
              "Alle gelöschten Datensätze (1 Messung, 2 Patienten) werden endgültig aus der Datenbank entfernt. "
              "Möchten Sie fortfahren?");
    EXPECT_EQ(t6::ReorgQuestion(0, 0),
              "Alle gelöschten Datensätze (0 Messungen, 0 Patienten) werden endgültig aus der Datenbank entfernt. "
              "Möchten Sie fortfahren?");
}

TEST(Reorg, NoKeepsEverythingYesEmptiesBothRecyclerTables)
{
    DbActions f;
    ASSERT_TRUE(f.ok);
    const int keep = f.AddPatient("Bleibt");
    const int gone = f.AddPatient("Geloescht");
    int kept = 0;
    // Four measurements for the kept patient: the first three are deleted into the recycler and
    // the fourth stays live, its counter saved in kept.
    for (int i = 0; i < 4; ++i) {
        const int m = f.AddMeasurement(keep);
        if (i < 3)
            f.Delete("MESSUNGEN", m);
        else
            kept = m;
    }
    f.Delete("PATIENTEN", gone);
    // CountRecyclers reads the recycler sizes into the data module, which the question and the
    // item's visibility depend on.
    ASSERT_TRUE(t6::CountRecyclers(f.dm));
    ASSERT_EQ(f.dm.PatientRecyclerCount, 1);
    ASSERT_EQ(f.dm.MeasurementRecyclerCount, 3);
    // The item is made visible by hand so the test can see that the answer decides whether it goes
    // away.
    f.actions->SetVisible("reorg", true);
    const QString question =
        "Alle gelöschten Datensätze (3 Messungen, 1 Patient) werden endgültig aus der Datenbank entfernt. "
        "Möchten Sie fortfahren?";

    // No: nothing changes.
    f.messages.queueAnswer(t6::MessageAnswer::No);
    EXPECT_TRUE(f.actions->Execute("reorg"));
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.messages.messages[0].kind, t6::MessageKind::Confirmation);
    EXPECT_EQ(f.messages.messages[0].text, question);
    EXPECT_EQ(f.Count("MESSUNGEN_RECYCLER"), 3);
    EXPECT_EQ(f.Count("PATIENTEN_RECYCLER"), 1);
    // After No the tables, the stored counts and the item all stay as they were.
    EXPECT_TRUE(f.actions->IsVisible("reorg"));
    EXPECT_EQ(f.dm.MeasurementRecyclerCount, 3);

    // Yes: both tables emptied, the live rows untouched, the item gone.
    f.messages.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_TRUE(f.actions->Execute("reorg"));
    ASSERT_EQ(f.messages.messages.size(), 2u);
    EXPECT_EQ(f.messages.messages[1].text, question);
    EXPECT_EQ(f.Count("MESSUNGEN_RECYCLER"), 0);
    EXPECT_EQ(f.Count("PATIENTEN_RECYCLER"), 0);
    EXPECT_EQ(f.Count("MESSUNGEN"), 1);
    EXPECT_EQ(f.Count("PATIENTEN"), 1);
    // Of the four measurements only the fourth is live, so the one row left is the one saved in
    // kept.
    EXPECT_EQ(f.dm.IBDatabase1.queryValue("select COUNTER from MESSUNGEN").toInt(), kept);
    EXPECT_FALSE(f.actions->IsVisible("reorg"));
    EXPECT_EQ(f.dm.PatientRecyclerCount, 0);
    EXPECT_EQ(f.dm.MeasurementRecyclerCount, 0);
    // Committed: a fresh connection sees the empty tables.
    f.dm.IBDatabase1.disconnect();
    t6::fb::Database other;
    other.connect(f.connection);
    EXPECT_EQ(other.queryValue("select count(*) from MESSUNGEN_RECYCLER").toInt(), 0);
    EXPECT_EQ(other.queryValue("select count(*) from PATIENTEN_RECYCLER").toInt(), 0);
}

TEST(Reorg, RefusedStatementShowsTheErrorAndKeepsTheItem)
{
    DbActions f;
    ASSERT_TRUE(f.ok);
    f.Delete("MESSUNGEN", f.AddMeasurement(f.AddPatient("A")));
    f.Delete("PATIENTEN", f.AddPatient("B"));
    ASSERT_TRUE(t6::CountRecyclers(f.dm));
    f.actions->SetVisible("reorg", true);
    // The database refuses the second statement.
    f.dm.IBDatabase1.execute("create exception E_KEEP 'Papierkorb gesperrt'");
    f.dm.IBDatabase1.execute("create trigger PR_KEEP for PATIENTEN_RECYCLER before delete as begin "
                             "exception E_KEEP; end");
    f.dm.CommitRetaining();

    f.messages.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_TRUE(f.actions->Execute("reorg"));
    // Two messages: the confirmation and then the error, which carries the text the database
    // raised.
    ASSERT_EQ(f.messages.messages.size(), 2u);
    EXPECT_EQ(f.messages.messages[1].kind, t6::MessageKind::Error);
    EXPECT_TRUE(f.messages.messages[1].text.contains("Papierkorb gesperrt")) << f.messages.messages[1].text.toStdString();
    EXPECT_TRUE(f.actions->IsVisible("reorg"));
    // The counts name what is really left for the next question.
    EXPECT_EQ(f.Count("PATIENTEN_RECYCLER"), 1);
    EXPECT_EQ(f.dm.PatientRecyclerCount, 1);
    // Whatever the first statement left in the measurement recycler, the stored count must match
    // the table, so the next question names real numbers.
    EXPECT_EQ(f.dm.MeasurementRecyclerCount, int(f.Count("MESSUNGEN_RECYCLER")));
}

TEST(DatenbankFilter, SwitchTogglesRebuildsThePatientListAndClosesThePatient)
{
    DbActions f;
    ASSERT_TRUE(f.ok);
    f.AddPatient("Gesetzlich", {0});
    // The first patient is statutory (0) and the second private (1); KV = 2 below selects private
    // insurance only.
    const int privat = f.AddPatient("Privat", {1});
    f.state.FilterCriteria.KV = 2;  // private insurance only
    // A condition is put in the list so the test can see that switching the filter clears it.
    f.state.ConditionList << "Counter = 1";

    // Without a patient only the list is rebuilt.
    EXPECT_FALSE(f.actions->FilterOn());
    EXPECT_TRUE(f.actions->Execute("DatenbankFilter"));
    EXPECT_TRUE(f.actions->FilterOn());
    EXPECT_TRUE(f.actions->IsChecked("DatenbankFilter"));
    EXPECT_TRUE(f.state.ConditionList.isEmpty());
    // With no patient loaded, the patient loader is not called.
    EXPECT_EQ(f.host.ladepatient, 0);
    ASSERT_TRUE(f.dm.Patienten.active());
    // With the filter on, only the private patient is listed.
    ASSERT_EQ(f.dm.Patienten.recordCount(), 1);
    EXPECT_EQ(f.dm.Patienten.field("COUNTER").toInt(), privat);

    // With a patient: switched off, all patients listed, the patient closed.
    f.state.CurrentPatient = privat;
    f.actions->SetPatientLoaded(true);
    EXPECT_TRUE(f.actions->Execute("DatenbankFilter"));
    EXPECT_FALSE(f.actions->FilterOn());
    // Switched off, both patients are listed again and the loaded patient is closed.
    EXPECT_EQ(f.dm.Patienten.recordCount(), 2);
    EXPECT_EQ(f.state.CurrentPatient, 0);
    EXPECT_EQ(f.host.ladepatient, 1);
    EXPECT_FALSE(f.actions->IsEnabled("ClosePatient"));
}

}  // namespace

namespace {

TEST(ExternalEvaluationVisibility, StoredStanceStepRowAndProgramBesideUs)
{
    DbActions f;
    ASSERT_TRUE(f.ok);
    const int p = f.AddPatient("A");
    f.AddMeasurement(p, 100);
    // A measurement of type 100 alone leaves the item hidden.
    f.actions->UpdateDsvgAuswertung();
    EXPECT_FALSE(f.actions->IsVisible("DSVG_Auswertung"));
    // A type-102 measurement is needed, but it is not enough while the program file is absent.
    f.AddMeasurement(p, 102);
    f.actions->UpdateDsvgAuswertung();
    EXPECT_FALSE(f.actions->IsVisible("DSVG_Auswertung"));  // the program is missing
    QFile program(f.tmp.file("DSVG_Auswertung"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    // An empty file named DSVG_Auswertung in the temporary folder, marked executable for its
    // owner, is what finally makes the item visible.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    f.actions->UpdateDsvgAuswertung();
    EXPECT_TRUE(f.actions->IsVisible("DSVG_Auswertung"));
}

}  // namespace
