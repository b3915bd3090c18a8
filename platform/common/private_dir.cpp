/*
 * Creates and checks folders that only the current user may use, and removes folder trees without
 * following symbolic links. EnsurePrivateDir first makes missing parents through MakePrivatePath,
 * then creates or inspects the folder itself. On failure it fills a PrivateDirProblem, which Text
 * joins into one message. Both removal functions rest on RemoveAllAt, which names each entry
 * relative to an already open directory descriptor. UsePrivateEngineLockDir picks the engine's
 * lock folder through EnsurePrivateDir and records it in FIREBIRD_LOCK.
 */
#include "private_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"

namespace t6 {
namespace {

// Shares the context of the QT_TRANSLATE_NOOP markers below, so the marked texts are translated
// here, when shown.
QString Tr(const char* text)
{
    return QCoreApplication::translate("PrivateFolder", text);
}

// Takes ownership of dirfd: it is closed on every path, by close when fdopendir fails and by
// closedir otherwise. A failing entry makes the result false but the walk goes on, so as much as
// possible is removed.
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
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so it goes to the plain unlinkat below and
        // its target is never entered.
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry became a link since fstatat; on success
            // the recursive call owns sub and closes it.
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
    // Walks up until a path exists or the root is reached: for /a/b/c with only /a present,
    // missing holds /a/b then /a/b/c, created in that order.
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
            // Only an error other than EEXIST stops the loop; a folder that appeared meanwhile is
            // accepted, and the closing isDir check decides the result.
            return false;
        }
    }
    return QFileInfo(target).isDir();
}

QString PrivateDirProblem::Text(const QString& consequence) const
{
    // happened is kept even when empty, while an empty consequence or remedy is left out, so no
    // double blank appears.
    QStringList parts { happened };
    if (!consequence.isEmpty())
        parts << consequence;
    if (!remedy.isEmpty())
        parts << remedy;
    return parts.join(QLatin1Char(' '));
}

QString EnsurePrivateDir(const QString& path, PrivateDirProblem* problem)
{
    const QByteArray p = QFile::encodeName(QDir::cleanPath(path));
    const QString shown = QuotedPath(QString::fromLocal8Bit(p));
    const QString parent = QuotedPath(QFileInfo(QString::fromLocal8Bit(p)).path());
    const auto fail = [&](const QString& happened, const QString& remedy) {
        if (problem)
            *problem = PrivateDirProblem { happened, remedy };
        return QString();
    };
    // Parents are made first, each with mode 0700, so that the mkdir of the folder itself can
    // succeed.
    MakePrivatePath(QFileInfo(QString::fromLocal8Bit(p)).path());
    // EEXIST falls through to the checks below, which then judge the entry that already exists.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        const int err = errno;
        const char* remedy = QT_TRANSLATE_NOOP("PrivateFolder",
            "Sorgen Sie dafür, dass Ihr Benutzerkonto im Ordner %1 schreiben darf, oder wenden Sie sich an Ihren "
            "Systembetreuer.");
        // The remedy follows the cause: a full disk or quota asks for space, and a missing or
        // non-folder parent asks for the parent. Anything else asks for write permission in the
        // parent.
        if (err == ENOSPC || err == EDQUOT)
            remedy = QT_TRANSLATE_NOOP("PrivateFolder",
                "Schaffen Sie Platz auf dem Datenträger des Ordners %1, oder wenden Sie sich an Ihren Systembetreuer.");
        else if (err == ENOENT || err == ENOTDIR)
            remedy = QT_TRANSLATE_NOOP("PrivateFolder",
                "Sorgen Sie dafür, dass der Ordner %1 besteht, oder wenden Sie sich an Ihren Systembetreuer.");
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder", "Der Ordner %1 kann nicht angelegt werden: %2"))
                        .arg(shown, SystemReason(err)),
            Tr(remedy).arg(parent));
    }
    struct stat st;
    // lstat, not stat, so a link at the path is judged as a link and not as its target.
    if (::lstat(p.constData(), &st) != 0) {
        const int err = errno;
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder", "Der Ordner %1 kann nicht geprüft werden: %2"))
                        .arg(shown, SystemReason(err)),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder", "Wenden Sie sich an Ihren Systembetreuer.")));
    }
    if (S_ISREG(st.st_mode))
        return fail(NotAFolderText(QString::fromLocal8Bit(p)),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                   "Benennen Sie diese Datei um oder verschieben Sie sie; der Ordner wird dann beim nächsten Mal "
                   "angelegt.")));
    if (S_ISLNK(st.st_mode))
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                           "Der Ordner %1 ist eine Verknüpfung auf einen anderen Ort; die Dateien darin könnten "
                           "dort andere Benutzer lesen, deshalb wird er nicht benutzt."))
                        .arg(shown),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                   "Entfernen Sie die Verknüpfung; der Ordner wird dann beim nächsten Mal als Ihr eigener angelegt.")));
    if (!S_ISDIR(st.st_mode))
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder", "An der Stelle des Ordners %1 liegt kein Ordner.")).arg(shown),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                   "Entfernen Sie, was dort liegt; der Ordner wird dann beim nächsten Mal angelegt.")));
    if (st.st_uid != ::getuid())
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                           "Der Ordner %1 gehört einem anderen Benutzer; die Dateien darin könnte dieser lesen, "
                           "deshalb wird er nicht benutzt."))
                        .arg(shown),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                   "Lassen Sie den Ordner von seinem Besitzer oder Ihrem Systembetreuer entfernen; er wird dann beim "
                   "nächsten Mal als Ihr eigener angelegt.")));
    // chmod runs only when group or others hold any bit: an own folder with 0755 becomes 0700,
    // while one with 0700 is left untouched.
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        const int err = errno;
        return fail(Tr(QT_TRANSLATE_NOOP("PrivateFolder",
                           "Der Ordner %1 kann nicht für andere Benutzer gesperrt werden: %2"))
                        .arg(shown, SystemReason(err)),
            Tr(QT_TRANSLATE_NOOP("PrivateFolder", "Wenden Sie sich an Ihren Systembetreuer.")));
    }
    return QString::fromLocal8Bit(p);
}

QString EnsurePrivateDir(const QString& path, QString* error)
{
    PrivateDirProblem problem;
    const QString dir = EnsurePrivateDir(path, &problem);
    if (dir.isEmpty() && error)
        *error = problem.Text();
    return dir;
}

bool EmptyDirNoFollow(const QString& dir)
{
    // O_NOFOLLOW applies to dir itself too: a link there makes the open fail, and nothing is
    // removed.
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
    // The folder is unlinked even after a partial emptying; true needs both steps to succeed.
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
    // A non-empty FIREBIRD_LOCK is returned as it is, without the checks below; an empty one
    // counts as unset.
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
    // Only the fallback's problem is collected; a failure with the runtime folder above stays
    // silent and leads here.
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
    // Set in this process's environment, so the engine and later calls of this function find the
    // chosen folder.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    return dir;
}

}  // namespace t6
