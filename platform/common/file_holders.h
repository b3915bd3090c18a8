#pragma once
// Which programs hold a file open, as /proc tells it.
#include <QString>
#include <QStringList>

namespace t6 {

// The names of the other processes that have `path` (the file as it lies
// on disk now) open, each once, in the order found; empty when none does
// or /proc does not tell (processes of other users are not readable).
QStringList HoldersOfFile(const QString& path);

} // namespace t6
