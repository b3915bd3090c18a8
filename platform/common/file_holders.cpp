/*
 * Finds which processes hold a file open by scanning Linux /proc. Each numeric entry of
 * /proc/<pid>/fd is stat'ed and compared with the file's own stat by device and inode, so an open
 * through another path or a hard link still matches. HoldersOfFile walks every process but this
 * one, names each with ProgramOf and sorts by pid; HoldersText turns that list into German message
 * text. A process whose fd folder cannot be opened counts as not holding the file.
 */
#include "platform/common/file_holders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

// A number-only entry of a /proc folder, else -1.
long NumberOf(const char* name)
{
    char* end = nullptr;
    const long n = std::strtol(name, &end, 10);
    // Examples: "12" gives 12, while "self", "12a" and "" give -1 because parsing stops early or
    // consumes nothing.
    return end != name && *end == '\0' && n >= 0 ? n : -1;
}

bool HoldsFile(long pid, const struct stat& wanted)
{
    const QByteArray folder = QByteArray("/proc/") + QByteArray::number(qlonglong(pid)) + "/fd";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (NumberOf(e->d_name) < 0)
            continue;
        struct stat st { };
        // stat follows the descriptor's link to the open file itself; a descriptor closed in the
        // meantime fails stat and is skipped.
        if (::stat((folder + '/' + e->d_name).constData(), &st) == 0 && st.st_dev == wanted.st_dev
            && st.st_ino == wanted.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString ProgramOf(long pid)
{
    const QByteArray proc = QByteArray("/proc/") + QByteArray::number(qlonglong(pid));
    char target[4096];
    // readlink does not add a terminator, so only the n bytes it returns are used.
    const ssize_t n = ::readlink((proc + "/exe").constData(), target, sizeof target - 1);
    if (n > 0) {
        QString exe = QFile::decodeName(QByteArray(target, int(n)));
        // A program file replaced since it started.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        const QString name = QFileInfo(exe).fileName();
        if (!name.isEmpty())
            return name;
    }
    // When the exe link cannot be read (typically another user's process), the short name in comm
    // is used; trimmed() removes its trailing newline.
    QFile comm(QFile::decodeName(proc + "/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

} // namespace

bool HeldByThisProcess(const QString& path)
{
    struct stat wanted { };
    return ::stat(QFile::encodeName(path).constData(), &wanted) == 0 && HoldsFile(long(::getpid()), wanted);
}

std::vector<FileHolder> HoldersOfFile(const QString& path)
{
    std::vector<FileHolder> out;
    struct stat wanted { };
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return out;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    const long self = long(::getpid());
    while (const dirent* e = ::readdir(proc)) {
        const long pid = NumberOf(e->d_name);
        // pid <= 0 also drops every non-numeric /proc entry, since NumberOf returns -1 for them.
        if (pid <= 0 || pid == self || !HoldsFile(pid, wanted))
            continue;
        FileHolder h;
        h.pid = pid;
        h.program = ProgramOf(pid);
        out.push_back(h);
    }
    ::closedir(proc);
    std::sort(out.begin(), out.end(), [](const FileHolder& a, const FileHolder& b) { return a.pid < b.pid; });
    return out;
}

QString HoldersText(const std::vector<FileHolder>& holders)
{
    QStringList parts;
    for (const FileHolder& h : holders)
        parts << QCoreApplication::translate("FileHolders", "%1 (Prozess %2)")
                     .arg(h.program.isEmpty() ? QCoreApplication::translate("FileHolders", "ein Programm") : h.program)
                     .arg(h.pid);
    // No holders gives an empty string and one gives "a (Prozess 42)"; three give "a (Prozess 1),
    // b (Prozess 2) und c (Prozess 3)".
    if (parts.size() < 2)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QCoreApplication::translate("FileHolders", " und ") + last;
}

} // namespace t6
