#pragma once
// While a local restore has the database closed, no other program can
// write into it: the restoring process holds an exclusive lock of the
// database file, which every engine honours that opens it (a second start
// of the program, the engine's own tools): they are refused at once, and
// nobody goes on writing into the old file once the restored one has
// taken its name.
//
// Beside it the restore holds a lock of ".tremora-restore-running" in the
// database's folder for as long as it lasts, so that a second start of the
// program can say why it has to wait rather than show the engine's refusal.
// Both locks end with the process that holds them: a restore that was
// killed blocks nobody.
#include <QString>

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

// Says to other starts of the program that a local restore of the
// database `databaseFile` runs, for as long as it lives.
class RestoreRunning {
public:
    explicit RestoreRunning(const QString& databaseFile);
    ~RestoreRunning(); // removes the file, then ends the lock
    RestoreRunning(const RestoreRunning&) = delete;
    RestoreRunning& operator=(const RestoreRunning&) = delete;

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
    // false when it is held still. Where the file cannot be made (a folder
    // that cannot be written), nothing can be kept or put back there
    // either: true without a lock.
    bool Take(const QString& folder, int waitMs);

private:
    int fd_ = -1;
};

// True when another process runs a local restore of `databaseFile`. Where
// ".tremora-restore-running" is not a regular file (a pipe would hold the
// start), false, and `refused` receives what the start says before it
// ends.
bool LocalRestoreRunning(const QString& databaseFile, QString* refused = nullptr);

// What a start of the program is told while another restores the database.
QString RestoreRunningText(const QString& databaseFile);

} // namespace t6
