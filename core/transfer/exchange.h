#pragma once
// Exchange of patients between installations, without widgets: the exchange
// database "Tremora_exp.gdb" (data module Tdm2 and its schema), the export
// of chosen patients with all their measurements into an exchange archive
// ("*.exp", one member "Tremora_exp.gbk"), and the import that reads such
// an archive, lists its patients and merges the chosen ones as new patients.
//
// The work files lie in a work folder of the run (work_folder.h) in the
// folder Tdm2 is given (the database folder, or the private temporary
// folder for a database on a server); the export removes it when it ends, the import keeps the
// restored exchange database between the read and the merge and removes it
// with the next read or when the window closes. The exchange database of an
// archive is restored as a foreign backup (fb::RestoreOptions::foreign:
// indexes inactive, no shadow, no validity constraints, no database
// triggers), checked, and then only read: it is never written and never
// gets an index built.
#include <QString>

#include <functional>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/transfer/backup_restore.h"
#include "platform/firebird/database.h"

namespace t6 {

class TDM1;
class WorkFolder;

// Member name of the exchange archive.
inline constexpr char kExchangeMember[] = "Tremora_exp.gbk";

// Patients are selected in groups of this size (one "in" list each).
constexpr int kSelectionChunk = 200;

// The exchange database's data module.
class Tdm2 {
public:
    explicit Tdm2(QString databaseDir = {});
    ~Tdm2();
    Tdm2(const Tdm2&) = delete;
    Tdm2& operator=(const Tdm2&) = delete;

    // Where the work folders are made (ends with '/').
    void SetFolder(const QString& databaseDir) { folder_ = databaseDir; }
    const QString& Folder() const { return folder_; }
    // Removes the work files of an earlier run and makes a new work folder
    // for this one. Throws RunError with `what`.
    void NewWorkFolder(const QString& what);
    // The work files of the current work folder; empty without one.
    QString DatabaseFile() const; // "Tremora_exp.gdb"
    QString BackupFile() const; // "Tremora_exp.gbk"
    // What a read exchange database is checked against (only during the
    // check): "Tremora_exp_ref.gdb".
    QString ReferenceFile() const;

    // Login of the installation (user and password) for the connection;
    // the exchange database is always attached with its triggers off.
    void SetLogin(const fb::ConnectionParams& login) { login_ = login; }
    // Where the reference of the check is kept between reads
    // (kept_reference.h); empty: it is made for every read.
    void SetKeptReferenceFolder(const QString& folder) { keptReferences_ = folder; }
    const QString& KeptReferenceFolder() const { return keptReferences_; }
    fb::ConnectionParams Params() const;

    // Creates the exchange database anew (mode of the database files) and
    // runs the schema script; stays connected.
    void Create();
    // Throws fb::DatabaseError, also when no archive has been read.
    void Connect();
    void Disconnect(); // commits what is open; no error when not connected
    // Disconnects and removes the work folder with its files.
    void RemoveWorkFiles();
    // Writes a file outside the work folder (the archive) through a work
    // folder beside it, see WorkFolder::WriteBeside. Throws RunError.
    void WriteBeside(const QString& target, const std::function<void(const QString& file)>& write);

    fb::Database IBDatabase1;

private:
    QString WorkFile(const char* name) const;

    QString folder_;
    fb::ConnectionParams login_;
    QString keptReferences_;
    std::unique_ptr<WorkFolder> work_;
};

// The text a failed run shows for what it threw: the text of its own
// error, of a database or cabinet error, of a thread the system refused
// (why, with advice, without the step that could not begin), else what()
// of any other exception.
QString RunFailureText(const std::exception& e);

// The schema script of the exchange database (statements ended by ";").
QString ExchangeSchemaScript();

// Columns of the copies, in the order of their insert statements.
const QStringList& ExchangeGruppenColumns();
const QStringList& ExchangeGeraeteColumns();
const QStringList& ExchangePatientenColumns(); // the 77 columns by name
const QStringList& ExchangeMessungenColumns();

// The export: a fresh exchange database with every group (row 0 excepted),
// every device, the chosen patients and all of their measurements; backed
// up by the service and packed into `archive` (temporary name, renamed
// when complete). A group or device reference that names no copied row
// (0 or a deleted one) travels as no group / no device. The work files are
// removed at the end. Throws RunError; the local database is only read.
void RunExport(
    TDM1& dm, Tdm2& dm2, const std::vector<std::int32_t>& patients, const QString& archive, const RunHooks& hooks = {});

// One patient of an exchange archive as the import lists it.
struct ExchangePatient {
    std::int32_t counter = 0; // the patient's counter in the exchange database
    QString caption; // "%s %s" of VORNAME and NAME
    QString number;
    QString lastAccess; // dd.MM.yyyy, empty when null
};

// Reads an archive: unpacks its first member (whatever its name) into a new
// work folder, restores the exchange database from it as a foreign backup
// and checks that it holds the exchange tables and nothing beyond what the
// exchange schema makes (RequireOnlyOwnObjects), and that every patient,
// group and device bears a key of its own (a row without COUNTER, or two
// rows of one, refuse the archive before anything is listed). Work files of an earlier
// read are removed first, and a failed read removes what it made, so that
// no older exchange database is ever listed or merged. Throws RunError.
void ReadExchangeArchive(Tdm2& dm2, const QString& archive, const RunHooks& hooks = {});

// The patients of the exchange database read last, sorted by name; the
// name search (surname or first name) or else the number search narrows
// the list, as typed (case-sensitive). Connects when needed. Throws
// fb::DatabaseError.
std::vector<ExchangePatient> ListExchangePatients(
    Tdm2& dm2, const QString& nameSearch = {}, const QString& numberSearch = {});

struct MergeResult {
    int patients = 0;
    int measurements = 0;
    // Measurements of the archive whose patient the archive lacks: no one
    // can choose them, and none is taken.
    int measurementsWithoutPatient = 0;
    // Said before the summary: the connection to the server broke at the
    // last commit and the merge was found complete in the database.
    QString notice;
};

// Merges the chosen exchange patients, in the given order and each once
// (a counter given twice is taken once), into the local
// database as new patients with new counters; groups and devices are
// matched by exact name and created when missing (at most ten groups).
// Each patient is committed with its measurements as one unit: an error in
// the middle of a patient rolls that patient back whole, the patients
// merged before it stay. Only columns that exist locally are copied.
// A chosen counter that is not exactly one patient of the exchange
// database ends the merge with an error, never silently. A merge that
// needs more new keys for patients or measurements than the local counters
// give takes nothing (NextKey refuses keys past kLargestKey; a group or
// device whose key is refused ends the merge at that patient). Returns how
// many patients and measurements were taken, and how many measurements of
// the archive belong to no patient of it. Throws RunError (with the number
// of patients merged before the error).
MergeResult MergeExchangePatients(TDM1& dm, Tdm2& dm2, const std::vector<std::int32_t>& patients);

} // namespace t6
