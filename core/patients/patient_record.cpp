/*
 * Keeps the rules for what goes into a PATIENTEN row apart from any widget. Column cutting, intake
 * column names, CR LF text-list blobs, sex values, group slots and the BMI are pure helpers. The
 * number check, the save and the delete talk to the database through the shared data module. The
 * save and the delete work on dm.Patienten in its edit or insert state and use the connection's
 * transaction, so on failure they must leave that dataset and transaction where a later commit
 * cannot store half a change. The number check queries PATIENTEN directly and does not move
 * dm.Patienten.
 */
#include "core/patients/patient_record.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "core/data/dataset.h"
#include "core/data/lost_answer.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/common/cp1252.h"
#include "platform/common/rounding.h"
#include "platform/firebird/database.h"

namespace t6 {

int PatientTextWidth(const QString& column)
{
    return TextColumnLength(PatientenColumns(), column);
}

QString CutToColumn(const QString& column, const QString& text)
{
    const int width = PatientTextWidth(column);
    // Width 0 leaves the text as it is; with width 10, "Mustermann-Schulz" (17 characters) becomes
    // "Mustermann".
    return width > 0 && text.size() > width ? text.left(width) : text;
}

QString IntakeColumn(int n, int t)
{
    // Indexed with t - 1, so t 1..6 picks the word; n only becomes the suffix.
    static const char* const words[] = { "morgens", "mittags", "nachmittags", "abends", "nachts", "bedarf" };
    if (n < 1 || n > 5 || t < 1 || t > 6)
        return {};
    return QStringLiteral("Einnahme_%1_%2").arg(QLatin1String(words[t - 1])).arg(n);
}

QString IntakeColumnForTag(int tag)
{
    // Tag 23: 23 / 10 = 2 is the row and 23 % 10 = 3 the time; a tag like 30 gives t 0 and so an
    // empty name.
    return IntakeColumn(tag / 10, tag % 10);
}

QByteArray EncodeTextList(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        // Every line gets its CR LF, the last one too: an empty list gives an empty blob, and a
        // last empty line ends the blob with two terminators.
        out += ToCp1252(line);
        out += "\r\n";
    }
    return out;
}

QStringList DecodeTextList(const QByteArray& blob)
{
    QStringList lines;
    const QString text = FromCp1252(blob);
    QString current;
    // pending says whether characters follow the last terminator; without it a blob ending in CR
    // LF would give an extra empty line.
    bool pending = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            pending = false;
            // CR LF counts as one terminator: skipping the LF keeps it from ending a second, empty
            // line. "a\r\n\r\nb" gives "a", "", "b".
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            continue;
        }
        current += c;
        pending = true;
    }
    if (pending)
        lines << current;
    return lines;
}

QString SexStoredValue(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("weiblich");
    case 1:
        return QStringLiteral("männlich");
    default:
        return {};
    }
}

int SexIndexOfStored(const QString& stored, const QStringList& translatedItems)
{
    if (stored.isEmpty())
        return -1;
    // For each index the stored German word is tried before the caller's translated item, index 0
    // first.
    for (int i = 0; i < 2; ++i) {
        if (stored.compare(SexStoredValue(i), Qt::CaseInsensitive) == 0)
            return i;
        // Rows stored under another interface language hold its text.
        if (i < translatedItems.size() && stored.compare(translatedItems[i], Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {

bool NumberExists(fb::Database& db, const QString& number)
{
    // The number goes in as a bound value and must match exactly, after the caller has trimmed and
    // cut it.
    return db.queryValue(QStringLiteral("select count(*) from PATIENTEN where NUMMER = ?"), { number }).toInt() > 0;
}

} // namespace

NumberCheck CheckPatientNumber(TDM1& dm, const QString& typed, bool isNew)
{
    // Blanks around a number are no part of it: "P-3 " and " P-3" are "P-3".
    const QString number = CutToColumn(QStringLiteral("NUMMER"), typed.trimmed()).trimmed();
    // An empty (or blank) number is no number: nothing to compare or adjust.
    if (number.isEmpty())
        return { QString(), false };
    // An existing patient's number is returned trimmed, without a look for duplicates.
    if (!isNew)
        return { number, false };
    fb::Database& db = dm.IBDatabase1;
    // A typed number that is free is used as it is, with adjusted false.
    if (!NumberExists(db, number))
        return { number, false };

    // The greatest stored number as a number (text order would put 9 after
    // 10 and hand out 10 again).
    qint64 greatest = 0;
    // anyNumber lets the first parsed number set greatest even when it is negative, and chooses
    // between the numeric and the text branch below.
    bool anyNumber = false;
    const fb::ResultSet rs = db.query(QStringLiteral("select NUMMER from PATIENTEN where NUMMER is not null"));
    for (const QVariantList& row : rs.rows) {
        bool ok = false;
        // Texts such as "P-3" fail toInt and are skipped.
        const int v = row[0].toString().toInt(&ok);
        if (ok && (!anyNumber || v > greatest)) {
            greatest = v;
            anyNumber = true;
        }
    }
    if (anyNumber) {
        // Stored 7, 12 and "P-3": greatest is 12, so 13 is tried first, then 14, up to 999
        // candidates before the "~n" search.
        for (qint64 candidate = greatest + 1; candidate < greatest + 1000; ++candidate) {
            const QString text = QString::number(candidate);
            if (!NumberExists(db, text))
                return { text, true };
        }
    } else {
        // No stored number parses: the greatest in the database's text order gets tildes in front,
        // e.g. "P-9", then "~P-9", then "~~P-9".
        const QString max = db.queryValue(QStringLiteral("select max(NUMMER) from PATIENTEN")).toString();
        if (!max.isEmpty()) {
            QString candidate = QStringLiteral("~") + max;
            for (int i = 0; i < 5; ++i) {
                // Each try is cut to the column's width, so a long value loses its tail as tildes
                // are added; five tries at most.
                const QString text = CutToColumn(QStringLiteral("NUMMER"), candidate);
                if (!NumberExists(db, text))
                    return { text, true };
                candidate.prepend(QLatin1Char('~'));
            }
        }
    }
    // Every simple candidate is taken: the first free "~n".
    for (int i = 1;; ++i) {
        // "~1", "~2" and so on are tried until one is free; the loop ends only through its return.
        const QString text = QStringLiteral("~%1").arg(i);
        if (!NumberExists(db, text))
            return { text, true };
    }
}

GroupSlots ReadGroupSlots(Dataset& patients)
{
    GroupSlots groupSlots {};
    for (int i = 0; i < kGroupSlots; ++i)
        groupSlots[size_t(i)] = patients.field(QStringLiteral("GRUPPE%1").arg(i + 1)).toInt();
    return groupSlots;
}

bool SetGroupMembership(GroupSlots& groupSlots, std::int32_t group, bool checked)
{
    // 0 marks an empty slot: unchecking group 0 would clear every empty slot and report a change.
    if (group <= 0)
        return false;
    bool changed = false;
    if (!checked) {
        // Every slot holding the group is cleared, duplicates too; the others keep their slots, so
        // gaps stay where they are.
        for (auto& s : groupSlots)
            if (s == group) {
                s = 0;
                changed = true;
            }
        return changed;
    }
    // Checking a group that is already a member changes nothing; slots {4, 0, 7} with 9 checked
    // become {4, 9, 7}.
    if (std::find(groupSlots.begin(), groupSlots.end(), group) != groupSlots.end())
        return false;
    for (auto& s : groupSlots)
        if (s == 0) {
            s = group;
            return true;
        }
    return false; // no free slot: the membership is not stored
}

std::vector<GroupEntry> ListGroups(TDM1& dm)
{
    // The shared Gruppen dataset is given this SQL and stays open afterwards, set back to its
    // first row.
    dm.Gruppen.setSql(QStringLiteral("Select * from Gruppen where Counter > 0 order by Name"));
    dm.Gruppen.open();
    std::vector<GroupEntry> out;
    for (dm.Gruppen.first(); !dm.Gruppen.eof(); dm.Gruppen.next())
        out.push_back({ dm.Gruppen.field(QStringLiteral("COUNTER")).toInt(),
            dm.Gruppen.field(QStringLiteral("NAME")).toString() });
    dm.Gruppen.first();
    return out;
}

std::optional<std::int32_t> ParseWholeNumber(const QString& text)
{
    bool ok = false;
    // toInt fails on decimals, on empty text and on values outside int, which gives nothing.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString BmiText(const QString& heightText, const QString& weightText, const QLocale& locale)
{
    const auto h = ParseWholeNumber(heightText);
    const auto w = ParseWholeNumber(weightText);
    // Height 0 would divide by zero. Height 180 and weight 81 give 81 / (1.8 * 1.8) = 25.00.
    if (!h || !w || *h == 0)
        return QStringLiteral("--");
    const double m = *h / 100.0;
    return locale.toString(*w / (m * m), 'f', 2);
}

namespace {

// A value as written and as read back: the engine gives dates with their
// time and whole numbers in their column's width.
bool SameStoredValue(const QVariant& written, const QVariant& stored)
{
    // A null matches only a null.
    if (written.isNull() || stored.isNull())
        return written.isNull() == stored.isNull();
    if (written.typeId() == QMetaType::QDate || stored.typeId() == QMetaType::QDate)
        return written.toDate() == stored.toDate();
    if (written.typeId() == QMetaType::QDateTime || stored.typeId() == QMetaType::QDateTime)
        return written.toDateTime() == stored.toDateTime();
    if (written.typeId() == QMetaType::QByteArray || stored.typeId() == QMetaType::QByteArray)
        return written.toByteArray() == stored.toByteArray();
    // Numbers compare by value, so a written int 5 matches a stored 5 of any width; texts that are
    // not numbers compare as text.
    bool a = false;
    bool b = false;
    const double x = written.toDouble(&a);
    const double y = stored.toDouble(&b);
    if (a && b)
        return x == y;
    return written.toString() == stored.toString();
}

} // namespace

bool SavePatientRow(TDM1& dm, QString* message)
{
    message->clear();
    Dataset& patients = dm.Patienten;
    // Read before post, which ends the insert state, so the recovery knows whether to append again
    // or edit.
    const bool inserting = patients.state() == Dataset::State::Insert;
    // Values and COUNTER are copied before post, so they are still at hand after a failed post and
    // a reconnect.
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& f : patients.fieldNames())
        values.emplace_back(f, patients.field(f));
    const QVariant counter = patients.field(QStringLiteral("COUNTER"));
    LostConnectionScope lost;
    const auto notLookedAt = [message] {
        *message = fb::ConnectionLostText() + QLatin1Char(' ') + NotLookedAtText();
        return false;
    };
    try {
        patients.post();
        dm.CommitRetaining();
        return true;
    } catch (const fb::DatabaseError&) {
        if (!lost.Lost())
            throw;
    }
    // No reconnect: nothing could be looked at, and the message says so.
    if (!lost.Reconnect(dm))
        return notLookedAt();
    if (lost.CommitOpen()) {
        // Neither stored nor missing for sure: the values are not opened
        // for writing again, so that a second save cannot store them twice.
        *message = ReconnectedText() + QLatin1Char(' ') + CommitOpenText()
            + QCoreApplication::translate("Patienten",
                " Sehen Sie in einigen Minuten in der Patientenliste nach, ob der Patient mit Ihren Eingaben dort "
                "steht, bevor Sie ihn noch einmal eingeben.");
        return false;
    }
    try {
        const fb::ResultSet rs
            = dm.IBDatabase1.query(QStringLiteral("select * from PATIENTEN where COUNTER = ?"), { counter });
        // An insert counts as stored when the row with its COUNTER exists; an edit also needs
        // every field to read back as written, because the old row exists in any case.
        bool stored = rs.rows.size() == 1;
        for (size_t i = 0; stored && !inserting && i < values.size(); ++i)
            stored = SameStoredValue(values[i].second, rs.value(0, values[i].first));
        // The dataset is opened if it is not active and placed on the patient's row; there is
        // false when that row is gone.
        if (!patients.active())
            patients.open();
        const bool there = patients.locate(QStringLiteral("COUNTER"), counter);
        if (stored) {
            *message = ReconnectedText()
                + QCoreApplication::translate("Patienten",
                    " In der Datenbank nachgesehen: Der Patient ist gespeichert; speichern Sie ihn nicht noch "
                    "einmal.");
            return true;
        }
        // Not there: the same values are open for writing again.
        if (inserting)
            patients.append();
        else if (there)
            patients.edit();
        // COUNTER is left as the dataset has it; the other fields get the copied values back.
        if (inserting || there)
            for (const auto& [field, value] : values)
                if (field.compare(QLatin1String("COUNTER"), Qt::CaseInsensitive) != 0)
                    patients.setField(field, value);
        *message = ReconnectedText()
            + (inserting || there
                    ? QCoreApplication::translate("Patienten",
                        " In der Datenbank nachgesehen: Der Patient wurde nicht gespeichert. Ihre Eingaben "
                        "sind noch da; speichern Sie bitte erneut.")
                    : QCoreApplication::translate("Patienten",
                        " In der Datenbank nachgesehen: Die Änderungen wurden nicht gespeichert, und der "
                        "Patient ist nicht mehr in der Datenbank."));
        return false;
    } catch (const fb::DatabaseError&) {
        lost.HandOver();
        return notLookedAt();
    }
}

void DeletePatientWithMeasurements(TDM1& dm, std::int32_t counter)
{
    Dataset& patients = dm.Patienten;
    // What to put back when the delete fails.
    const Dataset::State before = patients.state();
    // The edited values are copied before cancel discards them, so an edit can be put back when
    // the delete fails.
    std::vector<std::pair<QString, QVariant>> edited;
    if (before == Dataset::State::Edit || before == Dataset::State::Insert) {
        for (const QString& f : patients.fieldNames())
            edited.emplace_back(f, patients.field(f));
        patients.cancel();
    }
    try {
        dm.Messungen.setSql(QStringLiteral("Select * from Messungen where Patient = :PATIENT"));
        dm.Messungen.setParam(QStringLiteral("PATIENT"), int(counter));
        dm.Messungen.open();
        // Always the first row until none is left, so the loop does not depend on where a delete
        // leaves the cursor.
        while (!dm.Messungen.isEmpty()) {
            dm.Messungen.first();
            dm.Messungen.deleteRecord();
        }
        // A patient being inserted has no stored row: after the cancel only its measurements are
        // deleted.
        if (before != Dataset::State::Insert) {
            if (!patients.active())
                patients.open();
            if (!patients.locate(QStringLiteral("COUNTER"), int(counter)))
                throw fb::DatabaseError(
                    QCoreApplication::translate("Patienten", "Der Patient ist nicht mehr in der Datenbank."));
            patients.deleteRecord();
        }
        dm.CommitRetaining();
    } catch (const fb::DatabaseError&) {
        // Nothing of the delete may stay pending in the shared transaction:
        // the next commit anywhere would make it permanent.
        try {
            // A failing rollback is swallowed so that the delete's own error is the one that
            // propagates.
            dm.IBDatabase1.rollback();
        } catch (const fb::DatabaseError&) {
        }
        dm.Messungen.close();
        try {
            dm.MessungenAfterDelete(dm.Messungen);
            dm.PatientenAfterDelete(patients);
            patients.open();
            // Only an edit is reopened with its values; a row that was only browsed is just
            // located again, and an insert is not restored.
            if (before != Dataset::State::Insert && patients.locate(QStringLiteral("COUNTER"), int(counter))
                && before == Dataset::State::Edit) {
                patients.edit();
                for (const auto& [name, value] : edited)
                    patients.setField(name, value);
            }
        } catch (const fb::DatabaseError&) {
        }
        // Rethrows the delete's original error, not one from the restore, which is swallowed.
        throw;
    }
}

} // namespace t6
