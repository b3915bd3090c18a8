// Backup and restore of the whole database through the service manager and
// a cabinet archive, on a real embedded database: round trip, a second
// restore, failed runs, a hostile member name, an old schema, and a restore
// killed at each of its steps.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <thread>
#include <functional>
#include <optional>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "platform/common/path_text.h"
#include "backup_fixture.h"
#include "marked_shut_down.h"
#include "core/data/schema.h"
#include "core/transfer/half_restore.h"
#include "platform/common/left_behind.h"
#include "core/transfer/restore_lock.h"
#include "core/transfer/work_folder.h"
#include "platform/cabinet/member_stream.h"
#include "platform/common/threads.h"
#include "platform/common/child_process.h"
#include "platform/common/file_io.h"

using namespace t6;
using t6test::FileMode;
using t6test::Snapshot;
using t6test::SnapshotOf;

namespace {

// A backup archive of another database whose member carries memberName.
QString ArchiveOf(const QString& dir, const fb::ConnectionParams& source, const QString& memberName)
{
    const QString gbk = dir + "/quelle.gbk";
    fb::BackupDatabase(source, gbk);
    const QString archive = dir + "/fremd.bkp";
    cab::WriteSingleMemberCabinet(archive, gbk, memberName);
    QFile::remove(gbk);
    return archive;
}

} // namespace

class Backup : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
    }
    // A second installation's database (not attached by anyone).
    fb::ConnectionParams OtherDatabase(const QString& name, const QString& script)
    {
        QDir().mkpath(tmp.file("andere"));
        fb::ConnectionParams p;
        p.database = tmp.file("andere/" + name);
        fb::Database db;
        db.create(p);
        if (!script.isEmpty())
            fb::RunScript(db, script);
        db.commit();
        db.disconnect();
        return p;
    }
    // Starts the restore helper on `archive` at `step` with a lock folder
    // of its own and `extra` (NAME=value) in its environment. Its standard
    // input is a pipe that nobody writes.
    void StartHelper(t6::ChildProcess& child, const QString& archive, const QString& step, const QStringList& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", tmp.file("child-lock"));
        QDir().mkpath(tmp.file("child-lock"));
        for (const QString& e : extra)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(T6_RESTORE_HELPER), { folders.dataRoot, folders.tempDir, archive, step });
        ASSERT_TRUE(child.waitForStarted());
    }
    // Work that a cancelled run left behind takes its files when it ends.
    void ExpectWorkFilesGone()
    {
        WaitForWorkLeftBehind();
        EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
        EXPECT_EQ(t6test::WorkFoldersIn(folders.tempDir), QStringList());
    }
};

TEST_F(Backup, RoundTripRestoresEveryRowAndBlobAndASecondRestoreWorksToo)
{
    const QStringList before = Snapshot(db());
    const QString archive = tmp.file("sicherung.bkp");
    RunBackup(dm, archive);
    EXPECT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_TRUE(dm.Patienten.active() && dm.Messungen.active() && dm.Geraete.active() && dm.Gruppen.active());
    const QString listing = t6test::CabextractList(archive);
    EXPECT_TRUE(listing.contains("Tremora.gbk")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("All done, no errors")) << listing.toStdString();
    EXPECT_EQ(cab::ListMembers(archive), QStringList { "Tremora.gbk" });
    ExpectWorkFilesGone();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        AddPatient("Neu", QStringLiteral("Nach der Sicherung %1").arg(round));
        db().execute("delete from MESSUNGEN where PATIENT = ?", { p2 });
        dm.CommitRetaining();
        const QStringList changed = Snapshot(db());
        ASSERT_NE(changed, before);

        // A backup of this program's own database is taken as restored,
        // once its indexes are built; it is written through to disk.
        QStringList steps;
        RunHooks hooks;
        hooks.step = [&](const char* step) { steps << QLatin1String(step); };
        RunRestore(dm, archive, hooks);
        EXPECT_TRUE(steps.contains("activated")) << steps.join(' ').toStdString();
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_TRUE(dm.Patienten.active() && dm.Gruppen.active());
        EXPECT_EQ(Snapshot(db()), before);
        EXPECT_EQ(db().queryValue("select count(*) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                  "and coalesce(RDB$INDEX_INACTIVE, 0) <> 0")
                      .toInt(),
            0);
        EXPECT_GT(db().queryValue("select count(*) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0").toInt(), 0);
        EXPECT_EQ(db().queryValue("select MON$FORCED_WRITES from MON$DATABASE").toInt(), 1);
        ExpectWorkFilesGone();
        // The database as it was lies beside it, both private to the group.
        dm.IBDatabase1.disconnect();
        EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), changed);
        ReconnectDataModule(dm);
        EXPECT_EQ(FileMode(DbFile()), 0660u);
        EXPECT_EQ(FileMode(DbDir() + "Tremora_bkp.gdb"), 0660u);
    }
    // New rows continue after the restored counters.
    EXPECT_GT(AddPatient("Weiter", "Danach"), p2);
}

TEST_F(Backup, AFailedBackupNeverPacksAnOlderDatabaseAndSaysSo)
{
    const QString archive = tmp.file("sicherung.bkp");
    RunBackup(dm, archive);
    QFile a(archive);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray earlier = a.readAll();
    a.close();

    // An older backup lies in the folder, and the database has a damaged
    // page that the backup service reports when it reads the recordings.
    QFile::copy(tmp.file("sicherung.bkp"), DbDir() + "Tremora.gbk");
    DisconnectDataModule(dm);
    {
        QFile f(DbFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Damage every blob page (page type 8); the rows themselves stay
        // readable, so the database still opens.
        const qint64 pages = f.size() / fb::kDefaultPageSize;
        int damaged = 0;
        for (qint64 page = 1; page < pages; ++page) {
            f.seek(page * fb::kDefaultPageSize);
            if (f.read(1) == QByteArray(1, '\x08')) {
                f.seek(page * fb::kDefaultPageSize);
                f.write(QByteArray(16, '\x5a'));
                ++damaged;
            }
        }
        ASSERT_GT(damaged, 0);
    }
    ReconnectDataModule(dm);

    for (const QString& target : { tmp.file("neu.bkp"), archive }) {
        SCOPED_TRACE(target.toStdString());
        try {
            RunBackup(dm, target);
            FAIL() << "the backup of a damaged database reported success";
        } catch (const RunError& e) {
            // What happened, the state of the data, what to do.
            EXPECT_TRUE(e.text().startsWith("Die Datensicherung nach „" + target + "“ ist fehlgeschlagen."))
                << e.text().toStdString();
            const QString state = "Die Datenbank ist unverändert, denn eine Datensicherung liest sie nur. Unter "
                + t6::QuotedPath(target) + " wurde keine Sicherungsdatei geschrieben";
            EXPECT_TRUE(e.text().contains(state)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("Der Datenbankdienst konnte die Datenbank nicht lesen"))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("Starten Sie die Datensicherung erneut")) << e.text().toStdString();
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        ExpectWorkFilesGone();
    }
    // A file of that name in the folder is the user's: no run touches it.
    EXPECT_TRUE(QFileInfo::exists(DbDir() + "Tremora.gbk"));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("neu.bkp")));
    QFile again(archive);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), earlier);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "sicherung.bkp" });
}

TEST_F(Backup, AMemberNamedDotDotIsRestoredUnderTheFixedNameOnly)
{
    const fb::ConnectionParams other = OtherDatabase("quelle.gdb", CurrentSchemaScript());
    {
        fb::Database o;
        o.connect(other);
        o.execute("insert into PATIENTEN (COUNTER, NAME) values (77, 'Aus dem Archiv')");
        o.commit();
        o.disconnect();
    }
    const QStringList expected = SnapshotOf(other.database);
    const QString archive = ArchiveOf(tmp.path(), other, "../Tremora.gdb");
    ASSERT_EQ(cab::ListMembers(archive), QStringList { "..\\Tremora.gdb" });
    const QStringList parentBefore = QDir(DbDir() + "..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    RunRestore(dm, archive);
    EXPECT_EQ(Snapshot(db()), expected);
    // Beside the database's folder only the folder of the kept reference
    // databases appears.
    QStringList parentAfter = parentBefore;
    parentAfter << "Referenzen";
    parentAfter.sort();
    EXPECT_EQ(QDir(DbDir() + "..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentAfter);
    EXPECT_EQ(QDir(DbDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { "Tremora.gdb", "Tremora_bkp.gdb" }));
}

TEST_F(Backup, ARestoredDatabaseOfTheOldSchemaIsUpgradedBeforeUse)
{
    const fb::ConnectionParams old = OtherDatabase("alt.gdb", BaseSchemaScript());
    {
        fb::Database o;
        o.connect(old);
        o.execute("insert into PATIENTEN (COUNTER, NAME) values (5, 'Alt')");
        o.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP) values (1, 5, 100)");
        o.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP) values (2, 99, 100)"); // patient gone
        o.commit();
        o.disconnect();
    }
    RunRestore(dm, ArchiveOf(tmp.path(), old, "Tremora.gbk"));
    EXPECT_EQ(ProbeSchema(db()), SchemaState::Current);
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME = 'Alt'"), 1);
    EXPECT_EQ(Count("select count(*) from MESSUNGEN"), 1);
    EXPECT_EQ(Count("select count(*) from GERAETE"), 6);
    EXPECT_TRUE(dm.Patienten.hasField("SEHHILFE_LINKS"));
}

TEST_F(Backup, AFailedRestoreLeavesTheDatabaseInPlaceAndConnected)
{
    const QStringList before = Snapshot(db());
    QFile text(tmp.file("text.gbk"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("keine Datenbanksicherung");
    text.close();
    cab::WriteSingleMemberCabinet(tmp.file("text.bkp"), tmp.file("text.gbk"), "Tremora.gbk");
    {
        Tdm2 dm2(DbDir());
        dm2.SetLogin(connection);
        RunExport(dm, dm2, { p1 }, tmp.file("export.exp"));
    }
    const fb::ConnectionParams empty = OtherDatabase("leer.gdb", {});
    const QString foreign = ArchiveOf(tmp.path(), empty, "Tremora.gbk");
    QFile::rename(foreign, tmp.file("leer.bkp"));
    // A whole database's backup cut short: the service stops part-way
    // without an error line, after it has created the tables.
    RunBackup(dm, tmp.file("ganz.bkp"));
    cab::ExtractFirstMember(tmp.file("ganz.bkp"), tmp.file("halb.gbk"));
    {
        QFile half(tmp.file("halb.gbk"));
        ASSERT_TRUE(half.open(QIODevice::ReadWrite));
        ASSERT_TRUE(half.resize(half.size() / 2));
    }
    cab::WriteSingleMemberCabinet(tmp.file("halb.bkp"), tmp.file("halb.gbk"), "Tremora.gbk");
    // The whole backup's archive damaged near its end (found only when the
    // restore has read most of it) and cut short.
    QFile::copy(tmp.file("ganz.bkp"), tmp.file("kaputt.bkp"));
    QFile::copy(tmp.file("ganz.bkp"), tmp.file("gekuerzt.bkp"));
    {
        QFile damaged(tmp.file("kaputt.bkp"));
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek(damaged.size() - 20));
        char byte = 0;
        ASSERT_TRUE(damaged.getChar(&byte));
        ASSERT_TRUE(damaged.seek(damaged.size() - 20));
        ASSERT_TRUE(damaged.putChar(char(byte ^ 0x5A)));
        QFile cut(tmp.file("gekuerzt.bkp"));
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cut.resize(cut.size() * 2 / 3));
    }

    const struct {
        const char* archive;
        const char* message;
    } cases[] = {
        { "text.gbk", "keine Sicherungsdatei" }, // not a cabinet
        { "text.bkp", "Die Datei enthält keine Datensicherung, die Tremora 6 lesen kann." }, // the service rejects the member
        { "leer.bkp", "keine Tremora-Datenbank" }, // a backup of another database
        { "fehlt.bkp", "keine Sicherungsdatei" },
        { "export.exp", "Exportdatei" }, // an exchange archive holds no whole database
        { "halb.bkp", "Die Sicherung in der Datei ist unvollständig oder beschädigt." },
        { "kaputt.bkp", "beschädigt" },
        { "gekuerzt.bkp", "beschädigt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        try {
            RunRestore(dm, tmp.file(c.archive));
            ADD_FAILURE() << "restore reported success";
        } catch (const RunError& e) {
            EXPECT_TRUE(e.text().contains(c.message)) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen.")
                                                .arg(tmp.file(c.archive))))
                << e.text().toStdString();
            // The run's work files are never named as the source.
            EXPECT_FALSE(e.text().contains(".tremora-work")) << e.text().toStdString();
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Snapshot(db()), before);
        EXPECT_FALSE(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"));
        ExpectWorkFilesGone();
    }
}

// "Abbrechen" before the service starts, once it reads the member, and
// while it waits for an unpacking that would take ten minutes for its
// next chunk: the run ends as cancelled at once, nothing of it is left and
// the database is as it was.
TEST_F(Backup, ARestoreCancelledWhileUnpackingOrWhileTheServiceReadsLeavesNothing)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    const struct {
        const char* when;
        int slowMs; // the unpacking holds back each chunk this long
        int pollsBefore; // polls after the step before the cancel
    } cases[] = { { "", 0, 0 }, { "restoring", 0, 0 }, { "restoring", 600000, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.when) + " " + std::to_string(c.slowMs));
        cab::SlowUnpackingForTests(c.slowMs);
        bool reached = *c.when == '\0';
        int polls = 0;
        QStringList steps;
        RunHooks hooks;
        hooks.step = [&](const char* step) {
            steps << QLatin1String(step);
            reached = reached || qstrcmp(step, c.when) == 0;
        };
        hooks.poll = [&] {
            if (reached && polls++ >= c.pollsBefore)
                throw RunCancelled(QStringLiteral("Die Wiederherstellung wurde abgebrochen."));
        };
        try {
            RunRestore(dm, archive, hooks);
            ADD_FAILURE() << "a cancelled restore went through";
        } catch (const RunCancelled& e) {
            // Nothing changed, as found after the run: said as such.
            EXPECT_EQ(e.text(), "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
            EXPECT_TRUE(e.saysState());
        }
        cab::SlowUnpackingForTests(0);
        EXPECT_FALSE(steps.contains("extracted")) << steps.join(' ').toStdString();
        EXPECT_EQ(steps.contains("restoring"), *c.when != '\0');
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Snapshot(db()), before);
        ExpectWorkFilesGone();
    }
}

// The restore service asks for the backup faster than it is unpacked (the
// unpacking held back 0.3 s per chunk): it waits for each piece. The
// program runs with a pipe on its standard input that nobody writes: the
// engine never turns to it or to the console, and the backup is read once.
TEST_F(Backup, ARestoreWhoseServiceWaitsForTheUnpackingNeverTurnsToTheConsole)
{
    AddRecording(p1, 100, 10000, t6test::Noise(9 << 20, 11)); // three chunks of the unpacking
    const QString archive = tmp.file("sicherung.bkp");
    RunBackup(dm, archive);
    const QStringList restored = Snapshot(db());
    AddPatient("Nach", "Sicherung");
    DisconnectDataModule(dm);

    t6::ChildProcess child;
    StartHelper(child, archive, "slow", { "T6_SLOW_UNPACK_MS=300" });
    // Standard input stays an open pipe: a read of it would wait for good.
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the restore waits: " << child.readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(child.exitStatus(), t6::ChildProcess::NormalExit);
    EXPECT_EQ(child.readAllStandardError().toStdString(), "");
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), "done 1 rewound 0\n");
    EXPECT_EQ(SnapshotOf(DbFile()), restored);
    ReconnectDataModule(dm);
    ExpectWorkFilesGone();
}

// Threads the system refuses: the reference's, the unpacking's (a German
// error, the database unchanged, nothing left), the helpers that inflate
// beside the unpacking (fewer helpers, the restore goes through).
TEST_F(Backup, ARestoreWhoseThreadsTheSystemRefusesEndsInGermanOrGoesOnWithFewer)
{
    const QString archive = tmp.file("sicherung.bkp");
    const QStringList restored = Snapshot(db());
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    const struct {
        const char* which;
        int after; // threads started before the refusals
        int refused;
        bool goesThrough;
    } cases[] = { { "reference", 0, 1, false }, { "unpacking", 1, 1, false }, { "inflating helpers", 2, 100, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        FailThreadStartsForTests(c.refused, c.after);
        try {
            RunRestore(dm, archive);
            EXPECT_TRUE(c.goesThrough);
            EXPECT_EQ(Snapshot(db()), restored);
        } catch (const RunError& e) {
            EXPECT_FALSE(c.goesThrough) << e.text().toStdString();
            EXPECT_TRUE(e.text().startsWith("Die Wiederherstellung aus „" + archive + "“ ist fehlgeschlagen."))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("Der Rechner kann keinen weiteren Thread starten")) << e.text().toStdString();
            EXPECT_EQ(Snapshot(db()), before);
        }
        FailThreadStartsForTests(0);
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        ExpectWorkFilesGone();
    }
}

// The disk fills while the service writes the restored copy (a file size
// limit of the process stands in for it): the message says so.
TEST_F(Backup, ADiskThatFillsWhileTheCopyIsWrittenIsNamedAsSuch)
{
    // A backup of another database, far larger than the limit.
    const fb::ConnectionParams big = OtherDatabase("gross.gdb", "create table T (B blob sub_type 0);");
    {
        fb::Database other;
        other.connect(big);
        for (int i = 0; i < 4; ++i)
            other.execute("insert into T (B) values (?)", { t6test::Noise(5 << 20, quint32(20 + i)) });
        other.commit();
    }
    const QString archive = ArchiveOf(tmp.file("andere"), big, "Tremora.gbk");
    const QStringList before = Snapshot(db());
    DisconnectDataModule(dm);
    t6::ChildProcess child;
    StartHelper(child, archive, "limited", { QStringLiteral("T6_FILE_LIMIT=%1").arg(12 << 20) });
    ASSERT_TRUE(child.waitForFinished(600000));
    const QString said = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.startsWith("Die Wiederherstellung aus „" + archive + "“ ist fehlgeschlagen.\nDer Datenträger ist voll"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("nicht lesen")) << said.toStdString();
    EXPECT_EQ(SnapshotOf(DbFile()), before);
    ReconnectDataModule(dm);
    ExpectWorkFilesGone();
}

// A restore in a child process, killed with SIGKILL at one of the points
// it reports (one test per point, so that each stays short on a busy
// machine); the start's check then uses the database, which opens (in the
// next start of the program and here) and holds either the old or the
// restored rows. The child has a lock folder of its own, as the program
// has on a workstation: a process killed inside the engine can leave the
// engine's shared state locked for processes that share its lock folder
// while it dies.
class RestoreBrokenOff : public Backup {
protected:
    void SetUp() override
    {
        Backup::SetUp();
        archive = tmp.file("sicherung.bkp");
        restored = Snapshot(db());
        restoredPatients = Count("select count(*) from PATIENTEN");
        ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
        AddPatient("Nach", "Sicherung");
        old = Snapshot(db());
        DisconnectDataModule(dm);
        marker = RestoreMarkerFile(folders, connection);
    }
    // Runs the helper at `step`; returns its first line of output, and
    // kills it when kill is set.
    QByteArray RunChild(const QString& step, bool kill)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", tmp.file("child-lock"));
        QDir().mkpath(tmp.file("child-lock"));
        t6::ChildProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(t6::ChildProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(T6_RESTORE_HELPER), { folders.dataRoot, folders.tempDir, archive, step });
        child.waitForStarted();
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        // The restore reaches each step within seconds on a quiet machine;
        // the bound only ends a child that hangs, not one a busy machine
        // slows down.
        while (!said.contains('\n') && clock.elapsed() < 600000 && child.state() == t6::ChildProcess::Running) {
            child.waitForReadyRead(1000);
            said += child.readAllStandardOutput();
        }
        said += child.readAllStandardOutput();
        if (kill)
            ::kill(pid_t(child.processId()), SIGKILL);
        if (!child.waitForFinished(600000))
            child.kill();
        return said.trimmed();
    }
    // Starts the program (tests/app's second start) on this database, as
    // `name` with folders of its own; with `holdQuestions` its questions
    // wait for an answer on its standard input.
    void StartProgram(t6::ChildProcess& p, const QString& name, bool holdQuestions)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DATA_ROOT", folders.dataRoot);
        env.insert("TREMORA_CONFIG_DIR", tmp.file(name + "-config"));
        env.insert("TMPDIR", tmp.file(name + "-temp"));
        env.insert("FIREBIRD_LOCK", tmp.file(name + "-lock"));
        env.insert("TREMORA_DEVICES", "none");
        env.remove("TREMORA_DB_PATH");
        if (holdQuestions)
            env.insert("T6_CHILD_HOLD_QUESTIONS", "1");
        for (const char* dir : { "-config", "-temp", "-lock" })
            QDir().mkpath(tmp.file(name + dir));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(T6_SECOND_START), {});
        ASSERT_TRUE(p.waitForStarted());
    }
    // Reads the program's output into `said` until it holds `text` or the
    // program ended.
    static bool ReadUntil(t6::ChildProcess& p, const QByteArray& text, QByteArray* said)
    {
        QElapsedTimer clock;
        clock.start();
        while (!said->contains(text) && clock.elapsed() < 600000
            && (p.state() == t6::ChildProcess::Running || p.bytesAvailable() > 0)) {
            p.waitForReadyRead(100);
            *said += p.readAllStandardOutput();
        }
        return said->contains(text);
    }
    // The state a restore killed after the rename leaves with a damaged
    // file in the database's place: the start offers the previous one.
    void DamagedAfterTheRename()
    {
        ASSERT_TRUE(QFile::copy(DbFile(), DbDir() + "Tremora_bkp.gdb"));
        RestoreMarker written;
        written.archive = archive;
        written.before = IdentityOfFile(DbDir() + "Tremora_bkp.gdb");
        ASSERT_TRUE(WriteRestoreMarker(folders, connection, written));
        QFile f(DbFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(fb::kDefaultPageSize, '\x5a'));
    }
    QString archive;
    QStringList restored;
    int restoredPatients = 0;
    QStringList old;
    QString marker;
};

struct KillStep {
    const char* step;
    HalfRestore found;
};

void PrintTo(const KillStep& s, std::ostream* os)
{
    *os << s.step;
}

class ARestoreKilled : public RestoreBrokenOff, public ::testing::WithParamInterface<KillStep> {};

// Before the rename the database and its safety copy are one file; the
// start then finds the database unchanged, after it replaced: either way
// complete, used, and said once, naming the archive.
TEST_P(ARestoreKilled, LeavesADatabaseThatOpens)
{
    const KillStep s = GetParam();
    SCOPED_TRACE(s.step);
    const bool replaced = s.found == HalfRestore::Replaced;
    ASSERT_EQ(RunChild(QString::fromLatin1(s.step), true), QByteArray("at ") + s.step);
    EXPECT_EQ(QFileInfo::exists(marker), s.found != HalfRestore::None);
    EXPECT_EQ(FindHalfRestore(folders, connection), s.found);
    // The start's check: no question, the marker goes.
    EXPECT_TRUE(RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), s.found == HalfRestore::None ? 0u : 1u);
    if (s.found != HalfRestore::None) {
        const QString said = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
        EXPECT_TRUE(said.contains(archive)) << said.toStdString();
        EXPECT_TRUE(said.contains(replaced ? "wurde nicht bestätigt" : "bevor sie die Datenbank"))
            << said.toStdString();
        messages.messages.clear();
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The safety copy is the old database where the restore replaced
    // it; a second name of the unchanged database is no copy and goes.
    EXPECT_EQ(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"), replaced);
    if (replaced) {
        EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), old);
    }
    // The program's next start opens the database.
    EXPECT_EQ(RunChild(QStringLiteral("open"), false),
        QByteArray("opened ") + QByteArray::number(replaced ? restoredPatients : restoredPatients + 1));
    EXPECT_EQ(SnapshotOf(DbFile()), replaced ? restored : old);
    EXPECT_EQ(t6test::WorkFoldersIn(DbDir()).size(), 1u);

    // A restore here first removes the killed run's work folder, which
    // the removal of leftovers knows as the program's own.
    ReconnectDataModule(dm);
    RunRestore(dm, archive);
    EXPECT_EQ(Snapshot(db()), restored);
    ExpectWorkFilesGone();
}

INSTANTIATE_TEST_SUITE_P(AtStep, ARestoreKilled,
    ::testing::Values(KillStep { "service", HalfRestore::None }, KillStep { "extracted", HalfRestore::None },
        KillStep { "checked", HalfRestore::None }, KillStep { "activated", HalfRestore::None },
        KillStep { "restored", HalfRestore::None }, KillStep { "linked", HalfRestore::Unchanged },
        KillStep { "swapped", HalfRestore::Replaced }),
    [](const ::testing::TestParamInfo<KillStep>& info) { return std::string(info.param.step); });

// The system refuses the engine a thread at the reopen (in a child, whose
// engine then waits for good for that thread): the restored database
// stays, and the one box says that the restore is complete, why the
// database cannot be opened now (the refusal, the engine's words once) and
// where the previous database lies.
TEST_F(RestoreBrokenOff, ARefusedEngineThreadAtTheReopenLeavesTheRestoredDatabase)
{
    const QByteArray said = RunChild(QStringLiteral("refuse-at-reopen"), false);
    if (said == "unsupported")
        GTEST_SKIP() << "the sanitizers own pthread_create";
    const QString text = QString::fromUtf8(said);
    ASSERT_TRUE(text.startsWith("not reopened: ")) << text.toStdString();
    for (const QString& part :
        { QStringLiteral("Die Wiederherstellung aus %1 ist abgeschlossen: sie hat die Datenbank %2 ersetzt; die "
                         "wiederhergestellte Datenbank ist vollständig und bleibt an ihrer Stelle. Tremora 6 kann sie "
                         "aber jetzt nicht öffnen. Das Datenbankprogramm Firebird kann keinen weiteren Thread starten")
                .arg(t6::QuotedPath(archive), t6::QuotedPath(DbFile())),
            QStringLiteral("Die bisherige Datenbank, wie sie vor der Wiederherstellung war, liegt als %1.")
                .arg(t6::QuotedPath(DbDir() + "Tremora_bkp.gdb")),
            QStringLiteral("Schließen Sie andere Programme und klicken Sie dann auf OK") })
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // The engine's words ("cannot start ... thread", or naming
    // pthread_create) at most once.
    EXPECT_LE(text.count("cannot start"), 1) << text.toStdString();
    EXPECT_LE(text.count("pthread_create"), 1) << text.toStdString();
    EXPECT_EQ(text.count("keinen weiteren Thread"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("fehlgeschlagen")) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(SnapshotOf(DbFile()), restored);
    EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), old);
    // The next start finds nothing to undo.
    EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::None);
}

// A restore killed after the rename whose restored file does not open at
// the next start: it was checked whole before it took the name, so the
// start puts nothing back over it. It says what it found and where the
// previous database lies, asks nothing, changes no file and ends.
TEST_F(RestoreBrokenOff, ARestoredFileThatDoesNotOpenAtTheStartIsNeverPutBack)
{
    ASSERT_EQ(RunChild(QStringLiteral("swapped"), true), QByteArray("at swapped"));
    ASSERT_TRUE(QFileInfo::exists(marker));
    const FileIdentity restoredFile = IdentityOfFile(DbFile());
    {
        QFile f(DbFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(fb::kDefaultPageSize, '\x5a'));
    }
    EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::ReplacedUnopened);
    EXPECT_TRUE(QFileInfo::exists(marker));
    const QByteArray damaged = t6test::FileBytes(DbFile());
    EXPECT_FALSE(RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::Ok);
    for (const QString& part :
        { QStringLiteral("Die Wiederherstellung aus %1 hat die Datenbank %2 ersetzt und ist abgeschlossen")
                .arg(t6::QuotedPath(archive), t6::QuotedPath(DbFile())),
            QStringLiteral("lässt sich nicht öffnen"),
            QStringLiteral("Die bisherige Datenbank, wie sie vor der Wiederherstellung war, liegt als %1.")
                .arg(t6::QuotedPath(DbDir() + "Tremora_bkp.gdb")) })
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("zurückholen?")) << text.toStdString();
    messages.messages.clear();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(IdentityOfFile(DbFile()), restoredFile);
    EXPECT_EQ(t6test::FileBytes(DbFile()), damaged);
    EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), old);
    EXPECT_EQ(QDir(DbDir()).entryList({ "Tremora_abgebrochen*" }), QStringList());

    // Every later start of the program, with no marker left, names the
    // previous database beside it and what to do, not only the engine's
    // words, and changes nothing.
    for (const char* start : { "zweiter", "dritter" }) {
        SCOPED_TRACE(start);
        t6::ChildProcess p;
        ASSERT_NO_FATAL_FAILURE(StartProgram(p, QString::fromLatin1(start), false));
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
        }
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_EQ(said.count("message: "), 1) << said.toStdString();
        for (const QString& part :
            { QStringLiteral("message: Die Datenbank %1 lässt sich nicht öffnen; Tremora 6 wird beendet, an den "
                             "Dateien wird nichts verändert.")
                    .arg(t6::QuotedPath(DbFile())),
                QStringLiteral("Die Datenbank, wie sie vor der letzten Wiederherstellung war, liegt als %1.")
                    .arg(t6::QuotedPath(DbDir() + "Tremora_bkp.gdb")),
                QStringLiteral("Lassen Sie sie von Ihrem Systembetreuer prüfen") })
            EXPECT_TRUE(said.contains(part)) << part.toStdString() << "\n" << said.toStdString();
        EXPECT_EQ(t6test::FileBytes(DbFile()), damaged);
        EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), old);
    }
}

TEST_F(RestoreBrokenOff, AReplacedDatabaseThatIsNotWholeLeadsToTheOffer)
{
    // A replaced database that does not open (damaged) or is not whole (a
    // database without the program's tables): the start offers the previous
    // one and says what each answer keeps; "Nein" is the default. "Nein"
    // ends with every file as it was; "Ja" keeps the database in place
    // under a name of its own.
    for (const char* why : { "damaged", "empty" }) {
        SCOPED_TRACE(why);
        // The state a kill after the rename leaves (as above), with
        // another file in the database's place.
        ASSERT_TRUE(QFile::copy(DbFile(), DbDir() + "Tremora_bkp.gdb"));
        RestoreMarker written;
        written.archive = archive;
        written.before = IdentityOfFile(DbDir() + "Tremora_bkp.gdb");
        ASSERT_TRUE(WriteRestoreMarker(folders, connection, written));
        if (QByteArray(why) == "damaged") {
            QFile f(DbFile());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(fb::kDefaultPageSize, '\x5a'));
        } else {
            QFile::remove(DbFile());
            fb::Database empty;
            empty.create(connection);
            empty.disconnect();
        }
        const FileIdentity inPlace = IdentityOfFile(DbFile());
        EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::Incomplete);
        messages.queueAnswer(MessageAnswer::No);
        EXPECT_FALSE(RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString question = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        for (const QString& part : { archive, DbDir() + "Tremora_bkp.gdb", DbDir() + "Tremora_abgebrochen.gdb",
                 QStringLiteral("„Ja“: Tremora 6 arbeitet mit der bisherigen Datenbank weiter"),
                 QStringLiteral("„Nein“: Tremora 6 wird beendet; beide Datenbanken bleiben, wie sie sind.") })
            EXPECT_TRUE(question.contains(part)) << part.toStdString() << "\n" << question.toStdString();
        messages.messages.clear();
        EXPECT_EQ(IdentityOfFile(DbFile()), inPlace);
        EXPECT_TRUE(QFileInfo::exists(marker));

        messages.queueAnswer(MessageAnswer::Yes);
        EXPECT_TRUE(RecoverFromHalfRestore(folders, connection));
        messages.messages.clear();
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_FALSE(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"));
        EXPECT_EQ(IdentityOfFile(DbDir() + "Tremora_abgebrochen.gdb"), inPlace);
        EXPECT_EQ(SnapshotOf(DbFile()), old);
        QFile::remove(DbDir() + "Tremora_abgebrochen.gdb");
    }
}

// On a file system without the exclusive rename (a share), where links
// are refused as well, the put-back still keeps the database in place under
// a name of its own and brings the previous one back.
TEST_F(RestoreBrokenOff, APutBackKeepsTheDatabaseOnAFileSystemWithoutExclusiveRenames)
{
    for (const ExclusiveRename way : { ExclusiveRename::Link, ExclusiveRename::Placeholder }) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(QFile::copy(DbFile(), DbDir() + "Tremora_bkp.gdb"));
        RestoreMarker written;
        written.archive = archive;
        written.before = IdentityOfFile(DbDir() + "Tremora_bkp.gdb");
        ASSERT_TRUE(WriteRestoreMarker(folders, connection, written));
        {
            QFile f(DbFile());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(fb::kDefaultPageSize, '\x5a'));
        }
        const FileIdentity inPlace = IdentityOfFile(DbFile());
        ASSERT_EQ(FindHalfRestore(folders, connection), HalfRestore::Incomplete);
        RenameNoReplaceFromForTests(way);
        messages.queueAnswer(MessageAnswer::Yes);
        const bool goesOn = RecoverFromHalfRestore(folders, connection);
        RenameNoReplaceFromForTests(ExclusiveRename::Flag);
        EXPECT_TRUE(goesOn);
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[1].text,
            "Die bisherige Datenbank wurde zurückgeholt. Die Datenbank, die an ihrer Stelle lag, ist als " + t6::QuotedPath(DbDir()
                + "Tremora_abgebrochen.gdb") + " aufbewahrt.");
        messages.messages.clear();
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_FALSE(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"));
        EXPECT_EQ(IdentityOfFile(DbDir() + "Tremora_abgebrochen.gdb"), inPlace);
        EXPECT_EQ(SnapshotOf(DbFile()), old);
        QFile::remove(DbDir() + "Tremora_abgebrochen.gdb");
    }
}

// Two starts at once (a double click twice) after a restore that left a
// damaged database in place: one looks and asks; the other is told so in
// one box and changes nothing. A file that appears, while the question is
// open, under the name it gave for keeping the database is never replaced:
// the database in place takes the next free name, which the last box names.
TEST_F(RestoreBrokenOff, TwoStartsAtOnceLookOneAtATimeAndReplaceNoKeptFile)
{
    ASSERT_NO_FATAL_FAILURE(DamagedAfterTheRename());
    const FileIdentity inPlace = IdentityOfFile(DbFile());
    t6::ChildProcess first;
    ASSERT_NO_FATAL_FAILURE(StartProgram(first, "erster", true));
    QByteArray firstSaid;
    ASSERT_TRUE(ReadUntil(first, "question: ", &firstSaid)) << firstSaid.constData();
    EXPECT_TRUE(firstSaid.contains(QFile::encodeName(DbDir() + "Tremora_abgebrochen.gdb"))) << firstSaid.constData();

    t6::ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(StartProgram(second, "zweiter", true));
    ASSERT_TRUE(second.waitForFinished(600000));
    const QString secondSaid = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_EQ(second.exitCode(), 1) << secondSaid.toStdString();
    EXPECT_TRUE(secondSaid.startsWith("message: Ein anderer Start von Tremora 6 prüft gerade die Datenbank " + t6::QuotedPath(DbFile())))
        << secondSaid.toStdString();
    EXPECT_EQ(secondSaid.count("message: ") + secondSaid.count("question: "), 1) << secondSaid.toStdString();
    EXPECT_EQ(IdentityOfFile(DbFile()), inPlace);

    // Another file under the name the question gave.
    {
        QFile other(DbDir() + "Tremora_abgebrochen.gdb");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("fremd");
    }
    first.write("yes\n");
    ASSERT_TRUE(ReadUntil(first, "running", &firstSaid)) << firstSaid.constData();
    ASSERT_TRUE(first.waitForFinished(600000));
    firstSaid += first.readAllStandardOutput();
    EXPECT_EQ(first.exitCode(), 0) << firstSaid.constData();
    EXPECT_TRUE(QString::fromUtf8(firstSaid).contains(
        "message: Die bisherige Datenbank wurde zurückgeholt. Die Datenbank, die an ihrer Stelle lag, ist als "
        + t6::QuotedPath(DbDir() + "Tremora_abgebrochen_2.gdb") + " aufbewahrt."))
        << firstSaid.constData();
    EXPECT_EQ(t6test::FileBytes(DbDir() + "Tremora_abgebrochen.gdb"), QByteArray("fremd"));
    EXPECT_EQ(IdentityOfFile(DbDir() + "Tremora_abgebrochen_2.gdb"), inPlace);
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(SnapshotOf(DbFile()), old);
}

// A marker beside the database that names another database (the folder
// was moved since): the start says it once, removes it and goes on with the
// database as it is; it never tells a restore of this database open.
TEST_F(RestoreBrokenOff, AMarkerOfAnotherDatabaseIsSaidOnceAndRemoved)
{
    {
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Tremora 6 restore\n/anderer/Ort/Tremora.gdb\narchive alt.bkp\n");
    }
    EXPECT_FALSE(RestoreMarkedFor(folders, connection));
    EXPECT_TRUE(RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
    EXPECT_TRUE(text.contains("nicht zur Datenbank " + t6::QuotedPath(DbFile()) + " gehört")) << text.toStdString();
    EXPECT_TRUE(text.contains("/anderer/Ort/Tremora.gdb")) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(SnapshotOf(DbFile()), old);
}

// What lies at one of the restore's own names but is no regular file (a
// pipe nobody writes to, a folder, a link, a socket) never holds the start
// and is never taken for absent, for a marker of another database or for a
// free name: after a restore that left a damaged database in place, the
// start says in one box what lies where and what to do, asks nothing, ends
// and changes nothing, the thing there included.
TEST_F(RestoreBrokenOff, WhatIsNoRegularFileAtTheRestoresOwnNamesEndsTheStartInOneBox)
{
    ASSERT_NO_FATAL_FAILURE(DamagedAfterTheRename());
    const FileIdentity inPlace = IdentityOfFile(DbFile());
    const QByteArray markerBytes = t6test::FileBytes(marker);
    const struct {
        const char* name;
        const char* kind;
        const char* said;
    } cases[] = {
        { ".tremora-restore", "pipe", "eine Pipe (FIFO)" },
        { ".tremora-restore", "folder", "ein Ordner" },
        { ".tremora-restore-running", "pipe", "eine Pipe (FIFO)" },
        { ".tremora-restore-running", "folder", "ein Ordner" },
        { ".tremora-restore-running", "socket", "ein Socket" },
        { ".tremora-restore-look", "pipe", "eine Pipe (FIFO)" },
        { ".tremora-restore-look", "folder", "ein Ordner" },
        { ".tremora-restore-look", "link", "ein Verweis (symbolischer Link)" },
        { "Tremora_abgebrochen.gdb", "pipe", "eine Pipe (FIFO)" },
        { "Tremora_abgebrochen.gdb", "folder", "ein Ordner" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind);
        const QString path = DbDir() + c.name;
        const bool atMarker = path == marker;
        // The marker, or the lock file that an earlier start left.
        if (t6test::KindAt(path) == S_IFREG) {
            ASSERT_TRUE(QFile::remove(path));
        }
        ASSERT_NO_FATAL_FAILURE(t6test::PutNotAFile(path, c.kind));
        const unsigned kind = t6test::KindAt(path);
        t6::ChildProcess start;
        // A question would have its default answer.
        ASSERT_NO_FATAL_FAILURE(StartProgram(start, "start", true));
        start.closeWriteChannel();
        const bool ended = start.waitForFinished(120000);
        if (!ended) {
            start.kill();
            start.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the start hangs";
        const QString said = QString::fromUtf8(start.readAllStandardOutput());
        EXPECT_EQ(start.exitCode(), 1) << said.toStdString();
        EXPECT_EQ(said.count("message: "), 1) << said.toStdString();
        EXPECT_EQ(said.count("question: "), 0) << said.toStdString();
        for (const QString& part : { t6::QuotedPath(path) + " ist " + c.said + ", keine gewöhnliche Datei.",
                 QStringLiteral("Tremora 6 wird beendet; an der Datenbank wird nichts verändert."),
                 "Entfernen Sie " + t6::QuotedPath(path) + " oder benennen Sie es um, und starten Sie Tremora 6 dann erneut." })
            EXPECT_TRUE(said.contains(part)) << part.toStdString() << "\n" << said.toStdString();
        EXPECT_EQ(t6test::KindAt(path), kind);
        EXPECT_EQ(IdentityOfFile(DbFile()), inPlace);
        EXPECT_TRUE(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"));
        if (!atMarker) {
            EXPECT_EQ(t6test::FileBytes(marker), markerBytes);
        }
        // Taken away again; the marker as it was.
        ASSERT_EQ(::remove(QFile::encodeName(path).constData()), 0);
        QFile::remove(path + ".ziel");
        if (atMarker) {
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(markerBytes);
        }
    }
}

// A restore whose end was never confirmed (killed right after the rename),
// work on the database afterwards, and then its administrator shuts it
// down. The start takes the shut-down database for no broken restore: it
// says that it is the complete database the restore put in place and that
// it is shut down, names the command that brings it online, asks nothing
// and changes no file, whatever answer the user would give. Once online,
// the database opens with every row.
TEST_F(RestoreBrokenOff, AShutDownDatabaseAfterAnUnconfirmedRestoreIsNeverPutBack)
{
    ASSERT_EQ(RunChild(QStringLiteral("swapped"), true), QByteArray("at swapped"));
    ASSERT_TRUE(QFileInfo::exists(marker));
    const QByteArray markerBytes = t6test::FileBytes(marker);
    {
        fb::Database later;
        later.connect(connection);
        later.execute("insert into PATIENTEN (COUNTER, NAME) values (gen_id(PATIENT_COUNTER, 1), 'Später')");
        later.commit();
        later.disconnect();
    }
    const QStringList worked = SnapshotOf(DbFile());
    const auto gfix = [&](const QStringList& args) {
        t6::ChildProcess p;
        p.start("gfix", args + QStringList { DbFile() });
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    gfix({ "-shut", "full", "-force", "0" });
    const QByteArray shut = t6test::FileBytes(DbFile());
    const QByteArray safety = t6test::FileBytes(DbDir() + "Tremora_bkp.gdb");
    ASSERT_NO_FATAL_FAILURE(t6test::StartsOnAMarkedShutDownDatabase(
        folders, connection, marker, markerBytes, [&](const QString& text) {
            for (const QString& part : { QStringLiteral("Die Datenbank %1 ist heruntergefahren").arg(t6::QuotedPath(DbFile())),
                     QStringLiteral("die die Wiederherstellung aus %1 an ihre Stelle gesetzt hat, und vollständig")
                         .arg(t6::QuotedPath(archive)),
                     QStringLiteral("gfix -online %1").arg(DbFile()) })
                EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
            // Said once: the marker has told all it can.
            EXPECT_FALSE(QFileInfo::exists(marker));
            EXPECT_EQ(t6test::FileBytes(DbFile()), shut);
            EXPECT_EQ(t6test::FileBytes(DbDir() + "Tremora_bkp.gdb"), safety);
            EXPECT_EQ(QDir(DbDir()).entryList({ "Tremora_abgebrochen*" }), QStringList());
        }));
    gfix({ "-online" });
    EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::None);
    EXPECT_EQ(SnapshotOf(DbFile()), worked);
}

// A marker that does not identify the database in place (of another
// restore, or of an older form that named the database only) never makes
// the start say that the database was replaced: it says what it found,
// uses the database that opens whole and removes the marker.
TEST_F(RestoreBrokenOff, AMarkerThatDoesNotIdentifyTheDatabaseClaimsNoReplace)
{
    const struct {
        const char* what;
        bool identities;
    } markers[] = { { "another restore", true }, { "older form", false } };
    for (const auto& m : markers) {
        SCOPED_TRACE(m.what);
        RestoreMarker written;
        written.archive = archive;
        if (m.identities) {
            // Files that are neither the database nor its copy now.
            written.before = IdentityOfFile(archive);
            written.after = IdentityOfFile(DbDir());
        }
        ASSERT_TRUE(WriteRestoreMarker(folders, connection, written));
        EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::Unrelated);
        EXPECT_TRUE(RecoverFromHalfRestore(folders, connection));
        ASSERT_EQ(messages.messages.size(), 1u);
        const QString text = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
        EXPECT_TRUE(text.contains("gehört aber nicht zur Datenbank")) << text.toStdString();
        EXPECT_FALSE(text.contains("ist ersetzt")) << text.toStdString();
        messages.messages.clear();
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_EQ(SnapshotOf(DbFile()), old);
    }
}

TEST_F(Backup, ArchivesNamedLikeTheDatabaseOrItsSafetyCopyAreRefused)
{
    const QStringList before = Snapshot(db());
    RunBackup(dm, tmp.file("gut.bkp"));
    QFile::copy(tmp.file("gut.bkp"), DbDir() + "Tremora.gbk");
    Tdm2 dm2(DbDir());
    dm2.SetLogin(connection);
    const QString dotted = DbDir() + "../DB/Tremora.gdb"; // the same file by another way
    for (const QString& archive : { DbFile(), dotted, DbDir() + "Tremora_bkp.gdb" }) {
        SCOPED_TRACE(archive.toStdString());
        EXPECT_THROW(RunBackup(dm, archive), RunError);
        EXPECT_THROW(RunRestore(dm, archive), RunError);
        EXPECT_THROW(RunExport(dm, dm2, { p1 }, archive), RunError);
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
    }
    EXPECT_THROW(ReadExchangeArchive(dm2, DbFile()), RunError);
    EXPECT_EQ(Snapshot(db()), before);
    EXPECT_TRUE(cab::IsCabinetFile(DbDir() + "Tremora.gbk"));
}

// A database on a server goes through that server's service manager; a
// server that cannot be reached fails the run and leaves no archive and no
// work file. (Runs against a real server: tests/core/data/server.)
TEST_F(Backup, AServerThatCannotBeReachedFailsTheRunWithoutLeftovers)
{
    TDM1 remote;
    fb::ConnectionParams server = connection;
    server.database = "localhost/1:/srv/tremora/Tremora.gdb";
    ASSERT_FALSE(remote.DataModuleCreate(folders, server)); // nobody listens on port 1
    const QString archive = tmp.file("x.bkp");
    try {
        RunBackup(remote, archive);
        ADD_FAILURE() << "backup without a server reported success";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().contains("Datenbankserver")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(folders.tempDir + "Tremora.gbk"));

    // A server database named without its folder (an alias) gives the
    // restore no place for its copy: refused before anything happens.
    RunBackup(dm, archive);
    TDM1 alias;
    server.database = "localhost/1:Tremora";
    ASSERT_FALSE(alias.DataModuleCreate(folders, server));
    try {
        RunRestore(alias, archive);
        ADD_FAILURE() << "restore without a folder reported success";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().contains("keinen Ordner")) << e.text().toStdString();
    }
}

// Once the restored database has taken the name, whatever keeps the
// program from opening it again, it stays: the previous database is never
// put back over it, nor over what another program wrote into it in that
// moment. The one box says that the restore is complete, why the database
// cannot be opened now (from the error's kind and the database's state),
// where the previous database lies and what to do, with the engine's words
// at most once; the marker goes with it.
struct NotReopenedCase {
    enum Disturbance {
        ShutDown, // gfix -shut full -force 0 just before the reopen
        AnotherProgramsRow, // isql opens it just before the reopen, commits a row and ends before the look
        Damaged, // its first page overwritten right after the rename
        WritesRefused, // the engine attaches and reads, but every write to the file fails (a failing disk)
    } disturbance;
    const char* name;
    QString reason;
    const char* engineWord; // said at most once (null: none known)
};

void PrintTo(const NotReopenedCase& c, std::ostream* os)
{
    *os << c.name;
}

// This process's descriptors of the file `path` is now.
std::set<int> DescriptorsOf(const QString& path)
{
    const FileIdentity file = IdentityOfFile(path);
    std::set<int> found;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        struct stat st { };
        const int fd = name.toInt();
        if (::fstat(fd, &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode)
            found.insert(fd);
    }
    return found;
}

// A disk that refuses every write to the database file, as a failing one
// does: `holder` attaches (the embedded engine of this process then keeps
// the file open for every attachment of it), and the engine's descriptors
// of the file are swapped for read-only ones. Reads go on; the first write
// of the engine (that of a transaction's start) fails. Until `holder`
// goes.
void RefuseEngineWrites(fb::Database& holder, const fb::ConnectionParams& database)
{
    const std::set<int> before = DescriptorsOf(database.database);
    holder.connect(database);
    int swapped = 0;
    for (const int fd : DescriptorsOf(database.database)) {
        if (before.count(fd))
            continue;
        const int readOnly = ::open(QFile::encodeName(database.database).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(readOnly, 0);
        ASSERT_EQ(::dup3(readOnly, fd, O_CLOEXEC), fd);
        ::close(readOnly);
        ++swapped;
    }
    ASSERT_GT(swapped, 0);
}

class ARestoredDatabaseThatDoesNotOpenAgain : public Backup, public ::testing::WithParamInterface<NotReopenedCase> {
protected:
    void Gfix(const QStringList& args)
    {
        t6::ChildProcess p;
        p.start("gfix", args + QStringList { DbFile() });
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

TEST_P(ARestoredDatabaseThatDoesNotOpenAgain, StaysAndTheBoxSaysTheRestoreIsComplete)
{
    const NotReopenedCase& c = GetParam();
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    const QStringList restored = Snapshot(db());
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    FileIdentity restoredFile;
    t6::ChildProcess isql;
    fb::Database holder;
    RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (qstrcmp(step, "swapped") == 0) {
            restoredFile = IdentityOfFile(DbFile());
            if (c.disturbance == NotReopenedCase::Damaged) {
                QFile f(DbFile());
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(QByteArray(fb::kDefaultPageSize, '\x5a'));
            }
        }
        if (qstrcmp(step, "unlocked") == 0) {
            if (c.disturbance == NotReopenedCase::ShutDown)
                Gfix({ "-shut", "full", "-force", "0" });
            if (c.disturbance == NotReopenedCase::AnotherProgramsRow)
                t6test::HoldWithIsql(isql, tmp.file("isql-lock"), DbFile(),
                    "insert into PATIENTEN (COUNTER, NAME) values (gen_id(PATIENT_COUNTER, 1), 'Fremd');\n"
                    "commit;\nselect count(*) from PATIENTEN;\n");
            if (c.disturbance == NotReopenedCase::WritesRefused)
                RefuseEngineWrites(holder, connection);
        }
        // The disk is sound again once the reopen has failed.
        if (qstrcmp(step, "not-reopened") == 0 && c.disturbance == NotReopenedCase::WritesRefused) {
            EXPECT_FALSE(dm.IBDatabase1.isConnected());
            holder.close();
        }
        // The other program ends just before the run looks why.
        if (qstrcmp(step, "not-reopened") == 0 && c.disturbance == NotReopenedCase::AnotherProgramsRow) {
            isql.closeWriteChannel();
            ASSERT_TRUE(isql.waitForFinished(120000));
            EXPECT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        }
    };
    try {
        RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "the restore claims to have opened the database";
    } catch (const RunError& e) {
        const QString text = e.text();
        EXPECT_TRUE(text.startsWith(
            QStringLiteral("Die Wiederherstellung aus %1 ist abgeschlossen: sie hat die Datenbank %2 ersetzt; die "
                           "wiederhergestellte Datenbank ist vollständig und bleibt an ihrer Stelle. Tremora 6 kann "
                           "sie aber jetzt nicht öffnen. ")
                .arg(t6::QuotedPath(archive), t6::QuotedPath(DbFile()))))
            << text.toStdString();
        for (const QString& part : { c.reason,
                 QStringLiteral("Die bisherige Datenbank, wie sie vor der Wiederherstellung war, liegt als %1.")
                     .arg(t6::QuotedPath(DbDir() + "Tremora_bkp.gdb")),
                 QStringLiteral("auf OK") })
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        for (const char* never : { "fehlgeschlagen", "wurde wiederhergestellt", ".tremora-work", "antwortet nicht" })
            EXPECT_FALSE(text.contains(never)) << never << "\n" << text.toStdString();
        if (c.engineWord) {
            EXPECT_LE(text.count(c.engineWord, Qt::CaseInsensitive), 1) << text.toStdString();
        }
    }
    EXPECT_FALSE(dm.IBDatabase1.isConnected());
    ASSERT_TRUE(restoredFile.valid());
    EXPECT_EQ(IdentityOfFile(DbFile()), restoredFile);
    EXPECT_FALSE(QFileInfo::exists(RestoreMarkerFile(folders, connection)));
    EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), before);
    if (c.disturbance == NotReopenedCase::ShutDown)
        Gfix({ "-online" });
    if (c.disturbance != NotReopenedCase::Damaged) {
        // The restored rows, with what the other program wrote in that moment.
        ReconnectDataModule(dm);
        QStringList rows = Snapshot(db());
        EXPECT_EQ(rows.filter("|Fremd|").size(), c.disturbance == NotReopenedCase::AnotherProgramsRow ? 1 : 0);
        rows.removeIf([](const QString& row) { return row.contains("|Fremd|"); });
        EXPECT_EQ(rows, restored);
    }
    ExpectWorkFilesGone();
}

INSTANTIATE_TEST_SUITE_P(Cases, ARestoredDatabaseThatDoesNotOpenAgain,
    ::testing::Values(NotReopenedCase { NotReopenedCase::ShutDown, "ShutDown",
                          QStringLiteral("Sie ist heruntergefahren"), "shutdown" },
        NotReopenedCase { NotReopenedCase::AnotherProgramsRow, "AnotherProgramsRow",
            QStringLiteral("Sie ließ sich in diesem Moment nicht öffnen."), nullptr },
        NotReopenedCase { NotReopenedCase::Damaged, "Damaged",
            QStringLiteral("Sie ließ sich in diesem Moment nicht öffnen."), nullptr },
        NotReopenedCase { NotReopenedCase::WritesRefused, "WritesRefused",
            QStringLiteral("nimmt nichts an, was die Datenbank schreibt (er ist schreibgeschützt oder defekt); ohne "
                           "das arbeitet Tremora 6 nicht mit ihr.\nDie bisherige Datenbank"),
            "I/O error" }),
    [](const ::testing::TestParamInfo<NotReopenedCase>& info) { return std::string(info.param.name); });

// Files that killed runs of this or an earlier version left in the database
// folder (an empty reference database, a restored copy, an unpacked
// backup, a killed run's work folder) block neither a restore nor an import.
TEST_F(Backup, StaleWorkFilesOfKilledRunsBlockNoRestoreAndNoImport)
{
    const QString archive = tmp.file("sicherung.bkp");
    const QString exchange = tmp.file("patienten.exp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    Tdm2 dm2(DbDir());
    dm2.SetLogin(connection);
    RunExport(dm, dm2, { p1 }, exchange);
    const QStringList before = Snapshot(db());
    for (const char* name : { "Tremora_ref.gdb", "Tremora_exp_ref.gdb", "Tremora_exp.gdb", "Tremora.gbk" })
        QFile(DbDir() + name).open(QIODevice::WriteOnly);
    fb::ConnectionParams restoring = connection;
    restoring.database = DbDir() + "Tremora_restore.gdb";
    CreateCurrentDatabase(restoring);
    QDir().mkpath(DbDir() + ".tremora-work-Ab12Cd");
    for (const char* name : { ".tremora-work", "Referenz.gdb", "Kopie.gdb", "Tremora.gdb" })
        QFile(DbDir() + ".tremora-work-Ab12Cd/" + name).open(QIODevice::WriteOnly);

    AddPatient("Nach", "Sicherung");
    RunRestore(dm, archive);
    EXPECT_EQ(Snapshot(db()), before);
    // The rebuilt database, filled without a flush per page, flushes again.
    EXPECT_EQ(Count("select MON$FORCED_WRITES from MON$DATABASE"), 1);
    ReadExchangeArchive(dm2, exchange);
    EXPECT_EQ(ListExchangePatients(dm2).size(), 1u);
    dm2.RemoveWorkFiles();
}

// A marker is a file that anybody who can write the folder may have
// written: through it only a work folder of the program's own (its name's
// form, absolute and clean, a real folder of this user with a genuine
// marker inside) goes, never a file, whatever its name, nor a folder that
// merely looks like one. An empty work folder of a killed run goes too,
// once it is older than a run needs to write its marker. The removal runs
// before every backup, restore, export and import; a backup or export
// killed while it writes its archive leaves nothing but its work folders.
TEST_F(Backup, LeftoverRemovalTakesOnlyWorkFoldersAndRunsBeforeEveryRun)
{
    const QString archives = tmp.file("sicherungen");
    QDir().mkpath(archives + "/unter");
    RunBackup(dm, archives + "/gut.bkp");
    Tdm2 dm2(DbDir());
    dm2.SetLogin(connection);
    RunExport(dm, dm2, { p1 }, archives + "/gut.exp");
    ASSERT_TRUE(QFile::copy(DbFile(), DbDir() + "Tremora_bkp.gdb"));
    EXPECT_EQ(t6test::WorkFoldersIn(archives), QStringList());
    const auto touch = [](const QString& path) {
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("x");
    };
    const auto writeMarker = [](const QString& folder, const QByteArray& lines) {
        QFile marker(folder + "/" + kWorkMarker);
        if (marker.open(QIODevice::WriteOnly))
            marker.write(QByteArray(kWorkMarkerHeader) + '\n' + lines);
    };
    struct Recorded {
        const char* why;
        const char* kind; // the marker's line
        QString path;
        bool removed;
    };
    const QString home = tmp.file("heim");
    const std::vector<Recorded> table {
        { "work folder beside an archive", "folder", archives + "/" + kWorkFolderPrefix + "Q1w2E3", true },
        { "a user's file named like a backup", "file", home + "/.bashrc.backup", false },
        { "a user's file named like a temporary archive", "file", archives + "/.praxis.bkp.T1t2T3", false },
        { "a user's folder named like a work folder, without marker", "folder",
            archives + "/" + kWorkFolderPrefix + "N0n0N0", false },
        { "a user's folder", "folder", archives + "/unter", false },
        { "a work folder by way of ..", "folder", archives + "/unter/../" + kWorkFolderPrefix + "D1d2D3", false },
        { "relative name", "folder", QString(kWorkFolderPrefix) + "R1r2R3", false }, // in the current folder
        { "database", "file", DbFile(), false },
        { "safety copy", "folder", DbDir() + "Tremora_bkp.gdb", false },
    };
    const QString emptyFolder = DbDir() + kWorkFolderPrefix + "Ee11ee";
    const QString freshEmpty = DbDir() + kWorkFolderPrefix + "Ff22ff";
    const auto plant = [&] {
        QDir().mkpath(home);
        touch(home + "/.bashrc.backup");
        touch(archives + "/.praxis.bkp.T1t2T3");
        touch(archives + "/unter/notiz.txt");
        for (const char* name : { "Q1w2E3", "D1d2D3", "R1r2R3" }) {
            const QString folder = archives + "/" + kWorkFolderPrefix + name;
            QDir().mkpath(folder);
            touch(folder + "/.praxis.bkp.Aa1Bb2");
            writeMarker(folder, {});
        }
        QDir().mkpath(archives + "/" + kWorkFolderPrefix + "N0n0N0");
        touch(archives + "/" + kWorkFolderPrefix + "N0n0N0/foto.jpg");
        const QString folder = DbDir() + kWorkFolderPrefix + "Ab12Cd";
        QDir().mkpath(folder);
        QByteArray lines;
        for (const Recorded& r : table)
            lines += QByteArray(r.kind) + ' ' + QFile::encodeName(r.path).toPercentEncoding() + '\n';
        writeMarker(folder, lines);
        // An empty folder of a killed run, and one that a run has just made.
        QDir().mkpath(emptyFolder);
        const struct timeval old[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
        ASSERT_EQ(::utimes(QFile::encodeName(emptyFolder).constData(), old), 0);
        QDir().mkpath(freshEmpty);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> runs {
        { "backup", [&] { RunBackup(dm, archives + "/neu.bkp"); } },
        { "restore", [&] { RunRestore(dm, archives + "/gut.bkp"); } },
        { "export", [&] { RunExport(dm, dm2, { p2 }, archives + "/neu.exp"); } },
        { "import", [&] { ReadExchangeArchive(dm2, archives + "/gut.exp"); } },
    };
    // A relative name would be taken from the folder the program runs in.
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(archives);
    for (const auto& [name, run] : runs) {
        SCOPED_TRACE(name);
        plant();
        run();
        dm2.RemoveWorkFiles(); // the import keeps its own until the merge
        EXPECT_TRUE(t6test::WorkFoldersIn(DbDir()).contains(freshEmpty.mid(DbDir().size())));
        QDir().rmdir(freshEmpty);
        EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
        for (const Recorded& r : table) {
            SCOPED_TRACE(r.why);
            EXPECT_EQ(QFileInfo::exists(r.path), !r.removed);
        }
        EXPECT_TRUE(QFileInfo::exists(home + "/.bashrc.backup"));
        EXPECT_TRUE(QFileInfo::exists(archives + "/unter/notiz.txt"));
        EXPECT_TRUE(QFileInfo::exists(archives + "/" + kWorkFolderPrefix + "N0n0N0/foto.jpg"));
        EXPECT_TRUE(QFileInfo::exists(archives + "/" + kWorkFolderPrefix + "D1d2D3/.praxis.bkp.Aa1Bb2"));
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
    }
    QDir::setCurrent(startFolder);
    // The archives written meanwhile are complete, and nothing of their
    // writing is left beside them.
    for (const char* written : { "/neu.bkp", "/neu.exp" })
        EXPECT_EQ(cab::ListMembers(archives + written).size(), 1) << written;
    EXPECT_GT(Count("select count(*) from PATIENTEN"), 0);
}

// A database shut down without a restore's marker (its administrator's
// maintenance) is no broken restore: the start says so, offers nothing and
// ends with the database and the safety copy untouched.
TEST_F(Backup, AShutDownDatabaseWithoutAMarkerIsReportedAndLeftAlone)
{
    DisconnectDataModule(dm);
    ASSERT_TRUE(QFile::copy(DbFile(), DbDir() + "Tremora_bkp.gdb"));
    const QByteArray safety = t6test::FileBytes(DbDir() + "Tremora_bkp.gdb");
    t6::ChildProcess gfix;
    gfix.start("gfix", { "-shut", "full", "-force", "0", DbFile() });
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    const QByteArray shut = t6test::FileBytes(DbFile());
    EXPECT_EQ(FindHalfRestore(folders, connection), HalfRestore::ShutDown);

    EXPECT_FALSE(RecoverFromHalfRestore(folders, connection));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        QStringLiteral("Die Datenbank %1 ist heruntergefahren").arg(t6::QuotedPath(DbFile()))))
        << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains("gfix -online")) << messages.messages[0].text.toStdString();
    EXPECT_EQ(t6test::FileBytes(DbFile()), shut);
    EXPECT_EQ(t6test::FileBytes(DbDir() + "Tremora_bkp.gdb"), safety);
}

// A long step of a run goes on beside the window thread, which keeps
// polling (painting) until the step ends; a cancel asked for meanwhile
// ends the run once the step is done, and the step's own error wins.
TEST(WhilePollingTest, TheWindowThreadPollsUntilTheStepEndsAndACancelWaitsForIt)
{
    std::atomic<int> polls { 0 };
    RunHooks hooks;
    hooks.poll = [&] { ++polls; };
    std::thread::id stepThread;
    WhilePolling(hooks, [&](const RunHooks& quiet) {
        EXPECT_FALSE(quiet.poll);
        stepThread = std::this_thread::get_id();
        while (polls < 3)
            std::this_thread::yield();
    });
    EXPECT_GE(polls.load(), 3);
    EXPECT_NE(stepThread, std::this_thread::get_id());

    // The steps below last until the window thread has asked to cancel.
    std::atomic<bool> asked { false };
    bool stepEnded = false;
    hooks.poll = [&] {
        asked = true;
        throw RunCancelled("abgebrochen");
    };
    try {
        WhilePolling(hooks, [&](const RunHooks&) {
            while (!asked)
                std::this_thread::yield();
            stepEnded = true;
        });
        ADD_FAILURE() << "the cancel was lost";
    } catch (const RunCancelled& e) {
        EXPECT_TRUE(stepEnded);
        EXPECT_EQ(e.text(), "abgebrochen");
    }
    try {
        asked = false;
        WhilePolling(hooks, [&](const RunHooks&) {
            while (!asked)
                std::this_thread::yield();
            throw RunError("Schritt fehlgeschlagen");
        });
        ADD_FAILURE() << "the error was lost";
    } catch (const RunCancelled&) {
        ADD_FAILURE() << "the cancel hid the step's error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.text(), "Schritt fehlgeschlagen");
    }
}


// While a restore has the database closed, nobody else can open it: a
// tool of the engine that would write into it is refused, and a second
// start of the program says why it must wait and ends. Nothing reaches
// the old file, which is then the safety copy.
TEST_F(Backup, NoOtherProgramWritesIntoTheDatabaseWhileARestoreHasItClosed)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    const QStringList restored = Snapshot(db());
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    QString isqlSaid;
    int isqlCode = -1;
    QString secondSaid;
    int secondCode = -1;
    RunHooks hooks;
    // Once the member is restored and the references are made: a child
    // started while this process's engine works on a file of its own would
    // inherit that file's lock.
    hooks.step = [&](const char* step) {
        if (qstrcmp(step, "extracted") != 0)
            return;
        t6::ChildProcess isql;
        t6test::StartIsql(isql, tmp.file("isql-lock"), DbFile(),
            "insert into PATIENTEN (COUNTER, NAME) values (99999, 'Fremd');\ncommit;\n");
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(120000));
        isqlCode = isql.exitCode();
        isqlSaid = QString::fromLocal8Bit(isql.readAllStandardError());

        t6::ChildProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TREMORA_DATA_ROOT", folders.dataRoot);
        env.insert("TREMORA_CONFIG_DIR", tmp.file("zweiter-config"));
        env.insert("TMPDIR", tmp.file("zweiter-temp"));
        env.insert("FIREBIRD_LOCK", tmp.file("zweiter-lock"));
        env.insert("TREMORA_DEVICES", "none");
        env.remove("TREMORA_DB_PATH");
        for (const char* dir : { "zweiter-config", "zweiter-temp", "zweiter-lock" })
            QDir().mkpath(tmp.file(dir));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(T6_SECOND_START), {});
        ASSERT_TRUE(second.waitForStarted());
        if (!second.waitForFinished(120000)) {
            second.kill();
            second.waitForFinished();
        }
        secondCode = second.exitCode();
        secondSaid = QString::fromUtf8(second.readAllStandardOutput());
    };
    RunRestore(dm, archive, hooks);

    // The tool was refused (its row is in neither file, as the snapshots
    // below show).
    EXPECT_NE(isqlCode, 0) << isqlSaid.toStdString();
    EXPECT_EQ(secondCode, 1) << secondSaid.toStdString();
    EXPECT_EQ(secondSaid, "message: " + RestoreRunningText(DbFile()) + "\n");
    EXPECT_EQ(Snapshot(db()), restored);
    EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), before);
    // Once the restore has ended, the program starts as ever.
    EXPECT_FALSE(RestoreRunsFor(folders, connection));
    ExpectWorkFilesGone();
}

// What lies where a restore keeps its own files (its marker, the lock that
// tells a second start that it runs) but is no regular file refuses the
// run in one box that names it, before anything changes; one put at the
// marker's place while the database is closed holds the run no more (a
// pipe nobody reads from would hold its open). The database stays as it
// was and in use, and the thing there stays.
TEST_F(Backup, WhatIsNoRegularFileWhereARestoreKeepsItsOwnFilesRefusesTheRun)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    const QString marker = RestoreMarkerFile(folders, connection);
    const struct {
        const char* name;
        const char* kind;
        const char* at; // the step at which it is put there (empty: before the run)
    } cases[] = {
        { ".tremora-restore", "pipe", "" },
        { ".tremora-restore", "folder", "" },
        { ".tremora-restore-running", "pipe", "" },
        { ".tremora-restore-running", "folder", "" },
        { ".tremora-restore", "pipe", "closed" },
        { ".tremora-restore", "folder", "closed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind + " " + c.at);
        const QString path = DbDir() + c.name;
        // Should the run wait on the pipe, the bound opens its other end,
        // which lets it go on.
        std::mutex m;
        std::condition_variable ended;
        bool runEnded = false;
        bool held = false;
        std::thread watch;
        const auto putThere = [&] {
            t6test::PutNotAFile(path, c.kind);
            watch = std::thread([&] {
                std::unique_lock<std::mutex> lock(m);
                if (ended.wait_for(lock, std::chrono::seconds(120), [&] { return runEnded; }))
                    return;
                held = true;
                const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ended.wait(lock, [&] { return runEnded; });
                if (reader >= 0)
                    ::close(reader);
            });
        };
        RunHooks hooks;
        hooks.step = [&](const char* step) {
            if (qstrcmp(step, c.at) == 0)
                putThere();
        };
        if (!*c.at) {
            ASSERT_NO_FATAL_FAILURE(putThere());
        }
        QString text;
        try {
            RunRestore(dm, archive, hooks);
        } catch (const RunError& e) {
            text = e.text();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            runEnded = true;
        }
        ended.notify_all();
        if (watch.joinable())
            watch.join();
        EXPECT_FALSE(held) << "the run waited on the pipe";
        for (const QString& part : { "Die Wiederherstellung aus " + t6::QuotedPath(archive) + " ist fehlgeschlagen.\n" + t6::QuotedPath(path) + " ist ",
                 QStringLiteral(", keine gewöhnliche Datei."),
                 QStringLiteral("Die Wiederherstellung wird nicht ausgeführt; die Datenbank bleibt unverändert."),
                 "Entfernen Sie " + t6::QuotedPath(path) + " oder benennen Sie es um, und versuchen Sie die Wiederherstellung dann "
                                           "erneut." })
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.startsWith("Die Wiederherstellung aus " + t6::QuotedPath(archive))) << text.toStdString();
        EXPECT_NE(t6test::KindAt(path), 0u);
        EXPECT_NE(t6test::KindAt(path), unsigned(S_IFREG));
        ASSERT_TRUE(dm.IBDatabase1.isConnected());
        EXPECT_EQ(Snapshot(db()), before);
        if (path != marker) {
            EXPECT_FALSE(QFileInfo::exists(marker));
        }
        ASSERT_EQ(::remove(QFile::encodeName(path).constData()), 0);
        ExpectWorkFilesGone();
    }
}

// What is put in the place of ".tremora-restore-running" while a restore
// runs is none of the restore's: the restore goes through and leaves it
// where it is (a link with its target).
TEST_F(Backup, WhatReplacesTheRunningFileDuringARestoreStaysWhenItEnds)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    const QString running = DbDir() + ".tremora-restore-running";
    const struct {
        const char* kind;
        unsigned mode;
    } cases[] = { { "pipe", S_IFIFO }, { "socket", S_IFSOCK }, { "link", S_IFLNK } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        bool put = false;
        RunHooks hooks;
        hooks.step = [&](const char* step) {
            if (qstrcmp(step, "closed") != 0)
                return;
            ASSERT_EQ(t6test::KindAt(running), unsigned(S_IFREG));
            ASSERT_EQ(::unlink(QFile::encodeName(running).constData()), 0);
            t6test::PutNotAFile(running, c.kind);
            put = true;
        };
        EXPECT_NO_THROW(RunRestore(dm, archive, hooks));
        ASSERT_TRUE(put);
        EXPECT_EQ(t6test::KindAt(running), c.mode);
        if (c.mode == S_IFLNK) {
            EXPECT_EQ(t6test::FileBytes(running + ".ziel"), QByteArray("Ziel"));
            QFile::remove(running + ".ziel");
        }
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        ASSERT_EQ(::unlink(QFile::encodeName(running).constData()), 0);
    }
}

// A program that opened the database in the moment between the data
// module's close and the lock: the restore refuses, says so, and replaces
// nothing.
TEST_F(Backup, ARestoreRefusesWhileAnotherProgramHasTheDatabaseOpen)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    t6::ChildProcess isql;
    RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (qstrcmp(step, "closed") != 0)
            return;
        t6test::HoldWithIsql(isql, tmp.file("isql-lock"), DbFile());
    };
    try {
        RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "the database was replaced under another program";
    } catch (const RunError& e) {
        // The system names the program that holds it.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Die Wiederherstellung aus „%1“ ist fehlgeschlagen.\nisql-fb "
                                                       "(Prozess %2) hat die Datenbank %3 geöffnet.")
                                            .arg(archive)
                                            .arg(isql.processId())
                                            .arg(t6::QuotedPath(DbFile()))))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Die Datenbank bleibt unverändert.")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("Resource temporarily")) << e.text().toStdString();
    }
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(120000));
    if (!dm.IBDatabase1.isConnected())
        ReconnectDataModule(dm);
    EXPECT_EQ(Snapshot(db()), before);
    EXPECT_FALSE(QFileInfo::exists(DbDir() + "Tremora_bkp.gdb"));
    ExpectWorkFilesGone();
}

// A program that opens the restored database in the instant between the
// restore's lock and the program's reopen: the complete restored database
// stays in place (the previous one is never put back over it), and the box
// names the program that holds it and where the previous database lies.
TEST_F(Backup, ARestoredDatabaseThatAnotherProgramOpensFirstStays)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    const QStringList restored = Snapshot(db());
    AddPatient("Nach", "Sicherung");
    const QStringList before = Snapshot(db());
    FileIdentity restoredFile;
    t6::ChildProcess isql;
    RunHooks hooks;
    hooks.step = [&](const char* step) {
        if (qstrcmp(step, "swapped") == 0)
            restoredFile = IdentityOfFile(DbFile());
        if (qstrcmp(step, "unlocked") != 0)
            return;
        t6test::HoldWithIsql(isql, tmp.file("isql-lock"), DbFile());
    };
    try {
        RunRestore(dm, archive, hooks);
        ADD_FAILURE() << "the restore claims to have opened a database another program holds";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.text().startsWith(
            QStringLiteral("Die Wiederherstellung aus %1 ist abgeschlossen: sie hat die Datenbank %2 ersetzt; die "
                           "wiederhergestellte Datenbank ist vollständig und bleibt an ihrer Stelle.")
                .arg(t6::QuotedPath(archive), t6::QuotedPath(DbFile()))))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("isql-fb")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(DbDir() + "Tremora_bkp.gdb")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("Die bisherige Datenbank wurde wiederhergestellt")) << e.text().toStdString();
    }
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(120000));
    ASSERT_TRUE(restoredFile.valid());
    EXPECT_EQ(IdentityOfFile(DbFile()), restoredFile);
    EXPECT_FALSE(QFileInfo::exists(RestoreMarkerFile(folders, connection)));
    EXPECT_EQ(SnapshotOf(DbDir() + "Tremora_bkp.gdb"), before);
    ReconnectDataModule(dm);
    EXPECT_EQ(Snapshot(db()), restored);
    ExpectWorkFilesGone();
}
