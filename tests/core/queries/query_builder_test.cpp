// The query builders: rendered lines and bound values from a table of filter
// settings, and every built statement run against a seeded embedded
// database with patients inside and outside the filter.
#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <set>
#include <stdexcept>

#include "core/queries/query_builder.h"
#include "core/settings/db_filter.h"
#include "platform/common/numbers.h"
#include "queries_fixture.h"

using t6::BuiltQuery;
using t6::ConditionList;
using t6::TDBFilter;

namespace {

// Returns the Delphi day number of midnight plus a fraction of a day, so Day(1970, 1, 1, 0.75) is
// 18:00. Cases use the fraction to show that bounds are bound as the midnight of their day.
double Day(int y, int m, int d, double fraction = 0.0)
{
    return t6::ToDelphiDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))) + fraction;
}

// The value a date bound is expected to bind: the day at 00:00, whatever time the filter setting
// held.
QVariant Midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

const char* kSel = "Select * from Patienten";

QString GroupLine(bool first)
{
    // Renders the ten comparisons one group slot becomes, Gruppe1 to Gruppe10, joined with no
    // blank between them, exactly as the builder writes them. Only the first slot's line opens the
    // outer parenthesis, and a separate ")" line closes it.
    QString s;
    for (int c = 1; c <= 10; ++c)
        s += (first && c == 1) ? QStringLiteral("((Gruppe%1 = ?)").arg(c) : QStringLiteral("or (Gruppe%1 = ?)").arg(c);
    return s;
}

QVariantList Repeat(int value, int n)
{
    // A group value is bound once for each compared column, so ten times per slot.
    QVariantList v;
    for (int i = 0; i < n; ++i)
        v << value;
    return v;
}

// One table row: set changes a default filter, lines and sort are what the caller passes, and the
// expected lines and values are compared exactly.
struct RenderCase {
    const char* name;
    std::function<void(TDBFilter&)> set;
    bool filterOn;
    ConditionList lines;
    QString sort;
    QStringList expectedLines;
    QVariantList expectedParams;
};

std::vector<RenderCase> PatientRenderCases()
{
    return {
        {"filter off, nothing", [](TDBFilter&) {}, false, {}, {}, {kSel}, {}},
        {"filter off ignores criteria", [](TDBFilter& f) { f.KV = 2; }, false, {}, {}, {kSel}, {}},
        {"one caller line", [](TDBFilter&) {}, false, {{"Counter = ?", {5}}}, {}, {kSel, "Where", "Counter = ?"}, {5}},
        {"filter on, no criterion", [](TDBFilter&) {}, true, {}, {}, {kSel}, {}},
        {"birth date from carries its own where",
         [](TDBFilter& f) {
             f.Geb_von_aktiv = true;
             // The 0.75 fraction is dropped, so the bound value is the midnight of 1 Jan 1970.
             f.Geb_von = Day(1970, 1, 1, 0.75);
         },
         true, {}, {}, {kSel, "where ((Geburtsjahr) >= ?)"}, {Midnight(1970, 1, 1)}},
        {"birth date to alone gets the Where connector",
         [](TDBFilter& f) {
             f.Geb_bis_aktiv = true;
             f.Geb_bis = Day(1990, 12, 31);
         },
         true, {}, {}, {kSel, "Where", "((Geburtsjahr) <= ?)"}, {Midnight(1990, 12, 31)}},
        {"birth date from, private insurance, caller lines",
         [](TDBFilter& f) {
             // Rendered order: filter criteria joined by separate "and" lines, then the caller's
             // lines as given, then Order by. Values follow the same order.
             f.Geb_von_aktiv = true;
             f.Geb_von = Day(1970, 1, 1);
             f.KV = 2;
         },
         true, {{"Name = ?", {"O'Brien"}}, {"and Vorname = ?", {"x"}}}, "Name, Vorname desc",
         {kSel, "where ((Geburtsjahr) >= ?)", "and", "(gesetzlich_privat = 1)", "and", "Name = ?", "and Vorname = ?",
          "Order by Name, Vorname desc"},
         {Midnight(1970, 1, 1), "O'Brien", "x"}},
        {"sex female", [](TDBFilter& f) { f.Geschlecht = 1; }, true, {}, {}, {kSel, "Where", "((Geschlecht) = ?)"},
         {QString("weiblich")}},
        {"sex male", [](TDBFilter& f) { f.Geschlecht = 2; }, true, {}, {}, {kSel, "Where", "((Geschlecht) = ?)"},
         {QString::fromUtf8("männlich")}},
        {"sex outside the list is no criterion", [](TDBFilter& f) { f.Geschlecht = 7; }, true, {}, {}, {kSel}, {}},
        {"handedness", [](TDBFilter& f) { f.Haendigkeit = 2; }, true, {}, {}, {kSel, "Where", "((Haendigkeit) = ?)"},
         {2}},
        {"height with a quote stays a value",
         [](TDBFilter& f) { f.Groesse_von = "17'0) or (1=1"; }, true, {}, {}, {kSel, "Where", "((Groesse) >= ?)"},
         {QString("17'0) or (1=1")}},
        {"height and weight bounds",
         [](TDBFilter& f) {
             // Heights and weights are bound as the strings entered, not converted to numbers.
             f.Groesse_bis = "180";
             f.Gewicht_von = "50";
             f.Gewicht_bis = "90";
         },
         true, {}, {},
         {kSel, "Where", "((Groesse) <= ?)", "and", "((Gewicht) >= ?)", "and", "((Gewicht) <= ?)"},
         {QString("180"), QString("50"), QString("90")}},
        {"statutory insurance", [](TDBFilter& f) { f.KV = 1; }, true, {}, {},
         {kSel, "Where", "((gesetzlich_privat = 0) or (gesetzlich_privat is null))"}, {}},
        {"aids in their order",
         [](TDBFilter& f) {
             // The four flags are rendered in the builder's fixed order (glasses, insoles, hearing
             // aids, bite splint), not in the order they are set here.
             f.Aufbissbehelf_ohne = true;
             f.Sehhilfe_links = true;
             f.Hoerhilfen_rechts = true;
             f.Schuheinlagen_ohne = true;
         },
         true, {}, {},
         {kSel, "Where", "((Sehhilfe_links) = 1)", "and",
          "(((Schuheinlage_rechts <> 1) or (Schuheinlage_rechts is null)) and ((Schuheinlage_links is null) or "
          "(Schuheinlage_links <> 1)))",
          "and", "((Hoerhilfe_rechts) = 1)", "and", "(((Aufbissbehelf) <> 1) or (Aufbissbehelf is null))"},
         {}},
        {"groups in slots 1 and 3",
         [](TDBFilter& f) {
             // Slots 1 and 3 yield two lines of ten comparisons each, all joined by "or" inside
             // one outer parenthesis. Values bind 4 ten times, then 9 ten times, then the caller's
             // 0.
             f.Gruppen[1] = 4;
             f.Gruppen[3] = 9;
         },
         true, {{"Counter > ?", {0}}}, {},
         {kSel, "Where", GroupLine(true), GroupLine(false), ")", "and", "Counter > ?"},
         Repeat(4, 10) + Repeat(9, 10) + QVariantList{0}},
        {"group after another criterion",
         [](TDBFilter& f) {
             // A group that follows another criterion still opens the outer parenthesis as the
             // first group line.
             f.Haendigkeit = 1;
             f.Gruppen[10] = 12;
         },
         true, {}, {}, {kSel, "Where", "((Haendigkeit) = ?)", "and", GroupLine(true), ")"},
         QVariantList{1} + Repeat(12, 10)},
    };
}

void ExpectRendered(const BuiltQuery& q, const RenderCase& c)
{
    // Besides the exact lines and values, the ? marks across all lines are counted, and there must
    // be one bound value per mark, so lines and values cannot drift apart.
    EXPECT_EQ(q.lines, c.expectedLines) << c.name;
    EXPECT_EQ(q.params, c.expectedParams) << c.name;
    int marks = 0;
    for (const QString& l : q.lines)
        marks += t6::CountPlaceholders(l);
    EXPECT_EQ(marks, q.params.size()) << c.name;
}

TEST(QueryBuilder, PatientStatementsFromFilterSettings)
{
    for (const RenderCase& c : PatientRenderCases()) {
        // Each case starts from a default TDBFilter, so criteria never carry over from one row to
        // the next.
        TDBFilter f;
        c.set(f);
        ExpectRendered(t6::FillSQLForPatienten(f, c.filterOn, c.lines, c.sort), c);
    }
}

TEST(QueryBuilder, MeasurementStatementsFromFilterSettings)
{
    const char* sel = "Select * from Messungen";
    // Builds a setter that gives both date bounds a time of day and switches each bound on or off.
    // The fractions 0.5 and 0.99 must not appear in the bound values.
    auto dates = [](bool from, bool to) {
        return [from, to](TDBFilter& f) {
            f.Datum1_Aktiv = from;
            f.Datum_von = Day(2026, 12, 1, 0.5);
            f.Datum2_Aktiv = to;
            f.Datum_bis = Day(2026, 12, 13, 0.99);
            f.KV = 2;  // a patient criterion: never part of a measurement statement
        };
    };
    // With the filter off, the caller's lines and sort are still rendered, but the date criteria
    // are not.
    const ConditionList patient{{"Patient = ?", {3}}, {"and Typ = ?", {100}}};
    const std::vector<RenderCase> cases = {
        {"off", dates(true, true), false, patient, "Datum desc",
         {sel, "Where", "Patient = ?", "and Typ = ?", "Order by Datum desc"}, {3, 100}},
        {"from", dates(true, false), true, {}, {}, {sel, "where (Datum >= ?)"}, {Midnight(2026, 12, 1)}},
        {"to", dates(false, true), true, {}, {}, {sel, "Where", "(Datum <= ?)"}, {Midnight(2026, 12, 13)}},
        {"both with caller lines", dates(true, true), true, patient, "Datum desc",
         {sel, "where (Datum >= ?)", "and", "(Datum <= ?)", "and", "Patient = ?", "and Typ = ?", "Order by Datum desc"},
         {Midnight(2026, 12, 1), Midnight(2026, 12, 13), 3, 100}},
    };
    for (const RenderCase& c : cases) {
        TDBFilter f;
        c.set(f);
        ExpectRendered(t6::FillSQLForMessungen(f, c.filterOn, c.lines, c.sort), c);
    }
}

TEST(QueryBuilder, CallerLinesAndSortAreChecked)
{
    ConditionList lines;
    // add requires as many unquoted ? marks as values: a mark without a value, or a value without
    // a mark, throws.
    EXPECT_THROW(lines.add("Counter = ?"), std::invalid_argument);
    EXPECT_THROW(lines.add("Counter = 5", {5}), std::invalid_argument);
    EXPECT_NO_THROW(lines.add("Name <> '?' and Counter = ?", {5}));  // a quoted ? is text
    // Text in single or double quotes is skipped, and the doubled quote inside 'it''s ?' does not
    // end the quoted span, so only the ? after b counts.
    EXPECT_EQ(t6::CountPlaceholders("a = 'it''s ?' and b = ? and c = \"?\""), 1);

    const TDBFilter f;
    // Sort text is accepted only as column names, each with an optional direction, separated by
    // commas with free spacing. Semicolons, comment marks, quotes, a bare number and two
    // directions all throw.
    for (const char* bad : {"Name; drop table Patienten", "Datum desc --", "Name'", "1", "Name asc desc"})
        EXPECT_THROW(t6::FillSQLForPatienten(f, false, {}, bad), std::invalid_argument) << bad;
    for (const char* good : {"Name", "Datum desc", "Name, Vorname ASC", "  Name ,Vorname  "})
        EXPECT_NO_THROW(t6::FillSQLForPatienten(f, false, {}, good)) << good;
}

// --- Against the database -------------------------------------------------

class QueryDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok);
        // Anna: female, born 10.03.1950, 160 cm, 60 kg, statutory (0),
        // glasses left, right-handed, group column 7 holds 9.
        anna = db.AddPatient("Anna", "Adler",
                             {{"GESCHLECHT", "weiblich"},
                              {"GEBURTSJAHR", QDateTime(QDate(1950, 3, 10), QTime(0, 0))},
                              {"GROESSE", 160},
                              {"GEWICHT", 60},
                              {"GESETZLICH_PRIVAT", 0},
                              {"SEHHILFE_LINKS", 1},
                              {"HAENDIGKEIT", 1},
                              {"GRUPPE7", 9}});
        // Bernd: male, born 01.07.1980 (stored at midnight), 185 cm, 90 kg,
        // private, insole right, hearing aid left, bite splint, left-handed,
        // group column 1 holds 4.
        bernd = db.AddPatient("Bernd", "Brück",
                              {{"GESCHLECHT", QString::fromUtf8("männlich")},
                               {"GEBURTSJAHR", QDateTime(QDate(1980, 7, 1), QTime(0, 0))},
                               {"GROESSE", 185},
                               {"GEWICHT", 90},
                               {"GESETZLICH_PRIVAT", 1},
                               {"SCHUHEINLAGE_RECHTS", 1},
                               {"HOERHILFE_LINKS", 1},
                               {"AUFBISSBEHELF", 1},
                               {"HAENDIGKEIT", 2},
                               {"GRUPPE1", 4}});
        // Carla: female, born 01.01.2000, 170 cm, 70 kg, every flag null,
        // group 5 only.
        QVariantMap carlaColumns{{"GESCHLECHT", "weiblich"},
                                 {"GEBURTSJAHR", QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
                                 {"GROESSE", 170},
                                 {"GEWICHT", 70},
                                 {"GRUPPE2", 5}};
        // Carla's flags are stored as explicit NULL, so the "is null" branches of the statutory
        // and absence conditions are exercised.
        for (const char* c : {"GESETZLICH_PRIVAT", "SEHHILFE_LINKS", "SEHHILFE_RECHTS", "SCHUHEINLAGE_LINKS",
                              "SCHUHEINLAGE_RECHTS", "HOERHILFE_LINKS", "HOERHILFE_RECHTS", "AUFBISSBEHELF"})
            carlaColumns.insert(c, QVariant());
        carla = db.AddPatient("Carla", "Conrad", carlaColumns);
    }

    std::set<int> Run(const BuiltQuery& q)
    {
        // Applies the built lines and values to the Patienten dataset, opens it and collects the
        // counters. The set ignores row order.
        t6::ApplyQuery(db.dm->Patienten, q);
        db.dm->Patienten.open();
        std::set<int> out;
        for (db.dm->Patienten.first(); !db.dm->Patienten.eof(); db.dm->Patienten.next())
            out.insert(db.dm->Patienten.field("COUNTER").toInt());
        return out;
    }

    t6test::QueryDatabase db;
    int anna = 0, bernd = 0, carla = 0;
};

TEST_F(QueryDatabaseTest, EveryRenderedPatientStatementRuns)
{
    for (const RenderCase& c : PatientRenderCases()) {
        if (QString(c.name).contains("quote"))
            continue;  // that one is rejected by the database, below
        TDBFilter f;
        c.set(f);
        EXPECT_NO_THROW(Run(t6::FillSQLForPatienten(f, c.filterOn, c.lines, c.sort))) << c.name;
    }
}

TEST_F(QueryDatabaseTest, EachCriterionListsThePatientsInsideIt)
{
    struct Case {
        const char* name;
        std::function<void(TDBFilter&)> set;
        std::set<int> expected;
    };
    const std::vector<Case> cases = {
        {"none", [](TDBFilter&) {}, {anna, bernd, carla}},
        {"born from 01.07.1980 (that day included)",
         [](TDBFilter& f) {
             f.Geb_von_aktiv = true;
             // Bernd is stored at midnight of 01.07.1980. The 0.6 fraction is cut from the bound,
             // so the lower bound includes him.
             f.Geb_von = Day(1980, 7, 1, 0.6);
         },
         {bernd, carla}},
        {"born to 01.07.1980",
         [](TDBFilter& f) {
             f.Geb_bis_aktiv = true;
             // The upper bound is that same midnight, so Bernd matches it too.
             f.Geb_bis = Day(1980, 7, 1);
         },
         {anna, bernd}},
        {"female", [](TDBFilter& f) { f.Geschlecht = 1; }, {anna, carla}},
        {"male", [](TDBFilter& f) { f.Geschlecht = 2; }, {bernd}},
        {"left-handed", [](TDBFilter& f) { f.Haendigkeit = 2; }, {bernd}},
        {"height from 170", [](TDBFilter& f) { f.Groesse_von = "170"; }, {bernd, carla}},
        {"height to 165", [](TDBFilter& f) { f.Groesse_bis = "165"; }, {anna}},
        {"weight 70..80",
         [](TDBFilter& f) {
             f.Gewicht_von = "70";
             f.Gewicht_bis = "80";
         },
         {carla}},
        {"statutory (0 or null)", [](TDBFilter& f) { f.KV = 1; }, {anna, carla}},
        {"private", [](TDBFilter& f) { f.KV = 2; }, {bernd}},
        {"glasses left", [](TDBFilter& f) { f.Sehhilfe_links = true; }, {anna}},
        {"glasses right", [](TDBFilter& f) { f.Sehhilfe_rechts = true; }, {}},
        {"no glasses", [](TDBFilter& f) { f.Sehhilfe_ohne = true; }, {bernd, carla}},
        {"insole right", [](TDBFilter& f) { f.Schuheinlagen_rechts = true; }, {bernd}},
        {"insole left", [](TDBFilter& f) { f.Schuheinlagen_links = true; }, {}},
        {"no insoles", [](TDBFilter& f) { f.Schuheinlagen_ohne = true; }, {anna, carla}},
        {"hearing aid left", [](TDBFilter& f) { f.Hoerhilfen_links = true; }, {bernd}},
        {"hearing aid right", [](TDBFilter& f) { f.Hoerhilfen_rechts = true; }, {}},
        {"no hearing aids", [](TDBFilter& f) { f.Hoerhilfen_ohne = true; }, {anna, carla}},
        {"bite splint", [](TDBFilter& f) { f.Aufbissbehelf = true; }, {bernd}},
        {"no bite splint", [](TDBFilter& f) { f.Aufbissbehelf_ohne = true; }, {anna, carla}},
        {"groups 4 and 9 in slots 1 and 3",
         [](TDBFilter& f) {
             // A slot's value is compared against all ten group columns: 4 matches Bernd's GRUPPE1
             // and 9 matches Anna's GRUPPE7, so the slot number does not pick a column.
             f.Gruppen[1] = 4;
             f.Gruppen[3] = 9;
         },
         {anna, bernd}},
        {"group 5 in slot 10", [](TDBFilter& f) { f.Gruppen[10] = 5; }, {carla}},
        {"several together: female and born from 1960",
         [](TDBFilter& f) {
             f.Geschlecht = 1;
             f.Geb_von_aktiv = true;
             f.Geb_von = Day(1960, 1, 1);
         },
         {carla}},
    };
    for (const Case& c : cases) {
        TDBFilter f;
        c.set(f);
        // Sorting by Name checks that a statement with an Order by line runs; Run ignores the
        // order.
        EXPECT_EQ(Run(t6::FillSQLForPatienten(f, true, {}, "Name")), c.expected) << c.name;
        // With the filter off the same criteria list everyone.
        EXPECT_EQ(Run(t6::FillSQLForPatienten(f, false)), (std::set<int>{anna, bernd, carla})) << c.name;
    }
    // The filter's conditions and the caller's line together.
    TDBFilter female;
    female.Geschlecht = 1;
    // The filter conditions and the caller's line are joined by "and": Carla is female and Bernd
    // is not, so his line finds nothing.
    EXPECT_EQ(Run(t6::FillSQLForPatienten(female, true, {{"Counter = ?", {carla}}})), std::set<int>{carla});
    EXPECT_EQ(Run(t6::FillSQLForPatienten(female, true, {{"Counter = ?", {bernd}}})), std::set<int>{});
}

TEST_F(QueryDatabaseTest, ValuesNeverBecomeSqlText)
{
    // A height that tries to widen the statement is a value the database
    // cannot read as a number: it rejects the query.
    TDBFilter f;
    f.Groesse_von = "0) or (1=1";
    EXPECT_THROW(Run(t6::FillSQLForPatienten(f, true)), t6::fb::DatabaseError);
    // A name with quotes and a statement end compares as plain text.
    const int odd = db.AddPatient("Eve", "O'Neil'); delete from Patienten; --");
    EXPECT_EQ(Run(t6::FillSQLForPatienten(f, false, {{"Name = ?", {"O'Neil'); delete from Patienten; --"}}})),
              std::set<int>{odd});
    // Four rows remain, so the delete text inside the name never ran.
    EXPECT_EQ(Run(t6::FillSQLForPatienten(f, false)).size(), 4u);
}

TEST_F(QueryDatabaseTest, MeasurementDateBoundsCompareWithTheDayAtMidnight)
{
    // Dates are relative to today, so the bounds stay meaningful whenever the test runs.
    const QDate today = QDate::currentDate();
    const int m0 = db.AddMeasurement(anna, QDateTime(today, QTime(10, 0)), 100);
    const int m1 = db.AddMeasurement(anna, QDateTime(today.addDays(-1), QTime(10, 0)), 100);
    const int m5 = db.AddMeasurement(anna, QDateTime(today.addDays(-5), QTime(0, 0)), 150);
    // Bernd's measurement lies inside the date range but is kept out by the caller's Patient line.
    db.AddMeasurement(bernd, QDateTime(today.addDays(-1), QTime(9, 0)), 100);

    // Each run rebuilds the statement from the filter's current state, so changes to f between
    // calls take effect.
    auto run = [&](const TDBFilter& f, bool on) {
        t6::ApplyQuery(db.dm->Messungen,
                       t6::FillSQLForMessungen(f, on, {{"Patient = ?", {anna}}}, "Datum desc"));
        db.dm->Messungen.open();
        std::vector<int> out;
        for (db.dm->Messungen.first(); !db.dm->Messungen.eof(); db.dm->Messungen.next())
            out.push_back(db.dm->Messungen.field("COUNTER").toInt());
        return out;
    };
    TDBFilter f;
    f.Datum2_Aktiv = true;
    // The bound is set to 15:00 today, but only its date counts.
    f.Datum_bis = t6::ToDelphiDateTime(QDateTime(today, QTime(15, 0)));
    EXPECT_EQ(run(f, true), (std::vector<int>{m1, m5}));  // today's measurement lies after midnight
    EXPECT_EQ(run(f, false), (std::vector<int>{m0, m1, m5}));
    f.Datum1_Aktiv = true;
    // 18:00 five days back becomes that day's midnight, which is exactly when m5 was stored.
    f.Datum_von = t6::ToDelphiDateTime(QDateTime(today.addDays(-5), QTime(18, 0)));
    EXPECT_EQ(run(f, true), (std::vector<int>{m1, m5}));  // the day from midnight on
    // With only the lower bound left, today's m0 returns, and rows stay newest first.
    f.Datum2_Aktiv = false;
    EXPECT_EQ(run(f, true), (std::vector<int>{m0, m1, m5}));
}

}  // namespace
