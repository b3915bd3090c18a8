// What a backup or restore on a server says when it ends early: what
// happened, the state of the data as found and what to do, with the cause
// the error gives.
#include <QElapsedTimer>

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
// it says that the database is unchanged, without waiting for the server
// or speaking of a replace. The data module keeps its connection, which
// works on once the server answers again.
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
    QElapsedTimer run;
    run.start();
    try {
        t6::RunBackup(dm, tmp.file("abgebrochen.bkp"), hooks);
        ADD_FAILURE() << "a cancelled backup reported success";
    } catch (const RunCancelled& e) {
        EXPECT_TRUE(e.saysState());
        EXPECT_EQ(e.text(), "Die Datensicherung wurde abgebrochen; die Datenbank ist unverändert.");
    }
    EXPECT_LT(run.elapsed(), t6test::kStoppedServerCallBound * 1000) << "the cancel waited for the server";
    server->resume();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("abgebrochen.bkp")));
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Patients(dm), 1);
}

// The server stops answering (SIGSTOP) while it sends its backup: the run
// ends after the call bound and one short look, says that the database is
// unchanged and that the server does not answer, and asks nothing more of
// it (no detach or attach of the data module, which a stopped server would
// hold). The data module keeps its connection, which works on once the
// server answers again.
TEST_F(ServerTest, ABackupWhoseServerStopsAnsweringSaysSoAfterOneBound)
{
    {
        // The data with the tests' long bound: a busy machine may be slow
        // to store it.
        TDM1 setUp;
        ASSERT_TRUE(Start(setUp));
        AddPatient(setUp, "Bleibt");
    }
    // The bound of the backup under test, which waits it out once: far
    // above the few calls to the answering server before it stops, and
    // above the short look that follows the bound (3 s), so that a second
    // bound waited for stands out.
    constexpr int kBound = 6;
    connection.callTimeoutSeconds = kBound;
    connection.connectTimeoutSeconds = kBound;
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    QElapsedTimer sincePause;
    t6::RunHooks hooks;
    hooks.poll = [&] {};
    hooks.step = [&](const char* step) {
        if (QByteArray(step) != "backing-up")
            return;
        server->pause();
        sincePause.start();
    };
    const QString archive = tmp.file("angehalten.bkp");
    try {
        t6::RunBackup(dm, archive, hooks);
        ADD_FAILURE() << "a backup from a stopped server reported success";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.saysState());
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Datensicherung nach „%1“ ist fehlgeschlagen.").arg(archive)))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Die Datenbank ist unverändert, denn eine Datensicherung liest sie nur."))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Der Datenbankserver antwortet zurzeit nicht; sobald er wieder antwortet"))
            << e.text().toStdString();
    }
    ASSERT_TRUE(sincePause.isValid());
    const qint64 took = sincePause.elapsed();
    server->resume();
    EXPECT_LT(took, 2 * kBound * 1000) << "the run waited for more than one bound";
    EXPECT_FALSE(QFileInfo::exists(archive));
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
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
