#pragma once
// Backup and restore through the engine's service manager, run inside this
// process (the embedded engine) or on the server named by "host:path". The
// caller's poll function runs between the queries of the running service,
// so that a window can keep processing its messages and offer to cancel.
//
// Bound and cancel of a run (the same for every function below):
// - On a server the run has the bound of a call (callTimeoutSeconds of the
//   ConnectionParams; 0: none): when the server gives no answer for that
//   long, the run is ended and fails with DatabaseError of kind
//   ConnectionLost whose text says that the server did not answer and, at
//   its end, in what state the run leaves the database on the server. The
//   attach to the service manager has the connect bound
//   (connectTimeoutSeconds).
// - The poll is called at least once a second while the server answers.
//   A poll that returns false cancels the run: it fails with DatabaseError
//   of kind Cancelled, its text ending with the same state. A cancelled or
//   failed run leaves no part of a file on this workstation; a restore that
//   reads its backup through this process (a stream, or a local file sent
//   to a server) tells the service that its input ended and waits for the
//   service to end, so that the service removes what it had restored.
//   On a server the calls of a run are made on a thread of the run while
//   the caller's thread keeps calling the poll (every 50 ms while a call
//   waits), so that a window keeps painting while a server that does not
//   answer holds a call until its bound; a poll that cancels (returns false
//   or throws) meanwhile ends the waiting call once it has waited a second
//   (the longest a server that answers takes for a query), so that a cancel
//   takes effect within about a second also while the server is stopped.
//   An exception of the poll is thrown on by the run. RestoreDatabase
//   (the service reads a backup file by its name) cannot be cancelled: the
//   service would go on without us; its poll's answer is ignored. A cancelled BackupDatabase
//   leaves the database as it was; a backup file that the server writes by
//   name may then still grow on the server and is not to be used.
// - A lost connection during a run never calls the program-wide handler of
//   SetConnectionLostHandler: the run's error is the caller's to show.
//
// The server makes the files it writes itself (a backup named by a path on
// the server) with the modes of its own process (its umask); they cannot be
// set from here. A backup written through this process (the *ToLocalFile
// functions) gets its mode here.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/firebird/database.h"

namespace t6::fb {

// Called between the queries of a running service. It may return nothing
// (the run goes on) or a bool: false cancels the run.
class ServicePoll {
public:
    ServicePoll() = default;
    template <typename F,
        std::enable_if_t<!std::is_same_v<std::decay_t<F>, ServicePoll> && std::is_invocable_v<F&>, int> = 0>
    ServicePoll(F f)
    {
        if constexpr (std::is_constructible_v<bool, const F&>) {
            if (!bool(f))
                return;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
            f_ = [f = std::move(f)]() mutable {
                f();
                return true;
            };
        else
            f_ = [f = std::move(f)]() mutable { return bool(f()); };
    }
    explicit operator bool() const { return bool(f_); }
    // True: go on; false: cancel the run.
    bool operator()() const { return f_ ? f_() : true; }

private:
    std::function<bool()> f_;
};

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

// Shuts the database down for its owner's work (multi-user maintenance:
// only SYSDBA and the owner may attach, and the program itself leaves such
// a database at once, see TDM1::ConnectForWork) once no attachment is left,
// waiting up to waitSeconds for attachments to end while the engine lets
// no new one in. Nobody is cut off: where attachments remain, it fails
// with DatabaseError of kind InUse and the database stays online. The
// shutdown stays until BringDatabaseOnline, a restore that replaces the
// database, or gfix -online.
void ShutDownDatabase(const ConnectionParams& database, int waitSeconds);
// Brings a shut-down database online again. Throws DatabaseError, also for
// a database that is online.
void BringDatabaseOnline(const ConnectionParams& database);

// The header of a database as the engine reads it from the file, also
// while the database is shut down and nobody may attach: when it was
// created (to the second), whether it is shut down and how (0 online, 1
// multi-user maintenance, 2 single-user maintenance, 3 full shutdown, as
// MON$SHUTDOWN_MODE), and the number of its next transaction. Throws
// DatabaseError.
struct DatabaseHeader {
    QDateTime created;
    int shutdownMode = 0;
    qint64 nextTransaction = 0;
};
DatabaseHeader ReadDatabaseHeader(const ConnectionParams& database);

// The version of the engine that serves `database` (this process's own
// engine for a local path), as it names itself, such as
// "LI-V3.0.11.33703 Firebird 3.0". Throws DatabaseError.
QString EngineVersion(const ConnectionParams& database);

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

// What the engine's codes of a failed service run say of its cause (never
// its words): the file holds no backup the engine can read (or one it finds
// corrupt), the backup ends early, it asks for external functions or
// modules that the engine does not load, or the disk (the system's error
// ENOSPC, EDQUOT or EFBIG, or the service's own "free disk space
// exhausted") is full.
enum class RunFault { Other, NotABackup, CutShort, ExternalCode, DiskFull };
RunFault RunFaultOf(const DatabaseError& e);

} // namespace t6::fb
