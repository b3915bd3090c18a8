#pragma once
// The fixture of the server tests: a Firebird server on a port of its own
// (shared by the tests one after another while none of them touches it),
// this test process as one workstation and t6_server_peer processes as the
// others.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <map>
#include <memory>
#include <set>

#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "firebird_server.h"
#include "measurement_pattern.h"
#include "platform/firebird/services.h"
#include "test_database.h"
#include "test_support.h"
#include "platform/common/child_process.h"

namespace t6test {
using t6::TDM1;
using t6::fb::DatabaseError;

// The connect and call bounds of the tests' workstations, in seconds: far
// above what a connect or a call to a server that answers takes even on a
// busy machine, so that only a server that does not answer reaches them.
constexpr int kConnectBound = 120;
constexpr int kCallBound = 120;
// The call bound of the tests that stop the server (SIGSTOP) and wait for
// the bound to end the call: the program's own default, which calls to an
// answering server stay far below; the test waits it once per stopped call.
inline const int kStoppedServerCallBound = t6::fb::ConnectionParams {}.callTimeoutSeconds;
// The longest a test waits for a state of a child process (its output, its
// end), in ms: a limit that a busy machine does not reach, never a wait.
constexpr int kLongestWait = 300000;

inline const QString kPeer = QStringLiteral(T6_BINARY_DIR "/tests/core/data/server/t6_server_peer");

// The server of this test program's tests: the one the last test used, as
// long as it runs untouched, else a new one (not started yet). Starting a
// server and making its security database costs seconds on a busy machine,
// and most tests only need one that answers; a test that stops, kills or
// pauses it or makes a login on it leaves it to itself. Each test keeps its
// databases in a folder of its own.
inline std::shared_ptr<FirebirdServer> SharedServer()
{
    struct Held {
        TempDir dir; // outlives the servers: they are ended first
        std::shared_ptr<FirebirdServer> server;
        int made = 0;
        ~Held() { server.reset(); }
    };
    static Held held;
    if (!held.server || !held.server->untouched())
        held.server = std::make_shared<FirebirdServer>(held.dir.path() + QStringLiteral("/server-%1").arg(++held.made));
    return held.server;
}

struct PeerResult {
    int exitCode = -1;
    QStringList lines;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = FirebirdServer::SkipReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << "No Firebird server for this test: " << reason.toStdString();
        server = SharedServer();
        if (!server->running()) {
            ASSERT_TRUE(server->start()) << server->log().toStdString();
        }
        folders = t6::MakeDataFolders(tmp.path() + "/root", tmp.path() + "/temp/Kessmar");
        QDir().mkpath(folders.databaseDir);
        connection = server->params(folders.databaseFile);
        // A busy machine may be slow to connect and to answer; the bounds
        // are limits, no waits.
        connection.connectTimeoutSeconds = kConnectBound;
        connection.callTimeoutSeconds = kCallBound;
        CreateCurrentDatabaseCopy(connection);
    }

    // Starts the data module; on failure the result says why: the messages
    // the start showed and, when the server is gone, its log.
    ::testing::AssertionResult Start(TDM1& dm)
    {
        const size_t before = messages.messages.size();
        if (dm.DataModuleCreate(folders, connection))
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failed = ::testing::AssertionFailure() << "the data module did not start";
        for (size_t i = before; i < messages.messages.size(); ++i)
            failed << "\n" << messages.messages[i].text.toStdString();
        if (server && !server->running())
            failed << "\nthe server is not running; its log:\n" << server->log().toStdString();
        return failed;
    }

    // A peer workstation with its own data root; the login reaches it through
    // the environment, never on its command line.
    std::unique_ptr<t6::ChildProcess> StartPeer(const QStringList& args)
    {
        auto p = std::make_unique<t6::ChildProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DB_PATH", connection.database);
        env.insert("TREMORA_DB_USER", connection.user);
        env.insert("TREMORA_DB_PASSWORD", connection.password);
        env.insert("TREMORA_DB_CONNECT_TIMEOUT", QString::number(kConnectBound));
        env.insert("TREMORA_DB_CALL_TIMEOUT", QString::number(kCallBound));
        env.insert("FIREBIRD_LOCK", tmp.path() + "/peerlock");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(t6::ChildProcess::ForwardedErrorChannel);
        p->start(kPeer, QStringList { tmp.path() + "/peer" } + args);
        p->waitForStarted(10000);
        return p;
    }

    static PeerResult Finish(t6::ChildProcess& p, int timeoutMs = kLongestWait)
    {
        PeerResult r;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            r.lines << "TIMEOUT";
            return r;
        }
        r.exitCode = p.exitStatus() == t6::ChildProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return r;
    }

    PeerResult Peer(const QStringList& args) { return Finish(*StartPeer(args)); }

    // The whole program as a workstation (t6_server_child) with a data root
    // of its own below tmp/<name>, its login from the environment.
    std::unique_ptr<t6::ChildProcess> StartWorkstation(const QStringList& args, const QString& name = "child",
        const QProcessEnvironment& extra = {})
    {
        const QString root = tmp.path() + "/" + name;
        QDir().mkpath(root + "/tmp");
        auto p = std::make_unique<t6::ChildProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DB_PATH", connection.database);
        env.insert("TREMORA_DB_USER", connection.user);
        env.insert("TREMORA_DB_PASSWORD", connection.password);
        env.insert("TREMORA_DB_CONNECT_TIMEOUT", QString::number(kConnectBound));
        env.insert("TREMORA_DB_CALL_TIMEOUT", QString::number(kCallBound));
        env.insert("TREMORA_DATA_ROOT", root);
        env.insert("TREMORA_CONFIG_DIR", root + "/config");
        env.insert("TREMORA_DEVICES", "none");
        env.insert("TMPDIR", root + "/tmp");
        env.insert("FIREBIRD_LOCK", root + "/lock");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(extra);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(t6::ChildProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(T6_BINARY_DIR "/tests/core/data/server/t6_server_child"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Reads the process's output into *out until it holds `marker` `times`
    // times; false when the process ended or kLongestWait passed first.
    static bool WaitFor(t6::ChildProcess& p, const QByteArray& marker, QByteArray* out, int times = 1)
    {
        const QDeadlineTimer deadline(kLongestWait);
        while (out->count(marker) < times && !deadline.hasExpired()) {
            if (p.state() != t6::ChildProcess::Running && p.bytesAvailable() == 0)
                break;
            p.waitForReadyRead(100);
            *out += p.readAllStandardOutput();
        }
        return out->count(marker) >= times;
    }

    static QStringList Messages(const QByteArray& out)
    {
        return QString::fromUtf8(out).split('\n').filter(QRegularExpression("^MESSAGE "));
    }

    // Every measurement row as its pattern; fails the test on a torn row.
    static std::map<QString, std::set<int>> WholeMeasurements(t6::fb::Database& db)
    {
        std::map<QString, std::set<int>> seen;
        for (const auto& row : db.query("select HEADER, DATEN from MESSUNGEN").rows) {
            MeasurementPattern m;
            EXPECT_TRUE(MeasurementPattern::FromHeader(row[0].toByteArray(), &m)) << row[0].toByteArray().constData();
            EXPECT_EQ(row[1].toByteArray(), m.data()) << m.header().constData();
            EXPECT_TRUE(seen[m.tag].insert(m.index).second) << "twice: " << m.header().constData();
        }
        return seen;
    }

    int AddPatient(TDM1& dm, const QString& name)
    {
        dm.Patienten.append();
        dm.Patienten.setField("NAME", name);
        dm.Patienten.post();
        dm.CommitRetaining();
        return dm.Patienten.field("COUNTER").toInt();
    }

    // Closes the workstation's main window ("quit") and returns the one
    // message it showed in all; fails the test when it ended otherwise or
    // showed another number of messages.
    static QString QuitShowingOneMessage(t6::ChildProcess& p, QByteArray* out)
    {
        p.write("quit\n");
        EXPECT_TRUE(p.waitForFinished(kLongestWait));
        *out += p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << out->constData();
        const QStringList shown = Messages(*out);
        EXPECT_EQ(shown.size(), 1) << out->constData();
        return shown.value(0);
    }

    // A patient stored through a data module of its own that is closed
    // again, for the workstations the test starts; 0 when that failed.
    int StoredPatient(const QString& name)
    {
        TDM1 dm;
        const ::testing::AssertionResult started = Start(dm);
        if (!started) {
            ADD_FAILURE() << started.message();
            return 0;
        }
        const int counter = AddPatient(dm, name);
        dm.IBDatabase1.close();
        return counter;
    }

    // The whole program as a workstation on a stored patient ("commands"),
    // once it has saved one measurement; then the server restarts under it,
    // so that its connection is broken. *out: its output so far.
    void StartWorkstationAndRestartServer(std::unique_ptr<t6::ChildProcess>* child, QByteArray* out)
    {
        const int patient = StoredPatient("Messer");
        ASSERT_GT(patient, 0);
        *child = StartWorkstation({ QString::number(patient), "commands" });
        ASSERT_TRUE(WaitFor(**child, "RUNNING", out)) << out->constData();
        (*child)->write("save\n");
        ASSERT_TRUE(WaitFor(**child, "saved ", out)) << out->constData();
        server->stop();
        ASSERT_TRUE(server->start()) << server->log().toStdString();
    }

    // gfix on the server's database with the test's login.
    void Gfix(const QStringList& args)
    {
        t6::ChildProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", connection.user);
        env.insert("ISC_PASSWORD", connection.password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(t6::ChildProcess::MergedChannels);
        p.start("gfix", args + QStringList { connection.database });
        EXPECT_TRUE(p.waitForFinished(t6test::kLongestWait));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
    }

    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    std::shared_ptr<FirebirdServer> server;
    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
};

} // namespace t6test
