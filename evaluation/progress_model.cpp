/*
 * Builds the widget-free model of the progress picker and its window. Device capability flags map
 * to procedures, and procedures map to progress types and SQL condition lines. Each fetched row is
 * scored by replaying its stored trials, and the scored entries go into ProgressList::Rebuild. The
 * list then feeds ProgressRows for the eight visible rows and ProgressSummary for the footer text.
 * Every list change recounts Selected, so SelectionValid and SelectionHint always read a current
 * number.
 */
#include "evaluation/progress_model.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/queries/patient_view.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "core/records/trial_replay.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"
#include "platform/i18n/string_table.h"

namespace t6 {

QString PickerText(const char* german)
{
    // The context string matches the QT_TRANSLATE_NOOP markers below, so the strings extracted for
    // translation are the ones looked up here.
    return QCoreApplication::translate("TEntwicklung_Auswahl_Form", german);
}

QString ProgressText(const char* german)
{
    return QCoreApplication::translate("TEntwicklung_Form", german);
}

// --- Devices and procedures ---------------------------------------------------

QString ProcedureText(ProgressProcedure p)
{
    // Zweifach breaks out to the shared return after the switch, so the two-plot text also covers
    // any value outside the four enumerators.
    switch (p) {
    case ProgressProcedure::Messung2D:
        return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "2D-Messung"));
    case ProgressProcedure::DSVG:
        return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "DSVG"));
    case ProgressProcedure::SKT:
        return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "StavoKybernetikTest"));
    case ProgressProcedure::Zweifach:
        break;
    }
    return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "2-fach-Messung"));
}

std::vector<ProgressProcedure> DeviceProcedures(const ProgressDeviceRow& d)
{
    // The push order fixes the procedure order, and the indexes returned by ProcedureIndexForType
    // refer to positions in this vector.
    std::vector<ProgressProcedure> out;
    if (d.Messung2D)
        out.push_back(ProgressProcedure::Messung2D);
    if (d.DSVG)
        out.push_back(ProgressProcedure::DSVG);
    if (d.SKT)
        out.push_back(ProgressProcedure::SKT);
    if (d.Messung2fach)
        out.push_back(ProgressProcedure::Zweifach);
    return out;
}

int ProcedureIndexForType(const std::vector<ProgressProcedure>& procedures, std::int32_t t)
{
    // Only an empty list gives -1; every other input yields a valid index.
    if (procedures.empty())
        return -1;
    std::optional<ProgressProcedure> wanted;
    // Both XY variants of both device families fold into the 2D procedure.
    if (t == TypeStavolinXY || t == TypeStavolinXtYt || t == TypeDovranaXY || t == TypeDovranaXtYt)
        wanted = ProgressProcedure::Messung2D;
    else if (t == TypeStavolinSSM)
        wanted = ProgressProcedure::DSVG;
    else if (t == TypeStavolinSKT)
        wanted = ProgressProcedure::SKT;
    else if (t == TypeDovrana2fach)
        wanted = ProgressProcedure::Zweifach;
    if (wanted) {
        const auto it = std::find(procedures.begin(), procedures.end(), *wanted);
        if (it != procedures.end())
            return int(it - procedures.begin());
    }
    // An unknown type, or a procedure the device lacks, falls back to the first entry. For
    // example, type SSM on a device offering only Messung2D and SKT gives 0.
    return 0;
}

std::int32_t ProgressTypeFor(const std::optional<ProgressProcedure>& procedure, std::int32_t previous)
{
    // With no procedure chosen, the previous type is kept unchanged.
    if (!procedure)
        return previous;
    switch (*procedure) {
    case ProgressProcedure::Messung2D:
        return TypeStavolinXY;
    case ProgressProcedure::DSVG:
        return TypeStavolinSSM;
    case ProgressProcedure::SKT:
        return TypeStavolinSKT;
    case ProgressProcedure::Zweifach:
        // Zweifach has no type of its own, so choosing it leaves the previous value, e.g. 102
        // stays 102.
        break;
    }
    return previous;
}

ConditionList ProgressConditions(
    std::int32_t patient, std::int32_t device, const std::optional<ProgressProcedure>& procedure)
{
    ConditionList lines;
    // The patient and device are bound values, never spliced into the SQL text.
    lines.add(QStringLiteral("Patient = ?"), { patient });
    // Rows stored without a device also match, so they appear under every device of the patient.
    lines.add(QStringLiteral(" and (Geraet = ? or Geraet is Null)"), { device });
    if (procedure) {
        switch (*procedure) {
        case ProgressProcedure::Messung2D:
            // The 2D procedure selects the XY and XtYt types of one family only. Zweifach adds no
            // type line, so every type of that patient and device is listed.
            lines.add(QStringLiteral("and ((Typ = ?) or (Typ = ?))"), { int(TypeStavolinXY), int(TypeStavolinXtYt) });
            break;
        case ProgressProcedure::SKT:
            lines.add(QStringLiteral("and (Typ = ?)"), { int(TypeStavolinSKT) });
            break;
        case ProgressProcedure::DSVG:
            lines.add(QStringLiteral("and (Typ = ?)"), { int(TypeStavolinSSM) });
            break;
        case ProgressProcedure::Zweifach:
            break;
        }
    }
    return lines;
}

// --- Scores --------------------------------------------------------------------

TMessHeader ProgressEntry(const ProgressRow& row, const PipelineConfig& base)
{
    TMessHeader e;
    // An invalid date becomes 0.0 on the Delphi date scale rather than failing.
    e.Datum = row.Datum.isValid() ? ToDelphiDateTime(row.Datum) : 0.0;
    e.Typ = row.Typ;
    e.Counter = row.Counter;
    // A missing pain value is stored as -1.
    e.Schmerzen = row.Schmerzen.value_or(-1);
    // The coordination check keeps its points, not trials, in DATEN.
    if (row.Typ == TypeKoordinationCheck)
        return e;
    // When the stored blobs cannot be read, the entry is returned with only the row facts and no
    // trials.
    const StoredMeasurementResult read = ReadStoredMeasurement(row.Typ, row.Daten, row.Header);
    if (!read.ok())
        return e;
    const std::vector<StoredTrial>& trials = read.Measurement->Trials;
    // The trial count is capped at kMaxTrials, so the score arrays indexed 1..n stay in range.
    const int n = std::min<int>(int(trials.size()), kMaxTrials);
    e.AnzKurven = n;
    // XtYt rows are scored with the XY statistics rules; every other type uses its own.
    const std::int32_t kind = row.Typ == TypeStavolinXtYt ? std::int32_t(TypeStavolinXY) : row.Typ;
    // k is 1-based because the Stabilitaet and Koordination slots are indexed 1..AnzKurven.
    for (int k = 1; k <= n; ++k) {
        const StoredTrial& trial = trials[std::size_t(k - 1)];
        // The skipped trial's slots keep the values TMessHeader gives them on construction.
        if (trial.Blocks.isEmpty())
            continue; // an empty trial: no score and no coordination value
        TrialReplaySettings s;
        // Settings are rebuilt from base for every trial, so one trial's axes, rate or mask never
        // carry into the next.
        s.Pipeline = base;
        if (trial.Header) {
            s.Pipeline.SensorMap[0] = trial.Header->Axes;
            s.Pipeline.SampleRateHz = trial.Header->SampleRateHz();
            s.ChannelMask = trial.Header->SensorMask;
        } else {
            // Without a trial header, only the rate is set (from the default table slot); the
            // sensor map and channel mask stay as base and TrialReplaySettings give them.
            s.Pipeline.SampleRateHz = SampleRateTable[kDefaultSampleRateIndex];
        }
        s.Pipeline.StatisticsType = kind;
        s.Pipeline.Zoom = 1;
        s.FirstBlock = 0;
        s.CountQuadrants = false;
        s.RunStatistics = true;
        // The score and coordination factor are read from channel 0's statistics.
        const TrialReplay r = ReplayTrial(QByteArrayView(trial.Blocks), s);
        const TStat& stat = r.State.Stats[0];
        e.Stabilitaet[std::size_t(k)] = stat.Punkte.Punkte;
        e.Koordination[std::size_t(k)] = RoundEven(stat.Koordinationsfaktor);
    }
    return e;
}

// --- The list ------------------------------------------------------------------

void ProgressList::Rebuild(std::vector<TMessHeader> entries, bool preselect)
{
    // Flags must be computed before the move below, because the keep-flags branch reads the old
    // Entries by position.
    int flagged = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (preselect) {
            // Entries arrive oldest first, so preselect flags the oldest twenty. With 25 entries,
            // indexes 0..19 are flagged and 20..24 are cleared.
            entries[i].Checked = flagged < kProgressMaxSelected;
            flagged += entries[i].Checked ? 1 : 0;
        } else {
            entries[i].Checked = i < Entries.size() && Entries[i].Checked;
        }
    }
    Entries = std::move(entries);
    // Selected is recounted rather than taken from flagged, because the non-preselect branch never
    // updates flagged.
    Selected = CountFlagged();
}

int ProgressList::CountFlagged() const
{
    return int(std::count_if(Entries.begin(), Entries.end(), [](const TMessHeader& e) { return e.Checked; }));
}

void ProgressList::SetFlag(int i, bool flag)
{
    // An out-of-range index changes nothing, but Selected is still recounted.
    if (i >= 0 && i < Count())
        Entries[std::size_t(i)].Checked = flag;
    Selected = CountFlagged();
}

void ProgressList::SetAll(bool flag)
{
    for (TMessHeader& e : Entries)
        e.Checked = flag;
    Selected = CountFlagged();
}

QString SelectionHint(int selected)
{
    // Both 0 and 1 fall under "too few". The message texts state the limits 20 and 2 literally,
    // apart from the constants.
    if (selected > kProgressMaxSelected)
        return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "Zu viele Messungen ausgewählt (%1, max 20)."))
            .arg(selected);
    if (selected < kProgressMinSelected)
        return PickerText(QT_TRANSLATE_NOOP("TEntwicklung_Auswahl_Form", "Zu wenig Messungen ausgewählt (min 2)."));
    return QString();
}

// --- The rows ------------------------------------------------------------------

int ProgressScrollMax(int count)
{
    // For example, 11 entries give 3 and 5 entries give 0.
    return std::max(count - kProgressRows, 0);
}

std::array<ProgressRowView, kProgressRows> ProgressRows(
    const ProgressList& list, const LabelTables& labels, int position, bool scrolled)
{
    std::array<ProgressRowView, kProgressRows> rows;
    // The position is clamped. With 11 entries, position 7 becomes 3, and the rows show entries
    // 3..10.
    const int start = std::clamp(position, 0, ProgressScrollMax(list.Count()));
    for (int i = 1; i <= kProgressRows; ++i) {
        const int entry = i - 1 + start;
        // With fewer entries than rows, the remaining rows keep their default: invisible, Entry
        // -1.
        if (entry >= list.Count())
            break;
        const TMessHeader& h = list.Entries[std::size_t(entry)];
        ProgressRowView& r = rows[std::size_t(i - 1)];
        r.Visible = true;
        r.Entry = entry;
        r.Type = MeasurementTitle(h, labels, false);
        const QDateTime when = FromDelphiDateTime(h.Datum);
        r.Date = QStringLiteral("%1: %2 %3")
                     .arg(Str("Datum"), FormatDate(when.date()), when.time().toString(QStringLiteral("hh:mm:ss")));
        // Unscrolled, row 1 is white. After a scroll to start 3, row 1 shows entry 3, which is
        // odd, so it is also white; at start 2 it would be grey.
        const bool white = scrolled ? entry % 2 == 1 : i % 2 == 1;
        r.Color = white ? kProgressRowWhite : kProgressRowGrey;
        r.Checked = h.Checked;
    }
    return rows;
}

// --- Summary -------------------------------------------------------------------

int CountedTrials(const TMessHeader& e)
{
    // AnzKurven is clamped to 0..kMaxTrials first, so a corrupt count cannot inflate the sum.
    const int n = std::clamp(e.AnzKurven, 0, kMaxTrials);
    // For example, an SKT of 10 trials counts 6; one of 6 trials counts all 6.
    return e.Typ == TypeStavolinSKT && n > 6 ? n - 4 : n;
}

QString ProgressSummary(const ProgressList& list)
{
    int n = 0;
    int trials = 0;
    // Only flagged entries contribute to both numbers.
    for (const TMessHeader& e : list.Entries)
        if (e.Checked) {
            ++n;
            trials += CountedTrials(e);
        }
    return ProgressText(
        QT_TRANSLATE_NOOP("TEntwicklung_Form", "%1 Messungen mit insgesamt %2 Messdurchgängen ausgewählt"))
        .arg(n)
        .arg(trials);
}

} // namespace t6
