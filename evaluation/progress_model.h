#pragma once
// The progress over time without widgets: the devices and procedures the
// picker offers, the query of the patient's measurements of one device and
// procedure, every stored trial scored by a replay on a pipeline state of
// its own, the list with its selection flags and the eight rows that show
// it. The picker keeps this list itself: it never touches the main
// window's measurement list or the stream slots of a loaded measurement.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/queries/query_builder.h"
#include "core/records/label_tables.h"
#include "core/records/mess_header.h"

namespace t6 {

constexpr int kProgressMinSelected = 2;
constexpr int kProgressMaxSelected = 20;
constexpr int kProgressRows = 8;

// German texts of the progress windows (contexts "TEntwicklung_Auswahl_Form"
// and "TEntwicklung_Form").
QString PickerText(const char* german);
QString ProgressText(const char* german);

// --- Devices and procedures ---------------------------------------------------

enum class ProgressProcedure { Messung2D, DSVG, SKT, Zweifach };

// "2D-Messung", "DSVG", "StavoKybernetikTest", "2-fach-Messung".
QString ProcedureText(ProgressProcedure p);

// A row of GERAETE as the picker reads it; a capability counts when its
// column reads "1".
struct ProgressDeviceRow {
    std::int32_t Counter = 0;
    QString Name;
    bool Messung2D = false;
    bool DSVG = false;
    bool SKT = false;
    bool Messung2fach = false;
};

// The procedures of a device, in the order of its capability columns.
std::vector<ProgressProcedure> DeviceProcedures(const ProgressDeviceRow& device);

// The procedure chosen for a progress type: 100, 101, 120, 121 the 2D
// measurement, 102 DSVG, 103 the cybernetics test, 122 the two-plot
// measurement; anything else (or a procedure the device lacks) the first.
// -1 for an empty list.
int ProcedureIndexForType(const std::vector<ProgressProcedure>& procedures, std::int32_t progressType);

// The progress type after a procedure was chosen: 100, 102 or 103; the
// two-plot measurement (or no procedure) leaves the previous type.
std::int32_t ProgressTypeFor(const std::optional<ProgressProcedure>& procedure, std::int32_t previous);

// The condition lines of the list: the patient, the device (or none
// stored), and the procedure's types (none for the two-plot measurement or
// a device without procedures).
ConditionList ProgressConditions(
    std::int32_t patient, std::int32_t device, const std::optional<ProgressProcedure>& procedure);

// --- Scores --------------------------------------------------------------------

// One stored row as the list reads it.
struct ProgressRow {
    std::int32_t Counter = 0;
    std::int32_t Typ = 0;
    QDateTime Datum;
    std::optional<std::int32_t> Schmerzen;
    QByteArray Daten;
    QByteArray Header;
};

// The entry of a row: its facts and, per trial 1..AnzKurven, the score and
// the rounded coordination factor of a replay, -1 for both when the trial
// holds no data. Every trial is replayed with the axes, sensor and rate of
// its own header, the rules of the row's own kind (101 as 100) and zoom
// level 1, so that the measurements of a list compare on one scale. A
// coordination check (type 200) and a record that does not fit the record
// layout give an entry without trials. The selection flag is left clear.
TMessHeader ProgressEntry(const ProgressRow& row, const PipelineConfig& base);

// --- The list ------------------------------------------------------------------

struct ProgressList {
    std::vector<TMessHeader> Entries; // oldest first
    int Selected = 0; // ProgressSelected: entries flagged

    int Count() const { return int(Entries.size()); }
    // Takes the new entries (oldest first). With preselect the first 20 are
    // flagged and the rest cleared; otherwise each position keeps the flag
    // it had (new positions start clear).
    void Rebuild(std::vector<TMessHeader> entries, bool preselect);
    // Sets the flag of entry i (0-based) and recounts.
    void SetFlag(int i, bool flag);
    void SetAll(bool flag);
    int CountFlagged() const;
    // 2..20 entries flagged.
    bool SelectionValid() const { return Selected >= kProgressMinSelected && Selected <= kProgressMaxSelected; }
};

// The hint below the rows: too many, too few or nothing.
QString SelectionHint(int selected);

// --- The rows ------------------------------------------------------------------

// Row colours ($BBGGRR): white and light grey.
constexpr std::uint32_t kProgressRowWhite = 0xFFFFFF;
constexpr std::uint32_t kProgressRowGrey = 15658734;

struct ProgressRowView {
    bool Visible = false;
    int Entry = -1; // 0-based index into the list
    QString Type; // the kind's name
    QString Date; // "Datum: dd.MM.yyyy hh:mm:ss"
    std::uint32_t Color = kProgressRowWhite;
    bool Checked = false;
};

// The largest scroll position: count - 8, at least 0.
int ProgressScrollMax(int count);
// The eight rows at scroll position `position` (held to 0..count - 8).
// The first fill colours row i (1-based) white when i is odd; after a
// scroll the entry index (0-based) decides: white when it is odd.
std::array<ProgressRowView, kProgressRows> ProgressRows(
    const ProgressList& list, const LabelTables& labels, int position, bool scrolled);

// --- Summary -------------------------------------------------------------------

// Trials of a flagged entry as the summary counts them: a cybernetics test
// of more than 6 trials without its four practice trials.
int CountedTrials(const TMessHeader& entry);
// "%d Messungen mit insgesamt %d Messdurchgängen ausgewählt".
QString ProgressSummary(const ProgressList& list);

} // namespace t6
