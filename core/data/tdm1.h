#pragma once
// The data module: the program's folders, the one database connection with
// its one transaction, the schema check and upgrade, and the datasets that
// every window uses. Created first at start; DataModuleCreate returns false
// after it has shown why the database cannot be used, and the program then
// ends.
#include <QString>

#include <functional>
#include <memory>

#include "core/data/dataset.h"
#include "core/data/folders.h"
#include "platform/firebird/call_aside.h"
#include "platform/firebird/database.h"
#include "platform/firebird/services.h"

class QObject;

namespace t6 {

// A wait of the data module on the server, shown to the user while it lasts
// (see DataModuleEvents::ServerWaitBegins); it ends when this goes.
class ServerWait {
public:
    virtual ~ServerWait() = default;
    // Called on the window thread every 50 ms while a helper thread makes
    // a call of the data module that the server may hold: the windows keep
    // painting. `text` says what the program waits for once the answer is
    // overdue (the wait is shown from then on, modal for the whole program);
    // empty before, while the user's input waits. Meanwhile the helper uses
    // the connection, which refuses any use from here (fb::IsInUseAside):
    // work that an event starts here meets that error before anything of
    // it reaches the database.
    virtual void Poll(const QString& text) = 0;
};

// What the data module's events change in other windows. The program wires
// an implementation at start; the default does nothing.
class DataModuleEvents {
public:
    virtual ~DataModuleEvents() = default;
    // The main window's action "reorg" (remove deleted rows for good).
    virtual void SetReorgVisible(bool visible) { }
    // The main window's action "DSVG_Auswertung" (external stance/step
    // evaluation).
    virtual void SetDsvgAuswertungVisible(bool visible) { }
    // The connection was made again after it was lost (Reconnect): the
    // datasets are open again from their first row.
    virtual void Reconnected() { }
    // A call of the data module that a server may hold for as long as its
    // bound begins: a commit (CommitRetaining), or the connect after a loss
    // with the wait for a lost commit's end (Reconnect). The call runs on a
    // helper thread; what this returns is polled until it ends and is then
    // destroyed. None (the default): the call runs on the window thread,
    // which waits without painting.
    virtual std::unique_ptr<ServerWait> ServerWaitBegins() { return nullptr; }
};

class TDM1 {
public:
    TDM1();
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // Start-up: temporary folder, connection, schema check and upgrade,
    // datasets. On any failure it shows the message (t6::ShowError) and
    // returns false; the caller then ends the program.
    bool DataModuleCreate(const DataFolders& folders, const fb::ConnectionParams& connection);

    // Schema check and upgrade (called by DataModuleCreate). Throws
    // fb::DatabaseError when the upgrade fails.
    void CheckVersion();

    void SetEvents(DataModuleEvents* events) { events_ = events; }

    // The dataset events.
    void PatientenAfterDelete(Dataset& dataset);
    void MessungenAfterDelete(Dataset& dataset);
    void MessungenAfterPost(Dataset& dataset);

    // After the connection to the server was lost: drops the broken
    // connection (what it had not committed is gone with it), connects once
    // more and reopens the datasets that were open, with their queries.
    // False, with the connection closed, when the server does not answer or
    // the database is shut down (ShutDownAtReconnect).
    bool Reconnect();
    // The same after a commit whose answer was lost (`lostCommit`, see
    // fb::Database::lastCommit): before the datasets open again it waits,
    // at most kLostCommitWaitSeconds, until the server has ended that
    // commit; *end tells what became of it (Ended: its rows can be looked
    // at and tell the truth). The connect and the wait run on a helper
    // thread while the window thread shows them
    // (DataModuleEvents::ServerWaitBegins): the wait for the lost commit at
    // once, the connect once it is overdue.
    bool Reconnect(const fb::CommitMark& lostCommit, fb::CommitEnd* end);
    // The last Reconnect found the database shut down (gfix -shut) and did
    // not stay connected.
    bool ShutDownAtReconnect() const { return shutDownAtReconnect_; }

    // Connects IBDatabase1 for work after the start. A database shut down
    // for maintenance lets its owner and SYSDBA in (gfix -shut multi), but
    // what the program stored there would miss the administrator's work:
    // it is left at once, and the error (kind ShutDown) says so.
    void ConnectForWork();

    // How long a commit whose answer was lost is waited for before its
    // change is called open rather than looked at. A server that has not
    // ended a commit in this time is stuck or gone; each look in between is
    // a short call under the connection's call bound.
    static constexpr int kLostCommitWaitSeconds = 30;

    // How long the answer to a call on a server may take before the wait
    // for it is shown (DataModuleEvents::ServerWaitBegins): a commit
    // answered in time shows nothing.
    static constexpr int kAnswerOverdueMs = 500;

    // Commit with retained context, as every writer does after a change.
    // On a server the commit runs on a helper thread while the window
    // thread keeps painting, and its wait is shown once its answer is
    // overdue.
    void CommitRetaining();

    // What the wait for a call on the server says once it is shown (for a
    // commit, with the connection's call bound).
    static QString CommitWaitText(int boundSeconds);
    static QString ReconnectWaitText();
    static QString LostCommitWaitText();

    // True while a call of the data module runs on a helper thread
    // (CommitRetaining, Reconnect): the connection is in its use.
    bool CallingServer() const { return callsAside_ > 0; }
    // Runs `work` on the window thread once no call of the data module
    // runs aside (at once when none does), unless `context` has gone: for
    // work that the window thread takes up later and that uses the
    // database.
    void WhenNotCallingServer(QObject* context, std::function<void()> work);

    // Backup and restore of DatabaseFile through the service manager, with
    // the installation's login (the connection must be closed for restore).
    // The backup file is a file of this workstation, also when the database
    // lies on a server.
    void BackupTo(const QString& backupFile, const fb::ServicePoll& poll = {});
    void RestoreFrom(const QString& backupFile, const fb::RestoreOptions& options, const fb::ServicePoll& poll = {});

    const DataFolders& Folders() const { return folders_; }
    const QString& DatabaseFile() const { return connection_.database; }
    const fb::ConnectionParams& Connection() const { return connection_; }
    // True when this start upgraded (or finished upgrading) the schema.
    bool Upgraded() const { return upgraded_; }

    // The connection and its one transaction.
    fb::Database IBDatabase1;

    Dataset Patienten;
    Dataset Messungen;
    Dataset Geraete;
    Dataset Gruppen;
    Dataset Patienten_Suche; // read-only; callers replace its SQL
    Dataset IBQuery1; // read-only; used for the recycler counts

    int PatientRecyclerCount = 0;
    int MeasurementRecyclerCount = 0;

private:
    // What a refused login says in front of the engine's text: the login
    // and where it is set.
    QString LoginRefusedText() const;
    void MakeSafetyCopy(bool keepExisting);
    // Runs `call` (which uses IBDatabase1 and nothing of the windows) on a
    // helper thread while the window thread polls the wait that the events
    // show; `waitsFor` is what it waits for until the call sets another
    // step (a WaitStep of tdm1.cpp). Throws the call's fb::DatabaseError.
    void CallServer(int waitsFor, const std::function<void(fb::CallAsideRecord&)>& call);
    void AddMissingIndexes();
    void UpdateReorg();

    DataFolders folders_;
    fb::ConnectionParams connection_;
    DataModuleEvents defaultEvents_;
    DataModuleEvents* events_ = &defaultEvents_;
    bool upgraded_ = false;
    bool shutDownAtReconnect_ = false;
    int callsAside_ = 0;
};

// Copies a file to target through a temporary file beside it, so that an
// existing target is replaced only by a complete copy; the copy gets mode.
// Throws fb::DatabaseError naming both files when it fails.
void CopyFilePrivate(const QString& source, const QString& target, unsigned mode = 0660);

} // namespace t6
