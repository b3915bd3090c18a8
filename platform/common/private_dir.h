#pragma once
#include <QString>

namespace t6 {

// Why a folder private to the user cannot be used, in the parts of a box:
// what happened and why (the system's reason in German), and what to do.
// The caller says between them what was not done.
struct PrivateDirProblem {
    QString happened;
    QString remedy;
    // The box: what happened, then `consequence` (what was not done), then
    // what to do.
    QString Text(const QString& consequence = {}) const;
};

// Creates (if needed) a folder private to the user: mode 0700, owned by the
// user, not a symbolic link. Returns an empty string and describes the
// problem when the folder cannot be created or the path exists but is not
// such a folder (a file, a link, another user's folder).
QString EnsurePrivateDir(const QString& path, PrivateDirProblem* problem);
// The same with the problem as one text (what happened, what to do).
QString EnsurePrivateDir(const QString& path, QString* error = nullptr);

// Creates every missing folder of path with mode 0700, whatever the umask;
// folders that exist already are left as they are. True when path is a
// folder afterwards.
bool MakePrivatePath(const QString& path);

// Removes everything inside dir without following symbolic links (a link is
// removed, never what it points to). The folder itself stays.
bool EmptyDirNoFollow(const QString& dir);

// Removes the folder `name` in the open folder `parentFd` with everything
// inside, as EmptyDirNoFollow does; a link named `name` is left alone.
bool RemoveDirNoFollowAt(int parentFd, const char* name);

// The system's temporary folder: QDir::tempPath(), or /tmp when that names
// no existing folder (a TMPDIR that does not exist).
QString SystemTempPath();

// The program's temporary folder below the system's temporary folder:
// programName + "-" + the user's id.
QString DefaultPrivateTempDir(const QString& programName);

// The folder of the embedded database engine's lock files. FIREBIRD_LOCK
// when it is set; otherwise a folder private to the user, made and checked
// as EnsurePrivateDir does: "firebird" in $XDG_RUNTIME_DIR when that is the
// user's own private folder, else DefaultPrivateTempDir("firebird"). It is
// put into FIREBIRD_LOCK, which the engine reads when it is first used, so
// one user's engine (or a stuck process) never blocks another user's: call
// this first in main(). Without such a folder FIREBIRD_LOCK stays unset,
// the result is empty and error says why (without error: standard error).
QString UsePrivateEngineLockDir(QString* error = nullptr);

}  // namespace t6
