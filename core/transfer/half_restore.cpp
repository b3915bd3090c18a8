#include "core/transfer/half_restore.h"

#include "core/data/schema.h"
#include "core/transfer/backup_restore.h"
#include "core/transfer/restore_lock.h"
#include "core/transfer/work_folder.h"
#include "platform/common/file_io.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/services.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

namespace {

constexpr char kMarkerHeader[] = "Tremora 6 restore";

// How long a start waits for another start's look (which takes moments
// unless it asks the user).
constexpr int kLookWaitMs = 10000;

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
    QByteArray schema;
    for (const QString& object : m.schema)
        schema += ' ' + object.toUtf8().toPercentEncoding();
    return QByteArray(kMarkerHeader) + '\n' + database.database.toUtf8() + '\n' + "archive "
        + m.archive.toUtf8().toPercentEncoding() + '\n' + "before " + IdentityText(m.before) + '\n' + "after "
        + IdentityText(m.after) + '\n' + "created-before " + DateText(m.createdBefore) + '\n' + "replace-began "
        + DateText(m.replaceBegan) + '\n' + "schema" + schema + '\n' + (m.shutDownByRun ? "shut-down-by-run\n" : "")
        + (m.nextTransaction > 0 ? "next-transaction " + QByteArray::number(m.nextTransaction) + '\n' : QByteArray());
}

// What lies where the marker of a database belongs.
struct MarkerFile {
    enum State {
        None,
        Ours, // a marker of this database
        Foreign, // a marker of another database, or no marker of ours at all
        NotAFile, // not a regular file (or a link): refused, never read nor removed
    } state
        = None;
    RestoreMarker marker;
    QString names; // the database a foreign marker names (empty: none)
    QString refused; // NotAFile: what the start says before it ends
};

// Reads the marker through the helper of the restore's own files (see
// restore_lock.h). A marker of an earlier version names the database
// only, or counts rows (ignored).
MarkerFile ReadMarker(const QString& file, const fb::ConnectionParams& database)
{
    MarkerFile found;
    const int fd = OpenRestoreFile(file, O_RDONLY, RestoreFile::Marker, RefusedIn::Start, &found.refused);
    if (fd < 0) {
        // What cannot be read is no marker of ours.
        if (!found.refused.isEmpty())
            found.state = MarkerFile::NotAFile;
        else if (errno != ENOENT)
            found.state = MarkerFile::Foreign;
        return found;
    }
    QByteArray content;
    {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            content = f.read(64 * 1024);
    }
    ::close(fd);
    found.state = MarkerFile::Foreign;
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 2 || lines[0] != kMarkerHeader)
        return found;
    found.names = QString::fromUtf8(lines[1]);
    if (lines[1] != database.database.toUtf8())
        return found;
    found.state = MarkerFile::Ours;
    RestoreMarker& m = found.marker;
    for (const QByteArray& line : lines.mid(2)) {
        const int space = int(line.indexOf(' '));
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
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
        else if (key == "schema") {
            for (const QByteArray& object : parts)
                if (!object.isEmpty())
                    m.schema << QString::fromUtf8(QByteArray::fromPercentEncoding(object));
        } else if (key == "shut-down-by-run")
            m.shutDownByRun = true;
        else if (key == "next-transaction")
            m.nextTransaction = qMax<qint64>(0, value.toLongLong());
    }
    return found;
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
    QDateTime created; // when known
    bool createdToTheSecond = false; // read from the header, which gives whole seconds
    int shutdownMode = 0; // as MON$SHUTDOWN_MODE, where known
    qint64 nextTransaction = 0; // where known
    // Read through a connection (also to a shut-down database that lets
    // its owner in): whether it holds the tables, and for a database on a
    // server with this workstation's marker what the replace left undone
    // of the schema it sent (unset: not looked at).
    bool attached = false;
    bool tables = false;
    std::optional<QStringList> leftUndone;
    QString error;
    bool lost = false; // the server did not answer
};

// What the server's restore has not made yet of what was sent: objects
// missing, indexes it has not activated (it makes them inactive with the
// mark 3 and activates them last; an index that somebody switched off has
// the mark 1 and says nothing of a restore), the program's own schema
// stopped half-way. The schema sent decides where the
// marker records it, so that a database of an earlier schema (sent before
// a program update) is complete as it is; the upgrade follows at start.
QStringList LeftUndone(fb::Database& db, const QStringList& sent)
{
    const QStringList present = SchemaObjectsOf(db);
    QStringList inactive;
    for (const QVariantList& row :
        db.query(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                "and RDB$INDEX_INACTIVE = 3"))
            .rows)
        inactive << QStringLiteral("index ") + row.value(0).toString();
    QStringList undone;
    for (const QString& object : sent)
        if (!present.contains(object))
            undone << object;
    for (const QString& index : inactive)
        undone << index + QStringLiteral(" (inaktiv)");
    if (sent.isEmpty() && ProbeSchema(db) == SchemaState::Incomplete)
        undone << QStringLiteral("Tabellen und Trigger von Tremora 6");
    return undone;
}

// `sent`: for a database on a server with this workstation's marker, the
// schema the marker records; what was left undone is looked at then.
Probe ProbeDatabase(const fb::ConnectionParams& database, const RestoreMarker* sent = nullptr)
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
        p.attached = true;
        const fb::ResultSet rs = db.query(QStringLiteral("select MON$SHUTDOWN_MODE, MON$CREATION_DATE, "
                                                         "MON$NEXT_TRANSACTION from MON$DATABASE"));
        const QVariantList state = rs.rows.empty() ? QVariantList() : rs.rows.front();
        const int mode = state.value(0).toInt();
        p.shutdownMode = mode;
        p.created = state.value(1).toDateTime();
        p.nextTransaction = state.value(2).toLongLong();
        p.tables = db.hasTable(QStringLiteral("PATIENTEN")) && db.hasTable(QStringLiteral("MESSUNGEN"));
        if (sent && database.isRemote())
            p.leftUndone = LeftUndone(db, sent->schema);
        db.disconnect();
        p.state = mode != 0 ? Probe::ShutDown : p.tables ? Probe::Whole : Probe::NotWhole;
    } catch (const fb::DatabaseError& e) {
        p.error = e.text();
        if (fb::IsShutDown(e))
            p.state = Probe::ShutDown;
        else if (e.kind() == fb::DatabaseError::Kind::ConnectionLost) {
            p.state = Probe::NotReached;
            p.lost = true;
        } else if (e.kind() == fb::DatabaseError::Kind::LoginRefused || e.kind() == fb::DatabaseError::Kind::NoThread
            || fb::IsHeldElsewhere(e))
            // Says nothing of the file: a refused thread is the machine's.
            p.state = Probe::NotReached;
        else if (database.isRemote() && fb::IsMissingFile(e))
            p.state = Probe::Missing;
        else
            p.state = Probe::Fails;
    }
    // A database that lets nobody in still tells the server when it was
    // created.
    if (p.state == Probe::ShutDown && !p.created.isValid() && database.isRemote()) {
        try {
            const fb::DatabaseHeader header = fb::ReadDatabaseHeader(database);
            p.created = header.created;
            p.createdToTheSecond = true;
            p.shutdownMode = header.shutdownMode;
            p.nextTransaction = header.nextTransaction;
        } catch (const fb::DatabaseError&) {
        }
    }
    return p;
}

// Which database the marker finds in place.
enum class Origin {
    Before, // the one before the restore
    Restore, // the one the restore put in place
    Other, // neither: the marker belongs to another restore
    Unknown, // the marker (an older form) or the database does not tell
};

Origin OriginOf(const RestoreMarker& m, const Probe& probe, const fb::ConnectionParams& database)
{
    if (!database.isRemote()) {
        const FileIdentity now = IdentityOfFile(database.database);
        if (!now.valid() || !m.before.valid() || !m.after.valid())
            return Origin::Unknown;
        return now == m.before ? Origin::Before : now == m.after ? Origin::Restore : Origin::Other;
    }
    if (!probe.created.isValid() || !m.createdBefore.isValid())
        return Origin::Unknown;
    // Written as the run was about to shut the database down, before the
    // replace began: only the database before can be the run's.
    if (!m.replaceBegan.isValid()) {
        if (!m.shutDownByRun)
            return Origin::Unknown;
        const bool same = probe.createdToTheSecond
            ? probe.created.toSecsSinceEpoch() == m.createdBefore.toSecsSinceEpoch()
            : probe.created == m.createdBefore;
        return same ? Origin::Before : Origin::Other;
    }
    if (!probe.createdToTheSecond) {
        if (probe.created == m.createdBefore)
            return Origin::Before;
        return probe.created >= m.replaceBegan ? Origin::Restore : Origin::Other;
    }
    // Whole seconds: within the second in which the replace began, the
    // database before may have been created as well.
    const qint64 created = probe.created.toSecsSinceEpoch();
    const qint64 before = m.createdBefore.toSecsSinceEpoch();
    const qint64 began = m.replaceBegan.toSecsSinceEpoch();
    if (created == before)
        return before == began ? Origin::Unknown : Origin::Before;
    return created >= began ? Origin::Restore : Origin::Other;
}

// Where the database as it was before the last restore lies.
QString SafetyPlace(const fb::ConnectionParams& database)
{
    if (database.isRemote())
        return ServerFilesFor(database).safetyBackup;
    return BackupFilesFor(database.database).safetyCopy;
}

// `command` as the server's administrator runs it (as the README gives it).
QString AsServerAdministrator(const QString& command)
{
    return QStringLiteral("( . /etc/firebird/3.0/SYSDBA.password; export ISC_USER ISC_PASSWORD; %1 )").arg(command);
}

// The command that puts the previous database back by hand, on the server.
QString ServerCommand(const fb::ConnectionParams& database)
{
    return AsServerAdministrator(
        QStringLiteral("gbak -rep %1 %2").arg(ServerFilesFor(database).safetyBackup, database.pathOnServer()));
}

// Whether what the replace left undone is known and not nothing.
bool LeftHalf(const Probe& probe)
{
    return probe.leftUndone && !probe.leftUndone->isEmpty();
}

// What the replace left undone, for the user: at most a few names.
QString UndoneText(const Probe& probe)
{
    if (!probe.leftUndone)
        return {};
    // The kinds as SchemaObjectsOf names them.
    static const QList<std::pair<QString, QString>> kinds = { { QStringLiteral("table"), QStringLiteral("Tabelle") },
        { QStringLiteral("index"), QStringLiteral("Index") }, { QStringLiteral("constraint"), QStringLiteral("Regel") },
        { QStringLiteral("trigger"), QStringLiteral("Trigger") },
        { QStringLiteral("generator"), QStringLiteral("Zähler") } };
    QStringList shown = probe.leftUndone->mid(0, 5);
    for (QString& object : shown)
        for (const auto& [kind, word] : kinds)
            if (object.startsWith(kind + QLatin1Char(' ')))
                object = word + object.mid(kind.size());
    if (probe.leftUndone->size() > shown.size())
        shown << QStringLiteral("und %1 weitere").arg(probe.leftUndone->size() - shown.size());
    return shown.join(QStringLiteral(", "));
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
    const Origin origin = OriginOf(*marker, probe, database);
    switch (probe.state) {
    case Probe::Whole:
        if (origin == Origin::Before)
            return HalfRestore::Unchanged;
        if (origin != Origin::Restore)
            return HalfRestore::Unrelated;
        // Brought online by hand after the server's replace broke off, a
        // half database lacks what was sent or has its indexes inactive.
        return LeftHalf(probe) ? HalfRestore::Incomplete : HalfRestore::Replaced;
    case Probe::ShutDown:
        // Only the server's replace can leave a half database, shut down
        // until it ends; it is looked into where the server lets its owner
        // in (not while the server's restore still holds it).
        // Only what the replace is known to have left undone makes it half:
        // neither the shutdown (an administrator's, or the end of a replace
        // that was complete) nor rows the practice added or removed since.
        if (database.isRemote() && origin == Origin::Restore && LeftHalf(probe))
            return HalfRestore::Incomplete;
        // The database before, still under the shutdown of the run as the
        // run left it: the replace had not begun to take it away. A later
        // shutdown of the same database (its administrator's) is not lifted.
        if (database.isRemote() && origin == Origin::Before && marker->shutDownByRun
            && UnderTheRunsShutdown(*marker, probe.created, probe.shutdownMode, probe.nextTransaction))
            return HalfRestore::Unchanged;
        return HalfRestore::MarkedShutDown;
    default:
        // Locally the restore renames a file that was checked whole: once it
        // has the name, the replace is complete, whatever became of it since.
        if (!database.isRemote() && origin == Origin::Restore)
            return HalfRestore::ReplacedUnopened;
        return HalfRestore::Incomplete;
    }
}

QString ArchiveName(const RestoreMarker& m)
{
    return m.archive.isEmpty() ? QStringLiteral("(unbekannt)") : QuotedPath(m.archive);
}

QString TimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The name of the n-th place (1, 2, ...) where the start keeps the
// database that the previous one replaces.
QString KeptName(const DataFolders& folders, const fb::ConnectionParams& database, int n)
{
    const bool remote = database.isRemote();
    const QString folder = remote ? folders.keptDir : BackupFilesFor(database.database).folder;
    const QString suffix = remote ? QStringLiteral(".gbk") : QStringLiteral(".gdb");
    return folder + (n <= 1 ? QStringLiteral("Tremora_abgebrochen") : QStringLiteral("Tremora_abgebrochen_%1").arg(n))
        + suffix;
}

// Why the database in place could not be kept, and whether for want of
// space on this workstation.
struct NotKept {
    QString reason;
    bool diskFull = false;
};

// The database in place, for a database on a server, backed up onto this
// workstation under the first free name of KeptName (never over a file
// there) and checked by restoring it into a work folder; the backup takes
// that name only once it is checked. The name taken, or why either failed
// (then nothing is kept).
QString KeepServerDatabase(
    const DataFolders& folders, const fb::ConnectionParams& database, QString* keptAt, NotKept* failed)
{
    if (EnsurePrivateDir(folders.keptDir, &failed->reason).isEmpty()
        || EnsurePrivateDir(folders.tempDir, &failed->reason).isEmpty())
        return {};
    fb::ConnectionParams source = database;
    source.noDatabaseTriggers = true;
    try {
        WorkFolder work(folders.tempDir, QString());
        *keptAt = work.WriteBesideAsNew([&](int n) { return KeptName(folders, database, n); },
            [&](const QString& file) {
                fb::BackupDatabaseToLocalFile(source, file);
                fb::ConnectionParams copy = database;
                copy.database = work.file(QStringLiteral("Pruefung.gdb"));
                fb::RestoreDatabase(copy, file);
                fb::Database db;
                db.connect(copy);
                db.disconnect();
            });
        return *keptAt;
    } catch (const fb::DatabaseError& e) {
        failed->reason = e.text();
        failed->diskFull = fb::RunFaultOf(e) == fb::RunFault::DiskFull;
    } catch (const RunError& e) {
        // A text of this program's own, which names a full disk as such.
        failed->reason = e.text().trimmed();
        failed->diskFull = SaysDiskFull(failed->reason);
    }
    failed->reason = HideWorkFiles(failed->reason, { folders.keptDir, folders.tempDir });
    return {};
}

// Puts the previous database back after the one in its place was kept
// (locally renamed, for a server backed up onto this workstation and
// checked; a missing one is not kept) under a name no other file had:
// *keptAt. The reason when that failed; *notKept is set when the database
// in place could not be kept, and then nothing was replaced.
std::function<void()>& AfterServerPutBackHook()
{
    static std::function<void()> hook;
    return hook;
}

QString PutBack(const DataFolders& folders, const fb::ConnectionParams& database, bool present, QString* keptAt,
    std::optional<NotKept>* notKept)
{
    if (database.isRemote()) {
        if (present) {
            NotKept failed;
            if (KeepServerDatabase(folders, database, keptAt, &failed).isEmpty()) {
                *notKept = failed;
                return failed.reason;
            }
        }
        fb::RestoreOptions replace;
        replace.replace = true;
        try {
            fb::RestoreDatabase(database, ServerFilesFor(database).safetyBackup, replace);
        } catch (const fb::DatabaseError& e) {
            return e.text();
        }
        if (AfterServerPutBackHook())
            AfterServerPutBackHook()();
        return {};
    }
    const BackupFiles files = BackupFilesFor(database.database);
    if (present) {
        for (int n = 1; keptAt->isEmpty(); ++n) {
            if (RenameNoReplace(files.database, KeptName(folders, database, n)))
                *keptAt = KeptName(folders, database, n);
            else if (errno != EEXIST || n >= 1000) {
                const int err = errno;
                *notKept = NotKept { SystemText(err), err == ENOSPC || err == EDQUOT };
                return notKept->value().reason;
            }
        }
    }
    if (!RenameNoReplace(files.safetyCopy, files.database)) {
        const QString reason = SystemText();
        if (present)
            RenameNoReplace(*keptAt, files.database);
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
        return QStringLiteral("ist heruntergefahren, und ihr fehlt, was die Wiederherstellung gesendet hat (%1): der "
                              "Server hat sie nicht zu Ende geschrieben")
            .arg(UndoneText(probe));
    case Probe::Whole:
        return QStringLiteral("lässt sich öffnen, aber ihr fehlt, was die Wiederherstellung gesendet hat (%1): der "
                              "Server hat sie nicht zu Ende geschrieben")
            .arg(UndoneText(probe));
    case Probe::NotWhole:
        return QStringLiteral("ist unvollständig (es fehlen Tabellen von Tremora 6)");
    default:
        return QStringLiteral("lässt sich nicht öffnen");
    }
}

// The safety copy that a restore made as a second name of the database
// it did not replace is no copy: it goes.
void DropSecondName(const fb::ConnectionParams& database)
{
    if (database.isRemote())
        return;
    const BackupFiles files = BackupFilesFor(database.database);
    if (IdentityOfFile(files.safetyCopy).valid()
        && IdentityOfFile(files.safetyCopy) == IdentityOfFile(files.database)) {
        ::unlink(QFile::encodeName(files.safetyCopy).constData());
        SyncFolder(files.folder);
    }
}

QString MarkedShutDownStory(const DataFolders& folders, const fb::ConnectionParams& database, const Probe& probe,
    const RestoreMarker& marker, bool decide)
{
    const QString archive = ArchiveName(marker);
    QString text = QStringLiteral("Die Datenbank %1 ist heruntergefahren; niemand kann mit ihr arbeiten.")
                       .arg(QuotedPath(database.database));
    bool decided = true;
    switch (OriginOf(marker, probe, database)) {
    case Origin::Before:
        text += QStringLiteral(" Die Wiederherstellung aus %1 hat sie nicht ersetzt: sie ist die Datenbank, wie sie "
                               "vor der Wiederherstellung war.")
                    .arg(archive);
        if (marker.shutDownByRun)
            text += QStringLiteral(" Heruntergefahren ist sie aber nicht mehr von der Wiederherstellung: seitdem wurde "
                                   "an ihr gearbeitet, oder sie wurde anders heruntergefahren.");
        if (decide)
            DropSecondName(database);
        break;
    case Origin::Restore:
        if (!database.isRemote())
            text += QStringLiteral(" Sie ist die Datenbank, die die Wiederherstellung aus %1 an ihre Stelle gesetzt "
                                   "hat, und vollständig: die Wiederherstellung setzt eine fertig geschriebene "
                                   "Datenbank in einem Schritt ein.")
                        .arg(archive);
        else if (probe.leftUndone)
            // Shut down since: by the administrator, or by the server at the
            // very end of the replace; the practice may have worked on it.
            text += QStringLiteral(" Die Wiederherstellung aus %1 hat sie am %2 auf dem Server ersetzt und zu Ende "
                                   "geschrieben: sie enthält alle Tabellen, Schlüssel, Indizes und Trigger, die "
                                   "gesendet wurden. Heruntergefahren hat sie danach ihr Administrator oder der "
                                   "Server; was an ihr seitdem gearbeitet wurde, bleibt in ihr.")
                        .arg(archive, TimeText(probe.created));
        else {
            text
                += QStringLiteral(" Sie wurde am %1 von der Wiederherstellung aus %2 auf dem Server angelegt. Ob die "
                                  "Wiederherstellung sie vollständig geschrieben hat, lässt sich erst prüfen, wenn sie "
                                  "wieder freigegeben ist; das tut der nächste Start von Tremora 6.")
                       .arg(TimeText(probe.created), archive);
            decided = false;
        }
        break;
    case Origin::Other:
        text += QStringLiteral(" Die Markierung der Wiederherstellung aus %1 gehört nicht zu ihr (sie stammt von einer "
                               "anderen Wiederherstellung); ob die Datenbank ersetzt wurde, lässt sich daraus nicht "
                               "sagen.")
                    .arg(archive);
        break;
    case Origin::Unknown:
        text += QStringLiteral(
            " Die Markierung der Wiederherstellung aus %1 sagt nicht, welche Datenbank vor und welche "
            "nach ihr dort lag; ob die Datenbank ersetzt wurde, lässt sich daraus nicht sagen. Das "
            "prüft der nächste Start, sobald sie wieder freigegeben ist.")
                    .arg(archive);
        decided = false;
        break;
    }
    if (decide && decided)
        ClearRestoreMarker(folders, database);
    return text
        + QStringLiteral(
            " An der Datenbank wird nichts verändert; Tremora 6 wird beendet.\n\nHeruntergefahren wird "
            "eine Datenbank vom Administrator (etwa für eine Wartung) oder vom Datenbankserver, solange er "
            "sie wiederherstellt. Ist beides vorbei, gibt der Administrator sie mit diesem Befehl wieder frei; "
            "danach starten Sie Tremora 6 erneut:\n%1")
              .arg(OnlineCommand(database));
}

struct Inspection {
    MarkerFile file;
    Probe probe;
    std::optional<RestoreMarker> marker;
    HalfRestore found = HalfRestore::None;
};

Inspection Inspect(const DataFolders& folders, const fb::ConnectionParams& database)
{
    Inspection i;
    i.file = ReadMarker(RestoreMarkerFile(folders, database), database);
    if (i.file.state == MarkerFile::Ours)
        i.marker = i.file.marker;
    i.probe = ProbeDatabase(database, i.marker ? &*i.marker : nullptr);
    i.found = Classify(i.marker, i.probe, database);
    return i;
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

QStringList SchemaObjectsOf(fb::Database& db)
{
    static const QList<std::pair<const char*, const char*>> kinds = {
        { "table", "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0" },
        { "index", "select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0" },
        { "constraint",
            "select trim(c.RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$RELATIONS r on "
            "r.RDB$RELATION_NAME = c.RDB$RELATION_NAME where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0" },
        { "trigger", "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0" },
        { "generator", "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0" },
    };
    QStringList objects;
    for (const auto& [kind, sql] : kinds)
        for (const QVariantList& row : db.query(QString::fromLatin1(sql)).rows)
            objects << QString::fromLatin1(kind) + QLatin1Char(' ') + row.value(0).toString();
    return objects;
}

DatabaseClock ReadDatabaseClock(const fb::ConnectionParams& database)
{
    fb::Database db;
    db.connect(database);
    const fb::ResultSet rs
        = db.query(QStringLiteral("select MON$CREATION_DATE, current_timestamp, MON$SHUTDOWN_MODE, "
                                  "MON$NEXT_TRANSACTION from MON$DATABASE"));
    db.disconnect();
    DatabaseClock c;
    if (!rs.rows.empty() && rs.rows.front().size() == 4) {
        c.created = rs.rows.front()[0].toDateTime();
        c.now = rs.rows.front()[1].toDateTime();
        c.shutdownMode = rs.rows.front()[2].toInt();
        c.nextTransaction = rs.rows.front()[3].toLongLong();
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

bool WriteRestoreMarker(const DataFolders& folders, const fb::ConnectionParams& database,
    const RestoreMarker& marker, QString* error, QString* refused)
{
    const QString file = RestoreMarkerFile(folders, database);
    const QString folder = QFileInfo(file).absolutePath();
    if (database.isRemote() && EnsurePrivateDir(folder, error).isEmpty())
        return false;
    const QByteArray content = MarkerContent(database, marker);
    // Emptied only once it is known to be a regular file.
    QString notAFile;
    const int fd = OpenRestoreFile(file, O_WRONLY | O_CREAT, RestoreFile::Marker, RefusedIn::Restore, &notAFile);
    if (fd < 0 && !notAFile.isEmpty()) {
        if (refused)
            *refused = notAFile;
        if (error)
            *error = notAFile;
        return false;
    }
    const bool ok = fd >= 0 && ::ftruncate(fd, 0) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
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
    // What is not a regular file there is none of ours: it stays.
    if (!NotARestoreFile(file, RestoreFile::Marker, RefusedIn::Start).isEmpty())
        return;
    ::unlink(QFile::encodeName(file).constData());
    SyncFolder(QFileInfo(file).absolutePath());
}

bool RestoreMarkedFor(const DataFolders& folders, const fb::ConnectionParams& database)
{
    return ReadMarker(RestoreMarkerFile(folders, database), database).state == MarkerFile::Ours;
}

HalfRestore FindHalfRestore(
    const DataFolders& folders, const fb::ConnectionParams& database, QString* unreachable, QString* shutDownStory)
{
    const Inspection i = Inspect(folders, database);
    if (i.probe.lost && unreachable)
        *unreachable = i.probe.error;
    if (i.found == HalfRestore::MarkedShutDown && shutDownStory)
        *shutDownStory = MarkedShutDownStory(folders, database, i.probe, *i.marker, false);
    return i.found;
}

QString KeptPlace(const DataFolders& folders, const fb::ConnectionParams& database, QString* refused)
{
    for (int n = 1;; ++n) {
        const QString name = KeptName(folders, database, n);
        bool present = false;
        const QString said = NotARestoreFile(name, RestoreFile::Kept, RefusedIn::Start, &present);
        if (!said.isEmpty()) {
            if (refused)
                *refused = said;
            return {};
        }
        if (!present)
            return name;
    }
}

QString OnlineCommand(const fb::ConnectionParams& database)
{
    if (!database.isRemote())
        return QStringLiteral("gfix -online %1").arg(database.database);
    return AsServerAdministrator(QStringLiteral("gfix -online %1").arg(database.pathOnServer()));
}

bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database)
{
    const QString markerFile = RestoreMarkerFile(folders, database);
    // One start at a time: a second one (a double click twice) waits for
    // the first one's look, and while that asks the user, it is told so.
    if (database.isRemote())
        EnsurePrivateDir(folders.keptDir);
    QString refused;
    RestoreLookLock look;
    const bool looking = look.Take(QFileInfo(markerFile).absolutePath(), kLookWaitMs, &refused);
    if (!refused.isEmpty()) {
        ShowError(refused);
        return false;
    }
    if (!looking) {
        ShowError(QStringLiteral("Ein anderer Start von Tremora 6 prüft gerade die Datenbank %1 nach einer "
                                 "abgebrochenen Wiederherstellung und wartet vielleicht auf Ihre Antwort in seinem "
                                 "Fenster. Dieser Start wird beendet; an der Datenbank wird nichts verändert.\n\n"
                                 "Beantworten Sie die Frage des anderen Starts und starten Sie Tremora 6 dann, falls "
                                 "nötig, erneut.")
                      .arg(QuotedPath(database.database)));
        return false;
    }
    // The marker of a restore that still runs on this workstation (in
    // another window) is that restore's own: nothing is looked at.
    if (RestoreRunsFor(folders, database, &refused)) {
        ShowError(RestoreRunningText(database.database));
        return false;
    }
    if (!refused.isEmpty()) {
        ShowError(refused);
        return false;
    }
    // A marker of another database says nothing of this one: said once and
    // removed.
    const MarkerFile lying = ReadMarker(markerFile, database);
    if (lying.state == MarkerFile::NotAFile) {
        ShowError(lying.refused);
        return false;
    }
    if (lying.state == MarkerFile::Foreign) {
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("In %1 lag die Markierung einer Wiederherstellung, die nicht zur Datenbank %2 gehört, "
                                "mit der Tremora 6 arbeitet%3. Über diese Datenbank sagt sie nichts; Tremora 6 hat sie "
                                "entfernt und arbeitet mit der Datenbank weiter, wie sie ist.")
                     .arg(QuotedPath(markerFile), QuotedPath(database.database),
                         lying.names.isEmpty() ? QString() : QStringLiteral(" (sie nennt %1)").arg(lying.names)));
    }
    const Inspection inspection = Inspect(folders, database);
    const Probe& probe = inspection.probe;
    // A server that did not answer is reported here, as the start would
    // report it, rather than waited for a second time.
    if (probe.lost) {
        ShowError(probe.error);
        return false;
    }
    const std::optional<RestoreMarker>& marker = inspection.marker;
    const bool remote = database.isRemote();
    const QString previous = SafetyPlace(database);
    const QString previousWhere = remote ? QStringLiteral("auf dem Server als Sicherung %1").arg(QuotedPath(previous))
                                         : QStringLiteral("als %1").arg(QuotedPath(previous));
    switch (inspection.found) {
    case HalfRestore::None:
        // No restore is open, but a local database that does not open (or
        // is not whole) while the database before the last restore lies
        // beside it: that file is named, and what to do, every time.
        if (!remote && (probe.state == Probe::Fails || probe.state == Probe::NotWhole)
            && QFileInfo::exists(previous)) {
            ShowError(QStringLiteral("Die Datenbank %1 %2; Tremora 6 wird beendet, an den Dateien wird nichts "
                                     "verändert.\n\nLassen Sie sie von Ihrem Systembetreuer prüfen (etwa mit „gfix -v "
                                     "-full %3“) und starten Sie Tremora 6 dann erneut. Die Datenbank, wie sie vor der "
                                     "letzten Wiederherstellung war, liegt als %4. Nur wenn die Datenbank nicht zu "
                                     "retten ist, setzt er diese Datei von Hand an ihre Stelle; darin fehlen die Daten "
                                     "der letzten Wiederherstellung und alles, was seitdem gespeichert wurde.")
                          .arg(QuotedPath(database.database), StateText(probe), database.database, QuotedPath(previous))
                + (probe.error.isEmpty() ? QString() : QStringLiteral("\n\n") + probe.error.trimmed()));
            return false;
        }
        return true;
    case HalfRestore::ShutDown:
        if (remote && probe.state == Probe::Missing)
            ShowError(QStringLiteral("Die Datenbank %1 fehlt auf dem Server. Tremora 6 wird beendet; auf dem Server "
                                     "wird nichts verändert.\n\nVielleicht wurde sie umbenannt oder verschoben, oder die "
                                     "Wiederherstellung eines anderen Arbeitsplatzes läuft gerade oder ist abgebrochen. "
                                     "Prüfen Sie die Einstellung der Datenbank und starten Sie Tremora 6 erneut, wenn "
                                     "die Arbeit am Server beendet ist. Ist eine Wiederherstellung abgebrochen, liegt "
                                     "die Datenbank, wie sie davor war, auf dem Server als Sicherung %2; der "
                                     "Administrator des Servers holt sie mit diesem Befehl zurück (README, Abschnitt "
                                     "„Abgebrochene Wiederherstellung“):\n%3")
                          .arg(QuotedPath(database.database), QuotedPath(previous), ServerCommand(database)));
        else if (remote && probe.shutdownMode == kRunsShutdownMode)
            // Shut down as the restore of a workstation shuts it down until
            // it has replaced it, which then brings it online itself.
            ShowError(QStringLiteral("Die Datenbank %1 auf dem Server ist heruntergefahren; so hält sie die "
                                     "Wiederherstellung an einem anderen Arbeitsplatz, bis sie die Datenbank ersetzt "
                                     "hat, und gibt sie danach selbst wieder frei. Tremora 6 öffnet sie nicht und wird "
                                     "beendet; an der Datenbank wird nichts verändert.\n\nStarten Sie Tremora 6 "
                                     "erneut, wenn die Wiederherstellung am anderen Arbeitsplatz beendet ist. Läuft "
                                     "keine und bleibt die Datenbank heruntergefahren (wurde jener Arbeitsplatz dabei "
                                     "beendet, gibt sein nächster Start sie frei; oder ihr Administrator hat sie für "
                                     "eine Wartung so heruntergefahren), gibt der Administrator sie mit diesem Befehl "
                                     "frei:\n%2\n\nNur wenn die Wiederherstellung eines anderen Arbeitsplatzes "
                                     "abgebrochen ist und der Start jenes Arbeitsplatzes die Datenbank unvollständig "
                                     "nennt, holt der Administrator die Datenbank, wie sie davor war, aus der Sicherung "
                                     "%3 zurück (README, Abschnitt „Abgebrochene Wiederherstellung“). Das verwirft "
                                     "alles, was seitdem an ihr gearbeitet wurde:\n%4")
                          .arg(QuotedPath(database.database), OnlineCommand(database), QuotedPath(previous),
                              ServerCommand(database)));
        else if (remote)
            // Brought online, the database is as it was: first advice. The
            // backup before a restore would discard all work since.
            ShowError(QStringLiteral("Die Datenbank %1 auf dem Server ist heruntergefahren; niemand kann mit ihr "
                                     "arbeiten. Tremora 6 öffnet sie nicht und wird beendet; an der Datenbank wird "
                                     "nichts verändert.\n\nHeruntergefahren wird sie von ihrem Administrator (etwa für "
                                     "eine Wartung), vom Datenbankserver, solange er sie wiederherstellt, oder von "
                                     "der Wiederherstellung eines Arbeitsplatzes, bis sie die Datenbank ersetzt hat "
                                     "(wurde jener Arbeitsplatz dabei beendet, bleibt sie heruntergefahren). Ist das "
                                     "vorbei, gibt der Administrator sie mit diesem Befehl wieder frei; danach starten "
                                     "Sie Tremora 6 erneut:\n%2\n\nNur wenn die Wiederherstellung eines anderen "
                                     "Arbeitsplatzes abgebrochen ist und der Start jenes Arbeitsplatzes die Datenbank "
                                     "unvollständig nennt, holt der Administrator die Datenbank, wie sie davor war, aus "
                                     "der Sicherung %3 zurück (README, Abschnitt „Abgebrochene Wiederherstellung“). "
                                     "Das verwirft alles, was seitdem an ihr gearbeitet wurde:\n%4")
                          .arg(QuotedPath(database.database), OnlineCommand(database), QuotedPath(previous), ServerCommand(database)));
        else
            ShowError(QStringLiteral("Die Datenbank %1 ist heruntergefahren (etwa von ihrem Administrator mit gfix "
                                     "für eine Wartung). Tremora 6 öffnet sie nicht und wird beendet; an der "
                                     "Datenbank wird nichts verändert.\n\nGeben Sie die Datenbank mit "
                                     "„%2“ wieder frei und starten Sie Tremora 6 dann erneut.")
                          .arg(QuotedPath(database.database), OnlineCommand(database)));
        return false;
    case HalfRestore::MarkedShutDown:
        ShowError(MarkedShutDownStory(folders, database, probe, *marker, true));
        return false;
    case HalfRestore::Unchanged:
        // A shutdown that the run left on the database before goes with it.
        if (probe.state == Probe::ShutDown) {
            try {
                fb::BringDatabaseOnline(database);
            } catch (const fb::DatabaseError& e) {
                ShowError(QStringLiteral("Die letzte Wiederherstellung aus %1 ist abgebrochen, bevor sie die Datenbank "
                                         "%2 ersetzt hat. Die Datenbank ist unverändert, aber noch für das Ersetzen "
                                         "heruntergefahren, und lässt sich nicht wieder freigeben. Tremora 6 wird "
                                         "beendet. Der Administrator des Servers gibt sie mit diesem Befehl frei; "
                                         "danach starten Sie Tremora 6 erneut:\n%3\n\n%4")
                              .arg(ArchiveName(*marker), QuotedPath(database.database), OnlineCommand(database), e.text()));
                return false;
            }
        }
        DropSecondName(database);
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Die letzte Wiederherstellung aus %1 ist abgebrochen, bevor sie die Datenbank %2 "
                                "ersetzt hat. Die Datenbank ist unverändert und vollständig; Tremora 6 arbeitet mit "
                                "ihr weiter.\n\nUm die Daten der Sicherungsdatei zu verwenden, starten Sie die "
                                "Wiederherstellung erneut.")
                     .arg(ArchiveName(*marker), QuotedPath(database.database)));
        return true;
    case HalfRestore::Replaced:
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Das Ende der letzten Wiederherstellung aus %1 wurde nicht bestätigt (Tremora 6 "
                                "wurde vorher beendet oder die Verbindung zur Datenbank brach ab). Die Datenbank %2 ist "
                                "ersetzt und vollständig; Tremora 6 arbeitet mit ihr weiter. Die bisherige Datenbank, "
                                "wie sie vor der Wiederherstellung war, liegt %3.")
                     .arg(ArchiveName(*marker), QuotedPath(database.database), previousWhere));
        return true;
    case HalfRestore::Unrelated:
        ClearRestoreMarker(folders, database);
        ShowInfo(
            QStringLiteral("Eine Markierung der Wiederherstellung aus %1 lag vor, sie gehört aber nicht zur "
                           "Datenbank %2: sie stammt von einer anderen Wiederherstellung oder von einer älteren "
                           "Version von Tremora 6. Ob und wann die Datenbank ersetzt wurde, lässt sich daraus nicht "
                           "sagen. Die Datenbank lässt sich vollständig öffnen; Tremora 6 arbeitet mit ihr weiter, "
                           "wie sie ist, und entfernt die Markierung.")
                .arg(ArchiveName(*marker), QuotedPath(database.database)));
        return true;
    case HalfRestore::ReplacedUnopened:
        // Said once: the marker has told all it can.
        ClearRestoreMarker(folders, database);
        ShowError(QStringLiteral(
                      "Die Wiederherstellung aus %1 hat die Datenbank %2 ersetzt und ist abgeschlossen: die "
                      "wiederhergestellte Datenbank war vollständig geprüft, als sie an ihre Stelle trat, "
                      "und bleibt dort. Sie %3; Tremora 6 wird beendet, an den Dateien wird nichts "
                      "verändert. %4\n\nStarten Sie Tremora 6 erneut; lässt sich die Datenbank dann weiterhin nicht "
                      "öffnen, lassen Sie sie von Ihrem Systembetreuer prüfen (etwa mit „gfix -v -full "
                      "%5“). Nur wenn sie nicht zu retten ist, setzt er die bisherige Datenbank von Hand "
                      "an ihre Stelle; was die Sicherungsdatei enthält, lässt sich danach erneut "
                      "wiederherstellen.")
                      .arg(ArchiveName(*marker), QuotedPath(database.database), StateText(probe),
                          QFileInfo::exists(previous)
                              ? QStringLiteral("Die bisherige Datenbank, wie sie vor der Wiederherstellung war, "
                                               "liegt %1.")
                                    .arg(previousWhere)
                              : QStringLiteral("Die bisherige Datenbank %1 fehlt.").arg(QuotedPath(previous)),
                          database.database)
            + (probe.error.isEmpty() ? QString() : QStringLiteral("\n\n") + probe.error.trimmed()));
        return false;
    case HalfRestore::Incomplete:
        break;
    }

    QString text = QStringLiteral("Das Ende der letzten Wiederherstellung aus %1 wurde nicht bestätigt, und die "
                                  "Datenbank %2 %3.")
                       .arg(ArchiveName(*marker), QuotedPath(database.database), StateText(probe));
    if (!remote && !QFileInfo::exists(previous)) {
        ShowError(text
            + QStringLiteral("\n\nDie bisherige Datenbank %1 fehlt; sie kann nicht zurückgeholt werden. Tremora 6 wird "
                             "beendet; an den Dateien wird nichts verändert.")
                  .arg(QuotedPath(previous)));
        return false;
    }
    const bool present = probe.state != Probe::Missing;
    const QString kept = KeptPlace(folders, database, &refused);
    if (!refused.isEmpty()) {
        ShowError(text + QStringLiteral("\n\n") + refused);
        return false;
    }
    text += QStringLiteral("\n\nDie bisherige Datenbank, wie sie vor der Wiederherstellung war, liegt %1. Soll Tremora 6 "
                           "sie zurückholen?")
                .arg(previousWhere);
    text += QStringLiteral("\n\n„Ja“: Tremora 6 arbeitet mit der bisherigen Datenbank weiter. Die Daten der "
                           "Sicherungsdatei fehlen dann darin; sie bleiben in %1 und lassen sich erneut "
                           "wiederherstellen.")
                .arg(ArchiveName(*marker));
    if (!present)
        text += QStringLiteral(" Von der jetzigen Datenbank ist nichts da, was verloren gehen könnte.");
    else if (remote)
        text += QStringLiteral(" Die jetzige Datenbank wird vorher auf diesem Arbeitsplatz als Sicherung %1 aufbewahrt "
                               "und geprüft; kann der Server sie nicht lesen, wird nichts ersetzt.")
                    .arg(QuotedPath(kept));
    else
        text += QStringLiteral(" Die jetzige Datenbank wird als %1 aufbewahrt.").arg(QuotedPath(kept));
    text += QStringLiteral("\n\n„Nein“: Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.");
    if (remote)
        text += QStringLiteral(" Der Administrator kann die bisherige Datenbank auch auf dem Server mit diesem Befehl "
                               "zurückholen (README, Abschnitt „Abgebrochene Wiederherstellung“); er ersetzt die "
                               "Datenbank, die jetzt dort liegt:\n%1")
                    .arg(ServerCommand(database));
    if (!AskYesNoDefaultNo(text))
        return false;
    std::optional<NotKept> notKept;
    QString keptAt;
    const QString failed = PutBack(folders, database, present, &keptAt, &notKept);
    if (notKept) {
        QString todo;
        if (notKept->diskFull)
            // The work file's name and the engine's words would say no more.
            todo = QStringLiteral("Auf diesem Arbeitsplatz ist nicht genug Platz, um sie aufzubewahren (im Ordner %1). "
                                  "Schaffen Sie dort Platz und starten Sie Tremora 6 dann erneut.")
                       .arg(QuotedPath(QFileInfo(kept).absolutePath()));
        else if (remote)
            todo = QStringLiteral("Der Server kann sie nicht lesen. Der Administrator prüft sie auf dem Server; ist sie "
                                  "unbrauchbar, holt er die bisherige Datenbank mit diesem Befehl zurück (er ersetzt "
                                  "die jetzige):\n%1")
                       .arg(ServerCommand(database))
                + QStringLiteral("\n\n") + notKept->reason;
        else
            todo = QStringLiteral("Sorgen Sie dafür, dass der Ordner %1 beschreibbar ist, und starten Sie Tremora 6 "
                                  "dann erneut.")
                       .arg(QuotedPath(BackupFilesFor(database.database).folder))
                + QStringLiteral("\n\n") + notKept->reason;
        ShowError(QStringLiteral("Die jetzige Datenbank %1 kann nicht aufbewahrt werden; deshalb wird nichts ersetzt. "
                                 "Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.\n\n%2")
                      .arg(QuotedPath(database.database), todo));
        return false;
    }
    // What the put-back left is looked at: one that broke off leaves the
    // database shut down or not whole, which is no success.
    const Probe back = failed.isEmpty() ? ProbeDatabase(database) : Probe();
    if (failed.isEmpty() && back.state != Probe::Whole) {
        QString error = QStringLiteral("Das Zurückholen der bisherigen Datenbank ist nicht zu Ende gekommen: die Datenbank "
                                       "%1 %2. Tremora 6 wird beendet. Die Markierung der Wiederherstellung bleibt; der "
                                       "nächste Start prüft die Datenbank erneut.")
                            .arg(QuotedPath(database.database),
                                back.state == Probe::ShutDown ? QStringLiteral("ist heruntergefahren")
                                    : back.state == Probe::NotReached ? QStringLiteral("antwortet nicht")
                                                                      : StateText(back));
        if (remote)
            error += QStringLiteral(" Der Administrator kann die bisherige Datenbank auch auf dem Server mit diesem "
                                    "Befehl zurückholen:\n%1")
                         .arg(ServerCommand(database));
        if (present)
            error += QStringLiteral("\nDie Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(QuotedPath(keptAt));
        ShowError(error + (back.error.isEmpty() ? QString() : QStringLiteral("\n\n") + back.error));
        return false;
    }
    if (!failed.isEmpty()) {
        QString error = QStringLiteral("Die bisherige Datenbank kann nicht zurückgeholt werden; Tremora 6 wird beendet.");
        error += remote ? QStringLiteral(" Der Administrator kann sie auf dem Server mit diesem Befehl zurückholen:\n%1")
                              .arg(ServerCommand(database))
                        : QStringLiteral(" Die Dateien liegen, wie sie lagen.");
        if (remote && present)
            error += QStringLiteral("\nDie Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(QuotedPath(keptAt));
        ShowError(error + QStringLiteral("\n\n") + failed);
        return false;
    }
    ClearRestoreMarker(folders, database);
    QString done = QStringLiteral("Die bisherige Datenbank wurde zurückgeholt.");
    if (present)
        done += QStringLiteral(" Die Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(QuotedPath(keptAt));
    ShowInfo(done);
    return true;
}

void AfterServerPutBackForTests(std::function<void()> hook)
{
    AfterServerPutBackHook() = std::move(hook);
}

void AfterServerPutBack()
{
    if (AfterServerPutBackHook())
        AfterServerPutBackHook()();
}

bool UnderTheRunsShutdown(const RestoreMarker& m, const QVariant& created, int shutdownMode, qint64 nextTransaction)
{
    if (shutdownMode != kRunsShutdownMode || m.nextTransaction <= 0 || nextTransaction <= 0)
        return false;
    if (!m.createdBefore.isValid() || !created.isValid())
        return false;
    const QDateTime when = created.toDateTime();
    // A header gives whole seconds; MON$ gives the time itself.
    if (when != m.createdBefore && when.toSecsSinceEpoch() != m.createdBefore.toSecsSinceEpoch())
        return false;
    const qint64 since = nextTransaction - m.nextTransaction;
    return since >= 0 && since <= kRunsOwnTransactionsSinceItsLook;
}

} // namespace t6
