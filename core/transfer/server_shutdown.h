#pragma once
// The shutdown of a database on a server for a restore's replace, the
// second save under it and the way it is lifted (see ReplaceOnServer in
// backup_restore.cpp).
//
// From the data module's leaving to the replace the database is shut down
// (multi-user maintenance: no workstation works in it), which the server
// does only once nobody else is attached. Where somebody else may have
// committed since the server's first save began, the server saves the
// database again under the shutdown, so that "Tremora_bkp.gbk" holds what
// the practice had before the replace. The shutdown is lifted on every
// way out that leaves the database before, and only while the database is
// still the one that the run shut down.
#include <QString>
#include <QVariant>

#include "core/transfer/restore_run.h"

namespace t6 {

class TDM1;

// The server cannot save its database before the replace: nothing has
// been replaced, which is certain, not assumed.
// `stillShutDown`: what to say of a shutdown of the run that could not be
// lifted (empty: none).
[[noreturn]] void SavingFailed(TDM1& dm, const fb::DatabaseError& e, const RunHooks& hooks, const QString& what,
    const QString& stillShutDown = {});

// Another workstation or program is attached, so the server refused to
// shut the database down or to replace it; the database is unchanged.
[[noreturn]] void InUseOnServer(TDM1& dm, const fb::DatabaseError& e, const QString& what);

// The run's shutdown of the database on the server, from the data
// module's leaving to the replace.
class ServerShutdown {
public:
    // `atCopy`: who else was attached as the server's first save began,
    // and the next transaction's number then.
    ServerShutdown(TDM1& dm, const RunHooks& hooks, const QString& what, const ServerActivity& atCopy);

    // Shuts the database down ("shut-down"); a failure is thrown as the
    // run's text, with a shutdown that the server did all the same lifted.
    void ShutDown();
    // Under the shutdown: where somebody else may have committed since the
    // first save began, the server saves the database again
    // ("saving-again"); a failure is thrown as the run's text, the
    // shutdown lifted.
    void SaveAgainWhereOthersWorked(const QString& archive);
    // Brings the database online again where it still is the one that the
    // run shut down; false when it may still be shut down by the run (the
    // server does not answer, or refused). Once only: later calls return
    // true.
    bool Lift();
    // The server's restore put a new database in place, online: the run's
    // shutdown went with the database before.
    void Replaced() { shut_ = false; }

private:
    TDM1& dm_;
    const RunHooks& hooks_;
    QString what_;
    ServerActivity atCopy_;
    bool shut_ = false;
};

} // namespace t6
