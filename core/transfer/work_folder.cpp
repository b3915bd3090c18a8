#include "core/transfer/work_folder.h"

#include "core/transfer/backup_restore.h"
#include "platform/common/file_io.h"
#include "platform/common/private_dir.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace t6 {

namespace {

// Descriptors of the markers of the work folders that live in this
// process: a marker stays locked while its run lasts, so that the removal
// of leftovers (in this or another process) never takes a folder in use.
std::vector<std::pair<QString, int>>& OpenMarkers()
{
    static std::vector<std::pair<QString, int>> markers;
    return markers;
}

int MarkerFd(const QString& folder)
{
    for (const auto& [path, fd] : OpenMarkers())
        if (path == folder)
            return fd;
    return -1;
}

} // namespace

WorkFolder::WorkFolder(const QString& base, const QString& what)
    : what_(what)
{
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QByteArray name = QFile::encodeName(folder + QLatin1String(kWorkFolderPrefix)) + QByteArrayLiteral("XXXXXX");
    if (!::mkdtemp(name.data()))
        throw RunError(what
            + QStringLiteral("\nIm Ordner %1 kann kein Arbeitsordner angelegt werden: %2").arg(folder, SystemText()));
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
    OpenMarkers().emplace_back(path_, fd);
    SyncFolder(folder);
}

WorkFolder::~WorkFolder()
{
    auto& markers = OpenMarkers();
    for (auto it = markers.begin(); it != markers.end(); ++it)
        if (it->first == path_) {
            ::close(it->second);
            markers.erase(it);
            break;
        }
    EmptyDirNoFollow(path_);
    ::rmdir(QFile::encodeName(path_).constData());
}

void WorkFolder::Record(const QString& outsideFile)
{
    const int fd = MarkerFd(path_);
    if (fd < 0 || !WriteAll(fd, QByteArrayLiteral("file ") + QFile::encodeName(outsideFile).toPercentEncoding() + '\n')
        || ::fsync(fd) != 0)
        throw RunError(what_ + QStringLiteral("\nDer Arbeitsordner %1 kann nicht beschrieben werden.").arg(path_));
}

namespace {

// The files a marker recorded, or false when it is no genuine marker of a
// finished (killed) run: not a regular file of this user, locked by a run
// that lasts, or without the header line.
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
    for (const QByteArray& line : lines)
        if (line.startsWith("file "))
            recorded->push_back(QByteArray::fromPercentEncoding(line.mid(5)));
    return true;
}

bool RemoveRecordedFile(const QByteArray& path)
{
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(path.constData()) == 0;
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
    static const QRegularExpression pattern(
        QStringLiteral("\\A%1[A-Za-z0-9]{6}\\z").arg(QRegularExpression::escape(QLatin1String(kWorkFolderPrefix))));
    std::vector<QByteArray> candidates;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (pattern.match(QFile::decodeName(entry)).hasMatch())
            candidates.push_back(entry);
    }
    int removed = 0;
    for (const QByteArray& entry : candidates) {
        struct stat st { };
        if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const int folderFd = ::openat(fd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        std::vector<QByteArray> recorded;
        const bool genuine = ReadMarker(folderFd, &recorded);
        ::close(folderFd);
        if (!genuine)
            continue;
        for (const QByteArray& file : recorded)
            if (RemoveRecordedFile(file))
                ++removed;
        if (RemoveDirNoFollowAt(fd, entry.constData()))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace t6
