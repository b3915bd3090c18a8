/*
 * Backs up and restores the program's local Firebird database through a cabinet archive. RunBackup
 * and RunRestore first refuse a database on a remote host and an archive path that resolves to one
 * of the database's own files. They then do their work inside WithDataModuleClosed, which closes
 * the data module's datasets and connection, reconnects afterwards and merges every failure into
 * one RunError. A backup is written next to the database, packed into the archive and deleted. A
 * restore unpacks the archive's first member, restores it into a separate file and brings its
 * schema up to date. It then keeps the old database under a second name and renames the restored
 * file over it; if the data module cannot reconnect after the swap, the old file is renamed back.
 */
#include "core/patients/backup_restore.h"

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace t6 {

using fb::DatabaseError;

// The QString is kept next to the narrow runtime_error message, so text() returns the message
// unchanged.
RunError::RunError(const QString& text)
    : std::runtime_error(text.toStdString())
    , text_(text)
{
}

namespace {

QString SystemText()
{
    // Reads errno, so it must be called directly after the failing system call, before anything
    // else can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void Step(const RunHooks& hooks, const char* name)
{
    // A run without a step callback simply skips the step report.
    if (hooks.step)
        hooks.step(name);
}

void SyncFolder(const QString& folder)
{
    // Syncing the folder itself makes a link or rename made in it durable, not only the file
    // contents. A folder that cannot be opened is skipped without an error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RequireLocal(const TDM1& dm, const QString& what)
{
    // Backup and restore handle the files next to the database on this machine, so a remote
    // connection is refused before anything is touched, naming the host.
    if (dm.Connection().isRemote())
        throw RunError(what
            + QStringLiteral("\nDie Datenbank liegt auf einem Datenbankserver (%1). Sichern und Wiederherstellen "
                             "sind hier nur für eine Datenbank auf diesem Rechner möglich; sichern Sie die "
                             "Datenbank auf dem Server.")
                  .arg(dm.Connection().host()));
}

void RemoveOrThrow(const QString& path, const QString& what)
{
    QString error;
    // A file that is already missing counts as removed; only other unlink failures raise, with the
    // system's reason.
    if (!RemoveIfExists(path, &error))
        throw RunError(what + QStringLiteral("\nDie Datei %1 kann nicht entfernt werden: %2").arg(path, error));
}

// Runs work with the data module disconnected and connects it again
// whatever happened; the first error wins.
template <typename Work> void WithDataModuleClosed(TDM1& dm, const QString& what, Work&& work)
{
    try {
        // A failed disconnect raises before the work runs, so in that case no reconnect is tried.
        DisconnectDataModule(dm);
    } catch (const DatabaseError& e) {
        throw RunError(e.text());
    }
    QString error;
    // RunError and DatabaseError already carry a full message; cabinet and other standard errors
    // get the `what` heading put in front.
    try {
        work();
    } catch (const RunError& e) {
        error = e.text();
    } catch (const DatabaseError& e) {
        error = e.text();
    } catch (const cab::CabinetError& e) {
        error = what + QLatin1Char('\n') + e.text();
    } catch (const std::exception& e) {
        error = what + QLatin1Char('\n') + QString::fromLocal8Bit(e.what());
    }
    try {
        // The reconnect runs whether the work succeeded or not. Its error stands alone, or follows
        // the work's error after a blank line: work error "A" and reconnect error "B" give
        // "A\n\nB".
        ReconnectDataModule(dm);
    } catch (const DatabaseError& e) {
        if (error.isEmpty())
            error = e.text();
        else
            error += QStringLiteral("\n\n") + e.text();
    }
    if (!error.isEmpty())
        throw RunError(error);
}

fb::ConnectionParams WithDatabase(const fb::ConnectionParams& login, const QString& path)
{
    // Same login parameters, pointed at another database file.
    fb::ConnectionParams p = login;
    p.database = path;
    return p;
}

// The path with links in its folder resolved (the file itself may not exist).
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty for a folder that does not exist; the absolute path is then used
    // unresolved. Only the folder is resolved, so the file name is compared as written.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

} // namespace

void RefuseWorkFileAsArchive(const QString& archive, const QStringList& files, const QString& what)
{
    // Resolved paths are compared, so an archive named through a linked folder still matches a
    // database file. The comparison is exact, so a difference in case counts as a different file.
    const QString target = ResolvedPath(archive);
    for (const QString& f : files)
        if (ResolvedPath(f) == target)
            throw RunError(what
                + QStringLiteral("\nDie Datei %1 gehört zur Datenbank des Programms. Bitte wählen Sie einen anderen "
                                 "Dateinamen.")
                      .arg(archive));
}

QStringList ProtectedFiles(const TDM1& dm)
{
    const BackupFiles f = BackupFilesFor(dm.DatabaseFile());
    // The database, its temporary backup, the safety copy, the restore target and two further
    // files in the database folder.
    return { f.database, f.backup, f.safetyCopy, f.restoring,
        dm.Folders().databaseDir + QStringLiteral("Tremora_exp.gdb"),
        dm.Folders().databaseDir + QStringLiteral("Tremora_exp.gbk") };
}

bool RemoveIfExists(const QString& path, QString* error)
{
    // ENOENT means the file was already gone, which counts as success; `error` may be null.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = SystemText();
    return false;
}

BackupFiles BackupFilesFor(const QString& databaseFile)
{
    BackupFiles f;
    f.database = databaseFile;
    // Every work file lies in the database's own folder, so the rename in RunRestore stays within
    // one folder.
    f.folder = QFileInfo(databaseFile).absolutePath() + QLatin1Char('/');
    f.backup = f.folder + QLatin1String(kBackupMember);
    f.safetyCopy = f.folder + QStringLiteral("Tremora_bkp.gdb");
    f.restoring = f.folder + QStringLiteral("Tremora_restore.gdb");
    return f;
}

void DisconnectDataModule(TDM1& dm)
{
    // Every dataset is closed before the connection drops, including the search and query datasets
    // that ReconnectDataModule does not reopen.
    for (Dataset* ds : { &dm.Patienten, &dm.Messungen, &dm.Geraete, &dm.Gruppen, &dm.Patienten_Suche, &dm.IBQuery1 })
        ds->close();
    if (dm.IBDatabase1.isConnected())
        dm.IBDatabase1.disconnect();
}

void ReconnectDataModule(TDM1& dm)
{
    // Connects only when not connected and starts a transaction only when none is open, so it can
    // follow a partial reconnect.
    if (!dm.IBDatabase1.isConnected())
        dm.IBDatabase1.connect(dm.Connection());
    if (!dm.IBDatabase1.inTransaction())
        dm.IBDatabase1.startTransaction();
    dm.Patienten.open();
    dm.Messungen.open();
    dm.Geraete.open();
    dm.Gruppen.open();
}

void UpgradeToCurrentSchema(fb::Database& db)
{
    // Both main tables must exist before anything else is checked.
    if (!db.hasTable(QStringLiteral("PATIENTEN")) || !db.hasTable(QStringLiteral("MESSUNGEN")))
        throw RunError(QStringLiteral("Die Sicherung enthält keine Tremora-Datenbank."));
    // An exchange database has the tables but not the counters of a whole
    // database: it cannot take the database's place.
    if (!db.hasGenerator(QStringLiteral("PATIENT_COUNTER")) || !db.hasGenerator(QStringLiteral("MESSUNG_COUNTER")))
        throw RunError(QStringLiteral("Die Sicherung enthält keine vollständige Tremora-Datenbank (vielleicht ist "
                                      "sie eine Exportdatei; diese liest \"Patienten- und Messdaten importieren\")."));
    // An already current schema is left unchanged.
    if (ProbeSchema(db) == SchemaState::Current)
        return;
    // Statements start the transaction themselves.
    if (db.inTransaction())
        db.commit();
    // Measurements whose PATIENT matches no patient's COUNTER are deleted and committed before the
    // upgrade script runs.
    db.execute(QStringLiteral("delete from MESSUNGEN where not exists "
                              "(select 1 from PATIENTEN where PATIENTEN.COUNTER = MESSUNGEN.PATIENT)"));
    db.commit();
    // The script is validated before it runs, and the schema is probed again afterwards, so a
    // script that runs without an error but leaves the schema short still fails.
    const QString script = MissingUpgradeScript(db);
    QString error;
    if (!fb::ValidateScript(script, &error))
        throw DatabaseError(QStringLiteral("Das Skript zur Aktualisierung der Datenbank ist fehlerhaft.\n") + error);
    fb::RunScript(db, script);
    db.commit();
    if (ProbeSchema(db) != SchemaState::Current)
        throw DatabaseError(QStringLiteral("Die Aktualisierung der wiederhergestellten Datenbank ist unvollständig."));
}

void RunBackup(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Datensicherung nach %1 ist fehlgeschlagen.").arg(archive);
    RequireLocal(dm, what);
    const BackupFiles files = BackupFilesFor(dm.DatabaseFile());
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    WithDataModuleClosed(dm, what, [&] {
        // An older backup must never be packed in place of this one.
        RemoveOrThrow(files.backup, what);
        try {
            fb::BackupDatabase(dm.Connection(), files.backup, hooks.poll);
            // A missing or empty file both count as no backup.
            if (QFileInfo(files.backup).size() <= 0)
                throw RunError(what + QStringLiteral("\nDer Datenbankdienst hat keine Sicherung geschrieben."));
            Step(hooks, "backed-up");
            cab::WriteSingleMemberCabinet(archive, files.backup, QLatin1String(kBackupMember), hooks.progress);
        } catch (...) {
            RemoveIfExists(files.backup);
            throw;
        }
        // Also removed after success, so only the archive remains.
        RemoveIfExists(files.backup);
    });
}

void RunRestore(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen.").arg(archive);
    RequireLocal(dm, what);
    // The archive is checked before the data module is closed.
    if (!cab::IsCabinetFile(archive))
        throw RunError(what + QStringLiteral("\nDie Datei ist keine Sicherungsdatei."));
    const BackupFiles files = BackupFilesFor(dm.DatabaseFile());
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    const fb::ConnectionParams restored = WithDatabase(dm.Connection(), files.restoring);
    // Set once the database was replaced; the outer handler uses it to decide whether the old file
    // must be put back.
    bool swapped = false;

    try {
        WithDataModuleClosed(dm, what, [&] {
            // Leftovers of an earlier run (a run that was killed) go first,
            // so that only the backup just unpacked is restored.
            RemoveOrThrow(files.backup, what);
            RemoveOrThrow(files.restoring, what);
            try {
                cab::ExtractFirstMember(archive, files.backup, hooks.progress);
                Step(hooks, "extracted");
                fb::RestoreOptions options;
                // The restore does not overwrite an existing file; the restoring file was removed
                // just before.
                options.replace = false;
                fb::RestoreDatabase(restored, files.backup, options, hooks.poll);
                {
                    // A separate connection to the restored file, closed before that file is
                    // renamed over the database.
                    fb::Database db;
                    db.connect(restored);
                    UpgradeToCurrentSchema(db);
                    db.disconnect();
                }
                Step(hooks, "restored");

                // The old database keeps a second name, then the restored one
                // replaces it in one step.
                RemoveOrThrow(files.safetyCopy, what);
                const QByteArray db = QFile::encodeName(files.database);
                const QByteArray safety = QFile::encodeName(files.safetyCopy);
                // The hard link gives the old database a second name without copying it; where
                // link fails, the file is copied instead.
                if (::link(db.constData(), safety.constData()) != 0)
                    CopyFilePrivate(files.database, files.safetyCopy);
                SyncFolder(files.folder);
                Step(hooks, "linked");
                // rename replaces the database in one step: the path names either the old file or
                // the restored one.
                if (::rename(QFile::encodeName(files.restoring).constData(), db.constData()) != 0)
                    throw RunError(what
                        + QStringLiteral("\nDie Datei %1 kann nicht ersetzt werden: %2")
                              .arg(files.database, SystemText()));
                swapped = true;
                SyncFolder(files.folder);
                Step(hooks, "swapped");
            } catch (...) {
                // On any failure the restore target and the backup are removed; the safety copy
                // stays.
                RemoveIfExists(files.restoring);
                RemoveIfExists(files.backup);
                throw;
            }
            RemoveIfExists(files.backup);
        });
    } catch (const RunError& e) {
        // Without a swap the old database is untouched, and a connected data module means the new
        // database opened, so the error passes on unchanged. Only a failed reconnect after the
        // swap brings the old file back.
        if (!swapped || dm.IBDatabase1.isConnected())
            throw;
        // The restored database cannot be opened: the old one goes back.
        QString text = e.text();
        const QByteArray db = QFile::encodeName(files.database);
        // The safety copy's name is moved back over the database.
        if (::rename(QFile::encodeName(files.safetyCopy).constData(), db.constData()) == 0) {
            SyncFolder(files.folder);
            try {
                ReconnectDataModule(dm);
                text += QStringLiteral("\n\nDie bisherige Datenbank wurde wiederhergestellt.");
            } catch (const DatabaseError& again) {
                text += QStringLiteral("\n\n") + again.text();
            }
        } else {
            // If that rename fails, the message tells where the old database now lies.
            text += QStringLiteral("\n\nDie bisherige Datenbank liegt als %1 vor.").arg(files.safetyCopy);
        }
        throw RunError(text);
    }
}

} // namespace t6
