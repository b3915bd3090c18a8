#pragma once
// While a local restore has the database closed, no other program can
// write into it: the restoring process holds an exclusive lock of the
// database file, which every engine honours that opens it (a second start
// of the program, the engine's own tools): they are refused at once, and
// nobody goes on writing into the old file once the restored one has
// taken its name.
//
// Beside the restore's marker (see half_restore.h) every restore, local or
// on a server, holds a lock of ".tremora-restore-running" for as long as it
// lasts, so that a second start of the program on this workstation can say
// why it has to wait rather than show the engine's refusal, and leaves the
// marker of the running restore alone. Both locks end with the process
// that holds them: a restore that was killed blocks nobody.
//
// The restore's own files (the marker, ".tremora-restore-running",
// ".tremora-restore-look" and the names under which a start keeps a
// database it replaces) are opened or looked at here only: never waiting
// on what lies there (a pipe nobody writes to), never following a link.
// What is not a regular file is none of the program's: it is refused in
// one box that names it and says what to do, and nothing is done with it.
#include <QString>

#include "core/data/folders.h"
#include "platform/firebird/database.h"

namespace t6 {

// An exclusive lock of a whole file, held until destroyed or released.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file (which must exist) and locks it without waiting;
    // false when another holds a lock of it (`error` then empty) or it
    // cannot be opened or locked (the reason in `error`).
    bool Take(const QString& path, QString* error = nullptr);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Where the restore marker of `database` lies (see half_restore.h): beside
// a local database, in the user's folder of kept measurements for a
// database on a server. The restore's other files lie beside it.
QString RestoreMarkerFile(const DataFolders& folders, const fb::ConnectionParams& database);

// Which of the restore's own files a name is, and who refuses it.
enum class RestoreFile {
    Marker, // ".tremora-restore"
    Running, // ".tremora-restore-running"
    Look, // ".tremora-restore-look"
    Kept, // "Tremora_abgebrochen.gdb", "Tremora_abgebrochen_2.gdb", ... (".gbk" from a server)
};
enum class RefusedIn {
    Start, // the program's start ends
    Restore, // the restore is not run
};

// Opens one of the restore's own files with `flags` (O_CREAT makes it
// 0600) without waiting and without following a link. A regular file gives
// its descriptor, closed on exec and in blocking mode. Where something else
// lies at `path` (a folder, a pipe, a socket, a device, a link), -1 and
// `*refused` receives the text of the one box that says so; any other
// failure gives -1 with errno and `*refused` empty.
int OpenRestoreFile(const QString& path, int flags, RestoreFile role, RefusedIn in, QString* refused);

// The same judgement for a name that is looked at without opening it: the
// box's text where something other than a regular file lies at `path`,
// else empty. `present` receives whether anything lies there.
QString NotARestoreFile(const QString& path, RestoreFile role, RefusedIn in, bool* present = nullptr);

// Says to other starts of the program on this workstation that a restore
// of a database runs, for as long as it lives.
class RestoreRunning {
public:
    RestoreRunning() = default;
    ~RestoreRunning(); // removes the file, then ends the lock
    RestoreRunning(const RestoreRunning&) = delete;
    RestoreRunning& operator=(const RestoreRunning&) = delete;

    // Looks at the marker's place and takes the lock beside it. False
    // with the box's text in `refused` where either is not a regular file
    // or another restore of the database holds the lock; nothing is done
    // then. Where the file cannot be made, true without a lock (the
    // marker cannot be written there either, which the restore says).
    bool Take(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused);

private:
    QString path_;
    int fd_ = -1;
};

// One start of the program at a time looks at a broken-off restore and
// puts the previous database back: the lock of ".tremora-restore-look" in
// the marker's folder, held while this lives (and ended with the process).
class RestoreLookLock {
public:
    RestoreLookLock() = default;
    ~RestoreLookLock();
    RestoreLookLock(const RestoreLookLock&) = delete;
    RestoreLookLock& operator=(const RestoreLookLock&) = delete;

    // Locks, waiting up to `waitMs` while another start holds the lock;
    // false when it is held still, or (with the box's text in `refused`)
    // when what lies there is not a regular file. Where the file cannot be
    // made (a folder that cannot be written), nothing can be kept or put
    // back there either: true without a lock.
    bool Take(const QString& folder, int waitMs, QString* refused);

private:
    int fd_ = -1;
};

// True while a restore of `database` runs on this workstation (in another
// window or process). Where ".tremora-restore-running" is not a regular
// file, false, and `refused` receives what the start says before it ends.
bool RestoreRunsFor(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused = nullptr);

// What a start of the program is told while another restores the database.
QString RestoreRunningText(const QString& databaseFile);

} // namespace t6
