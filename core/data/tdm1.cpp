#include "core/data/tdm1.h"

#include "core/data/schema.h"
#include "platform/common/file_io.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"
#include "platform/common/private_dir.h"
#include "platform/firebird/script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t6 {

using fb::DatabaseError;

namespace {

constexpr int kTypeStavolinSSM = 102;

// What a call of the data module on the server waits for (the steps of
// fb::CallAsideRecord).
enum WaitStep { kWaitsForCommit = 1, kWaitsForConnection, kWaitsForLostCommit };

Dataset& Writable(Dataset& ds, const QString& table, const std::vector<ColumnDef>& columns, const QString& generator)
{
    ds.setUpdateSql(MakeUpdateSql(table, columns));
    ds.setGenerator(QStringLiteral("COUNTER"), generator);
    return ds;
}

} // namespace

void CopyFilePrivate(const QString& source, const QString& target, unsigned mode)
{
    const QString failed = QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.").arg(QuotedPath(source), QuotedPath(target));
    const QString temp = target + QStringLiteral(".tmp");
    const QByteArray src = QFile::encodeName(source);
    const QByteArray tmp = QFile::encodeName(temp);
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DatabaseError(failed + QLatin1Char('\n') + PathErrorText(source, errno, false));
    ::unlink(tmp.constData());
    const int out = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        throw DatabaseError(failed + QLatin1Char('\n') + PathErrorText(target, e));
    }
    ::fchmod(out, mode);
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            err = errno;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                err = errno;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.constData());
        throw DatabaseError(failed + QLatin1Char('\n') + PathErrorText(target, err));
    }
}

TDM1::TDM1()
    : Patienten(IBDatabase1, QStringLiteral("Patienten"))
    , Messungen(IBDatabase1, QStringLiteral("Messungen"))
    , Geraete(IBDatabase1, QStringLiteral("Geraete"))
    , Gruppen(IBDatabase1, QStringLiteral("Gruppen"))
    , Patienten_Suche(IBDatabase1, QStringLiteral("Patienten_Suche"))
    , IBQuery1(IBDatabase1, QStringLiteral("IBQuery1"))
{
    Patienten.setSql(QStringLiteral("Select * from Patienten"));
    Writable(Patienten, QStringLiteral("PATIENTEN"), PatientenColumns(), QStringLiteral("PATIENT_COUNTER"));
    Patienten.afterDelete = [this](Dataset& ds) { PatientenAfterDelete(ds); };

    Messungen.setSql(QStringLiteral("Select * from Messungen"));
    Writable(Messungen, QStringLiteral("MESSUNGEN"), MessungenColumns(), QStringLiteral("MESSUNG_COUNTER"));
    Messungen.afterDelete = [this](Dataset& ds) { MessungenAfterDelete(ds); };
    Messungen.afterPost = [this](Dataset& ds) { MessungenAfterPost(ds); };

    Geraete.setSql(QStringList { QStringLiteral("Select * from Geraete"), QStringLiteral("where Counter > 0") });
    Writable(Geraete, QStringLiteral("GERAETE"), GeraeteColumns(), QStringLiteral("GEN_GERAETE_ID"));

    Gruppen.setSql(QStringList { QStringLiteral("Select * from Gruppen"), QStringLiteral("where Counter > 0") });
    Writable(Gruppen, QStringLiteral("GRUPPEN"), GruppenColumns(), QStringLiteral("GEN_GRUPPEN_ID"));

    Patienten_Suche.setSql(QStringLiteral("Select * from Patienten"));
    Patienten_Suche.setGenerator(QStringLiteral("COUNTER"), QStringLiteral("PATIENT_COUNTER"));
}

TDM1::~TDM1() = default;

bool TDM1::DataModuleCreate(const DataFolders& folders, const fb::ConnectionParams& connection)
{
    try {
        folders_ = folders;
        connection_ = connection;

        // The temporary folder: private to the user, emptied without ever
        // following a link out of it.
        PrivateDirProblem problem;
        if (EnsurePrivateDir(folders_.tempDir, &problem).isEmpty())
            throw DatabaseError(problem.Text(QCoreApplication::translate("TDM1",
                "Ohne diesen Ordner kann Tremora 6 keine Ausdrucke und Arbeitsdateien anlegen; das Programm wird "
                "deshalb beendet.")));
        EmptyDirNoFollow(folders_.tempDir);

        if (!connection_.isRemote() && !QFileInfo::exists(connection_.database))
            throw DatabaseError(QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(QuotedPath(connection_.database)));

        // A database shut down for maintenance (or for another
        // workstation's restore) is left at once, with a message.
        ConnectForWork();
        IBDatabase1.startTransaction();
        Patienten.open();
        Messungen.open();
        CheckVersion();
        Geraete.open();
        Gruppen.open();
        return true;
    } catch (const DatabaseError& e) {
        if (e.kind() == DatabaseError::Kind::LoginRefused)
            ShowError(LoginRefusedText() + QLatin1Char('\n') + e.text());
        else
            ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
    // Leave nothing half-done behind: what was not committed is dropped.
    try {
        IBDatabase1.rollback();
    } catch (const DatabaseError&) {
    }
    return false;
}

QString TDM1::LoginRefusedText() const
{
    return QStringLiteral("Der Datenbankserver hat die Anmeldung als \u201E%1\u201C abgelehnt: Benutzername oder "
                          "Passwort stimmen nicht. Beide stehen in %2 (Abschnitt [Database], User= und Password=) "
                          "oder in den Umgebungsvariablen TREMORA_DB_USER und TREMORA_DB_PASSWORD, die Vorrang "
                          "haben.")
        .arg(connection_.user, QuotedPath(folders_.settingsFile));
}

bool TDM1::Reconnect()
{
    fb::CommitEnd end = fb::CommitEnd::Unknown;
    return Reconnect(fb::CommitMark {}, &end);
}

bool TDM1::Reconnect(const fb::CommitMark& lostCommit, fb::CommitEnd* end)
{
    *end = fb::CommitEnd::Unknown;
    shutDownAtReconnect_ = false;
    std::vector<Dataset*> wasOpen;
    for (Dataset* ds : { &Patienten, &Messungen, &Geraete, &Gruppen, &Patienten_Suche, &IBQuery1 }) {
        if (ds->active())
            wasOpen.push_back(ds);
        ds->close();
    }
    try {
        // The connect may take up to the connect bound, and the looks up to
        // the wait's bound, each one as long as the call bound.
        CallServer(kWaitsForConnection, [this, &lostCommit, end](fb::CallAsideRecord& call) {
            IBDatabase1.close();
            ConnectForWork();
            if (lostCommit.known()) {
                call.setStep(kWaitsForLostCommit);
                *end = IBDatabase1.waitForCommitEnd(lostCommit, kLostCommitWaitSeconds);
            }
            IBDatabase1.startTransaction();
        });
        for (Dataset* ds : wasOpen)
            ds->open();
        events_->Reconnected();
        return true;
    } catch (const DatabaseError& e) {
        shutDownAtReconnect_ = fb::IsShutDown(e);
        for (Dataset* ds : wasOpen)
            ds->close();
        IBDatabase1.close();
        return false;
    }
}

void TDM1::CommitRetaining()
{
    // The embedded engine has no server that could hold the answer.
    if (!connection_.isRemote()) {
        IBDatabase1.commitRetaining();
        return;
    }
    CallServer(kWaitsForCommit, [this](fb::CallAsideRecord&) { IBDatabase1.commitRetaining(); });
}

void TDM1::CallServer(int waitsFor, const std::function<void(fb::CallAsideRecord&)>& call)
{
    // One call at a time uses the connection: while one runs aside, the
    // connection refuses every other use (see WhenNotCallingServer), and a
    // second call is refused before its wait begins.
    if (callsAside_ > 0)
        throw fb::InUseAsideError();
    const std::unique_ptr<ServerWait> shown = events_->ServerWaitBegins();
    fb::CallAsideRecord here;
    if (!shown) {
        here.setStep(waitsFor);
        call(here);
        return;
    }
    ++callsAside_;
    const struct Ended {
        int& calls;
        ~Ended() { --calls; }
    } ended { callsAside_ };
    // Read here: the call may make the connection anew.
    const int bound = IBDatabase1.params().callTimeoutSeconds;
    QElapsedTimer running;
    running.start();
    fb::CallAside(IBDatabase1, call, [&](const fb::CallAsideRecord& record) {
        const int step = record.step() != 0 ? record.step() : waitsFor;
        // The wait for a lost commit's end is a wait by design: it shows at
        // once, as the connect before it does once overdue.
        const bool overdue = step == kWaitsForLostCommit || running.elapsed() >= kAnswerOverdueMs;
        QString text;
        if (overdue)
            text = step == kWaitsForCommit ? CommitWaitText(bound)
                : step == kWaitsForConnection ? ReconnectWaitText()
                                              : LostCommitWaitText();
        shown->Poll(text);
    });
}

QString TDM1::CommitWaitText(int bound)
{
    if (bound <= 0)
        return QCoreApplication::translate("TDM1",
            "Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt; Tremora 6 "
            "wartet auf seine Antwort.");
    if (bound == 1)
        return QCoreApplication::translate("TDM1",
            "Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt. Tremora 6 wartet "
            "höchstens 1 Sekunde auf seine Antwort.");
    return QCoreApplication::translate("TDM1",
        "Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt. Tremora 6 wartet "
        "höchstens %1 Sekunden auf seine Antwort.")
        .arg(bound);
}

QString TDM1::ReconnectWaitText()
{
    return QCoreApplication::translate("TDM1",
        "Bitte warten: Die Verbindung zum Datenbankserver war unterbrochen. Tremora 6 verbindet sich wieder mit dem "
        "Server.");
}

QString TDM1::LostCommitWaitText()
{
    return QCoreApplication::translate("TDM1",
        "Bitte warten: Die Verbindung zum Datenbankserver war unterbrochen, während gespeichert wurde. Tremora 6 "
        "wartet höchstens %1 Sekunden, bis der Server dieses Speichern abgeschlossen hat, und sieht dann nach, "
        "ob die Änderung gespeichert ist.")
        .arg(kLostCommitWaitSeconds);
}

void TDM1::WhenNotCallingServer(QObject* context, std::function<void()> work)
{
    // A pause between two looks: the wait's poll lets pending work run.
    QTimer::singleShot(CallingServer() ? 50 : 0, context, [this, context, work = std::move(work)]() mutable {
        if (CallingServer())
            WhenNotCallingServer(context, std::move(work));
        else
            work();
    });
}

void TDM1::ConnectForWork()
{
    const auto shutDownError = [this](const QString& engine) {
        return fb::ShutDownError(QStringLiteral("Die Datenbank %1 ist heruntergefahren (etwa von ihrem Administrator "
                                                "für eine Wartung); Tremora 6 arbeitet erst wieder mit ihr, wenn sie "
                                                "freigegeben ist.")
                                     .arg(QuotedPath(connection_.database)),
            engine);
    };
    try {
        IBDatabase1.connect(connection_);
    } catch (const DatabaseError& e) {
        // Shut down so that not even SYSDBA may attach (gfix -shut full),
        // as the engine's code says.
        if (fb::IsShutDown(e))
            throw shutDownError(e.engineText().isEmpty() ? QStringLiteral("database shutdown") : e.engineText());
        throw;
    }
    // An attachment that cannot even read (no transaction starts where the
    // disk refuses every write) is no connection to work with: it goes.
    bool shutDown = false;
    try {
        shutDown = IBDatabase1.queryValue(QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt() != 0;
        IBDatabase1.rollback();
    } catch (const DatabaseError&) {
        IBDatabase1.close();
        throw;
    }
    if (!shutDown)
        return;
    IBDatabase1.close();
    throw shutDownError(QStringLiteral("database shutdown"));
}

void TDM1::CheckVersion()
{
    const SchemaState state
        = Patienten.hasField(QStringLiteral("SEHHILFE_LINKS")) ? ProbeSchema(IBDatabase1) : SchemaState::Old;
    if (state == SchemaState::Current) {
        AddMissingIndexes();
        return;
    }
    // An upgrade that stopped part-way is finished here; its safety copy
    // from before that upgrade is kept.
    const bool incomplete = state == SchemaState::Incomplete || ProbeSchema(IBDatabase1) == SchemaState::Incomplete;

    Patienten.close();
    Messungen.close();
    IBDatabase1.disconnect();
    MakeSafetyCopy(incomplete);
    IBDatabase1.connect(connection_);

    // Measurements whose patient is gone are removed in one statement; the
    // datasets' events must not run here (their tables and windows do not
    // exist yet).
    IBDatabase1.startTransaction();
    IBDatabase1.execute(QStringLiteral("delete from MESSUNGEN where not exists "
                                       "(select 1 from PATIENTEN where PATIENTEN.COUNTER = MESSUNGEN.PATIENT)"));
    IBDatabase1.commit();

    IBDatabase1.startTransaction();
    const QString script = MissingUpgradeScript(IBDatabase1);
    QString error;
    if (!fb::ValidateScript(script, &error))
        throw DatabaseError(QStringLiteral("Das Skript zur Aktualisierung der Datenbank ist fehlerhaft.\n") + error);
    fb::RunScript(IBDatabase1, script);
    IBDatabase1.commit();

    if (ProbeSchema(IBDatabase1) != SchemaState::Current)
        throw DatabaseError(
            QStringLiteral("Die Aktualisierung der Datenbank %1 ist unvollständig.").arg(QuotedPath(connection_.database)));
    IBDatabase1.commit();
    upgraded_ = true;

    IBDatabase1.startTransaction();
    Patienten.open();
}

void TDM1::AddMissingIndexes()
{
    const QString script = MissingIndexScript(IBDatabase1);
    if (script.isEmpty())
        return;
    // Indexes change no row: no safety copy. The tables must not be in use
    // by an open cursor while their index is built.
    const bool messungenOpen = Messungen.active();
    Patienten.close();
    Messungen.close();
    try {
        fb::RunScript(IBDatabase1, script);
        IBDatabase1.commit();
    } catch (const DatabaseError&) {
        // Another workstation may be using the tables of a shared database:
        // the program works without the indexes (slower) and adds them at a
        // later start.
        IBDatabase1.rollback();
    }
    IBDatabase1.startTransaction();
    Patienten.open();
    if (messungenOpen)
        Messungen.open();
}

void TDM1::MakeSafetyCopy(bool keepExisting)
{
    if (connection_.isRemote()) {
        // The file lies on the server: the server's backup service writes
        // the copy beside it. Whether a copy from an earlier attempt exists
        // cannot be seen from here, so an unfinished upgrade keeps it.
        if (!keepExisting)
            fb::BackupDatabase(connection_, connection_.pathOnServer() + QStringLiteral(".bak"));
        return;
    }
    const QString bak = connection_.database + QStringLiteral(".bak");
    if (keepExisting && QFileInfo::exists(bak))
        return;
    CopyFilePrivate(connection_.database, bak);
}

void TDM1::UpdateReorg()
{
    events_->SetReorgVisible(PatientRecyclerCount + MeasurementRecyclerCount > 0);
}

void TDM1::PatientenAfterDelete(Dataset&)
{
    IBQuery1.setSql(QStringLiteral("Select count(*) from Patienten_Recycler"));
    IBQuery1.open();
    PatientRecyclerCount = IBQuery1.field(QStringLiteral("Count")).toInt();
    UpdateReorg();
}

void TDM1::MessungenAfterDelete(Dataset&)
{
    IBQuery1.setSql(QStringLiteral("Select count(*) from Messungen_Recycler"));
    IBQuery1.open();
    MeasurementRecyclerCount = IBQuery1.field(QStringLiteral("Count")).toInt();
    UpdateReorg();
}

void TDM1::MessungenAfterPost(Dataset& dataset)
{
    events_->SetDsvgAuswertungVisible(dataset.field(QStringLiteral("Typ")).toInt() == kTypeStavolinSSM);
}

void TDM1::BackupTo(const QString& backupFile, const fb::ServicePoll& poll)
{
    fb::BackupDatabaseToLocalFile(connection_, backupFile, poll);
}

void TDM1::RestoreFrom(const QString& backupFile, const fb::RestoreOptions& options, const fb::ServicePoll& poll)
{
    fb::RestoreDatabaseFromLocalFile(connection_, backupFile, options, poll);
}

} // namespace t6
