#include "core/transfer/half_restore.h"

#include "core/transfer/backup_restore.h"
#include "platform/common/file_io.h"
#include "platform/common/messages.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/services.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

constexpr char kMarkerHeader[] = "Tremora 6 restore";

QByteArray DateText(const QDateTime& t)
{
    return t.isValid() ? t.toString(Qt::ISODateWithMs).toLatin1() : QByteArray("-");
}

QByteArray IdentityText(const FileIdentity& f)
{
    return QByteArray::number(qulonglong(f.device)) + ' ' + QByteArray::number(qulonglong(f.inode));
}

QByteArray MarkerContent(const fb::ConnectionParams& database, const RestoreMarker& m)
{
    return QByteArray(kMarkerHeader) + '\n' + database.database.toUtf8() + '\n' + "archive "
        + m.archive.toUtf8().toPercentEncoding() + '\n' + "before " + IdentityText(m.before) + '\n' + "after "
        + IdentityText(m.after) + '\n' + "created-before " + DateText(m.createdBefore) + '\n' + "replace-began "
        + DateText(m.replaceBegan) + '\n';
}

// The marker of `database`, when there is one (a marker of an earlier
// version names the database only).
std::optional<RestoreMarker> ReadMarker(const QString& file, const fb::ConnectionParams& database)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    if (lines.size() < 2 || lines[0] != kMarkerHeader || lines[1] != database.database.toUtf8())
        return std::nullopt;
    RestoreMarker m;
    for (const QByteArray& line : lines.mid(2)) {
        const int space = int(line.indexOf(' '));
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        const QList<QByteArray> parts = value.split(' ');
        if (key == "archive")
            m.archive = QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        else if ((key == "before" || key == "after") && parts.size() == 2) {
            FileIdentity& id = key == "before" ? m.before : m.after;
            id.device = dev_t(parts[0].toULongLong());
            id.inode = ino_t(parts[1].toULongLong());
        } else if (key == "created-before")
            m.createdBefore = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
        else if (key == "replace-began")
            m.replaceBegan = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
    }
    return m;
}

// What the start finds under the database's name.
struct Probe {
    enum State {
        Whole, // opens, not shut down, holds the tables of a Tremora database
        NotWhole, // opens but lacks them
        ShutDown,
        Missing,
        Fails, // does not open (damaged, not a database)
        NotReached, // no answer, login refused, in use by another program: the start reports it
    } state
        = Fails;
    QDateTime created;
    QString error;
    bool lost = false; // the server did not answer
};

Probe ProbeDatabase(const fb::ConnectionParams& database)
{
    Probe p;
    if (!database.isRemote() && !QFileInfo::exists(database.database)) {
        p.state = Probe::Missing;
        return p;
    }
    try {
        fb::Database db;
        fb::ConnectionParams params = database;
        params.noDatabaseTriggers = true;
        db.connect(params);
        const int mode = db.queryValue(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt();
        p.created = db.queryValue(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE")).toDateTime();
        const bool whole = db.hasTable(QStringLiteral("PATIENTEN")) && db.hasTable(QStringLiteral("MESSUNGEN"));
        db.disconnect();
        p.state = mode != 0 ? Probe::ShutDown : whole ? Probe::Whole : Probe::NotWhole;
    } catch (const fb::DatabaseError& e) {
        p.error = e.text();
        const auto says = [&](const char* words) { return e.text().contains(QLatin1String(words), Qt::CaseInsensitive); };
        if (fb::SaysShutDown(e))
            p.state = Probe::ShutDown;
        else if (e.kind() == fb::DatabaseError::Kind::ConnectionLost) {
            p.state = Probe::NotReached;
            p.lost = true;
        } else if (e.kind() == fb::DatabaseError::Kind::LoginRefused || says("already opened")
            || says("incompatible with current") || says("lock"))
            p.state = Probe::NotReached;
        else if (database.isRemote() && fb::SaysNoFileOnServer(e))
            p.state = Probe::Missing;
        else
            p.state = Probe::Fails;
    }
    return p;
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

HalfRestore Classify(const std::optional<RestoreMarker>& marker, const Probe& probe, const fb::ConnectionParams& database)
{
    if (probe.state == Probe::NotReached)
        return HalfRestore::None;
    if (!marker) {
        if (probe.state == Probe::ShutDown || (database.isRemote() && probe.state == Probe::Missing))
            return HalfRestore::ShutDown;
        return HalfRestore::None;
    }
    if (probe.state != Probe::Whole)
        return HalfRestore::Incomplete;
    const bool unchanged = database.isRemote()
        ? marker->createdBefore.isValid() && probe.created == marker->createdBefore
        : marker->before.valid() && IdentityOfFile(database.database) == marker->before;
    return unchanged ? HalfRestore::Unchanged : HalfRestore::Replaced;
}

QString ArchiveName(const RestoreMarker& m)
{
    return m.archive.isEmpty() ? QStringLiteral("(unbekannt)") : m.archive;
}

// Puts the previous database back after the one in its place was kept at
// `kept` (locally renamed there, on a server saved there when it can be
// read; *keptNot says when it could not). The reason when that failed.
QString PutBack(const fb::ConnectionParams& database, const QString& kept, bool* keptNot)
{
    *keptNot = false;
    if (database.isRemote()) {
        try {
            fb::BackupDatabase(database, kept);
        } catch (const fb::DatabaseError&) {
            *keptNot = true;
        }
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
    const QByteArray db = QFile::encodeName(files.database);
    const bool present = QFileInfo::exists(files.database);
    if (present && ::rename(db.constData(), QFile::encodeName(kept).constData()) != 0)
        return SystemText();
    if (::rename(QFile::encodeName(files.safetyCopy).constData(), db.constData()) != 0) {
        const QString reason = SystemText();
        if (present)
            ::rename(QFile::encodeName(kept).constData(), db.constData());
        SyncFolder(files.folder);
        return reason;
    }
    SyncFolder(files.folder);
    return {};
}

QString StateText(const Probe& probe)
{
    switch (probe.state) {
    case Probe::Missing:
        return QStringLiteral("fehlt");
    case Probe::ShutDown:
        return QStringLiteral("ist heruntergefahren und nicht vollständig geschrieben");
    case Probe::NotWhole:
        return QStringLiteral("ist unvollständig (es fehlen Tabellen von Tremora 6)");
    default:
        return QStringLiteral("lässt sich nicht öffnen");
    }
}

} // namespace

FileIdentity IdentityOfFile(const QString& path)
{
    struct stat st { };
    FileIdentity id;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

DatabaseClock ReadDatabaseClock(const fb::ConnectionParams& database)
{
    fb::Database db;
    db.connect(database);
    const fb::ResultSet rs
        = db.query(QStringLiteral("select MON$CREATION_DATE, current_timestamp from MON$DATABASE"));
    db.disconnect();
    DatabaseClock c;
    if (!rs.rows.empty() && rs.rows.front().size() == 2) {
        c.created = rs.rows.front()[0].toDateTime();
        c.now = rs.rows.front()[1].toDateTime();
    }
    return c;
}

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

bool WriteRestoreMarker(
    const DataFolders& folders, const fb::ConnectionParams& database, const RestoreMarker& marker, QString* error)
{
    const QString file = RestoreMarkerFile(folders, database);
    const QString folder = QFileInfo(file).absolutePath();
    if (database.isRemote() && EnsurePrivateDir(folder, error).isEmpty())
        return false;
    const QByteArray content = MarkerContent(database, marker);
    const int fd
        = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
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
        *error = SystemText();
    if (fd >= 0)
        ::close(fd);
    SyncFolder(folder);
    return ok;
}

void ClearRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database)
{
    const QString file = RestoreMarkerFile(folders, database);
    ::unlink(QFile::encodeName(file).constData());
    SyncFolder(QFileInfo(file).absolutePath());
}

HalfRestore FindHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database, QString* unreachable)
{
    const Probe probe = ProbeDatabase(database);
    if (probe.lost && unreachable)
        *unreachable = probe.error;
    return Classify(ReadMarker(RestoreMarkerFile(folders, database), database), probe, database);
}

QString KeptPlace(const fb::ConnectionParams& database)
{
    if (database.isRemote())
        return ServerFilesFor(database).folder + QStringLiteral("Tremora_abgebrochen.gbk");
    const QString folder = BackupFilesFor(database.database).folder;
    QString name = folder + QStringLiteral("Tremora_abgebrochen.gdb");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder + QStringLiteral("Tremora_abgebrochen_%1.gdb").arg(n);
    return name;
}

bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database)
{
    const Probe probe = ProbeDatabase(database);
    // A server that did not answer is reported here, as the start would
    // report it, rather than waited for a second time.
    if (probe.lost) {
        ShowError(probe.error);
        return false;
    }
    const std::optional<RestoreMarker> marker = ReadMarker(RestoreMarkerFile(folders, database), database);
    const HalfRestore found = Classify(marker, probe, database);
    const bool remote = database.isRemote();
    const QString previous = SafetyPlace(database);
    const QString previousWhere = remote ? QStringLiteral("auf dem Server als Sicherung %1").arg(previous)
                                         : QStringLiteral("als %1").arg(previous);
    switch (found) {
    case HalfRestore::None:
        return true;
    case HalfRestore::ShutDown:
        if (remote)
            ShowError(QStringLiteral("Die Datenbank %1 auf dem Server ist heruntergefahren oder fehlt. Das kann ihr "
                                     "Administrator getan haben (etwa für eine Wartung), oder die Wiederherstellung "
                                     "eines anderen Arbeitsplatzes läuft gerade oder ist abgebrochen. Tremora 6 "
                                     "öffnet sie nicht und wird beendet; an der Datenbank wird nichts verändert.\n\n"
                                     "Starten Sie Tremora 6 erneut, wenn die Arbeit am Server beendet ist. Ist eine "
                                     "Wiederherstellung abgebrochen, liegt die Datenbank, wie sie davor war, auf dem "
                                     "Server als Sicherung %2. Der Administrator des Servers kann sie mit diesem "
                                     "Befehl zurückholen (README, Abschnitt „Abgebrochene Wiederherstellung“); er "
                                     "ersetzt die Datenbank, die jetzt dort liegt:\n%3")
                          .arg(database.database, previous, ServerCommand(database)));
        else
            ShowError(QStringLiteral("Die Datenbank %1 ist heruntergefahren (etwa von ihrem Administrator mit gfix "
                                     "für eine Wartung). Tremora 6 öffnet sie nicht und wird beendet; an der "
                                     "Datenbank wird nichts verändert.\n\nGeben Sie die Datenbank mit "
                                     "„gfix -online %1“ wieder frei und starten Sie Tremora 6 dann erneut.")
                          .arg(database.database));
        return false;
    case HalfRestore::Unchanged: {
        // The safety copy that the restore made as a second name of the
        // database is no copy: it goes.
        const BackupFiles files = BackupFilesFor(database.database);
        if (!remote && IdentityOfFile(files.safetyCopy).valid()
            && IdentityOfFile(files.safetyCopy) == IdentityOfFile(files.database)) {
            ::unlink(QFile::encodeName(files.safetyCopy).constData());
            SyncFolder(files.folder);
        }
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Die letzte Wiederherstellung aus %1 ist abgebrochen, bevor sie die Datenbank %2 "
                                "ersetzt hat. Die Datenbank ist unverändert und vollständig; Tremora 6 arbeitet mit "
                                "ihr weiter.\n\nUm die Daten der Sicherungsdatei zu verwenden, starten Sie die "
                                "Wiederherstellung erneut.")
                     .arg(ArchiveName(*marker), database.database));
        return true;
    }
    case HalfRestore::Replaced:
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Das Ende der letzten Wiederherstellung aus %1 wurde nicht bestätigt (Tremora 6 "
                                "wurde vorher beendet oder die Verbindung zur Datenbank brach ab). Die Datenbank %2 ist "
                                "ersetzt und vollständig; Tremora 6 arbeitet mit ihr weiter. Die bisherige Datenbank, "
                                "wie sie vor der Wiederherstellung war, liegt %3.")
                     .arg(ArchiveName(*marker), database.database, previousWhere));
        return true;
    case HalfRestore::Incomplete:
        break;
    }

    QString text = QStringLiteral("Die letzte Wiederherstellung aus %1 ist abgebrochen, während sie die Datenbank %2 "
                                  "ersetzte. Die Datenbank %2 %3.")
                       .arg(ArchiveName(*marker), database.database, StateText(probe));
    if (!remote && !QFileInfo::exists(previous)) {
        ShowError(text
            + QStringLiteral("\n\nDie bisherige Datenbank %1 fehlt; sie kann nicht zurückgeholt werden. Tremora 6 wird "
                             "beendet; an den Dateien wird nichts verändert.")
                  .arg(previous));
        return false;
    }
    const QString kept = KeptPlace(database);
    text += QStringLiteral("\n\nDie bisherige Datenbank, wie sie vor der Wiederherstellung war, liegt %1. Soll Tremora 6 "
                           "sie zurückholen?")
                .arg(previousWhere);
    text += QStringLiteral("\n\n„Ja“: Tremora 6 arbeitet mit der bisherigen Datenbank weiter. Die Daten der "
                           "Sicherungsdatei fehlen dann darin; sie bleiben in %1 und lassen sich erneut "
                           "wiederherstellen.")
                .arg(ArchiveName(*marker));
    if (probe.state == Probe::Missing)
        text += QStringLiteral(" Von der jetzigen Datenbank ist nichts da, was verloren gehen könnte.");
    else if (remote)
        text += QStringLiteral(" Die jetzige Datenbank wird vorher, soweit der Server sie lesen kann, als Sicherung "
                               "%1 aufbewahrt; eine heruntergefahrene enthält nur, was die abgebrochene "
                               "Wiederherstellung geschrieben hat.")
                    .arg(kept);
    else
        text += QStringLiteral(" Die jetzige Datenbank wird als %1 aufbewahrt.").arg(kept);
    text += QStringLiteral("\n\n„Nein“: Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.");
    if (remote)
        text += QStringLiteral(" Der Administrator kann die bisherige Datenbank auch auf dem Server mit diesem Befehl "
                               "zurückholen (README, Abschnitt „Abgebrochene Wiederherstellung“):\n%1")
                    .arg(ServerCommand(database));
    // "Ja" is chosen on purpose where the database opens.
    const bool yes = probe.state == Probe::NotWhole ? AskYesNoDefaultNo(text) : AskYesNo(text);
    if (!yes)
        return false;
    bool keptNot = false;
    const QString failed = PutBack(database, kept, &keptNot);
    if (!failed.isEmpty()) {
        QString error = QStringLiteral("Die bisherige Datenbank kann nicht zurückgeholt werden; Tremora 6 wird beendet.");
        error += remote ? QStringLiteral(" Der Administrator kann sie auf dem Server mit diesem Befehl zurückholen:\n%1")
                              .arg(ServerCommand(database))
                        : QStringLiteral(" Die Dateien liegen, wie sie lagen.");
        ShowError(error + QStringLiteral("\n\n") + failed);
        return false;
    }
    ClearRestoreMarker(folders, database);
    QString done = QStringLiteral("Die bisherige Datenbank wurde zurückgeholt.");
    if (probe.state != Probe::Missing)
        done += keptNot ? QStringLiteral(" Die abgebrochene Datenbank konnte der Server nicht lesen; sie ist nicht "
                                         "aufbewahrt.")
                        : QStringLiteral(" Die Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(kept);
    ShowInfo(done);
    return true;
}

} // namespace t6
