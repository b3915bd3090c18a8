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

#include <functional>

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
// module's leaving to the replace. Each step is written into the restore's
// marker before it is taken (see half_restore.h): that the run is about to
// shut the database down, what it found there (the database before, when
// it was created, the number of its next transaction), and that number
// again as the run looks under its shutdown, so that the next start of a
// run killed at any instant lifts the run's own shutdown and no other.
// A shutdown that the run did not make (its administrator's maintenance)
// stops the run before the replace and stays.
class ServerShutdown {
public:
    // `atCopy`: who else was attached as the server's first save began,
    // and the next transaction's number then; `marker`: the archive and
    // the schema sent.
    ServerShutdown(TDM1& dm, const RunHooks& hooks, const QString& what, const ServerActivity& atCopy,
        const RestoreMarker& marker);

    // Writes the marker and shuts the database down ("shut-down"); a
    // failure is thrown as the run's text, with a shutdown that the server
    // did all the same lifted.
    void ShutDown();
    // Under the shutdown: where somebody else may have committed since the
    // first save began, the server saves the database again
    // ("saving-again"); a failure is thrown as the run's text, the
    // shutdown lifted.
    void SaveAgainWhereOthersWorked(const QString& archive);
    // Right before the replace: marks that it begins, with the server's
    // time now ("marked"; the server's restore makes a new database, one
    // created after this time is the one sent).
    void MarkReplace();
    // Brings the database online again where it still is as the run's
    // shutdown left it; false when it may still be shut down by the run
    // (the server does not answer, or refused). Before the replace the
    // marker goes where nothing of the run is left. Once only: later calls
    // return true.
    bool Lift();
    // The server's restore put a new database in place, online: the run's
    // shutdown went with the database before.
    void Replaced() { shut_ = false; }

private:
    // Stops the run where its look found the database shut down in another
    // mode than its own (`mode`, -1: not known): by the administrator, for
    // maintenance, which stays; the program ends after its box. Returns
    // where the mode is the run's own.
    void StopUnlessOwnMode(int mode);
    // After a look or a save failed with `e`: stops the run where the
    // database was found shut down by somebody else (the header tells how).
    void StopIfShutDownBySomebodyElse(const fb::DatabaseError& e);
    // Runs `look` (a look at the database through an attachment of its
    // own) aside while the window paints; where it fails because somebody
    // else shut the database down, the run stops as above.
    void LookAside(const std::function<void()>& look);

    TDM1& dm_;
    const RunHooks& hooks_;
    QString what_;
    ServerActivity atCopy_;
    RestoreMarker marker_;
    bool shut_ = false;
    bool replaceBegan_ = false;
    bool stopped_ = false; // by somebody else's shutdown
};

} // namespace t6
