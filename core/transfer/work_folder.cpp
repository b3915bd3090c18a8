#include "core/transfer/work_folder.h"

#include "core/transfer/backup_restore.h"
#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <vector>

namespace t6 {

namespace {

// Descriptors of the markers of the work folders that live in this
// process: a marker stays locked while its run lasts, so that the removal
// of leftovers (in this or another process) never takes a folder in use.
// A folder of work that a cancelled run left behind goes on its work's
// thread, hence the lock.
std::mutex& MarkersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::pair<QString, int>>& OpenMarkers()
{
    static std::vector<std::pair<QString, int>> markers;
    return markers;
}

int MarkerFd(const QString& folder)
{
    const std::lock_guard<std::mutex> guard(MarkersLock());
    for (const auto& [path, fd] : OpenMarkers())
        if (path == folder)
            return fd;
    return -1;
}

} // namespace

WorkFolder::WorkFolder(const QString& base, const QString& what, const QString& forFile)
    : what_(what)
{
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QByteArray name = QFile::encodeName(folder + QLatin1String(kWorkFolderPrefix)) + QByteArrayLiteral("XXXXXX");
    if (!::mkdtemp(name.data())) {
        const int err = errno;
        // Beside a file the user named, the failure is that file's.
        if (!forFile.isEmpty())
            throw RunError(what
                + QStringLiteral("\nDie Datei %1 kann nicht angelegt werden: %2")
                      .arg(QuotedPath(forFile), PathErrorText(forFile, err)));
        throw RunError(what
            + QStringLiteral("\nIm Ordner %1 kann kein Arbeitsordner angelegt werden: %2")
                  .arg(QuotedPath(folder), PathErrorText(QFile::decodeName(name), err)));
    }
    path_ = QFile::decodeName(name) + QLatin1Char('/');
    const QByteArray marker = name + '/' + kWorkMarker;
    const int fd = ::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || !WriteAll(fd, QByteArray(kWorkMarkerHeader) + '\n') || ::fsync(fd) != 0) {
        const QString reason = SystemText();
        if (fd >= 0)
            ::close(fd);
        EmptyDirNoFollow(path_);
        ::rmdir(name.constData());
        throw RunError(what + QStringLiteral("\nDer Arbeitsordner %1 kann nicht angelegt werden: %2").arg(path_, reason));
    }
    {
        const std::lock_guard<std::mutex> guard(MarkersLock());
        OpenMarkers().emplace_back(path_, fd);
    }
    SyncFolder(folder);
}

WorkFolder::~WorkFolder()
{
    {
        const std::lock_guard<std::mutex> guard(MarkersLock());
        auto& markers = OpenMarkers();
        for (auto it = markers.begin(); it != markers.end(); ++it)
            if (it->first == path_) {
                ::close(it->second);
                markers.erase(it);
                break;
            }
    }
    // The marker goes last: a run killed while its folder is removed leaves
    // a folder that the removal of leftovers still knows as one of ours.
    const QByteArray folder = QFile::encodeName(path_);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = ::fdopendir(::dup(fd))) {
            std::vector<QByteArray> entries;
            while (const dirent* e = ::readdir(dir)) {
                const QByteArray name(e->d_name);
                if (name != "." && name != ".." && name != kWorkMarker)
                    entries.push_back(name);
            }
            ::closedir(dir);
            for (const QByteArray& name : entries)
                if (::unlinkat(fd, name.constData(), 0) != 0)
                    RemoveDirNoFollowAt(fd, name.constData());
        }
        ::unlinkat(fd, kWorkMarker, 0);
        ::close(fd);
    }
    EmptyDirNoFollow(path_);
    ::rmdir(folder.constData());
}

QString HideWorkFiles(QString text, const QStringList& bases)
{
    static const QString kFile = QStringLiteral("[A-Za-z0-9]{6}/[^\\s,;:\"')]*");
    const QString prefix = QRegularExpression::escape(QLatin1String(kWorkFolderPrefix));
    QStringList folders;
    for (QString base : bases) {
        if (base.isEmpty())
            continue;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        folders << QRegularExpression::escape(base);
    }
    folders << QStringLiteral("[^\\s\"'(]*/");
    for (const QString& folder : folders)
        text.replace(QRegularExpression(folder + prefix + kFile), QStringLiteral("(Arbeitsdatei)"));
    return text;
}

void WorkFolder::WriteBeside(const QString& target, const std::function<void(const QString& file)>& write)
{
    WriteBesideThen(target, write, [&](const QString& file) {
        if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(QFileInfo(target).absoluteFilePath()).constData()) != 0)
            throw RunError(what_ + QStringLiteral("\nDie Datei %1 kann nicht angelegt werden: %2").arg(QuotedPath(target), PathErrorText(target)));
        return target;
    });
}

QString WorkFolder::WriteBesideAsNew(
    const std::function<QString(int n)>& names, const std::function<void(const QString& file)>& write)
{
    return WriteBesideThen(names(1), write, [&](const QString& file) {
        for (int n = 1;; ++n) {
            const QString target = names(n);
            if (RenameNoReplace(file, target))
                return target;
            if (errno != EEXIST || n >= 1000)
                throw RunError(
                    what_ + QStringLiteral("\nDie Datei %1 kann nicht angelegt werden: %2").arg(QuotedPath(target), PathErrorText(target)));
        }
    });
}

QString WorkFolder::WriteBesideThen(const QString& target, const std::function<void(const QString& file)>& write,
    const std::function<QString(const QString& file)>& place)
{
    const QFileInfo info(target);
    WorkFolder beside(info.absolutePath(), what_, target);
    const int fd = MarkerFd(path_);
    if (fd < 0
        || !WriteAll(fd,
            QByteArrayLiteral("folder ") + QFile::encodeName(QDir::cleanPath(beside.path())).toPercentEncoding() + '\n')
        || ::fsync(fd) != 0)
        throw RunError(what_ + QStringLiteral("\nDer Arbeitsordner %1 kann nicht beschrieben werden.").arg(path_));
    const QString file = beside.file(info.fileName());
    write(file);
    const QString placed = place(file);
    SyncFolder(info.absolutePath());
    return placed;
}

namespace {

// The work folders a marker recorded, or false when it is no genuine
// marker of a finished (killed) run: not a regular file of this user,
// locked by a run that lasts, or without the header line. Lines of another
// kind (files that earlier versions recorded) are never followed.
bool ReadMarker(int folderFd, std::vector<QByteArray>* recorded)
{
    const int fd = ::openat(folderFd, kWorkMarker, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size < (1 << 20)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    QByteArray content;
    if (ok) {
        content.resize(qsizetype(st.st_size));
        ok = ::read(fd, content.data(), size_t(content.size())) == ssize_t(content.size());
    }
    ::close(fd);
    if (!ok)
        return false;
    const QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || lines.front() != kWorkMarkerHeader)
        return false;
    if (recorded)
        for (const QByteArray& line : lines)
            if (line.startsWith("folder "))
                recorded->push_back(QByteArray::fromPercentEncoding(line.mid(7)));
    return true;
}

const QRegularExpression& WorkFolderName()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A%1[A-Za-z0-9]{6}\\z").arg(QRegularExpression::escape(QLatin1String(kWorkFolderPrefix))));
    return pattern;
}

// Whether the entry `name` of the open folder `baseFd` is a work folder of
// a killed run: a real folder (no link) of this user that holds a genuine
// marker. `recorded` gets what its marker recorded.
bool IsLeftWorkFolderAt(int baseFd, const QByteArray& name, std::vector<QByteArray>* recorded)
{
    struct stat st { };
    if (::fstatat(baseFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid())
        return false;
    const int folderFd = ::openat(baseFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const bool genuine = ReadMarker(folderFd, recorded);
    ::close(folderFd);
    return genuine;
}

// A work folder that a marker recorded beside a target: only an absolute,
// clean name (no "." or ".." part) of a work folder's form, and only when
// it is one (IsLeftWorkFolderAt). What it records itself is not followed.
bool RemoveRecordedFolder(const QByteArray& path)
{
    const QString name = QFile::decodeName(path);
    if (name.isEmpty() || !name.startsWith(QLatin1Char('/')) || QDir::cleanPath(name) != name)
        return false;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString entry = name.mid(slash + 1);
    if (!WorkFolderName().match(entry).hasMatch())
        return false;
    const QString parent = slash == 0 ? QStringLiteral("/") : name.left(slash);
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const QByteArray entryName = QFile::encodeName(entry);
    const bool removed
        = IsLeftWorkFolderAt(parentFd, entryName, nullptr) && RemoveDirNoFollowAt(parentFd, entryName.constData());
    ::close(parentFd);
    return removed;
}

// How long an empty work folder stays untouched: the time a run needs
// between making its folder and writing the marker into it.
constexpr time_t kEmptyFolderAge = 60;

// A work folder left empty by a run killed while it removed its folder
// (or before it wrote its marker).
bool RemoveEmptyWorkFolder(int baseFd, const QByteArray& entry, const struct stat& st)
{
    if (st.st_mtime > ::time(nullptr) - kEmptyFolderAge)
        return false;
    return ::unlinkat(baseFd, entry.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

int RemoveLeftoverWorkFolders(const QString& base)
{
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::vector<QByteArray> candidates;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (WorkFolderName().match(QFile::decodeName(entry)).hasMatch())
            candidates.push_back(entry);
    }
    int removed = 0;
    for (const QByteArray& entry : candidates) {
        struct stat st { };
        if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if (RemoveEmptyWorkFolder(fd, entry, st)) {
            ++removed;
            continue;
        }
        std::vector<QByteArray> recorded;
        if (!IsLeftWorkFolderAt(fd, entry, &recorded))
            continue;
        // What the marker recorded goes first: a removal that is killed
        // half-way is finished by the next one.
        for (const QByteArray& folder : recorded)
            if (RemoveRecordedFolder(folder))
                ++removed;
        if (RemoveDirNoFollowAt(fd, entry.constData()))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace t6
