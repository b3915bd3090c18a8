// What a backup or restore on a server says when it ends early: what
// happened, the state of the data as found and what to do, with the cause
// the error gives.
#include "core/transfer/backup_restore.h"
#include "server_fixture.h"

namespace {

using t6::RunCancelled;
using t6::RunError;
using t6::TDM1;
using t6test::ServerTest;

int Patients(TDM1& dm)
{
    return dm.IBDatabase1.queryValue("select count(*) from PATIENTEN").toInt();
}

// A backup cancelled while the server stopped answering replaced nothing:
// it says that the database is unchanged, and never speaks of a replace.
TEST_F(ServerTest, ABackupCancelledAtAStoppedServerSaysTheDatabaseIsUnchanged)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Bleibt");
    t6::RunHooks hooks;
    hooks.poll = [&] {
        server->pause();
        throw RunCancelled("Die Datensicherung wurde abgebrochen.");
    };
    try {
        t6::RunBackup(dm, tmp.file("abgebrochen.bkp"), hooks);
        ADD_FAILURE() << "a cancelled backup reported success";
    } catch (const RunCancelled& e) {
        EXPECT_TRUE(e.saysState());
        EXPECT_TRUE(e.text().startsWith("Die Datensicherung wurde abgebrochen; die Datenbank ist unverändert, denn "
                                        "eine Datensicherung liest sie nur. Der Datenbankserver antwortet zurzeit "
                                        "nicht;"))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Datensicherung erneut starten")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("ersetzt")) << e.text().toStdString();
    }
    server->resume();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("abgebrochen.bkp")));
    t6::ReconnectDataModule(dm);
    EXPECT_EQ(Patients(dm), 1);
}

// The server ended (and started again) while it saves the database before
// the replace: the restore says that the connection broke, not that space
// ran short, and that the database is unchanged.
TEST_F(ServerTest, AServerEndedWhileSavingTheOldDatabaseIsNamedAsTheCause)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Bleibt");
    const QString archive = tmp.file("praxis.bkp");
    t6::RunBackup(dm, archive);

    bool saving = false;
    bool ended = false;
    t6::RunHooks hooks;
    hooks.step = [&](const char* step) { saving = saving || QByteArray(step) == "saving"; };
    hooks.poll = [&] {
        if (!saving || ended)
            return;
        ended = true;
        server->kill();
        ASSERT_TRUE(server->start()) << server->log().toStdString();
    };
    try {
        t6::RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "a restore whose server ended reported success";
    } catch (const RunError& e) {
        const QString text = e.text();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(text.contains("Die bisherige Datenbank kann auf dem Server nicht gesichert werden.\nDie Datenbank "
                                  "auf dem Server ist unverändert"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Die Verbindung zum Datenbankserver brach dabei ab")) << text.toStdString();
        EXPECT_TRUE(text.contains("Versuchen Sie die Wiederherstellung erneut.")) << text.toStdString();
        EXPECT_FALSE(text.contains("Platz")) << text.toStdString();
    }
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Patients(dm), 1);
}

} // namespace
