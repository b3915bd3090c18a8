#pragma once
#include <QString>

namespace t6 {

// Creates (if needed) a folder private to the user: mode 0700, owned by the
// user, not a symbolic link. Returns an empty string and sets error when the
// path exists but is not such a folder.
QString EnsurePrivateDir(const QString& path, QString* error = nullptr);

// Removes everything inside dir without following symbolic links (a link is
// removed, never what it points to). The folder itself stays.
bool EmptyDirNoFollow(const QString& dir);

// The program's temporary folder below the user's temporary directory.
QString DefaultPrivateTempDir(const QString& programName);

}  // namespace t6
