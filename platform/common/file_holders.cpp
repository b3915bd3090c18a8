#include "platform/common/file_holders.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

// A number of /proc's (a process id, a descriptor), or -1.
long NumberOf(const char* name)
{
    char* end = nullptr;
    const long n = std::strtol(name, &end, 10);
    return end != name && *end == '\0' ? n : -1;
}

bool HoldsFile(long pid, const struct stat& wanted)
{
    const QByteArray fds = "/proc/" + QByteArray::number(qlonglong(pid)) + "/fd";
    DIR* dir = ::opendir(fds.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (NumberOf(e->d_name) < 0)
            continue;
        struct stat st { };
        if (::stat((fds + '/' + e->d_name).constData(), &st) == 0 && st.st_dev == wanted.st_dev
            && st.st_ino == wanted.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

QStringList HoldersOfFile(const QString& path)
{
    struct stat wanted { };
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return {};
    QStringList names;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    const long self = long(::getpid());
    while (const dirent* e = ::readdir(proc)) {
        const long pid = NumberOf(e->d_name);
        if (pid <= 0 || pid == self || !HoldsFile(pid, wanted))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
        const QString shown = name.isEmpty() ? QStringLiteral("Prozess %1").arg(pid) : name;
        if (!names.contains(shown))
            names << shown;
    }
    ::closedir(proc);
    return names;
}

} // namespace t6
