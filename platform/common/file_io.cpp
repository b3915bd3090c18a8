#include "platform/common/file_io.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace t6 {

QString SystemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

namespace {

bool Sync(const QString& path, int flags)
{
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

void SyncFolder(const QString& folder)
{
    Sync(folder, O_DIRECTORY);
}

} // namespace t6
