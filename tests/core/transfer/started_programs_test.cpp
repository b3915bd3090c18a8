// A program that the suite starts never holds the database: with a stand-in
// started through each way (the evaluation program, a PDF through the
// desktop, the browser, a tool the program waits for) still running, as a
// viewer left open for hours does, backup, restore and another process's
// connection to the database all work.
#include <QDir>

#include "backup_fixture.h"
#include "started_stand_ins.h"

using namespace t6;

namespace {

class StartedPrograms : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
    }
};

TEST_F(StartedPrograms, HoldNothingOfTheDatabaseSoThatBackupRestoreAndTheNextStartWork)
{
    t6test::StartedStandIns standIns(QStringLiteral(T6_FD_LIST));
    t6test::StartEveryPathExpectingNothingInherited(standIns);

    const QString archive = tmp.file("sicherung.bkp");
    const QStringList before = t6test::Snapshot(db());
    RunBackup(dm, archive);
    AddPatient("Nach", "Sicherung");
    RunRestore(dm, archive);
    EXPECT_EQ(t6test::Snapshot(db()), before);

    // Another engine (the next start, a tool of the practice's IT) opens the
    // database once this process has let go of it.
    DisconnectDataModule(dm);
    const QString lock = tmp.file("andere-engine");
    QDir().mkpath(lock);
    ChildProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", lock);
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), { "-q", "-bail", "-user", "SYSDBA", DbFile() });
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("select 'Patienten: ' || count(*) from PATIENTEN;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(isql.readAllStandardOutput() + isql.readAllStandardError());
    EXPECT_EQ(isql.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Patienten: 2")) << said.toStdString();
    ReconnectDataModule(dm);
    EXPECT_EQ(t6test::Snapshot(db()), before);

    EXPECT_TRUE(standIns.allAlive());
}

}  // namespace
