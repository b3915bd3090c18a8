// FillMessHeader and Ladepatient on a database seeded in the test, the tile
// rules and the trial count read from a stored record.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/data/dataset.h"
#include "core/queries/patient_view.h"
#include "core/records/byte_codec.h"
#include "platform/common/numbers.h"
#include "queries_fixture.h"

namespace {

// Builds a measurement blob: a four-byte count, then for each trial a four-byte length of 40
// followed by 40 bytes that all equal the trial index. The count and the number of trials are
// separate arguments, so a case can make the count disagree with the body. For example, Daten(2,
// 2) is 4 + 2 * 44 = 92 bytes.
QByteArray Daten(qint32 count, int trials)
{
    QByteArray b;
    // Appends the four bytes of the int as raw memory, in the machine's own byte order.
    auto put = [&b](qint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    put(count);
    for (int i = 0; i < trials; ++i) {
        put(40);
        b.append(QByteArray(40, char(i)));
    }
    return b;
}

// Expected results: 0 when there are fewer than four bytes for the count, and 0 for a negative
// count. Daten(50, 2) also gives 0, because it leaves 88 bytes after the count, which is less than
// the 200 that 50 length fields alone would need.
TEST(TrialCount, ReadsTheCountOnlyWhenTheRecordCanHoldIt)
{
    struct Case {
        const char* name;
        QByteArray daten;
        int expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"three bytes", QByteArray(3, '\x05'), 0},
        {"two trials", Daten(2, 2), 2},
        {"count alone", Daten(0, 0), 0},
        {"negative", Daten(-1, 1), 0},
        {"more trials than length fields fit", Daten(50, 2), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t6::TrialCountOfDaten(c.daten), c.expected) << c.name;
}

// Each test gets a new database with two patients. The second patient owns a measurement in the
// list test that must never appear in the first patient's list.
class PatientViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT in SetUp ends the test before any query runs on a data module that failed to
        // open.
        ASSERT_TRUE(db.ok);
        patient = db.AddPatient("Jürgen", "Größer");
        other = db.AddPatient("Other", "Person");
        base = QDateTime(QDate(2026, 12, 1), QTime(8, 30, 15));
    }

    t6test::QueryDatabase db;
    int patient = 0, other = 0;
    QDateTime base;
};

TEST_F(PatientViewTest, FillMessHeaderListsThePatientsMeasurementsNewestFirst)
{
    // Six measurements, entered out of order: device rows, a missing device,
    // no device, a coordination check and a damaged record.
    const int xy = db.AddMeasurement(patient, base.addDays(1), 100, 10000, Daten(3, 3));
    // The device column is null here, yet the row is still listed, and the expectations below give
    // it the name Stavolin 515.
    const int dsvg = db.AddMeasurement(patient, base.addDays(5), 102, QVariant(), Daten(2, 2));
    const int koord = db.AddMeasurement(patient, base.addDays(3), 200, 10003, Daten(77, 0));
    const int dovrana = db.AddMeasurement(patient, base.addDays(2), 120, 10003, Daten(1, 1));
    // Device 9999 gets an empty name below, and this two-byte blob is too short for a count, so it
    // gives zero trials.
    const int missing = db.AddMeasurement(patient, base.addDays(4), 101, 9999, QByteArray(2, '\x01'));
    // A default QByteArray is null, so the fixture stores NULL in DATEN, and the row lists with
    // zero trials.
    const int seat = db.AddMeasurement(patient, base, 150, 10004, QByteArray());
    db.AddMeasurement(other, base.addDays(9), 100);

    db.state.CurrentPatient = patient;
    t6::FillMessHeader(*db.dm, db.state, false);
    const auto& h = db.state.MessHeaders;
    ASSERT_EQ(h.size(), 6u);
    // Newest first means days 5, 4, 3, 2, 1, 0. The koord row lists no trials because a count of
    // 77 cannot fit its empty body.
    const std::vector<int> order{dsvg, missing, koord, dovrana, xy, seat};
    const std::vector<int> types{102, 101, 200, 120, 100, 150};
    const std::vector<QString> devices{"Stavolin 515", "", "Dovrana1", "Dovrana1", "Stavolin 515", "Dovrana2"};
    const std::vector<int> trials{2, 0, 0, 1, 3, 0};
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h[i].Counter, order[i]) << i;
        EXPECT_EQ(h[i].Typ, types[i]) << i;
        EXPECT_EQ(h[i].Geraet, devices[i]) << i;
        EXPECT_EQ(h[i].AnzKurven, trials[i]) << i;
        EXPECT_FALSE(h[i].Checked);
        EXPECT_EQ(h[i].Schmerzen, -1);
    }
    EXPECT_EQ(t6::FromDelphiDateTime(h[0].Datum), base.addDays(5));
    EXPECT_EQ(t6::FromDelphiDateTime(h[5].Datum), base);
    // The measurements query stays open on the list, the devices query on
    // the last lookup.
    EXPECT_EQ(db.dm->Messungen.recordCount(), 6);
    // Lookups run in list order, so the devices query ends on device 10004 of the oldest entry.
    EXPECT_EQ(db.dm->Geraete.field("NAME").toString(), "Dovrana2");

    // With the filter's date range on, only those in range.
    db.state.FilterCriteria.Datum1_Aktiv = true;
    // Datum_von is day 2 at 08:30:15, yet dovrana, stamped at exactly that time, still passes
    // because the bound is cut to that day's midnight.
    db.state.FilterCriteria.Datum_von = t6::ToDelphiDateTime(base.addDays(2));
    db.state.FilterCriteria.Datum2_Aktiv = true;
    db.state.FilterCriteria.Datum_bis = t6::ToDelphiDateTime(base.addDays(4));
    t6::FillMessHeader(*db.dm, db.state, true);
    ASSERT_EQ(db.state.MessHeaders.size(), 2u);  // days 3 and 2; day 4 lies after its midnight
    EXPECT_EQ(db.state.MessHeaders[0].Counter, koord);
    EXPECT_EQ(db.state.MessHeaders[1].Counter, dovrana);

    // With no current patient the list is cleared rather than kept from the previous call.
    db.state.CurrentPatient = 0;
    t6::FillMessHeader(*db.dm, db.state, false);
    EXPECT_TRUE(db.state.MessHeaders.empty());
}

TEST_F(PatientViewTest, MeasurementListOfOnePatientReadsThroughThePatientIndex)
{
    db.AddMeasurement(patient, base, 100, 10000, Daten(1, 1));
    db.state.CurrentPatient = patient;
    for (const bool filterOn : {false, true}) {
        t6::FillMessHeader(*db.dm, db.state, filterOn);
        // The SQL lines of the dataset are joined and converted before planOf asks the database
        // for its plan. The index must be used both with and without the filter's extra lines.
        const QString sql = t6::ToPositionalParams(db.dm->Messungen.sql().join('\n'), nullptr);
        EXPECT_TRUE(db.dm->IBDatabase1.planOf(sql).contains("INDEX (IDX_MESSUNGEN_PATIENT)"))
            << db.dm->IBDatabase1.planOf(sql).toStdString();
    }
}

TEST_F(PatientViewTest, LadepatientWithoutPatientShowsTheEmptyState)
{
    db.state.CurrentPatient = 0;
    const t6::PatientView v = t6::Ladepatient(*db.dm, db.state, false);
    EXPECT_FALSE(v.hasPatient);
    EXPECT_TRUE(v.patientName.isEmpty());
    EXPECT_FALSE(v.linksEnabled);
    EXPECT_EQ(v.rowLinkText, "Angelegten Patient laden");
    EXPECT_EQ(v.listHeader, "Gespeicherte Messungen");
    EXPECT_FALSE(v.scrollVisible);
    for (const t6::TileView& t : v.tiles)
        EXPECT_FALSE(t.visible);
}

TEST_F(PatientViewTest, LadepatientFillsNameTilesAndScrollBar)
{
    for (int i = 0; i < 5; ++i)
        db.AddMeasurement(patient, base.addDays(i), i == 4 ? 200 : 100, i == 3 ? QVariant(9999) : QVariant(10000));
    db.state.CurrentPatient = patient;
    t6::FillMessHeader(*db.dm, db.state, false);
    const t6::PatientView v = t6::Ladepatient(*db.dm, db.state, false);
    EXPECT_TRUE(v.hasPatient);
    EXPECT_EQ(v.patientName, QString::fromUtf8("Jürgen Größer"));
    EXPECT_TRUE(v.linksEnabled);
    EXPECT_EQ(v.rowLinkText, "Anderen Patient laden");
    EXPECT_EQ(v.listHeader, QString::fromUtf8("Gespeicherte Messungen von Jürgen Größer"));
    EXPECT_TRUE(v.scrollVisible);
    EXPECT_EQ(v.scrollMax, 5);
    EXPECT_EQ(v.scrollPosition, 0);
    EXPECT_EQ(v.tiles[0].title, "Koordinations-Check");
    EXPECT_EQ(v.tiles[1].title, "2D-Messung []");  // device row gone
    EXPECT_EQ(v.tiles[2].title, "2D-Messung [Stavolin 515]");
    // Tile 0 shows day 4 as day.month.year with seconds.
    EXPECT_EQ(v.tiles[0].dateText, "Datum: 05.12.2026 08:30:15");
    EXPECT_EQ(v.tiles[0].color, t6::kTileColorEven);
    EXPECT_EQ(v.tiles[1].color, t6::kTileColorOdd);
    for (const t6::TileView& t : v.tiles)
        EXPECT_TRUE(t.visible);
    // The patients query stands on the patient's row for the other windows.
    EXPECT_EQ(db.dm->Patienten.recordCount(), 1);
    EXPECT_EQ(t6::CurrentPatientName(*db.dm), QString::fromUtf8("Jürgen Größer"));

    // A patient the filter excludes: empty names joined by one blank.
    db.state.FilterCriteria.Geschlecht = 2;
    const t6::PatientView hidden = t6::Ladepatient(*db.dm, db.state, true);
    EXPECT_EQ(hidden.patientName, " ");
    EXPECT_TRUE(hidden.linksEnabled);
    // The list filled above is not refilled by this call, and its tiles stay visible.
    EXPECT_TRUE(hidden.tiles[0].visible);
    EXPECT_EQ(t6::CurrentPatientName(*db.dm), " ");
}

TEST(Tiles, PositionsTitlesAndStripes)
{
    t6::LabelTables labels;
    t6test::FillLabels(labels);
    // Six headers share one device name. Their dates run from 2 to 7 Jan 2026 at 23:59:58, so the
    // date text is checked on a time just before midnight.
    std::vector<t6::TMessHeader> headers(6);
    const int types[] = {102, 150, 122, 104, 999, 100};
    for (int i = 0; i < 6; ++i) {
        headers[size_t(i)].Typ = types[i];
        headers[size_t(i)].Counter = i + 1;
        headers[size_t(i)].Geraet = "Quilmar";
        headers[size_t(i)].Datum = t6::ToDelphiDateTime(QDateTime(QDate(2026, 1, 2 + i), QTime(23, 59, 58)));
    }
    auto tiles = t6::FillTiles(headers, labels, 0);
    // Types 102 and 104 show the device in brackets; types 150 and 122 show none.
    EXPECT_EQ(tiles[0].title, "DSVG [Quilmar]");
    EXPECT_EQ(tiles[1].title, "Sitzsystem XY");
    EXPECT_EQ(tiles[2].title, "Dovrana 2fach");
    EXPECT_EQ(tiles[3].title, "Stavolin 2-fach [Quilmar]");
    EXPECT_EQ(tiles[0].dateText, "Datum: 02.01.2026 23:59:58");

    // Scroll rule for six entries: positions stop at 2.
    EXPECT_EQ(t6::ClampScrollPosition(6, 6), 2);
    EXPECT_EQ(t6::ClampScrollPosition(1, 6), 1);
    EXPECT_EQ(t6::ClampScrollPosition(-3, 6), 0);
    EXPECT_EQ(t6::ClampScrollPosition(3, 2), 0);
    // Starting at position 1, tile 0 shows entry 1 and tile 3 shows the header of type 999.
    tiles = t6::FillTiles(headers, labels, 1);
    EXPECT_EQ(tiles[0].entry, 1);
    EXPECT_EQ(tiles[0].color, t6::kTileColorOdd);  // stripes stay with the entries
    EXPECT_EQ(tiles[1].color, t6::kTileColorEven);
    EXPECT_EQ(tiles[3].title, "");                 // a code of no table
    // Fewer entries than tiles: the rest are hidden.
    headers.resize(2);
    tiles = t6::FillTiles(headers, labels, 0);
    EXPECT_TRUE(tiles[1].visible);
    EXPECT_FALSE(tiles[2].visible);
    EXPECT_FALSE(tiles[3].visible);
}

}  // namespace
