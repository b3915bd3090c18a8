// The measurement picker's list without widgets: kinds by Tag, the date
// search on the text the list shows, the rows.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/queries/measurement_list.h"
#include "platform/common/numbers.h"
#include "queries_fixture.h"

namespace {

// A second patient gets a kind 100 measurement on 10.12.2026 so tests can show that rows are
// limited to CurrentPatient.
class PickerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok);
        patient = db.AddPatient("Ida", "Iser");
        const int other = db.AddPatient("Otto", "Ohm");
        // Only xyOld gets a last-access time; every other row's lastAccess stays empty.
        xyOld = db.AddMeasurement(patient, QDateTime(QDate(2025, 3, 9), QTime(9, 5)), 100, 10000, QByteArray(),
                                  QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
        dsvg = db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 13), QTime(8, 0)), 102);
        koord = db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 12), QTime(8, 0)), 200);
        tacho = db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 11), QTime(8, 0)), 154);
        xyNew = db.AddMeasurement(patient, QDateTime(QDate(2026, 12, 10), QTime(23, 59)), 100);
        seat = db.AddMeasurement(patient, QDateTime(QDate(2026, 11, 1), QTime(12, 0)), 150);
        db.AddMeasurement(other, QDateTime(QDate(2026, 12, 10), QTime(8, 0)), 100);
        db.state.CurrentPatient = patient;
    }

    // Returns each row's counter in the order LoadPickerRows gives them, newest first.
    std::vector<int> Counters(int tag, const QString& search, bool filterOn = false)
    {
        std::vector<int> out;
        for (const t6::PickerRow& r : t6::LoadPickerRows(*db.dm, db.state, filterOn, tag, search))
            out.push_back(r.counter);
        return out;
    }

    t6test::QueryDatabase db;
    int patient = 0, xyOld = 0, dsvg = 0, koord = 0, tacho = 0, xyNew = 0, seat = 0;
};

TEST_F(PickerListTest, TagSelectsTheKinds)
{
    // Tag 100: every kind the evaluation shows (not 102, 200, 154).
    EXPECT_EQ(Counters(t6::kPickerTagEvaluation, {}), (std::vector<int>{xyNew, seat, xyOld}));
    // kPickerTagCurrentType lists only the kind in state.MeasurementType.
    db.state.MeasurementType = 150;
    EXPECT_EQ(Counters(t6::kPickerTagCurrentType, {}), std::vector<int>{seat});
    db.state.MeasurementType = 100;
    EXPECT_EQ(Counters(t6::kPickerTagCurrentType, {}), (std::vector<int>{xyNew, xyOld}));
}

TEST_F(PickerListTest, RowsShowDateKindAndCounter)
{
    const auto rows = t6::LoadPickerRows(*db.dm, db.state, false, t6::kPickerTagEvaluation, {});
    ASSERT_EQ(rows.size(), 3u);
    // Dates are shown as dd.MM.yyyy.
    EXPECT_EQ(rows[0].dateText, "10.12.2026");
    EXPECT_EQ(rows[0].typeName, "2D-Messung");
    EXPECT_EQ(rows[1].typeName, "Sitzsystem XY");
    EXPECT_EQ(rows[2].dateText, "09.03.2025");
    EXPECT_EQ(rows[2].lastAccess, "01.04.2025");
    EXPECT_EQ(rows[0].lastAccess, "");
    EXPECT_EQ(rows[2].counter, xyOld);
}

TEST_F(PickerListTest, DateSearchMatchesTheShownText)
{
    struct Case {
        const char* search;
        std::vector<int> expected;
    };
    // The search is a plain substring of the shown date. "2026" matches only xyNew and seat
    // because tag 100 already excludes dsvg, koord and tacho, and the other patient's row is never
    // listed.
    const std::vector<Case> cases = {
        {"", {xyNew, seat, xyOld}},
        {"10.12.2026", {xyNew}},
        {"12.2026", {xyNew}},
        {"2026", {xyNew, seat}},
        {"09.03.", {xyOld}},
        {".11.", {seat}},
        {"9.3.2025", {}},       // the list shows two-digit days and months
        {"10.12.26", {}},       // and four-digit years
        {"%", {}},              // no wildcards
        {"_", {}},
        {"' or ''='", {}},      // text, never SQL
        {"23:59", {}},          // the time is not part of the shown date
    };
    for (const Case& c : cases)
        EXPECT_EQ(Counters(t6::kPickerTagEvaluation, c.search), c.expected) << c.search;
}

TEST_F(PickerListTest, FilterDateRangeApplies)
{
    // Filtering applies only when filterOn is true. A start date of 1.1.2026 drops xyOld, and
    // combined with "11.2026" only seat is left.
    db.state.FilterCriteria.Datum1_Aktiv = true;
    db.state.FilterCriteria.Datum_von = t6::ToDelphiDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(Counters(t6::kPickerTagEvaluation, {}, true), (std::vector<int>{xyNew, seat}));
    EXPECT_EQ(Counters(t6::kPickerTagEvaluation, "11.2026", true), std::vector<int>{seat});
}

TEST(PickerConditions, LinesAndValues)
{
    // Patient 7 with tag 100 excludes kinds 102, 200 and 154 as bound values. The type 150 is
    // ignored under this tag, and the search text "12." becomes a parameter of the third line.
    const auto lines = t6::PickerConditions(7, 100, 150, "12.");
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.lines()[0].text, "Patient = ?");
    EXPECT_EQ(lines.lines()[1].text, "and Typ <> ? and Typ <> ? and Typ <> ?");
    EXPECT_EQ(lines.lines()[1].params, (QVariantList{102, 200, 154}));
    EXPECT_TRUE(lines.lines()[2].text.startsWith("and ("));
    EXPECT_EQ(lines.lines()[2].params, QVariantList{QString("12.")});
    // Tag 0 with an empty search gives two lines: the kind must equal 150, and no search line is
    // added.
    const auto typed = t6::PickerConditions(7, 0, 150, {});
    ASSERT_EQ(typed.count(), 2);
    EXPECT_EQ(typed.lines()[1].text, "and Typ = ?");
    EXPECT_EQ(typed.lines()[1].params, QVariantList{150});
}

}  // namespace
