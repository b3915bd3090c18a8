// The progress list without widgets: procedures of a device, the query,
// the scores of stored trials, the selection flags, the rows and the summary.
#include <gtest/gtest.h>

#include "core/settings/db_filter.h"
#include "evaluation/evaluation_model.h"
#include "evaluation/progress_chart.h"
#include "evaluation/progress_model.h"
#include "evaluation_fixture.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

using namespace t6;
using etest::BaseConfig;
using etest::SwayTrial;

namespace {

// Encodes one trial header; zoom and rate index can be varied so that the tests can compare the
// scores of the same blocks under different stored settings.
QByteArray HeaderWith(const AxisConfig& axes, int zoom = 4, int rateIndex = 4, std::uint8_t mask = 1)
{
    return EncodeTrialHeader(MakeTrialHeader(mask, axes, 3, zoom, rateIndex));
}

// Trials and headers are encoded into two separate blobs and matched by position; Counter 7 is
// what the entry test expects to find copied.
ProgressRow Row(int typ, const std::vector<QByteArray>& trials, const std::vector<QByteArray>& headers)
{
    ProgressRow r;
    r.Counter = 7;
    r.Typ = typ;
    r.Datum = QDateTime(QDate(2026, 2, 3), QTime(8, 15));
    r.Daten = EncodeDatenBlob(trials);
    r.Header = EncodeHeaderBlob(headers);
    return r;
}

TMessHeader Entry(int typ, std::initializer_list<int> points, int pain = -1)
{
    TMessHeader e;
    e.Typ = typ;
    e.Checked = true;
    e.Schmerzen = pain;
    int k = 1;
    for (int p : points) {
        e.Stabilitaet[std::size_t(k)] = p;
        // Coordination is half the score, so the means can be checked by hand: 950 gives 475 and
        // 975 gives 487.
        e.Koordination[std::size_t(k)] = p < 0 ? -1 : p / 2;
        ++k;
    }
    e.AnzKurven = k - 1;
    return e;
}

} // namespace

TEST(ProgressProcedures, DeviceFlagsAndTheTypeChoose)
{
    ProgressDeviceRow d;
    d.Messung2D = d.SKT = d.Messung2fach = true;
    // Only the three flags that are set yield procedures, in the order that the text checks
    // expect.
    const auto list = DeviceProcedures(d);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(ProcedureText(list[0]), "2D-Messung");
    EXPECT_EQ(ProcedureText(list[1]), "StavoKybernetikTest");
    EXPECT_EQ(ProcedureText(list[2]), "2-fach-Messung");
    const struct {
        int type, index;
    } cases[] = { { 100, 0 }, { 101, 0 }, { 121, 0 }, { 103, 1 }, { 122, 2 }, { 102, 0 }, { 150, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(ProcedureIndexForType(list, c.type), c.index) << c.type;
    // An empty procedure list yields -1 for any type.
    EXPECT_EQ(ProcedureIndexForType({}, 100), -1);
    // A procedure forces its own type: 2D gives 100 even from 150, DSVG gives 102 and SKT gives
    // 103. Without a procedure, the type passed in stays as it is.
    EXPECT_EQ(ProgressTypeFor(ProgressProcedure::Messung2D, 150), 100);
    EXPECT_EQ(ProgressTypeFor(ProgressProcedure::DSVG, 100), 102);
    EXPECT_EQ(ProgressTypeFor(ProgressProcedure::SKT, 100), 103);
    EXPECT_EQ(ProgressTypeFor(ProgressProcedure::Zweifach, 122), 122);
    EXPECT_EQ(ProgressTypeFor(std::nullopt, 151), 151);
}

TEST(ProgressProcedures, ConditionsBindEveryValue)
{
    const BuiltQuery q = FillSQLForMessungen(
        TDBFilter(), false, ProgressConditions(5, 20001, ProgressProcedure::Messung2D), QStringLiteral("Datum"));
    // Every value is a placeholder; the parameters follow in order: patient, device, then the two
    // types of the 2D procedure.
    EXPECT_EQ(q.text().toStdString(),
        "Select * from Messungen\nWhere\nPatient = ?\n and (Geraet = ? or Geraet is Null)\n"
        "and ((Typ = ?) or (Typ = ?))\nOrder by Datum");
    EXPECT_EQ(q.params, (QVariantList { 5, 20001, 100, 101 }));
    EXPECT_EQ(ProgressConditions(5, 1, ProgressProcedure::Zweifach).count(), 2);
    EXPECT_EQ(ProgressConditions(5, 1, std::nullopt).count(), 2);
}

TEST(ProgressEntryScores, EachTrialWithItsOwnHeaderAtZoomOne)
{
    const PipelineConfig base = BaseConfig();
    const QByteArray a = SwayTrial(1500, 3, 0);
    const QByteArray b = SwayTrial(2500, 3, 1);
    const AxisConfig axes = WindowDefaultAxisConfig();
    AxisConfig zAxes = axes; // X and Y from the constant Z: the trial stands still
    zAxes[0].XSource = 2;
    zAxes[0].YSource = 2;
    // Trials are a, an empty trial, b, and a again but read through the Z axes; each has its own
    // header at the stored zoom 4.
    const TMessHeader e
        = ProgressEntry(Row(100, { a, QByteArray(), b, a },
                            { HeaderWith(axes), HeaderWith(axes), HeaderWith(axes), HeaderWith(zAxes) }),
            base);
    // The empty trial still counts towards AnzKurven, while the entry starts unchecked and takes
    // Counter from the row.
    EXPECT_EQ(e.AnzKurven, 4);
    EXPECT_EQ(e.Counter, 7);
    EXPECT_FALSE(e.Checked);
    // The empty trial has neither score nor coordination value.
    EXPECT_EQ(e.Stabilitaet[2], -1);
    EXPECT_EQ(e.Koordination[2], -1);
    // Scores at zoom 1 equal the evaluation's of the same trials stored at zoom 1,
    // and differ from those at the stored zoom 4.
    EvaluationRow zoom1;
    zoom1.Counter = 1;
    zoom1.Typ = 100;
    zoom1.Daten = EncodeDatenBlob({ a, b });
    zoom1.Header = EncodeHeaderBlob({ HeaderWith(axes, 1), HeaderWith(axes, 1) });
    const LoadedMeasurement ev1 = LoadMeasurement(zoom1, std::nullopt, base);
    // ev1 holds only a and b, so the entry's trial 3 (b) matches ev1's point 2.
    EXPECT_EQ(e.Stabilitaet[1], ev1.Points[1]);
    EXPECT_EQ(e.Stabilitaet[3], ev1.Points[2]);
    EXPECT_EQ(e.Koordination[1], RoundEven(ev1.CoordFactor[1]));
    zoom1.Header = EncodeHeaderBlob({ HeaderWith(axes, 4), HeaderWith(axes, 4) });
    const LoadedMeasurement ev4 = LoadMeasurement(zoom1, std::nullopt, base);
    // Headers at zoom 4 give different points, which shows that ProgressEntry scores at zoom 1
    // whatever zoom is stored.
    EXPECT_NE(e.Stabilitaet[1], ev4.Points[1]);
    // Trial 4 holds trial 1's blocks with its own axes: it reads them.
    EXPECT_EQ(e.Stabilitaet[4], 1000);
    EXPECT_NE(e.Stabilitaet[1], 1000);
}

TEST(ProgressEntryScores, KindOfTheRowDecides)
{
    const PipelineConfig base = BaseConfig();
    const QByteArray a = SwayTrial(1500, 3, 0);
    const QByteArray h = HeaderWith(WindowDefaultAxisConfig());
    const TMessHeader xy = ProgressEntry(Row(100, { a }, { h }), base);
    const TMessHeader xtyt = ProgressEntry(Row(101, { a }, { h }), base);
    const TMessHeader seat = ProgressEntry(Row(150, { a }, { h }), base);
    // Types 100 and 101 score alike, while the seat type 150 scores the same trial differently.
    EXPECT_EQ(xtyt.Stabilitaet[1], xy.Stabilitaet[1]);
    EXPECT_NE(seat.Stabilitaet[1], xy.Stabilitaet[1]);
    // Whatever the last loaded measurement left in the settings does not count.
    PipelineConfig other = base;
    other.StatisticsType = 153;
    other.Zoom = 9;
    other.SampleRateHz = 800;
    // Changing the statistics type, zoom and rate of the passed configuration leaves the score of
    // a type 100 row unchanged.
    EXPECT_EQ(ProgressEntry(Row(100, { a }, { h }), other).Stabilitaet[1], xy.Stabilitaet[1]);
}

TEST(ProgressEntryScores, RowsWithoutTrials)
{
    const PipelineConfig base = BaseConfig();
    ProgressRow coord;
    coord.Typ = 200;
    coord.Daten = EncodeCoordinationRecord({ 1, 800, 700, 600, 500 });
    coord.Schmerzen = 3;
    // A coordination record holds no trials: AnzKurven is 0, the pain value is copied from the row
    // and the first score stays -1.
    const TMessHeader c = ProgressEntry(coord, base);
    EXPECT_EQ(c.AnzKurven, 0);
    EXPECT_EQ(c.Schmerzen, 3);
    EXPECT_EQ(c.Stabilitaet[1], -1);

    ProgressRow damaged = Row(100, {}, {});
    // A data blob that announces 21 trials but carries no trial data yields an entry with no
    // trials.
    damaged.Daten = QByteArray::fromHex("15000000"); // 21 trials
    EXPECT_EQ(ProgressEntry(damaged, base).AnzKurven, 0);
    // Without a pain column the entry has none.
    EXPECT_EQ(ProgressEntry(damaged, base).Schmerzen, -1);
}

TEST(ProgressListFlags, PreselectionKeepsOrderAndLimits)
{
    std::vector<TMessHeader> rows(25);
    for (int i = 0; i < 25; ++i)
        rows[std::size_t(i)].Counter = i + 1;
    ProgressList list;
    // With pre-selection, the first 20 of 25 rows are checked and the remaining rows are not.
    list.Rebuild(rows, true);
    EXPECT_EQ(list.Selected, 20);
    EXPECT_TRUE(list.Entries[19].Checked);
    EXPECT_FALSE(list.Entries[20].Checked);
    EXPECT_TRUE(list.SelectionValid());
    EXPECT_EQ(SelectionHint(list.Selected), "");
    // Checking one more row makes 21, which is over the limit, so the selection becomes invalid
    // and the hint names the count.
    list.SetFlag(22, true);
    EXPECT_FALSE(list.SelectionValid());
    EXPECT_EQ(SelectionHint(list.Selected), "Zu viele Messungen ausgewählt (21, max 20).");

    // Without pre-selection each position keeps its flag; new positions start clear.
    std::vector<TMessHeader> more(27);
    list.Rebuild(more, false);
    // Rebuilding 27 rows without pre-selection keeps the 20 earlier flags and the one at position
    // 22, which makes 21; rows 25 and 26 are new and start clear.
    EXPECT_EQ(list.Selected, 21);
    EXPECT_TRUE(list.Entries[22].Checked);
    EXPECT_FALSE(list.Entries[26].Checked);
    list.SetAll(false);
    EXPECT_EQ(list.Selected, 0);
    EXPECT_EQ(SelectionHint(0), "Zu wenig Messungen ausgewählt (min 2).");

    ProgressList one;
    one.Rebuild(std::vector<TMessHeader>(1), true);
    EXPECT_EQ(one.Selected, 1);
    // A single row is pre-selected, yet one entry is below the minimum of two.
    EXPECT_FALSE(one.SelectionValid());
}

TEST(ProgressListRows, NamesDatesColoursAndScroll)
{
    LabelTables labels;
    labels.TypeNames100
        = { "2D-Messung", "2D-Messung", "DSVG", "StavoKybernetikTest", "Stavolin 2-fach", "Stavolin 4-fach" };
    std::vector<TMessHeader> rows(10);
    const int types[] = { 100, 104, 105, 200, 103, 100, 100, 100, 100, 101 };
    for (int i = 0; i < 10; ++i) {
        rows[std::size_t(i)].Typ = types[i];
        rows[std::size_t(i)].Datum = ToDelphiDateTime(QDateTime(QDate(2026, 1, 1 + i), QTime(10, 5, 7)));
    }
    ProgressList list;
    list.Rebuild(rows, true);
    auto first = ProgressRows(list, labels, 0, false);
    // Types 104 and 105 take label indices 4 and 5, and type 200 gets a fixed text that does not
    // come from the tables.
    EXPECT_EQ(first[0].Type, "2D-Messung");
    EXPECT_EQ(first[1].Type, "Stavolin 2-fach");
    EXPECT_EQ(first[2].Type, "Stavolin 4-fach");
    EXPECT_EQ(first[3].Type, "Koordinations-Check");
    EXPECT_EQ(first[0].Date, "Datum: 01.01.2026 10:05:07");
    EXPECT_EQ(first[0].Color, kProgressRowWhite);
    EXPECT_EQ(first[1].Color, kProgressRowGrey);
    EXPECT_TRUE(first[7].Visible && first[7].Checked);
    // Scrolling holds the position to count - 8 and colours by entry index.
    EXPECT_EQ(ProgressScrollMax(10), 2);
    EXPECT_EQ(ProgressScrollMax(3), 0);
    auto scrolled = ProgressRows(list, labels, 5, true);
    // The requested position 5 is held to 2, so the rows show entries 2 to 9.
    EXPECT_EQ(scrolled[0].Entry, 2);
    EXPECT_EQ(scrolled[7].Entry, 9);
    EXPECT_EQ(scrolled[0].Color, kProgressRowGrey);
    EXPECT_EQ(scrolled[1].Color, kProgressRowWhite);
    ProgressList few;
    few.Rebuild(std::vector<TMessHeader>(3), false);
    // With three entries, the fourth row is hidden.
    EXPECT_FALSE(ProgressRows(few, labels, 0, false)[3].Visible);
}

TEST(ProgressSummaryLine, PracticeTrialsOfTheCyberneticsTestDoNotCount)
{
    ProgressList list;
    list.Rebuild({ Entry(103, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), Entry(103, { 1, 2, 3, 4, 5, 6 }),
                     Entry(100, { 900, -1, 950 }), Entry(100, { 800 }) },
        true);
    list.SetFlag(3, false);
    // The unchecked fourth entry is left out. The 10-trial SKT counts 6 trials (5 to 10), the
    // 6-trial SKT counts all 6, and the 2D entry counts all 3 including its empty trial: 15 in
    // all.
    EXPECT_EQ(ProgressSummary(list), "3 Messungen mit insgesamt 15 Messdurchgängen ausgewählt");
}

TEST(ProgressMeansPerEntry, EmptyTrialsEnterNoMean)
{
    // Trials 950, empty, 975: the mean is (950 + 975) div 2.
    const ProgressMeans xy = EntryMeans(Entry(100, { 950, -1, 975 }), 100);
    EXPECT_EQ(xy.Stability, 962);
    EXPECT_EQ(xy.Coordination, (475 + 487) / 2);
    // No mean exists when every trial is empty, or when the entry has no trials.
    EXPECT_FALSE(EntryMeans(Entry(100, { -1, -1 }), 100).Stability);
    EXPECT_FALSE(EntryMeans(TMessHeader(), 100).Coordination);

    // Cybernetics test of 10 trials: 5..10 count; 6, 8, 10 left, 5, 7, 9 right.
    const ProgressMeans skt = EntryMeans(Entry(103, { 0, 0, 0, 0, 500, 600, 700, 800, 900, 1000 }), 103);
    // Left is (600 + 800 + 1000) / 3 = 800, and right is (500 + 700 + 900) / 3 = 700.
    EXPECT_EQ(skt.Left, 800);
    EXPECT_EQ(skt.Right, 700);
    // Six trials: all count.
    const ProgressMeans six = EntryMeans(Entry(103, { 100, 200, 300, 400, 500, 600 }), 103);
    // With six trials, the odd trials are right: (100 + 300 + 500) / 3 = 300; the even trials are
    // left: (200 + 400 + 600) / 3 = 400.
    EXPECT_EQ(six.Right, 300);
    EXPECT_EQ(six.Left, 400);
    // A single trial has no left side.
    const ProgressMeans single = EntryMeans(Entry(102, { 640 }), 102);
    EXPECT_EQ(single.Right, 640);
    EXPECT_FALSE(single.Left);
}
