#include "core/transfer/backup_restore.h"

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/transfer/foreign_check.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

using fb::DatabaseError;

RunError::RunError(const QString& text)
    : std::runtime_error(text.toStdString())
    , text_(text)
{
}

namespace {

QString SystemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void Step(const RunHooks& hooks, const char* name)
{
    if (hooks.step)
        hooks.step(name);
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RemoveOrThrow(const QString& path, const QString& what)
{
    QString error;
    if (!RemoveIfExists(path, &error))
        throw RunError(what + QStringLiteral("\nDie Datei %1 kann nicht entfernt werden: %2").arg(path, error));
}

// Runs work with the data module disconnected and connects it again
// whatever happened; the first error wins.
template <typename Work> void WithDataModuleClosed(TDM1& dm, const QString& what, Work&& work)
{
    try {
        DisconnectDataModule(dm);
    } catch (const DatabaseError& e) {
        throw RunError(e.text());
    }
    QString error;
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
    fb::ConnectionParams p = login;
    p.database = path;
    return p;
}

// The path with links in its folder resolved (the file itself may not exist).
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// The backup file of a run on this workstation: beside a local database, in
// the private temporary folder for a database on a server.
QString LocalBackupFile(const TDM1& dm)
{
    return dm.Connection().isRemote() ? dm.Folders().tempDir + QLatin1String(kBackupMember)
                                      : BackupFilesFor(dm.DatabaseFile()).backup;
}

// The files of a restore on a server, beside the database as the server
// sees it. The server keeps them; this workstation cannot remove a file
// there, only a database.
struct ServerFiles {
    QString folder; // of the database on the server, ends with its separator
    fb::ConnectionParams restoring; // the restored copy, "Tremora_restore.gdb", attached without its triggers
    fb::ConnectionParams reference; // what the copy is checked against, "Tremora_ref.gdb"
    QString swapBackup; // backup of the checked copy, "Tremora_restore.gbk"
    QString safetyBackup; // backup of the database before the restore, "Tremora_bkp.gbk"
};

ServerFiles ServerFilesFor(const fb::ConnectionParams& database)
{
    const QString path = database.pathOnServer();
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = path.left(slash + 1);
    ServerFiles f;
    f.folder = folder;
    f.restoring
        = WithDatabase(database, database.host() + QLatin1Char(':') + folder + QStringLiteral("Tremora_restore.gdb"));
    f.restoring.noDatabaseTriggers = true;
    f.reference
        = WithDatabase(database, database.host() + QLatin1Char(':') + folder + QStringLiteral("Tremora_ref.gdb"));
    f.swapBackup = folder + QStringLiteral("Tremora_restore.gbk");
    f.safetyBackup = folder + QStringLiteral("Tremora_bkp.gbk");
    return f;
}

// When the database was created, or an empty value when it cannot be
// opened: a restore that replaced it makes a new one.
QVariant CreationOf(const fb::ConnectionParams& database)
{
    try {
        fb::Database db;
        db.connect(database);
        const QVariant created = db.queryValue(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE"));
        db.disconnect();
        return created;
    } catch (const DatabaseError&) {
        return {};
    }
}

// Refuses while other workstations work on the database: a restore would
// take it away under them. The server itself refuses as well when one
// connects between this check and the restore.
void RequireNoOtherWorkstation(const fb::ConnectionParams& database, const QString& what)
{
    fb::Database db;
    db.connect(database);
    const int others = db.queryValue(QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                                    "where MON$ATTACHMENT_ID <> current_connection "
                                                    "and MON$SYSTEM_FLAG = 0"))
                           .toInt();
    db.disconnect();
    if (others > 0)
        throw RunError(what
            + QStringLiteral(
                "\nDie Datenbank ist auf dem Server noch %1-mal geöffnet (an anderen Arbeitsplätzen oder durch "
                "andere Programme). Beenden Sie Tremora 6 an den anderen Arbeitsplätzen und versuchen Sie "
                "es dann erneut. Die Datenbank bleibt unverändert.")
                  .arg(others));
}

} // namespace

void RefuseWorkFileAsArchive(const QString& archive, const QStringList& files, const QString& what)
{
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
    return { f.database, f.backup, f.safetyCopy, f.restoring, f.reference, LocalBackupFile(dm),
        dm.Folders().databaseDir + QStringLiteral("Tremora_exp.gdb"),
        dm.Folders().databaseDir + QStringLiteral("Tremora_exp.gbk"),
        dm.Folders().databaseDir + QStringLiteral("Tremora_exp_ref.gdb") };
}

namespace {

// Removes the entries of `folder` whose names match `pattern` and that are
// real folders (wantFolder) or regular files, never links.
int RemoveMatching(const QString& folder, const QRegularExpression& pattern, bool wantFolder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::vector<QByteArray> matches;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (pattern.match(QFile::decodeName(entry)).hasMatch())
            matches.push_back(entry);
    }
    int removed = 0;
    for (const QByteArray& entry : matches) {
        struct stat st { };
        if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid())
            continue;
        if (wantFolder && S_ISDIR(st.st_mode)) {
            RemoveDirNoFollowAt(fd, entry.constData());
            ++removed;
        } else if (!wantFolder && S_ISREG(st.st_mode) && ::unlinkat(fd, entry.constData(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int RemoveLeftovers(const QString& databaseDir, const QString& archive)
{
    int removed = 0;
    if (!databaseDir.isEmpty())
        removed += RemoveMatching(databaseDir,
            QRegularExpression(QStringLiteral("\\A\\.cab-[A-Za-z0-9]{6}\\z")), true);
    if (!archive.isEmpty()) {
        const QFileInfo info(archive);
        if (!info.fileName().isEmpty())
            removed += RemoveMatching(info.absolutePath(),
                QRegularExpression(QStringLiteral("\\A\\.%1\\.[A-Za-z0-9]{6}\\z")
                                       .arg(QRegularExpression::escape(info.fileName()))),
                false);
    }
    return removed;
}

bool RemoveIfExists(const QString& path, QString* error)
{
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
    f.folder = QFileInfo(databaseFile).absolutePath() + QLatin1Char('/');
    f.backup = f.folder + QLatin1String(kBackupMember);
    f.safetyCopy = f.folder + QStringLiteral("Tremora_bkp.gdb");
    f.restoring = f.folder + QStringLiteral("Tremora_restore.gdb");
    f.reference = f.folder + QStringLiteral("Tremora_ref.gdb");
    return f;
}

void DisconnectDataModule(TDM1& dm)
{
    for (Dataset* ds : { &dm.Patienten, &dm.Messungen, &dm.Geraete, &dm.Gruppen, &dm.Patienten_Suche, &dm.IBQuery1 })
        ds->close();
    if (dm.IBDatabase1.isConnected())
        dm.IBDatabase1.disconnect();
}

void ReconnectDataModule(TDM1& dm)
{
    if (!dm.IBDatabase1.isConnected())
        dm.IBDatabase1.connect(dm.Connection());
    if (!dm.IBDatabase1.inTransaction())
        dm.IBDatabase1.startTransaction();
    dm.Patienten.open();
    dm.Messungen.open();
    dm.Geraete.open();
    dm.Gruppen.open();
}

namespace {

void RequireWholeDatabase(fb::Database& db)
{
    if (!db.hasTable(QStringLiteral("PATIENTEN")) || !db.hasTable(QStringLiteral("MESSUNGEN")))
        throw RunError(QStringLiteral("Die Sicherung enthält keine Tremora-Datenbank."));
    // An exchange database has the tables but not the counters of a whole
    // database: it cannot take the database's place.
    if (!db.hasGenerator(QStringLiteral("PATIENT_COUNTER")) || !db.hasGenerator(QStringLiteral("MESSUNG_COUNTER")))
        throw RunError(QStringLiteral("Die Sicherung enthält keine vollständige Tremora-Datenbank (vielleicht ist "
                                      "sie eine Exportdatei; diese liest \"Patienten- und Messdaten importieren\")."));
}

} // namespace

void UpgradeToCurrentSchema(fb::Database& db)
{
    RequireWholeDatabase(db);
    if (ProbeSchema(db) == SchemaState::Current)
        return;
    // Statements start the transaction themselves.
    if (db.inTransaction())
        db.commit();
    db.execute(QStringLiteral("delete from MESSUNGEN where not exists "
                              "(select 1 from PATIENTEN where PATIENTEN.COUNTER = MESSUNGEN.PATIENT)"));
    db.commit();
    const QString script = MissingUpgradeScript(db);
    QString error;
    if (!fb::ValidateScript(script, &error))
        throw DatabaseError(QStringLiteral("Das Skript zur Aktualisierung der Datenbank ist fehlerhaft.\n") + error);
    fb::RunScript(db, script);
    db.commit();
    if (ProbeSchema(db) != SchemaState::Current)
        throw DatabaseError(QStringLiteral("Die Aktualisierung der wiederhergestellten Datenbank ist unvollständig."));
}

const QStringList& LocalTables()
{
    static const QStringList tables { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE", "PATIENTEN_RECYCLER",
        "MESSUNGEN_RECYCLER" };
    return tables;
}

void CheckRestoredCopy(fb::Database& db, const fb::ConnectionParams& referenceAt, const QString& what)
{
    RequireWholeDatabase(db);
    RequireOnlyOwnObjects(db, referenceAt, CurrentSchemaScript(), LocalTables(), what,
        QStringLiteral("Die Datenbank bleibt unverändert."));
    RecompileOwnTriggers(db);
}

void RunBackup(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Datensicherung nach %1 ist fehlgeschlagen.").arg(archive);
    // For a database on a server, the server sends its backup here and the
    // archive is packed on this workstation.
    const QString backup = LocalBackupFile(dm);
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    WithDataModuleClosed(dm, what, [&] {
        // An older backup must never be packed in place of this one.
        RemoveOrThrow(backup, what);
        try {
            fb::BackupDatabaseToLocalFile(dm.Connection(), backup, hooks.poll);
            if (QFileInfo(backup).size() <= 0)
                throw RunError(what + QStringLiteral("\nDer Datenbankdienst hat keine Sicherung geschrieben."));
            Step(hooks, "backed-up");
            cab::WriteSingleMemberCabinet(archive, backup, QLatin1String(kBackupMember), hooks.progress);
        } catch (...) {
            RemoveIfExists(backup);
            throw;
        }
        RemoveIfExists(backup);
    });
}

namespace {

// A restore on a server. The server cannot rename its files, so the backup
// is first restored into a copy beside the database and checked there; the
// database itself is saved into a backup on the server; then the server
// replaces the database with the checked copy. Should that fail half-way,
// the saved backup is put back. Refused while other workstations are
// connected (and refused by the server itself should one connect meanwhile).
void RunServerRestore(TDM1& dm, const QString& archive, const RunHooks& hooks, const QString& what)
{
    const fb::ConnectionParams& database = dm.Connection();
    const QString backup = LocalBackupFile(dm);
    const ServerFiles server = ServerFilesFor(database);
    // The copy goes beside the database: a name without a folder (an alias
    // of the server's configuration) gives no place for it.
    if (server.folder.isEmpty())
        throw RunError(what
            + QStringLiteral("\nDie Einstellung der Datenbank (%1) nennt keinen Ordner auf dem Server. Für eine "
                             "Wiederherstellung geben Sie den vollständigen Pfad an, z. B. "
                             "server:/var/lib/firebird/data/Tremora.gdb.")
                  .arg(database.database));
    WithDataModuleClosed(dm, what, [&] {
        RequireNoOtherWorkstation(database, what);
        RemoveOrThrow(backup, what);
        try {
            cab::ExtractFirstMember(archive, backup, hooks.progress);
            Step(hooks, "extracted");
            DropDatabaseIfExists(server.restoring);
            fb::RestoreOptions create;
            create.replace = false;
            fb::RestoreDatabaseFromLocalFile(server.restoring, backup, create, hooks.poll);
            {
                fb::Database db;
                db.connect(server.restoring);
                CheckRestoredCopy(db, server.reference, what);
                UpgradeToCurrentSchema(db);
                db.disconnect();
            }
            RemoveIfExists(backup);
            Step(hooks, "restored");

            const QVariant before = CreationOf(database);
            try {
                fb::BackupDatabase(database, server.safetyBackup, hooks.poll);
            } catch (const DatabaseError& e) {
                throw RunError(what
                    + QStringLiteral("\nDie bisherige Datenbank kann auf dem Server nicht gesichert werden; sie "
                                     "bleibt unverändert.\n")
                    + e.text());
            }
            fb::BackupDatabase(server.restoring, server.swapBackup, hooks.poll);
            Step(hooks, "saved");

            fb::RestoreOptions replace;
            replace.replace = true;
            try {
                fb::RestoreDatabase(database, server.swapBackup, replace, hooks.poll);
            } catch (const DatabaseError& e) {
                QString text = what + QLatin1Char('\n') + e.text();
                if (!before.isNull() && CreationOf(database) == before) {
                    text += QStringLiteral("\n\nDie Datenbank auf dem Server ist unverändert.");
                } else {
                    try {
                        fb::RestoreDatabase(database, server.safetyBackup, replace, hooks.poll);
                        text += QStringLiteral("\n\nDie bisherige Datenbank wurde wiederhergestellt.");
                    } catch (const DatabaseError& again) {
                        text += QStringLiteral("\n\nDie bisherige Datenbank liegt als Sicherung %1 auf dem Server.\n")
                                    .arg(server.safetyBackup)
                            + again.text();
                    }
                }
                throw RunError(text);
            }
            Step(hooks, "swapped");
        } catch (...) {
            RemoveIfExists(backup);
            try {
                DropDatabaseIfExists(server.restoring);
            } catch (const DatabaseError&) {
            }
            throw;
        }
        // The restore is done; a copy that stays is removed by the next run.
        try {
            DropDatabaseIfExists(server.restoring);
        } catch (const DatabaseError&) {
        }
    });
}

} // namespace

void RunRestore(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen.").arg(archive);
    if (!cab::IsCabinetFile(archive))
        throw RunError(what + QStringLiteral("\nDie Datei ist keine Sicherungsdatei."));
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    if (dm.Connection().isRemote()) {
        RunServerRestore(dm, archive, hooks, what);
        return;
    }
    const BackupFiles files = BackupFilesFor(dm.DatabaseFile());
    // The restored copy is attached without its triggers until it has been
    // checked; afterwards the program attaches it as its own database.
    fb::ConnectionParams restored = WithDatabase(dm.Connection(), files.restoring);
    restored.noDatabaseTriggers = true;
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
                options.replace = false;
                fb::RestoreDatabase(restored, files.backup, options, hooks.poll);
                {
                    fb::Database db;
                    db.connect(restored);
                    CheckRestoredCopy(db, WithDatabase(dm.Connection(), files.reference), what);
                    UpgradeToCurrentSchema(db);
                    db.disconnect();
                }
                Step(hooks, "restored");

                // The old database keeps a second name, then the restored one
                // replaces it in one step.
                RemoveOrThrow(files.safetyCopy, what);
                const QByteArray db = QFile::encodeName(files.database);
                const QByteArray safety = QFile::encodeName(files.safetyCopy);
                if (::link(db.constData(), safety.constData()) != 0)
                    CopyFilePrivate(files.database, files.safetyCopy);
                SyncFolder(files.folder);
                Step(hooks, "linked");
                if (::rename(QFile::encodeName(files.restoring).constData(), db.constData()) != 0)
                    throw RunError(what
                        + QStringLiteral("\nDie Datei %1 kann nicht ersetzt werden: %2")
                              .arg(files.database, SystemText()));
                swapped = true;
                SyncFolder(files.folder);
                Step(hooks, "swapped");
            } catch (...) {
                RemoveIfExists(files.restoring);
                RemoveIfExists(files.backup);
                throw;
            }
            RemoveIfExists(files.backup);
        });
    } catch (const RunError& e) {
        if (!swapped || dm.IBDatabase1.isConnected())
            throw;
        // The restored database cannot be opened: the old one goes back.
        QString text = e.text();
        const QByteArray db = QFile::encodeName(files.database);
        if (::rename(QFile::encodeName(files.safetyCopy).constData(), db.constData()) == 0) {
            SyncFolder(files.folder);
            try {
                ReconnectDataModule(dm);
                text += QStringLiteral("\n\nDie bisherige Datenbank wurde wiederhergestellt.");
            } catch (const DatabaseError& again) {
                text += QStringLiteral("\n\n") + again.text();
            }
        } else {
            text += QStringLiteral("\n\nDie bisherige Datenbank liegt als %1 vor.").arg(files.safetyCopy);
        }
        throw RunError(text);
    }
}

} // namespace t6
