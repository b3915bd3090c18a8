#include "private_dir.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {
namespace {

bool RemoveAllAt(int dirfd)
{
    DIR* d = fdopendir(dirfd);
    if (!d) {
        ::close(dirfd);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !RemoveAllAt(sub)) {
                ok = false;
                continue;
            }
            if (unlinkat(dirfd, name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (unlinkat(dirfd, name, 0) != 0) {
            ok = false;
        }
    }
    closedir(d);  // closes dirfd
    return ok;
}

}  // namespace

bool MakePrivatePath(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString p = target; !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& m : missing) {
        const QByteArray b = QFile::encodeName(m);
        if (::mkdir(b.constData(), 0700) == 0) {
            // mkdir's mode passes through the umask, which may take more.
            ::chmod(b.constData(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return QFileInfo(target).isDir();
}

QString EnsurePrivateDir(const QString& path, QString* error)
{
    const QByteArray p = QFile::encodeName(QDir::cleanPath(path));
    MakePrivatePath(QFileInfo(QString::fromLocal8Bit(p)).path());
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(path);
        return {};
    }
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("Der Ordner %1 ist kein eigener Ordner des Benutzers.").arg(path);
        return {};
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("Die Rechte des Ordners %1 können nicht gesetzt werden.").arg(path);
        return {};
    }
    return QString::fromLocal8Bit(p);
}

bool EmptyDirNoFollow(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    return RemoveAllAt(fd);
}

bool RemoveDirNoFollowAt(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = RemoveAllAt(fd);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && emptied;
}

QString SystemTempPath()
{
    // QDir::tempPath() is the canonical TMPDIR, which is empty when TMPDIR
    // names nothing: the private folder would then land at the root.
    const QString path = QDir::tempPath();
    if (!path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir())
        return path;
    return QStringLiteral("/tmp");
}

QString DefaultPrivateTempDir(const QString& programName)
{
    return SystemTempPath() + QLatin1Char('/') + programName + QLatin1Char('-') + QString::number(::getuid());
}

QString UsePrivateEngineLockDir(QString* error)
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return qEnvironmentVariable("FIREBIRD_LOCK");
    QString dir;
    // The runtime folder counts only when it is the user's own and closed to
    // others, as it should be.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime.startsWith('/') && ::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0)
        dir = EnsurePrivateDir(QFile::decodeName(runtime) + QStringLiteral("/firebird"));
    QString why;
    if (dir.isEmpty())
        dir = EnsurePrivateDir(DefaultPrivateTempDir(QStringLiteral("firebird")), &why);
    if (dir.isEmpty()) {
        if (error)
            *error = why;
        else
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return {};
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    return dir;
}

}  // namespace t6
