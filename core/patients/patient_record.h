#pragma once
// What the patient window stores in a row of PATIENTEN, without widgets:
// the column widths, the text-list blobs, the intake columns, the sex and
// handedness values, the patient-number check, the group groupSlots, the BMI text
// and the delete of a patient with its measurements.
#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace t6 {

class Dataset;
class TDM1;

// ---- Columns --------------------------------------------------------------

// Width of a text column of PATIENTEN (0 for a column that is not text).
int PatientTextWidth(const QString& column);
// A text as stored in a column: cut to the column's width.
QString CutToColumn(const QString& column, const QString& text);

// The intake column of medication row n (1..5) and time t (1..6), from
// "Einnahme_%s_%d" with the fixed words "morgens" .. "bedarf". Empty for
// values out of range.
QString IntakeColumn(int n, int t);
// The same from a check box tag 10 n + t (e.g. 23 -> "Einnahme_mittags_2").
QString IntakeColumnForTag(int tag);

// ---- Text lists -----------------------------------------------------------

// Lines each followed by CR LF, Windows-1252, no byte-order mark.
QByteArray EncodeTextList(const QStringList& lines);
// The lines of a text-list blob (CR LF, a lone LF or CR also ends a line; a
// last line without terminator counts).
QStringList DecodeTextList(const QByteArray& blob);

// ---- Sex and handedness ---------------------------------------------------

// The stored sex values: index 0 "weiblich", 1 "männlich", whatever the
// interface language; -1 means no choice (stored as empty text).
QString SexStoredValue(int index);
// The list index for a stored value: equal to a stored value or to its
// current translation, letter case ignored; -1 otherwise.
int SexIndexOfStored(const QString& stored, const QStringList& translatedItems);

// ---- Patient number -------------------------------------------------------

struct NumberCheck {
    QString number; // what goes into NUMMER; empty: no number (NULL)
    bool adjusted = false; // the typed number existed and was replaced
};

// The number check of a new patient: when `typed` is stored already, the
// new number is the greatest stored number that reads as a 32-bit integer
// plus one; when no stored number reads as one, "~" before the greatest in
// text order. The result is checked again until it is unique. An existing
// patient's number is not checked (isNew false), nor is an empty or blank
// text, which stands for no number. Blanks around the typed text are no part
// of the number. Database errors propagate.
NumberCheck CheckPatientNumber(TDM1& dm, const QString& typed, bool isNew);

// ---- Groups ----------------------------------------------------------------

constexpr int kGroupSlots = 10;
using GroupSlots = std::array<std::int32_t, kGroupSlots>; // GRUPPE1..GRUPPE10

// Reads GRUPPE1..GRUPPE10 of the dataset's current (or edited) row; missing
// values read as 0.
GroupSlots ReadGroupSlots(Dataset& patients);
// Membership of one group: unchecked clears every slot holding it; checked
// puts it into the first empty slot unless a slot holds it already (no free
// slot: not stored). Returns whether the groupSlots changed.
bool SetGroupMembership(GroupSlots& groupSlots, std::int32_t group, bool checked);

struct GroupEntry {
    std::int32_t counter = 0;
    QString name;
};
// The groups (COUNTER > 0) by name, read through the groups dataset
// ("Select * from Gruppen where Counter > 0 order by Name").
std::vector<GroupEntry> ListGroups(TDM1& dm);

// ---- Height, weight, BMI --------------------------------------------------

// A whole number as typed (surrounding blanks allowed), or nothing.
std::optional<std::int32_t> ParseWholeNumber(const QString& text);
// weight / (height / 100)^2 with two decimals in the locale, "--" when a
// text is not a whole number or the height is 0.
QString BmiText(const QString& heightText, const QString& weightText, const QLocale& locale);

// ---- Save -----------------------------------------------------------------

// Posts the patient row being edited or inserted in dm.Patienten and
// commits; true when it is stored. When the connection to the server
// breaks on the way, the data module is connected again and the database
// looked at: a row stored with the values written (the commit got through,
// only its answer was lost) is saved, dm.Patienten stands on it and
// *message tells the user so; a row not there is opened for writing again
// with the same values, and false comes with *message saying so (the
// server that does not answer again: that it could not be looked at).
// Other errors propagate as fb::DatabaseError with the row still open.
bool SavePatientRow(TDM1& dm, QString* message);

// ---- Delete ---------------------------------------------------------------

// Deletes the patient's measurements and then the patient's row (the
// current row of dm.Patienten, which may be open for writing: the writing is
// given up) and commits. When any step fails, the transaction is rolled
// back, so no measurement delete stays pending, dm.Patienten is put back on
// the patient's row in the state it had (with the values being edited), and
// the error propagates as fb::DatabaseError.
void DeletePatientWithMeasurements(TDM1& dm, std::int32_t counter);

} // namespace t6
