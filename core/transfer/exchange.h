#pragma once
// Exchange of patients between installations, without widgets: the exchange
// database "Tremora_exp.gdb" (data module Tdm2 and its schema), the export
// of chosen patients with all their measurements into an exchange archive
// ("*.exp", one member "Tremora_exp.gbk"), and the import that reads such
// an archive, lists its patients and merges the chosen ones as new patients.
//
// The work files lie in the database folder; the export removes them when
// it ends, the import keeps the restored exchange database between the read
// and the merge and removes it when the window closes.
#include <QString>

#include <cstdint>
#include <vector>

#include "core/transfer/backup_restore.h"
#include "platform/firebird/database.h"

namespace t6 {

class TDM1;

// Member name of the exchange archive.
inline constexpr char kExchangeMember[] = "Tremora_exp.gbk";

// Patients are selected in groups of this size (one "in" list each).
constexpr int kSelectionChunk = 200;

// The exchange database's data module.
class Tdm2 {
public:
    explicit Tdm2(QString databaseDir = {});
    Tdm2(const Tdm2&) = delete;
    Tdm2& operator=(const Tdm2&) = delete;

    // Where the work files lie (the database folder, ends with '/').
    void SetFolder(const QString& databaseDir) { folder_ = databaseDir; }
    QString DatabaseFile() const; // folder + "Tremora_exp.gdb"
    QString BackupFile() const; // folder + "Tremora_exp.gbk"
    // What a read exchange database is checked against (only during the
    // check): folder + "Tremora_exp_ref.gdb".
    QString ReferenceFile() const;

    // Login of the installation (user and password) for the connection;
    // the exchange database is always attached with its triggers off.
    void SetLogin(const fb::ConnectionParams& login) { login_ = login; }
    fb::ConnectionParams Params() const;

    // Creates the exchange database anew (mode of the database files) and
    // runs the schema script; stays connected.
    void Create();
    void Connect();
    void Disconnect(); // commits what is open; no error when not connected
    // Disconnects and removes the work files.
    void RemoveWorkFiles();

    fb::Database IBDatabase1;

private:
    QString folder_;
    fb::ConnectionParams login_;
};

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

// Reads an archive: unpacks its first member (whatever its name), restores
// the exchange database from it and checks that it holds the exchange
// tables and nothing that runs code beyond what the exchange schema makes
// (RequireOnlyOwnObjects). Work files of an earlier read are removed first, and a failed
// read removes what it made, so that no older exchange database is ever
// listed or merged. Throws RunError.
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
};

// Merges the chosen exchange patients, in the given order, into the local
// database as new patients with new counters; groups and devices are
// matched by exact name and created when missing (at most ten groups).
// Each patient is committed with its measurements as one unit: an error in
// the middle of a patient rolls that patient back whole, the patients
// merged before it stay. Only columns that exist locally are copied.
// Throws RunError (with the number of patients merged before the error).
MergeResult MergeExchangePatients(TDM1& dm, Tdm2& dm2, const std::vector<std::int32_t>& patients);

} // namespace t6
