// The Firebird layer against a real server (a child process of the test on
// a port of its own, see tests/core/data/server/firebird_server.h) that stops
// answering (SIGSTOP) at chosen points: calls, releases, the connect and
// service runs end within their bounds, say so, and leave nothing behind.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <ibase.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine_root.h"
#include "firebird_server.h"
#include "platform/firebird/call_aside.h"
#include "platform/firebird/database.h"
#include "platform/firebird/services.h"
#include "test_support.h"
#include "platform/common/child_process.h"
#include "platform/common/left_behind.h"
#include "platform/common/threads.h"

using t6::fb::ConnectionParams;
using t6::fb::Database;
using t6::fb::DatabaseError;

namespace {

// The bound of the calls and runs under test, in seconds.
constexpr int kBound = 6;
// The bound set on a connection just before its server stops answering (or
// before a call that is meant to outrun it): only calls that the test wants
// ended get it, so that it may be short; every call to an answering server
// keeps kBound.
constexpr int kStoppedBound = 1;

class FirebirdServerTest : public ::testing::Test {
protected:
    // One server set-up (its folder and security database) for the tests of
    // this program; each test starts a server process of its own on it and
    // stops it at its end, so that nothing a test left on the server (a
    // stopped service, a call still counting) reaches the next one.
    static void SetUpTestSuite()
    {
        if (!t6test::FirebirdServer::SkipReason().isEmpty())
            return;
        serverDir = new t6test::TempDir;
        sharedServer = new t6test::FirebirdServer(serverDir->path() + "/server");
    }

    static void TearDownTestSuite()
    {
        delete sharedServer;
        sharedServer = nullptr;
        delete serverDir;
        serverDir = nullptr;
    }

    void SetUp() override
    {
        const QString reason = t6test::FirebirdServer::SkipReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << "No Firebird server for this test: " << reason.toStdString();
        server = sharedServer;
        ASSERT_TRUE(server->start()) << server->log().toStdString();
        // No bound while a test prepares its data (a busy machine may be
        // slow); the calls under test get theirs from Bounded().
        connection = server->params(tmp.file("Daten.gdb"));
        connection.callTimeoutSeconds = 0;
        connection.connectTimeoutSeconds = 120;
        previousHandler = t6::fb::SetConnectionLostHandler([this](bool) { ++lostCalls; });
    }

    void TearDown() override
    {
        t6::fb::SetConnectionLostHandler(previousHandler);
        if (server)
            server->stop();
    }

    // A database on the server with enough rows that its backup takes
    // many service queries.
    void CreateFilled()
    {
        Database db;
        db.create(connection);
        db.execute("create table T (ID integer, B blob sub_type 0)");
        db.commit();
        auto insert = db.prepare("insert into T values (?, ?)");
        for (int i = 0; i < 300; ++i)
            insert->execute({ i, QByteArray(8192, char('a' + i % 26)) });
        db.commit();
        db.disconnect();
    }

    // The connection with a bound of `seconds` for calls (long enough
    // that a busy machine does not reach it while the server answers).
    ConnectionParams Bounded(int seconds) const
    {
        ConnectionParams p = connection;
        p.callTimeoutSeconds = seconds;
        return p;
    }

    static void ExpectMentions(const QString& text, const QStringList& parts)
    {
        for (const QString& part : parts)
            EXPECT_TRUE(text.contains(part)) << "missing \"" << part.toStdString() << "\" in\n" << text.toStdString();
    }

    // The n-th call of the poll does `what` and returns its answer.
    static t6::fb::ServicePoll OnPoll(int n, std::function<bool()> what)
    {
        auto count = std::make_shared<int>(0);
        return [count, n, what]() { return ++*count == n ? what() : true; };
    }

    // Runs what once, at the first poll after the backup's first bytes have
    // reached the file: the service runs then. (A count of polls came too early
    // on a busy machine, while the service was still being attached.)
    static t6::fb::ServicePoll OnceWritten(const QString& file, std::function<bool()> what)
    {
        auto done = std::make_shared<bool>(false);
        return [done, file, what]() {
            if (*done || QFileInfo(file).size() == 0)
                return true;
            *done = true;
            return what();
        };
    }

    // Runs what once, at the first poll after the restore has read `bytes`
    // of the backup: the service has taken them then. (A count of polls
    // came too early on a busy machine, while the service was still being
    // attached, where a stopped server is not bounded by the call bound.)
    static t6::fb::ServicePoll OnceRead(const QString& file, qint64 bytes, std::function<bool()> what)
    {
        auto done = std::make_shared<bool>(false);
        return [done, file, bytes, what]() {
            if (*done || t6test::ReadPosition(file) < bytes)
                return true;
            *done = true;
            return what();
        };
    }

    static t6test::TempDir* serverDir;
    static t6test::FirebirdServer* sharedServer;

    t6test::TempDir tmp;
    t6test::FirebirdServer* server = nullptr;
    ConnectionParams connection;
    t6::fb::ConnectionLostHandler previousHandler;
    int lostCalls = 0;
};

t6test::TempDir* FirebirdServerTest::serverDir = nullptr;
t6test::FirebirdServer* FirebirdServerTest::sharedServer = nullptr;

// A call without an answer is ended at its bound; ending the connection
// meanwhile (the watchdog may look at the same moment) never touches a
// released attachment. Rounds, so that the race has its chances.
TEST_F(FirebirdServerTest, CallsEndAtTheirBoundAndReleasesNeverMeetTheWatchdog)
{
    {
        Database setup;
        setup.create(connection);
        setup.execute("create table T (ID integer)");
        setup.commit();
        setup.disconnect();
        Database db;
        db.connect(Bounded(kBound));
        db.setCallTimeout(kStoppedBound);
        server->pause();
        try {
            db.execute("insert into T values (1)");
            ADD_FAILURE() << "a call to a stopped server reported success";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
            ExpectMentions(e.text(), { t6::fb::ConnectionLostText(), t6::fb::NoAnswerText(kStoppedBound) });
            // A server that does not answer; no database was shut down.
            EXPECT_TRUE(e.noAnswer());
            EXPECT_FALSE(t6::fb::IsShutDown(e));
        }
        EXPECT_EQ(lostCalls, 1);
        db.close();
        EXPECT_FALSE(db.isConnected());
        server->resume();
    }
    for (int round = 0; round < 3; ++round) {
        Database db;
        db.connect(Bounded(kBound));
        db.execute("insert into T values (?)", { round });
        db.setCallTimeout(kStoppedBound);
        server->pause();
        db.close(); // the rollback waits, is ended, the detach follows
        EXPECT_FALSE(db.isConnected());
        server->resume();
    }
    Database db;
    db.connect(connection);
    EXPECT_EQ(db.queryValue("select count(*) from T").toInt(), 0) << "nothing uncommitted survived";
}

// A server that does not answer the connect: the text says so, with the
// bound, before the engine's own text; no connection was lost.
// A connection lost in the commit leaves open whether the change is stored
// (the server may have done it): the error and the handler say so, where a
// connection lost before the commit says the change was not saved. The
// held answer is that of a commit the server has done.
TEST_F(FirebirdServerTest, ALostCommitAnswerLeavesTheChangeOpenAndSaysSo)
{
    {
        Database setup;
        setup.create(connection);
        setup.execute("create table T (ID integer)");
        setup.commit();
        setup.disconnect();
    }
    bool inCommit = false;
    t6::fb::SetConnectionLostHandler([&](bool) { inCommit = t6::fb::LostDuringCommit(); });
    struct Case {
        const char* what;
        bool answerLost; // else the server stops before the insert
        int rowsAfter;
    };
    const Case cases[] = { { "answer of the commit lost", true, 2 }, { "lost before the commit", false, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database db;
        db.connect(Bounded(kBound));
        // The commit itself has the long bound (the server answers it); the
        // held answer waits for the short one.
        const auto previous = t6::fb::HoldCommitAnswers([&c, &db] {
            if (c.answerLost)
                db.setCallTimeout(kStoppedBound);
            return c.answerLost;
        });
        db.execute("insert into T values (1)");
        if (!c.answerLost) {
            db.setCallTimeout(kStoppedBound);
            server->pause();
        }
        try {
            db.execute("insert into T values (2)");
            db.commitRetaining();
            ADD_FAILURE() << "a commit without an answer reported success";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
            EXPECT_EQ(e.answerLost(), c.answerLost);
            EXPECT_EQ(inCommit, c.answerLost);
            EXPECT_TRUE(e.text().contains(t6::fb::NoAnswerText(kStoppedBound))) << e.text().toStdString();
            EXPECT_EQ(e.text().contains(t6::fb::AnswerLostText()), c.answerLost) << e.text().toStdString();
            EXPECT_EQ(e.text().contains(t6::fb::UnsavedChangeText()), !c.answerLost) << e.text().toStdString();
        }
        t6::fb::HoldCommitAnswers(previous);
        server->resume();
        db.close();
        Database reader;
        reader.connect(connection);
        EXPECT_EQ(reader.queryValue("select count(*) from T").toInt(), c.rowsAfter);
        reader.disconnect();
    }
}

// The look for a commit of another attachment, run on a helper thread
// while this thread keeps polling (as the data module waits after a lost
// answer): it ends once that commit has ended, and the connection serves
// this thread again. When the server stops answering meanwhile, the look
// is ended at its bound there, the loss is reported on that thread, and
// the error reaches this one.
TEST_F(FirebirdServerTest, TheWaitForACommitLooksAsideWhileThisThreadPolls)
{
    {
        Database setup;
        setup.create(connection);
        setup.execute("create table T (ID integer)");
        setup.commit();
        setup.disconnect();
    }
    Database writer;
    writer.connect(connection);
    // The commit looked for: the writer's transaction, which is running.
    const auto markOfWriter = [&writer] {
        writer.execute("insert into T values (1)");
        const QVariantList ids
            = writer.query("select CURRENT_CONNECTION, CURRENT_TRANSACTION from RDB$DATABASE").rows.at(0);
        return t6::fb::CommitMark { ids[0].toLongLong(), ids[1].toLongLong() };
    };
    std::atomic<int> looks { 0 };
    // Set for the second look: the server stops answering between two
    // looks (on the look's thread, where no call is under way), the
    // connection's bound shortened just before.
    std::atomic<bool> stopAtLook { false };
    Database db;
    const auto previous = t6::fb::WatchRunningCommits([&] {
        if (++looks == 1 && stopAtLook) {
            db.setCallTimeout(kStoppedBound);
            server->pause();
        }
    });
    db.connect(Bounded(kBound));

    t6::fb::CommitMark mark = markOfWriter();
    t6::fb::CommitEnd end = t6::fb::CommitEnd::Unknown;
    {
        t6::AsideWork aside([&](const t6::AsideContext&) { end = db.waitForCommitEnd(mark, 120); }, {});
        aside.Wait([&] {
            if (looks >= 3 && writer.inTransaction())
                writer.commit();
        });
    }
    EXPECT_EQ(end, t6::fb::CommitEnd::Ended);
    EXPECT_GE(looks, 3);
    EXPECT_EQ(db.queryValue("select count(*) from T").toInt(), 1);
    db.rollback();
    EXPECT_EQ(lostCalls, 0);

    mark = markOfWriter();
    looks = 0;
    stopAtLook = true;
    int pollsWhileLooking = 0;
    try {
        t6::AsideWork aside([&](const t6::AsideContext&) { end = db.waitForCommitEnd(mark, 120); }, {});
        aside.Wait([&] { ++pollsWhileLooking; });
        ADD_FAILURE() << "a look at a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_TRUE(e.text().contains(t6::fb::NoAnswerText(kStoppedBound))) << e.text().toStdString();
    }
    EXPECT_EQ(looks, 1) << "the look went on after the server had stopped";
    EXPECT_GT(pollsWhileLooking, 0);
    EXPECT_EQ(lostCalls, 1);
    server->resume();
    t6::fb::WatchRunningCommits(previous);
    db.close();
    writer.rollback();
}

// A commit that the server holds runs aside while this thread keeps
// polling (as a window keeps painting): it ends once the server answers,
// with the step it set seen by the poll. When the server does not answer
// within the bound, the loss is told to this thread's handler after the
// call has ended, as a lost commit, and its error reaches this thread. A
// system that starts no thread gets the call run here, without polls.
TEST_F(FirebirdServerTest, ACommitHeldByTheServerRunsAsideWhileThisThreadPolls)
{
    {
        Database setup;
        setup.create(connection);
        setup.execute("create table T (ID integer)");
        setup.commit();
        setup.disconnect();
    }
    const std::thread::id here = std::this_thread::get_id();
    struct Told {
        bool here;
        bool inCommit;
    };
    std::vector<Told> told;
    t6::fb::SetConnectionLostHandler(
        [&](bool) { told.push_back({ std::this_thread::get_id() == here, t6::fb::LostDuringCommit() }); });
    Database db;
    db.connect(Bounded(kBound));
    const auto commitAside = [&db](t6::fb::CallAsideRecord& call) {
        call.setStep(1);
        db.commitRetaining();
    };

    // Held until the poll, having seen the call's step, lets the server go on.
    db.execute("insert into T values (1)");
    int polls = 0;
    int stepSeen = 0;
    server->pause();
    t6::fb::CallAside(db, commitAside, [&](const t6::fb::CallAsideRecord& call) {
        stepSeen = call.step();
        if (++polls == 10)
            server->resume();
    });
    EXPECT_GE(polls, 10);
    EXPECT_EQ(stepSeen, 1);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(db.queryValue("select count(*) from T").toInt(), 1);

    // Not answered within the bound (two seconds: time for far more than
    // ten polls of 50 ms).
    db.execute("insert into T values (2)");
    polls = 0;
    db.setCallTimeout(2);
    server->pause();
    try {
        t6::fb::CallAside(db, commitAside, [&](const t6::fb::CallAsideRecord&) {
            ++polls;
            EXPECT_TRUE(told.empty()) << "the loss was told while the call ran";
        });
        ADD_FAILURE() << "a commit to a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_TRUE(e.answerLost());
    }
    server->resume();
    EXPECT_GT(polls, 10) << "the poll stood still while the server held the commit";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].here);
    EXPECT_TRUE(told[0].inCommit);
    db.close();

    // No thread: the call runs here (a new attachment: the long bound).
    db.connect(Bounded(kBound));
    db.execute("insert into T values (3)");
    polls = 0;
    t6::FailThreadStartsForTests(1);
    t6::fb::CallAside(db, commitAside, [&](const t6::fb::CallAsideRecord&) { ++polls; });
    t6::FailThreadStartsForTests(0);
    EXPECT_EQ(polls, 0);
    Database reader;
    reader.connect(connection);
    EXPECT_EQ(reader.queryValue("select count(*) from T where ID = 3").toInt(), 1);
}

// While a call runs aside, the connection serves its thread alone: every
// use from this thread (what an event, a timer or a socket reaches in the
// poll) is refused before it reaches the client library, and a second call
// aside too, with the code callers tell it by; nothing of them reaches the
// database. What cannot fail (a cursor released, a look at the state)
// waits for the call's end. Afterwards the connection serves this thread
// again.
TEST_F(FirebirdServerTest, AConnectionLentToACallAsideRefusesEveryOtherUse)
{
    {
        Database setup;
        setup.create(connection);
        setup.execute("create table T (ID integer, B blob sub_type 0)");
        setup.commit();
        setup.execute("insert into T values (1, ?)", { QByteArray("eins") });
        setup.execute("insert into T values (2, null)");
        setup.commit();
        setup.disconnect();
    }
    Database db;
    db.connect(Bounded(kBound));
    std::unique_ptr<t6::fb::Cursor> cursor = db.openCursor("select ID, B from T order by ID");
    QVariantList row;
    ASSERT_TRUE(cursor->fetch(&row));
    const t6::fb::BlobId blob = row.at(1).value<t6::fb::BlobId>();
    std::unique_ptr<t6::fb::PreparedStatement> insert = db.prepare("insert into T (ID) values (?)");
    db.execute("insert into T (ID) values (3)");

    // The call holds the connection until this thread has tried every use.
    std::atomic<bool> tried { false };
    int secondCalls = 0;
    const ConnectionParams other = Bounded(kBound);
    const std::pair<const char*, std::function<void()>> uses[] = {
        { "execute", [&] { db.execute("insert into T (ID) values (10)"); } },
        { "query", [&] { db.query("select ID from T"); } },
        { "open a cursor", [&] { db.openCursor("select ID from T"); } },
        { "fetch from a cursor", [&] { cursor->fetch(&row); } },
        { "prepare", [&] { db.prepare("insert into T (ID) values (11)"); } },
        { "run a prepared statement", [&] { insert->execute({ 12 }); } },
        { "read a blob", [&] { db.readBlob(blob); } },
        { "note a change", [&] { db.noteChangePending(); } },
        { "start a transaction", [&] { db.startTransaction(); } },
        { "commit", [&] { db.commit(); } },
        { "commit retaining", [&] { db.commitRetaining(); } },
        { "roll back", [&] { db.rollback(); } },
        { "wait for a commit", [&] { db.waitForCommitEnd({ 1, 1 }, 1); } },
        { "connect", [&] { db.connect(other); } },
        { "disconnect", [&] { db.disconnect(); } },
        { "drop the database", [&] { db.dropDatabase(); } },
        { "set the call bound", [&] { db.setCallTimeout(1); } },
        { "a second call aside",
            [&] { t6::fb::CallAside(db, [&](t6::fb::CallAsideRecord&) { ++secondCalls; }, {}); } },
    };
    bool stillConnected = false;
    t6::fb::CallAside(
        db,
        [&](t6::fb::CallAsideRecord&) {
            db.commitRetaining();
            const QDeadlineTimer bound(120000);
            while (!tried && !bound.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Still the call's: it goes on using the connection.
            db.execute("insert into T (ID) values (4)");
            db.commitRetaining();
        },
        [&](const t6::fb::CallAsideRecord&) {
            if (tried)
                return;
            for (const auto& [what, use] : uses) {
                SCOPED_TRACE(what);
                try {
                    use();
                    ADD_FAILURE() << "used from a second thread";
                } catch (const DatabaseError& e) {
                    EXPECT_TRUE(t6::fb::IsInUseAside(e)) << e.text().toStdString();
                    EXPECT_EQ(e.kind(), DatabaseError::Kind::Other);
                }
            }
            tried = true;
            // Released and looked at once the call has ended.
            cursor.reset();
            stillConnected = db.isConnected() && db.inTransaction();
        });
    EXPECT_TRUE(tried);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_TRUE(stillConnected);
    EXPECT_EQ(lostCalls, 0);

    // Only the call's rows are there, and the connection serves this
    // thread again.
    insert->execute({ 5 });
    db.commit();
    Database reader;
    reader.connect(connection);
    QStringList ids;
    for (const QVariantList& r : reader.query("select ID from T order by ID").rows)
        ids << r.at(0).toString();
    EXPECT_EQ(ids.join(','), "1,2,3,4,5");
}

// A call that the server works on past the bound (it answers, only late)
// is cut off there: a lost connection for want of an answer, never a
// database shut down for maintenance.
TEST_F(FirebirdServerTest, ALongCallCutOffAtItsBoundIsNoShutDownDatabase)
{
    {
        Database db;
        db.create(connection);
    }
    Database db;
    db.connect(Bounded(kBound));
    db.setCallTimeout(kStoppedBound);
    try {
        // Far more rows than the server counts within the bound.
        db.queryValue("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d, RDB$TYPES e");
        ADD_FAILURE() << "the call ended within its bound";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost) << e.text().toStdString();
        EXPECT_TRUE(e.noAnswer()) << e.text().toStdString();
        EXPECT_FALSE(t6::fb::IsShutDown(e)) << e.text().toStdString();
    }
    EXPECT_EQ(lostCalls, 1);
    db.close();
}

// A server that ends (or restarts) while a call runs ends its attachments
// and says "connection shutdown" (isc_att_shutdown) of them: the connection
// is lost, and no database was shut down. The server ends once the call is
// seen running in its monitoring tables.
TEST_F(FirebirdServerTest, ACallCutOffByTheServersEndIsALostConnectionNoShutDownDatabase)
{
    {
        Database db;
        db.create(connection);
    }
    std::optional<DatabaseError> failed;
    std::thread worker([&] {
        Database db;
        try {
            db.connect(connection);
            db.queryValue("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d, RDB$TYPES e");
        } catch (const DatabaseError& e) {
            failed = e;
        }
        db.close();
    });
    bool running = false;
    {
        Database look;
        look.connect(connection);
        const QDeadlineTimer limit(120000);
        while (!running && !failed && !limit.hasExpired()) {
            running = look.queryValue("select count(*) from MON$STATEMENTS where MON$STATE = 1 "
                                      "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                          .toInt()
                > 0;
            look.rollback();
            QThread::msleep(50);
        }
        look.close();
    }
    server->stop();
    worker.join();
    ASSERT_TRUE(running);
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->has(isc_att_shutdown)) << failed->text().toStdString();
    EXPECT_EQ(failed->kind(), DatabaseError::Kind::ConnectionLost) << failed->text().toStdString();
    EXPECT_FALSE(t6::fb::IsShutDown(*failed)) << failed->text().toStdString();
    EXPECT_GE(lostCalls, 1);
}

TEST_F(FirebirdServerTest, ConnectBoundSaysTheServerDidNotAnswerInTime)
{
    {
        Database db;
        db.create(connection);
    }
    server->pause();
    Database db;
    try {
        ConnectionParams quick = connection;
        quick.connectTimeoutSeconds = 1;
        db.connect(quick);
        ADD_FAILURE() << "a connect to a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_TRUE(e.text().startsWith(t6::fb::ServerUnreachableText() + " " + t6::fb::NoConnectAnswerText(1) + "\n"))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("1 Sekunde ")) << "one, not \"1 Sekunden\"";
        EXPECT_FALSE(e.text().contains(connection.password));
        // A connect cut off is a server that does not answer, whatever
        // the engine's words of the cut-off attachment.
        EXPECT_TRUE(e.noAnswer());
        EXPECT_FALSE(t6::fb::IsShutDown(e));

    }
    EXPECT_EQ(lostCalls, 0);
}

// A connect bound of 0 is the client's own bound, ConnectionTimeout of its
// firebird.conf (here 2 seconds in a root of the child's own): the connect
// to a server that does not answer ends there and says so.
TEST_F(FirebirdServerTest, ConnectBoundZeroIsTheClientsConnectionTimeout)
{
    {
        Database db;
        db.create(connection);
    }
    const QString root = t6test::MakeEngineRoot(tmp.file("wurzel"), "ConnectionTimeout = 2\n", {});
    server->pause();
    t6::ChildProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", root);
    env.insert("T6_PASSWORD", connection.password);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(T6_ENGINE_CHILD), { "connect", connection.database, connection.user });
    // Far more than the bound: a busy machine may start the child slowly.
    ASSERT_TRUE(child.waitForFinished(170000));
    server->resume();
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("failed\n" + t6::fb::ServerUnreachableText() + " " + t6::fb::NoConnectAnswerText(2)))
        << out.toStdString() << child.readAllStandardError().toStdString();
}

// A backup through the server whose server stops answering ends at the
// bound with the state of the database; no part of the file is left, and
// the program-wide handler is not called. The same run cancelled from its
// poll ends as cancelled, likewise clean.
TEST_F(FirebirdServerTest, BackupThroughTheServerEndsAtTheBoundOrWhenCancelled)
{
    CreateFilled();
    const QString local = tmp.file("Tremora.gbk");
    try {
        t6::fb::BackupDatabaseToLocalFile(Bounded(kBound), local, OnceWritten(local, [&] {
            server->pause();
            return true;
        }));
        ADD_FAILURE() << "a backup from a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        ExpectMentions(e.text(), { t6::fb::NoAnswerText(kBound), "ist unverändert" });
    }
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(lostCalls, 0);
    server->resume();

    try {
        t6::fb::BackupDatabaseToLocalFile(connection, local, OnPoll(3, [] { return false; }));
        ADD_FAILURE() << "a cancelled backup reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Cancelled);
        ExpectMentions(e.text(), { "abgebrochen", "ist unverändert" });
    }
    EXPECT_FALSE(QFileInfo::exists(local));

    // Stopped, then cancelled: the poll goes on while the call waits for
    // the server (a window keeps painting), and the cancel ends the run
    // long before the call bound would have.
    int whileStopped = 0;
    QElapsedTimer sinceCancel;
    const int callBound = 120;
    try {
        bool paused = false;
        t6::fb::BackupDatabaseToLocalFile(Bounded(callBound), local, [&] {
            if (!paused && QFileInfo(local).size() > 0) {
                server->pause();
                paused = true;
                return true;
            }
            if (!paused)
                return true;
            if (++whileStopped == 5)
                sinceCancel.start();
            return whileStopped < 5;
        });
        ADD_FAILURE() << "a cancelled backup from a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Cancelled);
        ExpectMentions(e.text(), { "abgebrochen", "ist unverändert" });
    }
    ASSERT_TRUE(sinceCancel.isValid()) << "the poll stood still while the server was stopped";
    EXPECT_LT(sinceCancel.elapsed(), callBound * 1000);
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(lostCalls, 0);
    server->resume();

    t6::fb::BackupDatabaseToLocalFile(connection, local);
    EXPECT_GT(QFileInfo(local).size(), 300 * 8192);
}

// A restore through the server: cancelled, the service gets the end of its
// input and what it restored is removed when the call returns; a server
// that stops answering ends the run at the bound, and the text says that
// what it left is not to be used.
TEST_F(FirebirdServerTest, RestoreThroughTheServerEndsAtTheBoundOrWhenCancelledAndLeavesNoDatabase)
{
    CreateFilled();
    const QString local = tmp.file("Tremora.gbk");
    t6::fb::BackupDatabaseToLocalFile(connection, local);
    const qint64 half = QFileInfo(local).size() / 2;
    // A long bound for the cancelled run (a busy server may be slow to
    // answer and to remove what it restored); the stopped run gets the
    // bound under test.
    ConnectionParams target = server->params(tmp.file("Neu.gdb"));
    target.callTimeoutSeconds = 120;
    target.connectTimeoutSeconds = 120;

    try {
        t6::fb::RestoreDatabaseFromLocalFile(target, local, {}, OnceRead(local, half, [] { return false; }));
        ADD_FAILURE() << "a cancelled restore reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Cancelled);
        ExpectMentions(e.text(), { "abgebrochen", "nicht wiederhergestellt", "ist entfernt", local });
    }
    EXPECT_FALSE(QFileInfo::exists(target.pathOnServer()));

    target.callTimeoutSeconds = kBound;
    try {
        t6::fb::RestoreDatabaseFromLocalFile(target, local, {}, OnceRead(local, half, [&] {
            server->pause();
            return true;
        }));
        ADD_FAILURE() << "a restore on a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        ExpectMentions(e.text(), { t6::fb::NoAnswerText(kBound), "nicht vollständig wiederhergestellt", local });
    }
    EXPECT_EQ(lostCalls, 0);
    server->resume();

    // The server serves on (what the stopped run left stays its own until
    // its service gives up).
    ConnectionParams again = server->params(tmp.file("Wieder.gdb"));
    again.connectTimeoutSeconds = 120;
    again.callTimeoutSeconds = 120;
    t6::fb::RestoreDatabaseFromLocalFile(again, local);
    Database db;
    db.connect(again);
    EXPECT_EQ(db.queryValue("select count(*) from T").toInt(), 300);
}

} // namespace
