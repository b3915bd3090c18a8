// Backup and restore of a database on a real Firebird server: the backup
// comes to this workstation and is packed here, a restore is unpacked here
// and sent to the server, and the server's database is never lost on the way.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <optional>
#include <thread>
#include <atomic>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/path_text.h"
#include "core/data/schema.h"
#include "core/transfer/backup_restore.h"
#include "core/transfer/backup_windows.h"
#include "core/transfer/exchange.h"
#include "core/transfer/foreign_check.h"
#include "core/transfer/half_restore.h"
#include "core/transfer/restore_lock.h"
#include "platform/common/left_behind.h"
#include "foreign_archive.h"
#include "lost_handler_probe.h"
#include "marked_shut_down.h"
#include "core/records/acquisition_state.h"
#include "platform/cabinet/cabinet.h"
#include "platform/common/threads.h"
#include "server_fixture.h"
#include "ui_tback_rest.h"
#include "cancel_at_step.h"
#include "ui_texportieren_form.h"
#include "ui_timportieren_form.h"
#include "platform/common/child_process.h"

namespace {

using t6::RunError;
using t6::TDM1;
using t6::fb::DatabaseError;
using t6test::PeerResult;
using t6test::ServerTest;

class ServerBackupTest : public ServerTest {
protected:
    QStringList Names(TDM1& dm)
    {
        QStringList names;
        for (const auto& row : dm.IBDatabase1.query("select NAME from PATIENTEN order by NAME").rows)
            names << row[0].toString();
        return names;
    }
    // The backup windows on `dm`, the restore's archive field set to
    // `archive`.
    struct RestoreWindow {
        RestoreWindow(TDM1& dm, const QString& archive)
            : windows(dm, state, nullptr, [] { return false; }, [] {})
            , w(*windows.BackRest)
        {
            w.ui().LMDFileOpenEdit1->setText(archive);
        }
        t6::AcquisitionState state;
        t6::BackupWindows windows;
        t6::TBack_Rest& w;
    };
    // Files on the server beside the database (the server runs here).
    QString OnServer(const char* name) const { return folders.databaseDir + name; }
    // "Bleibt" backed up into praxis.bkp, then "Auch" added; the archive.
    QString BackupBeforeALaterPatient(TDM1& dm)
    {
        AddPatient(dm, "Bleibt");
        const QString archive = tmp.file("praxis.bkp");
        t6::RunBackup(dm, archive);
        AddPatient(dm, "Auch");
        return archive;
    }
    // The database as "Bleibt" alone backed up into praxis.bkp, through a
    // data module of its own that is closed again; the archive, or empty
    // when the data module did not start.
    QString BackupOfBleibtAlone()
    {
        TDM1 dm;
        const ::testing::AssertionResult started = Start(dm);
        if (!started) {
            ADD_FAILURE() << started.message();
            return {};
        }
        dm.IBDatabase1.execute("delete from PATIENTEN");
        dm.CommitRetaining();
        const QString archive = BackupBeforeALaterPatient(dm);
        dm.IBDatabase1.close();
        return archive;
    }
    // Brings the database online; another data module then finds "Auch"
    // and "Bleibt".
    void ExpectBleibtAndAuchOnceOnline()
    {
        Gfix({ "-online" });
        TDM1 after;
        ASSERT_TRUE(Start(after));
        EXPECT_EQ(Names(after), QStringList({ "Auch", "Bleibt" }));
        after.IBDatabase1.close();
    }
    // The patients "Bleibt" and "Auch" alone, over what a case before left.
    void OnlyBleibtAndAuch(TDM1& dm)
    {
        dm.IBDatabase1.execute("delete from PATIENTEN");
        dm.CommitRetaining();
        AddPatient(dm, "Bleibt");
        AddPatient(dm, "Auch");
    }
    // Patients "Neu00", "Neu01", ... with a measurement of 200 KB each, so
    // that a restore takes many exchanges with the server.
    void AddMeasuredPatients(TDM1& dm, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int patient = AddPatient(dm, QStringLiteral("Neu%1").arg(i, 2, 10, QLatin1Char('0')));
            QByteArray data(200000, '\0');
            for (int b = 0; b < data.size(); ++b)
                data[b] = char((b * 7919 + i * 31) >> 3);
            dm.IBDatabase1.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATEN) values (?, ?, 100, ?)",
                { int(dm.IBDatabase1.generatorNext("MESSUNG_COUNTER")), patient, data });
            dm.CommitRetaining();
        }
    }
    // A message of one story: no work file named, no line said twice (the
    // engine's words come once).
    static void ExpectOneStoryWithoutWorkFiles(const QString& text)
    {
        EXPECT_FALSE(text.contains(".tremora-work-")) << text.toStdString();
        EXPECT_FALSE(text.contains("Tremora_neu.gbk")) << text.toStdString();
        EXPECT_FALSE(text.contains("Kopie.gdb")) << text.toStdString();
        QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        const qsizetype all = lines.size();
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), all) << text.toStdString();
    }
    // The start's text for a database on the server that is shut down or
    // missing without this workstation's marker.
    // The start's box on a database of the server that is shut down or
    // missing, without this workstation's marker: for a shut-down one,
    // bringing it online comes first, and the put-back from the backup
    // before a restore (which discards the work since) only after it.
    void ExpectShutDownText(const t6test::MessageRecorder::Entry& m) const
    {
        EXPECT_EQ(m.kind, t6::MessageKind::Error);
        const bool missing
            = m.text.startsWith(QStringLiteral("Die Datenbank %1 fehlt auf dem Server.").arg(t6::QuotedPath(connection.database)));
        if (!missing) {
            EXPECT_TRUE(m.text.startsWith(
                QStringLiteral("Die Datenbank %1 auf dem Server ist heruntergefahren;").arg(t6::QuotedPath(connection.database))))
                << m.text.toStdString();
            const qsizetype online = m.text.indexOf(QStringLiteral("gfix -online"));
            EXPECT_GE(online, 0) << m.text.toStdString();
            EXPECT_LT(online, m.text.indexOf(QStringLiteral("gbak -rep"))) << m.text.toStdString();
        }
        for (const QString& part : { OnServer("Tremora_bkp.gbk"), QStringLiteral("gbak -rep"),
                 QStringLiteral("Abgebrochene Wiederherstellung") })
            EXPECT_TRUE(m.text.contains(part)) << part.toStdString() << "\n" << m.text.toStdString();
        EXPECT_FALSE(m.text.contains("I/O error")) << m.text.toStdString();
    }
    // The rebuilt database's backup that a running restore sends to the
    // server, in its one work folder; empty when there is not one.
    QString RebuiltBackup() const
    {
        const QStringList work = QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::Dirs | QDir::Hidden);
        return work.size() == 1 ? folders.tempDir + work.front() + "/Tremora_neu.gbk" : QString();
    }
    // Hooks that cut the rebuilt database's backup in half once the server
    // has saved its database, so that the server's replace breaks half-way.
    t6::RunHooks BreakingTheReplace() const
    {
        t6::RunHooks hooks;
        hooks.step = [this](const char* step) {
            if (QByteArray(step) != "saved")
                return;
            ASSERT_FALSE(RebuiltBackup().isEmpty());
            QFile swap(RebuiltBackup());
            ASSERT_TRUE(swap.open(QIODevice::ReadWrite));
            ASSERT_TRUE(swap.resize(swap.size() / 2));
        };
        return hooks;
    }
};

// Through the window, as the user does it: the archive lands on this
// workstation, the restore brings the server's database back to it, a
// second restore works over the first one's leftovers, and the other
// workstations see the restored data.
TEST_F(ServerBackupTest, BackupWindowSavesAndRestoresTheServerDatabaseOnThisWorkstation)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Vorher");
    t6::AcquisitionState state;
    int closed = 0;
    t6::BackupWindows windows(
        dm, state, nullptr, [] { return false; }, [&] { ++closed; });
    t6::TBack_Rest& w = *windows.BackRest;
    auto& ui = w.ui();

    const QString archive = tmp.file("praxis.bkp");
    ui.LMDFileSaveEdit1->setText(archive);
    ui.rkGlassButton1->click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information) << messages.messages[0].text.toStdString();
    messages.messages.clear();
    EXPECT_TRUE(t6::cab::IsCabinetFile(archive));
    EXPECT_EQ(QFileInfo(archive).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty())
        << "the work folder is removed";
    EXPECT_TRUE(dm.IBDatabase1.isConnected());

    // Files on the server of an earlier version's killed run do not stop
    // the restore: nothing of a restore is made on the server but the
    // saved database "Tremora_bkp.gbk".
    t6::CreateCurrentDatabase(server->params(OnServer("Tremora_restore.gdb")));
    QFile(OnServer("Tremora_ref.gdb")).open(QIODevice::WriteOnly);
    AddPatient(dm, "Nachher");
    // A database created from the schema, for what the restored one must
    // define.
    t6::fb::ConnectionParams created;
    created.database = tmp.file("frisch.gdb");
    t6::CreateCurrentDatabase(created);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ui.LMDFileOpenEdit1->setText(archive);
        ASSERT_TRUE(ui.rkGlassButton2->isEnabled());
        messages.queueAnswer(t6::MessageAnswer::Yes);
        ui.rkGlassButton2->click();
        ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().text.toStdString();
        EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Confirmation);
        EXPECT_EQ(messages.messages[1].kind, t6::MessageKind::Information);
        EXPECT_TRUE(messages.messages[1].text.contains("ersetzt")) << messages.messages[1].text.toStdString();
        // What the practice had before lies on the server.
        EXPECT_TRUE(messages.messages[1].text.contains(t6::QuotedPath(OnServer("Tremora_bkp.gbk"))))
            << messages.messages[1].text.toStdString();
        messages.messages.clear();
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Names(dm), QStringList { "Vorher" });
        // The server's database defines what one created from the schema
        // does, NOT NULL included.
        {
            t6::fb::Database fresh;
            fresh.connect(created);
            EXPECT_EQ(t6::SchemaDifferences(dm.IBDatabase1, fresh, t6::SchemaMatch::Exact), QStringList());
        }
        EXPECT_TRUE(QFileInfo::exists(OnServer("Tremora_bkp.gbk"))) << "the database before the restore";
        EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_EQ(closed, 2 + run);
        AddPatient(dm, "Nachher");
    }
    const PeerResult listed = Peer({ "list-patients" });
    ASSERT_EQ(listed.exitCode, 0) << listed.lines.join('\n').toStdString();
    EXPECT_EQ(listed.lines, QStringList({ "Vorher", "Nachher" }));
}

// While another workstation works on the database, the restore refuses
// with a German message and leaves everything as it was; should one connect
// after that check, the server itself refuses to replace the database.
TEST_F(ServerBackupTest, RestoreIsRefusedWhileAnotherWorkstationIsConnected)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);

    auto other = StartPeer({ "hold" });
    ASSERT_TRUE(other->waitForReadyRead(t6test::kLongestWait));
    ASSERT_TRUE(other->readAllStandardOutput().contains("holding"));
    try {
        t6::RunRestore(dm, archive);
        ADD_FAILURE() << "restore under another workstation reported success";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().contains("an anderen Arbeitsplätzen")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("unverändert")) << e.text().toStdString();
    }
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Names(dm), QStringList({ "Auch", "Bleibt" }));
    EXPECT_FALSE(QFileInfo::exists(OnServer("Tremora_restore.gdb")));

    // The server's own refusal, for the moment after the check.
    const QVariant created = dm.IBDatabase1.queryValue("select MON$CREATION_DATE from MON$DATABASE");
    t6::DisconnectDataModule(dm);
    t6::fb::BackupDatabase(connection, OnServer("probe.gbk"));
    t6::fb::RestoreOptions replace;
    replace.replace = true;
    EXPECT_THROW(t6::fb::RestoreDatabase(connection, OnServer("probe.gbk"), replace), DatabaseError);
    t6::ReconnectDataModule(dm);
    EXPECT_EQ(dm.IBDatabase1.queryValue("select MON$CREATION_DATE from MON$DATABASE"), created);
    EXPECT_EQ(Names(dm), QStringList({ "Auch", "Bleibt" }));

    other->closeWriteChannel();
    EXPECT_EQ(Finish(*other).exitCode, 0);
}

// A workstation that leaves while the restore looks for others (Tremora 6
// being closed there) is waited for: its attachment ends within moments,
// and the restore goes through instead of blaming it.
TEST_F(ServerBackupTest, AWorkstationThatLeavesAsTheRestoreBeginsIsWaitedFor)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);

    auto leaving = StartPeer({ "hold" });
    ASSERT_TRUE(leaving->waitForReadyRead(t6test::kLongestWait));
    ASSERT_TRUE(leaving->readAllStandardOutput().contains("holding"));
    QElapsedTimer run;
    run.start();
    t6::RunHooks hooks;
    // The workstation is told to end a moment after the run began, while
    // the run looks at the server.
    hooks.poll = [&] {
        if (run.elapsed() >= 300 && leaving->state() == t6::ChildProcess::Running && leaving->isWritable())
            leaving->closeWriteChannel();
        return true;
    };
    t6::RunRestore(dm, archive, hooks);
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Names(dm), QStringList({ "Bleibt" }));
    EXPECT_EQ(Finish(*leaving).exitCode, 0);
}

// The shutdown mode of the database on the server, through an attachment
// of its own (0: online).
int ShutDownMode(const t6::fb::ConnectionParams& database)
{
    t6::fb::Database db;
    db.connect(database);
    const int mode = db.queryValue("select MON$SHUTDOWN_MODE from MON$DATABASE").toInt();
    db.disconnect();
    return mode;
}

// The patients of the backup that the server keeps of its database before
// the last restore, "Tremora_bkp.gbk", restored into a database of its own.
QStringList NamesInSafetyBackup(const t6test::FirebirdServer& server, const QString& folder)
{
    const t6::fb::ConnectionParams probe = server.params(folder + "Sicherung_gelesen.gdb");
    t6::fb::RestoreDatabase(probe, folder + "Tremora_bkp.gbk");
    t6::fb::Database db;
    db.connect(probe);
    QStringList names;
    for (const auto& row : db.query("select NAME from PATIENTEN order by NAME").rows)
        names << row[0].toString();
    db.dropDatabase();
    return names;
}

// A workstation that connects after the restore's check for others, while
// the run works on this workstation or the server saves its database:
// what it commits is never lost unsaid. One that commits after the backup
// began and leaves before the replace is in the backup that the server
// keeps (the server saves its database again, shut down); one that starts
// while the database is shut down for the replace is told so and stores
// nothing. A run that nobody else meets saves the database once, and every
// run leaves the database online.
TEST_F(ServerBackupTest, AWorkstationThatComesAndGoesAfterTheCheckLosesNothingUnsaid)
{
    const struct {
        const char* at; // the step at which the other workstation comes
        bool stored; // it commits its patient
        bool savedAgain; // the server saves its database a second time
    } cases[] = { { nullptr, false, false }, { "saving", true, true }, { "saved", true, true },
        { "shut-down", false, true } };
    // Each case restores the archive over "Bleibt" and "Auch".
    const QString archive = BackupOfBleibtAlone();
    ASSERT_FALSE(archive.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at ? c.at : "nobody");
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OnlyBleibtAndAuch(dm);
        PeerResult other;
        bool savedAgain = false;
        t6::RunHooks hooks;
        hooks.step = [&](const char* step) {
            savedAgain = savedAgain || QByteArray(step) == "saving-again";
            if (c.at && QByteArray(step) == c.at)
                other = Peer({ "add-patient", "Zwischendurch" });
        };
        t6::RunRestore(dm, archive, hooks);
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Names(dm), QStringList({ "Bleibt" }));
        EXPECT_EQ(ShutDownMode(connection), 0);
        EXPECT_EQ(savedAgain, c.savedAgain);
        if (c.at) {
            EXPECT_EQ(other.exitCode == 0, c.stored) << other.lines.join('\n').toStdString();
            if (!c.stored)
                EXPECT_TRUE(other.lines.join('\n').contains("heruntergefahren")) << other.lines.join('\n').toStdString();
        }
        const QStringList kept = NamesInSafetyBackup(*server, folders.databaseDir);
        EXPECT_EQ(kept, c.stored ? QStringList({ "Auch", "Bleibt", "Zwischendurch" }) : QStringList({ "Auch", "Bleibt" }));
        dm.IBDatabase1.close();
    }
}

// Another attachment that the server's shutdown before the replace meets
// (a workstation that connected after the check and stays), or one that an
// administrator's tool makes to the shut-down database right before the
// replace: the run is refused in German, says that the database is
// unchanged and what to do, and leaves it online, with nothing to look at
// at the next start.
TEST_F(ServerBackupTest, AnotherAttachmentAtTheReplaceRefusesTheRunAndLeavesTheDatabaseOnline)
{
    // Each case restores the archive over "Bleibt" and "Auch".
    const QString archive = BackupOfBleibtAlone();
    ASSERT_FALSE(archive.isEmpty());
    for (const char* at : { "saved", "shut-down" }) {
        SCOPED_TRACE(at);
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OnlyBleibtAndAuch(dm);
        std::unique_ptr<t6::ChildProcess> peer;
        t6::fb::Database tool;
        t6::RunHooks hooks;
        hooks.step = [&](const char* step) {
            if (QByteArray(step) != at)
                return;
            if (QByteArray(step) == "saved") {
                peer = StartPeer({ "hold" });
                ASSERT_TRUE(peer->waitForReadyRead(t6test::kLongestWait));
                ASSERT_TRUE(peer->readAllStandardOutput().contains("holding"));
            } else {
                tool.connect(connection);
            }
        };
        try {
            t6::RunRestore(dm, archive, hooks);
            ADD_FAILURE() << "a restore under another attachment reported success";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen: Ein "
                                                           "anderer Arbeitsplatz (oder ein anderes Programm) arbeitet "
                                                           "gerade mit der Datenbank auf dem Server.\nDie Datenbank "
                                                           "auf dem Server ist unverändert.")
                                            .arg(t6::QuotedPath(archive))))
                << e.text().toStdString();
            ExpectOneStoryWithoutWorkFiles(e.text());
        }
        if (tool.isConnected())
            tool.disconnect();
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Names(dm), QStringList({ "Auch", "Bleibt" }));
        EXPECT_EQ(ShutDownMode(connection), 0);
        EXPECT_FALSE(t6::RestoreMarkedFor(folders, connection));
        if (peer) {
            peer->closeWriteChannel();
            EXPECT_EQ(Finish(*peer).exitCode, 0);
        }
        const PeerResult after = Peer({ "add-patient", "Danach" });
        EXPECT_EQ(after.exitCode, 0) << after.lines.join('\n').toStdString();
        dm.IBDatabase1.close();
    }
}

// The administrator shuts the database down for a maintenance (forcing
// every attachment off) while the run still holds its connection: as the
// server saves its database, or right after. The run replaces nothing; its
// one box says that the database was shut down, that it is unchanged and
// what to do, and nothing of the data module's commit or queries that the
// shutdown cut off. The data module is not connected then; once the
// database is online again, the program works with it as before.
TEST_F(ServerBackupTest, AShutdownForMaintenanceWhileTheRunHoldsItsConnectionIsSaid)
{
    // Each case restores the archive over "Bleibt" and "Auch".
    const QString archive = BackupOfBleibtAlone();
    ASSERT_FALSE(archive.isEmpty());
    for (const char* mode : { "full", "multi" }) {
        for (const char* at : { "saving", "saved" }) {
            SCOPED_TRACE(std::string(mode) + " at " + at);
            TDM1 dm;
            ASSERT_TRUE(Start(dm));
            OnlyBleibtAndAuch(dm);
            t6::RunHooks hooks;
            hooks.step = [&](const char* step) {
                if (QByteArray(step) == at)
                    Gfix({ "-shut", mode, "-force", "0" });
            };
            try {
                t6::RunRestore(dm, archive, hooks);
                ADD_FAILURE() << "a restore under a maintenance shutdown reported success";
            } catch (const RunError& e) {
                const QString text = e.text();
                EXPECT_TRUE(text.startsWith(
                    QStringLiteral("Die Wiederherstellung aus %1 ist fehlgeschlagen.\nDie Datenbank %2 wurde "
                                   "währenddessen auf dem Server heruntergefahren (etwa von ihrem Administrator für "
                                   "eine Wartung); deshalb hat Tremora 6 hier aufgehört, und sie ist "
                                   "unverändert. Tremora 6 ist jetzt nicht mit ihr verbunden.")
                        .arg(t6::QuotedPath(archive), t6::QuotedPath(connection.database))))
                    << text.toStdString();
                EXPECT_TRUE(text.contains("gfix -online")) << text.toStdString();
                for (const char* never : { "Commit", "antwortet nicht", "MON$", "SQL-Anweisung" })
                    EXPECT_FALSE(text.contains(never)) << never << "\n" << text.toStdString();
                ExpectOneStoryWithoutWorkFiles(text);
            }
            EXPECT_FALSE(dm.IBDatabase1.isConnected());
            EXPECT_FALSE(t6::RestoreMarkedFor(folders, connection));
            Gfix({ "-online" });
            t6::ReconnectDataModule(dm);
            EXPECT_EQ(Names(dm), QStringList({ "Auch", "Bleibt" }));
            dm.IBDatabase1.close();
        }
    }
}

// The same shutdown while the server backs its database up for a backup:
// the one box says that the database was shut down and that no archive was
// written; an older archive of that name stays as it was.
TEST_F(ServerBackupTest, ABackupCutOffByAShutdownForMaintenanceSaysThatNoArchiveWasWritten)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Bleibt");
    const QString archive = tmp.file("praxis.bkp");
    t6::RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (QByteArray(step) == "backing-up")
            Gfix({ "-shut", "full", "-force", "0" });
    };
    try {
        t6::RunBackup(dm, archive, hooks);
        ADD_FAILURE() << "a backup under a maintenance shutdown reported success";
    } catch (const RunError& e) {
        const QString text = e.text();
        for (const QString& part : { QStringLiteral("heruntergefahren"), QStringLiteral("gfix -online"),
                 QStringLiteral("Unter %1 wurde keine").arg(t6::QuotedPath(archive)) })
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("SQL-Anweisung")) << text.toStdString();
        ExpectOneStoryWithoutWorkFiles(text);
    }
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(dm.IBDatabase1.isConnected());
    Gfix({ "-online" });
    t6::ReconnectDataModule(dm);
    EXPECT_EQ(Names(dm), QStringList({ "Bleibt" }));
    dm.IBDatabase1.close();
}

// The administrator shuts the database down for maintenance of his own
// (single-user, or full so that nobody gets in) while the run's own
// shutdown is on: the run stops before the replace, leaves his shutdown as
// it is and says so in one box; the database is unchanged.
TEST_F(ServerBackupTest, AnAdministratorsShutdownDuringTheRunStopsItBeforeTheReplace)
{
    const QString archive = BackupOfBleibtAlone();
    ASSERT_FALSE(archive.isEmpty());
    for (const auto& [mode, number] : { std::pair("single", 2), std::pair("full", 3) }) {
        SCOPED_TRACE(mode);
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OnlyBleibtAndAuch(dm);
        t6::RunHooks hooks;
        hooks.step = [&, mode = mode](const char* step) {
            if (QByteArray(step) == "shut-down")
                Gfix({ "-shut", mode, "-force", "0" });
        };
        try {
            t6::RunRestore(dm, archive, hooks);
            ADD_FAILURE() << "a restore under the administrator's shutdown reported success";
        } catch (const RunError& e) {
            for (const QString& part : { QStringLiteral("für eine Wartung heruntergefahren"),
                     QStringLiteral("„%1“").arg(mode), QStringLiteral("unverändert") })
                EXPECT_TRUE(e.text().contains(part)) << part.toStdString() << "\n" << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("nicht erreichbar")) << e.text().toStdString();
            ExpectOneStoryWithoutWorkFiles(e.text());
        }
        EXPECT_FALSE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(t6::fb::ReadDatabaseHeader(connection).shutdownMode, number);
        // The program ends after that box (a restore's end is open); its
        // next start says once that the restore did not replace the
        // database and leaves the administrator's shutdown.
        EXPECT_TRUE(t6::RestoreMarkedFor(folders, connection));
        messages.messages.clear();
        EXPECT_FALSE(t6::RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(messages.messages[0].text.contains("hat sie nicht ersetzt")) << messages.messages[0].text.toStdString();
        messages.messages.clear();
        EXPECT_FALSE(t6::RestoreMarkedFor(folders, connection));
        EXPECT_EQ(t6::fb::ReadDatabaseHeader(connection).shutdownMode, number);
        ExpectBleibtAndAuchOnceOnline();
        dm.IBDatabase1.close();
    }
}

// The run's own put-back of the database before, after its replace broke
// half-way, that leaves the database shut down (multi-user, or full so that
// nobody gets in) is said as such, never as done.
TEST_F(ServerBackupTest, ARunsPutBackThatLeavesTheDatabaseShutDownIsNotReportedAsDone)
{
    const QString archive = BackupOfBleibtAlone();
    ASSERT_FALSE(archive.isEmpty());
    for (const char* mode : { "multi", "full" }) {
        SCOPED_TRACE(mode);
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OnlyBleibtAndAuch(dm);
        const t6::RunHooks hooks = BreakingTheReplace();
        int shutDowns = 0;
        t6::AfterServerPutBackForTests([&] {
            ++shutDowns;
            Gfix({ "-shut", mode, "-force", "0" });
        });
        try {
            t6::RunRestore(dm, archive, hooks);
            ADD_FAILURE() << "restore from a broken backup reported success";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().contains("ist heruntergefahren")) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("wieder in Gebrauch")) << e.text().toStdString();
            ExpectOneStoryWithoutWorkFiles(e.text());
        }
        t6::AfterServerPutBackForTests({});
        ASSERT_EQ(shutDowns, 1) << "the run did not put the database back";
        EXPECT_FALSE(dm.IBDatabase1.isConnected());
        t6::ClearRestoreMarker(folders, connection);
        ExpectBleibtAndAuchOnceOnline();
    }
}

// The server's replacing of the database breaks half-way (the backup of the
// rebuilt database is cut short): the database as it was before comes back
// from the backup the run made of it first.
TEST_F(ServerBackupTest, ARestoreThatBreaksWhileReplacingPutsTheOldDatabaseBack)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Alt");
    const QString archive = tmp.file("praxis.bkp");
    t6::RunBackup(dm, archive);
    for (int i = 0; i < 200; ++i)
        AddPatient(dm, QStringLiteral("Neu%1").arg(i, 3, 10, QLatin1Char('0')));
    const QStringList before = Names(dm);

    const t6::RunHooks hooks = BreakingTheReplace();
    try {
        t6::RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "restore from a broken backup reported success";
    } catch (const RunError& e) {
        // One text: what happened, the state as found, what to do, the
        // engine's words once after it; no work file named.
        const QString text = e.text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen: Der "
                                                   "Datenbankserver konnte die Datenbank nicht ersetzen.\nDie bisherige "
                                                   "Datenbank ist aus ihrer Sicherung %2 zurückgeholt und wieder in "
                                                   "Gebrauch. Sie können weiterarbeiten")
                                        .arg(archive, t6::QuotedPath(OnServer("Tremora_bkp.gbk")))))
            << text.toStdString();
        ExpectOneStoryWithoutWorkFiles(text);
        EXPECT_FALSE(text.contains("unverändert")) << text.toStdString();
        const QStringList parts = text.split("\n\n");
        ASSERT_EQ(parts.size(), 2) << text.toStdString();
        EXPECT_FALSE(parts[1].isEmpty()) << "the engine's own words";
    }
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Names(dm), before);
    EXPECT_FALSE(QFileInfo::exists(OnServer("Tremora_restore.gdb")));
}

// "Abbrechen" of the wait window while the run works on the server: with
// the server answering, and with the server stopped (SIGSTOP) as the run
// asks it to save the database. Either way the run ends without waiting
// for the server's bounds (the call bound is far longer than what the run
// may take), the window thread keeps running meanwhile, and an information
// says that the database is unchanged: nothing is replaced before the
// server has saved it. The data module never left the database and works
// on with it once the server answers again.
TEST_F(ServerBackupTest, ARestoreCancelledWhileTheServerIsStoppedEndsAtOnceAndChangesNothing)
{
    connection.callTimeoutSeconds = 90;
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);
    const QStringList before = Names(dm);
    const QVariant created = dm.IBDatabase1.queryValue("select MON$CREATION_DATE from MON$DATABASE");

    RestoreWindow window(dm, archive);
    t6::TBack_Rest& w = window.w;
    auto& ui = w.ui();
    for (const bool stopped : { false, true }) {
        SCOPED_TRACE(stopped ? "server stopped" : "server answering");
        QElapsedTimer sinceCancel;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += sinceCancel.isValid() ? 1 : 0; });
        ticker.start(50);
        w.step = [&](const char* step) {
            if (QByteArray(step) != "saving")
                return;
            if (stopped)
                server->pause();
            // Taken by the window thread at the run's next poll.
            QTimer::singleShot(0, &w, [&] {
                sinceCancel.start();
                ui.rkGlassButton3->click();
            });
        };
        messages.queueAnswer(t6::MessageAnswer::Yes);
        ui.rkGlassButton2->click();
        const qint64 took = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        if (stopped)
            server->resume();
        ASSERT_GE(took, 0) << "the run never reached the server: "
                           << (messages.messages.empty() ? std::string() : messages.messages.back().text.toStdString());
        EXPECT_LT(took, connection.callTimeoutSeconds * 1000) << "the cancel waited for the server";
        EXPECT_FALSE(w.Running());
        ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().text.toStdString();
        const auto& said = messages.messages[1];
        EXPECT_EQ(said.kind, t6::MessageKind::Information) << said.text.toStdString();
        // The run waited for the stopped server's call about a second.
        if (stopped) {
            EXPECT_GT(ticks, 0) << "the window thread stood still";
        }
        EXPECT_EQ(said.text, "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(dm.IBDatabase1.queryValue("select MON$CREATION_DATE from MON$DATABASE"), created);
        EXPECT_EQ(Names(dm), before);
        EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
        messages.messages.clear();
    }
}

// "Abbrechen" at each step of a restore on a server ends the run soon,
// also where it waits for work on this workstation that it cannot stop
// (the references, the calls to the server; held 6 s each here): the run
// leaves that work to end on its own. Up to the server's safety copy the
// database stays unchanged. Once the database is shut down for the replace,
// the replace is not stopped half-way: a cancel then lets it end, and the
// database is the restored one. The window thread keeps running throughout.
TEST_F(ServerBackupTest, AbbrechenEndsARestoreSoonAtEveryStep)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);
    const QStringList before = Names(dm);
    RestoreWindow window(dm, archive);
    t6::TBack_Rest& w = window.w;
    constexpr int kHoldMs = 6000;
    struct NoHoldAfter {
        ~NoHoldAfter() { t6::SlowAsideWorkForTests(0); }
    } noHoldAfter;
    // The step at which the hold begins: the work that runs when
    // "Abbrechen" is pressed, and all work after it, is held as long as
    // the run lasts; the work that the run waited for to its end before
    // that step is not, which changes nothing of what the cancel meets.
    // "" holds the whole run (the references begin beside the unpacking
    // before its step, and run on after it); none: nothing held there (the
    // check of the copy takes its hold before it says "checked", and the
    // replace's own steps are not left behind: the bound of its end is
    // that of a replace on a busy machine).
    const struct {
        const char* at;
        const char* holdFrom;
    } cases[] = { { "restoring", "" }, { "copied", "" }, { "checked", nullptr }, { "restored", "restored" },
        { "saving", "saving" }, { "saved", "saved" }, { "shut-down", nullptr } };
    for (const auto& c : cases) {
        const char* at = c.at;
        SCOPED_TRACE(at);
        const bool replaced = qstrcmp(at, "shut-down") == 0;
        t6::SlowAsideWorkForTests(c.holdFrom && *c.holdFrom == '\0' ? kHoldMs : 0);
        t6test::CancelAtStep cancel(w, at);
        if (c.holdFrom && *c.holdFrom != '\0') {
            // Before the cancel's own look at the step, on the thread that
            // goes on to start the next work.
            w.step = [&, cancelAt = w.step, from = c.holdFrom](const char* reached) {
                if (std::strcmp(reached, from) == 0)
                    t6::SlowAsideWorkForTests(kHoldMs);
                cancelAt(reached);
            };
        }
        messages.queueAnswer(t6::MessageAnswer::Yes);
        w.rkGlassButton2Click();
        if (replaced)
            ASSERT_NO_FATAL_FAILURE(cancel.expectEndedWithin(30000, 2000));
        else
            ASSERT_NO_FATAL_FAILURE(cancel.expectEndedSoon(kHoldMs));
        EXPECT_FALSE(w.Running());
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        if (replaced) {
            // The question, then the line that says the database was replaced.
            ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().text.toStdString();
            EXPECT_TRUE(messages.messages[1].text.startsWith("Die Datenbank wurde durch die Datensicherung"))
                << messages.messages[1].text.toStdString();
            EXPECT_EQ(Names(dm), QStringList { "Bleibt" });
        } else {
            ASSERT_EQ(messages.messages.size(), 2u);
            EXPECT_EQ(messages.messages[1].text, "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
            EXPECT_EQ(Names(dm), before);
        }
        t6::SlowAsideWorkForTests(0);
        t6::WaitForWorkLeftBehind();
        EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
        messages.messages.clear();
    }
}

// On a busy machine (three busy loops per core, four writers that flush to
// the disk) "Abbrechen" while a restore on a server restores the archive
// here, before it sends the new database, while the server saves its own,
// and at each step of a backup from the server ends the run within two
// seconds, and the window thread keeps turning its event loop meanwhile
// (the steps between are those of a local restore, tested there). The data
// module stays connected throughout: nothing is connected again and the
// server is not looked at after the cancel.
TEST_F(ServerBackupTest, AbbrechenEndsEveryRunSoonOnABusyMachine)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddMeasuredPatients(dm, 10);
    const QString archive = BackupBeforeALaterPatient(dm);
    const QStringList before = Names(dm);
    const QString newArchive = tmp.file("neu.bkp");
    RestoreWindow window(dm, archive);
    t6::TBack_Rest& w = window.w;
    w.ui().LMDFileSaveEdit1->setText(newArchive);
    t6test::CancelEachOnABusyMachine(w, messages,
        { { false, "restoring" }, { false, "restored" }, { false, "saving" }, { true, "backing-up" },
            { true, "backed-up" } },
        2000, 2000, [&] {
            ASSERT_TRUE(dm.IBDatabase1.isConnected());
            EXPECT_EQ(Names(dm), before);
        });
    t6::WaitForWorkLeftBehind();
    EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(newArchive));
}

// A server that no longer answers when "Wiederherstellen" is pressed: the
// run looks at it briefly while the window keeps painting and ends with one
// message, before anything is closed or sent, instead of waiting for the
// call bounds of closing the database and of the check for other
// workstations; the database is as it was once the server answers again.
TEST_F(ServerBackupTest, ARestoreOnAServerThatDoesNotAnswerIsNotBegun)
{
    connection.callTimeoutSeconds = 90;
    connection.connectTimeoutSeconds = 90;
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);
    const QStringList before = Names(dm);

    RestoreWindow window(dm, archive);
    t6::TBack_Rest& w = window.w;
    auto& ui = w.ui();
    QStringList steps;
    w.step = [&](const char* step) { steps << QLatin1String(step); };
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    server->pause();
    QElapsedTimer run;
    run.start();
    messages.queueAnswer(t6::MessageAnswer::Yes);
    ui.rkGlassButton2->click();
    const qint64 took = run.elapsed();
    server->resume();
    EXPECT_LT(took, connection.callTimeoutSeconds * 1000) << "the run waited for the server's bounds";
    EXPECT_GT(ticks, 0) << "the window thread stood still";
    EXPECT_EQ(steps, QStringList());
    ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().text.toStdString();
    const QString said = messages.messages[1].text;
    EXPECT_TRUE(said.contains("Der Datenbankserver antwortet zurzeit nicht; die Wiederherstellung wurde nicht "
                              "begonnen. Die Datenbank bleibt unverändert."))
        << said.toStdString();
    EXPECT_EQ(said.count("unverändert"), 1) << said.toStdString();
    EXPECT_FALSE(w.Running());
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Names(dm), before);
    EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// The system refuses one thread of a restore through the window, each thread
// of the run in turn (the looks at the server, the calls and watchdogs of the
// server's services, the references, the unpacking and its helpers): the
// run ends with one German box that names the refusal and the database as
// it was, or (a helper that inflates beside the unpacking) goes through with
// fewer helpers. Either way the window is idle again, its connection-lost
// handler is gone, and the next restore works.
TEST_F(ServerBackupTest, AThreadTheSystemRefusesAtAnyPointOfARestoreEndsTheRunInOneBox)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const QString archive = BackupBeforeALaterPatient(dm);
    const QStringList before = Names(dm);
    const QStringList restored { "Bleibt" };
    RestoreWindow window(dm, archive);
    t6::TBack_Rest& w = window.w;
    auto& ui = w.ui();
    t6test::LostHandlerProbe probe;
    const auto restore = [&] {
        messages.messages.clear();
        messages.queueAnswer(t6::MessageAnswer::Yes);
        ui.rkGlassButton2->click();
        EXPECT_FALSE(w.Running());
        EXPECT_TRUE(ui.rkGlassButton1->isEnabled() == !ui.LMDFileSaveEdit1->text().isEmpty());
        EXPECT_TRUE(ui.rkGlassButton2->isEnabled());
        EXPECT_TRUE(ui.LMDFileOpenEdit1->isVisible() || !w.isVisible());
        EXPECT_TRUE(ui.LMDFileSaveEdit1->isEnabled());
        EXPECT_TRUE(ui.ProgressBar2->isHidden());
        EXPECT_TRUE(probe.installed()) << "the run's handler stayed installed";
        // Work the failed run left to end on its own takes its folder along.
        t6::WaitForWorkLeftBehind();
        EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
        if (!dm.IBDatabase1.isConnected())
            t6::ReconnectDataModule(dm);
        // The line of a restore that went through is no box of a failure.
        auto& m = messages.messages;
        m.erase(std::remove_if(m.begin(), m.end(),
                    [](const auto& e) { return e.kind == t6::MessageKind::Information; }),
            m.end());
    };

    const int startedBefore = t6::ThreadsStartedForTests();
    restore();
    ASSERT_EQ(messages.messages.size(), 1u) << messages.messages.back().text.toStdString();
    ASSERT_EQ(Names(dm), restored);
    const int threads = t6::ThreadsStartedForTests() - startedBefore;
    ASSERT_GT(threads, 4);

    int boxes = 0;
    for (int k = 0; k < threads; ++k) {
        SCOPED_TRACE(k);
        if (Names(dm) != before)
            AddPatient(dm, "Auch");
        t6::FailThreadStartsForTests(1, k);
        restore();
        t6::FailThreadStartsForTests(0);
        ASSERT_GE(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Confirmation);
        if (messages.messages.size() == 1) {
            EXPECT_EQ(Names(dm), restored);
            continue;
        }
        ++boxes;
        ASSERT_EQ(messages.messages.size(), 2u) << messages.messages.back().text.toStdString();
        const auto& said = messages.messages[1];
        EXPECT_EQ(said.kind, t6::MessageKind::Error);
        EXPECT_TRUE(said.text.startsWith("Die Wiederherstellung aus „" + archive + "“ ist fehlgeschlagen"))
            << said.text.toStdString();
        EXPECT_TRUE(said.text.contains("Der Rechner kann keinen weiteren Thread starten")) << said.text.toStdString();
        EXPECT_TRUE(said.text.contains("unverändert") || said.text.contains("In Gebrauch ist jetzt die Datenbank"))
            << said.text.toStdString();
        EXPECT_FALSE(said.text.contains("nicht lesen")) << said.text.toStdString();
        EXPECT_EQ(Names(dm), before);
    }
    EXPECT_GT(boxes, threads / 2);

    restore();
    ASSERT_EQ(messages.messages.size(), 1u) << messages.messages.back().text.toStdString();
    EXPECT_EQ(Names(dm), restored);
}

// The server stops answering (SIGSTOP) while it replaces the database:
// the run ends once the call bound has passed and the server has been
// looked at briefly, not after further connect bounds, and says that the
// state on the server cannot be checked while it does not answer, where
// the previous database is saved and what to do; no work file is named.
TEST_F(ServerBackupTest, AServerThatStopsInsideTheReplaceIsReportedAfterOneCallBound)
{
    const QString archive = tmp.file("praxis.bkp");
    {
        // The data and the archive with the tests' long bound: a busy
        // machine may be slow to store them.
        TDM1 setUp;
        ASSERT_TRUE(Start(setUp));
        AddMeasuredPatients(setUp, 20);
        t6::RunBackup(setUp, archive);
    }
    // The short bound for the restore under test only.
    connection.callTimeoutSeconds = 4;
    TDM1 dm;
    ASSERT_TRUE(Start(dm));

    // The server stops once about half of the new database has been sent:
    // once the restore has read half of it (a count of polls came too
    // early on a busy machine, while the service was still being attached).
    QString rebuilt;
    qint64 half = 0;
    QElapsedTimer sincePause;
    t6::RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (QByteArray(step) == "saved") {
            rebuilt = RebuiltBackup();
            half = QFileInfo(rebuilt).size() / 2;
        }
    };
    hooks.poll = [&] {
        if (half == 0 || sincePause.isValid() || t6test::ReadPosition(rebuilt) < half)
            return;
        sincePause.start();
        server->pause();
    };
    QString text;
    try {
        t6::RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "a restore on a stopped server reported success";
    } catch (const RunError& e) {
        text = e.text();
    }
    const qint64 took = sincePause.isValid() ? sincePause.elapsed() : -1;
    server->resume();
    ASSERT_GT(half, 10 * 32000) << "a backup sent in many pieces";
    ASSERT_GE(took, 0) << "the restore ended before the server replaced the database";
    // The connect bound (kConnectBound, two minutes) was never waited for.
    EXPECT_LT(took, t6test::kConnectBound * 1000);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen: Der "
                                               "Datenbankserver antwortet nicht mehr.\nOb er die Datenbank %2 schon "
                                               "ersetzt hat, lässt sich nicht prüfen")
                                    .arg(archive, t6::QuotedPath(folders.databaseFile))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(OnServer("Tremora_bkp.gbk"))) << text.toStdString();
    EXPECT_FALSE(text.contains("unverändert")) << text.toStdString();
    ExpectOneStoryWithoutWorkFiles(text);
}

// The server dies while its restore service writes the new database: the
// next start runs nothing on the half-written file. It says that the
// restore broke off, names "Tremora_bkp.gbk" on the server and, on "Ja",
// puts the previous database back through the server's restore service;
// the workstation then works on the database as it was.
TEST_F(ServerBackupTest, AStartAfterAServerDiedInTheRestorePutsThePreviousDatabaseBack)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    AddPatient(dm, "Alt");
    // Enough data that the restore takes many exchanges with the server.
    AddMeasuredPatients(dm, 40);
    const QString archive = tmp.file("praxis.bkp");
    t6::RunBackup(dm, archive);
    AddPatient(dm, "Nach der Sicherung");
    const QStringList before = Names(dm);

    // The server is killed once about half of the new database has been
    // sent (the service takes the backup in pieces of at most 32000 bytes).
    qint64 pieces = 0;
    qint64 sent = 0;
    bool killed = false;
    t6::RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (QByteArray(step) == "shut-down")
            pieces = QFileInfo(RebuiltBackup()).size() / 32000;
    };
    hooks.poll = [&] {
        if (pieces == 0 || killed)
            return;
        if (++sent >= pieces / 2) {
            killed = true;
            server->kill();
        }
    };
    EXPECT_THROW(t6::RunRestore(dm, archive, hooks), RunError);
    ASSERT_GT(pieces, 20);
    ASSERT_TRUE(killed) << "the restore ended before the server wrote the new database";
    dm.IBDatabase1.close();
    messages.messages.clear();
    ASSERT_TRUE(server->start()) << server->log().toStdString();

    // This workstation's marker and the half database that does not open:
    // a broken restore. Another workstation, without the marker, is told
    // that the database is shut down and offered nothing.
    EXPECT_EQ(t6::FindHalfRestore(folders, connection), t6::HalfRestore::Incomplete);
    ASSERT_TRUE(QFileInfo::exists(t6::RestoreMarkerFile(folders, connection)));
    const t6::DataFolders other = t6::MakeDataFolders(tmp.path() + "/anderer", tmp.path() + "/temp/Anderer");
    EXPECT_EQ(t6::FindHalfRestore(other, connection), t6::HalfRestore::ShutDown);
    EXPECT_FALSE(t6::RecoverFromHalfRestore(other, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    ExpectShutDownText(messages.messages[0]);
    messages.messages.clear();

    messages.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_TRUE(t6::RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), 2u);
    const QString question = messages.messages[0].text;
    EXPECT_TRUE(question.startsWith("Das Ende der letzten Wiederherstellung aus " + t6::QuotedPath(archive) + " wurde nicht bestätigt"))
        << question.toStdString();
    EXPECT_TRUE(question.contains(OnServer("Tremora_bkp.gbk"))) << question.toStdString();
    EXPECT_TRUE(question.contains(folders.keptDir + "Tremora_abgebrochen.gbk")) << question.toStdString();
    EXPECT_TRUE(question.contains("gbak -rep")) << question.toStdString();
    EXPECT_EQ(messages.messages[0].buttons, t6::MessageButtons::YesNoDefaultNo);
    EXPECT_TRUE(messages.messages[1].text.startsWith("Die bisherige Datenbank wurde zurückgeholt."))
        << messages.messages[1].text.toStdString();
    EXPECT_EQ(t6::FindHalfRestore(folders, connection), t6::HalfRestore::None);
    TDM1 again;
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(Names(again), before);
}

// A restore through the server broken off at each of its steps, by a kill
// of the restoring program or by the server going away: the start's check
// uses a database that opens whole (the old one, or the new one the server
// completed) and says so once; only the half-replaced one leads to the
// offer, and "Ja" brings the old rows back.
class ServerRestoreBrokenOff : public ServerBackupTest {
protected:
    void SetUp() override
    {
        ServerBackupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        AddPatient(dm, "Alt");
        t6::RunBackup(dm, tmp.file("praxis.bkp"));
        AddPatient(dm, "Nach der Sicherung");
        dm.IBDatabase1.close();
        archive = tmp.file("praxis.bkp");
    }
    // Each case begins with the old rows.
    void oldRowsBack()
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OldRowsBackIn(dm);
        dm.IBDatabase1.close();
    }
    // The same through a data module that stays started.
    void OldRowsBackIn(TDM1& dm)
    {
        if (Names(dm) != old) {
            dm.IBDatabase1.execute("delete from PATIENTEN where NAME <> 'Alt'");
            dm.CommitRetaining();
            AddPatient(dm, "Nach der Sicherung");
        }
    }
    QStringList rowsNow()
    {
        TDM1 dm;
        EXPECT_TRUE(Start(dm));
        const QStringList names = dm.IBDatabase1.isConnected() ? Names(dm) : QStringList { "nicht geöffnet" };
        dm.IBDatabase1.close();
        return names;
    }
    // The start's check on `at`'s folders: one message of `kind`, its
    // question answered "Ja".
    void startCheck(const t6::DataFolders& at, t6::HalfRestore expected)
    {
        messages.messages.clear();
        EXPECT_EQ(t6::FindHalfRestore(at, connection), expected);
        if (expected == t6::HalfRestore::Incomplete)
            messages.queueAnswer(t6::MessageAnswer::Yes);
        EXPECT_TRUE(t6::RecoverFromHalfRestore(at, connection));
        switch (expected) {
        case t6::HalfRestore::None:
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
            break;
        case t6::HalfRestore::Replaced:
        case t6::HalfRestore::Unchanged:
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information);
            EXPECT_TRUE(messages.messages[0].text.contains(archive)) << messages.messages[0].text.toStdString();
            break;
        default:
            ASSERT_EQ(messages.messages.size(), 2u);
            EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Confirmation);
            EXPECT_TRUE(messages.messages[0].text.contains(archive)) << messages.messages[0].text.toStdString();
        }
        messages.messages.clear();
        EXPECT_FALSE(QFileInfo::exists(t6::RestoreMarkerFile(at, connection)));
    }
    // Runs the restore of `archive` on a workstation of its own
    // (t6_restore_helper with `child`'s folders) and kills it at `step`.
    void KillRestoringWorkstation(const t6::DataFolders& child, const char* step)
    {
        t6::ChildProcess p;
        RestoringWorkstationAt(p, child, step);
        p.kill();
        p.waitForFinished(t6test::kLongestWait);
    }
    // The same restore, stopped for good at `step` as `p`.
    void RestoringWorkstationAt(t6::ChildProcess& p, const t6::DataFolders& child, const char* step)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DB_PATH", connection.database);
        env.insert("TREMORA_DB_USER", connection.user);
        env.insert("TREMORA_DB_PASSWORD", connection.password);
        env.insert("TREMORA_DB_CONNECT_TIMEOUT", QString::number(t6test::kConnectBound));
        env.insert("FIREBIRD_LOCK", tmp.path() + "/kind-lock");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(t6::ChildProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(T6_RESTORE_HELPER), { child.dataRoot, child.tempDir, archive, step });
        ASSERT_TRUE(p.waitForStarted(t6test::kLongestWait));
        QByteArray out;
        ASSERT_TRUE(WaitFor(p, "\n", &out)) << out.constData();
        ASSERT_EQ(out.trimmed(), QByteArray("at ") + step);
    }
    // After a kill of the workstation during the server's replace: waits
    // until the server has ended its side of that replace. It ends it once
    // it sees the connection gone and holds the database shut down until
    // then; and a start's look or put-back does not come while the server
    // still writes the database of the killed replace (a busy machine gives
    // it the time): the put-back would meet the file in use.
    void WaitUntilTheServerLeavesTheKilledReplace(const t6::DataFolders& child)
    {
        const QDeadlineTimer deadline(t6test::kLongestWait);
        while (!deadline.hasExpired() && t6::FindHalfRestore(child, connection) == t6::HalfRestore::MarkedShutDown)
            QThread::msleep(100);
        while (!deadline.hasExpired() && server->holds(folders.databaseFile))
            QThread::msleep(100);
    }
    // Waits until the server's clock has left the second in which the
    // database was created: a restore begun then is told from it also by
    // the header of a shut-down database, which gives whole seconds.
    void PassTheSecondTheDatabaseWasMadeIn()
    {
        const QDeadlineTimer deadline(t6test::kLongestWait);
        for (;;) {
            const t6::DatabaseClock clock = t6::ReadDatabaseClock(connection);
            if (clock.now.toSecsSinceEpoch() > clock.created.toSecsSinceEpoch() || deadline.hasExpired())
                return;
            QThread::msleep(50);
        }
    }
    // What a replace that the server broke off leaves: an index of those
    // it sent is not there (it makes them last).
    void LeaveAnIndexOut()
    {
        t6::fb::Database db;
        db.connect(connection);
        db.execute("drop index IDX_PATIENTEN_NAME");
        db.commit();
        db.disconnect();
    }
    QString archive;
    const QStringList restored = { "Alt" };
    const QStringList old = { "Alt", "Nach der Sicherung" };
};

TEST_F(ServerRestoreBrokenOff, AKilledWorkstationLeavesTheStartAWholeDatabase)
{
    // A kill of the restoring program (t6_restore_helper, a workstation
    // of its own).
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    const struct {
        const char* step;
        t6::HalfRestore found;
    } kills[] = { { "extracted", t6::HalfRestore::None }, { "checked", t6::HalfRestore::None },
        { "restored", t6::HalfRestore::None }, { "saved", t6::HalfRestore::None },
        { "shut-down", t6::HalfRestore::Unchanged }, { "saving-again", t6::HalfRestore::Unchanged },
        { "marked", t6::HalfRestore::Unchanged }, { "replacing", t6::HalfRestore::Incomplete },
        { "swapped", t6::HalfRestore::Replaced } };
    for (const auto& k : kills) {
        SCOPED_TRACE(k.step);
        oldRowsBack();
        KillRestoringWorkstation(child, k.step);
        ASSERT_FALSE(HasFatalFailure());
        if (k.found == t6::HalfRestore::Incomplete)
            WaitUntilTheServerLeavesTheKilledReplace(child);
        // Should the kill still come before the server began to replace the
        // database, the old database is untouched and whole.
        t6::HalfRestore found = k.found;
        if (found == t6::HalfRestore::Incomplete
            && t6::FindHalfRestore(child, connection) == t6::HalfRestore::Unchanged)
            found = t6::HalfRestore::Unchanged;
        startCheck(child, found);
        // Online again for every workstation (a data module of its own).
        EXPECT_EQ(rowsNow(), found == t6::HalfRestore::Replaced ? restored : old);
    }

}

// While this workstation's restore has the server replace the database
// (its marker written, the server holding the database shut down), a
// second start on this workstation says that a restore runs and ends: it
// neither advises bringing online a database that the server is still
// restoring nor removes the marker of the run that goes on. Once that run
// is gone (killed here), its marker is the next start's to look at.
TEST_F(ServerRestoreBrokenOff, ASecondStartLeavesTheMarkerOfTheRunningReplaceAlone)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    const QString marker = t6::RestoreMarkerFile(child, connection);
    t6::ChildProcess p;
    ASSERT_NO_FATAL_FAILURE(RestoringWorkstationAt(p, child, "replacing"));
    const auto bytes = [&] {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray markerBytes = bytes();
    ASSERT_FALSE(markerBytes.isEmpty());
    messages.messages.clear();
    EXPECT_FALSE(t6::RecoverFromHalfRestore(child, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text.toStdString(), t6::RestoreRunningText(connection.database).toStdString());
    EXPECT_EQ(bytes(), markerBytes);
    p.kill();
    p.waitForFinished(t6test::kLongestWait);

    WaitUntilTheServerLeavesTheKilledReplace(child);
    const t6::HalfRestore found = t6::FindHalfRestore(child, connection);
    EXPECT_TRUE(found == t6::HalfRestore::Incomplete || found == t6::HalfRestore::Unchanged) << int(found);
    startCheck(child, found);
    EXPECT_EQ(rowsNow(), old);
}

// A workstation killed under its run's own shutdown, whose database the
// administrator then brought online, the practice worked on, and he shut
// down again for maintenance of his own: the killed workstation's start
// does not take his shutdown for the run's. It says so in one box,
// changes nothing and removes the marker; the database stays shut down.
TEST_F(ServerRestoreBrokenOff, OnlyTheRunsOwnShutdownIsLiftedAtTheNextStart)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    const QString marker = t6::RestoreMarkerFile(child, connection);
    KillRestoringWorkstation(child, "shut-down");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QFileInfo::exists(marker));
    Gfix({ "-online" });
    const PeerResult worked = Peer({ "add-patient", "Danach" });
    ASSERT_EQ(worked.exitCode, 0) << worked.lines.join('\n').toStdString();
    Gfix({ "-shut", "multi", "-force", "0" });

    messages.messages.clear();
    EXPECT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::MarkedShutDown);
    EXPECT_FALSE(t6::RecoverFromHalfRestore(child, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
    for (const char* part : { "hat sie nicht ersetzt", "nicht mehr von der Wiederherstellung", "gfix -online" })
        EXPECT_TRUE(messages.messages[0].text.contains(part)) << part << "\n"
                                                              << messages.messages[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(ShutDownMode(connection), 1);
    messages.messages.clear();

    Gfix({ "-online" });
    QStringList all = old;
    all << "Danach";
    all.sort();
    QStringList now = rowsNow();
    now.sort();
    EXPECT_EQ(now, all);
}

// A replace on the server whose end this workstation never confirmed (it
// was killed right after it), its marker left behind, and the database
// then shut down: by its administrator after the other workstations worked
// on for a while (full, single-user or multi-user shutdown), or by the
// server itself, which keeps a database it restores shut down until its
// very end (a server killed there). The marked workstation's start takes
// neither for a broken restore, whatever rows the practice added or
// removed since: it says that the database is shut down, what the marker
// tells of it and how it is brought online, asks nothing and changes
// nothing, whatever answer the user would give. Once online, every
// workstation's rows are there.
TEST_F(ServerRestoreBrokenOff, AShutDownDatabaseAfterAnUnconfirmedReplaceIsNeverPutBack)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    const QString marker = t6::RestoreMarkerFile(child, connection);
    enum Work { None, Adds, AddsAndRemoves };
    const struct {
        const char* shutdown;
        Work othersWork;
        const char* says; // of the database the restore made
        bool markerStays; // until the database can be looked into
        bool noTempFolder; // the look needs no temporary folder
    } cases[] = {
        // Nobody may attach: not looked into.
        { "full", Adds, "von der Wiederherstellung aus %1 auf dem Server angelegt", true, false },
        // More rows than were sent, or others than were sent: never short.
        { "single", Adds, "Die Wiederherstellung aus %1 hat sie am", false, false },
        { "multi", AddsAndRemoves, "Die Wiederherstellung aus %1 hat sie am", false, false },
        { "single", None, "Die Wiederherstellung aus %1 hat sie am", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shutdown);
        SCOPED_TRACE(int(c.othersWork));
        oldRowsBack();
        PassTheSecondTheDatabaseWasMadeIn();
        KillRestoringWorkstation(child, "swapped");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QFileInfo::exists(marker));
        QByteArray markerBytes;
        {
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            markerBytes = f.readAll();
        }
        QStringList expected = restored;
        if (c.othersWork != None) {
            // Another workstation (no marker) works on the restored data.
            TDM1 dm;
            ASSERT_TRUE(Start(dm));
            AddPatient(dm, "Später");
            AddPatient(dm, "Noch später");
            expected << "Später" << "Noch später";
            if (c.othersWork == AddsAndRemoves) {
                dm.IBDatabase1.execute("delete from PATIENTEN where NAME = 'Alt'");
                dm.CommitRetaining();
                expected.removeAll("Alt");
            }
            dm.IBDatabase1.close();
        }
        Gfix({ "-shut", c.shutdown, "-force", "0" });
        // A file where the temporary folder belongs.
        const QString blocker = QDir::cleanPath(child.tempDir);
        if (c.noTempFolder) {
            ASSERT_TRUE(QDir(blocker).removeRecursively());
            QFile file(blocker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_NO_FATAL_FAILURE(t6test::StartsOnAMarkedShutDownDatabase(
            child, connection, marker, markerBytes, [&](const QString& text) {
                for (const QString& part :
                    { QStringLiteral("Die Datenbank %1 ist heruntergefahren").arg(t6::QuotedPath(connection.database)),
                        QString::fromLatin1(c.says).arg(t6::QuotedPath(archive)), QStringLiteral("gfix -online"), archive })
                    EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
                EXPECT_FALSE(text.contains("nicht zu Ende geschrieben")) << text.toStdString();
                EXPECT_EQ(QFileInfo::exists(marker), c.markerStays);
                EXPECT_EQ(QDir(child.keptDir).entryList({ "Tremora_abgebrochen*" }), QStringList());
            }));
        if (c.noTempFolder) {
            ASSERT_TRUE(QFile::remove(blocker));
        }
        Gfix({ "-online" });
        startCheck(child, c.markerStays ? t6::HalfRestore::Replaced : t6::HalfRestore::None);
        expected.sort();
        EXPECT_EQ(rowsNow(), expected);
    }
}

// A program update between an unconfirmed replace and the next start: the
// database the replace completed has the schema of the program before (here
// without the list indexes that a later version added), and the marker is
// of that version: it records that schema, or, older still, no schema (it
// counted rows then). Neither makes the complete database look unfinished:
// the start uses it, and the schema upgrade of the start then adds what the
// program now has.
TEST_F(ServerRestoreBrokenOff, AnEarlierSchemaSentBeforeAnUpdateIsNoUnfinishedReplace)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    const QString marker = t6::RestoreMarkerFile(child, connection);
    const QStringList laterIndexes = { "index IDX_MESSUNGEN_PATIENT", "index IDX_PATIENTEN_NAME" };
    for (const bool recordsSchema : { true, false }) {
        SCOPED_TRACE(recordsSchema);
        oldRowsBack();
        PassTheSecondTheDatabaseWasMadeIn();
        KillRestoringWorkstation(child, "swapped");
        ASSERT_FALSE(HasFatalFailure());
        {
            t6::fb::Database db;
            db.connect(connection);
            db.execute("drop index IDX_MESSUNGEN_PATIENT");
            db.execute("drop index IDX_PATIENTEN_NAME");
            db.commit();
            db.disconnect();
        }
        // The marker as the program before the update wrote it.
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray& line : lines) {
            if (!line.startsWith("schema"))
                continue;
            if (!recordsSchema)
                line = "sent 1 0";
            for (const QString& index : laterIndexes)
                line.replace(" " + index.toUtf8().toPercentEncoding(), "");
            ASSERT_FALSE(line.contains("IDX_")) << line.constData();
        }
        ASSERT_TRUE(f.resize(0));
        f.write(lines.join('\n'));
        f.close();
        startCheck(child, t6::HalfRestore::Replaced);
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        EXPECT_EQ(Names(dm), restored);
        EXPECT_EQ(t6::MissingIndexScript(dm.IBDatabase1), QString());
        dm.IBDatabase1.close();
    }
}

// The administrator shuts the database down fully (nobody gets in) while
// the program's restore has it shut down: the program says in one box that
// the database was shut down for maintenance and is unchanged, and ends
// without a second box; nothing says that the server cannot be reached.
TEST_F(ServerRestoreBrokenOff, AFullShutdownDuringTheRestoreIsSaidInOneBox)
{
    QProcessEnvironment hold;
    hold.insert("T6_CHILD_HOLD_MESSAGES", "1");
    const auto workstation = StartWorkstation({ "0", "commands" }, "child", hold);
    t6::ChildProcess& p = *workstation;
    QByteArray out;
    ASSERT_TRUE(WaitFor(p, "RUNNING", &out)) << out.constData();
    p.write(QByteArray("restore ") + archive.toLocal8Bit() + " shut-down\n");
    ASSERT_TRUE(WaitFor(p, "MESSAGE ", &out)) << out.constData(); // the confirmation
    p.write("ok\n");
    ASSERT_TRUE(WaitFor(p, "at shut-down", &out)) << out.constData();
    Gfix({ "-shut", "full", "-force", "0" });
    p.write("go\n");
    ASSERT_TRUE(WaitFor(p, "MESSAGE ", &out, 2)) << out.constData();
    p.write("ok\n");
    const bool ended = p.waitForFinished(t6test::kLongestWait);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << out.constData();
    out += p.readAllStandardOutput();
    const QStringList shown = Messages(out);
    ASSERT_EQ(shown.size(), 2) << out.constData();
    for (const char* part : { "für eine Wartung heruntergefahren", "„full“", "unverändert", "Tremora 6 wird beendet" })
        EXPECT_TRUE(shown[1].contains(part)) << part << "\n" << shown[1].toStdString();
    EXPECT_FALSE(out.contains("nicht erreichbar")) << out.constData();
    EXPECT_EQ(t6::fb::ReadDatabaseHeader(connection).shutdownMode, 3);
    Gfix({ "-online" });
    EXPECT_EQ(rowsNow(), old);
}

// The server goes away right after it replaced the database, before this
// workstation opened the new one: the restore's box says that the database
// was replaced, that the next start looks at it and that the program ends.
// The program then ends without a further box, also when the server is
// back meanwhile (no "reconnected" that would have it work on a database
// nobody looked at); its next start finds the replaced database and uses
// it.
TEST_F(ServerRestoreBrokenOff, AServerGoneRightAfterItsReplaceEndsTheProgramWithOneBox)
{
    QProcessEnvironment hold;
    hold.insert("T6_CHILD_HOLD_MESSAGES", "1");
    const auto workstation = StartWorkstation({ "0", "commands" }, "child", hold);
    t6::ChildProcess& p = *workstation;
    QByteArray out;
    ASSERT_TRUE(WaitFor(p, "RUNNING", &out)) << out.constData();
    p.write(QByteArray("restore ") + archive.toLocal8Bit() + " swapped\n");
    ASSERT_TRUE(WaitFor(p, "MESSAGE ", &out)) << out.constData(); // the confirmation
    p.write("ok\n");
    ASSERT_TRUE(WaitFor(p, "at swapped", &out)) << out.constData();
    server->kill();
    p.write("go\n");
    ASSERT_TRUE(WaitFor(p, "MESSAGE ", &out, 2)) << out.constData();
    // The server is back while the user reads the box.
    ASSERT_TRUE(server->start()) << server->log().toStdString();
    p.write("ok\n");
    const bool ended = p.waitForFinished(t6test::kLongestWait);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << out.constData();
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 3) << out.constData();
    const QStringList shown = Messages(out);
    ASSERT_EQ(shown.size(), 2) << out.constData();
    for (const QString& part :
        { QStringLiteral("hat die Datenbank %1 auf dem Server ersetzt").arg(t6::QuotedPath(folders.databaseFile)),
            QStringLiteral("prüft der nächste Start"), QStringLiteral("Tremora 6 wird beendet") })
        EXPECT_TRUE(shown[1].contains(part)) << part.toStdString() << "\n" << shown[1].toStdString();
    EXPECT_FALSE(out.contains("wiederhergestellt.")) << out.constData();

    const auto again = StartWorkstation({ "0", "commands" }, "child");
    QByteArray next;
    ASSERT_TRUE(WaitFor(*again, "RUNNING", &next)) << next.constData();
    const QString said = QuitShowingOneMessage(*again, &next);
    EXPECT_TRUE(said.contains("ist ersetzt und vollständig")) << said.toStdString();
    EXPECT_EQ(rowsNow(), restored);
}

// The database on the server does not open after an unconfirmed restore
// (damaged): the start offers the previous one with "Nein" as the default,
// and "Ja" first keeps the database in place. The server cannot read it,
// so nothing is replaced: the box says so and what the administrator does,
// and the file on the server, the marker and the previous database stay as
// they were.
TEST_F(ServerRestoreBrokenOff, APutBackNeverReplacesADatabaseThatCannotBeKept)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    KillRestoringWorkstation(child, "swapped");
    ASSERT_FALSE(HasFatalFailure());
    const QString marker = t6::RestoreMarkerFile(child, connection);
    ASSERT_TRUE(QFileInfo::exists(marker));
    {
        QFile f(folders.databaseFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(t6::fb::kDefaultPageSize, '\x5a'));
    }
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray damaged = bytes(folders.databaseFile);
    const QByteArray previous = bytes(OnServer("Tremora_bkp.gbk"));
    ASSERT_FALSE(previous.isEmpty());
    for (const std::optional<t6::MessageAnswer> answer :
        { std::optional<t6::MessageAnswer>(), std::optional(t6::MessageAnswer::Yes) }) {
        SCOPED_TRACE(answer ? "Ja" : "default");
        t6test::MessageRecorder said;
        if (answer)
            said.queueAnswer(*answer);
        EXPECT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::Incomplete);
        EXPECT_FALSE(t6::RecoverFromHalfRestore(child, connection));
        ASSERT_EQ(said.messages.size(), answer ? 2u : 1u);
        EXPECT_EQ(said.messages[0].kind, t6::MessageKind::Confirmation);
        EXPECT_EQ(said.messages[0].buttons, t6::MessageButtons::YesNoDefaultNo);
        EXPECT_TRUE(said.messages[0].text.contains("lässt sich nicht öffnen")) << said.messages[0].text.toStdString();
        if (answer) {
            const QString text = said.messages[1].text;
            EXPECT_EQ(said.messages[1].kind, t6::MessageKind::Error);
            EXPECT_TRUE(text.startsWith(QStringLiteral("Die jetzige Datenbank %1 kann nicht aufbewahrt werden; deshalb "
                                                       "wird nichts ersetzt.")
                                            .arg(t6::QuotedPath(connection.database))))
                << text.toStdString();
            EXPECT_TRUE(text.contains("gbak -rep")) << text.toStdString();
        }
        EXPECT_EQ(bytes(folders.databaseFile), damaged);
        EXPECT_EQ(bytes(OnServer("Tremora_bkp.gbk")), previous);
        EXPECT_TRUE(QFileInfo::exists(marker));
        EXPECT_EQ(QDir(child.keptDir).entryList({ "Tremora_abgebrochen*" }), QStringList());
    }
}

// A replace left half by the server (an index it never made) and the
// workstation's disk full while the start keeps the database in place
// before it puts the previous one back: the box says that there is no room
// on this workstation and where, names no work file and does not blame the
// server; nothing is replaced or kept.
TEST_F(ServerRestoreBrokenOff, APutBackWithoutRoomToKeepTheDatabaseSaysSo)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    KillRestoringWorkstation(child, "swapped");
    ASSERT_FALSE(HasFatalFailure());
    const QString marker = t6::RestoreMarkerFile(child, connection);
    ASSERT_TRUE(QFileInfo::exists(marker));
    LeaveAnIndexOut();
    EXPECT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::Incomplete);
    messages.queueAnswer(t6::MessageAnswer::Yes);
    {
        const t6test::FileSizeLimit small(4096);
        EXPECT_FALSE(t6::RecoverFromHalfRestore(child, connection));
    }
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_TRUE(messages.messages[0].text.contains("ihr fehlt, was die Wiederherstellung gesendet hat (Index "
                                                   "IDX_PATIENTEN_NAME)"))
        << messages.messages[0].text.toStdString();
    const QString text = messages.messages[1].text;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Die jetzige Datenbank %1 kann nicht aufbewahrt werden; deshalb wird nichts ersetzt.")
            .arg(t6::QuotedPath(connection.database))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("nicht genug Platz"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::cleanPath(child.keptDir))) << text.toStdString();
    for (const char* never : { "Der Server kann sie nicht lesen", ".tremora-work-", "Arbeitsdatei" })
        EXPECT_FALSE(text.contains(never)) << never << "\n" << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_EQ(QDir(child.keptDir).entryList({ "Tremora_abgebrochen*" }), QStringList());
    EXPECT_EQ(rowsNow(), restored);
}

// The server dies while the start puts the previous database back: the
// start does not take that for a put-back, says so and keeps the marker.
// The database the put-back left (shut down by the server's restore, or
// gone) is offered again at the next start, whose put-back brings the old
// rows back; what lay there is kept under a name of its own.
TEST_F(ServerRestoreBrokenOff, APutBackThatBreaksOffIsNoSuccess)
{
    {
        // Enough rows that the first half of the saved database takes the
        // server's put-back well past making the new file.
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        AddMeasuredPatients(dm, 40);
        dm.IBDatabase1.close();
    }
    const QStringList before = rowsNow();
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    KillRestoringWorkstation(child, "swapped");
    ASSERT_FALSE(HasFatalFailure());
    const QString marker = t6::RestoreMarkerFile(child, connection);
    LeaveAnIndexOut();
    ASSERT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::Incomplete);
    // The server is killed once its restore has made the new file. It reads
    // the saved database through a pipe that gets only the first half, so
    // that the kill comes before the put-back is complete however slowly
    // this side gets to it.
    const QString saved = OnServer("Tremora_bkp.gbk");
    QByteArray whole;
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        whole = f.readAll();
    }
    ASSERT_TRUE(QFile::rename(saved, saved + ".ganz"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(saved).constData(), 0600), 0);
    const t6::FileIdentity replaced = t6::IdentityOfFile(folders.databaseFile);
    std::atomic<bool> stop { false };
    std::atomic<bool> killed { false };
    std::thread feed([&] {
        // A write after the reader is gone fails rather than ending the test.
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        int fd = -1;
        while (!stop && fd < 0) {
            fd = ::open(QFile::encodeName(saved).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                QThread::msleep(10);
        }
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, 0);
        const char* at = whole.constData();
        for (qint64 left = whole.size() / 2; left > 0;) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n <= 0)
                break;
            at += n;
            left -= n;
        }
        while (!stop && t6::IdentityOfFile(folders.databaseFile) == replaced)
            QThread::msleep(10);
        if (!stop) {
            server->kill();
            killed = true;
        }
        ::close(fd);
    });
    messages.queueAnswer(t6::MessageAnswer::Yes);
    const bool goesOn = t6::RecoverFromHalfRestore(child, connection);
    stop = true;
    feed.join();
    ASSERT_TRUE(QFile::remove(saved));
    ASSERT_TRUE(QFile::rename(saved + ".ganz", saved));
    ASSERT_TRUE(killed) << "the put-back made no new file";
    EXPECT_FALSE(goesOn);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].kind, t6::MessageKind::Error);
    EXPECT_FALSE(messages.messages[1].text.contains("wurde zurückgeholt")) << messages.messages[1].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(marker));
    messages.messages.clear();

    ASSERT_TRUE(server->start()) << server->log().toStdString();
    // The server's side of the broken-off put-back may end a while after
    // it is back: the database then lets its owner in.
    const QDeadlineTimer deadline(t6test::kLongestWait);
    while (!deadline.hasExpired() && t6::FindHalfRestore(child, connection) == t6::HalfRestore::MarkedShutDown)
        QThread::msleep(100);
    ASSERT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::Incomplete);
    messages.queueAnswer(t6::MessageAnswer::Yes);
    EXPECT_TRUE(t6::RecoverFromHalfRestore(child, connection));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_TRUE(messages.messages[1].text.startsWith("Die bisherige Datenbank wurde zurückgeholt."))
        << messages.messages[1].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(rowsNow(), before);
    // Kept before the first put-back and not replaced by the second one's
    // keeping (the server may have removed what its broken-off restore
    // left: then there was nothing to keep).
    const QStringList kept = QDir(child.keptDir).entryList({ "Tremora_abgebrochen*" });
    EXPECT_TRUE(kept == QStringList({ "Tremora_abgebrochen.gbk" })
        || kept == QStringList({ "Tremora_abgebrochen.gbk", "Tremora_abgebrochen_2.gbk" }))
        << kept.join(' ').toStdString();
}

// The server's replace of a put-back ends by the service's own account,
// but leaves the database shut down: the start does not take that for a
// put-back. It says that the database is shut down, how the administrator
// brings the previous one back and where the one it replaced is kept, and
// keeps the marker for the next start's look.
TEST_F(ServerRestoreBrokenOff, APutBackThatLeavesTheDatabaseShutDownIsNotReportedAsDone)
{
    const t6::DataFolders child = t6::MakeDataFolders(tmp.path() + "/kind", tmp.path() + "/kind-temp/Kessmar");
    KillRestoringWorkstation(child, "swapped");
    ASSERT_FALSE(HasFatalFailure());
    const QString marker = t6::RestoreMarkerFile(child, connection);
    LeaveAnIndexOut();
    ASSERT_EQ(t6::FindHalfRestore(child, connection), t6::HalfRestore::Incomplete);
    int shutDowns = 0;
    t6::AfterServerPutBackForTests([&] {
        ++shutDowns;
        Gfix({ "-shut", "full", "-force", "0" });
    });
    messages.queueAnswer(t6::MessageAnswer::Yes);
    const bool goesOn = t6::RecoverFromHalfRestore(child, connection);
    t6::AfterServerPutBackForTests({});
    ASSERT_EQ(shutDowns, 1) << "the put-back did not reach the server's replace";
    EXPECT_FALSE(goesOn);
    ASSERT_EQ(messages.messages.size(), 2u);
    const QString text = messages.messages[1].text;
    EXPECT_EQ(messages.messages[1].kind, t6::MessageKind::Error);
    EXPECT_FALSE(text.contains("wurde zurückgeholt")) << text.toStdString();
    for (const QString& part : { QStringLiteral("Das Zurückholen der bisherigen Datenbank ist nicht zu Ende gekommen"),
             QStringLiteral("ist heruntergefahren"), QStringLiteral("gbak -rep"),
             QStringLiteral("ist als %1").arg(t6::QuotedPath(child.keptDir + "Tremora_abgebrochen.gbk")) })
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_TRUE(QFileInfo::exists(child.keptDir + "Tremora_abgebrochen.gbk"));
    messages.messages.clear();

    // Once the administrator brings it online, the rows put back are there.
    Gfix({ "-online" });
    EXPECT_EQ(rowsNow(), old);
}

// A marker of another database in the workstation's folder (the same
// server under another spelling, a database renamed since): the start says
// it once and removes it, and it changes nothing else. A connection lost
// later is made again as ever, with one message, rather than ending the
// program as an open restore of this database would.
TEST_F(ServerBackupTest, AMarkerOfAnotherDatabaseIsSaidOnceAndChangesNothingElse)
{
    const int patient = StoredPatient("Messer");
    ASSERT_GT(patient, 0);
    const QString keptDir = tmp.path() + "/child/Kessmar/Tremora/Ungespeichert/";
    ASSERT_TRUE(QDir().mkpath(keptDir));
    const QString marker = keptDir + ".tremora-restore";
    const QString otherSpelling = QStringLiteral("127.0.0.1/%1:%2").arg(server->port()).arg(folders.databaseFile);
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Tremora 6 restore\n" + otherSpelling.toUtf8() + "\narchive alt.bkp\nschema table PATIENTEN\n");
    }
    const auto child = StartWorkstation({ QString::number(patient), "commands" });
    QByteArray out;
    ASSERT_TRUE(WaitFor(*child, "RUNNING", &out)) << out.constData();
    QStringList shown = Messages(out);
    ASSERT_EQ(shown.size(), 1) << out.constData();
    for (const QString& part : { QStringLiteral("nicht zur Datenbank %1 gehört").arg(t6::QuotedPath(connection.database)), otherSpelling,
             QStringLiteral("entfernt") })
        EXPECT_TRUE(shown[0].contains(part)) << part.toStdString() << "\n" << shown[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));

    server->stop();
    ASSERT_TRUE(server->start()) << server->log().toStdString();
    child->write("save\n");
    ASSERT_TRUE(WaitFor(*child, "MESSAGE ", &out, 2)) << out.constData();
    child->write("save\n");
    ASSERT_TRUE(WaitFor(*child, "saved ", &out)) << out.constData();
    child->write("quit\n");
    ASSERT_TRUE(child->waitForFinished(t6test::kLongestWait));
    out += child->readAllStandardOutput();
    EXPECT_EQ(child->exitCode(), 0) << out.constData();
    shown = Messages(out);
    ASSERT_EQ(shown.size(), 2) << out.constData();
    EXPECT_TRUE(shown[1].contains("wiederhergestellt")) << shown[1].toStdString();
}

// A marker that does not identify the database on the server (of a
// restore before this database was made, or of an older form that named
// the database only) never makes the start say that it was replaced.
TEST_F(ServerRestoreBrokenOff, AMarkerThatDoesNotIdentifyTheDatabaseClaimsNoReplace)
{
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    const struct {
        const char* what;
        QDateTime createdBefore;
        QDateTime replaceBegan;
    } markers[] = { { "another restore", later.addDays(-1000), later }, { "older form", {}, {} } };
    for (const auto& m : markers) {
        SCOPED_TRACE(m.what);
        t6::RestoreMarker written;
        written.archive = archive;
        written.createdBefore = m.createdBefore;
        written.replaceBegan = m.replaceBegan;
        ASSERT_TRUE(t6::WriteRestoreMarker(folders, connection, written));
        EXPECT_EQ(t6::FindHalfRestore(folders, connection), t6::HalfRestore::Unrelated);
        messages.messages.clear();
        EXPECT_TRUE(t6::RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString text = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information);
        EXPECT_TRUE(text.contains("gehört aber nicht zur Datenbank")) << text.toStdString();
        EXPECT_FALSE(text.contains("ist ersetzt")) << text.toStdString();
        messages.messages.clear();
        EXPECT_FALSE(QFileInfo::exists(t6::RestoreMarkerFile(folders, connection)));
        EXPECT_EQ(rowsNow(), old);
    }
}

TEST_F(ServerRestoreBrokenOff, AServerGoneAtAStepLeavesTheStartAWholeDatabase)
{
    // The server going away at a step of this workstation's restore, and
    // coming back.
    const struct {
        const char* step;
        t6::HalfRestore found;
    } losses[] = { { "extracted", t6::HalfRestore::None }, { "restored", t6::HalfRestore::None },
        { "saved", t6::HalfRestore::None }, { "swapped", t6::HalfRestore::Replaced } };
    for (const auto& l : losses) {
        SCOPED_TRACE(l.step);
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        OldRowsBackIn(dm);
        t6::RunHooks hooks;
        hooks.step = [&](const char* step) {
            if (QByteArray(step) == l.step)
                server->kill();
        };
        EXPECT_THROW(t6::RunRestore(dm, archive, hooks), RunError);
        dm.IBDatabase1.close();
        messages.messages.clear();
        ASSERT_TRUE(server->start()) << server->log().toStdString();
        startCheck(folders, l.found);
        EXPECT_EQ(rowsNow(), l.found == t6::HalfRestore::Replaced ? restored : old);
    }
}

// A database that its administrator shut down (no restore, no marker) and
// a database missing on the server: the start says so in German, names the
// previous database and the README's command, offers nothing and changes
// nothing.
TEST_F(ServerBackupTest, AShutDownOrMissingDatabaseIsNoBrokenRestore)
{
    {
        TDM1 dm;
        ASSERT_TRUE(Start(dm));
        AddPatient(dm, "Bleibt");
        t6::RunBackup(dm, tmp.file("praxis.bkp"));
        t6::RunRestore(dm, tmp.file("praxis.bkp"));
        AddPatient(dm, "Danach");
        dm.IBDatabase1.close();
    }
    Gfix({ "-shut", "full", "-force", "0" });
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray shut = bytes(folders.databaseFile);
    const QString moved = folders.databaseDir + "weg.gdb";
    for (const char* state : { "shut down", "missing" }) {
        SCOPED_TRACE(state);
        if (QByteArray(state) == "missing") {
            ASSERT_TRUE(QFile::rename(folders.databaseFile, moved));
        }
        EXPECT_EQ(t6::FindHalfRestore(folders, connection), t6::HalfRestore::ShutDown);
        EXPECT_FALSE(t6::RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(messages.messages.size(), 1u);
        ExpectShutDownText(messages.messages[0]);
        // A full shutdown is no restore's.
        EXPECT_FALSE(messages.messages[0].text.contains("an einem anderen Arbeitsplatz"))
            << messages.messages[0].text.toStdString();
        messages.messages.clear();
        // The program's own start says the same, once, and ends.
        const auto program = StartWorkstation({ "0" });
        QByteArray out;
        EXPECT_TRUE(program->waitForFinished(t6test::kLongestWait));
        out += program->readAllStandardOutput();
        EXPECT_NE(program->exitCode(), 0) << out.constData();
        const QStringList shown = Messages(out);
        ASSERT_EQ(shown.size(), 1) << out.constData();
        EXPECT_TRUE(shown[0].startsWith(QByteArray(state) == "missing"
                ? QStringLiteral("MESSAGE Die Datenbank %1 fehlt auf dem Server.").arg(t6::QuotedPath(connection.database))
                : QStringLiteral("MESSAGE Die Datenbank %1 auf dem Server ist heruntergefahren;").arg(t6::QuotedPath(connection.database))))
            << out.constData();
    }
    ASSERT_TRUE(QFile::rename(moved, folders.databaseFile));
    EXPECT_EQ(bytes(folders.databaseFile), shut);
    Gfix({ "-online" });
    // Shut down as a restore of another workstation shuts it down: that
    // restore comes first, and starting again when it has ended.
    Gfix({ "-shut", "multi", "-force", "0" });
    EXPECT_FALSE(t6::RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    ExpectShutDownText(messages.messages[0]);
    const QString& text = messages.messages[0].text;
    EXPECT_LT(text.indexOf("Wiederherstellung an einem anderen Arbeitsplatz"), text.indexOf("gfix -online"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("wenn die Wiederherstellung am anderen Arbeitsplatz beendet ist")) << text.toStdString();
    messages.messages.clear();
    Gfix({ "-online" });
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    EXPECT_EQ(Names(dm), QStringList({ "Bleibt", "Danach" }));
}

} // namespace

namespace {

QString Owner(t6::fb::Database& db)
{
    return db.queryValue("select RDB$OWNER_NAME from RDB$RELATIONS where RDB$RELATION_NAME = 'RDB$DATABASE'")
        .toString()
        .trimmed();
}

} // namespace

// A login of the practice's own, made once on the server, owns the database
// that tremora6_dbinit creates with it and does everything a workstation
// does: start, save, backup, restore and an exchange import. SYSDBA is not
// used after the login exists. The password holds characters that ini
// readers take for lists and comments.
TEST_F(ServerBackupTest, ADedicatedLoginOwnsTheDatabaseAndRunsEveryActionWithoutSysdba)
{
    const QString password = QStringLiteral("Kx7,pQ2;m=W\"9 z");
    QString output;
    ASSERT_TRUE(server->createLogin("tremora", password, &output)) << output.toStdString();

    // The workstation's settings as the README shows them.
    QDir().mkpath(QFileInfo(folders.settingsFile).absolutePath());
    QFile ini(folders.settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Database]\nPath=" + server->remote(folders.databaseDir + "Praxis.gdb") + "\nUser=tremora\nPassword="
                  + password + "\n")
                  .toUtf8());
    ini.close();
    ASSERT_TRUE(ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    // tremora6_dbinit with the settings, the password given wrongly first:
    // its exit code, output into *text.
    const auto dbinit = [&](const QString& wrongPassword, QString* text) {
        t6::ChildProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "TREMORA_DB_PATH", "TREMORA_DB_USER", "TREMORA_DB_PASSWORD" })
            env.remove(name);
        if (!wrongPassword.isEmpty())
            env.insert("TREMORA_DB_PASSWORD", wrongPassword);
        env.insert("TREMORA_DATA_ROOT", folders.dataRoot);
        env.insert("FIREBIRD_LOCK", tmp.path() + "/dbinitlock");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(t6::ChildProcess::MergedChannels);
        p.start(T6_BINARY_DIR "/core/data/tremora6_dbinit", {});
        EXPECT_TRUE(p.waitForFinished(120000));
        *text = QString::fromUtf8(p.readAll());
        return p.exitCode();
    };
    EXPECT_EQ(dbinit("falsch", &output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("Anmeldung tremora abgewiesen")) << output.toStdString();
    EXPECT_FALSE(output.contains("GRANT CREATE")) << output.toStdString();
    ASSERT_EQ(dbinit({}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("gehört der Anmeldung tremora")) << output.toStdString();

    QString error;
    connection = t6::LoadConnectionSettings(folders, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(connection.password, password);
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    EXPECT_EQ(Owner(dm.IBDatabase1), "TREMORA");

    // Save, here and on a second workstation with the same login.
    const int patient = AddPatient(dm, "Vorher");
    const PeerResult saved = Peer({ "save-measurements", QString::number(patient), "2", "1000", "E" });
    ASSERT_EQ(saved.exitCode, 0) << saved.lines.join('\n').toStdString();
    EXPECT_EQ(WholeMeasurements(dm.IBDatabase1).at("E").size(), 2u);

    // Backup and restore through the server's service manager; the restored
    // database still belongs to the login.
    const QString archive = tmp.file("praxis.bkp");
    t6::RunBackup(dm, archive);
    AddPatient(dm, "Nachher");
    t6::RunRestore(dm, archive);
    ASSERT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(Names(dm), QStringList { "Vorher" });
    EXPECT_EQ(Owner(dm.IBDatabase1), "TREMORA");
    EXPECT_EQ(WholeMeasurements(dm.IBDatabase1).at("E").size(), 2u);

    // Exchange export and import: the archive is checked with its triggers
    // off, which the owner may do.
    t6::Tdm2 dm2(folders.databaseDir);
    dm2.SetLogin(connection);
    const QString exchange = tmp.file("praxis.exp");
    t6::RunExport(dm, dm2, { patient }, exchange);
    t6::ReadExchangeArchive(dm2, exchange);
    EXPECT_EQ(t6::MergeExchangePatients(dm, dm2, { patient }).patients, 1);
    dm2.RemoveWorkFiles();
    EXPECT_EQ(Names(dm), QStringList({ "Vorher", "Vorher" }));
    EXPECT_EQ(dm.IBDatabase1.queryValue("select count(*) from MESSUNGEN").toInt(), 4);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
}

// A workstation set up as the README says has no database folder of its
// own: the exchange export and import through their windows work in its
// private temporary folder, as the practice's own login, and leave nothing
// there.
TEST_F(ServerBackupTest, ExchangeWindowsWorkOnAWorkstationWithoutADatabaseFolder)
{
    const QString password = QStringLiteral("Tausch;7=x");
    QString output;
    ASSERT_TRUE(server->createLogin("tremora", password, &output)) << output.toStdString();
    QDir().mkpath(tmp.path() + "/serverdaten");
    connection = server->params(tmp.path() + "/serverdaten/Praxis.gdb");
    connection.user = "tremora";
    connection.password = password;
    t6::CreateCurrentDatabase(connection);
    folders = t6::MakeDataFolders(tmp.path() + "/arbeitsplatz", tmp.path() + "/arbeitsplatz-temp/Kessmar");

    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Tausch");
    t6test::SavePatternRow(dm, patient, { "T", 0, 20000 });
    ASSERT_FALSE(QFileInfo::exists(folders.databaseDir));

    t6::AcquisitionState state;
    t6::BackupWindows windows(
        dm, state, nullptr, [] { return false; }, [] {});
    t6::TExportieren_Form& e = *windows.Exportieren;
    e.show();
    ASSERT_EQ(e.ui().ListView1->topLevelItemCount(), 1);
    e.ui().ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    const QString archive = tmp.file("tausch.exp");
    e.ui().LMDFileSaveEdit1->setText(archive);
    e.rkGlassButton1Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information) << messages.messages[0].text.toStdString();
    messages.messages.clear();
    EXPECT_TRUE(t6::cab::IsCabinetFile(archive));

    t6::TImportieren_Form& i = *windows.Importieren;
    i.show();
    i.ui().LMDFileOpenEdit1->setText(archive);
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    ASSERT_TRUE(i.HasArchive());
    ASSERT_EQ(i.ui().ListView1->topLevelItemCount(), 1);
    i.ui().ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    i.rkGlassButton1Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Übernommen: 1 von 1 ausgewählten Patienten mit einer Messung.");
    i.hide();
    EXPECT_EQ(Names(dm), QStringList({ "Tausch", "Tausch" }));
    const auto rows = dm.IBDatabase1.query("select DATEN from MESSUNGEN").rows;
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
        EXPECT_EQ(row[0].toByteArray(), (t6test::MeasurementPattern { "T", 0, 20000 }.data()));
    EXPECT_FALSE(QFileInfo::exists(folders.databaseDir));
    EXPECT_TRUE(QDir(folders.tempDir).entryList({ ".tremora-work-*" }, QDir::AllEntries | QDir::Hidden).isEmpty());
}

namespace {

// Patients and measurements of the server database, one line each.
QStringList ServerRows(TDM1& dm)
{
    QStringList rows;
    for (const char* sql : { "select COUNTER, NAME from PATIENTEN order by COUNTER",
             "select COUNTER, PATIENT, TYP from MESSUNGEN order by COUNTER",
             "select count(*) from MESSUNGEN_RECYCLER", "select count(*) from PATIENTEN_RECYCLER" })
        for (const auto& row : dm.IBDatabase1.query(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            rows << cells.join('|');
        }
    return rows;
}

// Backups and export archives that bring things of their own (the table of
// cases of the local tests, each function and trigger aimed at the server
// database): the restore through the server and the import refuse them, or
// take the rows only, and the server database keeps every row; no canary
// appears and no shadow file is made. The genuine archives still pass after
// them. The table is dealt out to a few tests, each with a server of its
// own, so that ctest runs them side by side; only a few, as each costs a
// server, a database, the genuine archives and their checks.
class ForeignArchivesThroughServerTest : public ServerBackupTest, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kShares = 2;
    // The cases of one share, by their index in the table.
    static std::vector<size_t> Share(size_t share)
    {
        std::vector<size_t> indexes;
        for (size_t i = share; i < Table().size(); i += kShares)
            indexes.push_back(i);
        return indexes;
    }
    // The table of cases, for the names of the tests (the targets do not
    // matter there).
    static std::vector<t6test::HostileCase> Table() { return t6test::HostileCases({}, {}, {}); }
    // "ConnectTrigger_ComputedColumn_..." for the cases of a share.
    static std::string ShareName(const ::testing::TestParamInfo<size_t>& info)
    {
        std::string name;
        for (const size_t i : Share(info.param)) {
            if (!name.empty())
                name += '_';
            bool upper = true;
            for (const char ch : std::string(Table().at(i).name)) {
                if (std::isalnum(static_cast<unsigned char>(ch))) {
                    name += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
                    upper = false;
                } else {
                    upper = true;
                }
            }
        }
        return name;
    }
};

TEST_P(ForeignArchivesThroughServerTest, AreRefusedOrTakenWithoutTheirOwnParts)
{
    TDM1 dm;
    ASSERT_TRUE(Start(dm));
    const int patient = AddPatient(dm, "Bleibt");
    dm.IBDatabase1.execute("insert into MESSUNGEN (COUNTER, TYP, PATIENT) values (gen_id(MESSUNG_COUNTER, 1), 100, ?)",
        { patient });
    dm.CommitRetaining();
    t6::Tdm2 dm2(folders.databaseDir);
    dm2.SetLogin(connection);
    const QString genuineBackup = tmp.file("echt.bkp");
    const QString genuineExport = tmp.file("echt.exp");
    t6::RunBackup(dm, genuineBackup);
    t6::RunExport(dm, dm2, { patient }, genuineExport);
    const QStringList before = ServerRows(dm);

    QDir().mkpath(tmp.file("arbeit-bauen"));
    QDir().mkpath(tmp.file("schatten"));
    const QString shadow = t6test::ShadowFile(tmp.file("schatten"));
    const auto cases = t6test::HostileCases(connection.database, connection, tmp.file("schatten"));
    const t6test::ArchiveAlterer backups(genuineBackup, t6::kBackupMember, tmp.file("arbeit-bauen/b-echt.gdb"));
    const t6test::ArchiveAlterer exchanges(genuineExport, t6::kExchangeMember, tmp.file("arbeit-bauen/e-echt.gdb"));
    for (const size_t i : Share(GetParam())) {
        const auto& c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QString backup = tmp.file(QStringLiteral("fremd%1.bkp").arg(i));
        backups.Alter(c.statements, tmp.file(QStringLiteral("arbeit-bauen/b%1.gdb").arg(i)), backup);
        QFile::remove(shadow);
        try {
            t6::RunRestore(dm, backup);
            EXPECT_TRUE(c.finding.isEmpty()) << "the backup was restored";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Wiederherstellung aus %1").arg(t6::QuotedPath(backup))))
                << e.text().toStdString();
            EXPECT_FALSE(c.finding.isEmpty()) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.finding)) << e.text().toStdString();
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(ServerRows(dm), before);
        EXPECT_FALSE(QFileInfo::exists(shadow));
        if (c.restoreOnly)
            continue;
        const QString exchange = tmp.file(QStringLiteral("fremd%1.exp").arg(i));
        exchanges.Alter(c.statements, tmp.file(QStringLiteral("arbeit-bauen/e%1.gdb").arg(i)), exchange);
        QFile::remove(shadow);
        try {
            t6::ReadExchangeArchive(dm2, exchange);
            EXPECT_TRUE(c.finding.isEmpty()) << "the archive was read";
            dm2.RemoveWorkFiles();
        } catch (const RunError& e) {
            EXPECT_FALSE(c.finding.isEmpty()) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.finding)) << e.text().toStdString();
        }
        EXPECT_EQ(ServerRows(dm), before);
        EXPECT_FALSE(QFileInfo::exists(shadow));
    }
    for (const char* f : { "Tremora_restore.gdb", "Tremora_ref.gdb" })
        EXPECT_FALSE(QFileInfo::exists(OnServer(f))) << f;

    // The genuine ones pass through the same check.
    t6::ReadExchangeArchive(dm2, genuineExport);
    EXPECT_EQ(t6::MergeExchangePatients(dm, dm2, { patient }).patients, 1);
    t6::RunRestore(dm, genuineBackup);
    EXPECT_EQ(ServerRows(dm), before);
    dm2.RemoveWorkFiles();
}

INSTANTIATE_TEST_SUITE_P(Shares, ForeignArchivesThroughServerTest,
    ::testing::Range(size_t(0), ForeignArchivesThroughServerTest::kShares), ForeignArchivesThroughServerTest::ShareName);

} // namespace
