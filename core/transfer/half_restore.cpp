#include "core/transfer/half_restore.h"

#include "core/transfer/backup_restore.h"
#include "platform/common/messages.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/services.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace t6 {

namespace {

constexpr char kMarkerHeader[] = "Tremora 6 restore";

QByteArray MarkerContent(const fb::ConnectionParams& database)
{
    return QByteArray(kMarkerHeader) + '\n' + database.database.toUtf8() + '\n';
}

bool MarkerNames(const QString& marker, const fb::ConnectionParams& database)
{
    QFile f(marker);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(64 * 1024) == MarkerContent(database);
}

// The engine names a database that is shut down with this word ("database
// ... shutdown", "shutdown in progress").
bool SaysShutDown(const fb::DatabaseError& e)
{
    return e.text().contains(QLatin1String("shutdown"), Qt::CaseInsensitive);
}

// Where the database as it was before the last restore lies.
QString SafetyPlace(const fb::ConnectionParams& database)
{
    if (database.isRemote())
        return ServerFilesFor(database).safetyBackup;
    return BackupFilesFor(database.database).safetyCopy;
}

// The command that puts the previous database back by hand, on the server
// (as the README gives it).
QString ServerCommand(const fb::ConnectionParams& database)
{
    return QStringLiteral("( . /etc/firebird/3.0/SYSDBA.password; export ISC_USER ISC_PASSWORD; gbak -rep %1 %2 )")
        .arg(ServerFilesFor(database).safetyBackup, database.pathOnServer());
}

// Puts the previous database back; the reason when that failed.
QString PutBack(const fb::ConnectionParams& database)
{
    if (database.isRemote()) {
        fb::RestoreOptions replace;
        replace.replace = true;
        try {
            fb::RestoreDatabase(database, ServerFilesFor(database).safetyBackup, replace);
        } catch (const fb::DatabaseError& e) {
            return e.text();
        }
        return {};
    }
    const BackupFiles files = BackupFilesFor(database.database);
    if (::rename(QFile::encodeName(files.safetyCopy).constData(), QFile::encodeName(files.database).constData())
        != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int fd = ::open(QFile::encodeName(files.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

} // namespace

ServerFiles ServerFilesFor(const fb::ConnectionParams& database)
{
    const QString path = database.pathOnServer();
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    ServerFiles f;
    f.folder = path.left(slash + 1);
    f.safetyBackup = f.folder + QStringLiteral("Tremora_bkp.gbk");
    return f;
}

QString RestoreMarkerFile(const DataFolders& folders, const fb::ConnectionParams& database)
{
    if (database.isRemote())
        return folders.keptDir + QStringLiteral(".tremora-restore");
    return BackupFilesFor(database.database).folder + QStringLiteral(".tremora-restore");
}

bool WriteRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database, QString* error)
{
    const QString marker = RestoreMarkerFile(folders, database);
    const QString folder = QFileInfo(marker).absolutePath();
    if (database.isRemote() && EnsurePrivateDir(folder, error).isEmpty())
        return false;
    const QByteArray content = MarkerContent(database);
    const int fd = ::open(QFile::encodeName(marker).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
        0600);
    bool ok = fd >= 0;
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

void ClearRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database)
{
    ::unlink(QFile::encodeName(RestoreMarkerFile(folders, database)).constData());
}

HalfRestore FindHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database, QString* unreachable)
{
    const bool marked = MarkerNames(RestoreMarkerFile(folders, database), database);
    if (!database.isRemote() && !QFileInfo::exists(database.database))
        return marked ? HalfRestore::Marked : HalfRestore::None;
    try {
        fb::Database db;
        fb::ConnectionParams p = database;
        p.noDatabaseTriggers = true;
        db.connect(p);
        const int mode = db.queryValue(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt();
        db.disconnect();
        if (mode != 0)
            return HalfRestore::ShutDown;
    } catch (const fb::DatabaseError& e) {
        if (SaysShutDown(e))
            return HalfRestore::ShutDown;
        if (unreachable && e.kind() == fb::DatabaseError::Kind::ConnectionLost)
            *unreachable = e.text();
        // Anything else the start reports when it opens the database.
    }
    return marked ? HalfRestore::Marked : HalfRestore::None;
}

bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database)
{
    QString unreachable;
    const HalfRestore found = FindHalfRestore(folders, database, &unreachable);
    // A server that did not answer is reported here, as the start would
    // report it, rather than waited for a second time.
    if (!unreachable.isEmpty()) {
        ShowError(unreachable);
        return false;
    }
    if (found == HalfRestore::None)
        return true;
    const bool remote = database.isRemote();
    const QString previous = SafetyPlace(database);
    QString text = QStringLiteral("Die letzte Wiederherstellung der Datenbank %1 ist abgebrochen.").arg(database.database);
    text += found == HalfRestore::ShutDown
        ? QStringLiteral(" Die Datenbank ist unvollständig und wird nicht geöffnet.")
        : QStringLiteral(" Ob die Datenbank vollständig ist, ist nicht sicher.");
    text += remote ? QStringLiteral("\n\nDie bisherige Datenbank liegt auf dem Server als Sicherung %1.").arg(previous)
                   : QStringLiteral("\n\nDie bisherige Datenbank liegt als %1 vor.").arg(previous);
    const bool previousHere = remote || QFileInfo::exists(previous);
    if (!previousHere) {
        ShowError(text + QStringLiteral(" Diese Datei fehlt; die bisherige Datenbank kann nicht zurückgeholt werden."));
        return found != HalfRestore::ShutDown;
    }
    text += remote ? QStringLiteral("\n\nSoll Tremora 6 sie jetzt über den Wiederherstellungsdienst des Servers "
                                    "zurückholen? Die Datenbank, die jetzt auf dem Server liegt, wird dabei ersetzt.")
                   : QStringLiteral("\n\nSoll Tremora 6 sie jetzt zurückholen? Die Datenbank, die jetzt als %1 "
                                    "vorliegt, wird dabei ersetzt.")
                         .arg(database.database);
    if (found == HalfRestore::Marked)
        text += QStringLiteral("\n\nMit „Nein“ arbeitet Tremora 6 mit der jetzigen Datenbank weiter.");
    else
        text += QStringLiteral("\n\nMit „Nein“ wird Tremora 6 beendet; die Datenbank bleibt, wie sie ist.");
    if (!AskYesNo(text)) {
        if (found == HalfRestore::ShutDown) {
            if (remote)
                ShowInfo(QStringLiteral("Auf dem Server holt dieser Befehl die bisherige Datenbank zurück:\n%1")
                             .arg(ServerCommand(database)));
            return false;
        }
        ClearRestoreMarker(folders, database);
        return true;
    }
    const QString failed = PutBack(database);
    if (!failed.isEmpty()) {
        QString error = QStringLiteral("Die bisherige Datenbank kann nicht zurückgeholt werden.\n") + failed;
        if (remote)
            error += QStringLiteral("\n\nAuf dem Server holt dieser Befehl sie zurück:\n%1").arg(ServerCommand(database));
        ShowError(error);
        return false;
    }
    ClearRestoreMarker(folders, database);
    ShowInfo(QStringLiteral("Die bisherige Datenbank wurde zurückgeholt."));
    return true;
}

} // namespace t6
