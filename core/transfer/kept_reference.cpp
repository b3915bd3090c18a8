#include "core/transfer/kept_reference.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/file_io.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/services.h"

namespace t6 {

namespace {

Q_LOGGING_CATEGORY(lcKept, "tremora.reference")

// A reference database is a few megabytes; anything far larger is not one.
constexpr qint64 kLargestReference = qint64(64) << 20;

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The bytes of a regular file of this user (with `privateOnly`, one that
// nobody else may read or write), opened without following a link and
// without waiting on a pipe; false for anything else.
bool ReadOwnFile(const QString& path, bool privateOnly, QByteArray* out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (!privateOnly || (st.st_mode & 077) == 0) && st.st_size <= kLargestReference;
    if (ok) {
        out->resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (ok && done < out->size()) {
            const ssize_t n = ::read(fd, out->data() + done, size_t(out->size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
        char more;
        ok = ok && ::read(fd, &more, 1) == 0;
    }
    ::close(fd);
    return ok;
}

// Writes `bytes` into the new file `path` (mode 0600; nothing that lies
// there already is used). False when that fails; nothing is left then.
bool WriteNewFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !ok) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

// Puts `bytes` at `path` in the kept folder under a name of its own first,
// then renamed over whatever lies there (a link is replaced, never
// followed), so that nobody reads half of it.
bool Keep(const QString& path, const QByteArray& bytes)
{
    static std::atomic<unsigned> next { 0 };
    const QString temp = path + QStringLiteral(".neu-%1-%2").arg(::getpid()).arg(next++);
    if (!WriteNewFile(temp, bytes))
        return false;
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(QFile::encodeName(temp).constData());
        return false;
    }
    return true;
}

} // namespace

QString KeptReferenceFolder(const DataFolders& folders)
{
    return folders.dataRoot + QStringLiteral("/Kessmar/Tremora/Referenzen/");
}

KeptReferences::KeptReferences(QString folder)
    : folder_(std::move(folder))
{
}

bool KeptReferences::Place(
    const fb::ConnectionParams& at, const QString& how, const QString& schemaScript, const std::function<void()>& make)
{
    if (folder_.isEmpty() || EnsurePrivateDir(folder_).isEmpty()) {
        make();
        return false;
    }
    if (engine_.isEmpty()) {
        try {
            engine_ = fb::EngineVersion(at);
        } catch (const fb::DatabaseError& e) {
            qCWarning(lcKept).noquote() << e.text();
            make();
            return false;
        }
    }
    const QString name = QFileInfo(at.database).fileName();
    const QByteArray key
        = QStringLiteral("Tremora 6 reference\nengine: %1\nuser: %2\nname: %3\nmade: %4\nschema: %5\n")
              .arg(engine_, at.user, name, how, QString::fromLatin1(Sha256Hex(schemaScript.toUtf8())))
              .toUtf8();
    const QString kept = QDir::cleanPath(folder_) + QLatin1Char('/') + name;
    const QString keyFile = kept + QStringLiteral(".key");
    QByteArray bytes;
    QByteArray stored;
    if (ReadOwnFile(keyFile, true, &stored) && ReadOwnFile(kept, true, &bytes)
        && stored == key + "digest: " + Sha256Hex(bytes) + '\n') {
        if (WriteNewFile(at.database, bytes))
            return true;
        qCWarning(lcKept).noquote() << QStringLiteral("Die aufbewahrte Vergleichsdatenbank %1 kann nicht nach %2 "
                                                      "kopiert werden: %3")
                                           .arg(kept, at.database, SystemText());
    }
    make();
    // The next run uses a copy of what was just made, with its key and
    // digest; the key goes last, so that a copy never pairs with the key
    // of another.
    if (!ReadOwnFile(at.database, false, &bytes) || !Keep(kept, bytes)
        || !Keep(keyFile, key + "digest: " + Sha256Hex(bytes) + '\n'))
        qCWarning(lcKept).noquote() << QStringLiteral("Die Vergleichsdatenbank %1 kann nicht in %2 aufbewahrt werden.")
                                           .arg(name, folder_);
    return false;
}

} // namespace t6
