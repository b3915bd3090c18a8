#include "app/startup.h"

#include "app/bench_start.h"
#include "evaluation/evaluation_windows.h"
#include "evaluation/progress_windows.h"
#include "evaluation/tdruckform.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/actions/dialog_window.h"
#include "core/data/lost_answer.h"
#include "core/transfer/backup_windows.h"
#include "core/transfer/half_restore.h"
#include "platform/common/left_behind.h"
#include "core/patients/tform2.h"
#include "core/records/acquisition_state.h"
#include "core/settings/settings.h"
#include "core/records/kept_measurements.h"
#include "core/records/measurement_row_tdm1.h"
#include "platform/common/messages.h"
#include "platform/common/path_text.h"
#include "platform/common/timers.h"
#include "platform/firebird/database.h"
#include "platform/firebird/engine.h"
#include "platform/i18n/registry_language_store.h"
#include "platform/media/effect_sound_player.h"
#include "platform/media/media_files.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "platform/ui/message_box.h"
#include "platform/ui/simulator_note.h"
#include "reports/report_windows.h"

namespace t6 {
namespace {

// Ending from outside. SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C, a
// closed terminal) and the loss of the display end the program without
// asking anyone: nobody is left to answer a question or to close a message,
// so from then on messages go to standard error with their default answer.
// A signal only writes a byte into a pipe; the message loop then leaves
// every loop it runs (a measurement window's too), the settings are written
// and the database is closed as at a normal end. The embedded engine is kept
// from shutting itself down on the signal from a thread of its own, which
// would race with that work and spin without end (fb::KeepEngineFromSignals).
// Losing the display makes Qt call exit() at once; the exit hook below does
// the same work then, before the engine's own exit handling runs.
// Should any of it hang, a watchdog ends the process: a dead process holds no
// lock of the engine, a living but stuck one blocks every other program.
constexpr int kEndWatchdogSeconds = 15;
constexpr int kEngineShutdownMs = 5000;

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_endSignalled = 0;
// The running program, for the exit hook; null outside the message loop.
Tremora* g_running = nullptr;
bool g_ending = false;

void WriteEndByte()
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void OnEndSignal(int)
{
    g_endSignalled = 1;
    WriteEndByte();
}

// Whether an end signal has come: ours sets the flag, the engine's handler
// (in front of ours while the engine starts) only writes the byte.
bool g_watchingEnd = false; // inside RunTremora, which watches for them

bool EndRequested()
{
    if (!g_watchingEnd)
        return false;
    if (g_endSignalled || g_ending)
        return true;
    pollfd p { g_signalPipe[0], POLLIN, 0 };
    return g_signalPipe[0] >= 0 && ::poll(&p, 1, 0) > 0;
}

// The splash window's pause, cut short by an end signal.
void PauseUnlessEnding(int milliseconds)
{
    if (!g_watchingEnd || g_signalPipe[0] < 0) {
        BlockingPause(milliseconds);
        return;
    }
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired() && !g_endSignalled && !g_ending) {
        pollfd p { g_signalPipe[0], POLLIN, 0 };
        if (::poll(&p, 1, int(deadline.remainingTime())) > 0)
            return;
    }
}

void OnWatchdog(int)
{
    ::_exit(1);
}

constexpr int kEndSignals[] = { SIGTERM, SIGINT, SIGHUP };

struct SavedSignals {
    struct sigaction actions[std::size(kEndSignals)] {};
    bool saved = false;
};

void InstallEndSignals(SavedSignals* saved)
{
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        ::sigaction(kEndSignals[i], &action, saved ? &saved->actions[i] : nullptr);
    if (saved)
        saved->saved = true;
}

void RestoreSignals(const SavedSignals& saved)
{
    if (!saved.saved)
        return;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        ::sigaction(kEndSignals[i], &saved.actions[i], nullptr);
}

void ArmWatchdog()
{
    struct sigaction action { };
    action.sa_handler = OnWatchdog;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(kEndWatchdogSeconds);
}

void EndWithoutAsking()
{
    if (g_ending)
        return;
    g_ending = true;
    ArmWatchdog();
}

// Set from the loss of the database connection until the connection has
// been made again or the program ends (see OnConnectionLost).
bool g_recovering = false;

// Messages go to `asking` until the program is ending; from then on, and
// while a lost connection is being made again, to standard error with their
// default answer.
MessageHandler UnlessEnding(MessageHandler asking)
{
    return [asking = std::move(asking)](MessageKind kind, const QString& text, MessageButtons buttons) {
        if (!g_ending && !g_recovering && asking)
            return asking(kind, text, buttons);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return DefaultAnswer(buttons);
    };
}

void StopDeviceTimers(Tremora& t)
{
    if (t.Form1 && t.Form1->Devices()) {
        DeviceTimers& timers = t.Form1->Devices()->timers();
        timers.Timer1.stop();
        timers.Timer2.stop();
        timers.Entprell_Timer.stop();
    }
}

// Work that a cancelled backup, restore, export or import left behind (a
// restore service, the references, the check of a copy, the packing) is
// waited for at the program's end for at most this long. Each such work
// writes only in its own work folder (a cancelled backup's archive never
// takes its name), so the end may leave it: the process's end ends it, a
// service on a server loses its input and removes what it restored, and the
// next run removes the work folder. Without a bound the end waited as long
// as the work took on a very busy machine, minutes at a time.
constexpr int kLeftWorkBoundMs = 5000;

QString LeftWorkText()
{
    return QStringLiteral("Tremora 6 wartet auf das Ende eines abgebrochenen Vorgangs (Datensicherung, "
                          "Wiederherstellung, Export oder Import), höchstens %1 Sekunden. Die Datenbank ist davon "
                          "nicht betroffen.")
        .arg(kLeftWorkBoundMs / 1000);
}

// Waits for the work left behind, at most kLeftWorkBoundMs, and says so
// meanwhile: a line on standard error and, where `window` and the program
// has its windows, a small wait window. True when every such work ended.
bool EndWorkLeftBehind(bool window)
{
    if (WorkLeftBehindCount() == 0) {
        WaitForWorkLeftBehind();
        return true;
    }
    const QString text = LeftWorkText();
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    std::unique_ptr<QProgressDialog> shown;
    if (window && qobject_cast<QApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen()) {
        shown = std::make_unique<QProgressDialog>(text, QString(), 0, 0);
        shown->setWindowTitle(QStringLiteral("Tremora 6"));
        shown->setWindowModality(Qt::ApplicationModal);
        shown->setMinimumDuration(0);
        shown->show();
    }
    const bool ended = WaitForWorkLeftBehind(kLeftWorkBoundMs, [&shown] {
        if (shown)
            QCoreApplication::processEvents();
    });
    if (!ended) {
        std::fprintf(stderr, "Tremora 6 wird beendet, ohne länger zu warten; die Arbeitsdateien des abgebrochenen "
                             "Vorgangs entfernt die nächste Datensicherung oder Wiederherstellung.\n");
        std::fflush(stderr);
    }
    return ended;
}

// Qt ends the process with exit() when the display connection breaks. The
// settings are written and the database is closed here, then the process
// ends at once: what would follow tears down windows whose display is gone.
void EndAtExit()
{
    Tremora* t = g_running;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!t || !app || QThread::currentThread() != app->thread())
        return;
    g_running = nullptr;
    EndWithoutAsking();
    StopDeviceTimers(*t);
    t->Shutdown();
    if (t->DM1)
        t->DM1->IBDatabase1.close();
    if (EndWorkLeftBehind(false))
        fb::ShutdownEngine(kEngineShutdownMs);
    std::fflush(nullptr);
    ::_exit(1);
}

// The database server went away in the middle of work. What the engine had
// not committed is dropped by the server, so no half-written row remains; a
// measurement whose save failed is kept in a private file. Once the failed
// work has given up (its own error goes to standard error), the connection
// is made again once: when the server answers, the user is told and works
// on; else the user is told once and the program ends (exit code
// kExitConnectionLost) after the device timers have stopped.
bool g_connectionLost = false;
bool g_lostChangePending = false;
// The lost call was a commit: the change may be stored after all, and
// nobody has looked (a writer that looks tells the user itself).
bool g_lostAnswer = false;

void Tell(const MessageHandler& asking, MessageKind kind, const QString& text)
{
    if (asking)
        asking(kind, text, MessageButtons::Ok);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void EndAfterLostConnection(const MessageHandler& asking, Tremora& t, bool told = false)
{
    if (g_ending)
        return;
    g_ending = true;
    g_connectionLost = true;
    StopDeviceTimers(t);
    if (told) {
        ArmWatchdog();
        QCoreApplication::exit(kExitConnectionLost);
        return;
    }
    // The data layer's own texts (fb::ConnectionLostText and the others),
    // translated here.
    QString text = QCoreApplication::translate("TDM1", "Die Verbindung zum Datenbankserver ist unterbrochen.");
    if (g_lostAnswer)
        text += QLatin1Char(' ') + NotLookedAtText();
    else if (g_lostChangePending)
        text += QLatin1Char(' ') + QCoreApplication::translate("TDM1", "Die letzte Änderung wurde nicht gespeichert.");
    for (const QString& file : MeasurementsKeptThisRun())
        text += QLatin1Char('\n') + KeptMeasurementText(file);
    text += QLatin1Char('\n')
        + QCoreApplication::translate("TDM1",
            "Tremora 6 wird beendet. Starten Sie das Programm wieder, sobald der Datenbankserver erreichbar ist.");
    Tell(asking, MessageKind::Error, text);
    ArmWatchdog();
    QCoreApplication::exit(kExitConnectionLost);
}

// The connection came back to a database that its administrator has shut
// down meanwhile (gfix -shut): the program does not work in it, since what
// it stored now would miss the administrator's backup or repair. It ends,
// as a start that finds the database shut down ends.
void EndAtShutDownDatabase(const MessageHandler& asking, Tremora& t)
{
    QString text = QCoreApplication::translate("TDM1",
        "Die Verbindung zum Datenbankserver war unterbrochen, und die Datenbank %1 ist inzwischen heruntergefahren "
        "(etwa von ihrem Administrator für eine Wartung oder Sicherung). Tremora 6 verbindet sich nicht mit ihr, "
        "damit nichts gespeichert wird, was an der Arbeit des Administrators vorbeigeht.")
                       .arg(QuotedPath(t.DM1->Connection().database));
    text += QLatin1Char(' ');
    if (g_lostAnswer)
        text += QCoreApplication::translate("TDM1",
            "Was vor der Unterbrechung gespeichert war, ist in der Datenbank sicher; ob die letzte Änderung "
            "gespeichert wurde, ist offen: sehen Sie nach, bevor Sie sie wiederholen.");
    else if (g_lostChangePending)
        text += QCoreApplication::translate("TDM1",
            "Was vor der Unterbrechung gespeichert war, ist in der Datenbank sicher; die letzte Änderung wurde nicht "
            "gespeichert.");
    else
        text += QCoreApplication::translate("TDM1", "Was vor der Unterbrechung gespeichert war, ist in der Datenbank sicher.");
    for (const QString& file : MeasurementsKeptThisRun())
        text += QLatin1Char('\n') + KeptMeasurementText(file);
    text += QStringLiteral("\n\n")
        + QCoreApplication::translate("TDM1",
            "Tremora 6 wird beendet. Warten Sie, bis der Administrator die Wartung beendet und die Datenbank wieder "
            "freigegeben hat (mit „%1“), und starten Sie Tremora 6 dann erneut.")
              .arg(OnlineCommand(t.DM1->Connection()));
    Tell(asking, MessageKind::Error, text);
    EndAfterLostConnection(asking, t, true);
}

void RecoverConnection(const MessageHandler& asking, Tremora& t, QTimer& leaveLoops)
{
    // A restore whose end on the server is not confirmed has said in its
    // own box what it found and that the program ends: the database is
    // looked at by the next start, not connected to again here.
    // Only a marker that names this database says so: one of another
    // database changes nothing here.
    const bool restoreOpen = t.DM1 && RestoreMarkedFor(t.DM1->Folders(), t.DM1->Connection());
    const bool back = !restoreOpen && t.DM1 && t.DM1->Reconnect();
    g_recovering = false;
    if (!back && !restoreOpen && t.DM1 && t.DM1->ShutDownAtReconnect()) {
        EndAtShutDownDatabase(asking, t);
        leaveLoops.start();
        return;
    }
    if (!back) {
        EndAfterLostConnection(asking, t, restoreOpen);
        leaveLoops.start();
        return;
    }
    QString text = QCoreApplication::translate(
        "TDM1", "Die Verbindung zum Datenbankserver war unterbrochen und ist wiederhergestellt.");
    if (g_lostAnswer)
        text += QLatin1Char(' ')
            + QCoreApplication::translate("TDM1",
                "Die Antwort des Servers auf das Speichern ist ausgeblieben; die letzte Änderung kann gespeichert "
                "sein. Sehen Sie bitte nach, bevor Sie sie wiederholen.");
    else if (g_lostChangePending)
        text += QLatin1Char(' ')
            + QCoreApplication::translate("TDM1",
                "Die letzte Änderung wurde nicht gespeichert; wiederholen Sie sie bitte (eine aufgenommene Messung "
                "speichern Sie im Messfenster erneut).");
    else
        text += QLatin1Char(' ')
            + QCoreApplication::translate("TDM1", "Wiederholen Sie bitte den letzten Schritt.");
    // The measurement whose save failed is still in its window; its kept
    // file stays until its row is in the database (a crash or another loss
    // in between loses nothing).
    for (const QString& file : MeasurementsKeptThisRun())
        text += QLatin1Char('\n')
            + QCoreApplication::translate("TDM1", "Die nicht gespeicherte Messung bleibt in %1 aufbewahrt, bis sie gespeichert ist.")
                  .arg(QuotedPath(QDir::toNativeSeparators(file)));
    g_lostChangePending = false;
    g_lostAnswer = false;
    if (t.Form1)
        t.Form1->ShowCurrentPatient();
    Tell(asking, MessageKind::Information, text);
}

// Called by the data layer inside the failing call: nothing here may touch
// the broken connection, so the work is queued for when the call is over.
void OnConnectionLost(const MessageHandler& asking, Tremora& t, QTimer& leaveLoops, bool changePending)
{
    g_lostChangePending = g_lostChangePending || changePending;
    g_lostAnswer = g_lostAnswer || fb::LostDuringCommit();
    if (g_ending || g_recovering)
        return;
    g_recovering = true;
    const auto recover = [&asking, &t, &leaveLoops] { RecoverConnection(asking, t, leaveLoops); };
    // Not while a call of the data module runs aside: it uses the connection.
    if (t.DM1)
        t.DM1->WhenNotCallingServer(t.Form1.get(), recover);
    else
        QTimer::singleShot(0, t.Form1.get(), recover);
}

// A seat or trainer window as the launch actions reach it.
class SeatActionWindow : public ActionWindow {
public:
    explicit SeatActionWindow(SeatWindow& window) : window_(window) {}
    int ShowModal() override { return window_.exec(); }
    void SetPatientLabel(const QString& text) override { window_.SetPatientLabel(text); }
    void DisableOverlayBox() override { window_.DisableOverlayBox(); }

private:
    SeatWindow& window_;
};

}  // namespace

Tremora::~Tremora()
{
    // Later windows refer to the main window; the main window refers to the
    // data module and the splash window. The action registry forgets the
    // windows before they go.
    if (Form1) {
        WindowRegistry& registry = Form1->Actions().Windows();
        for (const char* kind : {"TBack_Rest", "TExportieren_Form", "TImportieren_Form", "TDruckKopfzeile",
                                  "TExportForm", "TForm13", "TFormStavo2", "TFormStavo4", "TForm9", "TSSMForm", "TForm11",
                                  "TForm5", "TForm4"})
            registry.Unregister(QLatin1String(kind));
        for (const auto& w : SeatWindows)
            registry.Unregister(QLatin1String(w->Member().ClassName));
        registry.Unregister(QStringLiteral("TKoord_Auswahl_Form"));
        registry.Unregister(QStringLiteral("TForm12"));
        registry.Unregister(QStringLiteral("TDruckForm"));
        if (Form1->Patients())
            Form1->Patients()->SetSheetPrinter({});
        if (Form1->Devices()) {
            Form1->Devices()->windows().Register(100, nullptr);
            Form1->Devices()->windows().Register(102, nullptr);
            for (int type : {TypeStavolinXtYt, TypeStavolin2fach, TypeStavolin4fach})
                Form1->Devices()->windows().Register(type, nullptr);
            for (const auto& w : SeatWindows)
                Form1->Devices()->windows().Register(w->Member().Type, nullptr);
        }
    }
    Backup.reset();
    DruckForm.reset();
    Reports.reset();
    ExportForm.reset();
    Form13.reset();
    FormStavo2.reset();
    FormStavo4.reset();
    Form9.reset();
    SSMForm.reset();
    Form12.reset();
    KoordAuswahl.reset();
    SeatWindows.clear();
    Form5.reset();
    SensorSettings.reset();
    Form6.reset();
    Form4.reset();
    Form1.reset();
    DM1.reset();
    StartForm.reset();
}

void Tremora::Shutdown()
{
    if (Form1)
        Form1->FormDestroy();
}

namespace {

// The steps of the start, in their order. Each takes what the steps before
// it made from the Tremora object; a step that can fail says so in its
// result, and StartTremora stops there.

// The language pack with its kept choice, then the splash window and its
// pause.
void ShowSplash(Tremora& t, const StartOptions& options, const QString& programDir)
{
    AcquisitionState& st = *t.state;
    // The language pack restores the language chosen last.
    t.language.init(RegistryLanguageStore(*t.store, QString::fromLatin1(ProgramKey)),
                     programDir + QStringLiteral("translations"));

    // The splash window, shown at once; then the pause, which an end signal
    // cuts short.
    t.StartForm = std::make_unique<TStartForm>(st, programDir + QString::fromLatin1(kSplashPictureFile));
    t.StartForm->ShowThenPause(options.show, options.pause ? options.pause : PauseUnlessEnding, options.splashPauseMs);
}

// The data module: folders, connection settings, connection and schema
// check. False (the message shown) when the program cannot go on.
bool OpenDataModule(Tremora& t, const StartOptions& options, DataFolders* folders)
{
    AcquisitionState& st = *t.state;
    t.DM1 = std::make_unique<TDM1>();
    *folders = MakeDataFolders(options.dataRoot.isEmpty() ? DefaultDataRoot() : options.dataRoot,
                               options.tempDir.isEmpty() ? DefaultTempDir() : options.tempDir);
    st.TempDir = folders->tempDir;
    st.DatabaseDir = folders->databaseDir;
    st.ExportDir = folders->exportDir;
    QString settingsError;
    QString settingsNotice;
    const fb::ConnectionParams connection = LoadConnectionSettings(*folders, &settingsError, &settingsNotice);
    if (!settingsError.isEmpty()) {
        ShowError(settingsError);
        return false;
    }
    if (!settingsNotice.isEmpty())
        ShowMessage(MessageKind::Warning, settingsNotice);
    // A restore that broke off leaves nothing to upgrade: the previous
    // database is offered first. While another start of the program
    // restores the database, this start says why it cannot go on.
    if (!RecoverFromHalfRestore(*folders, connection))
        return false;
    return t.DM1->DataModuleCreate(*folders, connection);
}

// The main window with its update address and devices; it checks the
// screen and runs its start-up queries.
StartResult CreateMainWindow(Tremora& t, StartOptions& options, const DataFolders& folders,
                             const QString& programDir)
{
    AcquisitionState& st = *t.state;
    t.sounds = options.sounds ? std::move(options.sounds) : std::make_unique<EffectSoundPlayer>();
    t.Form1 = std::make_unique<TForm1>(st, *t.DM1, *t.store, t.language, *t.sounds, programDir);
    t.DM1->SetEvents(t.Form1.get());
    t.Form1->SetStartForm(t.StartForm.get());
    t.Form1->SetProgramStarter(options.starter);
    // The update server: TREMORA_UPDATE_URL, else "UpdateURL" of section
    // [Update] in the installation settings; none by default.
    QString updateAddress = qEnvironmentVariable("TREMORA_UPDATE_URL");
    QFile settings(folders.settingsFile);
    if (updateAddress.isEmpty() && settings.open(QIODevice::ReadOnly))
        updateAddress = ReadIniSection(settings.readAll(), QStringLiteral("Update")).value(QStringLiteral("updateurl"));
    t.Form1->SetUpdateAddress(updateAddress);

    QSize screen;
    if (options.screenSize)
        screen = *options.screenSize;
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    std::function<DeviceBackend(int)> makeBackend = options.makeBackend;
    if (!makeBackend)
        makeBackend = [programDir, store = t.store](int rateIndex) {
            const QString setting = ReadDevicesSetting(*store);
            return DeviceStation::CreateBackend(programDir, rateIndex, setting);
        };
    try {
        if (!t.Form1->FormCreate(screen, makeBackend))
            return StartResult::ScreenUnsupported;
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return StartResult::DatabaseFailed;
    }
    return StartResult::Running;
}

// A modal window that the main window's actions show by its class name.
void RegisterDialog(Tremora& t, const char* kind, QDialog* dialog)
{
    t.actionWindows.push_back(std::make_unique<DialogActionWindow>(dialog));
    t.Form1->Actions().Windows().Register(QLatin1String(kind), t.actionWindows.back().get());
}

// The practice details, the measurement picker and the sensor dialog.
void CreatePickerAndDialogs(Tremora& t)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    // The practice details take the settings just read.
    t.Form4 = std::make_unique<TForm4>(st);
    RegisterDialog(t, "TForm4", t.Form4.get());
    t.Form6 = std::make_unique<TForm6>(*t.DM1, st);
    t.Form6->setFilterSource([&form1] { return form1.FilterOn(); });
    t.Form6->setPictures(&form1.LMDPNGImageList1);
    // Its patient links: the main window's "Patientendaten ansehen /
    // bearbeiten" and the patient sheet of the report pages.
    t.Form6->editPatient = [&form1] { form1.Actions().Execute(QStringLiteral("EditPatient")); };
    t.Form6->printPatient = [&form1] { form1.PrintPatient(); };
    t.Form6->printAvailable = [&form1] { return form1.PrintPatientAvailable(); };
    DeviceStation& devices = *form1.Devices();
    t.SensorSettings = std::make_unique<SensorSettingsWindow>(st, devices.sendrix(), &form1.LMDPNGImageList1);
}

// The platform's measurement windows and what they share of the main window.
void CreatePlatformWindows(Tremora& t, const QString& programDir)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    DeviceStation& devices = *form1.Devices();
    WindowRegistry& registry = form1.Actions().Windows();
    // The platform's XY window.
    MeasurementServices& services = t.services;
    services.Pause = [&t](int milliseconds) {
        if (t.measurementPause)
            t.measurementPause(milliseconds);
        else
            BlockingPause(milliseconds);
    };
    services.State = &st;
    services.Timer1 = &devices.timers().Timer1;
    services.Timer2 = &devices.timers().Timer2;
    services.EntprellTimer = &devices.timers().Entprell_Timer;
    services.Station = &devices.kabrix();
    services.Registry = t.store;
    services.Data = t.DM1.get();
    services.Pictures = &form1.LMDPNGImageList1;
    services.Sounds = &form1.LMDWaveList1;
    services.OeffnePatient = [&form1] { form1.Actions().Execute(QStringLiteral("OeffnePatient")); };
    services.Patientname = [&form1] { return form1.PatientNameText(); };
    services.AfterSave = [&form1] { form1.ShowCurrentPatient(); };
    services.OpenSensorSettings = [sensors = t.SensorSettings.get()](const QString& deviceName) {
        sensors->Open(deviceName);
    };
    services.OpenSensorPlaces = [sensors = t.SensorSettings.get()](const QStringList& places) {
        sensors->OpenWithPlaces(places);
    };
    services.ChooseMeasurement = [picker = t.Form6.get()] {
        picker->setTag(0);
        picker->exec();
    };
    t.Form5 = std::make_unique<TForm5>(services);
    devices.windows().Register(100, t.Form5.get());
    registry.RegisterFunction(QStringLiteral("TForm5"), [form5 = t.Form5.get(), &st, &form1] {
        return OpenPlatformXY(*form5, st, form1.PatientNameText());
    });

    // The stance/step measurement ("DSVG-Messung") and its external evaluation.
    services.DSVG_Auswertung = [&form1] { form1.Actions().Execute(QStringLiteral("DSVG_Auswertung")); };
    services.DsvgProgramPresent = [programDir] { return QFileInfo(DsvgProgramPath(programDir)).isFile(); };
    t.SSMForm = std::make_unique<TSSMForm>(services);
    devices.windows().Register(102, t.SSMForm.get());
    registry.RegisterFunction(QStringLiteral("TSSMForm"), [ssm = t.SSMForm.get(), &form1] {
        return OpenStanceStep(*ssm, form1.PatientNameText());
    });

    // The cybernetics test ("StavoKybernetikTest"): the USB base station
    // while it is online, else the radio modules of the test kind; its
    // printout is the evaluation's result page of the row it stored.
    services.Radio = &devices.sendrix();
    services.PrintResultPage = [tr = &t](std::int32_t patient, std::int32_t counter) {
        return tr->Evaluation ? tr->Evaluation->Form().PrintStoredResult(patient, counter) : QString();
    };
    t.Form11 = std::make_unique<TForm11>(services);
    devices.windows().Register(TypeStavolinSKT, t.Form11.get());
    registry.RegisterFunction(QStringLiteral("TForm11"), [form11 = t.Form11.get(), &form1] {
        return OpenCyberTest(*form11, form1.PatientNameText());
    });

    // The windows of the hidden actions "Stavolin_XtYt", "Stavolin_4fach"
    // and "Stavolin_2fach" (service windows: no menu entry shows them).
    t.Form9 = std::make_unique<TForm9>(services);
    devices.windows().Register(TypeStavolinXtYt, t.Form9.get());
    registry.RegisterFunction(QStringLiteral("TForm9"), [form9 = t.Form9.get(), &form1] {
        return OpenXtYt(*form9, form1.PatientNameText());
    });
    t.FormStavo4 = std::make_unique<TFormStavo4>(services);
    devices.windows().Register(TypeStavolin4fach, t.FormStavo4.get());
    registry.RegisterFunction(QStringLiteral("TFormStavo4"),
                              [w = t.FormStavo4.get()] { return OpenMultiPlot(*w); });
    t.FormStavo2 = std::make_unique<TFormStavo2>(services);
    devices.windows().Register(TypeStavolin2fach, t.FormStavo2.get());
    registry.RegisterFunction(QStringLiteral("TFormStavo2"),
                              [w = t.FormStavo2.get()] { return OpenMultiPlot(*w); });
}

void CreateSeatWindows(Tremora& t)
{
    TForm1& form1 = *t.Form1;
    DeviceStation& devices = *form1.Devices();
    WindowRegistry& registry = form1.Actions().Windows();
    const MeasurementServices& services = t.services;
    // The seat and trainer windows: the launch action writes the patient
    // label, empties the comparison box and shows the window modally.
    t.seatServices.Base = services;
    t.seatServices.Radio = &devices.sendrix();
    t.seatServices.PickMeasurement = [form6 = t.Form6.get()] {
        form6->setTag(0);
        form6->exec();
    };
    t.seatServices.PracticeFields = [form4 = t.Form4.get()] { return form4->FooterTexts(); };
    t.SeatWindows.push_back(std::make_unique<TStuhlXYForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TStuhlSeitlichForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TStuhlKreiseForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TDovraXYForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TStuhlXtYtForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TDovraXtYtForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TSitztachometerForm>(t.seatServices));
    t.SeatWindows.push_back(std::make_unique<TDovra2fachForm>(t.seatServices));
    for (const auto& w : t.SeatWindows) {
        devices.windows().Register(w->Member().Type, w.get());
        t.actionWindows.push_back(std::make_unique<SeatActionWindow>(*w));
        registry.Register(QLatin1String(w->Member().ClassName), t.actionWindows.back().get());
    }
}

void CreateCoordinationCheck(Tremora& t, const QString& programDir)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    // The coordination check ("Koord_check"): the start dialog, then the
    // check window, which runs the seat windows and the platform XY window
    // through their launch actions.
    CoordinationServices coordination;
    coordination.State = &st;
    coordination.Data = t.DM1.get();
    coordination.Pictures = &form1.LMDPNGImageList1;
    QString pictogramError;
    coordination.Pictograms
        = LoadCoordinationPictograms(programDir + QString::fromLatin1(kPictogramListFile), &pictogramError);
    if (!pictogramError.isEmpty())
        qWarning("%s", qPrintable(pictogramError));
    CoordinationExerciseWindows exercises;
    exercises.Platform = t.Form5.get();
    for (const auto& w : t.SeatWindows) {
        if (w->Member().Type == TypeSitzSeitlich)
            exercises.Lateral = w.get();
        else if (w->Member().Type == TypeSitzKreise)
            exercises.Circles = w.get();
        else if (w->Member().Type == TypeSitzXY)
            exercises.SeatXY = w.get();
    }
    coordination.RunExercise = CoordinationRunner(
        st, [&form1](const QString& action) { return form1.Actions().Execute(action); }, exercises);
    coordination.OeffnePatient = [&form1] { form1.Actions().Execute(QStringLiteral("OeffnePatient")); };
    coordination.Patientname = [&form1] { return form1.PatientNameText(); };
    coordination.AfterSave = [&form1] { form1.ShowCurrentPatient(); };
    coordination.PracticeFields = [form4 = t.Form4.get()] { return form4->FooterTexts(); };
    t.KoordAuswahl = std::make_unique<TKoord_Auswahl_Form>(st, &form1.LMDPNGImageList1);
    RegisterDialog(t, "TKoord_Auswahl_Form", t.KoordAuswahl.get());
    t.Form12 = std::make_unique<TForm12>(coordination);
    RegisterDialog(t, "TForm12", t.Form12.get());
}

void ShowSimulatorInTitles(Tremora& t)
{
    TForm1& form1 = *t.Form1;
    DeviceStation& devices = *form1.Devices();
    // While the simulator stands in for the devices, the main window, the
    // about box and every measurement window say so in their title.
    if (devices.Simulated()) {
        for (QWidget* w : {static_cast<QWidget*>(&form1), static_cast<QWidget*>(t.StartForm.get()),
                           static_cast<QWidget*>(t.Form5.get()),
                           static_cast<QWidget*>(t.SSMForm.get()), static_cast<QWidget*>(t.Form11.get()),
                           static_cast<QWidget*>(t.Form9.get()), static_cast<QWidget*>(t.FormStavo4.get()),
                           static_cast<QWidget*>(t.FormStavo2.get()), static_cast<QWidget*>(t.Form12.get())})
            ShowSimulatorInTitle(*w);
        for (const auto& w : t.SeatWindows)
            ShowSimulatorInTitle(*w);
    }
}

// Without devices every window of the program says so in its title (the
// main window, the measurement windows, evaluation, progress, the pickers
// and dialogs, the about box): each window that the start created, and each
// window made later (the progress windows are made when first used) as it is
// first shown. Message boxes and file dialogs keep their titles.
bool IsProgramWindow(const QWidget* w, const Tremora&)
{
    return w->isWindow() && (qobject_cast<const QDialog*>(w) || qobject_cast<const QMainWindow*>(w))
        && !qobject_cast<const QMessageBox*>(w) && !qobject_cast<const QFileDialog*>(w);
}

class NoDevicesInLaterTitles : public QObject {
public:
    explicit NoDevicesInLaterTitles(const Tremora& t) : QObject(t.Form1.get()), t_(t) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (IsProgramWindow(w, t_))
                ShowNoDevicesInTitle(*w);
        }
        return false;
    }

private:
    const Tremora& t_;
};

void ShowNoDevicesInTitles(Tremora& t, const QWidgetList& before)
{
    if (!t.Form1->Devices()->WithoutDevices())
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.contains(w) && IsProgramWindow(w, t))
            ShowNoDevicesInTitle(*w);
    qApp->installEventFilter(new NoDevicesInLaterTitles(t));
}

// The autostart threshold and the raw CSV export.
void CreateThresholdAndExport(Tremora& t)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    // Last: the autostart threshold ("&Autostartschwelle").
    t.Form13 = std::make_unique<TForm13>(st, &form1.LMDPNGImageList1);
    RegisterDialog(t, "TForm13", t.Form13.get());

    // The raw CSV export ("&Rohdaten Exportieren").
    t.ExportForm = std::make_unique<TExportForm>(*t.DM1, st, form1.LMDPNGImageList1, form1);
    RegisterDialog(t, "TExportForm", t.ExportForm.get());
}

// Report pages, evaluation, progress and the print dialog.
void CreateReportWindows(Tremora& t)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    WindowRegistry& registry = form1.Actions().Windows();
    // The report pages: the patient sheet of the patient window, the action
    // "PrintPatient" and the picker; the report header settings.
    ReportSources reportSources;
    reportSources.state = &st;
    reportSources.dm = t.DM1.get();
    reportSources.pictures = &form1.LMDPNGImageList1;
    reportSources.practiceFields = [form4 = t.Form4.get()] { return form4->FooterTexts(); };
    TForm2& patientWindow = form1.Patients()->PatientWindow();
    reportSources.painMap = &patientWindow.PainMap();
    reportSources.bodyFigure = [&patientWindow] { return patientWindow.BodyFigureBitmap(); };
    t.Reports = std::make_unique<ReportWindows>(std::move(reportSources));
    RegisterDialog(t, "TDruckKopfzeile", &t.Reports->DruckKopfzeile());
    form1.Patients()->SetSheetPrinter([reports = t.Reports.get()] { reports->PrintPatientSheet(); });

    // The evaluation window: the menu action "Auswert", the tile click and
    // the result page of the report header settings' "Test".
    EvaluationServices evaluation;
    evaluation.State = &st;
    evaluation.Data = t.DM1.get();
    evaluation.Registry = t.store;
    evaluation.Pictures = &form1.LMDPNGImageList1;
    evaluation.OeffnePatient = [&form1] { form1.Actions().Execute(QStringLiteral("OeffnePatient")); };
    evaluation.PickMeasurement = [form6 = t.Form6.get()] {
        form6->setTag(100);
        form6->exec();
    };
    evaluation.AfterClose = [&form1] { form1.ShowCurrentPatient(); };
    // The progress link: the picker and the progress window.
    ProgressServices progress;
    progress.State = &st;
    progress.Data = t.DM1.get();
    progress.Pictures = &form1.LMDPNGImageList1;
    progress.FilterOn = [&form1] { return form1.FilterOn(); };
    t.Progress = std::make_unique<ProgressWindows>(std::move(progress));
    evaluation.OpenProgress = [windows = t.Progress.get()](std::int32_t type, const QString& device,
                                                            const QString& patientLine) {
        windows->Open(type, device, patientLine);
    };
    t.Evaluation = std::make_unique<EvaluationWindows>(std::move(evaluation));
    registry.Register(QStringLiteral("TAuswert_Form"), t.Evaluation.get());
    form1.SetEvaluationWindow(t.Evaluation.get());
    t.Reports->DruckKopfzeile().testPrint = [ev = t.Evaluation.get()] { ev->TestPrint(); };
    // The print dialog of the action "Drucken": patient, measurements and
    // report pages in one document. The coordination page of a type-200 row
    // comes through TDruckForm::SetCoordinationPage.
    PrintDialogServices printServices;
    printServices.State = &st;
    printServices.Data = t.DM1.get();
    printServices.Pictures = &form1.LMDPNGImageList1;
    printServices.Reports = t.Reports.get();
    printServices.FilterOn = [&form1] { return form1.FilterOn(); };
    printServices.AfterClose = [&form1] { form1.ShowCurrentPatient(); };
    t.DruckForm = std::make_unique<TDruckForm>(std::move(printServices));
    RegisterDialog(t, "TDruckForm", t.DruckForm.get());
    // Its coordination page is the check window's page, filled from the
    // stored record (points as stored, integer mean); a record that does not
    // read prints the dialog's plain page.
    t.DruckForm->SetCoordinationPage([pictograms = t.Form12->Pictograms()](const CoordinationPageRequest& r) {
        CoordinationRecordContext context;
        if (r.Patient)
            context.Patient = CoordinationPagePatient { r.Patient->vorname, r.Patient->name, r.Patient->nummer };
        if (r.Environment) {
            context.Practice = r.Environment->practice;
            context.BuiltinHeader = r.Environment->builtinHeader;
            context.Today = r.Environment->today;
        }
        context.Pictograms = pictograms;
        if (r.Row)
            if (const auto in = CoordinationPageInputFromRecord(r.Row->Daten, context))
                return CoordinationPage(*in);
        return PlainCoordinationPage(r);
    });
}

// What the user confirms in a dialog is written to the settings at once, so
// that a program killed later (or losing its display) does not lose it: the
// practice details, the report header lines and logo, the autostart
// threshold, the raw export's folder, and the sensor dialog's axis set-up
// under the value of the measurement window that opened it. The rest of the settings are written at the end as before.
void WriteConfirmedSettingsAtOnce(Tremora& t)
{
    AcquisitionState& st = *t.state;
    RegistryStore& store = *t.store;
    t.Form4->confirmed = [&st, &store] { SavePracticeDetails(store, st); };
    t.Reports->DruckKopfzeile().confirmed = [&st, &store] { SaveReportHeader(store, st); };
    t.Form13->confirmed = [&st, &store] { SaveAutostartThreshold(store, st); };
    t.ExportForm->exportPathChanged = [&st, &store] { SaveExportPath(store, st); };
    QHash<int, QString> axisValues{ { TypeStavolinXY, XYAxisConfigValue() },
        { TypeStavolinXtYt, XtYtAxisConfigValue() }, { TypeStavolinSSM, SSMAxisConfigValue() },
        { TypeStavolinSKT, SKTAxisConfigValue() }, { TypeStavolin2fach, Stavo2AxisConfigValue() },
        { TypeStavolin4fach, Stavo4AxisConfigValue() } };
    for (const auto& w : t.SeatWindows)
        axisValues.insert(w->Member().Type, QLatin1String(w->Member().AxisValue));
    t.SensorSettings->confirmed = [&st, &store, axisValues] {
        const QString value = axisValues.value(st.MeasurementType);
        if (!value.isEmpty())
            SaveAxisConfig(store, value, st.SensorConfig);
    };
}

void CreateDatabaseWindows(Tremora& t)
{
    AcquisitionState& st = *t.state;
    TForm1& form1 = *t.Form1;
    // Backup and restore, exchange export and import ("D&atenbank").
    t.Backup = std::make_unique<BackupWindows>(
        *t.DM1, st, &form1.LMDPNGImageList1, [&form1] { return form1.FilterOn(); },
        [&form1] { form1.Actions().Execute(QStringLiteral("ClosePatient")); });
    RegisterDialog(t, "TBack_Rest", t.Backup->BackRest.get());
    RegisterDialog(t, "TExportieren_Form", t.Backup->Exportieren.get());
    RegisterDialog(t, "TImportieren_Form", t.Backup->Importieren.get());
}

// Measurements kept when the server went away during their save, now that
// the server answers again.
void OfferMeasurementsKeptEarlier(Tremora& t)
{
    if (OfferKeptMeasurements(*t.DM1) > 0)
        t.Form1->ShowCurrentPatient();
}

void ShowMainWindow(Tremora& t, bool show)
{
    if (show)
        t.Form1->showMaximized();
    // The splash stays above the main window until it closes itself.
    if (show && t.StartForm->Tag() == 0)
        t.StartForm->raise();
}

}  // namespace

std::unique_ptr<Tremora> StartTremora(StartOptions options, StartResult* result)
{
    auto t = std::make_unique<Tremora>();
    StartResult dummy;
    StartResult& res = result ? *result : dummy;
    res = StartResult::Running;

    // The user's locale for numbers and dates.
    QLocale::setDefault(QLocale::system());
    const QString programDir = ProgramFolderOr(options.programDir);
    t->state = options.state ? options.state : &State();
    t->store = options.store ? options.store : &ProgramStore();

    // The windows that exist before the start: not the program's own.
    const QWidgetList before = QApplication::topLevelWidgets();
    ShowSplash(*t, options, programDir);
    // Messages of the start hide the splash first.
    SplashAwareMessages messages(*t->StartForm);

    // The data module, then the main window; an end signal that came
    // meanwhile stops the start before the next of them (nothing of the
    // user's settings has been read yet, so there is nothing to write).
    DataFolders folders;
    if (EndRequested())
        res = StartResult::Ended;
    else if (!OpenDataModule(*t, options, &folders))
        res = StartResult::DatabaseFailed;
    else if (EndRequested())
        res = StartResult::Ended;
    else
        res = CreateMainWindow(*t, options, folders, programDir);
    if (res != StartResult::Running) {
        t->StartForm->hide();
        return t;
    }

    // The other windows, in their order; they take their pictures from the
    // main window's picture list.
    CreatePickerAndDialogs(*t);
    CreatePlatformWindows(*t, programDir);
    CreateSeatWindows(*t);
    CreateCoordinationCheck(*t, programDir);
    ShowSimulatorInTitles(*t);
    CreateThresholdAndExport(*t);
    CreateReportWindows(*t);
    WriteConfirmedSettingsAtOnce(*t);
    CreateDatabaseWindows(*t);
    ShowNoDevicesInTitles(*t, before);
    t->Form1->Actions().Refresh();

    OfferMeasurementsKeptEarlier(*t);
    ShowMainWindow(*t, options.show);
    return t;
}

int RunTremora(StartOptions options)
{
    // Ours before the engine's: the engine, once loaded, passes the signal on
    // to a handler that was there before it.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        g_signalPipe[0] = g_signalPipe[1] = -1;
    // A signal left over from an earlier run in this process counts no more.
    char stale[16];
    while (g_signalPipe[0] >= 0 && ::read(g_signalPipe[0], stale, sizeof stale) > 0) { }
    g_endSignalled = 0;
    g_ending = false;
    g_connectionLost = false;
    g_recovering = false;
    g_lostChangePending = false;
    g_lostAnswer = false;
    SavedSignals savedSignals;
    InstallEndSignals(&savedSignals);
    fb::KeepEngineFromSignals(WriteEndByte);
    g_watchingEnd = true;

    // Leaves every running loop (modal windows and messages too) until the
    // program has ended.
    QTimer leaveLoops;
    leaveLoops.setInterval(20);
    QObject::connect(&leaveLoops, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    std::unique_ptr<QSocketNotifier> endNotifier;
    if (g_signalPipe[0] >= 0) {
        endNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(endNotifier.get(), &QSocketNotifier::activated, [&leaveLoops] {
            char bytes[16];
            while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) { }
            EndWithoutAsking();
            QCoreApplication::exit(0);
            leaveLoops.start();
        });
    }

    if (options.messageBoxes)
        InstallMessageBoxHandler();
    const MessageHandler asking = SetMessageHandler({});
    SetMessageHandler(UnlessEnding(asking));
    if (BenchmarkQuitWhenIdleRequested())
        options.splashPauseMs = 0;
    StartResult result = StartResult::Running;
    const std::function<void(Tremora&)> running = std::move(options.running);
    std::unique_ptr<Tremora> t = StartTremora(std::move(options), &result);
    // A start stopped by an end signal ends the program as asked.
    int code = result == StartResult::Ended ? 0 : 1;
    if (result == StartResult::Running) {
        // The engine put its own handler in front of ours when it started.
        InstallEndSignals(nullptr);
        static const bool hooked = std::atexit(EndAtExit) == 0;
        (void)hooked;
        g_running = t.get();
        // The message loop runs until the main window closes.
        QApplication::setQuitOnLastWindowClosed(false);
        class CloseWatch : public QObject {
        public:
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Close)
                    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
                return false;
            }
        } watch;
        t->Form1->installEventFilter(&watch);
        ArmBenchmarkQuitWhenIdle(*t->Form1);
        // In place until the program's end, however the loop is left.
        std::optional<fb::ConnectionLostHandlerScope> lostHandler;
        lostHandler.emplace([&asking, &leaveLoops, tremora = t.get()](bool changePending) {
            OnConnectionLost(asking, *tremora, leaveLoops, changePending);
        });
        if (running)
            running(*t);
        code = 0;
        if (g_endSignalled || g_ending)
            EndWithoutAsking();
        else
            code = QApplication::exec();
        t->Form1->removeEventFilter(&watch);
        if (g_ending) {
            StopDeviceTimers(*t);
            code = g_connectionLost ? kExitConnectionLost : 0;
        }
        lostHandler.reset();
        // Shut-down: settings, streams, base station.
        t->Shutdown();
        g_running = nullptr;
    }
    // The windows go, then the data module closes the database.
    t.reset();
    leaveLoops.stop();
    endNotifier.reset();
    RestoreSignals(savedSignals);
    g_watchingEnd = false;
    SetMessageHandler(asking);
    if (g_ending) {
        ::alarm(0);
        g_ending = false;
    }
    return code;
}

void ShutdownDatabaseEngine(int exitCode)
{
    // Work that a cancelled run left behind ends (and removes its files)
    // before the engine goes, unless it outlasts the end's bound: then the
    // program ends without it.
    if (EndWorkLeftBehind(true) && fb::ShutdownEngine(kEngineShutdownMs) != fb::EngineShutdown::Stuck)
        return;
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void NameTremoraProgram()
{
    QApplication::setApplicationName(QStringLiteral("tremora6"));
    QApplication::setOrganizationName(QStringLiteral("Kessmar"));
    QLocale::setDefault(QLocale::system());
}

}  // namespace t6
