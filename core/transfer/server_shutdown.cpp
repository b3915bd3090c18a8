#include "core/transfer/server_shutdown.h"

#include "core/data/tdm1.h"
#include "core/transfer/half_restore.h"
#include "platform/common/path_text.h"
#include "platform/firebird/services.h"

#include <QLoggingCategory>

namespace t6 {

using fb::DatabaseError;

namespace {

// How long the shutdown before the replace waits for attachments that are
// ending (a workstation that is closing Tremora 6), as the check for other
// workstations at the run's begin does.
constexpr int kShutDownWaitSeconds = 3;

// The transactions that the run's own steps start from its look right
// before the server saves its database to its look once the database is
// shut down: the server's backup, the look right before the shutdown, the
// shutdown and that look. Any more were somebody else's, who may have
// committed after the backup began.
constexpr qint64 kOwnTransactionsAroundTheCopy = 4;

// The end of a text where the database may still be shut down by the run
// (the server stopped answering before it could be brought online again).
QString StillShutDownText(const fb::ConnectionParams& database)
{
    return QStringLiteral(" Für das Ersetzen war sie heruntergefahren; bleibt sie das, sagt es der nächste Start von "
                          "Tremora 6, und der Administrator des Servers gibt sie mit diesem Befehl wieder frei:\n%1")
        .arg(OnlineCommand(database));
}

// Brings the database on the server online again where it still is as
// the run's shutdown left it (UnderTheRunsShutdown): never a database that
// the server's restore made since, nor a shutdown of its administrator.
// False when it may still be shut down by the run (the server does not
// answer, or refused).
bool LiftOwnShutdown(const fb::ConnectionParams& database, const RestoreMarker& marker, const RunHooks& hooks)
{
    const Found found = Look(database, hooks);
    if (!found.answers)
        return false;
    if (!found.opens || !found.shutDown
        || !UnderTheRunsShutdown(marker, found.created, found.shutdownMode, found.nextTransaction))
        return true;
    // A thread refused for the first try (the system's want of them is
    // passing as a rule) is tried once more.
    bool lifted = false;
    bool again = true;
    for (int attempt = 0; attempt < 2 && again && !lifted; ++attempt)
        WhilePollingOrHere(RunHooks { NoCancel(hooks.poll), {}, {} }, [&](const RunHooks&) {
            try {
                fb::BringDatabaseOnline(database);
                lifted = true;
            } catch (const DatabaseError& e) {
                qCWarning(lcRestore).noquote() << e.text();
                again = e.kind() == DatabaseError::Kind::NoThread;
            }
        });
    return lifted;
}

// The shutdown before the replace failed: for other attachments (the
// database stays online), or for another reason, after which a shutdown
// that the server did all the same is lifted.
[[noreturn]] void ShutDownFailed(
    TDM1& dm, const DatabaseError& e, const RunHooks& hooks, const QString& what, const RestoreMarker& marker)
{
    if (e.kind() == DatabaseError::Kind::InUse) {
        ClearRestoreMarker(dm.Folders(), dm.Connection());
        InUseOnServer(dm, e, what);
    }
    const fb::ConnectionParams& database = dm.Connection();
    QString happened = WithoutFullStop(what);
    happened += e.kind() == DatabaseError::Kind::NoThread
        ? QStringLiteral(": ") + NoThreadReason(e)
        : QStringLiteral(": Die Datenbank kann auf dem Server nicht für das Ersetzen heruntergefahren werden.");
    if (!LiftOwnShutdown(database, marker, hooks))
        throw ServerSilent(OneStory(happened,
            QStringLiteral("Die Datenbank auf dem Server ist nicht ersetzt. Der Datenbankserver antwortet zurzeit "
                           "nicht.")
                + StillShutDownText(database),
            e, dm));
    ClearRestoreMarker(dm.Folders(), database);
    throw RunError(OneStory(happened,
                       QStringLiteral("Die Datenbank auf dem Server ist unverändert. Versuchen Sie die "
                                      "Wiederherstellung erneut."),
                       e, dm),
        true);
}

} // namespace

void SavingFailed(TDM1& dm, const DatabaseError& e, const RunHooks& hooks, const QString& what, const QString& stillShutDown)
{
    QString happened = WithoutFullStop(what);
    const bool noThread = e.kind() == DatabaseError::Kind::NoThread;
    happened += noThread ? QStringLiteral(": ") + NoThreadReason(e)
                         : QStringLiteral(": Die bisherige Datenbank kann auf dem Server nicht gesichert werden.");
    const bool silent = !Look(dm.Connection(), hooks).answers;
    const QString state = QStringLiteral("Die Datenbank auf dem Server ist unverändert; ersetzt würde sie erst nach "
                                         "dieser Sicherung.")
        + stillShutDown;
    // The cause as the error gives it: a broken connection (the server was
    // ended or restarted meanwhile) is no lack of space.
    const bool broke = e.kind() == DatabaseError::Kind::ConnectionLost;
    const bool full = fb::RunFaultOf(e) == fb::RunFault::DiskFull;
    if (silent)
        throw ServerSilent(OneStory(happened,
            state
                + QStringLiteral(" Der Datenbankserver antwortet zurzeit nicht; sobald er wieder antwortet, arbeitet "
                                 "Tremora 6 mit ihr weiter. Die Wiederherstellung können Sie dann erneut versuchen."),
            e, dm));
    QString todo;
    if (noThread)
        todo.clear();
    else if (broke)
        todo = QStringLiteral(" Die Verbindung zum Datenbankserver brach dabei ab (der Server wurde vielleicht beendet "
                              "oder neu gestartet); er antwortet jetzt wieder. Versuchen Sie die Wiederherstellung "
                              "erneut.");
    else if (full)
        todo = QStringLiteral(" Auf dem Server ist nicht genug Platz für die Sicherung. Schaffen Sie dort Platz und "
                              "versuchen Sie die Wiederherstellung erneut.");
    else
        todo = QStringLiteral(" Der Grund steht in der Meldung des Datenbankdienstes unten. Lassen Sie ihn beheben "
                              "und versuchen Sie die Wiederherstellung dann erneut.");
    throw RunError(OneStory(happened, state + todo, e, dm), true);
}

void InUseOnServer(TDM1& dm, const DatabaseError& e, const QString& what)
{
    QString happened = WithoutFullStop(what);
    happened += QStringLiteral(": Ein anderer Arbeitsplatz (oder ein anderes Programm) arbeitet gerade mit der "
                               "Datenbank auf dem Server.");
    throw RunError(OneStory(happened,
                       QStringLiteral("Die Datenbank auf dem Server ist unverändert. Beenden Sie Tremora 6 an den "
                                      "anderen Arbeitsplätzen und versuchen Sie die Wiederherstellung dann erneut."),
                       e, dm),
        true);
}

ServerShutdown::ServerShutdown(TDM1& dm, const RunHooks& hooks, const QString& what, const ServerActivity& atCopy,
    const RestoreMarker& marker)
    : dm_(dm)
    , hooks_(hooks)
    , what_(what)
    , atCopy_(atCopy)
    , marker_(marker)
{
}

void ServerShutdown::StopUnlessOwnMode(int mode)
{
    if (mode == kRunsShutdownMode)
        return;
    const fb::ConnectionParams& database = dm_.Connection();
    // Nothing of the run's is left to lift. The marker stays: the program
    // ends after this box without a second one (as while a restore's end
    // is open), and the next start says what it then finds.
    shut_ = false;
    stopped_ = true;
    QString happened = WithoutFullStop(what_);
    const QString how = mode == 3 ? QStringLiteral(" (Modus „full“: niemand kommt hinein)")
        : mode == 2               ? QStringLiteral(" (Modus „single“: nur ein Benutzer)")
        : mode == 0               ? QStringLiteral(" und wieder freigegeben")
                                  : QString();
    throw ServerSilent(happened
        + QStringLiteral(": Die Datenbank %1 wurde auf dem Server während der Wiederherstellung für eine Wartung "
                         "heruntergefahren%2, nicht von Tremora 6.\nDie Wiederherstellung wurde deshalb nicht "
                         "ausgeführt: die Datenbank auf dem Server ist unverändert und bleibt, wie ihr Administrator "
                         "sie eingestellt hat. Tremora 6 wird beendet. Starten Sie es neu, wenn die Wartung beendet "
                         "ist und der Administrator die Datenbank wieder freigegeben hat; die Wiederherstellung "
                         "können Sie dann erneut versuchen.")
              .arg(QuotedPath(database.pathOnServer()), how));
}

void ServerShutdown::StopIfShutDownBySomebodyElse(const DatabaseError& e)
{
    if (!fb::IsShutDown(e))
        return;
    int mode = -1;
    WhilePollingOrHere(RunHooks { NoCancel(hooks_.poll), {}, {} }, [&](const RunHooks&) {
        try {
            mode = fb::ReadDatabaseHeader(dm_.Connection()).shutdownMode;
        } catch (const DatabaseError&) {
            // Not known: the failure is said as it is.
        }
    });
    if (mode >= 0)
        StopUnlessOwnMode(mode);
}

void ServerShutdown::LookAside(const std::function<void()>& look)
{
    try {
        WhilePolling(RunHooks { NoCancel(hooks_.poll), {}, {} }, [&](const RunHooks&) { look(); });
    } catch (const DatabaseError& e) {
        StopIfShutDownBySomebodyElse(e);
        throw;
    }
}

void ServerShutdown::ShutDown()
{
    const fb::ConnectionParams& database = dm_.Connection();
    const RunHooks painting { NoCancel(hooks_.poll), {}, {} };
    // What the run finds right before: the database before, online. A
    // database that is shut down already is its administrator's.
    ServerActivity before;
    LookAside([&] { before = ActivityOf(database, 0); });
    if (before.shutdownMode != 0)
        StopUnlessOwnMode(before.shutdownMode == kRunsShutdownMode ? -1 : before.shutdownMode);
    marker_.createdBefore = before.created.toDateTime();
    marker_.shutDownByRun = true;
    marker_.nextTransaction = before.nextTransaction;
    MarkRestore(dm_, marker_, what_);
    // No other workstation gets in until the replace: they leave a
    // shut-down database at once and say why.
    try {
        WhilePolling(painting, [&](const RunHooks&) { fb::ShutDownDatabase(database, kShutDownWaitSeconds); });
    } catch (const DatabaseError& e) {
        ShutDownFailed(dm_, e, hooks_, what_, marker_);
    }
    shut_ = true;
    Step(hooks_, "shut-down");
}

void ServerShutdown::SaveAgainWhereOthersWorked(const QString& archive)
{
    const fb::ConnectionParams& database = dm_.Connection();
    ServerActivity now;
    LookAside([&] { now = ActivityOf(database, 0); });
    StopUnlessOwnMode(now.shutdownMode);
    marker_.nextTransaction = now.nextTransaction;
    MarkRestore(dm_, marker_, what_);
    const qint64 since = now.nextTransaction - atCopy_.nextTransaction;
    if (atCopy_.others == 0 && since <= kOwnTransactionsAroundTheCopy)
        return;
    // Somebody else may have committed after the backup began: the server
    // saves the database again, as it now stays.
    qCInfo(lcRestore).noquote()
        << QStringLiteral("Wiederherstellung aus %1: die Datenbank wird noch einmal gesichert (%2 weitere "
                          "Verbindungen zu Beginn der Sicherung, %3 Transaktionen seitdem).")
               .arg(archive)
               .arg(atCopy_.others)
               .arg(since);
    Step(hooks_, "saving-again");
    try {
        fb::BackupDatabase(database, ServerFilesFor(database).safetyBackup, NoCancel(hooks_.poll));
    } catch (const DatabaseError& e) {
        StopIfShutDownBySomebodyElse(e);
        const bool lifted = Lift();
        SavingFailed(dm_, e, hooks_, what_, lifted ? QString() : StillShutDownText(database));
    }
}

void ServerShutdown::MarkReplace()
{
    const fb::ConnectionParams& database = dm_.Connection();
    DatabaseClock clock;
    LookAside([&] { clock = ReadDatabaseClock(database); });
    StopUnlessOwnMode(clock.shutdownMode);
    marker_.replaceBegan = clock.now;
    marker_.nextTransaction = clock.nextTransaction;
    MarkRestore(dm_, marker_, what_);
    replaceBegan_ = true;
    Step(hooks_, "marked");
}

bool ServerShutdown::Lift()
{
    const bool lifted = !shut_ || LiftOwnShutdown(dm_.Connection(), marker_, hooks_);
    shut_ = false;
    // The database before, online (or not the run's to lift): nothing of
    // the run is left for the next start.
    if (lifted && !replaceBegan_ && !stopped_)
        ClearRestoreMarker(dm_.Folders(), dm_.Connection());
    return lifted;
}

} // namespace t6
