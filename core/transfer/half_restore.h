#pragma once
// A restore that broke off while it replaced the database, told from one
// that completed, and the way back to the database as it was before.
//
// A restore writes a marker before it replaces the database and removes it
// only once the new database is in place and opened: beside a local
// database ".tremora-restore" (next to "Tremora.gdb"), for a database on a
// server in the user's folder of kept measurements. The marker names the
// archive and what identifies the database before and after the replace:
// locally the files (before the rename the database and its safety copy
// "Tremora_bkp.gdb" are one file; after it the database is the rebuilt
// file), on a server the creation time of the database before, the
// server's time when the replace began (the server's restore makes a new
// database, created after that time) and what the database sent defines.
// A marker names its database: one that names another (the server or the
// folder renamed, the address written another way) is said once at start
// and removed, and changes nothing else.
//
// At start a marker alone decides nothing, and neither does a database
// that is shut down. A database that opens whole is used, whether it is
// the one before or the one after the replace (or one the marker does not
// identify: then the start says so), and the marker goes. Locally the
// file that the restore renamed into place was checked whole before it
// took the name: once it is there, the previous database is never put back
// over it, whatever state it is in; the start says what it found and where
// the previous database lies, and the marker goes. A shut-down
// database is said as such, with what the marker tells of it, and left to
// the administrator to bring online: locally the replace is one rename of
// a finished file, so a shut-down database is never half restored; on a
// server only one that the replace created and that lacks what the
// restore sent defines, or has its indexes still inactive, is (rows prove
// nothing: the practice works on after a replace). That, a database that
// does not open, is missing or not whole (and is not the file a local
// restore put in place) leads to the offer to put the previous one back, "Nein" being the
// default: the one in its place is kept first (locally renamed, on a
// server backed up onto this workstation and checked), and where that is
// not possible nothing is replaced. On a server without this
// workstation's marker, a database that is shut down or missing is not
// taken for a broken restore of this workstation: the start says so and
// ends. One start at a time looks and puts back, and the marker of a
// restore that still runs on this workstation is left alone; a marker,
// lock or kept name that is not a regular file is refused (see
// restore_lock.h).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sys/types.h>

#include <functional>

#include "core/data/folders.h"
#include "core/transfer/restore_lock.h"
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

// A local file as the file system knows it (device and inode): a second
// name of the same file has the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid() const { return inode != 0; }
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};
FileIdentity IdentityOfFile(const QString& path);

// What the marker keeps of a restore.
struct RestoreMarker {
    QString archive;
    // Local: the database file before the replace and the file that
    // replaces it.
    FileIdentity before;
    FileIdentity after;
    // Server: when the database before was created, and the server's time
    // just before the replace began.
    QDateTime createdBefore;
    QDateTime replaceBegan;
    // Server: what the database sent defines (SchemaObjectsOf), so that a
    // later start judges the replace by the schema sent, whichever schema
    // the program has by then (empty: a marker of an earlier version).
    QStringList schema;
    // Server: the run shuts the database before down for the replace (see
    // ReplaceOnServer); written before it does. Found still shut down and
    // still as the run left it (UnderTheRunsShutdown), it is that shutdown:
    // the start brings it online again.
    bool shutDownByRun = false;
    // Server: the number of the database's next transaction as the run last
    // looked, from right before its shutdown to right before the replace
    // (0: not known, a marker of an earlier version).
    qint64 nextTransaction = 0;
};

// The transactions that the run's own steps after its last look under its
// shutdown (the second save, a look) and a start's look at the database
// begin at most: a database shut down with more since was worked on.
inline constexpr qint64 kRunsOwnTransactionsSinceItsLook = 4;

// The shutdown mode that the run sets (MON$SHUTDOWN_MODE: multi-user
// maintenance, in which the database's owner still gets in).
inline constexpr int kRunsShutdownMode = 1;

// Whether a database on a server, found shut down with `shutdownMode` and
// `nextTransaction`, created at `created`, is still as the run of `m` left
// it under its own shutdown: the database before, in the run's mode, and
// no more transactions begun since the marker's number than the run's own
// steps and a look begin. Else the shutdown is somebody else's (its
// administrator's, for maintenance of his own), never the run's to lift.
bool UnderTheRunsShutdown(const RestoreMarker& m, const QVariant& created, int shutdownMode, qint64 nextTransaction);

// The tables, indexes, constraints, triggers and counters that `db`
// defines of its own, one entry each ("kind NAME"). A restore on the
// server makes them in this order and activates the indexes last: what a
// replace broken off left lacks some of them, or has them inactive.
QStringList SchemaObjectsOf(fb::Database& db);

// The creation time of a database and the server's (or engine's) time
// now, its shutdown mode and the number of its next transaction, through
// one connection. Throws fb::DatabaseError.
struct DatabaseClock {
    QDateTime created;
    QDateTime now;
    int shutdownMode = 0;
    qint64 nextTransaction = 0;
};
DatabaseClock ReadDatabaseClock(const fb::ConnectionParams& database);

// Writes the marker, on disk before it returns; false (with the reason in
// `error`) when it cannot be written. Where something that is not a
// regular file lies in its place, `refused` (and `error`) receive the box
// that says so (see restore_lock.h).
bool WriteRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database,
    const RestoreMarker& marker, QString* error = nullptr, QString* refused = nullptr);
void ClearRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database);

// Whether a marker of `database` (one that names it) lies in its place: a
// restore of it is open, and the next start looks at the database.
bool RestoreMarkedFor(const DataFolders& folders, const fb::ConnectionParams& database);

enum class HalfRestore {
    None, // no marker; the database is not shut down (or not reached)
    Unchanged, // marker; the database is the one before the restore and opens whole (or is shut down by the run)
    Replaced, // marker; the database is the one the restore put in place and opens whole
    // Marker; the database is the file that a local restore put in place
    // (checked whole before it took the name), and it does not open whole
    // now: it is kept, never replaced by the previous one.
    ReplacedUnopened,
    Unrelated, // marker that does not identify the database (another restore's, an older form); it opens whole
    Incomplete, // marker; the database does not open, is missing or not whole, or the server's replace left it half
    ShutDown, // no marker of this workstation; the database is shut down (or missing on the server)
    MarkedShutDown, // marker; the database is shut down and not known to be half restored
};

// Looks for the states above, before the database is opened for work.
// `unreachable` receives the error when the server did not answer. For
// MarkedShutDown, `shutDownStory` receives what was found (the database
// shut down, what the marker tells of it) and what the administrator
// does; the marker stays.
HalfRestore FindHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database,
    QString* unreachable = nullptr, QString* shutDownStory = nullptr);

// The name under which the start keeps the database that the previous one
// replaces on the user's "Ja": locally the first free one of
// "Tremora_abgebrochen.gdb", "Tremora_abgebrochen_2.gdb", ... beside it,
// for a database on a server a backup "Tremora_abgebrochen.gbk" (or
// "_2.gbk", ...) in the user's folder of kept measurements. Where one of
// these names that comes before it is not a regular file, empty, and
// `refused` receives the box that says so.
QString KeptPlace(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused = nullptr);

// The command that brings a shut-down database online again (locally,
// or on the server as the README gives it).
QString OnlineCommand(const fb::ConnectionParams& database);

// The step of the program's start before the schema check (see above).
// Returns whether the start may go on and open the database; false when
// the program must end without touching it (the reason shown, also when
// the server did not answer: its error is shown as the start shows it).
bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database);

// For tests: runs after the server's replace of a put-back has ended by
// the service's own account, before the database it left is looked at (a
// test shuts the database down there, as a replace that broke off without
// saying so leaves it); none ends that.
void AfterServerPutBackForTests(std::function<void()> hook);
// Runs that hook, where a test set one (also after the put-back of a
// restore that failed in its replace).
void AfterServerPutBack();

} // namespace t6
