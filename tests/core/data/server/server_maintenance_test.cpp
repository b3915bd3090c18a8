// A database that its administrator shut down for maintenance (gfix -shut)
// while a workstation lost its connection: the workstation does not connect
// into it again, although the server lets SYSDBA and the owner in, and
// stores nothing there that the administrator's work would miss.
#include "core/records/measurement_row_tdm1.h"
#include "core/transfer/backup_restore.h"
#include "recorded_row.h"
#include "server_fixture.h"

namespace {

using t6::TDM1;
using t6::fb::DatabaseError;
using t6test::ServerTest;

// The connect bound of a data module whose connects meet a stalled server
// after its start: a connect's handshake with a server that answers takes
// milliseconds even on a busy machine.
constexpr int kStalledConnectBound = 5;

int Count(t6::fb::Database& db, const QString& sql)
{
    return db.queryValue(sql).toInt();
}

// The data module's reconnect and its connect after a backup or restore
// meet the database shut down in each mode: they stay disconnected, say
// why, and a save that met the broken connection stores nothing. Once the
// database is online again, the reconnect works.
TEST_F(ServerTest, AReconnectLeavesADatabaseShutDownForMaintenance)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Wartung");
    for (const char* mode : { "multi", "single", "full" }) {
        SCOPED_TRACE(mode);
        // The connection breaks; meanwhile the administrator shuts the
        // database down.
        server->stop();
        ASSERT_TRUE(server->start()) << server->log().toStdString();
        Gfix({ "-shut", mode, "-force", "0" });

        const t6::RowWriteResult saved
            = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(patient), QStringLiteral("Stavolin 515"));
        EXPECT_FALSE(saved.Ok);
        EXPECT_TRUE(dm.ShutDownAtReconnect());
        EXPECT_FALSE(dm.IBDatabase1.isConnected());

        EXPECT_FALSE(dm.Reconnect());
        EXPECT_TRUE(dm.ShutDownAtReconnect());
        EXPECT_FALSE(dm.IBDatabase1.isConnected());
        try {
            t6::ReconnectDataModule(dm);
            ADD_FAILURE() << "connected to a shut-down database";
        } catch (const t6::fb::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains("heruntergefahren")) << e.text().toStdString();
            EXPECT_TRUE(t6::fb::IsShutDown(e));
        }
        EXPECT_FALSE(dm.IBDatabase1.isConnected());

        Gfix({ "-online" });
        ASSERT_TRUE(dm.Reconnect());
        EXPECT_FALSE(dm.ShutDownAtReconnect());
        EXPECT_EQ(Count(dm.IBDatabase1, "select count(*) from MESSUNGEN"), 0);
        // What the save kept for the next start goes.
        for (const QString& file : QDir(folders.keptDir).entryList(QDir::Files))
            QFile::remove(QDir(folders.keptDir).filePath(file));
    }
}

// Stops the server (SIGSTOP) as the reconnect begins (its connect and the
// look for its lost commit): they get no answer, and the bound cuts them
// off.
class StallsAtTheLook : public t6::DataModuleEvents {
public:
    explicit StallsAtTheLook(t6test::FirebirdServer& server)
        : server_(server)
    {
    }
    std::unique_ptr<t6::ServerWait> ServerWaitBegins() override
    {
        server_.pause();
        return nullptr;
    }

private:
    t6test::FirebirdServer& server_;
};

// A reconnect whose call or connect the bound cuts off while the server
// stalls meets a server that does not answer, not a database shut down for
// maintenance: the program's decision (ShutDownAtReconnect) and the error
// say so. Once the server answers again, the reconnect works.
TEST_F(ServerTest, ACallOrConnectCutOffWhileTheServerStallsIsNoMaintenance)
{
    // Each connect after the start meets the stalled server and waits for
    // its bound in full; the data module takes that bound at its start.
    connection.connectTimeoutSeconds = kStalledConnectBound;
    StallsAtTheLook stalls(*server);
    t6::DataModuleEvents none;
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    // From here on every call meets the stalled server (the reconnect
    // pauses it first); the calls after it answers again take the long
    // bound of the next connect.
    dm.IBDatabase1.setCallTimeout(3);
    dm.SetEvents(&stalls);
    t6::fb::ConnectionLostHandlerScope lost([](bool) {});
    {
        // The commit looked for is any one: the look never gets its answer.
        t6::fb::CommitEnd end = t6::fb::CommitEnd::Unknown;
        EXPECT_FALSE(dm.Reconnect(t6::fb::CommitMark { 1, 1 }, &end));
    }
    server->resume();
    EXPECT_FALSE(dm.ShutDownAtReconnect());
    EXPECT_FALSE(dm.IBDatabase1.isConnected());
    dm.SetEvents(&none);

    server->pause();
    try {
        t6::ReconnectDataModule(dm);
        ADD_FAILURE() << "connected to a stopped server";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost) << e.text().toStdString();
        EXPECT_TRUE(e.noAnswer()) << e.text().toStdString();
        EXPECT_FALSE(t6::fb::IsShutDown(e)) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith(t6::fb::ServerUnreachableText())) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("heruntergefahren")) << e.text().toStdString();
    }
    server->resume();
    ASSERT_TRUE(dm.Reconnect());
    EXPECT_FALSE(dm.ShutDownAtReconnect());
}

// The whole program: its save meets the broken connection, and the
// database is shut down by the time it connects again. It says so in one
// German box (the data on the server is safe, what the administrator does)
// and ends; the measurement is kept for the next start, not stored.
TEST_F(ServerTest, TheProgramEndsWhenItsDatabaseWasShutDownWhileItsConnectionWasLost)
{
    std::unique_ptr<t6::ChildProcess> child;
    QByteArray out;
    ASSERT_NO_FATAL_FAILURE(StartWorkstationAndRestartServer(&child, &out));
    Gfix({ "-shut", "multi", "-force", "0" });
    child->write("save\n");
    const bool ended = child->waitForFinished(t6test::kLongestWait);
    if (!ended)
        child->kill();
    ASSERT_TRUE(ended) << "the program went on in a shut-down database";
    out += child->readAllStandardOutput();
    EXPECT_EQ(child->exitCode(), 3) << out.constData();
    const QStringList shown = Messages(out);
    ASSERT_EQ(shown.size(), 1) << out.constData();
    for (const char* part : { "heruntergefahren", "Was vor der Unterbrechung gespeichert war, ist in der Datenbank sicher",
             "Tremora 6 wird beendet", "gfix -online", "aufbewahrt" })
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(part))) << part << "\n" << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains("wiederhergestellt")) << shown[0].toStdString();
    EXPECT_EQ(QDir(tmp.path() + "/child/Kessmar/Tremora/Ungespeichert").entryList(QDir::Files).size(), 1);

    Gfix({ "-online" });
    TDM1 again;
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(Count(again.IBDatabase1, "select count(*) from MESSUNGEN"), 1);
}

} // namespace
