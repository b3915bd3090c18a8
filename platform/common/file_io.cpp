/*
 * Turns system error numbers into German texts for the user's boxes and wraps the low-level file
 * calls used by code that writes files itself: complete writes, fsync of files and folders, early
 * writeback and an exclusive rename. PathErrorText improves on SystemReason by probing the folders
 * above a path with stat and access, so that it can name the folder or file concerned. Every text
 * ends with the system's own words, added through WithWords. RenameNoReplace tries the renameat2
 * flag, then link and unlink, then an exclusive placeholder file; it moves on to the next way only
 * when the file system refuses the current one as unsupported, and a test switch can choose the
 * way it starts with. The write helpers leave errno set on failure, so that callers can pass it to
 * these texts.
 */
#include "platform/common/file_io.h"
#include "platform/common/path_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

QString Tr(const char* text)
{
    // The context "SystemErrors" must match the one given to each QT_TRANSLATE_NOOP, or the
    // translations are not found.
    return QCoreApplication::translate("SystemErrors", text);
}

QString WithWords(const QString& reason, int err)
{
    return reason + QStringLiteral(" (System: %1)").arg(SystemWords(err));
}

// The folders above `path`, from the root down (the path itself not).
QStringList FoldersAbove(const QString& path)
{
    QStringList out;
    QString folder = QFileInfo(path).absolutePath();
    // For "/a/b/c.txt" this yields "/", "/a", "/a/b": root first, so a search over the list finds
    // the highest folder on the path that fails.
    for (;;) {
        out.prepend(folder);
        const QString up = QFileInfo(folder).absolutePath();
        // The absolute path of the root is the root itself, which ends the walk.
        if (up == folder || up.isEmpty())
            break;
        folder = up;
    }
    return out;
}

enum class Is { Missing, Folder, Other };

Is Kind(const QString& path)
{
    struct stat st { };
    // Any failure of stat, not only a missing entry, reads as Missing; stat follows symbolic
    // links.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Is::Missing;
    return S_ISDIR(st.st_mode) ? Is::Folder : Is::Other;
}

} // namespace

QString QuotedPath(const QString& path)
{
    return QStringLiteral("„%1“").arg(QDir::toNativeSeparators(path));
}

QString NotAFolderText(const QString& folder)
{
    return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Ordner %1 ist kein Ordner, sondern eine Datei."))
        .arg(QuotedPath(folder));
}

// EFBIG counts as well, because a file too large for the disk also needs more room to be written.
bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

QString SystemReason(int err)
{
    switch (err) {
    case ENOSPC:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Datenträger ist voll."));
    case EDQUOT:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Ihr Speicherkontingent auf dem Datenträger ist erschöpft."));
    case EFBIG:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei ist zu groß für den Datenträger."));
    case EACCES:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Es fehlt die Berechtigung dafür."));
    case EPERM:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Das System erlaubt diesen Vorgang nicht."));
    case EROFS:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Datenträger ist schreibgeschützt."));
    case ENOENT:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei oder der Ordner existiert nicht."));
    case ENOTDIR:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Ein Teil des Pfads ist kein Ordner, sondern eine Datei."));
    case EISDIR:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "An dieser Stelle liegt ein Ordner, keine Datei."));
    case EEXIST:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Eine Datei dieses Namens gibt es bereits."));
    case ENOTEMPTY:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Ordner ist nicht leer."));
    case ENAMETOOLONG:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Dateiname ist zu lang."));
    case ELOOP:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Pfad enthält zu viele Verknüpfungen."));
    case EXDEV:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei liegt auf einem anderen Datenträger."));
    case EIO:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Datenträger meldet einen Lese- oder Schreibfehler."));
    case EMFILE:
    case ENFILE:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Es sind zu viele Dateien geöffnet."));
    case ENOMEM:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Arbeitsspeicher reicht nicht aus."));
    case EAGAIN:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors",
            "Das System hat dafür zurzeit keine Mittel frei (zu viele laufende Programme oder Threads)."));
    case EBUSY:
    case ETXTBSY:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei wird gerade von einem anderen Programm benutzt."));
    case EINTR:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Vorgang wurde unterbrochen."));
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Netzwerkordner ist nicht erreichbar."));
    case ENODEV:
    case ENXIO:
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Das Gerät ist nicht vorhanden."));
    default:
        // An unknown number is shown only by its number; WithWords still adds the system's words
        // after it.
        return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Das System meldet den Fehler Nr. %1.")).arg(err);
    }
}

QString SystemWords(int err)
{
    // fromLocal8Bit decodes the text in the locale's encoding, since strerror returns it that way.
    return QString::fromLocal8Bit(std::strerror(err));
}

QString SystemText(int err)
{
    return WithWords(SystemReason(err), err);
}

QString PathErrorText(const QString& path, int err, bool writing)
{
    // The path is made absolute first, so that FoldersAbove and the messages name full paths even
    // for a relative input.
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    const QStringList above = FoldersAbove(target);
    QString reason;
    switch (err) {
    case ENOTDIR:
        // Names the first folder part that exists but is not a folder; when none is found, the
        // generic reason is used.
        for (const QString& f : above)
            if (Kind(f) == Is::Other) {
                reason = NotAFolderText(f);
                break;
            }
        break;
    case ENOENT:
        // For "/a/b/c.txt" with "/a" missing, the message names "/a", not "/a/b", because the list
        // runs from the root down. When every folder exists, the file itself is named.
        for (const QString& f : above)
            if (Kind(f) == Is::Missing) {
                reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Ordner %1 existiert nicht.")).arg(QuotedPath(f));
                break;
            }
        if (reason.isEmpty())
            reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei %1 existiert nicht.")).arg(QuotedPath(target));
        break;
    case EACCES:
    case EPERM:
        // A folder on the way that may not be entered, else the file or its
        // folder.
        for (const QString& f : above)
            if (::access(QFile::encodeName(f).constData(), X_OK) != 0) {
                reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Kein Zugriff auf den Ordner %1.")).arg(QuotedPath(f));
                break;
            }
        if (!reason.isEmpty())
            break;
        // A read is blamed on the file. A write is blamed on an existing file that cannot be
        // written; otherwise it is blamed on the folder, where the file would be created.
        if (!writing)
            reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Kein Leserecht für %1.")).arg(QuotedPath(target));
        else if (Kind(target) != Is::Missing && ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Kein Schreibrecht für die Datei %1.")).arg(QuotedPath(target));
        else
            reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Kein Schreibrecht für den Ordner %1.")).arg(QuotedPath(folder));
        break;
    case EROFS:
        reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Datenträger des Ordners %1 ist schreibgeschützt."))
                     .arg(QuotedPath(folder));
        break;
    case ENOSPC:
        reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Datenträger ist voll (Ordner %1).")).arg(QuotedPath(folder));
        break;
    case EDQUOT:
        reason = Tr(
            QT_TRANSLATE_NOOP("SystemErrors", "Ihr Speicherkontingent auf dem Datenträger ist erschöpft (Ordner %1)."))
                     .arg(QuotedPath(folder));
        break;
    case EISDIR:
        reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "%1 ist ein Ordner, keine Datei.")).arg(QuotedPath(target));
        break;
    case ENAMETOOLONG:
        reason = Tr(QT_TRANSLATE_NOOP("SystemErrors", "Der Pfad %1 ist zu lang.")).arg(QuotedPath(target));
        break;
    default:
        break;
    }
    // Cases that found nothing specific, including the default case, fall back to the reason for
    // the error number alone.
    return WithWords(reason.isEmpty() ? SystemReason(err) : reason, err);
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), std::size_t(bytes.size()));
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        // An interrupted write is retried from the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write of zero bytes would loop forever, so it ends the loop with EIO, and errno is set
        // for the caller.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

namespace {

bool Sync(const QString& path, int flags)
{
    // A read-only descriptor is enough for fsync; `flags` adds O_DIRECTORY for folders. An open
    // failure returns false with the errno of open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool FlushToDisk(const QString& file)
{
    return Sync(file, 0);
}

void StartWriteback(const QString& file)
{
    // O_NOFOLLOW keeps a symbolic link at this name from being opened. Every failure is ignored,
    // since this only hurries the writeback.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

void SyncFolder(const QString& folder)
{
    // The result is ignored.
    Sync(folder, O_DIRECTORY);
}

namespace {
// Atomic, so that a test can change the way while other threads rename. It starts at Flag, which
// takes the full chain.
std::atomic<int> g_renameWayForTests { int(ExclusiveRename::Flag) };

// The file system refuses to make a second link to a file (a share, FAT).
bool LinksRefused(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}
} // namespace

void RenameNoReplaceFromForTests(ExclusiveRename way)
{
    g_renameWayForTests = int(way);
}

bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // Read once, so that one call follows a single consistent starting way.
    const int way = g_renameWayForTests.load();
    if (way == int(ExclusiveRename::Flag)) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL and ENOSYS mean the flag is unsupported. Any other error, EEXIST among them, ends
        // the call with errno kept.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
    }
    // A file system without the flag: a second link is made exclusively.
    if (way <= int(ExclusiveRename::Link)) {
        // link fails with EEXIST when the name is taken, which makes this step exclusive too.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        if (!LinksRefused(errno))
            return false;
    }
    // Nor links: the name is taken exclusively by an empty file of ours,
    // which the rename then replaces; nothing another process put there
    // is ever replaced.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat own { };
    // The device and inode are recorded, so that the cleanup below removes only this placeholder.
    const bool known = ::fstat(fd, &own) == 0;
    ::close(fd);
    // rename replaces the placeholder, and it does so in one step.
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    const int err = errno;
    struct stat now { };
    // lstat does not follow a link put there since. A name now held by another file is left alone.
    if (known && ::lstat(target.constData(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino)
        ::unlink(target.constData());
    // The errno of the failed rename is restored, because lstat or unlink may have overwritten it.
    errno = err;
    return false;
}

QString FileNotWrittenText(const QString& path, int err)
{
    // PathErrorText runs with `writing` true, so that a missing right is blamed on the file or its
    // folder as for a write.
    return Tr(QT_TRANSLATE_NOOP("SystemErrors", "Die Datei %1 kann nicht geschrieben werden.")).arg(QuotedPath(path))
        + QLatin1Char('\n') + PathErrorText(path, err);
}

} // namespace t6
