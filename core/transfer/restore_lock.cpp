/*
 * Keeps a restore of a database from overlapping another restore, or a start, through files that
 * lie in the folder of the database's marker. RestoreRunning holds a write lock on a running file
 * for the restore's lifetime, and RestoreRunsFor only tests that lock. RestoreLookLock holds a
 * flock on a look file, so that one start at a time checks an aborted restore. All of these files
 * are opened through OpenRestoreFile, which refuses anything that is not a regular file and gives
 * a German text naming its kind and role. FileLock holds an exclusive flock on any given path.
 */
#include "core/transfer/restore_lock.h"

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"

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

constexpr char kMarkerFile[] = ".tremora-restore";
constexpr char kRunningFile[] = ".tremora-restore-running";
constexpr char kLookFile[] = ".tremora-restore-look";

} // namespace

QString RestoreMarkerFile(const DataFolders& folders, const fb::ConnectionParams& database)
{
    // A remote database has no local folder, so its marker lies in the kept folder. keptDir is
    // joined to the file name without a separator. A local marker lies beside the database file.
    if (database.isRemote())
        return folders.keptDir + QLatin1String(kMarkerFile);
    return QFileInfo(database.database).absolutePath() + QLatin1Char('/') + QLatin1String(kMarkerFile);
}

namespace {

// The restore's own files of a database lie in its marker's folder.
QString RunningFileOf(const DataFolders& folders, const fb::ConnectionParams& database)
{
    // Derived from the marker's path, so the running file always lies in the same folder as the
    // marker.
    return QFileInfo(RestoreMarkerFile(folders, database)).absolutePath() + QLatin1Char('/')
        + QLatin1String(kRunningFile);
}

QString KindText(mode_t mode)
{
    // mode comes from lstat or fstat. A link is reported as a link, never as its target.
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine Pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket");
    if (S_ISLNK(mode))
        return QStringLiteral("ein Verweis (symbolischer Link)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät");
    return QStringLiteral("etwas Unbekanntes");
}

QString RoleText(RestoreFile role)
{
    switch (role) {
    case RestoreFile::Marker:
        return QStringLiteral("Unter diesem Namen schreibt Tremora 6 die Markierung einer Wiederherstellung");
    case RestoreFile::Running:
        return QStringLiteral("Unter diesem Namen zeigt Tremora 6 an, dass eine Wiederherstellung läuft");
    case RestoreFile::Look:
        return QStringLiteral("Unter diesem Namen sorgt Tremora 6 dafür, dass nur ein Start zugleich eine "
                              "abgebrochene Wiederherstellung prüft");
    case RestoreFile::Kept:
        return QStringLiteral("Unter diesem Namen bewahrt Tremora 6 die Datenbank auf, an deren Stelle es die "
                              "bisherige Datenbank zurückholt");
    }
    return {};
}

QString RefusalText(const QString& path, mode_t mode, RestoreFile role, RefusedIn in)
{
    // in chooses the consequence and the advice: Start says the program ends, and Restore says the
    // restore is not run.
    const bool start = in == RefusedIn::Start;
    return QStringLiteral("%1 ist %2, keine gewöhnliche Datei. %3; was dort liegt, stammt nicht von Tremora 6 und "
                          "wird nicht benutzt. %4\n\nEntfernen Sie %1 oder benennen Sie es um, und %5.")
        .arg(QuotedPath(path), KindText(mode), RoleText(role),
            start ? QStringLiteral("Tremora 6 wird beendet; an der Datenbank wird nichts verändert.")
                  : QStringLiteral("Die Wiederherstellung wird nicht ausgeführt; die Datenbank bleibt unverändert."),
            start ? QStringLiteral("starten Sie Tremora 6 dann erneut")
                  : QStringLiteral("versuchen Sie die Wiederherstellung dann erneut"));
}

QString AnotherRestoreText(const QString& databaseFile)
{
    return QStringLiteral("Tremora 6 stellt die Datenbank %1 gerade in einem anderen Fenster aus einer "
                          "Datensicherung wieder her. Die Wiederherstellung hier wird deshalb nicht ausgeführt; "
                          "die Datenbank bleibt unverändert.\n\nWarten Sie, bis die andere Wiederherstellung "
                          "beendet ist.")
        .arg(QuotedPath(databaseFile));
}

} // namespace

int OpenRestoreFile(const QString& path, int flags, RestoreFile role, RefusedIn in, QString* refused)
{
    if (refused)
        refused->clear();
    // What is seen to be no regular file is not opened at all (a device
    // could act on an open).
    const QString seen = NotARestoreFile(path, role, in);
    if (!seen.isEmpty()) {
        if (refused)
            *refused = seen;
        // EINVAL marks the refusal, so callers that look only at errno still see a failure.
        errno = EINVAL;
        return -1;
    }
    // Without waiting: a pipe put there since, or a device, would hold the
    // open until somebody is at its other end.
    const int fd = ::open(
        QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A link (ELOOP), a folder (EISDIR), a pipe without a reader or a
        // socket (ENXIO): said by what lies there.
        const int err = errno;
        // errno is saved across NotARestoreFile because lstat can overwrite it. The refusal text
        // is empty when the open failed for another reason, such as a missing folder or no
        // permission; then only errno tells the cause.
        const QString said = NotARestoreFile(path, role, in);
        if (refused)
            *refused = said;
        errno = err;
        return -1;
    }
    struct stat st { };
    // fstat on the opened descriptor closes the gap between the first lstat and the open. Anything
    // swapped in meanwhile is judged by what was actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (refused)
            *refused = RefusalText(path, st.st_mode, role, in);
        errno = EINVAL;
        return -1;
    }
    // Non-blocking mode was needed only for the open. It is cleared so that later reads and writes
    // behave normally.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && (status & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

QString NotARestoreFile(const QString& path, RestoreFile role, RefusedIn in, bool* present)
{
    struct stat st { };
    // lstat is used rather than stat, so a symbolic link counts as the link itself. An absent path
    // gives an empty text and sets present to false.
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (present)
        *present = there;
    return there && !S_ISREG(st.st_mode) ? RefusalText(path, st.st_mode, role, in) : QString();
}

FileLock::~FileLock()
{
    Release();
}

bool FileLock::Take(const QString& path, QString* error)
{
    // Releasing first means a second Take never holds two descriptors, and a failed Take leaves
    // nothing held.
    Release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = SystemText();
        return false;
    }
    // A lock held elsewhere gives false with an empty error, which lets callers tell "busy" from a
    // system error. The lock lasts until fd_ is closed.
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

bool RestoreRunning::Take(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused)
{
    const QString marker = RestoreMarkerFile(folders, database);
    // For a remote database, the kept folder that holds the marker is made sure to exist first.
    if (database.isRemote())
        EnsurePrivateDir(QFileInfo(marker).absolutePath());
    QString said = NotARestoreFile(marker, RestoreFile::Marker, RefusedIn::Restore);
    if (said.isEmpty()) {
        path_ = RunningFileOf(folders, database);
        // Created with mode 0600 when missing. The file stays after a refused lock; only the
        // holder removes it.
        const int fd = OpenRestoreFile(path_, O_RDWR | O_CREAT, RestoreFile::Running, RefusedIn::Restore, &said);
        // An open file description's lock: a start tests it (F_OFD_GETLK)
        // without taking it, so that its test never stands in the way of
        // a restore that begins.
        struct flock whole { };
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // l_start and l_len left at zero cover the whole file. The lock belongs to the open
        // description, not the process, so a second Take in the same process conflicts as well.
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
            fd_ = fd;
        } else if (fd >= 0) {
            const int err = errno;
            ::close(fd);
            // Without the lock only the engine's own refusal tells a
            // second start.
            if (err == EAGAIN || err == EACCES)
                said = AnotherRestoreText(database.database);
        }
    }
    if (refused)
        *refused = said;
    // Success is judged by the refusal text alone.
    return said.isEmpty();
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

bool RestoreLookLock::Take(const QString& folder, int waitMs, QString* refused)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kLookFile);
    // The first start creates the file if it is missing.
    const int fd = OpenRestoreFile(path, O_RDWR | O_CREAT, RestoreFile::Look, RefusedIn::Start, refused);
    if (fd < 0)
        return !refused || refused->isEmpty();
    QElapsedTimer waited;
    waited.start();
    // Tries every 100 ms until waitMs has passed, so waitMs 0 gives one try. An interruption is
    // retried, and any other flock error lets the start go on unlocked. A timeout gives false.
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

bool RestoreRunsFor(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused)
{
    // The file is opened read-only and without O_CREAT. A missing file means no restore is
    // running, and the test creates nothing.
    const int fd = OpenRestoreFile(
        RunningFileOf(folders, database), O_RDONLY, RestoreFile::Running, RefusedIn::Start, refused);
    if (fd < 0)
        return false;
    struct flock probe { };
    // F_OFD_GETLK reports a lock that would conflict with the probe. A read probe conflicts only
    // with a write lock, which is what RestoreRunning holds; with no such lock, l_type comes back
    // F_UNLCK.
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    // A failing fcntl counts as no restore running.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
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
        .arg(QuotedPath(databaseFile));
}

} // namespace t6
