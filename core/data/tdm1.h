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
#include "platform/firebird/database.h"
#include "platform/firebird/services.h"

namespace t6 {

// A wait of the data module on the server, shown to the user while it lasts
// (see DataModuleEvents::LostCommitWaitBegins); it ends when this goes.
class ServerWait {
public:
    virtual ~ServerWait() = default;
    // Called on the window thread every 50 ms while a helper thread waits:
    // the windows keep painting. Meanwhile the datasets are closed and the
    // helper uses the connection, so nothing that runs here may start
    // database work (the user's input to the windows is held off).
    virtual void Poll() = 0;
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
    // The connection was made again after a commit whose answer was lost,
    // and the data module now waits (at most
    // TDM1::kLostCommitWaitSeconds) until the server has ended that
    // commit. The looks run on a helper thread; what this returns shows
    // the wait, is polled until it ends and is then destroyed. None (the
    // default): the window thread waits without painting.
    virtual std::unique_ptr<ServerWait> LostCommitWaitBegins() { return nullptr; }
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
    // at and tell the truth). The wait runs on a helper thread while the
    // window thread shows it (DataModuleEvents::LostCommitWaitBegins).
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

    // Commit with retained context, as every writer does after a change.
    void CommitRetaining() { IBDatabase1.commitRetaining(); }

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
    // The wait of Reconnect for the lost commit `mark`; throws the look's
    // fb::DatabaseError.
    fb::CommitEnd WaitForLostCommit(const fb::CommitMark& mark);
    void AddMissingIndexes();
    void UpdateReorg();

    DataFolders folders_;
    fb::ConnectionParams connection_;
    DataModuleEvents defaultEvents_;
    DataModuleEvents* events_ = &defaultEvents_;
    bool upgraded_ = false;
    bool shutDownAtReconnect_ = false;
};

// Copies a file to target through a temporary file beside it, so that an
// existing target is replaced only by a complete copy; the copy gets mode.
// Throws fb::DatabaseError naming both files when it fails.
void CopyFilePrivate(const QString& source, const QString& target, unsigned mode = 0660);

} // namespace t6
