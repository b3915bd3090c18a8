#include "core/transfer/backup_restore.h"

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/transfer/foreign_check.h"
#include "core/transfer/half_restore.h"
#include "core/transfer/kept_reference.h"
#include "core/transfer/restore_lock.h"
#include "core/transfer/restore_run.h"
#include "core/transfer/server_shutdown.h"
#include "core/transfer/work_folder.h"
#include "platform/cabinet/member_stream.h"
#include "platform/common/file_holders.h"
#include "platform/common/file_io.h"
#include "platform/common/path_text.h"
#include "platform/common/left_behind.h"
#include "platform/common/private_dir.h"
#include "platform/common/threads.h"
#include "platform/firebird/database.h"
#include "platform/firebird/engine.h"
#include "platform/firebird/script.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace t6 {

Q_LOGGING_CATEGORY(lcRestore, "tremora.restore")

using fb::DatabaseError;

namespace {

// What a poll throws once the user has cancelled the run.
DatabaseError CancelledError()
{
    return DatabaseError(QStringLiteral("Der Vorgang wurde abgebrochen."), DatabaseError::Kind::Cancelled);
}

} // namespace

RunError::RunError(const QString& text, bool saysState)
    : std::runtime_error(text.toStdString())
    , text_(text)
    , saysState_(saysState)
{
}

RunCancelled::RunCancelled(const QString& text, bool saysState)
    : RunError(text, saysState)
{
}

bool IsRefusedThread(const std::exception& e)
{
    if (dynamic_cast<const ThreadNotStarted*>(&e))
        return true;
    const auto* d = dynamic_cast<const DatabaseError*>(&e);
    return d && d->kind() == DatabaseError::Kind::NoThread;
}

QString RefusedThreadCause(const std::exception& e)
{
    if (const auto* t = dynamic_cast<const ThreadNotStarted*>(&e))
        return t->text();
    const auto* d = dynamic_cast<const DatabaseError*>(&e);
    if (!d)
        return QString::fromLocal8Bit(e.what());
    // Its first line says why, with the advice at its end; what follows
    // names the step that could not begin.
    QString cause = d->text().section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString advice = NoThreadAdvice();
    if (cause.endsWith(advice))
        cause = cause.left(cause.size() - advice.size()).trimmed();
    const QString engine = d->engineText().trimmed();
    return engine.isEmpty() ? cause : cause + QStringLiteral("\n\n") + engine;
}

fb::ServicePoll NoCancel(const fb::ServicePoll& poll)
{
    if (!poll)
        return {};
    return [poll] {
        try {
            poll();
        } catch (const RunCancelled&) {
        }
    };
}

void WhilePolling(const RunHooks& hooks, const std::function<void(const RunHooks& quiet)>& step)
{
    RunHooks quiet;
    quiet.step = hooks.step;
    if (!hooks.poll) {
        step(quiet);
        return;
    }
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failed;
    std::thread helper = StartThread([&] {
        try {
            step(quiet);
        } catch (...) {
            failed = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        ended.notify_all();
    });
    std::exception_ptr cancelled;
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(lock);
            if (ended.wait_for(wait, std::chrono::milliseconds(50), [&] { return done; }))
                break;
        }
        try {
            hooks.poll();
        } catch (...) {
            // The step cannot be stopped in the middle: it ends first.
            if (!cancelled)
                cancelled = std::current_exception();
        }
    }
    helper.join();
    if (failed)
        std::rethrow_exception(failed);
    if (cancelled)
        std::rethrow_exception(cancelled);
}

bool SaysDiskFull(const QString& said)
{
    for (const char* words : { "No space left", "File too large", "disk full", "quota exceeded" })
        if (said.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    return said.contains(QStringLiteral("Datenträger ist voll"));
}

void RunAside(const RunHooks& hooks, std::function<void(const RunHooks& quiet, const AsideContext& aside)> work)
{
    const auto poll = [&hooks] {
        if (!hooks.poll())
            throw CancelledError();
    };
    const bool here = !hooks.poll;
    // A cancel asked for already is taken before the work begins.
    if (!here)
        poll();
    AsideWork aside(
        [work = std::move(work), progress = here ? hooks.progress : cab::Progress()](const AsideContext& context) {
            RunHooks quiet;
            quiet.poll = [&context] { context.stopIfAsked(); };
            quiet.step = [&context](const char* name) { context.step(name); };
            quiet.progress = progress;
            work(quiet, context);
        },
        hooks.step, here ? AsideWork::Start::Here : AsideWork::Start::Aside);
    aside.Wait(here ? std::function<void()>() : std::function<void()>(poll));
}

void Step(const RunHooks& hooks, const char* name)
{
    if (hooks.step)
        hooks.step(name);
}

namespace {

void RemoveOrThrow(const QString& path, const QString& what)
{
    QString error;
    if (!RemoveIfExists(path, &error))
        throw RunError(what + QStringLiteral("\nDie Datei %1 kann nicht entfernt werden: %2").arg(QuotedPath(path), error));
}

} // namespace

void WhilePollingOrHere(const RunHooks& hooks, const std::function<void(const RunHooks& quiet)>& step)
{
    bool began = false;
    try {
        WhilePolling(hooks, [&](const RunHooks& quiet) {
            began = true;
            step(quiet);
        });
    } catch (const ThreadNotStarted&) {
        if (began)
            throw;
        RunHooks quiet;
        quiet.step = hooks.step;
        step(quiet);
    }
}

Found Look(const fb::ConnectionParams& database, const RunHooks& hooks, int bound, RefusedThread refused)
{
    fb::ConnectionParams p = database;
    if (p.isRemote()) {
        p.connectTimeoutSeconds = p.connectTimeoutSeconds > 0 ? qMin(p.connectTimeoutSeconds, bound) : bound;
        p.callTimeoutSeconds = p.callTimeoutSeconds > 0 ? qMin(p.callTimeoutSeconds, bound) : bound;
    }
    Found found;
    RunHooks painting;
    painting.poll = NoCancel(hooks.poll);
    const auto look = refused == RefusedThread::LookHere ? WhilePollingOrHere : WhilePolling;
    look(painting, [&](const RunHooks&) {
        try {
            fb::Database db;
            db.connect(p);
            const fb::ResultSet rs = db.query(QStringLiteral(
                "select MON$CREATION_DATE, MON$SHUTDOWN_MODE, MON$NEXT_TRANSACTION from MON$DATABASE"));
            if (!rs.rows.empty() && rs.rows.front().size() == 3) {
                found.created = rs.rows.front()[0];
                found.shutdownMode = rs.rows.front()[1].toInt();
                found.shutDown = found.shutdownMode != 0;
                found.nextTransaction = rs.rows.front()[2].toLongLong();
            }
            found.opens = true;
            db.disconnect();
        } catch (const DatabaseError& e) {
            found.answers = !(p.isRemote() && e.kind() == DatabaseError::Kind::ConnectionLost && e.noAnswer());
            // Shut down so that nobody gets in (full shutdown).
            found.shutDown = fb::IsShutDown(e);
        }
    });
    return found;
}

namespace {

// When the database of the data module was created; empty when that
// cannot be read.
QVariant CreationOfOpen(TDM1& dm)
{
    try {
        return dm.IBDatabase1.queryValue(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE"));
    } catch (const DatabaseError&) {
        return {};
    }
}

// Leaves the data module's connection: detached where the engine or the
// server lets it go, else dropped (a connection the server lost).
void LeaveDataModule(TDM1& dm)
{
    try {
        DisconnectDataModule(dm);
    } catch (const DatabaseError&) {
        dm.IBDatabase1.close();
    }
}

// The user never chose the files in a run's work folder: a text names
// them by no path.
QString HideWorkFiles(const QString& text, const TDM1& dm)
{
    return t6::HideWorkFiles(text, { dm.Folders().tempDir, dm.Folders().databaseDir });
}

// The programs that hold `path`; a program that has just taken the file's
// lock may show in /proc a moment later: looked at again for up to half a
// second while none is found (only on the way to a failure's box).
std::vector<FileHolder> HoldersOfFileSoon(const QString& path)
{
    std::vector<FileHolder> found = HoldersOfFile(path);
    for (int i = 0; found.empty() && i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = HoldersOfFile(path);
    }
    return found;
}

// The programs that hold the local database file, as the system tells
// them; empty for a database on a server.
std::vector<FileHolder> HoldersOfDatabase(const TDM1& dm)
{
    return dm.Connection().isRemote() ? std::vector<FileHolder>() : HoldersOfFile(dm.DatabaseFile());
}

} // namespace

QString NotConnectedText(const TDM1& dm)
{
    const std::vector<FileHolder> holders = HoldersOfDatabase(dm);
    if (!holders.empty())
        return QStringLiteral("Tremora 6 ist jetzt nicht mit der Datenbank verbunden, solange %1 sie geöffnet %2. "
                              "Sobald Sie %3 beendet haben, klicken Sie auf OK: Tremora 6 verbindet sich dann wieder "
                              "mit der Datenbank.")
            .arg(HoldersText(holders), holders.size() == 1 ? QStringLiteral("hält") : QStringLiteral("halten"),
                holders.size() == 1 ? QStringLiteral("das Programm") : QStringLiteral("diese Programme"));
    return QStringLiteral("Tremora 6 ist jetzt nicht mit der Datenbank %1 verbunden, denn sie lässt sich zurzeit nicht "
                          "öffnen. Klicken Sie auf OK, damit Tremora 6 sich wieder mit ihr verbindet; gelingt das "
                          "nicht, starten Sie Tremora 6 neu.")
        .arg(QuotedPath(dm.DatabaseFile()));
}

QString ReconnectAfterRun(TDM1& dm)
{
    if (dm.Connection().isRemote() || dm.IBDatabase1.isConnected())
        return QString();
    try {
        ReconnectDataModule(dm);
        return QString();
    } catch (const DatabaseError& e) {
        LeaveDataModule(dm);
        const std::vector<FileHolder> holders = HoldersOfDatabase(dm);
        const QString text = holders.empty()
            ? QStringLiteral("Tremora 6 ist weiterhin nicht mit der Datenbank %1 verbunden: sie lässt sich nicht "
                             "öffnen. Bitte starten Sie Tremora 6 neu.")
                  .arg(QuotedPath(dm.DatabaseFile()))
            : QStringLiteral("Tremora 6 ist weiterhin nicht mit der Datenbank %1 verbunden, denn %2 %3 sie "
                             "geöffnet. Bitte beenden Sie %4 und starten Sie Tremora 6 dann neu.")
                  .arg(QuotedPath(dm.DatabaseFile()), HoldersText(holders),
                      holders.size() == 1 ? QStringLiteral("hält") : QStringLiteral("halten"),
                      holders.size() == 1 ? QStringLiteral("das Programm") : QStringLiteral("diese Programme"));
        return text + QStringLiteral("\n\n") + e.text().trimmed();
    }
}

namespace {

// A run that ended for a thread the system refused: what failed, why and
// what to do.
QString RefusedThreadText(const QString& what, const std::exception& e)
{
    return what + QLatin1Char('\n') + RefusedThreadCause(e) + QLatin1Char(' ') + NoThreadAdvice();
}

// A run that a refused thread stopped before it changed anything: its text
// says what and why; the state and what to do follow from the caller.
class ThreadRefusedRun : public RunError {
public:
    explicit ThreadRefusedRun(const QString& text)
        : RunError(text)
    {
    }
};

// What the work of a run threw, as the run tells it.
struct RunFailure {
    QString error; // empty: none
    QString cancelled; // the cancel's text; empty: none
    bool saysState = false;
    bool silent = false; // the server was found not answering
    bool refused = false; // the system refused a thread: nothing was changed
};

template <typename Work> RunFailure Catching(const QString& what, Work&& work)
{
    RunFailure f;
    try {
        work();
    } catch (const RunCancelled& e) {
        f.cancelled = e.text();
    } catch (const ServerSilent& e) {
        f.error = e.text();
        f.saysState = true;
        f.silent = true;
    } catch (const ThreadRefusedRun& e) {
        f.error = e.text();
        f.refused = true;
    } catch (const RunError& e) {
        f.error = e.text();
        f.saysState = e.saysState();
    } catch (const DatabaseError& e) {
        // A step that could not start its thread did not fail: the
        // refusal is the cause, not the step's words.
        f.refused = IsRefusedThread(e);
        f.error = what + QLatin1Char('\n') + (f.refused ? RefusedThreadCause(e) : e.text());
    } catch (const cab::CabinetError& e) {
        f.error = what + QLatin1Char('\n') + e.text();
    } catch (const ThreadNotStarted& e) {
        f.refused = true;
        f.error = what + QLatin1Char('\n') + RefusedThreadCause(e);
    } catch (const std::exception& e) {
        f.error = what + QLatin1Char('\n') + QString::fromLocal8Bit(e.what());
    }
    return f;
}

// A run on a server that finds the database shut down meanwhile, before
// it shut it down itself: its administrator's forced shutdown (for a
// maintenance) cuts every attachment off, the data module's too, so that
// its commit and queries fail. That is the story, not their failures: the
// data module leaves the database (the program is not connected until it
// is online again) and the one box says so.
class ShutDownMeanwhileError : public RunError {
public:
    using RunError::RunError;
};

[[noreturn]] void ShutDownMeanwhile(TDM1& dm, const QString& what)
{
    LeaveDataModule(dm);
    throw ShutDownMeanwhileError(what
            + QStringLiteral("\nDie Datenbank %1 wurde währenddessen auf dem Server heruntergefahren (etwa von ihrem "
                             "Administrator für eine Wartung); deshalb hat Tremora 6 hier aufgehört, und sie ist "
                             "unverändert. Tremora 6 ist jetzt nicht mit ihr verbunden.\nSobald die Wartung beendet "
                             "ist und der Administrator die Datenbank mit diesem Befehl wieder freigegeben hat, starten "
                             "Sie Tremora 6 neu und versuchen Sie es dann erneut:\n%2")
                  .arg(QuotedPath(dm.Connection().database), OnlineCommand(dm.Connection())),
        true);
}

// After a run on a server failed with the data module connected: whether
// the server answers a short look. Where it does, a connection that the
// server lost meanwhile (it was restarted, say) is made again, so that the
// program goes on with the database as before; where it does not, nothing
// more is asked of it and the data module stays as it is.
// A database found shut down is said as such (ShutDownMeanwhile).
bool ServerAnswersAfterFailure(TDM1& dm, const QString& what, const RunHooks& hooks)
{
    const Found found = Look(dm.Connection(), hooks);
    if (!found.answers)
        return false;
    if (found.shutDown)
        ShutDownMeanwhile(dm, what);
    if (dm.IBDatabase1.isConnected() && !CreationOfOpen(dm).isNull())
        return true;
    LeaveDataModule(dm);
    try {
        ReconnectDataModule(dm, hooks);
    } catch (const DatabaseError&) {
        // The caller says which database is in use (none).
    }
    return true;
}

// Runs work that leaves the database as it is with the data module still
// connected: a cancel then ends the run at once with the database
// unchanged, with nothing to connect again and no server to look at. An
// error is told as in WithDataModuleClosed; after one on a server that
// then does not answer a short look, `silentState` (the state of the data
// and what to do) follows the error where it does not say the state.
template <typename Work>
void WithDataModuleOpen(
    TDM1& dm, const QString& what, const RunHooks& hooks, Work&& work, const std::function<QString()>& silentState = {})
{
    const RunFailure failure = Catching(what, work);
    if (!failure.cancelled.isEmpty()) {
        QString text = WithoutFullStop(failure.cancelled);
        throw RunCancelled(text + QStringLiteral("; die Datenbank ist unverändert."), true);
    }
    if (failure.refused)
        throw ThreadRefusedRun(HideWorkFiles(failure.error, dm));
    if (failure.error.isEmpty())
        return;
    const QString error = HideWorkFiles(failure.error, dm);
    if (dm.Connection().isRemote() && !failure.silent && !ServerAnswersAfterFailure(dm, what, hooks))
        throw ServerSilent(failure.saysState || !silentState ? error : error + QStringLiteral("\n\n") + silentState());
    throw RunError(error, failure.saysState);
}

// A run whose work ended well but whose reconnect failed: the reconnect's
// error, so that the caller tells why from its kind and the database's
// state.
class NotReopened : public RunError {
public:
    NotReopened(const QString& text, const DatabaseError& cause)
        : RunError(text)
        , cause_(cause)
    {
    }
    const DatabaseError& cause() const { return cause_; }

private:
    DatabaseError cause_;
};

// Runs work with the data module disconnected and connects it again
// whatever happened; the first error wins (a failed reconnect after work
// that ended well is thrown as NotReopened). A cancel is passed on with the
// state of the database as found once it is connected again (a run on a
// server takes no cancel once it has left the database). A server that
// stopped answering is looked at with a short bound first and not waited
// for: the data module then stays disconnected and the caller says so.
template <typename Work> void WithDataModuleClosed(TDM1& dm, const QString& what, const RunHooks& hooks, Work&& work)
{
    const QVariant before = CreationOfOpen(dm);
    try {
        DisconnectDataModule(dm, hooks);
    } catch (const DatabaseError& e) {
        if (dm.Connection().isRemote()) {
            const Found found = Look(dm.Connection(), hooks);
            if (found.answers && found.shutDown)
                ShutDownMeanwhile(dm, what);
        }
        throw RunError(e.text());
    }
    const RunFailure failure = Catching(what, work);
    QString error = failure.error;
    const QString& cancelled = failure.cancelled;
    const bool saysState = failure.saysState;
    const bool silent = failure.silent;
    const bool refused = failure.refused;
    const bool wrong = !error.isEmpty() || !cancelled.isEmpty();
    std::optional<DatabaseError> notReopened;
    if (!wrong || !dm.Connection().isRemote() || (!silent && Look(dm.Connection(), hooks).answers)) {
        try {
            ReconnectDataModule(dm, hooks);
        } catch (const DatabaseError& e) {
            // The caller says which database is in use (none); the engine's
            // words come once, with the first error.
            if (!wrong) {
                error = what + QLatin1Char('\n') + e.text();
                notReopened = e;
            }
        }
    }
    if (!cancelled.isEmpty()) {
        QString text = WithoutFullStop(cancelled);
        const bool same = dm.IBDatabase1.isConnected() && !before.isNull() && CreationOfOpen(dm) == before
            && (dm.Connection().isRemote() || AttachedToFileOnDisk(dm.DatabaseFile()));
        if (same)
            throw RunCancelled(text + QStringLiteral("; die Datenbank ist unverändert."), true);
        throw RunCancelled(text + QLatin1Char('.'));
    }
    if (refused)
        throw ThreadRefusedRun(HideWorkFiles(error, dm));
    if (notReopened)
        throw NotReopened(HideWorkFiles(error, dm), *notReopened);
    if (!error.isEmpty())
        throw RunError(HideWorkFiles(error, dm), saysState);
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

// Where the work folders of a run on this workstation lie: beside a local
// database (so that the restored database is renamed into its place), in
// the private temporary folder for a database on a server.
QString WorkBase(const TDM1& dm)
{
    return dm.Connection().isRemote() ? dm.Folders().tempDir : dm.Folders().databaseDir;
}

} // namespace

ServerActivity ActivityOf(const fb::ConnectionParams& database, qint64 own)
{
    fb::Database db;
    db.connect(database);
    const fb::ResultSet rs = db.query(QStringLiteral("select (select count(*) from MON$ATTACHMENTS "
                                                     "where MON$ATTACHMENT_ID <> current_connection "
                                                     "and MON$ATTACHMENT_ID <> ? and MON$SYSTEM_FLAG = 0), "
                                                     "MON$NEXT_TRANSACTION, MON$CREATION_DATE, MON$SHUTDOWN_MODE "
                                                     "from MON$DATABASE"),
        { own });
    db.disconnect();
    ServerActivity a;
    if (!rs.rows.empty() && rs.rows.front().size() == 4) {
        a.others = rs.rows.front()[0].toInt();
        a.nextTransaction = rs.rows.front()[1].toLongLong();
        a.created = rs.rows.front()[2];
        a.shutdownMode = rs.rows.front()[3].toInt();
    }
    return a;
}

namespace {

// Refuses the run while another workstation or program is attached to the
// database on the server. An attachment that is ending (a workstation that
// is closing Tremora 6, a service of the server that is finishing) goes
// within moments: it is looked at again for up to three seconds before the
// run is refused. Each look runs aside; between them the window is served
// and a cancel is taken.
void RequireNoOtherWorkstation(const fb::ConnectionParams& database, const RunHooks& hooks, const QString& what, qint64 own)
{
    QElapsedTimer looking;
    looking.start();
    int others = 0;
    for (;;) {
        WhilePolling(hooks, [&](const RunHooks&) { others = ActivityOf(database, own).others; });
        if (others == 0 || looking.elapsed() >= 3000)
            break;
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (hooks.poll && !hooks.poll())
                throw CancelledError();
        }
    }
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
                      .arg(QuotedPath(archive)));
}

QStringList ProtectedFiles(const TDM1& dm)
{
    const BackupFiles f = BackupFilesFor(dm.DatabaseFile());
    return { f.database, f.safetyCopy };
}

int RemoveLeftovers(const TDM1& dm)
{
    int removed = RemoveLeftoverWorkFolders(dm.Folders().databaseDir);
    if (dm.Folders().tempDir != dm.Folders().databaseDir)
        removed += RemoveLeftoverWorkFolders(dm.Folders().tempDir);
    return removed;
}

bool RemoveIfExists(const QString& path, QString* error)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = PathErrorText(path);
    return false;
}

BackupFiles BackupFilesFor(const QString& databaseFile)
{
    BackupFiles f;
    f.database = databaseFile;
    f.folder = QFileInfo(databaseFile).absolutePath() + QLatin1Char('/');
    f.safetyCopy = f.folder + QStringLiteral("Tremora_bkp.gdb");
    return f;
}

void DisconnectDataModule(TDM1& dm, const RunHooks& hooks)
{
    for (Dataset* ds : { &dm.Patienten, &dm.Messungen, &dm.Geraete, &dm.Gruppen, &dm.Patienten_Suche, &dm.IBQuery1 })
        ds->close();
    if (!dm.IBDatabase1.isConnected())
        return;
    // A server's detach and attach stay on this thread, where the call
    // watchdog bounds them when the server stops answering; a local one
    // runs aside while the window keeps painting.
    if (dm.Connection().isRemote()) {
        dm.IBDatabase1.disconnect();
        return;
    }
    WhilePollingOrHere(RunHooks { NoCancel(hooks.poll), {}, {} }, [&dm](const RunHooks&) { dm.IBDatabase1.disconnect(); });
}

void ReconnectDataModule(TDM1& dm, const RunHooks& hooks)
{
    const bool attaching = !dm.IBDatabase1.isConnected();
    try {
        WhilePollingOrHere(RunHooks { NoCancel(dm.Connection().isRemote() ? fb::ServicePoll() : hooks.poll), {}, {} },
            [&dm](const RunHooks&) {
            if (!dm.IBDatabase1.isConnected())
                dm.ConnectForWork();
            if (!dm.IBDatabase1.inTransaction())
                dm.IBDatabase1.startTransaction();
        });
        dm.Patienten.open();
        dm.Messungen.open();
        dm.Geraete.open();
        dm.Gruppen.open();
    } catch (const DatabaseError&) {
        // An attachment made here without its transaction or datasets (a
        // disk that refuses every write lets the engine attach, but starts
        // no transaction) is no connection: every query would fail. The
        // data module is left not connected, which the callers say.
        if (attaching) {
            for (Dataset* ds : { &dm.Patienten, &dm.Messungen, &dm.Geraete, &dm.Gruppen })
                ds->close();
            dm.IBDatabase1.close();
        }
        throw;
    }
}

namespace {

void RequireWholeDatabase(fb::Database& db, const QString& what)
{
    if (!db.hasTable(QStringLiteral("PATIENTEN")) || !db.hasTable(QStringLiteral("MESSUNGEN")))
        throw RunError(what + QStringLiteral("\nDie Sicherung enthält keine Tremora-Datenbank."));
    // An exchange database has the tables but not the counters of a whole
    // database: it cannot take the database's place.
    if (!db.hasGenerator(QStringLiteral("PATIENT_COUNTER")) || !db.hasGenerator(QStringLiteral("MESSUNG_COUNTER")))
        throw RunError(what + QStringLiteral("\nDie Sicherung enthält keine vollständige Tremora-Datenbank (vielleicht ist "
                                      "sie eine Exportdatei; diese liest \"Patienten- und Messdaten importieren\")."));
}

} // namespace

const QStringList& LocalTables()
{
    static const QStringList tables { "PATIENTEN", "MESSUNGEN", "GRUPPEN", "GERAETE", "PATIENTEN_RECYCLER",
        "MESSUNGEN_RECYCLER" };
    return tables;
}

namespace {

const std::vector<ColumnDef>& ColumnsOfTable(const QString& table)
{
    if (table == QLatin1String("PATIENTEN") || table == QLatin1String("PATIENTEN_RECYCLER"))
        return PatientenColumns();
    if (table == QLatin1String("MESSUNGEN") || table == QLatin1String("MESSUNGEN_RECYCLER"))
        return MessungenColumns();
    if (table == QLatin1String("GRUPPEN"))
        return GruppenColumns();
    return GeraeteColumns();
}

constexpr int kRowsPerCommit = 200;

} // namespace

void RebuildFromCheckedCopy(fb::Database& copy, const fb::ConnectionParams& target, const RunHooks& hooks)
{
    const bool current = ProbeSchema(copy) == SchemaState::Current;
    CreateCurrentDatabase(target);
    // The new database is thrown away should the machine stop before it
    // is complete: it is filled without a flush after every page, and
    // flushed once and switched back at the end.
    fb::SetForcedWrites(target, false);
    fb::Database out;
    out.connect(target);
    std::set<int> patients;
    // Groups first, patients before their measurements.
    for (const char* name :
        { "GRUPPEN", "GERAETE", "PATIENTEN", "MESSUNGEN", "PATIENTEN_RECYCLER", "MESSUNGEN_RECYCLER" }) {
        const QString table = QLatin1String(name);
        if (!copy.hasTable(table))
            continue;
        // The table's rows are the copy's: the seed rows of the new
        // database go (missing ones come back below, as in an upgrade).
        out.execute(QStringLiteral("delete from %1").arg(table));
        QStringList columns;
        for (const ColumnDef& c : ColumnsOfTable(table))
            if (copy.hasColumn(table, c.name))
                columns << c.name;
        if (columns.isEmpty())
            continue;
        const int counterAt = int(columns.indexOf(QStringLiteral("COUNTER")));
        const int patientAt = table == QLatin1String("MESSUNGEN") ? int(columns.indexOf(QStringLiteral("PATIENT"))) : -1;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const auto insert = out.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        const auto rows = copy.openCursor(
            QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), table), {}, fb::Blobs::Defer);
        QVariantList row;
        int pending = 0;
        while (rows->fetch(&row)) {
            // An older schema loses measurements without their patient, as
            // the upgrade at start does.
            if (!current && patientAt >= 0 && !patients.count(row.at(patientAt).toInt()))
                continue;
            if (table == QLatin1String("PATIENTEN") && counterAt >= 0)
                patients.insert(row.at(counterAt).toInt());
            for (QVariant& v : row)
                if (v.userType() == qMetaTypeId<fb::BlobId>())
                    v = copy.readBlob(v.value<fb::BlobId>());
            insert->execute(row);
            if (++pending == kRowsPerCommit) {
                out.commitRetaining();
                pending = 0;
                if (hooks.poll)
                    hooks.poll();
            }
        }
        out.commitRetaining();
    }
    for (const CounterDef& counter : OwnCounters())
        if (copy.hasGenerator(counter.generator))
            out.setGenerator(counter.generator, copy.generatorValue(counter.generator));
    out.commit();
    RaiseCountersToKeys(out);
    const QString missing = MissingUpgradeScript(out);
    if (!missing.isEmpty()) {
        fb::RunScript(out, missing);
        out.commit();
    }
    if (ProbeSchema(out) != SchemaState::Current)
        throw DatabaseError(QStringLiteral("Die neu aufgebaute Datenbank ist unvollständig."));
    out.disconnect();
    fb::SetForcedWrites(target, true);
    if (!FlushToDisk(target.database))
        throw DatabaseError(
            QStringLiteral("Die neu aufgebaute Datenbank kann nicht auf die Festplatte geschrieben werden: %1")
                .arg(SystemText()));
}

namespace {

void RestoreMember(
    const QString& archive, const fb::ConnectionParams& database, const QString& workFile, const RunHooks& hooks);

// Why the engine refused to restore an archive's member, in German and in
// the user's terms, and the engine's own lines after it. The service's
// first line names the work file the member was restored into, which the
// user never chose: the work folder is not named.
DatabaseError MemberRefused(const DatabaseError& e, const fb::ConnectionParams& database)
{
    QStringList lines = e.text().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.front().contains(database.database))
        lines.removeFirst();
    const QString folder = QFileInfo(database.database).absolutePath();
    bool endedEarly = false;
    QStringList engine;
    for (QString line : lines) {
        // The service's guess for a run that stopped part-way; the reason
        // below says what is known.
        if (line.startsWith(QStringLiteral("Der Datenbankdienst hat die Arbeit nicht zu Ende geführt"))) {
            endedEarly = true;
            continue;
        }
        line.replace(database.database, QStringLiteral("(Arbeitskopie)"));
        line.replace(folder, QStringLiteral("(Arbeitsordner)"));
        if (!line.trimmed().isEmpty())
            engine << line;
    }
    const QString said = engine.join(QLatin1Char('\n'));
    // The cause by the engine's codes.
    const fb::RunFault fault = fb::RunFaultOf(e);
    QString reason;
    if (fault == fb::RunFault::NotABackup)
        reason = QStringLiteral("Die Datei enthält keine Datensicherung, die Tremora 6 lesen kann.");
    else if (fault == fb::RunFault::ExternalCode)
        reason = QStringLiteral("Die Sicherung verlangt externe Programmfunktionen (UDF), die Tremora 6 nicht lädt; "
                                "sie stammt nicht aus Tremora 6.");
    else if (fault == fb::RunFault::DiskFull)
        reason = QStringLiteral("Der Datenträger ist voll: Für die wiederhergestellte Datenbank ist nicht genug "
                                "Platz. Bitte schaffen Sie auf dem Datenträger der Datenbank Platz (mindestens so "
                                "viel, wie die Datenbank groß ist) und versuchen Sie es erneut.");
    else if (endedEarly || fault == fb::RunFault::CutShort)
        reason = QStringLiteral("Die Sicherung in der Datei ist unvollständig oder beschädigt.");
    else
        reason = QStringLiteral("Der Datenbankdienst kann die Sicherung in der Datei nicht lesen.");
    return DatabaseError(said.isEmpty() ? reason : reason + QLatin1Char('\n') + said, e.kind());
}

} // namespace

void RestoreArchiveMember(
    const QString& archive, const fb::ConnectionParams& database, const QString& workFile, const RunHooks& hooks)
{
    // Nothing that the archive's database names may be loaded while it is
    // restored: the engine must load no code module at all.
    const QStringList modules = fb::ModuleLoadingAllowed(database.database);
    if (!modules.isEmpty())
        throw DatabaseError(QStringLiteral("Die Datei wird nicht eingelesen, weil Firebird auf diesem Rechner dabei "
                                           "Programmcode laden könnte, den die Datei nennt:\n- ")
            + modules.join(QStringLiteral("\n- "))
            + QStringLiteral("\nBitte stellen Sie in firebird.conf \"UdfAccess = None\" ein und entfernen Sie die "
                             "UDR-Module. Es wurde nichts verändert."));
    try {
        RestoreMember(archive, database, workFile, hooks);
    } catch (const RunCancelled&) {
        throw;
    } catch (const DatabaseError& e) {
        if (e.kind() == DatabaseError::Kind::ConnectionLost || e.kind() == DatabaseError::Kind::LoginRefused
            || e.kind() == DatabaseError::Kind::Cancelled || e.kind() == DatabaseError::Kind::NoThread)
            throw;
        throw MemberRefused(e, database);
    }
}

namespace {

void RestoreMember(
    const QString& archive, const fb::ConnectionParams& database, const QString& workFile, const RunHooks& hooks)
{
    // The service reads the backup through the service manager as the
    // unpacking thread delivers it, and waits for each piece it asks for:
    // it never meets the end of its input before the member ends. (A file
    // that the service read while it was still being written could end
    // under it; the engine then asks on the program's console for "the next
    // volume" and reads the program's standard input.) Nothing of the
    // member lies on disk. A cancel ends the input: the service stops and
    // removes what it had restored. An archive that cannot be read as a
    // stream is unpacked whole first, and the complete file is streamed.
    fb::RestoreOptions foreign;
    foreign.foreign = true;
    std::unique_ptr<cab::MemberStream> member;
    QFile whole;
    const auto cleanUp = [&] {
        member.reset();
        whole.close();
        RemoveIfExists(workFile);
        RemoveIfExists(database.database);
    };
    std::exception_ptr cancel;
    // False once the run is cancelled.
    const auto poll = [&] {
        if (!cancel && hooks.poll) {
            try {
                if (!hooks.poll())
                    cancel = std::make_exception_ptr(CancelledError());
            } catch (...) {
                cancel = std::current_exception();
            }
        }
        return !cancel;
    };
    try {
        try {
            member = std::make_unique<cab::MemberStream>(archive, hooks.progress);
        } catch (const cab::UnsupportedCabinet&) {
            cab::ExtractFirstMember(archive, workFile, hooks.progress, 0600);
            whole.setFileName(workFile);
            if (!whole.open(QIODevice::ReadOnly))
                throw cab::CabinetError(QStringLiteral("Die entpackte Sicherung kann nicht gelesen werden: %1")
                                            .arg(PathErrorText(workFile, errno, false)));
        }
        if (!poll())
            std::rethrow_exception(cancel);
        Step(hooks, "restoring");
        const auto source = [&](char* out, qint64 maxBytes) -> qint64 {
            if (!member) {
                const qint64 n = whole.read(out, maxBytes);
                if (n < 0)
                    throw cab::CabinetError(QStringLiteral("Die entpackte Sicherung kann nicht gelesen werden: %1")
                                                .arg(SystemText(errno)));
                return n;
            }
            // The window is served while the unpacking catches up.
            while (!member->wait(50))
                if (!poll())
                    std::rethrow_exception(cancel);
            return member->read(out, maxBytes);
        };
        // The copy is flushed once it is readied: what the service has
        // written so far goes to the disk meanwhile, started every two
        // seconds. Each start walks the file's cached pages, and the engine
        // waits for a page that is being written: started twice a second it
        // made the restore of 1 GB half a second slower than no writeback at
        // all; every two seconds it ends a little sooner than with none (the
        // final flush takes 0.5 s instead of 0.9 s).
        auto nextWriteback = std::chrono::steady_clock::now();
        fb::RestoreDatabaseFromStream(database, source, archive, foreign, [&] {
            if (const auto now = std::chrono::steady_clock::now(); now >= nextWriteback) {
                StartWriteback(database.database);
                nextWriteback = now + std::chrono::seconds(2);
            }
            return poll();
        });
    } catch (...) {
        cleanUp();
        if (cancel)
            std::rethrow_exception(cancel);
        throw;
    }
    if (cancel) {
        cleanUp();
        std::rethrow_exception(cancel);
    }
    member.reset();
    whole.close();
    RemoveIfExists(workFile);
}

} // namespace

bool AttachedToFileOnDisk(const QString& path)
{
    return HeldByThisProcess(path);
}

namespace {

// Which database the program works on after a run, for the end of an error
// text. A local connection that is not to the file as it lies on disk (the
// engine kept a file that was renamed away) is made again, so that the
// program never works on a file nobody will find.
QString InUseSentence(TDM1& dm)
{
    if (!dm.IBDatabase1.isConnected())
        return dm.Connection().isRemote()
            ? QStringLiteral("Es ist keine Datenbank geöffnet; bitte starten Sie Tremora 6 neu.")
            : NotConnectedText(dm);
    if (!dm.Connection().isRemote() && !AttachedToFileOnDisk(dm.DatabaseFile())) {
        LeaveDataModule(dm);
        try {
            ReconnectDataModule(dm);
        } catch (const DatabaseError& e) {
            return QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden; bitte starten Sie Tremora 6 neu.\n")
                       .arg(QuotedPath(dm.DatabaseFile()))
                + e.text();
        }
        if (!AttachedToFileOnDisk(dm.DatabaseFile())) {
            dm.IBDatabase1.close();
            return QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden; bitte starten Sie Tremora 6 neu.")
                .arg(QuotedPath(dm.DatabaseFile()));
        }
    }
    QString created;
    try {
        created = dm.IBDatabase1.queryValue(QStringLiteral("select MON$CREATION_DATE from MON$DATABASE"))
                      .toDateTime()
                      .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    } catch (const DatabaseError& e) {
        // Which database the server now holds is not known from here.
        return QStringLiteral("Die Datenbank %1 antwortet nicht; bitte starten Sie Tremora 6 neu, sobald der "
                              "Datenbankserver erreichbar ist.\n")
                   .arg(QuotedPath(dm.Connection().database))
            + e.text();
    }
    if (created.isEmpty())
        return QStringLiteral("In Gebrauch ist jetzt die Datenbank %1.").arg(QuotedPath(dm.Connection().database));
    return QStringLiteral("In Gebrauch ist jetzt die Datenbank %1 (angelegt am %2).")
        .arg(QuotedPath(dm.Connection().database), created);
}

// The run's poll for a wait aside (see left_behind.h); none without one.
std::function<void()> PollOf(const RunHooks& hooks)
{
    if (!hooks.poll)
        return {};
    return [poll = hooks.poll] { poll(); };
}

// The two references for the copy of an archive's backup: a database that
// this engine creates from the schema, as tremora6_dbinit does, which the
// copy must define exactly once it is readied; and that database backed
// up and restored the way the copy is (as a foreign backup), whose system
// tables must then hold row for row what the copy's hold, so that nothing
// of the archive hides where the schema's comparison does not look. Each is
// a copy of the one an earlier run made, where that is kept and holds
// (kept_reference.h), else made here.
struct References {
    fb::ConnectionParams created;
    fb::ConnectionParams restored;
};

References MakeReferences(
    const fb::ConnectionParams& login, const WorkFolder& work, const QString& keptFolder, const AsideContext& aside)
{
    References refs;
    KeptReferences kept(keptFolder);
    const QString schema = CurrentSchemaScript();
    refs.created = WithDatabase(login, work.file(QStringLiteral("Referenz.gdb")));
    kept.Place(refs.created, QStringLiteral("created"), schema, [&] { CreateCurrentDatabase(refs.created); });
    aside.stopIfAsked();
    refs.restored = WithDatabase(login, work.file(QStringLiteral("Referenz_wh.gdb")));
    refs.restored.noDatabaseTriggers = true;
    kept.Place(refs.restored, QStringLiteral("created, backed up, restored as a foreign backup"), schema, [&] {
        const QString backup = work.file(QStringLiteral("Referenz.gbk"));
        fb::BackupDatabase(refs.created, backup, [&aside] { return !aside.stopAsked(); });
        aside.stopIfAsked();
        fb::RestoreOptions foreign;
        foreign.foreign = true;
        fb::RestoreDatabase(refs.restored, backup, foreign);
        RemoveIfExists(backup);
    });
    return refs;
}

// Throws RunError when `db` does not define exactly what `created` does.
void RequireSchemaOfCreated(fb::Database& db, fb::Database& created, const QString& what)
{
    const QStringList differences = SchemaDifferences(db, created, SchemaMatch::Exact);
    if (!differences.isEmpty())
        throw RunError(what
            + QStringLiteral("\nDie wiederhergestellte Datenbank entspricht nicht dem Aufbau von Tremora 6 (%1); sie "
                             "wird nicht verwendet. Die Datenbank bleibt unverändert.")
                  .arg(differences.mid(0, 3).join(QStringLiteral("; "))));
}

// Says in the log why a copy is rebuilt rather than readied in place:
// what sets it apart from the references (at most 40 lines).
void LogRebuild(const QString& archive, const QStringList& differences)
{
    constexpr int kShown = 40;
    QStringList shown = differences.mid(0, kShown);
    if (differences.size() > kShown)
        shown << QStringLiteral("... und %1 weitere").arg(differences.size() - kShown);
    qCInfo(lcRestore).noquote() << QStringLiteral("Wiederherstellung aus %1: die Sicherung wird in eine neue Datenbank "
                                                  "übernommen, weil sie sich vom Aufbau von Tremora 6 unterscheidet:\n  %2")
                                       .arg(archive, shown.join(QStringLiteral("\n  ")));
}

// Restores the backup in `archive` into the work folder as a foreign
// backup and checks it (objects, keys, counters). A copy that defines what
// a database created from the schema defines, but for the NOT NULLs and
// indexes the foreign restore leaves undone, becomes the new database once
// those are set and built (and then must define exactly that); any other
// (an older schema, say) only gives its rows to a new database made from
// the schema. Either way the seeds are in place and every counter stands
// at least at its keys. Returns the new database's path.
QString RestoreIntoWorkFolder(const TDM1& dm, const std::shared_ptr<WorkFolder>& work, const QString& archive,
    const RunHooks& hooks, const QString& what)
{
    // The references are made while the archive is restored. The long
    // steps below run aside while the window keeps painting; a cancel does
    // not wait for them: they own what they use, work folder included,
    // and remove it when they end (see left_behind.h).
    // A cancel asked for already starts no work.
    if (hooks.poll)
        hooks.poll();
    const auto refs = std::make_shared<References>();
    const fb::ConnectionParams login = dm.Connection();
    AsideWork maker(
        [refs, login, work, kept = KeptReferenceFolder(dm.Folders())](
            const AsideContext& aside) { *refs = MakeReferences(login, *work, kept, aside); },
        hooks.step);
    fb::ConnectionParams copy = WithDatabase(login, work->file(QStringLiteral("Kopie.gdb")));
    copy.noDatabaseTriggers = true;
    const QString member = work->file(QLatin1String(kBackupMember));
    RunAside(hooks, [work, archive, copy, member](const RunHooks& quiet, const AsideContext&) {
        RestoreArchiveMember(archive, copy, member, quiet);
        // Until it is flushed whole and renamed, the copy is a work file:
        // the changes that ready it need no flush each.
        fb::SetForcedWrites(copy, false);
    });
    Step(hooks, "copied");
    maker.Wait(PollOf(hooks));
    Step(hooks, "extracted");
    const QString unchanged = QStringLiteral("Die Datenbank bleibt unverändert.");
    const fb::ConnectionParams rebuilt = WithDatabase(login, work->file(QStringLiteral("Tremora.gdb")));
    const auto alike = std::make_shared<bool>(false);
    AsideWork check(
        [work, refs, copy, rebuilt, archive, what, unchanged, alike](const AsideContext& aside) {
            RunHooks quiet;
            quiet.poll = [&aside] { aside.stopIfAsked(); };
            fb::Database db;
            db.connect(copy);
            fb::Database ref;
            ref.connect(refs->restored);
            fb::Database created;
            created.connect(refs->created);
            RequireWholeDatabase(db, what);
            aside.stopIfAsked();
            RefuseFindings(ForeignObjects(db, ref, LocalTables()), what, unchanged);
            aside.stopIfAsked();
            RequireSoundKeys(db, KeyedTables(), what, unchanged, &copy);
            aside.step("checked");
            aside.stopIfAsked();
            QStringList differences = MetadataDifferences(db, ref);
            if (differences.isEmpty())
                differences = SchemaDifferences(db, created, SchemaMatch::BeforeActivation);
            *alike = differences.isEmpty();
            if (!*alike)
                LogRebuild(archive, differences);
            ref.disconnect();
            aside.stopIfAsked();
            if (*alike) {
                ActivateLikeCreated(db, created, what, unchanged);
                aside.stopIfAsked();
                // The seeds of the schema (group 0, the seed devices) and
                // the counters' least values, where the backup lacks them.
                const QString missing = MissingUpgradeScript(db);
                if (!missing.isEmpty()) {
                    fb::RunScript(db, missing);
                    db.commit();
                }
                RaiseCountersToKeys(db);
                RequireSchemaOfCreated(db, created, what);
            } else {
                try {
                    RebuildFromCheckedCopy(db, rebuilt, quiet);
                } catch (const DatabaseError& e) {
                    throw RunError(what
                        + QStringLiteral("\nDie Zeilen der Sicherung verletzen Regeln des Aufbaus von Tremora 6; sie "
                                         "wird deshalb nicht verwendet. Die Datenbank bleibt unverändert.\n")
                        + e.text());
                }
                // Only read: nothing of the copy is kept.
                db.rollback();
                fb::Database out;
                out.connect(rebuilt);
                RequireSchemaOfCreated(out, created, what);
                out.disconnect();
            }
            db.disconnect();
            created.disconnect();
            RemoveIfExists(refs->restored.database);
            RemoveIfExists(refs->created.database);
            if (*alike) {
                aside.stopIfAsked();
                fb::SetForcedWrites(copy, true);
                if (!FlushToDisk(copy.database))
                    throw RunError(what
                        + QStringLiteral("\nDie wiederhergestellte Datenbank kann nicht auf die Festplatte "
                                         "geschrieben werden: %1\nDie Datenbank bleibt unverändert.")
                              .arg(SystemText()));
            }
        },
        // Without a poll nobody waits to paint: the check runs here.
        hooks.step, hooks.poll ? AsideWork::Start::Aside : AsideWork::Start::Here);
    check.Wait(PollOf(hooks));
    if (*alike) {
        if (::rename(QFile::encodeName(copy.database).constData(), QFile::encodeName(rebuilt.database).constData()) != 0)
            throw RunError(what
                + QStringLiteral("\nDie Datei %1 kann nicht umbenannt werden: %2").arg(QuotedPath(copy.database), SystemText()));
    } else {
        RemoveIfExists(copy.database);
    }
    Step(hooks, *alike ? "activated" : "rebuilt");
    Step(hooks, "restored");
    return rebuilt.database;
}

} // namespace

const ReadingRun kBackupRun { "eine Datensicherung", "Sicherungsdatei", "die Datensicherung" };
const ReadingRun kExportRun { "ein Export", "Exportdatei", "den Export" };

QString NothingWrittenState(const QString& archive, const ReadingRun& run)
{
    return QStringLiteral("Die Datenbank ist unverändert, denn %1 liest sie nur. Unter %2 wurde keine %3 "
                          "geschrieben; eine ältere Datei dieses Namens bleibt, wie sie war.")
        .arg(QString::fromUtf8(run.run), QuotedPath(archive), QString::fromUtf8(run.file));
}

QString RunAgainText(const ReadingRun& run, bool thread)
{
    if (thread)
        return QStringLiteral("Bitte schließen Sie andere Programme und starten Sie %1 dann erneut.")
            .arg(QString::fromUtf8(run.again));
    return QStringLiteral("Beheben Sie den oben genannten Grund oder wählen Sie einen anderen Speicherort, und "
                          "starten Sie %1 dann erneut.")
        .arg(QString::fromUtf8(run.again));
}

namespace {

// After a failed backup: the state of the data (a backup only reads the
// database; the archive is written under a temporary name and renamed
// when whole) and what to do, by where it failed; `serverSilent`: the
// server did not answer a look after the failure.
enum class BackupFailedAt { Service, Packing, Thread };

QString BackupFailedState(const TDM1& dm, const QString& archive, BackupFailedAt at, bool serverSilent = false)
{
    const QString text = NothingWrittenState(archive, kBackupRun);
    if (serverSilent)
        return text
            + QStringLiteral(" Der Datenbankserver antwortet zurzeit nicht; sobald er wieder antwortet, arbeitet "
                             "Tremora 6 mit der Datenbank weiter. Starten Sie die Datensicherung dann erneut.");
    // The data module could not be opened again (another program took the
    // database meanwhile, say): that is the news, and the way back.
    if (!dm.IBDatabase1.isConnected())
        return text + QLatin1Char(' ') + NotConnectedText(dm)
            + QStringLiteral(" Die Datensicherung können Sie danach erneut starten.");
    if (at == BackupFailedAt::Thread)
        return text + QLatin1Char(' ') + RunAgainText(kBackupRun, true);
    if (at == BackupFailedAt::Packing)
        return text + QLatin1Char(' ') + RunAgainText(kBackupRun);
    return text
        + QStringLiteral(" Der Datenbankdienst konnte die Datenbank nicht lesen (der Grund steht in seiner Meldung "
                         "oben). Starten Sie die Datensicherung erneut; schlägt sie wieder fehl, lassen Sie die "
                         "Datenbank prüfen, bevor Sie weiterarbeiten.");
}

// Packs `backup` into `archive` aside (see RunAside). A cancel keeps the
// archive from its name; once it takes it, a cancel is too late and the
// run goes through.
void PackAside(
    const RunHooks& hooks, const std::shared_ptr<WorkFolder>& work, const QString& backup, const QString& archive)
{
    RunAside(hooks, [work, backup, archive](const RunHooks& quiet, const AsideContext& aside) {
        work->WriteBeside(archive, [&](const QString& file) {
            cab::WriteSingleMemberCabinet(file, backup, QLatin1String(kBackupMember), quiet.progress, 0660);
            if (!aside.finishUnlessStopped())
                throw WorkStopped();
        });
    });
}

} // namespace

void RunBackup(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Datensicherung nach %1 ist fehlgeschlagen.").arg(QuotedPath(archive));
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    RemoveLeftovers(dm);
    BackupFailedAt at = BackupFailedAt::Service;
    const auto backUp = [&] {
        const auto work = std::make_shared<WorkFolder>(WorkBase(dm), what);
        // For a database on a server, the server sends its backup
        // here and the archive is packed on this workstation. Both
        // grow with the data: they run aside, and a cancel leaves
        // them to end on their own with their work folder.
        const QString backup = work->file(QLatin1String(kBackupMember));
        try {
            RunAside(hooks, [work, database = dm.Connection(), backup](const RunHooks& quiet, const AsideContext&) {
                Step(quiet, "backing-up");
                fb::BackupDatabaseToLocalFile(database, backup, quiet.poll);
            });
            if (QFileInfo(backup).size() <= 0)
                throw RunError(what + QStringLiteral("\nDer Datenbankdienst hat keine Sicherung geschrieben."));
            Step(hooks, "backed-up");
            at = BackupFailedAt::Packing;
            PackAside(hooks, work, backup, archive);
        } catch (const ThreadNotStarted&) {
            at = BackupFailedAt::Thread;
            throw;
        }
    };
    try {
        // The service backs up what is committed, beside the data module's
        // connection (locally and on a server): a cancel then has nothing
        // to connect again and no server to look at.
        WithDataModuleOpen(
            dm, what, hooks,
            [&] {
                dm.CommitRetaining();
                backUp();
            },
            [&] { return BackupFailedState(dm, archive, at, true); });
    } catch (const RunCancelled&) {
        throw;
    } catch (const ShutDownMeanwhileError& e) {
        // The shutdown's story says what to do; what became of the archive
        // is the backup's own.
        throw RunError(e.text() + QStringLiteral("\n\n") + NothingWrittenState(archive, kBackupRun), true);
    } catch (const ThreadRefusedRun& e) {
        throw RunError(e.text() + QStringLiteral("\n\n") + BackupFailedState(dm, archive, BackupFailedAt::Thread), true);
    } catch (const RunError& e) {
        if (e.saysState())
            throw;
        throw RunError(e.text() + QStringLiteral("\n\n") + BackupFailedState(dm, archive, at), true);
    }
}

void MarkRestore(const TDM1& dm, const RestoreMarker& marker, const QString& what)
{
    QString error;
    QString refused;
    if (WriteRestoreMarker(dm.Folders(), dm.Connection(), marker, &error, &refused))
        return;
    if (!refused.isEmpty())
        throw RunError(what + QLatin1Char('\n') + refused);
    throw RunError(what
        + QStringLiteral("\nDie Markierung %1 kann nicht geschrieben werden: %2\nDie Datenbank bleibt unverändert.")
              .arg(QuotedPath(RestoreMarkerFile(dm.Folders(), dm.Connection())), error));
}

namespace {

// Says to a second start on this workstation that the restore runs, so
// that it leaves the marker alone; refuses the run where the restore's own
// files are not regular files or another restore of the database runs.
void TakeRunning(RestoreRunning& running, const TDM1& dm, const QString& what)
{
    QString refused;
    if (!running.Take(dm.Folders(), dm.Connection(), &refused))
        throw RunError(what + QLatin1Char('\n') + refused);
}

} // namespace

QString WithoutFullStop(const QString& sentence)
{
    return sentence.endsWith(QLatin1Char('.')) ? sentence.chopped(1) : sentence;
}

QString NoThreadReason(const DatabaseError& e)
{
    return e.text().section(QLatin1Char('\n'), 0, 0);
}

QString OneStory(const QString& happened, const QString& stateAndTodo, const DatabaseError& e, const TDM1& dm)
{
    const QString engine = HideWorkFiles(e.engineText(), dm).trimmed();
    return happened + QLatin1Char('\n') + stateAndTodo
        + (engine.isEmpty() ? QString() : QStringLiteral("\n\n") + engine);
}

namespace {

// The server's replacing of the database failed. What the server now
// holds decides, as at the next start (it is looked at, not assumed): the
// database before stays, and so does a new one that the server completed
// (then this returns and the run goes on as done); only one that does not
// open whole is replaced by the saved one (nobody else could work on it
// meanwhile), which is looked at again. A server that does not answer is
// looked at with a short bound only. The text says what happened, in what
// state the database now is and what to do, with the engine's words once
// at its end.
void ReplaceFailed(TDM1& dm, const DatabaseError& e, const RunHooks& hooks, const QString& what)
{
    const fb::ConnectionParams& database = dm.Connection();
    const ServerFiles server = ServerFilesFor(database);
    QString happened = WithoutFullStop(what);
    const QString silentState
        = QStringLiteral("Ob er die Datenbank %1 schon ersetzt hat, lässt sich nicht prüfen, solange er nicht "
                         "antwortet; die bisherige Datenbank ist auf dem Server als %2 gesichert.")
              .arg(QuotedPath(database.pathOnServer()), QuotedPath(server.safetyBackup));
    const QString silentTodo = QStringLiteral("Tremora 6 wird beendet. Sorgen Sie dafür, dass der Datenbankserver "
                                              "wieder antwortet, und starten Sie Tremora 6 dann neu: beim Start wird "
                                              "die Datenbank geprüft.");
    const QString goOn = QStringLiteral("Sie können weiterarbeiten und die Wiederherstellung später erneut versuchen.");
    const QString notOpen = QStringLiteral("Die Datenbank %1 auf dem Server lässt sich nicht öffnen; die bisherige "
                                           "Datenbank liegt dort als Sicherung %2.")
                                .arg(QuotedPath(database.pathOnServer()), QuotedPath(server.safetyBackup));
    const QString fetch = QStringLiteral("Tremora 6 wird beendet. Bitte lassen Sie sie zurückholen, wie es die "
                                         "Anleitung (README) beschreibt, bevor an einem Arbeitsplatz weitergearbeitet "
                                         "wird.");
    bool silent = !Look(database, hooks).answers;
    QString state;
    QString todo;
    if (!silent) {
        QString unreachable;
        QString shutDownStory;
        HalfRestore found = HalfRestore::None;
        WhilePollingOrHere(RunHooks { NoCancel(hooks.poll), {}, {} }, [&](const RunHooks&) {
            found = FindHalfRestore(dm.Folders(), database, &unreachable, &shutDownStory);
        });
        if (found == HalfRestore::Replaced)
            return;
        silent = !unreachable.isEmpty();
        if (silent) {
            // Said below.
        } else if (found == HalfRestore::MarkedShutDown) {
            // Never connected to: a shut-down database is the
            // administrator's to bring online. The marker stays for the
            // next start, which says it again.
            happened += QStringLiteral(": Der Datenbankserver hat die Datenbank danach nicht wieder freigegeben.");
            throw ServerSilent(OneStory(happened, shutDownStory, e, dm));
        } else if (found == HalfRestore::Unrelated) {
            ClearRestoreMarker(dm.Folders(), database);
            state = QStringLiteral("Die Datenbank auf dem Server lässt sich öffnen, ist aber weder die bisherige noch "
                                   "die gesendete.");
            todo = QStringLiteral("Prüfen Sie ihren Inhalt, bevor an einem Arbeitsplatz weitergearbeitet wird.");
        } else if (found == HalfRestore::Unchanged) {
            ClearRestoreMarker(dm.Folders(), database);
            state = QStringLiteral("Die Datenbank auf dem Server ist unverändert.");
            todo = goOn;
        } else if (found == HalfRestore::Incomplete) {
            fb::RestoreOptions replace;
            replace.replace = true;
            try {
                fb::RestoreDatabase(database, server.safetyBackup, replace, NoCancel(hooks.poll));
            } catch (const DatabaseError&) {
                // What the put-back left is looked at below.
            }
            AfterServerPutBack();
            const Found back = Look(database, hooks);
            // A put-back that broke off leaves the database shut down (one
            // shut down fully does not open).
            const bool shutDown = back.shutDown;
            if (back.opens && !shutDown) {
                ClearRestoreMarker(dm.Folders(), database);
                state = QStringLiteral("Die bisherige Datenbank ist aus ihrer Sicherung %1 zurückgeholt und wieder "
                                       "in Gebrauch.")
                            .arg(QuotedPath(server.safetyBackup));
                todo = goOn;
            } else {
                silent = !back.answers;
                state = shutDown ? QStringLiteral("Die Datenbank %1 auf dem Server ist heruntergefahren; das "
                                                  "Zurückholen der bisherigen Datenbank aus ihrer Sicherung %2 ist "
                                                  "nicht zu Ende gekommen.")
                                       .arg(QuotedPath(database.pathOnServer()), QuotedPath(server.safetyBackup))
                                 : notOpen;
                todo = fetch;
            }
        } else {
            state = notOpen;
            todo = fetch;
        }
    }
    if (silent) {
        happened += QStringLiteral(": Der Datenbankserver antwortet nicht mehr.");
        throw ServerSilent(OneStory(happened, silentState + QLatin1Char(' ') + silentTodo, e, dm));
    }
    // A thread that was not started, here or on the server, is the reason.
    happened += e.kind() == DatabaseError::Kind::NoThread
        ? QStringLiteral(": ") + NoThreadReason(e)
        : QStringLiteral(": Der Datenbankserver konnte die Datenbank nicht ersetzen.");
    // What lies on the server is not to be worked on (a shut-down one
    // would let the data module in all the same): the program ends.
    if (todo == fetch)
        throw ServerSilent(OneStory(happened, state + QLatin1Char(' ') + todo, e, dm));
    throw RunError(OneStory(happened, state + QLatin1Char(' ') + todo, e, dm), true);
}

// A restore on a server. Nothing of the archive reaches the server: the
// backup is restored, checked and rebuilt on this workstation; the server
// first saves its database into "Tremora_bkp.gbk" beside it and then
// replaces the database with the rebuilt one. Should that fail half-way,
// the saved backup is put back. Refused while other workstations are
// connected. From the data module's leaving to the replace the database
// is shut down (multi-user maintenance: no workstation works in it), which
// the server does only once nobody else is attached; it is brought online
// again on every way out that leaves the database before. The backup and
// the replace see the same database: where somebody else may have
// committed since the backup began, the server saves the database again
// under the shutdown.
// *replaced is set once the server has replaced the database.
void ReplaceOnServer(TDM1& dm, const QString& archive, const RunHooks& hooks, const QString& what, bool* replaced)
{
    const fb::ConnectionParams& database = dm.Connection();
    const ServerFiles server = ServerFilesFor(database);
    // The saved database goes beside the database: a name without a folder
    // (an alias of the server's configuration) gives no place for it.
    if (server.folder.isEmpty())
        throw RunError(what
            + QStringLiteral("\nDie Einstellung der Datenbank (%1) nennt keinen Ordner auf dem Server. Für eine "
                             "Wiederherstellung geben Sie den vollständigen Pfad an, z. B. "
                             "server:/var/lib/firebird/data/Tremora.gdb.")
                  .arg(QuotedPath(database.database)));
    // A server that does not answer would hold the first steps (the commit
    // of the data module, the check for other workstations) for their
    // bounds, with no way to cancel: a short look first, while the window
    // paints.
    if (!Look(database, hooks, kLookSeconds, RefusedThread::EndRun).answers)
        throw RunError(what
                + QStringLiteral("\nDer Datenbankserver antwortet zurzeit nicht; die Wiederherstellung wurde nicht "
                                 "begonnen. Die Datenbank bleibt unverändert. Prüfen Sie, ob der Server läuft und "
                                 "erreichbar ist, und versuchen Sie es dann erneut."),
            true);
    // The data module stays connected while the archive is restored and
    // checked here and while the server saves its database, which it reads
    // beside the data module's attachment: a cancel until then ends the run
    // at once with the database unchanged, with nothing to connect again
    // and no server to look at. Only the replace needs every attachment
    // gone.
    std::shared_ptr<WorkFolder> work;
    QString clean;
    ServerActivity atCopy;
    const auto sentSchema = std::make_shared<QStringList>();
    const auto unchangedServerSilent = [] {
        return QStringLiteral("Die Datenbank wurde nicht ersetzt. Der Datenbankserver antwortet zurzeit nicht; sobald "
                              "er wieder antwortet, arbeitet Tremora 6 mit ihr weiter. Versuchen Sie die "
                              "Wiederherstellung dann erneut.");
    };
    WithDataModuleOpen(
        dm, what, hooks,
        [&] {
            // What this workstation stored goes into the server's backup.
            qint64 own = 0;
            if (dm.IBDatabase1.isConnected()) {
                dm.CommitRetaining();
                own = dm.IBDatabase1.queryValue(QStringLiteral("select current_connection from RDB$DATABASE"))
                          .toLongLong();
            }
            // A server that does not answer holds this for the connect
            // bound: the window keeps painting meanwhile.
            RequireNoOtherWorkstation(database, hooks, what, own);
            work = std::make_shared<WorkFolder>(WorkBase(dm), what);
            const QString rebuilt = RestoreIntoWorkFolder(dm, work, archive, hooks, what);
            clean = work->file(QStringLiteral("Tremora_neu.gbk"));
            // What the database sent defines, for the start's check of what
            // a replace broken off left (judged by this schema, whichever
            // the program has by then). Reading it and the backup of what is
            // sent grow with the data: they run aside.
            RunAside(hooks,
                [work, local = WithDatabase(database, rebuilt), clean = clean, sentSchema](
                    const RunHooks& quiet, const AsideContext&) {
                    fb::Database db;
                    db.connect(local);
                    *sentSchema = SchemaObjectsOf(db);
                    db.disconnect();
                    quiet.poll();
                    fb::BackupDatabase(local, clean, quiet.poll);
                    RemoveIfExists(local.database);
                });
            // Who else is attached as the server's backup begins, and the
            // next transaction's number: the look once the database is
            // shut down compares.
            WhilePolling(hooks, [&](const RunHooks&) { atCopy = ActivityOf(database, own); });
            Step(hooks, "saving");

            try {
                fb::BackupDatabase(database, server.safetyBackup, hooks.poll);
            } catch (const DatabaseError& e) {
                SavingFailed(dm, e, hooks, what);
            }
            Step(hooks, "saved");
            // A cancel taken while the server saved ends the run here: the
            // replace has not begun, the database is unchanged and the data
            // module still connected.
            if (hooks.poll)
                hooks.poll();
        },
        unchangedServerSilent);

    // From here on the run is not cancelled: the replace follows.
    WithDataModuleClosed(dm, what, hooks, [&] {
        RestoreMarker marker;
        marker.archive = archive;
        marker.schema = *sentSchema;
        ServerShutdown shutdown(dm, hooks, what, atCopy, marker);
        shutdown.ShutDown();
        try {
            shutdown.SaveAgainWhereOthersWorked(archive);
            shutdown.MarkReplace();
            fb::RestoreOptions replace;
            replace.replace = true;
            try {
                fb::RestoreDatabaseFromLocalFile(database, clean, replace, NoCancel(hooks.poll));
            } catch (const DatabaseError& e) {
                // The database before, still shut down where the server
                // left it, is brought online before it is looked at.
                shutdown.Lift();
                if (e.kind() == DatabaseError::Kind::InUse) {
                    ClearRestoreMarker(dm.Folders(), database);
                    InUseOnServer(dm, e, what);
                }
                // A new database that the server completed stays, as at the
                // next start.
                ReplaceFailed(dm, e, hooks, what);
            }
            // The new database is online.
            shutdown.Replaced();
        } catch (...) {
            shutdown.Lift();
            throw;
        }
        *replaced = true;
        Step(hooks, "swapped");
    });
}

void RunServerRestore(TDM1& dm, const QString& archive, const RunHooks& hooks, const QString& what)
{
    const fb::ConnectionParams& database = dm.Connection();
    RestoreRunning running;
    TakeRunning(running, dm, what);
    bool replaced = false;
    try {
        ReplaceOnServer(dm, archive, hooks, what, &replaced);
    } catch (const RunError& e) {
        if (!replaced || dm.IBDatabase1.isConnected())
            throw;
        // The replace is done; only the way back to the database failed.
        // The marker stays: the next start looks at the database.
        QString engine = e.text();
        if (engine.startsWith(what + QLatin1Char('\n')))
            engine = engine.mid(what.size() + 1);
        throw RunError(
            QStringLiteral("Die Wiederherstellung aus %1 hat die Datenbank %2 auf dem Server ersetzt; danach "
                           "ließ sie sich nicht wieder öffnen.\nWas jetzt auf dem Server liegt, prüft der "
                           "nächste Start von Tremora 6. Tremora 6 wird beendet; starten Sie es neu, sobald "
                           "der Datenbankserver wieder erreichbar ist.")
                    .arg(QuotedPath(archive), QuotedPath(database.pathOnServer()))
                + (engine.trimmed().isEmpty() ? QString() : QStringLiteral("\n\n") + engine.trimmed()),
            true);
    }
    // The new database is in place and opened.
    ClearRestoreMarker(dm.Folders(), database);
}

// The box of a local restore whose restored database took the name but did
// not open again: the restore is complete, why the program cannot open the
// database now (from the error's kind and the database's state, the
// engine's words once), where the previous database lies and what to do.
// `cause`: the reopen's error (null: `said` is all that is known).
QString NotReopenedText(
    TDM1& dm, const QString& archive, const BackupFiles& files, const DatabaseError* cause, const QString& said)
{
    QString why;
    QString todo;
    QString engine = cause ? cause->engineText().trimmed() : QString();
    const QString thenOk = QStringLiteral(" und klicken Sie dann auf OK: Tremora 6 verbindet sich dann wieder mit der "
                                          "Datenbank; gelingt das nicht, starten Sie Tremora 6 neu.");
    // A refused thread is told by its kind; the engine that refused it is
    // asked nothing more.
    if (cause && IsRefusedThread(*cause)) {
        why = RefusedThreadCause(*cause).section(QStringLiteral("\n\n"), 0, 0).trimmed();
        todo = QStringLiteral("Schließen Sie andere Programme") + thenOk;
    } else {
        FileLock probe;
        QString lockError;
        const bool held = !probe.Take(files.database, &lockError) && lockError.isEmpty();
        probe.Release();
        if (held) {
            // The system names the programs of this user; another user's
            // stay hidden.
            const QString holders = HoldersText(HoldersOfFileSoon(files.database));
            why = holders.isEmpty() ? QStringLiteral("Ein anderes Programm hat sie geöffnet (welches, zeigt das System "
                                                     "nicht; vermutlich läuft es unter einem anderen Benutzer).")
                                    : QStringLiteral("%1 hat sie geöffnet.").arg(holders);
            todo = QStringLiteral("Beenden Sie das andere Programm") + thenOk;
        } else if (cause && fb::IsShutDown(*cause)) {
            why = QStringLiteral("Sie ist heruntergefahren (etwa von ihrem Administrator mit gfix für eine Wartung).");
            todo = QStringLiteral("Geben Sie die Datenbank mit „%1“ wieder frei").arg(OnlineCommand(dm.Connection()))
                + thenOk;
        } else if (bool full = false; cause && fb::IsWriteRefused(*cause, &full)) {
            // The engine reads it but cannot write: no transaction starts.
            const QString folder = QuotedPath(QFileInfo(files.database).absolutePath());
            why = full ? QStringLiteral("Der Datenträger des Ordners %1 ist voll: die Datenbank kann dort nichts "
                                        "schreiben, und ohne das arbeitet Tremora 6 nicht mit ihr.")
                             .arg(folder)
                       : QStringLiteral("Der Datenträger des Ordners %1 nimmt nichts an, was die Datenbank schreibt "
                                        "(er ist schreibgeschützt oder defekt); ohne das arbeitet Tremora 6 nicht mit "
                                        "ihr.")
                             .arg(folder);
            todo = (full ? QStringLiteral("Schaffen Sie auf diesem Datenträger Platz")
                         : QStringLiteral("Lassen Sie den Datenträger von Ihrem Systembetreuer prüfen und wieder "
                                          "beschreibbar machen"))
                + thenOk;
        } else {
            why = QStringLiteral("Sie ließ sich in diesem Moment nicht öffnen.");
            todo = QStringLiteral("Klicken Sie auf OK: Tremora 6 versucht dann, sich wieder mit der Datenbank zu "
                                  "verbinden. Gelingt das nicht, starten Sie Tremora 6 neu; lässt sie sich auch dann "
                                  "nicht öffnen, lassen Sie sie von Ihrem Systembetreuer prüfen.");
            if (engine.isEmpty())
                engine = (cause ? cause->text() : said).trimmed();
        }
    }
    return QStringLiteral("Die Wiederherstellung aus %1 ist abgeschlossen: sie hat die Datenbank %2 ersetzt; die "
                          "wiederhergestellte Datenbank ist vollständig und bleibt an ihrer Stelle. Tremora 6 kann sie "
                          "aber jetzt nicht öffnen. %3\nDie bisherige Datenbank, wie sie vor der Wiederherstellung "
                          "war, liegt als %4.\n\n%5")
               .arg(QuotedPath(archive), QuotedPath(files.database), why, QuotedPath(files.safetyCopy), todo)
        + (engine.isEmpty() ? QString() : QStringLiteral("\n\n") + HideWorkFiles(engine, dm));
}

void RunLocalRestore(TDM1& dm, const QString& archive, const RunHooks& hooks, const QString& what)
{
    const BackupFiles files = BackupFilesFor(dm.DatabaseFile());
    // A second start of the program meanwhile is told why it must wait.
    RestoreRunning running;
    TakeRunning(running, dm, what);
    // The copy is restored and checked beside the database while the data
    // module stays connected (nobody else can open the database
    // meanwhile): a cancel until the database is closed ends the run at
    // once, with nothing to connect again.
    std::shared_ptr<WorkFolder> work;
    QString rebuilt;
    WithDataModuleOpen(dm, what, hooks, [&] {
        work = std::make_shared<WorkFolder>(files.folder, what);
        rebuilt = RestoreIntoWorkFolder(dm, work, archive, hooks, what);
        // The last point where a cancel stops the run.
        if (hooks.poll)
            hooks.poll();
    });
    bool swapped = false;
    try {
        WithDataModuleClosed(dm, what, hooks, [&] {
            Step(hooks, "closed");
            // Nobody opens the database while it is closed here (see
            // restore_lock.h); one that got in first is refused.
            FileLock old;
            QString lockError;
            if (!old.Take(files.database, &lockError) && lockError.isEmpty()) {
                // The system names the programs of this user; another
                // user's stay hidden.
                const QString holders = HoldersText(HoldersOfFileSoon(files.database));
                throw RunError(what + QLatin1Char('\n')
                    + (holders.isEmpty()
                            ? QStringLiteral("Ein anderes Programm hat die Datenbank %1 geöffnet (welches, zeigt das "
                                             "System nicht; vermutlich läuft es unter einem anderen Benutzer).")
                                  .arg(QuotedPath(files.database))
                            : QStringLiteral("%1 hat die Datenbank %2 geöffnet.").arg(holders, QuotedPath(files.database)))
                    + QStringLiteral(" Solange es mit ihr arbeitet, kann sie nicht ersetzt werden. Die Datenbank "
                                     "bleibt unverändert. Bitte beenden Sie das andere Programm und versuchen Sie die "
                                     "Wiederherstellung dann erneut."));
            }
            if (!old.held())
                throw RunError(what
                    + QStringLiteral("\nDie Datenbank %1 kann nicht gesperrt werden: %2\nDie Datenbank bleibt "
                                     "unverändert.")
                          .arg(QuotedPath(files.database), lockError));
            // The restored database is locked before it takes the name, and
            // released just before the data module opens it.
            FileLock fresh;
            if (!fresh.Take(rebuilt, &lockError))
                throw RunError(what
                    + QStringLiteral("\nDie wiederhergestellte Datenbank kann nicht gesperrt werden: %1\nDie "
                                     "Datenbank bleibt unverändert.")
                          .arg(lockError.isEmpty() ? QStringLiteral("Ein anderes Programm hat sie geöffnet.")
                                                   : lockError));

            // The old database keeps a second name, then the new one
            // replaces it in one step.
            RemoveOrThrow(files.safetyCopy, what);
            const QByteArray db = QFile::encodeName(files.database);
            const QByteArray safety = QFile::encodeName(files.safetyCopy);
            if (::link(db.constData(), safety.constData()) != 0)
                CopyFilePrivate(files.database, files.safetyCopy);
            SyncFolder(files.folder);
            RestoreMarker marker;
            marker.archive = archive;
            marker.before = IdentityOfFile(files.database);
            marker.after = IdentityOfFile(rebuilt);
            MarkRestore(dm, marker, what);
            Step(hooks, "linked");
            if (::rename(QFile::encodeName(rebuilt).constData(), db.constData()) != 0)
                throw RunError(what
                    + QStringLiteral("\nDie Datei %1 kann nicht ersetzt werden: %2")
                          .arg(QuotedPath(files.database), PathErrorText(files.database)));
            swapped = true;
            SyncFolder(files.folder);
            Step(hooks, "swapped");
            // From here the data module opens it.
            fresh.Release();
            Step(hooks, "unlocked");
        });
    } catch (const RunError& e) {
        if (!swapped)
            ClearRestoreMarker(dm.Folders(), dm.Connection());
        if (!swapped || dm.IBDatabase1.isConnected())
            throw;
        // The restored database was checked whole before it took the name:
        // whatever keeps the program from opening it now, it stays, and the
        // previous database is never put back over it. The box tells all;
        // the marker has nothing left to say.
        Step(hooks, "not-reopened");
        const auto* notReopened = dynamic_cast<const NotReopened*>(&e);
        QString said = e.text();
        if (said.startsWith(what + QLatin1Char('\n')))
            said = said.mid(what.size() + 1);
        const QString text = NotReopenedText(dm, archive, files, notReopened ? &notReopened->cause() : nullptr, said);
        ClearRestoreMarker(dm.Folders(), dm.Connection());
        throw RunError(text, true);
    }
    // The new database is in place and opened.
    ClearRestoreMarker(dm.Folders(), dm.Connection());
}

} // namespace

void RunRestore(TDM1& dm, const QString& archive, const RunHooks& hooks)
{
    const QString what = QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen.").arg(QuotedPath(archive));
    if (!cab::IsCabinetFile(archive))
        throw RunError(what + QStringLiteral("\nDie Datei ist keine Sicherungsdatei."));
    RefuseWorkFileAsArchive(archive, ProtectedFiles(dm), what);
    RemoveLeftovers(dm);
    try {
        if (dm.Connection().isRemote())
            RunServerRestore(dm, archive, hooks, what);
        else
            RunLocalRestore(dm, archive, hooks, what);
    } catch (const RunCancelled& e) {
        if (e.saysState())
            throw;
        throw RunCancelled(e.text() + QStringLiteral("\n\n") + InUseSentence(dm));
    } catch (const ThreadRefusedRun& e) {
        // Before anything was replaced.
        throw RunError(e.text() + QStringLiteral("\n\n") + InUseSentence(dm)
            + QStringLiteral(" Bitte schließen Sie andere Programme und versuchen Sie die Wiederherstellung dann "
                             "erneut."));
    } catch (const RunError& e) {
        // Said once: a text that says the state is not followed by the
        // database in use (which would ask a server that may not answer).
        if (e.saysState())
            throw;
        throw RunError(e.text() + QStringLiteral("\n\n") + InUseSentence(dm));
    } catch (const ThreadNotStarted& e) {
        // Before the database was closed: nothing has changed.
        throw RunError(RefusedThreadText(what, e) + QStringLiteral("\n\n") + InUseSentence(dm));
    }
    // The program goes on with the database as it lies on disk.
    if (!dm.Connection().isRemote() && !AttachedToFileOnDisk(dm.DatabaseFile()))
        throw RunError(what + QStringLiteral("\n\n") + InUseSentence(dm));
}

} // namespace t6
