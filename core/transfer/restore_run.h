#pragma once
// What the restore's own files share of a run (backup_restore.cpp and
// server_shutdown.cpp): its steps, its looks at a database and the way a
// failed run tells its story. Not for use outside core/transfer.
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <functional>

#include "core/transfer/backup_restore.h"
#include "core/transfer/half_restore.h"
#include "platform/firebird/database.h"

namespace t6 {

Q_DECLARE_LOGGING_CATEGORY(lcRestore)

// The run's named step (see RunHooks::step), where the hooks have one.
void Step(const RunHooks& hooks, const char* name);

// The bound of a look at a server after a run went wrong: a server that
// does not answer within it is taken as not answering now. The run's own
// call bound has passed already where a server stopped answering.
constexpr int kLookSeconds = 3;

// A database as found.
struct Found {
    bool answers = true; // the engine or the server answered
    bool opens = false;
    QVariant created; // when it was created, where it opens
    // Shut down (where it opens, it lets its owner in all the same), how
    // (as MON$SHUTDOWN_MODE) and the number of its next transaction.
    bool shutDown = false;
    int shutdownMode = 0;
    qint64 nextTransaction = 0;
};

// What a look does when the system refuses its helper thread: end the run
// (before anything changed), or look on this thread all the same (a run
// that went wrong must find out what it left; the window does not paint
// for that while).
enum class RefusedThread { EndRun, LookHere };

// WhilePolling, or `step` on this thread when the system refuses the helper.
void WhilePollingOrHere(const RunHooks& hooks, const std::function<void(const RunHooks& quiet)>& step);

// Looks at a database as it is now: whether it opens and when it was
// created. On a server with a short bound, on a helper thread while the
// window keeps painting; a cancel asked for meanwhile is not taken here.
Found Look(const fb::ConnectionParams& database, const RunHooks& hooks, int bound = kLookSeconds,
    RefusedThread refused = RefusedThread::LookHere);

// A failure after which the server was found not answering, or whose
// database is not to be worked on: the data module is not connected again
// (that would wait for the connect bound, or let the program work on it).
class ServerSilent : public RunError {
public:
    explicit ServerSilent(const QString& text)
        : RunError(text, true)
    {
    }
};

// What other workstations do on the database on the server, through an
// attachment of its own: how many other attachments there are (besides the
// data module's, `own`, 0: none), the number the next transaction will get
// and when the database was created.
struct ServerActivity {
    int others = 0;
    qint64 nextTransaction = 0;
    QVariant created;
    int shutdownMode = 0; // as MON$SHUTDOWN_MODE
};
ServerActivity ActivityOf(const fb::ConnectionParams& database, qint64 own);

// Marks that the database is about to be replaced (on a server: shut
// down), with what identifies it before and after (see half_restore.h);
// throws RunError where the marker cannot be written.
void MarkRestore(const TDM1& dm, const RestoreMarker& marker, const QString& what);

// A sentence without its final full stop, so that a cause or a state can
// follow it ("Die Wiederherstellung … ist fehlgeschlagen: …").
QString WithoutFullStop(const QString& sentence);

// Why a call failed for want of a thread: the first line of its error.
QString NoThreadReason(const fb::DatabaseError& e);

// A failed run's text: what happened, the state of the database as found
// with what to do, and the engine's own words once at the end.
QString OneStory(const QString& happened, const QString& stateAndTodo, const fb::DatabaseError& e, const TDM1& dm);

} // namespace t6
