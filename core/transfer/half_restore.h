#pragma once
// A restore that broke off while it replaced the database, and the way back
// to the database as it was before.
//
// A restore writes a marker before it replaces the database and removes it
// only once the new database is in place and opened: beside a local
// database ".tremora-restore" (next to "Tremora.gdb"), for a database on a
// server in the user's folder of kept measurements. The server's own
// restore leaves the half-written database shut down. Either sign at
// start means the database may be half restored: nothing is upgraded or
// opened on it, and the user is offered the database as it was before the
// restore ("Tremora_bkp.gbk" beside the database on the server, put back
// through the server's restore service; locally "Tremora_bkp.gdb", renamed
// back).
#include <QString>

#include "core/data/folders.h"
#include "platform/firebird/database.h"

namespace t6 {

// The database's folder on the server, ending with its separator (empty
// for a name without a folder, an alias of the server's configuration),
// and the backup of the database before a restore that the server keeps
// there, "Tremora_bkp.gbk".
struct ServerFiles {
    QString folder;
    QString safetyBackup;
};
ServerFiles ServerFilesFor(const fb::ConnectionParams& database);

// Where the restore marker of `database` lies.
QString RestoreMarkerFile(const DataFolders& folders, const fb::ConnectionParams& database);

// Writes the marker, on disk before it returns; false (with the reason in
// `error`) when it cannot be written.
bool WriteRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database, QString* error = nullptr);
void ClearRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database);

enum class HalfRestore {
    None, // no sign of a broken restore
    Marked, // the marker is there; the database opens and is not shut down
    ShutDown, // the database is shut down (the server's restore broke off)
};

// Looks for the signs above, before the database is opened for work.
// `unreachable` receives the error when the server did not answer.
HalfRestore FindHalfRestore(
    const DataFolders& folders, const fb::ConnectionParams& database, QString* unreachable = nullptr);

// The step of the program's start before the schema check: when the last
// restore broke off, says so in German, names where the previous database
// lies and offers to put it back. Returns whether the start may go on and
// open the database (nothing broken, the previous database put back, or
// a database that opens kept by the user's choice); false when the
// program must end without touching it (and when the server did not
// answer: its error is shown as the start shows it).
bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database);

} // namespace t6
