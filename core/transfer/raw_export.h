#pragma once
// The raw CSV export of stored measurements (no widgets): one text file of
// smoothed samples per measurement in the export folder.
//
// The stored blocks are decoded here, not through the evaluation pipeline:
// each sample is mapped with its trial's axis set-up (source axes and
// inversion) and smoothed by the moving average of the smoothing setting;
// there is no filter and no statistics. Lines are "index;x;-y" ended by
// CR LF. One-sensor kinds are written trial by trial (with a heading line
// when there is more than one trial); the multi-plot kinds 104, 105 and 122
// interleave their plots line by line.
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/records/mess_header.h"
#include "core/records/records.h"
#include "core/settings/db_filter.h"

namespace t6 {

class TDM1;
struct StoredMeasurement;

// The file name's suffix of a kind: "_2D" (100), "_DSVG" (102), "_SKT"
// (103), empty for every other kind (translated).
QString RawExportSuffix(std::int32_t typ);

// The file name's patient part: "<first name> <surname>" when both are not
// empty, otherwise "Export". Path separators and control or invisible
// format characters become "_", so the name never leaves the folder or
// hides characters.
QString RawExportPatientPart(const QString& vorname, const QString& name);

// Longest file name (bytes of one path component) that the file systems
// take.
constexpr int kMaxFileNameBytes = 255;

// "<folder>/<patient>_<dd_MM_yyyy>_<HH_mm_ss><suffix>.csv", with "_<serial>"
// before ".csv" for a serial above 1. The folder is taken as it is (a
// trailing "/" gives "//", which the file system accepts). A patient part
// too long for the file name (long names in a script of several bytes per
// character) is shortened at a character boundary until the whole name
// fits kMaxFileNameBytes in the file system's encoding; date, time, kind and
// serial always stay.
QString RawExportFileName(
    const QString& folder, const QString& patientPart, const QDateTime& datum, std::int32_t typ, int serial = 1);

// The first name that a run has not used yet among nameFor(1), nameFor(2),
// ...: a second measurement of the same name (same kind, same second) gets
// serial 2, a third 3, and so on. Records the returned name in `used`.
QString UniqueInRun(const std::function<QString(int serial)>& nameFor, QSet<QString>& used);

// The smoothed samples of one trial's blocks: each sample mapped with the
// axis entry of its block's sensor, then the moving average over
// smoothingCount (1..80) samples, whose history the trial's first sample
// fills. Values are 16-bit, as the smoothing keeps them.
std::vector<TXYZ> DecodeRawSamples(const QByteArray& blocks, const AxisConfig& axes, int smoothingCount);

// The CSV text of a stored measurement, or nullopt with the German reason
// when the record does not fit the export (a multi-plot record with more
// than four plots, a recorded trial without its header).
std::optional<QByteArray> RawCsvText(
    const StoredMeasurement& measurement, int smoothingCount, QString* error = nullptr);

// Writes data to path in one piece: a new file of mode 0600 beside the
// target is written, flushed to disk and then renamed over the target, so
// that a failed write (full disk) leaves neither a partial file nor a
// damaged earlier one. error gets the German reason.
bool WriteCsvFile(const QString& path, const QByteArray& data, QString* error = nullptr);
using CsvFileWriter = std::function<bool(const QString& path, const QByteArray& data, QString* error)>;

// The export list of a patient: its measurements except coordination
// checks, newest first, the filter's date range applied while filterOn.
// Database errors propagate as fb::DatabaseError.
std::vector<TMessHeader> LoadExportMessHeaders(
    TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t patient);

// First name and surname of a patient (empty when it has no row).
struct PatientNames {
    QString Vorname;
    QString Name;
};
PatientNames LoadPatientNames(TDM1& dm, std::int32_t patient);

struct RawExportRequest {
    QString Folder; // export_path
    QString PatientPart; // RawExportPatientPart of the listed patient
    int SmoothingCount = 1; // ProgramSettings.smoothing_count
    TDBFilter FilterCriteria;
    bool FilterOn = false;
    // The program's own export folder: created when it is missing (any
    // other folder must exist).
    QString DefaultFolder;
};

struct RawExportReport {
    QStringList Written; // paths of the files written, in order
    QStringList Skipped; // one German line per measurement that was not exported
    // The box's text when the run ended early (nothing after it was
    // written): what happened, what was exported and what not, what to do.
    QString Failure;
    int Ticked = 0; // ticked entries

    bool ok() const { return Failure.isEmpty(); }
};

// The export run over the ticked entries, in list order. A record that
// cannot be read is skipped (Skipped says why) and the run goes on; a file
// that cannot be written or a database error ends the run (Failure); the
// files written before stay.
RawExportReport RunRawExport(TDM1& dm, const RawExportRequest& request, const std::vector<TMessHeader>& entries,
    const CsvFileWriter& writer = WriteCsvFile);

// Shows the outcome of a run: the skipped measurements and the failure as
// error boxes, then "Exportieren beendet" when a file was written (or, with
// nothing ticked, that nothing was chosen).
void ShowRawExportReport(const RawExportReport& report);

} // namespace t6
