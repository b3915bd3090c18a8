// A change whose answer is lost on the way back from the server: the commit
// reached the server and was done there, but the workstation heard nothing
// within its call bound and took the connection for lost. The writer looks
// again once connected and says what it found; nothing is stored twice.
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <optional>

#include <qpa/qwindowsysteminterface.h>

#include "core/data/lost_answer.h"
#include "core/data/server_wait_window.h"
#include "core/patients/patient_record.h"
#include "core/records/acquisition_state.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/transfer/backup_windows.h"
#include "core/transfer/exchange.h"
#include "recorded_row.h"
#include "server_fixture.h"
#include "tcp_proxy.h"
#include "ui_timportieren_form.h"

namespace {

using t6::TDM1;
using t6test::ServerTest;

// The call bound around the step tested: long enough for any answer of a
// server that answers, short enough to wait for once.
constexpr int kShortBound = 3;

// While it lives, the answer of the server's `nth` commit is held back
// until the short call bound ends the call, as a network that drops it
// would; the server has done the commit.
class LostCommitAnswer {
public:
    explicit LostCommitAnswer(TDM1& dm, int nth = 1)
    {
        dm.IBDatabase1.setCallTimeout(kShortBound);
        previous_ = t6::fb::HoldCommitAnswers([this, nth] { return ++commits_ == nth; });
    }
    ~LostCommitAnswer() { t6::fb::HoldCommitAnswers(previous_); }
    int commits() const { return commits_; }

private:
    std::function<bool()> previous_;
    int commits_ = 0;
};

// While it lives, dm's next commit is held on its way to the server by
// `network` until Release (or until it goes): the workstation's short
// call bound gives up on the commit, while on the server the transaction
// is still open and the commit is done once it arrives.
class HeldCommit {
public:
    HeldCommit(TDM1& dm, t6test::TcpProxy& network, int bound = kShortBound)
        : network_(network)
    {
        dm.IBDatabase1.setCallTimeout(bound);
        previous_ = t6::fb::BeforeCommits([this] {
            if (!std::exchange(holding_, true))
                network_.HoldNext();
        });
    }
    ~HeldCommit()
    {
        t6::fb::BeforeCommits(previous_);
        network_.Release();
    }
    void Release() { network_.Release(); }

private:
    t6test::TcpProxy& network_;
    std::function<void()> previous_;
    bool holding_ = false;
};

// While it lives, each look that finds the held commit still running on
// the server is counted (on the thread that looks), and the `nth` one lets
// the commit through; the looks are 200 ms apart.
class ReleaseAtLook {
public:
    explicit ReleaseAtLook(HeldCommit& held, int nth = 1)
    {
        previous_ = t6::fb::WatchRunningCommits([this, &held, nth] {
            if (++looks_ == nth)
                held.Release();
        });
    }
    ~ReleaseAtLook() { t6::fb::WatchRunningCommits(previous_); }
    int looks() const { return looks_; }

private:
    std::function<void()> previous_;
    std::atomic<int> looks_ { 0 };
};

// The program's way of showing the data module's wait for the server.
class ShowsTheWait : public t6::DataModuleEvents {
public:
    std::unique_ptr<t6::ServerWait> ServerWaitBegins() override { return std::make_unique<t6::ServerWaitShown>(); }
};

// Watches the window thread's event loop with a timer of 50 ms from its
// start to End(): the longest pause between two turns, and while a wait
// window is the program's modal window, the texts it showed (each once, in
// order) and how many turns saw it. `whileShown` runs at each turn that
// sees the window, with how long it has shown.
class WaitWindowWatch {
public:
    explicit WaitWindowWatch(std::function<void(qint64 shownMs)> whileShown = {})
        : whileShown_(std::move(whileShown))
    {
        ticker_.setInterval(50);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { Turn(); });
        ticker_.start();
        sinceTurn_.start();
    }

    // After the wait: the pause since the last turn counts too.
    void End()
    {
        ticker_.stop();
        longestGap = qMax(longestGap, sinceTurn_.elapsed());
    }

    QStringList texts;
    int turnsShown = 0;
    qint64 longestGap = 0;

private:
    void Turn()
    {
        longestGap = qMax(longestGap, sinceTurn_.restart());
        auto* wait = qobject_cast<t6::TServerWait*>(QApplication::activeModalWidget());
        if (!wait || !wait->isVisible())
            return;
        if (turnsShown++ == 0)
            shown_.start();
        const QString text = wait->findChild<QLabel*>("Label1")->text();
        if (texts.isEmpty() || texts.last() != text)
            texts.append(text);
        if (whileShown_)
            whileShown_(shown_.elapsed());
    }

    std::function<void(qint64)> whileShown_;
    QTimer ticker_;
    QElapsedTimer sinceTurn_;
    QElapsedTimer shown_;
};

// The server tests with the workstations' connections through a TcpProxy.
class ServerBehindProxy : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        network = std::make_unique<t6test::TcpProxy>(server->port());
        connection.database.replace(
            QStringLiteral("/%1:").arg(server->port()), QStringLiteral("/%1:").arg(network->port()));
    }

    // Starts dm showing its waits for the server as the program does.
    ::testing::AssertionResult StartShowingTheWait(TDM1& dm)
    {
        dm.SetEvents(&waits_);
        return Start(dm);
    }

    std::unique_ptr<t6test::TcpProxy> network;

private:
    ShowsTheWait waits_;
};

// A patient saved in the cases below: a new one (counter 0) or a change.
struct PatientCase {
    const char* what;
    int counter;
    const char* name;
};

// Opens the case's patient for writing with its name.
void OpenPatient(TDM1& dm, const PatientCase& c)
{
    if (c.counter) {
        ASSERT_TRUE(dm.Patienten.locate("COUNTER", c.counter));
        dm.Patienten.edit();
    } else {
        dm.Patienten.append();
    }
    dm.Patienten.setField("NAME", c.name);
}

// The import window with an archive of `patients` exported and read in.
class ImportWindow {
public:
    ImportWindow(TDM1& dm, const QString& archive, const std::vector<std::int32_t>& patients)
        : windows_(
            dm, state_, nullptr, [] { return false; }, [] {})
        , w(*windows_.Importieren)
        , list(*w.ui().ListView1)
    {
        t6::RunExport(dm, windows_.dm2, patients, archive);
        w.show();
        w.ui().LMDFileOpenEdit1->setText(archive);
    }
    ~ImportWindow() { w.hide(); }

private:
    t6::AcquisitionState state_;
    t6::BackupWindows windows_;

public:
    t6::TImportieren_Form& w;
    QTreeWidget& list;
};

int Count(TDM1& dm, const QString& sql, const QVariantList& params = {})
{
    return dm.IBDatabase1.queryValue(sql, params).toInt();
}

// A measurement save whose commit answer is lost is found stored: the save
// counts as done (its counter is the stored row's), one information says
// so, and nothing is kept for a later save. One that broke before its
// commit is found not stored: its error says so and asks for the save
// again, which stores it once.
TEST_F(ServerTest, AMeasurementSaveIsLookedAtAgainAfterItsConnectionBroke)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Messer");
    const QString countRows = "select count(*) from MESSUNGEN where PATIENT = ?";

    t6::RowWriteResult saved;
    {
        LostCommitAnswer lost(dm);
        saved = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(patient), QStringLiteral("Stavolin 515"));
        EXPECT_GE(lost.commits(), 1);
    }
    EXPECT_TRUE(saved.Ok) << saved.Error.toStdString();
    EXPECT_EQ(Count(dm, countRows, { patient }), 1);
    EXPECT_EQ(Count(dm, "select max(COUNTER) from MESSUNGEN"), saved.Counter);
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString told = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information);
    EXPECT_TRUE(told.startsWith(t6::ReconnectedText())) << told.toStdString();
    EXPECT_TRUE(told.contains("vollständig gespeichert")) << told.toStdString();
    EXPECT_FALSE(told.contains("nicht gespeichert")) << told.toStdString();
    EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
    messages.messages.clear();

    // The server restarts before the next save reaches it.
    server->stop();
    ASSERT_TRUE(server->start()) << server->log().toStdString();
    const t6::MeasurementRow second = t6test::RecordedRow(patient);
    const t6::RowWriteResult failed = t6::WriteMeasurementRowSafely(dm, second, std::nullopt);
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Error.startsWith(t6::ReconnectedText())) << failed.Error.toStdString();
    EXPECT_TRUE(failed.Error.contains("Die Messung wurde nicht gespeichert. Speichern Sie sie bitte erneut."))
        << failed.Error.toStdString();
    EXPECT_TRUE(failed.Error.contains("aufbewahrt")) << failed.Error.toStdString();
    EXPECT_TRUE(messages.messages.empty()) << "the window shows the one error";
    EXPECT_EQ(Count(dm, countRows, { patient }), 1);

    const t6::RowWriteResult again = t6::WriteMeasurementRowSafely(dm, second, std::nullopt);
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(Count(dm, countRows, { patient }), 2);
    EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
}

// A patient saved (new, or changed) whose commit answer is lost is found
// stored with what was written; one whose connection broke before the
// commit is found not stored and open for writing again with the values
// entered, and the next save stores it once.
TEST_F(ServerTest, APatientSaveIsLookedAtAgainAfterItsConnectionBroke)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int changed = AddPatient(dm, "Vorher");
    const PatientCase cases[] = { { "new", 0, "Neu" }, { "changed", changed, "Nachher" } };
    for (const PatientCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenPatient(dm, c));
        dm.Patienten.setField("GROESSE", 181);
        QString message;
        {
            LostCommitAnswer lost(dm);
            EXPECT_TRUE(t6::SavePatientRow(dm, &message)) << message.toStdString();
            EXPECT_EQ(lost.commits(), 1);
        }
        EXPECT_TRUE(message.startsWith(t6::ReconnectedText())) << message.toStdString();
        EXPECT_TRUE(message.contains("Der Patient ist gespeichert")) << message.toStdString();
        EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = ? and GROESSE = 181", { c.name }), 1);
        EXPECT_EQ(dm.Patienten.state(), t6::Dataset::State::Browse);
        EXPECT_EQ(dm.Patienten.field("NAME").toString(), c.name);
    }
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN"), 2);

    dm.Patienten.append();
    dm.Patienten.setField("NAME", "Zweiter");
    server->stop();
    ASSERT_TRUE(server->start()) << server->log().toStdString();
    QString message;
    EXPECT_FALSE(t6::SavePatientRow(dm, &message));
    EXPECT_TRUE(message.contains("Der Patient wurde nicht gespeichert")) << message.toStdString();
    ASSERT_EQ(dm.Patienten.state(), t6::Dataset::State::Insert);
    EXPECT_EQ(dm.Patienten.field("NAME").toString(), "Zweiter");
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Zweiter'"), 0);
    EXPECT_TRUE(t6::SavePatientRow(dm, &message)) << message.toStdString();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Zweiter'"), 1);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
}

// The import through its window, when the answer to the commit of its
// first patient is lost: with that patient the only one chosen, the import
// is found complete and one information says so (and not to repeat it);
// with a second one chosen, it is found to have taken the first, and one
// error names the patient not taken. Each patient is there once with all
// its measurements.
TEST_F(ServerTest, AnImportWhoseCommitAnswerIsLostSaysWhatItTookInOneMessage)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    constexpr int kMeasurements = 40;
    const int first = AddPatient(dm, "Erste");
    const int second = AddPatient(dm, "Zweite");
    for (int i = 0; i < kMeasurements; ++i)
        t6test::SavePatternRow(dm, first, { "I", i, 2000 });
    t6test::SavePatternRow(dm, second, { "J", 0, 2000 });

    ImportWindow import(dm, tmp.file("tausch.exp"), { first, second });
    t6::TImportieren_Form& w = import.w;
    QTreeWidget& list = import.list;
    ASSERT_TRUE(w.HasArchive());
    ASSERT_EQ(list.topLevelItemCount(), 2);
    ASSERT_EQ(list.topLevelItem(0)->text(0).trimmed(), "Erste");

    struct Case {
        const char* what;
        bool both;
        t6::MessageKind kind;
        const char* said;
        int erste; // rows named "Erste" afterwards
        int zweite;
    };
    const Case cases[] = {
        { "only the first chosen", false, t6::MessageKind::Information,
            "In der Datenbank nachgesehen: Der Import ist vollständig. Wiederholen Sie ihn nicht", 2, 1 },
        { "both chosen", true, t6::MessageKind::Error,
            "In der Datenbank nachgesehen: Der Import ist unvollständig. Übernommen sind 1 der 2 ausgewählten "
            "Patienten mit 40 Messungen; nicht übernommen: Zweite.",
            3, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        list.topLevelItem(0)->setCheckState(0, Qt::Checked);
        list.topLevelItem(1)->setCheckState(0, c.both ? Qt::Checked : Qt::Unchecked);
        {
            LostCommitAnswer lost(dm);
            w.rkGlassButton1Click();
            EXPECT_EQ(lost.commits(), 1);
        }
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString told = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].kind, c.kind) << told.toStdString();
        EXPECT_TRUE(told.startsWith(t6::ReconnectedText())) << told.toStdString();
        EXPECT_TRUE(told.contains(c.said)) << told.toStdString();
        EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Erste'"), c.erste);
        EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Zweite'"), c.zweite);
        // Every copy of the first patient holds all its measurements.
        EXPECT_EQ(Count(dm,
                      "select count(*) from MESSUNGEN m join PATIENTEN p on p.COUNTER = m.PATIENT "
                      "where p.NAME = 'Erste'"),
            c.erste * kMeasurements);
    }
}

// The whole program, its answers lost after the server stored the row: a
// measurement saved from a window is found stored and said so in the one
// message; a change whose writer does not look is not called "not saved"
// but to be looked at before it is repeated. Each row is there once.
TEST_F(ServerTest, TheProgramSaysALostAnswerOnceAndAsFound)
{
    const int patient = StoredPatient("Messer");
    ASSERT_GT(patient, 0);
    const auto child = StartWorkstation({ QString::number(patient), "commands" });
    QByteArray out;
    ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();

    child->write("lose-answer\n");
    ASSERT_TRUE(WaitFor(*child, "HOLDING", &out)) << out.constData();
    child->write("save\n");
    ASSERT_TRUE(WaitFor(*child, "saved ", &out)) << out.constData();
    QStringList shown = Messages(out);
    ASSERT_EQ(shown.size(), 1) << out.constData();
    EXPECT_TRUE(shown[0].startsWith("MESSAGE " + t6::ReconnectedText())) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("vollständig gespeichert")) << shown[0].toStdString();

    child->write("lose-answer\n");
    ASSERT_TRUE(WaitFor(*child, "HOLDING", &out, 2)) << out.constData();
    child->write("save-pattern\n");
    ASSERT_TRUE(WaitFor(*child, "MESSAGE ", &out, 2)) << out.constData();
    shown = Messages(out);
    ASSERT_EQ(shown.size(), 2) << out.constData();
    EXPECT_TRUE(shown[1].contains("wiederhergestellt")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("kann gespeichert sein. Sehen Sie bitte nach")) << shown[1].toStdString();
    EXPECT_FALSE(shown[1].contains("nicht gespeichert")) << shown[1].toStdString();

    child->write("quit\n");
    ASSERT_TRUE(child->waitForFinished(t6test::kLongestWait));
    out += child->readAllStandardOutput();
    EXPECT_EQ(child->exitCode(), 0) << out.constData();
    EXPECT_EQ(Messages(out).size(), 2) << out.constData();
    EXPECT_TRUE(QDir(tmp.path() + "/child/Kessmar/Tremora/Ungespeichert").entryList(QDir::Files).isEmpty());
    TDM1 again;
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(Count(again, "select count(*) from MESSUNGEN where PATIENT = ?", { patient }), 2);
}

// The server still runs the commit whose answer the workstation gave up
// on: the look waits until it has ended and then finds the change stored,
// for a measurement save and for a patient save (new and changed). Each is
// there once, and the one message says so.
TEST_F(ServerBehindProxy, TheLookAfterALostAnswerWaitsForTheSlowCommitToEnd)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Langsam");
    {
        HeldCommit held(dm, *network);
        ReleaseAtLook release(held);
        const t6::RowWriteResult saved
            = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(patient), QStringLiteral("Stavolin 515"));
        EXPECT_GE(release.looks(), 1) << "the commit had ended before the look";
        EXPECT_TRUE(saved.Ok) << saved.Error.toStdString();
        EXPECT_EQ(Count(dm, "select count(*) from MESSUNGEN where PATIENT = ?", { patient }), 1);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].text.contains("vollständig gespeichert"))
            << messages.messages[0].text.toStdString();
        EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
    }
    const PatientCase cases[] = { { "new", 0, "Neu" }, { "changed", patient, "Geändert" } };
    for (const PatientCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenPatient(dm, c));
        HeldCommit held(dm, *network);
        ReleaseAtLook release(held);
        QString message;
        EXPECT_TRUE(t6::SavePatientRow(dm, &message)) << message.toStdString();
        EXPECT_GE(release.looks(), 1) << "the commit had ended before the look";
        EXPECT_TRUE(message.contains("Der Patient ist gespeichert")) << message.toStdString();
        EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = ?", { c.name }), 1);
    }
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN"), 2);
}

// A save whose commit the server holds for seconds: the window thread
// keeps turning its event loop throughout, and once the answer is overdue
// the program's modal wait window says what it waits for, with the call
// bound. A commit answered within the bound (5 s) is stored, and nothing is
// said; one whose answer the bound (3 s) gives up on is waited for after
// the reconnect, found stored and said so, as without the window. Each row
// is there once, and the window is gone afterwards.
TEST_F(ServerBehindProxy, ASaveWhoseCommitTheServerHoldsKeepsTheWindowThreadTurning)
{
    TDM1 dm;
    ASSERT_TRUE(StartShowingTheWait(dm));
    const int patient = AddPatient(dm, "Geduld");
    // Answered late: at 2.5 s, well within the bound; lost: the bound
    // gives up on it.
    constexpr int kAnsweredBound = 5;
    const QString commitText = "Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht "
                               "bestätigt. Tremora 6 wartet höchstens %1 Sekunden auf seine Antwort.";
    struct Case {
        const char* what;
        bool measurement; // else a new patient
        bool answerLost; // else the server answers while the window shows
    };
    const Case cases[] = {
        { "measurement answered late", true, false },
        { "patient answered late", false, false },
        { "measurement whose answer is lost", true, true },
        { "patient whose answer is lost", false, true },
    };
    int measurements = 0;
    int patients = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        const std::string name = "Neu " + std::to_string(++patients);
        if (!c.measurement)
            ASSERT_NO_FATAL_FAILURE(OpenPatient(dm, { c.what, 0, name.c_str() }));
        const int bound = c.answerLost ? kShortBound : kAnsweredBound;
        HeldCommit held(dm, *network, bound);
        // Answered after two seconds of the window; lost: after about a
        // second of looks once connected again.
        std::optional<ReleaseAtLook> release;
        if (c.answerLost)
            release.emplace(held, 5);
        WaitWindowWatch watch([&](qint64 shownMs) {
            if (!c.answerLost && shownMs >= 2000)
                held.Release();
        });
        bool ok = false;
        QString said;
        if (c.measurement) {
            const t6::RowWriteResult saved
                = t6::WriteMeasurementRowSafely(dm, t6test::RecordedRow(patient), QStringLiteral("Stavolin 515"));
            ok = saved.Ok;
            said = saved.Error;
            measurements += saved.Ok ? 1 : 0;
        } else {
            ok = t6::SavePatientRow(dm, &said);
        }
        watch.End();
        std::printf("%s: wait window seen at %d turns, longest gap %lld ms\n", c.what, watch.turnsShown,
            watch.longestGap);
        EXPECT_TRUE(ok) << said.toStdString();
        EXPECT_LT(watch.longestGap, 2000);
        EXPECT_GE(watch.turnsShown, 2);
        ASSERT_FALSE(watch.texts.isEmpty());
        EXPECT_EQ(watch.texts.first().toStdString(), commitText.arg(bound).toStdString());
        if (c.answerLost)
            EXPECT_EQ(watch.texts.last().toStdString(), t6::TDM1::LostCommitWaitText().toStdString());
        else
            EXPECT_EQ(watch.texts.size(), 1) << watch.texts.join("\n").toStdString();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<t6::TServerWait*>(w), nullptr) << "the wait window stays";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        if (c.measurement) {
            EXPECT_EQ(Count(dm, "select count(*) from MESSUNGEN where PATIENT = ?", { patient }), measurements);
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            ASSERT_EQ(messages.messages.size(), c.answerLost ? 1u : 0u);
            if (c.answerLost)
                EXPECT_TRUE(messages.messages[0].text.contains("vollständig gespeichert"))
                    << messages.messages[0].text.toStdString();
        } else {
            EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = ?", { QString::fromStdString(name) }), 1);
            EXPECT_EQ(said.contains("Der Patient ist gespeichert"), c.answerLost) << said.toStdString();
            EXPECT_TRUE(messages.messages.empty());
        }
        EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
    }
    EXPECT_EQ(measurements, 2);
}

// While a commit waits aside for the server, the window thread's events go
// on, and what one of them starts is kept off the connection: a save (as
// the command socket of the test program delivers one) is refused at its
// first use, before anything of it reaches the server, and so is a second
// commit aside; work deferred until no call runs aside runs once the
// commit has ended, and may use the connection then. The commit itself is
// stored, the refused save not at all.
TEST_F(ServerBehindProxy, WhatAnEventStartsDuringACallAsideNeverReachesTheConnection)
{
    TDM1 dm;
    ASSERT_TRUE(StartShowingTheWait(dm));
    dm.Patienten.append();
    dm.Patienten.setField("NAME", "Erster");
    dm.Patienten.post();

    // Held on its way until the event below has run: the bound is far.
    HeldCommit held(dm, *network, t6test::kCallBound);
    QObject context;
    bool eventRan = false;
    std::optional<bool> deferredWhileCalling;
    int deferredCount = -1;
    QTimer::singleShot(0, &context, [&] {
        eventRan = true;
        EXPECT_TRUE(dm.CallingServer());
        const std::pair<const char*, std::function<void()>> uses[] = {
            { "insert", [&] { dm.IBDatabase1.execute("insert into PATIENTEN (COUNTER, NAME) values (-5, 'Zweiter')"); } },
            { "savepoint", [&] { dm.IBDatabase1.execute("savepoint S1"); } },
            { "new row", [&] { dm.Patienten.append(); } },
            { "second commit aside", [&] { dm.CommitRetaining(); } },
        };
        for (const auto& [what, use] : uses) {
            SCOPED_TRACE(what);
            try {
                use();
                ADD_FAILURE() << "reached the connection during the call aside";
            } catch (const t6::fb::DatabaseError& e) {
                EXPECT_TRUE(t6::fb::IsInUseAside(e)) << e.text().toStdString();
            }
        }
        dm.WhenNotCallingServer(&context, [&] {
            deferredWhileCalling = dm.CallingServer();
            deferredCount = Count(dm, "select count(*) from PATIENTEN where NAME = 'Erster'");
        });
        // Let through after the deferred work's first looks (50 ms apart).
        QTimer::singleShot(300, &context, [&] { held.Release(); });
    });
    dm.CommitRetaining();
    EXPECT_TRUE(eventRan) << "no event ran while the commit waited";
    const QDeadlineTimer deadline(t6test::kLongestWait);
    while (!deferredWhileCalling && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(deferredWhileCalling.has_value()) << "the deferred work never ran";
    EXPECT_FALSE(*deferredWhileCalling) << "the deferred work ran during the call";
    EXPECT_EQ(deferredCount, 1);
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Zweiter'"), 0);
    EXPECT_TRUE(messages.messages.empty());
}

// Queues a click of the left button at the middle of `button`, as the
// window system delivers one: the event loop takes it at its next turn
// that takes the user's input.
void QueueClick(QWidget& button)
{
    QWidget* top = button.window();
    const QPointF local = button.mapTo(top, QPointF(button.rect().center()));
    const QPointF global = top->mapToGlobal(local);
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            top->windowHandle(), local, global, held, Qt::LeftButton, type);
    }
}

// A click on a window behind, made while a commit waits aside for the
// server and before the wait window shows, is held back: its handler
// (which could start database work) does not run while the wait window is
// not there, and once it shows, the click meets the modal window and is
// dropped. A click after the wait reaches the button.
TEST_F(ServerBehindProxy, AClickBeforeTheWaitWindowShowsIsHeldBackAndThenMeetsTheModalWindow)
{
    TDM1 dm;
    ASSERT_TRUE(StartShowingTheWait(dm));

    QWidget behind;
    QPushButton button(QStringLiteral("Speichern"), &behind);
    button.setGeometry(20, 20, 120, 30);
    behind.resize(200, 100);
    behind.show();
    const QDeadlineTimer exposed(t6test::kLongestWait);
    while (!behind.windowHandle()->isExposed() && !exposed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(behind.windowHandle()->isExposed());
    int clicks = 0;
    int clicksDuringTheCall = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (dm.CallingServer())
            ++clicksDuringTheCall;
    });

    // Held on its way until the wait window has shown: the bound is far.
    HeldCommit held(dm, *network, t6test::kCallBound);
    QObject context;
    bool queued = false;
    QTimer::singleShot(0, &context, [&] {
        EXPECT_TRUE(dm.CallingServer());
        QueueClick(button);
        queued = true;
    });
    std::optional<int> clicksWhenShown;
    WaitWindowWatch watch([&](qint64) {
        if (!clicksWhenShown)
            clicksWhenShown = clicks;
        held.Release();
    });
    dm.CommitRetaining();
    watch.End();
    ASSERT_TRUE(queued) << "no event ran while the commit waited";
    ASSERT_TRUE(clicksWhenShown.has_value()) << "no wait window while the server held the commit";
    EXPECT_EQ(*clicksWhenShown, 0) << "the click ran before the wait window showed";
    EXPECT_EQ(clicksDuringTheCall, 0);
    // Whatever input is still queued is delivered now.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0) << "the click held back reached the window behind";

    QueueClick(button);
    const QDeadlineTimer clicked(t6test::kLongestWait);
    while (clicks == 0 && !clicked.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(clicks, 1) << "a click after the wait did not reach the button";
    EXPECT_TRUE(messages.messages.empty());
}

// The import's commit of a patient that the server holds runs aside as a
// save's does: the window thread keeps turning, the wait window says what
// it waits for, and the patient is taken once the server answers.
TEST_F(ServerBehindProxy, AnImportsCommitHeldByTheServerShowsTheWaitWindow)
{
    TDM1 dm;
    ASSERT_TRUE(StartShowingTheWait(dm));
    const int patient = AddPatient(dm, "Geduld");
    ImportWindow import(dm, tmp.file("tausch.exp"), { patient });
    ASSERT_TRUE(import.w.HasArchive());
    ASSERT_EQ(import.list.topLevelItemCount(), 1);
    import.list.topLevelItem(0)->setCheckState(0, Qt::Checked);
    constexpr int kBound = 30;
    HeldCommit held(dm, *network, kBound);
    WaitWindowWatch watch([&](qint64) { held.Release(); });
    import.w.rkGlassButton1Click();
    watch.End();
    EXPECT_LT(watch.longestGap, 2000);
    ASSERT_FALSE(watch.texts.isEmpty()) << "no wait window while the server held the commit";
    EXPECT_EQ(watch.texts.first().toStdString(), TDM1::CommitWaitText(kBound).toStdString());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information) << messages.messages[0].text.toStdString();
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Geduld'"), 2);
}

// An import whose commit ends at the call bound while the server has gone:
// the workstation cannot look at the database again, so the import's box
// names the patients it took, the one whose commit is open and those not
// taken, and only then does the program's handling of the lost connection
// (which may end the program) begin.
TEST_F(ServerTest, AnImportEndedAtTheCallBoundNamesThePatientsItTookBeforeTheProgramHandlesTheLoss)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int first = AddPatient(dm, "Erste");
    const int second = AddPatient(dm, "Zweite");
    const int third = AddPatient(dm, "Dritte");
    ImportWindow import(dm, tmp.file("tausch.exp"), { first, second, third });
    ASSERT_TRUE(import.w.HasArchive());
    ASSERT_EQ(import.list.topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        import.list.topLevelItem(i)->setCheckState(0, Qt::Checked);

    std::vector<size_t> boxesBeforeHandling;
    const t6::fb::ConnectionLostHandlerScope programs(
        [&](bool) { boxesBeforeHandling.push_back(messages.messages.size()); });
    // The server confirms the second patient's commit and is gone before
    // its answer arrives: the bound ends the call.
    dm.IBDatabase1.setCallTimeout(kShortBound);
    int commits = 0;
    const auto previous = t6::fb::HoldCommitAnswers([&] {
        if (++commits != 2)
            return false;
        server->stop();
        return true;
    });
    import.w.rkGlassButton1Click();
    t6::fb::HoldCommitAnswers(previous);

    ASSERT_EQ(messages.messages.size(), 1u);
    const QString told = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
    // The list is sorted by name: Dritte, Erste, Zweite.
    EXPECT_TRUE(told.contains("Übernommen sind 1 der 3 ausgewählten Patienten: Dritte.")) << told.toStdString();
    EXPECT_TRUE(told.contains("Ob Erste übernommen ist, ist offen")) << told.toStdString();
    EXPECT_TRUE(told.contains("Nicht übernommen: Zweite.")) << told.toStdString();
    EXPECT_TRUE(told.contains("Sehen Sie in der Patientenliste nach")) << told.toStdString();
    ASSERT_EQ(boxesBeforeHandling.size(), 1u) << "the program's handling ran " << boxesBeforeHandling.size() << " times";
    EXPECT_EQ(boxesBeforeHandling[0], 1u) << "the program's handling began before the import's box";
}

// The import whose first patient's commit is still running on the server
// when the workstation gives up on it: the look waits for it, finds the
// first patient taken with all his measurements and names only the second
// as not taken, so that importing that one again stores nobody twice.
TEST_F(ServerBehindProxy, AnImportWaitsForItsSlowCommitBeforeItSaysWhatItTook)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int first = AddPatient(dm, "Erste");
    const int second = AddPatient(dm, "Zweite");
    for (int i = 0; i < 3; ++i)
        t6test::SavePatternRow(dm, first, { "I", i, 2000 });

    ImportWindow import(dm, tmp.file("tausch.exp"), { first, second });
    t6::TImportieren_Form& w = import.w;
    QTreeWidget& list = import.list;
    ASSERT_TRUE(w.HasArchive());
    ASSERT_EQ(list.topLevelItemCount(), 2);
    ASSERT_EQ(list.topLevelItem(0)->text(0).trimmed(), "Erste");
    list.topLevelItem(0)->setCheckState(0, Qt::Checked);
    list.topLevelItem(1)->setCheckState(0, Qt::Checked);
    {
        HeldCommit held(dm, *network);
        ReleaseAtLook release(held);
        w.rkGlassButton1Click();
        EXPECT_GE(release.looks(), 1) << "the commit had ended before the look";
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString told = messages.messages[0].text;
    EXPECT_TRUE(told.contains(
        "In der Datenbank nachgesehen: Der Import ist unvollständig. Übernommen sind 1 der 2 ausgewählten Patienten "
        "mit 3 Messungen; nicht übernommen: Zweite."))
        << told.toStdString();
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Erste'"), 2);
    EXPECT_EQ(Count(dm, "select count(*) from PATIENTEN where NAME = 'Zweite'"), 1);
    EXPECT_EQ(Count(dm,
                  "select count(*) from MESSUNGEN m join PATIENTEN p on p.COUNTER = m.PATIENT where p.NAME = 'Erste'"),
        6);
}

// A commit that the server has not ended when the wait runs out: the save
// is not called "not saved" but open, with what to look at; the
// measurement stays kept. Once the server has ended the commit, saving
// again finds the row and stores it no second time.
TEST_F(ServerBehindProxy, ACommitStillRunningAfterTheWaitIsCalledOpenNeverNotSaved)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Offen");
    auto held = std::make_unique<HeldCommit>(dm, *network);
    const t6::MeasurementRow row = t6test::RecordedRow(patient);
    const t6::RowWriteResult saved = t6::WriteMeasurementRowSafely(dm, row, QStringLiteral("Stavolin 515"));
    EXPECT_FALSE(saved.Ok);
    EXPECT_TRUE(saved.Error.startsWith(t6::ReconnectedText())) << saved.Error.toStdString();
    EXPECT_TRUE(saved.Error.contains(t6::CommitOpenText())) << saved.Error.toStdString();
    EXPECT_TRUE(saved.Error.contains("bevor Sie sie noch einmal speichern")) << saved.Error.toStdString();
    EXPECT_FALSE(saved.Error.contains("nicht gespeichert")) << saved.Error.toStdString();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(QDir(folders.keptDir).entryList(QDir::Files).size(), 1);

    held.reset();
    const QDeadlineTimer deadline(t6test::kLongestWait);
    while (Count(dm, "select count(*) from MESSUNGEN where PATIENT = ?", { patient }) == 0 && !deadline.hasExpired())
        QThread::msleep(100);
    const t6::RowWriteResult again = t6::WriteMeasurementRowSafely(dm, row, QStringLiteral("Stavolin 515"));
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(Count(dm, "select count(*) from MESSUNGEN where PATIENT = ?", { patient }), 1);
    EXPECT_TRUE(QDir(folders.keptDir).entryList(QDir::Files).isEmpty());
}

} // namespace
