// The data module on a real Firebird server ("host:path"), as a practice with
// several workstations runs it.
#include "server_fixture.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "recorded_row.h"

namespace {

using t6::TDM1;
using t6::fb::DatabaseError;
using t6test::MeasurementPattern;
using t6test::SavePatternRow;
using t6test::PeerResult;
using t6test::ServerTest;

TEST_F(ServerTest, PatientOfOneWorkstationIsListedOnTheOtherAfterItsRefresh)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    EXPECT_FALSE(dm.Upgraded());

    const PeerResult added = Peer({ "add-patient", "Größer" });
    ASSERT_EQ(added.exitCode, 0) << added.lines.join('\n').toStdString();
    const int counter = added.lines.value(0).toInt();
    ASSERT_GT(counter, 0);

    EXPECT_FALSE(dm.Patienten.locate("COUNTER", counter)) << "rows of the last read only";
    dm.Patienten.close();
    dm.Patienten.open();
    ASSERT_TRUE(dm.Patienten.locate("COUNTER", counter));
    EXPECT_EQ(dm.Patienten.field("NAME").toString(), QStringLiteral("Größer"));

    AddPatient(dm, QStringLiteral("Jürgens"));
    const PeerResult listed = Peer({ "list-patients" });
    ASSERT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.lines, QStringList({ "Größer", "Jürgens" }));
    EXPECT_TRUE(messages.messages.empty());
}

// The German text leads: it names the login and where login and password
// are set; the engine's English text follows.
TEST_F(ServerTest, LoginRefusedEndsTheStartWithAGermanMessageWithoutThePassword)
{
    connection.password = "falsch-" + connection.password;
    TDM1 dm;
    EXPECT_FALSE(Start(dm));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_FALSE(text.contains(connection.password));
    EXPECT_TRUE(text.startsWith("Der Datenbankserver hat die Anmeldung als \u201Esysdba\u201C abgelehnt"))
        << text.toStdString();
    for (const QString& where : { folders.settingsFile, QString("TREMORA_DB_USER"), QString("TREMORA_DB_PASSWORD") })
        EXPECT_TRUE(text.contains(where)) << where.toStdString();
    const qsizetype english = text.indexOf("user name and password");
    EXPECT_GT(english, text.indexOf("TREMORA_DB_PASSWORD")) << text.toStdString();
    EXPECT_FALSE(text.contains(t6::fb::UnsavedChangeText()));
}

TEST_F(ServerTest, TwoWorkstationsSavingMeasurementsAtOnceStoreEveryRowWhole)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString patient = QString::number(AddPatient(dm, "Messer"));
    constexpr int kRows = 12;
    auto a = StartPeer({ "save-measurements", patient, QString::number(kRows), "200000", "A" });
    auto b = StartPeer({ "save-measurements", patient, QString::number(kRows), "150001", "B" });
    const PeerResult ra = Finish(*a);
    const PeerResult rb = Finish(*b);
    ASSERT_EQ(ra.exitCode, 0) << ra.lines.join('\n').toStdString();
    ASSERT_EQ(rb.exitCode, 0) << rb.lines.join('\n').toStdString();

    const auto seen = WholeMeasurements(dm.IBDatabase1);
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [tag, indexes] : seen)
        EXPECT_EQ(indexes.size(), size_t(kRows)) << tag.toStdString();
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(distinct COUNTER) from MESSUNGEN").toInt(), 2 * kRows);
}

// The workstation that loses an update conflict is told so in German, keeps
// its edits in the dataset and writes nothing over the other's change.
TEST_F(ServerTest, LoserOfAnUpdateConflictKeepsItsEditsAndOverwritesNothing)
{
    struct Case {
        const char* what;
        bool otherBeforeEdit; // the other saves before this one starts editing
        bool otherDeletes;
        QString stored; // NAME in the database afterwards; empty: no row
    };
    const Case cases[] = {
        { "changed while editing", false, false, "Anderer" },
        { "changed after the list was read", true, false, "Anderer" },
        { "deleted while editing", false, true, {} },
    };
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int counter = AddPatient(dm, "Erster");
        const QStringList other = c.otherDeletes ? QStringList { "delete", QString::number(counter) }
                                                 : QStringList { "rename", QString::number(counter), "Anderer" };
        if (c.otherBeforeEdit) {
            ASSERT_EQ(Peer(other).exitCode, 0);
        }
        ASSERT_TRUE(dm.Patienten.locate("COUNTER", counter));
        dm.Patienten.edit();
        dm.Patienten.setField("NAME", "Meiner");
        if (!c.otherBeforeEdit) {
            ASSERT_EQ(Peer(other).exitCode, 0);
        }

        try {
            dm.Patienten.post();
            ADD_FAILURE() << "post wrote over the other workstation's change";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::Conflict);
            EXPECT_EQ(e.text(), t6::fb::ConflictText());
        }
        EXPECT_EQ(dm.Patienten.state(), t6::Dataset::State::Edit);
        EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Meiner");
        dm.CommitRetaining();
        EXPECT_EQ(dm.IBDatabase1.queryValue("select NAME from PATIENTEN where COUNTER = ?", { counter }).toString(),
            c.stored);
        dm.Patienten.cancel();
    }

    // After a reload the edit goes through, and saving the same row twice in
    // a row is no conflict with oneself.
    const int counter = AddPatient(dm, "Erster");
    ASSERT_EQ(Peer({ "rename", QString::number(counter), "Anderer" }).exitCode, 0);
    dm.Patienten.close();
    dm.Patienten.open();
    ASSERT_TRUE(dm.Patienten.locate("COUNTER", counter));
    for (const char* name : { "Meiner", "Nochmals" }) {
        dm.Patienten.edit();
        dm.Patienten.setField("NAME", name);
        ASSERT_NO_THROW(dm.Patienten.post());
        dm.CommitRetaining();
    }
    EXPECT_EQ(Peer({ "list-patients" }).lines.filter("Nochmals").size(), 1);
}

// The server goes away while a workstation saves measurements: it says so in
// German, and once the server is back every stored row is whole and nothing
// of the interrupted save is there.
TEST_F(ServerTest, ServerStoppedDuringASaveLeavesNoTornRow)
{
    int patient = 0;
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        patient = AddPatient(dm, "Messer");

        auto saver = StartPeer({ "save-measurements", QString::number(patient), "10000", "300000", "K" });
        // Wait until a few rows are saved, then pull the plug mid-stream.
        QByteArray out;
        const QDeadlineTimer deadline(t6test::kLongestWait);
        while (!out.contains("saved 3") && !deadline.hasExpired() && saver->state() == t6::ChildProcess::Running) {
            saver->waitForReadyRead(100);
            out += saver->readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("saved 3")) << out.constData();
        server->kill();
        const PeerResult r = Finish(*saver);
        EXPECT_EQ(r.exitCode, 3) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(r.lines.filter("ERROR " + t6::fb::ConnectionLostText()).size() == 1)
            << r.lines.join('\n').toStdString();

        // This workstation notices it at its next save.
        try {
            dm.Messungen.append();
            dm.Messungen.setField("PATIENT", patient);
            dm.Messungen.setField("HEADER", QByteArray("verloren"));
            dm.Messungen.post();
            dm.CommitRetaining();
            ADD_FAILURE() << "save on a stopped server reported success";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
            EXPECT_TRUE(e.text().startsWith(t6::fb::ConnectionLostText())) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(connection.password));
        }
        dm.IBDatabase1.close();
    }

    ASSERT_TRUE(server->start()) << server->log().toStdString();
    TDM1 again;
    ASSERT_TRUE(Start(again));
    const auto seen = WholeMeasurements(again.IBDatabase1);
    ASSERT_EQ(seen.size(), 1u);
    const std::set<int>& k = seen.at("K");
    ASSERT_GE(k.size(), 3u);
    EXPECT_EQ(*k.rbegin(), int(k.size()) - 1) << "rows saved in order, none missing in between";
}

// A server that stops answering (SIGSTOP) freezes nobody: a call without an
// answer is ended after its bound and fails as a lost connection, whose text
// speaks of an unsaved change only where one was pending; a start ends after
// the connect timeout. The interrupted save leaves nothing behind.
TEST_F(ServerTest, AServerThatStopsAnsweringEndsCallsAndStartsWithinTheirBounds)
{
    TDM1 writer;
    ASSERT_TRUE(Start(writer));
    const int patient = AddPatient(writer, "Messer");
    SavePatternRow(writer, patient, { "S", 0, 200000 });
    TDM1 reader;
    ASSERT_TRUE(Start(reader));

    // The bound of the calls to the stopped server, each waited for in
    // full: set once nothing but those calls is left, so that the work
    // before keeps the long bound of a busy machine.
    const int kBound = 3;
    writer.IBDatabase1.setCallTimeout(kBound);
    reader.IBDatabase1.setCallTimeout(kBound);
    server->pause();
    try {
        SavePatternRow(writer, patient, { "S", 1, 200000 });
        ADD_FAILURE() << "a save on a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_TRUE(e.text().startsWith(t6::fb::ConnectionLostText())) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(t6::fb::NoAnswerText(kBound))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(t6::fb::UnsavedChangeText())) << e.text().toStdString();
    }
    try {
        reader.Patienten.close();
        reader.Patienten.open();
        ADD_FAILURE() << "a read on a stopped server reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_FALSE(e.text().contains(t6::fb::UnsavedChangeText())) << e.text().toStdString();
    }
    // Waited for in full: the server takes the connection but never answers.
    connection.connectTimeoutSeconds = 2;
    TDM1 late;
    EXPECT_FALSE(Start(late));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.startsWith(t6::fb::ServerUnreachableText()))
        << messages.messages[0].text.toStdString();
    EXPECT_FALSE(messages.messages[0].text.contains(t6::fb::UnsavedChangeText()));
    writer.IBDatabase1.close();
    reader.IBDatabase1.close();

    server->resume();
    connection.connectTimeoutSeconds = t6test::kConnectBound;
    TDM1 again;
    ASSERT_TRUE(Start(again));
    const auto seen = WholeMeasurements(again.IBDatabase1);
    EXPECT_EQ(seen.at("S"), std::set<int>({ 0 }));
}

// The whole program at work when the server goes away in the middle of a
// save: it tells the user once, in German, that the connection broke and
// that it ends, and ends by itself (exit code kExitConnectionLost of
// app/startup.h); the failed save's own error box is not stacked on top.
// Once the server is back, every row it saved is whole and in order.
TEST_F(ServerTest, ProgramEndsWithOneGermanMessageWhenTheServerGoesAwayDuringASave)
{
    const int patient = StoredPatient("Messer");
    ASSERT_GT(patient, 0);
    const auto workstation = StartWorkstation({ QString::number(patient) });
    t6::ChildProcess& child = *workstation;

    QByteArray out;
    const QDeadlineTimer deadline(t6test::kLongestWait);
    while (!out.contains("saved 3") && !deadline.hasExpired() && child.state() == t6::ChildProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("saved 3")) << out.constData();
    server->kill();
    const bool ended = child.waitForFinished(t6test::kLongestWait);
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended) << "the program went on without its database";
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3) << out.constData();
    const QStringList shown = QString::fromUtf8(out).split('\n').filter(QRegularExpression("^MESSAGE "));
    ASSERT_EQ(shown.size(), 1) << out.constData();
    EXPECT_TRUE(shown[0].startsWith("MESSAGE " + t6::fb::ConnectionLostText())) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("Tremora 6 wird beendet")) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(connection.password));
    EXPECT_TRUE(out.contains("ENDED"));

    ASSERT_TRUE(server->start()) << server->log().toStdString();
    TDM1 again;
    ASSERT_TRUE(Start(again));
    const auto seen = WholeMeasurements(again.IBDatabase1);
    ASSERT_EQ(seen.size(), 1u);
    const std::set<int>& c = seen.at("C");
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(*c.rbegin(), int(c.size()) - 1) << "rows saved in order, none missing in between";
}

// A workstation left open while the server restarts goes on: the action
// that meets the broken connection fails, the connection is made again once
// with one message to the user, and the next action works.
TEST_F(ServerTest, AWorkstationReconnectsOnceTheRestartedServerAnswersAgain)
{
    std::unique_ptr<t6::ChildProcess> child;
    QByteArray out;
    ASSERT_NO_FATAL_FAILURE(StartWorkstationAndRestartServer(&child, &out));
    child->write("save\n");
    ASSERT_TRUE(WaitFor(*child, "MESSAGE ", &out)) << out.constData();
    // The measurement whose save met the broken connection stays kept
    // while it lives only in its window, and goes once it is stored.
    const QDir kept(tmp.path() + "/child/Kessmar/Tremora/Ungespeichert");
    EXPECT_EQ(kept.entryList(QDir::Files).size(), 1);
    child->write("save\n");
    ASSERT_TRUE(WaitFor(*child, "saved ", &out, 2)) << out.constData();
    EXPECT_TRUE(kept.entryList(QDir::Files).isEmpty());
    const QString shown = QuitShowingOneMessage(*child, &out);
    EXPECT_TRUE(shown.contains("wiederhergestellt")) << shown.toStdString();
    // Looked at, not assumed: the save broke before it reached the server.
    EXPECT_TRUE(shown.contains("In der Datenbank nachgesehen: Die Messung wurde nicht gespeichert"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("aufbewahrt")) << shown.toStdString();
    TDM1 again;
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(again.IBDatabase1.queryValue("select count(*) from MESSUNGEN").toInt(), 2);
}

// The program ends abruptly after the reconnect, while the measurement
// whose save failed lives only in its window: its kept file is still there,
// and the next start offers it and stores it once.
TEST_F(ServerTest, AMeasurementKeptAtAReconnectOutlivesACrash)
{
    const int patient = StoredPatient("Messer");
    ASSERT_GT(patient, 0);
    const QStringList args { QString::number(patient), "commands" };
    const QDir kept(tmp.path() + "/child/Kessmar/Tremora/Ungespeichert");
    {
        const auto child = StartWorkstation(args);
        QByteArray out;
        ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();
        server->stop();
        ASSERT_TRUE(server->start()) << server->log().toStdString();
        child->write("save\n");
        ASSERT_TRUE(WaitFor(*child, "MESSAGE ", &out)) << out.constData();
        EXPECT_TRUE(out.contains("wiederhergestellt")) << out.constData();
        child->kill();
        child->waitForFinished(30000);
    }
    ASSERT_EQ(kept.entryList(QDir::Files).size(), 1);
    {
        const auto child = StartWorkstation(args);
        QByteArray out;
        ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();
        const QString shown = QuitShowingOneMessage(*child, &out);
        EXPECT_TRUE(shown.contains("Messer")) << shown.toStdString();
    }
    EXPECT_TRUE(kept.entryList(QDir::Files).isEmpty());
    TDM1 again;
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(again.IBDatabase1.queryValue("select count(*) from MESSUNGEN").toInt(), 1);
}

// A measurement kept by a workstation that named its server "localhost" is
// offered when the server is named "127.0.0.1" (same server, same file),
// and not for another database of that server.
TEST_F(ServerTest, AKeptMeasurementIsFoundUnderAnotherSpellingOfItsServer)
{
    ASSERT_TRUE(connection.database.startsWith("localhost/")) << connection.database.toStdString();
    int patient = 0;
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        patient = AddPatient(dm, "Messer");
        const t6::RowWriteResult first
            = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(AddPatient(dm, "Anderer")), std::nullopt);
        ASSERT_TRUE(first.Ok) << first.Error.toStdString();
        // The save meets a server that has gone (and refuses the connect
        // made again to look for its row): the measurement is kept.
        server->kill();
        const t6::RowWriteResult lost = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(patient), std::nullopt);
        EXPECT_FALSE(lost.Ok);
        EXPECT_TRUE(lost.Error.contains("aufbewahrt")) << lost.Error.toStdString();
        dm.IBDatabase1.close();
    }
    ASSERT_TRUE(server->start()) << server->log().toStdString();
    ASSERT_EQ(QDir(folders.keptDir).entryList(QDir::Files).size(), 1);

    t6::fb::ConnectionParams other = server->params(folders.databaseDir + "Andere.gdb");
    t6::CreateCurrentDatabase(other);
    {
        TDM1 elsewhere;
        ASSERT_TRUE(elsewhere.DataModuleCreate(folders, other));
        EXPECT_EQ(t6::OfferKeptMeasurements(elsewhere), 0);
        EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    }
    connection.database.replace(0, connection.database.indexOf('/'), "127.0.0.1");
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    messages.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_EQ(t6::OfferKeptMeasurements(dm), 1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains("Messer")) << messages.messages[0].text.toStdString();
    EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from MESSUNGEN where PATIENT = ?", { patient }).toInt(), 1);
}

// A server that stops answering while a workstation saves a measurement:
// the save is ended after its bound, the program tells the user once that
// it ends and where the measurement is kept (a private file), and ends;
// a start while the server still does not answer ends after the connect
// timeout; once the server answers, the next start offers the measurement
// and stores it for its patient. Nothing of the interrupted save is stored.
TEST_F(ServerTest, AMeasurementWhoseSaveMeetsAStoppedServerIsKeptAndOfferedAtTheNextStart)
{
    const int patient = StoredPatient("Messer");
    ASSERT_GT(patient, 0);
    // The save on the stopped server waits for the call bound (made short
    // once the program runs) and the connect made again after it for the
    // connect bound; the start there for its connect bound, short as well:
    // that program never meets a server that answers. The connect bound of
    // the program that saves is short too: its one connect to the answering
    // server, at its start, is a handshake of milliseconds.
    QProcessEnvironment bound;
    bound.insert("TREMORA_DB_CALL_TIMEOUT", QString::number(t6test::kStoppedServerCallBound));
    QProcessEnvironment stopped = bound;
    stopped.insert("TREMORA_DB_CONNECT_TIMEOUT", "5");
    QProcessEnvironment stoppedAtStart = bound;
    stoppedAtStart.insert("TREMORA_DB_CONNECT_TIMEOUT", "3");
    const QStringList args { QString::number(patient), "commands" };
    const QString kept = tmp.path() + "/child/Kessmar/Tremora/Ungespeichert";
    {
        const auto child = StartWorkstation(args, "child", stopped);
        QByteArray out;
        ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();
        child->write("save\n");
        ASSERT_TRUE(WaitFor(*child, "saved ", &out)) << out.constData();
        child->write("short-bound\n");
        ASSERT_TRUE(WaitFor(*child, "SHORT-BOUND", &out)) << out.constData();
        server->pause();
        child->write("save\n");
        const bool ended = child->waitForFinished(t6test::kLongestWait);
        if (!ended)
            child->kill();
        ASSERT_TRUE(ended) << "the program froze on the stopped server";
        out += child->readAllStandardOutput();
        EXPECT_EQ(child->exitCode(), 3) << out.constData();
        const QStringList shown = Messages(out);
        ASSERT_EQ(shown.size(), 1) << out.constData();
        EXPECT_TRUE(shown[0].startsWith("MESSAGE " + t6::fb::ConnectionLostText())) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(t6::fb::UnsavedChangeText())) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("aufbewahrt")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("Tremora 6 wird beendet")) << shown[0].toStdString();
    }
    const QFileInfoList files = QDir(kept).entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFile::Permissions());
    EXPECT_EQ(QFileInfo(kept).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    {
        const auto child = StartWorkstation(args, "child", stoppedAtStart);
        ASSERT_TRUE(child->waitForFinished(t6test::kLongestWait)) << "the start froze on the stopped server";
        const QByteArray out = child->readAllStandardOutput();
        EXPECT_EQ(child->exitCode(), 1) << out.constData();
        const QStringList shown = Messages(out);
        ASSERT_EQ(shown.size(), 1) << out.constData();
        EXPECT_TRUE(shown[0].startsWith("MESSAGE " + t6::fb::ServerUnreachableText())) << shown[0].toStdString();
    }

    server->resume();
    {
        const auto child = StartWorkstation(args, "child", bound);
        QByteArray out;
        ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();
        const QString shown = QuitShowingOneMessage(*child, &out);
        EXPECT_TRUE(shown.contains("Messer")) << shown.toStdString();
    }
    EXPECT_TRUE(QDir(kept).entryList(QDir::Files).isEmpty());
    TDM1 again;
    ASSERT_TRUE(Start(again));
    const t6::fb::ResultSet rows
        = again.IBDatabase1.query("select PATIENT, TYP, DATEN, HEADER, GERAET from MESSUNGEN");
    ASSERT_EQ(rows.rows.size(), 2u);
    for (const auto& row : rows.rows) {
        EXPECT_EQ(row[0].toInt(), patient);
        EXPECT_EQ(row[4].toInt(), 10000) << "the device named by the window";
        EXPECT_TRUE(t6::ReadStoredMeasurement(row[1].toInt(), row[2].toByteArray(), row[3].toByteArray()).ok());
    }
}

// A backup of the server's database lands in a file of this workstation and
// a restore from that file makes the same database on the server again.
TEST_F(ServerTest, BackupThroughTheServerWritesALocalFileThatRestores)
{
    const QString local = tmp.file("sicherung.gbk");
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        AddPatient(dm, "Gesichert");
        int polls = 0;
        dm.BackupTo(local, [&] { ++polls; });
        EXPECT_GT(polls, 0);
    }
    ASSERT_GT(QFileInfo(local).size(), 0);
    EXPECT_EQ(QFileInfo(local).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    const t6::fb::ConnectionParams copy = server->params(folders.databaseDir + "Kopie.gdb");
    t6::fb::RestoreDatabaseFromLocalFile(copy, local);
    t6::fb::Database db;
    db.connect(copy);
    EXPECT_EQ(db.queryValue("select NAME from PATIENTEN").toString(), "Gesichert");
    db.disconnect();

    // Without replace an existing database stays as it is.
    EXPECT_THROW(t6::fb::RestoreDatabaseFromLocalFile(copy, local), DatabaseError);

    // A backup that fails leaves no file behind.
    const QString broken = tmp.file("kaputt.gbk");
    EXPECT_THROW(
        t6::fb::BackupDatabaseToLocalFile(server->params(folders.databaseDir + "Fehlt.gdb"), broken), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(broken));
}

// The test server opens its port on the loopback interface only: from this
// machine's own network addresses it cannot be reached.
TEST_F(ServerTest, ServerIsNotReachableOnTheMachinesNetworkAddresses)
{
    QList<QHostAddress> outside;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && !a.isLinkLocal())
            outside << a;
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no network address but loopback";

    QTcpSocket inside;
    inside.connectToHost(QHostAddress::LocalHost, quint16(server->port()));
    EXPECT_TRUE(inside.waitForConnected(5000)) << "the server is not there at all";
    for (const QHostAddress& a : outside) {
        QTcpSocket s;
        s.connectToHost(a, quint16(server->port()));
        EXPECT_FALSE(s.waitForConnected(3000)) << a.toString().toStdString();
    }
    t6::fb::ConnectionParams fromOutside = connection;
    const QHostAddress first = outside.front();
    const QString host = first.protocol() == QAbstractSocket::IPv6Protocol ? "[" + first.toString() + "]"
                                                                            : first.toString();
    fromOutside.database = QStringLiteral("%1/%2:%3").arg(host).arg(server->port()).arg(connection.pathOnServer());
    t6::fb::Database db;
    EXPECT_THROW(db.connect(fromOutside), DatabaseError);
}

} // namespace
