#pragma once
// Backup and restore of the whole local database as a cabinet archive
// ("*.bkp" holding one member "Tremora.gbk"), without widgets.
//
// A backup commits the data module and lets the engine's service manager
// read the database beside the data module's connection, which stays. A
// restore keeps that connection until the database is replaced, then
// disconnects the data module, lets the service manager work on the file
// and connects again, whatever happened. A cancel before that ends a run
// at once: the database is unchanged, with nothing to connect again. Their work
// files lie in a work folder of the run (see work_folder.h) beside the
// database (in the private temporary folder for a database on a server),
// which goes when the run ends; the database as it was before the last
// restore stays as "Tremora_bkp.gdb".
//
// Nothing that a backup from outside defines runs, is created or enters the
// practice's database: the backup is restored into the work folder with
// its indexes inactive, without shadows, validity constraints and database
// triggers, and checked before anything of it is evaluated; then a new
// database is made from this program's own schema and only the rows of the
// checked copy are copied into it. That new database is renamed over
// "Tremora.gdb" (on a server it replaces the database through the server's
// restore), so at every moment one complete database is in place under
// that name: a program killed in the middle leaves either the old or the
// restored database behind, and never a file that blocks the next run.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

#include "platform/cabinet/cabinet.h"
#include "platform/common/left_behind.h"
#include "platform/firebird/services.h"

namespace t6 {

class TDM1;

namespace fb {
class Database;
}

// What a run reports while it works.
struct RunHooks {
    fb::ServicePoll poll; // between the queries of a running service
    cab::Progress progress; // while packing or unpacking
    // Named points of a run ("restoring", "copied", "extracted",
    // "checked", "restored", "closed" (locally), "unlocked", "linked",
    // "swapped"; locally "not-reopened" when the restored database took
    // the name but did not open, before the run looks at why; on a server
    // "saving", "saved", "shut-down", where the server saves its database
    // again "saving-again", and "marked" in place of "linked"; a backup's
    // "backing-up" and "backed-up"), for tests that stop a run there.
    // "restoring", "checked" and "backing-up" come from a helper
    // thread.
    std::function<void(const char* step)> step;
};

// A run that failed: its German text for the user's error box.
// saysState: the text already says in what state the run left the
// database, as found after the failure.
class RunError : public std::runtime_error {
public:
    explicit RunError(const QString& text, bool saysState = false);
    const QString& text() const { return text_; }
    bool saysState() const { return saysState_; }

private:
    QString text_;
    bool saysState_ = false;
};

// A run that the user cancelled (the wait window's "Abbrechen"): thrown by
// the window's poll function, so that the run ends at its next poll the
// way it ends on an error. The steps that replace the database never stop
// half-way for it (see NoCancel). The runs pass it on with the state of
// the database as found after it ("...; die Datenbank ist unverändert."),
// for an information box, not an error box.
class RunCancelled : public RunError {
public:
    explicit RunCancelled(const QString& text, bool saysState = false);
};

// Whether a run stopped because the system refused a thread (here or in
// the engine: ThreadNotStarted, or a DatabaseError of kind NoThread).
bool IsRefusedThread(const std::exception& e);

// For such a stop: why, in one line ("Der Rechner kann keinen weiteren
// Thread starten. ..."), without the advice and without the words of the
// step that could not begin (it did not fail, it never ran); where the
// engine refused, its words follow once.
QString RefusedThreadCause(const std::exception& e);

// The poll without cancellation, for a step that must run to its end once
// begun (the server's replacing of the database and its way back).
fb::ServicePoll NoCancel(const fb::ServicePoll& poll);

// Runs a long step that makes no service calls of its own on a helper
// thread while this thread keeps calling hooks.poll (so that a window keeps
// painting); the step gets hooks without poll and progress. Without a
// poll it runs on this thread. The step's error is thrown on here; a
// cancellation asked for meanwhile is thrown once the step has ended.
void WhilePolling(const RunHooks& hooks, const std::function<void(const RunHooks& quiet)>& step);

// Runs `work`, an engine call whose time grows with the data or the
// server's load, on a helper thread while this thread keeps calling
// hooks.poll (every 50 ms), so that a window keeps painting and sees a
// cancel at once. A cancel does not wait for the work: it is asked to stop
// (the poll of its hooks throws) and left behind to end on its own (see
// platform/common/left_behind.h), so it must own everything it uses
// (copies of its arguments, its work folder). The work's hooks have a
// poll (it throws WorkStopped once the run was cancelled) and the step, no
// progress; `aside` lets its last step end a cancel's effect (see
// AsideContext::finishUnlessStopped). A cancel asked for before the work
// begins is taken at once. Without a poll `work` runs on this thread, with
// the progress. The work's error is thrown on here; throws
// ThreadNotStarted when the system refuses the helper.
void RunAside(const RunHooks& hooks, std::function<void(const RunHooks& quiet, const AsideContext& aside)> work);

// The files of a restore beside the database file.
struct BackupFiles {
    QString folder; // ends with '/'
    QString database; // the database file itself
    QString safetyCopy; // folder + "Tremora_bkp.gdb"
};
BackupFiles BackupFilesFor(const QString& databaseFile);

// Member name of the backup archive.
inline constexpr char kBackupMember[] = "Tremora.gbk";

// Commits and disconnects the data module (its datasets are closed).
// With a poll in `hooks` the engine's detach, which a busy engine or server
// may hold for seconds, runs on a helper thread while this thread keeps
// polling (a cancel is not taken there); the datasets stay this thread's.
void DisconnectDataModule(TDM1& dm, const RunHooks& hooks = {});
// Connects the data module, starts its transaction and opens Patienten,
// Messungen, Geraete and Gruppen; with a poll the attach runs aside as
// above. Throws fb::DatabaseError, also for a database shut down for
// maintenance (TDM1::ConnectForWork).
void ReconnectDataModule(TDM1& dm, const RunHooks& hooks = {});

// Backs the database up into `archive` (written to a temporary name and
// renamed when complete). The data module stays connected (made again
// where a server lost its connection meanwhile).
// Throws RunError when anything failed; an archive named `archive` that
// existed before is then left as it was.
void RunBackup(TDM1& dm, const QString& archive, const RunHooks& hooks = {});

// A run that only reads the database and writes one archive under a
// temporary name, renamed when whole (the backup, the exchange export), in
// the words of its boxes: `run` as the subject ("eine Datensicherung"),
// `file` the archive's kind ("Sicherungsdatei"), `again` the run as an
// object ("die Datensicherung").
struct ReadingRun {
    const char* run;
    const char* file;
    const char* again;
};
extern const ReadingRun kBackupRun;
extern const ReadingRun kExportRun;

// After such a run failed: the state of the data ("Die Datenbank ist
// unverändert ...; unter „…“ wurde keine ... geschrieben ...").
QString NothingWrittenState(const QString& archive, const ReadingRun& run);
// What to do after a failure named above it, or after the system refused a
// thread (`thread`).
QString RunAgainText(const ReadingRun& run, bool thread = false);

// Replaces the database with the rows of the backup in `archive` (its
// first member, whatever its name), as described above. The data module
// stays connected while the copy is made and checked (and on a server
// while the server saves its database; from its leaving to the replace the
// database on the server is shut down, see ReplaceOnServer); a local
// database is locked from its close to the end (see restore_lock.h); a
// cancel ends the run
// without waiting for the work it cannot stop, which is left to end on its
// own (see platform/common/left_behind.h). The data module is
// connected again at the end, to the database file as it then lies on disk
// (the restored one, or the old one when the restore failed); the error
// text says which database is in use. Throws RunError when anything failed
// (one text: what happened, the database's state as found, what to do, the
// engine's words once), RunCancelled when the user cancelled. Where a
// server stopped answering once the data module had left it, the data
// module stays disconnected; before that, it stays as it was. Once the
// restored local database has taken the name, it stays whatever follows:
// where it does not open again, the text says that the restore is
// complete, why the database cannot be opened now, where the previous
// database lies and what to do, and the data module stays disconnected.
void RunRestore(TDM1& dm, const QString& archive, const RunHooks& hooks = {});

// The end of a failed run's text when the data module could not be
// connected again to the local database: that the program is not
// connected, why where the system tells it (the programs of this user that
// hold the file) and what to do. The backup window tries once more when
// its box is closed (ReconnectAfterRun).
QString NotConnectedText(const TDM1& dm);

// After the box of a failed run: connects the data module to the local
// database again where it is not connected. Returns the text for the user
// when that fails too (it is not connected, why, what to do), else empty;
// empty as well for a database on a server, whose loss the program's own
// handling of a lost connection takes.
QString ReconnectAfterRun(TDM1& dm);

// The tables of the local database that a restore reads and keeps.
const QStringList& LocalTables();

// Creates `target` anew from this program's schema and copies into it the
// rows of the checked copy `copy` (the columns both know) and the values of
// its counters; a copy of an older schema is brought to the current one on
// the way, as the upgrade at start does (measurements without their patient
// left out, missing seed rows added). Throws fb::DatabaseError.
void RebuildFromCheckedCopy(fb::Database& copy, const fb::ConnectionParams& target, const RunHooks& hooks = {});

// Restores the first member of `archive` into `database` (a local file
// that must not exist) as a backup from outside
// (fb::RestoreOptions::foreign). The member is handed to the service as a
// stream while it is unpacked; only an archive that cannot be read that way
// is unpacked whole into `workFile` (which must not exist) first, and the
// file is removed again. A cancel from the hooks' poll, while unpacking or
// while the service reads, ends the service's input: the run stops and
// removes what it wrote.
// Throws cab::CabinetError or fb::DatabaseError, or passes on the poll's
// exception.
void RestoreArchiveMember(
    const QString& archive, const fb::ConnectionParams& database, const QString& workFile, const RunHooks& hooks = {});

// True when this process holds the local file `path` open as it lies on
// disk now (the embedded engine keeps an attached database open): false
// for a connection to a file that was removed or renamed away since.
bool AttachedToFileOnDisk(const QString& path);

// Throws RunError (what + reason) when `archive` names one of `files` (the
// database or a work file), which a run would overwrite or remove.
void RefuseWorkFileAsArchive(const QString& archive, const QStringList& files, const QString& what);

// The database file and its safety copy: names an archive must not have.
QStringList ProtectedFiles(const TDM1& dm);

// Removes what runs that were killed part-way left behind: their work
// folders beside the database and in the private temporary folder, and
// the work folders beside an archive that they recorded
// (RemoveLeftoverWorkFolders); no file outside work folders. Every backup, restore and export runs
// it first (the import through Tdm2::NewWorkFolder), and so does the backup
// window when it opens. Returns how many folders and files were removed.
int RemoveLeftovers(const TDM1& dm);

// Whether the engine's or the system's words say that the disk is full.
bool SaysDiskFull(const QString& said);

// Removes a file; false (with errno's text in error) when it exists and
// cannot be removed.
bool RemoveIfExists(const QString& path, QString* error = nullptr);

} // namespace t6
