// Patient records without windows, against a real embedded database: the
// pain-map record, text lists, the number check, group slots and groups,
// the delete of a patient with its measurements, the picker's search and
// the filter's rules.
#include <gtest/gtest.h>

#include "core/data/dataset.h"
#include "core/patients/filter_settings.h"
#include "core/patients/groups.h"
#include "core/patients/pain_map.h"
#include "core/patients/patient_record.h"
#include "platform/common/numbers.h"
#include "core/patients/patient_search.h"
#include "core/settings/settings.h"
#include "patients_fixture.h"
#include "platform/registry/registry_store.h"

using namespace t6;

// ---- Pain map ---------------------------------------------------------------

TEST(PainMap, EncodesPointsAroundThePainValue)
{
    PainMapState s;
    s.BodyMapSelection[1] = 1; // point 2
    s.BodyMapSelection[16] = 1; // point 17
    s.PainValue = 7;
    const QByteArray bytes = EncodePainMap(s);
    // The expected bytes show the layout: 15 point bytes, the pain value as four little-endian
    // bytes, then the last four points. Index 1 lands at byte 1, the pain value 7 at byte 15, and
    // index 16 at byte 15 + 4 + 1 = 20.
    ASSERT_EQ(bytes.size(), 23);
    EXPECT_EQ(bytes.toHex(' '), QByteArray("00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00 00 00 00 01 00 00"));
    PainMapState back;
    ReadPainMap(back, bytes);
    EXPECT_EQ(back.BodyMapSelection, s.BodyMapSelection);
    EXPECT_EQ(back.PainValue, 7);
}

TEST(PainMap, ReadsAsFarAsTheBlobIsValid)
{
    // 15 set point bytes, a pain value of 5, then four more set point bytes: 23 bytes in all.
    const QByteArray full = QByteArray(15, '\1') + QByteArray::fromHex("05000000") + QByteArray(4, '\1');
    struct Case {
        int length;
        int selected; // points selected after reading
        int pain;
    } cases[]
        = { { 0, 0, 0 }, { 10, 10, 0 }, { 17, 15, 0 }, { 19, 15, 5 }, { 21, 17, 5 }, { 23, 19, 5 }, { 40, 19, 5 } };
    for (const Case& c : cases) {
        PainMapState s;
        // Reading must reset this: points and a pain value that the blob does not reach end at
        // zero, not at the previous patient's values.
        s.BodyMapSelection.fill(1); // a previous patient's state
        s.PainValue = 9;
        // Each length cuts the blob: 0 gives nothing; 10 bytes give 10 points and no pain; 17
        // bytes leave the pain value incomplete, so 15 points and pain 0; 19 add pain 5; 21 add
        // two more points, 17; 23 give all 19. Longer blobs get bytes of 7 appended, which are
        // ignored.
        QByteArray blob = full.left(c.length);
        if (c.length > 23)
            blob = full + QByteArray(c.length - 23, '\7');
        ReadPainMap(s, blob);
        int selected = 0;
        for (auto b : s.BodyMapSelection)
            selected += b;
        EXPECT_EQ(selected, c.selected) << c.length;
        EXPECT_EQ(s.PainValue, c.pain) << c.length;
    }
    PainMapState s;
    // 15 empty points followed by a four-byte value outside 0..10.
    ReadPainMap(s, QByteArray(15, '\0') + QByteArray::fromHex("FFFFFF7F"));
    EXPECT_EQ(s.PainValue, 0) << "a pain value outside 0..10 reads as none";
}

TEST(PainMap, PressFlipsEveryPointWithinTenPixels)
{
    PainMapState s;
    // (84,145) lies within ten pixels of two points, indices 6 and 16; a press flips each of them
    // and returns true because something changed.
    EXPECT_TRUE(PressBodyMap(s, 84, 145));
    EXPECT_EQ(s.BodyMapSelection[6], 1); // LWS
    EXPECT_EQ(s.BodyMapSelection[16], 1); // Becken
    int selected = 0;
    for (auto b : s.BodyMapSelection)
        selected += b;
    EXPECT_EQ(selected, 2);
    // A second press on the same spot flips both back and again reports a change.
    EXPECT_TRUE(PressBodyMap(s, 84, 145));
    EXPECT_EQ(s.BodyMapSelection[6], 0);
    // No point lies near the corner: nothing changes and false is returned.
    EXPECT_FALSE(PressBodyMap(s, 0, 0));
}

TEST(PainMap, HoverKeepsItsStateBetweenSixAndTenPixels)
{
    PainMapState s;
    // Hover starts within six pixels of a point and ends beyond ten; in the band between, the
    // previous state is kept. The return value says whether any hover flag changed.
    EXPECT_TRUE(UpdateHover(s, 84, 54));
    EXPECT_EQ(s.BodyMapHover[0], 1);
    EXPECT_FALSE(UpdateHover(s, 92, 54)); // 8 pixels: still hovered
    EXPECT_EQ(s.BodyMapHover[0], 1);
    EXPECT_TRUE(UpdateHover(s, 95, 54)); // 11 pixels: released
    EXPECT_EQ(s.BodyMapHover[0], 0);
    EXPECT_FALSE(UpdateHover(s, 92, 54)); // entering the band does not hover
}

TEST(PainMap, DrawsSquaresAndSelectionOnACopy)
{
    QImage figure(170, 340, QImage::Format_ARGB32_Premultiplied);
    figure.fill(Qt::white);
    PainMapState s;
    s.BodyMapSelection[0] = 1;
    // DrawBodyMap paints on a copy. Each point is a square whose edge lies six pixels from its
    // centre; a selected point, here index 0 at (84,54), is filled green, while an unselected one
    // stays white inside its black edge.
    const QImage drawn = DrawBodyMap(figure, s, {});
    EXPECT_EQ(figure.pixelColor(84, 54), QColor(Qt::white)) << "the figure itself stays unchanged";
    EXPECT_EQ(drawn.pixelColor(84, 54), QColor(0, 255, 0));
    EXPECT_EQ(drawn.pixelColor(84 - 6, 54), QColor(Qt::black)); // outline of a plain point
    EXPECT_EQ(drawn.pixelColor(112 - 6, 236), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(112, 236), QColor(Qt::white)); // not selected
}

// ---- Text lists and columns -------------------------------------------------

TEST(TextList, WindowsAnsiLinesWithCrLfAndNoByteOrderMark)
{
    // Lines are encoded in Windows-1252 (ü as FC, ß as DF, € as 80) with CRLF after every line,
    // the last one included, so an empty middle line survives as a bare CRLF.
    const QByteArray bytes = EncodeTextList({ "Gonarthrose", "", "Müßig € 5" });
    EXPECT_EQ(bytes, QByteArray("Gonarthrose\r\n\r\nM\xFC\xDFig \x80 5\r\n"));
    EXPECT_EQ(DecodeTextList(bytes), (QStringList { "Gonarthrose", "", "Müßig € 5" }));
    // Decoding also accepts a bare LF, and a last line without any terminator; empty input gives
    // an empty list.
    EXPECT_EQ(DecodeTextList("a\nb\r\nc"), (QStringList { "a", "b", "c" }));
    EXPECT_TRUE(DecodeTextList({}).isEmpty());
}

TEST(Columns, IntakeNamesWidthsSexAndBmi)
{
    // The tag's tens digit is the row and its units digit the time of day: 12 gives the mittags
    // column of row 1, 56 the bedarf column of row 5, and units digit 7 names no column, so the
    // result is empty.
    EXPECT_EQ(IntakeColumnForTag(23), "Einnahme_nachmittags_2"); // row 2, third time
    EXPECT_EQ(IntakeColumnForTag(12), "Einnahme_mittags_1");
    EXPECT_EQ(IntakeColumnForTag(56), "Einnahme_bedarf_5");
    EXPECT_EQ(IntakeColumnForTag(17), "");
    // Texts are cut to the column's width: NUMMER takes 15 characters, Hausnummer 10.
    EXPECT_EQ(CutToColumn("NUMMER", "1234567890123456789"), "123456789012345");
    EXPECT_EQ(CutToColumn("Hausnummer", "12345678901"), "1234567890");
    EXPECT_EQ(SexStoredValue(1), QString("männlich"));
    // Matching ignores case and also accepts the displayed names in the given list, so a row
    // stored under the English word still finds its index; an empty text gives -1.
    EXPECT_EQ(SexIndexOfStored("WEIBLICH", { "female", "male" }), 0);
    EXPECT_EQ(SexIndexOfStored("male", { "female", "male" }), 1) << "a row stored under English";
    EXPECT_EQ(SexIndexOfStored("", { "female", "male" }), -1);
    const QLocale de(QLocale::German);
    // 81 kg over 1.80 m squared is 81 / 3.24 = 25, shown with two decimals and the locale's comma.
    // A zero height, a text that is no number or a missing weight gives --.
    EXPECT_EQ(BmiText("180", "81", de), "25,00");
    EXPECT_EQ(BmiText("0", "81", de), "--");
    EXPECT_EQ(BmiText("abc", "81", de), "--");
    EXPECT_EQ(BmiText("180", "", de), "--");
}

TEST(TypedDate, SeparatorsDigitsAndImpossibleDays)
{
    const struct {
        const char* text;
        QDate date; // invalid: refused
    } cases[] = {
        { "02.11.1968", QDate(1968, 11, 2) },
        { "2.11.1968", QDate(1968, 11, 2) },
        { " 02/11/1968 ", QDate(1968, 11, 2) },
        { "02111968", QDate(1968, 11, 2) },
        { "29.02.2024", QDate(2024, 2, 29) },
        { "29.02.2023", QDate() },
        { "31.02.1970", QDate() },
        { "00.11.1968", QDate() },
        { "02.13.1968", QDate() },
        { "02.11.68", QDate() },
        { "2111968", QDate() },
        { "02..1968", QDate() },
        { "", QDate() },
    };
    for (const auto& c : cases) {
        // Dots or slashes, surrounding blanks, a one-digit day or eight bare digits are read; a
        // two-digit year, seven digits, a missing part, day 0, month 13, 31 February and 29
        // February outside a leap year give nullopt.
        const std::optional<QDate> got = ParseDate(QString::fromLatin1(c.text));
        EXPECT_EQ(got.value_or(QDate()), c.date) << c.text;
    }
}

TEST(Groups, SlotRules)
{
    GroupSlots s {};
    // Adding puts the group into a free slot, one holding 0, and returns whether the slots
    // changed.
    EXPECT_TRUE(SetGroupMembership(s, 10001, true));
    EXPECT_FALSE(SetGroupMembership(s, 10001, true)) << "already a member";
    EXPECT_EQ(s[0], 10001);
    s[3] = 10001; // held twice
    // Removing clears every slot that holds the group, here slots 0 and 3, and reports the change.
    EXPECT_TRUE(SetGroupMembership(s, 10001, false));
    EXPECT_EQ(s, GroupSlots {});
    GroupSlots full;
    full.fill(99);
    // With no slot at 0 the group cannot be stored, and false is returned.
    EXPECT_FALSE(SetGroupMembership(full, 10002, true)) << "no free slot: not stored";
}

// ---- Database -----------------------------------------------------------------

using PatientsDb = PatientsDbTest;

TEST_F(PatientsDb, NumberCheckUsesTheNumericMaximumAndChecksAgain)
{
    AddPatient("A", "Eins", "9");
    AddPatient("B", "Zwei", "10");
    // Numbers are compared numerically: 9 and 10 are taken, so the highest is 10, not the text
    // maximum "9", and a taken number becomes 10 + 1 = 11.
    EXPECT_EQ(CheckPatientNumber(dm, "10", true).number, "11");
    EXPECT_TRUE(CheckPatientNumber(dm, "10", true).adjusted);
    // 9 is taken as well and gets the same next number, 11.
    EXPECT_EQ(CheckPatientNumber(dm, "9", true).number, "11");
    // 12 is free, so it stays as typed and adjusted is false.
    EXPECT_FALSE(CheckPatientNumber(dm, "12", true).adjusted);
    // With isNew false the check is skipped, so an edited patient keeps its own number even though
    // it is taken.
    const NumberCheck edit = CheckPatientNumber(dm, "10", false);
    EXPECT_EQ(edit.number, "10") << "an existing patient's number is not checked";
    EXPECT_FALSE(edit.adjusted);
}

// Blanks typed around a number are dropped before it is compared and stored.
TEST_F(PatientsDb, NumberCheckDropsBlanksAroundTheNumber)
{
    AddPatient("A", "Eins", "P-3");
    struct Case {
        const char* typed;
        bool isNew;
        const char* number;
        bool adjusted;
    } cases[] = {
        {" P-3", true, "~P-3", true},
        {"P-3 ", true, "~P-3", true},
        {"  P-5\t", true, "P-5", false},
        {" P-3 ", false, "P-3", false},
        {"   ", true, "", false},
    };
    for (const Case& c : cases) {
        // Trimmed, " P-3" equals the stored P-3; no stored number is numeric to count up from, so
        // a tilde goes in front. A text of blanks only becomes empty and is not compared.
        const NumberCheck check = CheckPatientNumber(dm, c.typed, c.isNew);
        EXPECT_EQ(check.number, c.number) << c.typed;
        EXPECT_EQ(check.adjusted, c.adjusted) << c.typed;
    }
}

TEST_F(PatientsDb, NumberCheckWithoutNumericNumbersPrefixesATilde)
{
    AddPatient("A", "Eins", "A17");
    // No stored number is numeric, so the taken A17 is marked with a leading tilde.
    EXPECT_EQ(CheckPatientNumber(dm, "A17", true).number, "~A17");
    AddPatient("B", "Zwei", "~A17");
    // With ~A17 taken too, the tilde result is checked against the table once more, and the number
    // returned is again one that no row holds.
    const NumberCheck c = CheckPatientNumber(dm, "A17", true);
    EXPECT_TRUE(c.adjusted);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NUMMER = ?", { c.number }), 0) << c.number.toStdString();
}

TEST_F(PatientsDb, DeleteRemovesThePatientAndItsMeasurementsIntoTheRecycler)
{
    const int keep = AddPatient("Anna", "Bleibt");
    const int gone = AddPatient("Bernd", "Geht");
    AddMeasurement(keep);
    AddMeasurement(gone);
    AddMeasurement(gone);
    // The patient's row is open and in edit state, as it is while the patient window shows that
    // patient.
    OpenPatient(gone);
    dm.Patienten.edit();
    // Both measurements of gone move to MESSUNGEN_RECYCLER and dm's recycler counts follow; keep's
    // measurement is untouched.
    DeletePatientWithMeasurements(dm, gone);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where COUNTER = ?", { gone }), 0);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN where PATIENT = ?", { gone }), 0);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN where PATIENT = ?", { keep }), 1);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN_RECYCLER"), 2);
    EXPECT_EQ(dm.MeasurementRecyclerCount, 2);
    EXPECT_EQ(dm.PatientRecyclerCount, 1);
}

TEST_F(PatientsDb, AFailedDeleteLeavesEverythingAsItWas)
{
    const int p = AddPatient("Clara", "Fest");
    AddMeasurement(p);
    AddMeasurement(p);
    // The database refuses to delete this patient after the measurements
    // are gone.
    db().execute("CREATE EXCEPTION NO_DELETE 'Patient gesperrt'");
    db().commit();
    db().execute("CREATE TRIGGER PATIENTEN_LOCK FOR PATIENTEN ACTIVE BEFORE DELETE POSITION 5 AS "
                 "BEGIN EXCEPTION NO_DELETE; END");
    db().commit();
    OpenPatient(p);
    dm.Patienten.edit();
    // An unsaved change to the open row, which must still be there after the delete fails.
    dm.Patienten.setField("NAME", "Geändert");
    // The trigger's error reaches the caller as fb::DatabaseError.
    EXPECT_THROW(DeletePatientWithMeasurements(dm, p), fb::DatabaseError);

    // Another window commits afterwards: nothing of the delete becomes
    // permanent.
    dm.CommitRetaining();
    // After a commit from elsewhere, any moved measurement or deleted row would now be permanent;
    // these counts show that none of the delete's steps remained.
    EXPECT_EQ(Count("select count(*) from MESSUNGEN where PATIENT = ?", { p }), 2);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN_RECYCLER"), 0);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where COUNTER = ?", { p }), 1);
    EXPECT_EQ(dm.MeasurementRecyclerCount, 0);
    // The row is open for writing again with the value being edited.
    EXPECT_EQ(dm.Patienten.state(), Dataset::State::Edit);
    EXPECT_EQ(dm.Patienten.field("COUNTER").toInt(), p);
    EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Geändert");
}

TEST_F(PatientsDb, GroupsAddDuplicateEleventhAndDeleteByCounter)
{
    // A second group of the same name is Rejected, a blank name is Empty and 51 characters are
    // TooLong.
    EXPECT_EQ(AddGroup(dm, "Rücken"), AddGroupResult::Added);
    EXPECT_EQ(AddGroup(dm, "Rücken"), AddGroupResult::Rejected);
    EXPECT_EQ(AddGroup(dm, "   "), AddGroupResult::Empty);
    EXPECT_EQ(AddGroup(dm, QString(51, 'x')), AddGroupResult::TooLong);
    // Nine more groups make ten with Rücken, the most allowed, so the eleventh is TooMany and is
    // not stored.
    for (int i = 2; i <= 10; ++i)
        ASSERT_EQ(AddGroup(dm, QStringLiteral("Gruppe %1").arg(i)), AddGroupResult::Added);
    EXPECT_EQ(AddGroup(dm, "Elfte"), AddGroupResult::TooMany);
    EXPECT_EQ(GroupCount(dm), 10);
    const auto groups = ListGroups(dm);
    ASSERT_EQ(groups.size(), 10u);
    // Every "Gruppe n" sorts before "Rücken", which therefore ends the list.
    EXPECT_EQ(groups.back().name, "Rücken") << "sorted by name, row 0 not listed";
    EXPECT_TRUE(DeleteGroup(dm, groups.back().counter));
    // A second delete of the same counter and a delete of counter 0 both return false.
    EXPECT_FALSE(DeleteGroup(dm, groups.back().counter));
    EXPECT_FALSE(DeleteGroup(dm, 0)) << "the row for no group is never deleted";
    EXPECT_EQ(Count("select count(*) from GRUPPEN where COUNTER = 0"), 1);
    EXPECT_EQ(GroupCount(dm), 9);
    // Deleting one group frees room, so the eleventh name is now accepted.
    EXPECT_EQ(AddGroup(dm, "Elfte"), AddGroupResult::Added);
}

TEST_F(PatientsDb, PatientListOpensInNameOrderWithoutSortingTheTable)
{
    AddPatient("Anna", "Bauer", "1");
    TDBFilter off;
    // The filter is off and both search texts are empty, so every patient is listed.
    const auto source = OpenPatientList(dm, off, false, "", "");
    // The dataset's named parameters are turned into positional ones so that the database can
    // report the query's plan.
    const QString sql = ToPositionalParams(dm.Patienten.sql().join('\n'), nullptr);
    // ORDER on the name index means rows arrive in name order without sorting the whole table
    // first.
    EXPECT_TRUE(db().planOf(sql).contains("ORDER IDX_PATIENTEN_NAME")) << db().planOf(sql).toStdString();
    // next reads up to ten rows per call; after the only row, a further call returns none and the
    // source reports its end.
    EXPECT_EQ(source->next(10).size(), 1u);
    EXPECT_TRUE(source->next(10).empty());
    EXPECT_TRUE(source->atEnd());
}

TEST_F(PatientsDb, PickerSearchesByNameOrNumberWithBoundValues)
{
    AddPatient("Jürgen", "Müller", "101");
    AddPatient("Anna", "O'Brien", "202");
    AddPatient("Karl", "Schmidt", "1010");
    TDBFilter off;
    auto captions = [](const std::vector<PatientListRow>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.caption;
        return out;
    };
    // The name search ignores case, umlauts included.
    EXPECT_EQ(captions(LoadPatientList(dm, off, false, "mü", "")), QStringList { "Jürgen Müller" });
    EXPECT_EQ(captions(LoadPatientList(dm, off, false, "JÜR", "")), QStringList { "Jürgen Müller" });
    // Search texts are bound as values: an apostrophe matches literally, and a text built like SQL
    // matches no one.
    EXPECT_EQ(captions(LoadPatientList(dm, off, false, "o'b", "")), QStringList { "Anna O'Brien" });
    // The number search finds 101 and 1010, both of which contain the typed digits.
    EXPECT_EQ(captions(LoadPatientList(dm, off, false, "", "101")), (QStringList { "Jürgen Müller", "Karl Schmidt" }));
    EXPECT_EQ(captions(LoadPatientList(dm, off, false, "x' or '1'='1", "")), QStringList {});
    EXPECT_EQ(LoadPatientList(dm, off, false, "", "").size(), 3u);
    // LoadPatientList also leaves dm.Patienten open, on the first listed row.
    EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Müller") << "sorted by surname, on the first row";
}

TEST_F(PatientsDb, FilteredPatientListAndAPatientOutsideTheFilter)
{
    const int g1 = AddGroupRow("Sport");
    const int g2 = AddGroupRow("Reha");
    const int ann
        = AddPatient("Anna", "A", "1", { { "GESCHLECHT", "weiblich" }, { "GROESSE", 165 }, { "GRUPPE3", g1 } });
    const int ben
        = AddPatient("Ben", "B", "2", { { "GESCHLECHT", "männlich" }, { "GROESSE", 180 }, { "GRUPPE1", g2 } });
    const int cle = AddPatient("Cleo", "C", "3", { { "GESCHLECHT", "weiblich" }, { "GROESSE", 175 } });
    TDBFilter f;
    f.Geschlecht = 1;
    f.Groesse_bis = "170";
    auto counters = [&](const TDBFilter& c) {
        std::vector<int> out;
        for (const auto& r : LoadPatientList(dm, c, true, "", ""))
            out.push_back(r.counter);
        return out;
    };
    // Geschlecht 1 takes the weiblich rows and Groesse_bis 170 keeps Anna at 165 but drops Cleo at
    // 175, so only Anna is listed.
    EXPECT_EQ(counters(f), std::vector<int> { ann });
    // The third argument says whether the filter is switched on; off, every patient passes.
    EXPECT_FALSE(PatientPassesFilter(dm, f, true, cle));
    EXPECT_TRUE(PatientPassesFilter(dm, f, false, cle)) << "the filter switched off lists everyone";
    TDBFilter groups;
    // Each checked entry goes to the slot at its list position plus one: g2 at position 0 fills
    // slot 1, g1 at position 1 fills slot 2.
    groups.Gruppen = GroupSlotsFromList({ { g2, "Reha" }, { g1, "Sport" } }, { true, true });
    EXPECT_EQ(groups.Gruppen[1], g2);
    EXPECT_EQ(groups.Gruppen[2], g1);
    // A patient passes when any of its group columns holds any chosen group: Ann through GRUPPE3,
    // Ben through GRUPPE1; Cleo holds none.
    EXPECT_EQ(counters(groups), (std::vector<int> { ann, ben }));
}

TEST(FilterBounds, WholeNumbersOrEmpty)
{
    // Blanks are trimmed and an empty text means no bound; a decimal comma, a sign, a quote or
    // eleven digits give nullopt.
    EXPECT_EQ(NormalizeBound(" 170 "), QString("170"));
    EXPECT_EQ(NormalizeBound(""), QString(""));
    EXPECT_FALSE(NormalizeBound("17,5"));
    EXPECT_FALSE(NormalizeBound("-3"));
    EXPECT_FALSE(NormalizeBound("1'0"));
    EXPECT_FALSE(NormalizeBound("99999999999"));
}

TEST(FilterStore, WrittenToTheSectionAndReadBack)
{
    t6test::TempDir tmp;
    const QString file = tmp.file("Tremora6.reg");
    TDBFilter f;
    f.Geb_von = 40000;
    f.Geb_von_aktiv = true;
    f.Groesse_von = "150";
    f.KV = 2;
    f.Sehhilfe_ohne = true;
    f.Geschlecht = 2;
    f.Haendigkeit = 1;
    f.Datum_bis = 46000.75;
    f.Datum2_Aktiv = true;
    f.Gruppen[1] = 10001;
    {
        RegistryStore store(ProgramKey, file);
        ASSERT_TRUE(StoreFilterCriteria(store, f));
    }
    // A second store on the same file reads what the first wrote.
    RegistryStore again(ProgramKey, file);
    // The section is ProgramKey\DBFilter, and group slot 1 is saved under the name Gruppe1.
    ASSERT_NE(again.Value(QString(ProgramKey) + "\\DBFilter", "Gruppe1"), nullptr) << "stored in section DBFilter";
    const TDBFilter back = ReadDBFilter(again, QDate(2026, 12, 14));
    EXPECT_EQ(back.Geb_von, 40000);
    EXPECT_TRUE(back.Geb_von_aktiv);
    EXPECT_EQ(back.Groesse_von, "150");
    EXPECT_EQ(back.KV, 2);
    EXPECT_TRUE(back.Sehhilfe_ohne);
    EXPECT_EQ(back.Geschlecht, 2);
    EXPECT_EQ(back.Haendigkeit, 1);
    // Dates are day numbers; 46000.75 comes back as 46000.
    EXPECT_EQ(back.Datum_bis, 46000) << "the day without its time";
    EXPECT_TRUE(back.Datum2_Aktiv);
    EXPECT_EQ(back.Gruppen[1], 10001);
    // A slot that was never set reads back as 0.
    EXPECT_EQ(back.Gruppen[2], 0);
}
