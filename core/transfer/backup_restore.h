#pragma once
// Backup and restore of the whole local database as a cabinet archive
// ("*.bkp" holding one member "Tremora.gbk"), without widgets.
//
// Both runs commit and disconnect the data module, let the engine's service
// manager work on the file and connect again, whatever happened. The work
// file "Tremora.gbk" lies beside the database and is removed after use; the
// database as it was before the last restore stays as "Tremora_bkp.gdb".
//
// A restore never writes over the database in place: the backup is restored
// into a new file beside it, checked and upgraded to the current schema, and
// only then renamed over "Tremora.gdb". At every moment one complete
// database is in place under that name, so a program killed in the middle
// leaves either the old or the restored database behind.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

#include "platform/cabinet/cabinet.h"
#include "platform/firebird/services.h"

namespace t6 {

class TDM1;

namespace fb {
class Database;
}

// What a run reports while it works.
struct RunHooks {
    fb::ServicePoll poll; // between the queries of a running service
    cab::Progress progress; // while packing or unpacking
    // Named points of a run ("extracted", "restored", "linked", "swapped"),
    // for tests that stop a run there.
    std::function<void(const char* step)> step;
};

// A run that failed: its German text for the user's error box.
class RunError : public std::runtime_error {
public:
    explicit RunError(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The files of a backup or restore, beside the database file.
struct BackupFiles {
    QString folder; // ends with '/'
    QString database; // the database file itself
    QString backup; // folder + "Tremora.gbk"
    QString safetyCopy; // folder + "Tremora_bkp.gdb"
    QString restoring; // folder + "Tremora_restore.gdb" (only during a restore)
    QString reference; // folder + "Tremora_ref.gdb" (only while the restored copy is checked)
};
BackupFiles BackupFilesFor(const QString& databaseFile);

// Member name of the backup archive.
inline constexpr char kBackupMember[] = "Tremora.gbk";

// Commits and disconnects the data module (its datasets are closed).
void DisconnectDataModule(TDM1& dm);
// Connects the data module, starts its transaction and opens Patienten,
// Messungen, Geraete and Gruppen. Throws fb::DatabaseError.
void ReconnectDataModule(TDM1& dm);

// Backs the database up into `archive` (written to a temporary name and
// renamed when complete). The data module is connected again at the end.
// Throws RunError when anything failed; an archive named `archive` that
// existed before is then left as it was.
void RunBackup(TDM1& dm, const QString& archive, const RunHooks& hooks = {});

// Replaces the database with the backup of `archive` (its first member,
// whatever its name). The data module is connected again at the end (to the
// restored database, or to the old one when the restore failed). Throws
// RunError when anything failed.
void RunRestore(TDM1& dm, const QString& archive, const RunHooks& hooks = {});

// The tables of the local database that a restore reads and keeps.
const QStringList& LocalTables();

// Checks a restored copy (attached with its triggers switched off) before
// anything of it is used: it may hold no code but that of the schema (see
// RequireOnlyOwnObjects; the reference is made at `referenceAt`), and the
// schema's own triggers are compiled anew from this program's text. Throws
// RunError (with `what`) or fb::DatabaseError.
void CheckRestoredCopy(fb::Database& db, const fb::ConnectionParams& referenceAt, const QString& what);

// Brings an attached database that holds the program's tables to the
// current schema (orphaned measurements removed, missing upgrade steps
// run). Throws fb::DatabaseError, or RunError when the database does not
// hold the program's tables.
void UpgradeToCurrentSchema(fb::Database& db);

// Throws RunError (what + reason) when `archive` names one of `files` (the
// database or a work file), which a run would overwrite or remove.
void RefuseWorkFileAsArchive(const QString& archive, const QStringList& files, const QString& what);

// The database file and every work file of backup, restore, export and
// import: names an archive must not have.
QStringList ProtectedFiles(const TDM1& dm);

// Removes what runs that were killed part-way leave behind: the private
// unpacking folders ".cab-XXXXXX" in `databaseDir` and the temporary
// archives ".<name>.XXXXXX" beside `archive` (when not empty), where
// XXXXXX are six letters or digits. Only real folders and regular files of
// exactly these names go; a link of such a name is left alone and never
// followed, also inside a folder that is removed. Returns how many entries
// of the folders were removed.
int RemoveLeftovers(const QString& databaseDir, const QString& archive);

// Removes a file; false (with errno's text in error) when it exists and
// cannot be removed.
bool RemoveIfExists(const QString& path, QString* error = nullptr);

} // namespace t6
