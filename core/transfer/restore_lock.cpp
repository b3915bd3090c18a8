#include "core/transfer/restore_lock.h"

#include "platform/common/file_io.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

constexpr char kRunningFile[] = ".tremora-restore-running";
constexpr char kLookFile[] = ".tremora-restore-look";

QString RunningFileOf(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absolutePath() + QLatin1Char('/') + QLatin1String(kRunningFile);
}

QString NotARunningFileText(const QString& path)
{
    return QStringLiteral("%1 ist keine gewöhnliche Datei (etwa eine Pipe, ein Gerät oder ein Verweis). Dort legt "
                          "Tremora 6 nur während einer Wiederherstellung eine eigene Datei an; was dort liegt, "
                          "stammt nicht von Tremora 6. Tremora 6 wird beendet; an der Datenbank wird nichts "
                          "verändert.\n\nEntfernen Sie %1 und starten Sie Tremora 6 dann erneut.")
        .arg(path);
}

} // namespace

FileLock::~FileLock()
{
    Release();
}

bool FileLock::Take(const QString& path, QString* error)
{
    Release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = SystemText();
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (error)
            *error = errno == EWOULDBLOCK ? QString() : SystemText();
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FileLock::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

RestoreRunning::RestoreRunning(const QString& databaseFile)
    : path_(RunningFileOf(databaseFile))
{
    // Without it only the engine's own refusal tells a second start.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RestoreRunning::~RestoreRunning()
{
    if (fd_ < 0)
        return;
    // Removed while locked: a start that opened it before sees the lock
    // end, one that comes later finds no file.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

RestoreLookLock::~RestoreLookLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RestoreLookLock::Take(const QString& folder, int waitMs)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kLookFile);
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return true;
        }
        if (waited.elapsed() >= waitMs) {
            ::close(fd);
            return false;
        }
        QThread::msleep(100);
    }
    fd_ = fd;
    return true;
}

bool LocalRestoreRunning(const QString& databaseFile, QString* refused)
{
    const QString path = RunningFileOf(databaseFile);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A link there is none of ours either.
        if (errno == ELOOP && refused)
            *refused = NotARunningFileText(path);
        return false;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (refused)
            *refused = NotARunningFileText(path);
        return false;
    }
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

QString RestoreRunningText(const QString& databaseFile)
{
    return QStringLiteral("Tremora 6 stellt die Datenbank %1 gerade in einem anderen Fenster aus einer "
                          "Datensicherung wieder her. Solange das dauert, kann kein zweites Tremora 6 mit ihr "
                          "arbeiten; dieses wird deshalb beendet.\n\nIhre Daten sind sicher: an der Datenbank wurde "
                          "hier nichts verändert.\n\nBitte starten Sie Tremora 6 erneut, wenn die Wiederherstellung "
                          "beendet ist.")
        .arg(databaseFile);
}

} // namespace t6
