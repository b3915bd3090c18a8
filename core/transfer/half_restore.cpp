#include "core/transfer/half_restore.h"

#include "core/data/schema.h"
#include "core/transfer/backup_restore.h"
#include "core/transfer/foreign_check.h"
#include "core/transfer/work_folder.h"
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
        + DateText(m.replaceBegan) + '\n' + "sent " + QByteArray::number(m.sentPatients) + ' '
        + QByteArray::number(m.sentMeasurements) + '\n';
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
        else if (key == "sent" && parts.size() == 2) {
            bool patientsRead = false;
            bool measurementsRead = false;
            m.sentPatients = parts[0].toInt(&patientsRead);
            m.sentMeasurements = parts[1].toInt(&measurementsRead);
            if (!patientsRead || !measurementsRead)
                m.sentPatients = m.sentMeasurements = -1;
        }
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
    QDateTime created; // when known
    bool createdToTheSecond = false; // read from the header, which gives whole seconds
    // Read through a connection (also to a shut-down database that lets
    // its owner in): whether it holds the tables; their rows are counted
    // for a database that the server's replace made only (else -1).
    bool attached = false;
    bool tables = false;
    int patients = -1;
    int measurements = -1;
    // For a database that the server's replace made: whether it defines
    // exactly what the program's schema does (unset: not looked at).
    std::optional<bool> schemaWhole;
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
        p.attached = true;
        const int mode = db.queryValue(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt();
        p.created = db.queryValue(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE")).toDateTime();
        p.tables = db.hasTable(QStringLiteral("PATIENTEN")) && db.hasTable(QStringLiteral("MESSUNGEN"));
        db.disconnect();
        p.state = mode != 0 ? Probe::ShutDown : p.tables ? Probe::Whole : Probe::NotWhole;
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
    // A database that lets nobody in still tells the server when it was
    // created.
    if (p.state == Probe::ShutDown && !p.created.isValid() && database.isRemote()) {
        try {
            p.created = fb::ReadDatabaseHeader(database).created;
            p.createdToTheSecond = true;
        } catch (const fb::DatabaseError&) {
        }
    }
    return p;
}

// The rows of a database that the server's replace made, to compare with
// what was sent (counted only there: every start probes the database, and
// counting a practice's measurements takes a while); left unknown (-1)
// where they cannot be read.
void CountRows(const fb::ConnectionParams& database, Probe& p)
{
    try {
        fb::ConnectionParams params = database;
        params.noDatabaseTriggers = true;
        fb::Database db;
        db.connect(params);
        p.patients = db.queryValue(QStringLiteral("select count(*) from PATIENTEN")).toInt();
        p.measurements = db.queryValue(QStringLiteral("select count(*) from MESSUNGEN")).toInt();
        db.disconnect();
    } catch (const fb::DatabaseError&) {
        p.patients = p.measurements = -1;
    }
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
    if (!probe.created.isValid() || !m.createdBefore.isValid() || !m.replaceBegan.isValid())
        return Origin::Unknown;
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

bool SentKnown(const RestoreMarker& m)
{
    return m.sentPatients >= 0 && m.sentMeasurements >= 0;
}

// A database that the server's replace made is complete once it defines
// the schema whole (the replace makes its keys and indexes last) and holds
// every row sent (while nobody could work on it since).
bool HoldsWhatWasSent(const RestoreMarker& m, const Probe& probe)
{
    return probe.schemaWhole == true && probe.tables && probe.patients == m.sentPatients
        && probe.measurements == m.sentMeasurements;
}

// Whether such a database is known to lack rows that were sent (or their
// tables); unknown counts make it no half database.
bool ShortOfWhatWasSent(const RestoreMarker& m, const Probe& probe)
{
    return SentKnown(m) && probe.attached
        && (!probe.tables
            || (probe.patients >= 0 && probe.measurements >= 0
                && (probe.patients != m.sentPatients || probe.measurements != m.sentMeasurements)));
}

// Whether `database` defines exactly what the program's schema makes,
// compared with a database made from it in a work folder; unset when that
// cannot be looked at.
std::optional<bool> DefinesTheSchema(const DataFolders& folders, const fb::ConnectionParams& database)
{
    try {
        if (EnsurePrivateDir(folders.tempDir).isEmpty())
            return std::nullopt;
        const WorkFolder work(folders.tempDir, QString());
        fb::ConnectionParams reference = database;
        reference.database = work.file(QStringLiteral("Referenz.gdb"));
        CreateCurrentDatabase(reference);
        fb::Database created;
        created.connect(reference);
        fb::ConnectionParams params = database;
        params.noDatabaseTriggers = true;
        fb::Database db;
        db.connect(params);
        const bool same = SchemaDifferences(db, created, SchemaMatch::Exact).isEmpty();
        db.disconnect();
        created.disconnect();
        return same;
    } catch (const fb::DatabaseError&) {
    } catch (const RunError&) {
    }
    return std::nullopt;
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
        // half database lacks keys or indexes.
        return probe.schemaWhole == false ? HalfRestore::Incomplete : HalfRestore::Replaced;
    case Probe::ShutDown:
        // Only the server's replace can leave a half database, shut down
        // until it ends; it is looked into where the server lets its owner
        // in (not while the server's restore still holds it).
        // Only what is known to be missing makes it half: a schema that
        // could not be compared leaves it to the start after it is online.
        if (database.isRemote() && origin == Origin::Restore && probe.attached
            && (probe.schemaWhole == false || ShortOfWhatWasSent(*marker, probe)))
            return HalfRestore::Incomplete;
        return HalfRestore::MarkedShutDown;
    default:
        return HalfRestore::Incomplete;
    }
}

QString ArchiveName(const RestoreMarker& m)
{
    return m.archive.isEmpty() ? QStringLiteral("(unbekannt)") : m.archive;
}

QString TimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The database in place, for a database on a server, backed up onto this
// workstation at `kept` and checked by restoring it into a work folder;
// the backup takes that name only once it is checked. The reason when
// either failed (then nothing is kept).
QString KeepServerDatabase(const DataFolders& folders, const fb::ConnectionParams& database, const QString& kept)
{
    QString error;
    if (EnsurePrivateDir(folders.keptDir, &error).isEmpty() || EnsurePrivateDir(folders.tempDir, &error).isEmpty())
        return error;
    fb::ConnectionParams source = database;
    source.noDatabaseTriggers = true;
    try {
        WorkFolder work(folders.tempDir, QString());
        work.WriteBeside(kept, [&](const QString& file) {
            fb::BackupDatabaseToLocalFile(source, file);
            fb::ConnectionParams copy = database;
            copy.database = work.file(QStringLiteral("Pruefung.gdb"));
            fb::RestoreDatabase(copy, file);
            fb::Database db;
            db.connect(copy);
            db.disconnect();
        });
    } catch (const fb::DatabaseError& e) {
        return e.text();
    } catch (const RunError& e) {
        return e.text().trimmed();
    }
    return {};
}

// Puts the previous database back after the one in its place was kept at
// `kept` (locally renamed there, for a server backed up onto this
// workstation and checked; a missing one is not kept). The reason when
// that failed; *keptNot says when the database in place could not be kept,
// and then nothing was replaced.
QString PutBack(
    const DataFolders& folders, const fb::ConnectionParams& database, const QString& kept, bool present, bool* keptNot)
{
    *keptNot = false;
    if (database.isRemote()) {
        if (present) {
            const QString reason = KeepServerDatabase(folders, database, kept);
            if (!reason.isEmpty()) {
                *keptNot = true;
                return reason;
            }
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
    if (present && ::rename(db.constData(), QFile::encodeName(kept).constData()) != 0) {
        *keptNot = true;
        return SystemText();
    }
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

QString StateText(const Probe& probe, const RestoreMarker& marker)
{
    switch (probe.state) {
    case Probe::Missing:
        return QStringLiteral("fehlt");
    case Probe::ShutDown:
        if (probe.schemaWhole == false)
            return QStringLiteral(
                "ist heruntergefahren, und ihr fehlen Schlüssel oder Indizes von Tremora 6: der Server "
                "hat sie nicht zu Ende geschrieben");
        return QStringLiteral("ist heruntergefahren und enthält nicht, was die Wiederherstellung gesendet hat (%1 von "
                              "%2 Patienten, %3 von %4 Messungen): der Server hat sie nicht zu Ende geschrieben")
            .arg(qMax(probe.patients, 0))
            .arg(marker.sentPatients)
            .arg(qMax(probe.measurements, 0))
            .arg(marker.sentMeasurements);
    case Probe::Whole:
        return QStringLiteral("lässt sich öffnen, aber ihr fehlen Schlüssel oder Indizes von Tremora 6: der Server hat "
                              "sie nicht zu Ende geschrieben");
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
                       .arg(database.database);
    bool decided = true;
    switch (OriginOf(marker, probe, database)) {
    case Origin::Before:
        text += QStringLiteral(" Die Wiederherstellung aus %1 hat sie nicht ersetzt: sie ist die Datenbank, wie sie "
                               "vor der Wiederherstellung war.")
                    .arg(archive);
        if (decide)
            DropSecondName(database);
        break;
    case Origin::Restore:
        if (!database.isRemote())
            text += QStringLiteral(" Sie ist die Datenbank, die die Wiederherstellung aus %1 an ihre Stelle gesetzt "
                                   "hat, und vollständig: die Wiederherstellung setzt eine fertig geschriebene "
                                   "Datenbank in einem Schritt ein.")
                        .arg(archive);
        else if (HoldsWhatWasSent(marker, probe))
            text += QStringLiteral(" Die Wiederherstellung aus %1 hat sie am %2 auf dem Server ersetzt und vollständig "
                                   "geschrieben (%3 Patienten und %4 Messungen, wie gesendet); danach hat der Server "
                                   "sie nicht wieder freigegeben.")
                        .arg(archive, TimeText(probe.created))
                        .arg(probe.patients)
                        .arg(probe.measurements);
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
    Probe probe;
    std::optional<RestoreMarker> marker;
    HalfRestore found = HalfRestore::None;
};

Inspection Inspect(const DataFolders& folders, const fb::ConnectionParams& database)
{
    Inspection i;
    i.probe = ProbeDatabase(database);
    i.marker = ReadMarker(RestoreMarkerFile(folders, database), database);
    if (i.marker && database.isRemote() && i.probe.tables
        && (i.probe.state == Probe::Whole || i.probe.state == Probe::ShutDown)
        && OriginOf(*i.marker, i.probe, database) == Origin::Restore) {
        CountRows(database, i.probe);
        i.probe.schemaWhole = DefinesTheSchema(folders, database);
    }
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

QString KeptPlace(const DataFolders& folders, const fb::ConnectionParams& database)
{
    const bool remote = database.isRemote();
    const QString folder = remote ? folders.keptDir : BackupFilesFor(database.database).folder;
    const QString suffix = remote ? QStringLiteral(".gbk") : QStringLiteral(".gdb");
    QString name = folder + QStringLiteral("Tremora_abgebrochen") + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder + QStringLiteral("Tremora_abgebrochen_%1").arg(n) + suffix;
    return name;
}

QString OnlineCommand(const fb::ConnectionParams& database)
{
    if (!database.isRemote())
        return QStringLiteral("gfix -online %1").arg(database.database);
    return AsServerAdministrator(QStringLiteral("gfix -online %1").arg(database.pathOnServer()));
}

bool RecoverFromHalfRestore(const DataFolders& folders, const fb::ConnectionParams& database)
{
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
    const QString previousWhere = remote ? QStringLiteral("auf dem Server als Sicherung %1").arg(previous)
                                         : QStringLiteral("als %1").arg(previous);
    switch (inspection.found) {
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
                                     "„%2“ wieder frei und starten Sie Tremora 6 dann erneut.")
                          .arg(database.database, OnlineCommand(database)));
        return false;
    case HalfRestore::MarkedShutDown:
        ShowError(MarkedShutDownStory(folders, database, probe, *marker, true));
        return false;
    case HalfRestore::Unchanged:
        DropSecondName(database);
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Die letzte Wiederherstellung aus %1 ist abgebrochen, bevor sie die Datenbank %2 "
                                "ersetzt hat. Die Datenbank ist unverändert und vollständig; Tremora 6 arbeitet mit "
                                "ihr weiter.\n\nUm die Daten der Sicherungsdatei zu verwenden, starten Sie die "
                                "Wiederherstellung erneut.")
                     .arg(ArchiveName(*marker), database.database));
        return true;
    case HalfRestore::Replaced:
        ClearRestoreMarker(folders, database);
        ShowInfo(QStringLiteral("Das Ende der letzten Wiederherstellung aus %1 wurde nicht bestätigt (Tremora 6 "
                                "wurde vorher beendet oder die Verbindung zur Datenbank brach ab). Die Datenbank %2 ist "
                                "ersetzt und vollständig; Tremora 6 arbeitet mit ihr weiter. Die bisherige Datenbank, "
                                "wie sie vor der Wiederherstellung war, liegt %3.")
                     .arg(ArchiveName(*marker), database.database, previousWhere));
        return true;
    case HalfRestore::Unrelated:
        ClearRestoreMarker(folders, database);
        ShowInfo(
            QStringLiteral("Eine Markierung der Wiederherstellung aus %1 lag vor, sie gehört aber nicht zur "
                           "Datenbank %2: sie stammt von einer anderen Wiederherstellung oder von einer älteren "
                           "Version von Tremora 6. Ob und wann die Datenbank ersetzt wurde, lässt sich daraus nicht "
                           "sagen. Die Datenbank lässt sich vollständig öffnen; Tremora 6 arbeitet mit ihr weiter, "
                           "wie sie ist, und entfernt die Markierung.")
                .arg(ArchiveName(*marker), database.database));
        return true;
    case HalfRestore::Incomplete:
        break;
    }

    QString text = QStringLiteral("Das Ende der letzten Wiederherstellung aus %1 wurde nicht bestätigt, und die "
                                  "Datenbank %2 %3.")
                       .arg(ArchiveName(*marker), database.database, StateText(probe, *marker));
    if (!remote && !QFileInfo::exists(previous)) {
        ShowError(text
            + QStringLiteral("\n\nDie bisherige Datenbank %1 fehlt; sie kann nicht zurückgeholt werden. Tremora 6 wird "
                             "beendet; an den Dateien wird nichts verändert.")
                  .arg(previous));
        return false;
    }
    const bool present = probe.state != Probe::Missing;
    const QString kept = KeptPlace(folders, database);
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
                    .arg(kept);
    else
        text += QStringLiteral(" Die jetzige Datenbank wird als %1 aufbewahrt.").arg(kept);
    text += QStringLiteral("\n\n„Nein“: Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.");
    if (remote)
        text += QStringLiteral(" Der Administrator kann die bisherige Datenbank auch auf dem Server mit diesem Befehl "
                               "zurückholen (README, Abschnitt „Abgebrochene Wiederherstellung“); er ersetzt die "
                               "Datenbank, die jetzt dort liegt:\n%1")
                    .arg(ServerCommand(database));
    if (!AskYesNoDefaultNo(text))
        return false;
    bool keptNot = false;
    const QString failed = PutBack(folders, database, kept, present, &keptNot);
    if (keptNot) {
        ShowError(
            QStringLiteral("Die jetzige Datenbank %1 kann nicht aufbewahrt werden; deshalb wird nichts ersetzt. "
                           "Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.\n\n%2")
                .arg(database.database,
                    remote ? QStringLiteral("Der Server kann sie nicht lesen. Der Administrator prüft sie auf dem "
                                            "Server; ist sie unbrauchbar, holt er die bisherige Datenbank mit "
                                            "diesem Befehl zurück (er ersetzt die jetzige):\n%1")
                                 .arg(ServerCommand(database))
                           : QStringLiteral("Sorgen Sie dafür, dass der Ordner %1 beschreibbar ist, und starten "
                                            "Sie Tremora 6 dann erneut.")
                                 .arg(BackupFilesFor(database.database).folder))
            + QStringLiteral("\n\n") + failed);
        return false;
    }
    if (!failed.isEmpty()) {
        QString error = QStringLiteral("Die bisherige Datenbank kann nicht zurückgeholt werden; Tremora 6 wird beendet.");
        error += remote ? QStringLiteral(" Der Administrator kann sie auf dem Server mit diesem Befehl zurückholen:\n%1")
                              .arg(ServerCommand(database))
                        : QStringLiteral(" Die Dateien liegen, wie sie lagen.");
        if (remote && present)
            error += QStringLiteral("\nDie Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(kept);
        ShowError(error + QStringLiteral("\n\n") + failed);
        return false;
    }
    ClearRestoreMarker(folders, database);
    QString done = QStringLiteral("Die bisherige Datenbank wurde zurückgeholt.");
    if (present)
        done += QStringLiteral(" Die Datenbank, die an ihrer Stelle lag, ist als %1 aufbewahrt.").arg(kept);
    ShowInfo(done);
    return true;
}

} // namespace t6
