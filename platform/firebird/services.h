#pragma once
// Backup and restore through the engine's service manager, run inside this
// process (the embedded engine) or on the server named by "host:path". The
// caller's poll function runs between the queries of the running service,
// so that a window can keep processing its messages.
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/firebird/database.h"

namespace t6::fb {

using ServicePoll = std::function<void()>;

// Writes a full, portable backup (no options) of `database.database` into
// backupFile (a path as the server sees it). The database may stay attached
// by this process. A local backup file gets mode 0660. With
// database.noDatabaseTriggers the service attaches without running the
// database's triggers.
void BackupDatabase(const ConnectionParams& database, const QString& backupFile, const ServicePoll& poll = {});

struct RestoreOptions {
    bool replace = false; // write over an existing database file
    int pageSize = kDefaultPageSize;
    // For a backup that came from outside: nothing it defines runs or is
    // created while it is restored. Its indexes stay inactive (no index
    // expression is evaluated), no shadow file is made, no validity
    // constraint is checked (and, as in every restore, no trigger fires).
    bool foreign = false;
};

// Creates `database.database` anew from backupFile. Without `replace` an
// existing file is left alone and the restore fails. A local database file
// gets mode 0660.
void RestoreDatabase(const ConnectionParams& database, const QString& backupFile, const RestoreOptions& options = {},
    const ServicePoll& poll = {});

// Switches the engine's forced writes (a flush after every page written)
// of a database off or on. Off only while a new database is filled that
// is thrown away should the machine stop meanwhile.
void SetForcedWrites(const ConnectionParams& database, bool on);

// The same two with the backup file on this workstation, for a database on
// a server as well: the server sends its backup through the service manager
// ("stdout") and this process writes the file (mode 0660); a restore sends
// the file to the server ("stdin"). For a local database they are
// BackupDatabase and RestoreDatabase. A backup that fails removes the
// incomplete file.
void BackupDatabaseToLocalFile(
    const ConnectionParams& database, const QString& localFile, const ServicePoll& poll = {});
void RestoreDatabaseFromLocalFile(const ConnectionParams& database, const QString& localFile,
    const RestoreOptions& options = {}, const ServicePoll& poll = {});

// Reads up to maxBytes of a backup into `out`; returns the count, 0 at its
// end. May throw; the restore then stops and the error is thrown on.
using BackupSource = std::function<qint64(char* out, qint64 maxBytes)>;

// A restore that reads the backup from `source` as the service asks for it
// (locally or on a server), so that the backup never has to lie on disk as
// a whole. `sourceName` names the backup in messages.
void RestoreDatabaseFromStream(const ConnectionParams& database, const BackupSource& source, const QString& sourceName,
    const RestoreOptions& options = {}, const ServicePoll& poll = {});

} // namespace t6::fb
