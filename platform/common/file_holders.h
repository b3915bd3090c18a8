#pragma once
// Which other programs hold a file open, as far as the system tells: the
// open descriptors of this user's processes (/proc/<pid>/fd). Processes of
// other users are not readable and are not listed.
#include <QString>

#include <vector>

namespace t6 {

struct FileHolder {
    long pid = 0;
    QString program; // the program file's name ("isql-fb"), else the process name
};

// The processes other than this one that hold `path` open (the file as it
// lies on disk now), in the order of their process numbers.
std::vector<FileHolder> HoldersOfFile(const QString& path);

// True when this process holds `path` open as it lies on disk now (false
// for a file that was removed or renamed away since it was opened).
bool HeldByThisProcess(const QString& path);

// "isql-fb (Prozess 4711)", several joined by ", " and "und"; empty for none.
QString HoldersText(const std::vector<FileHolder>& holders);

} // namespace t6
