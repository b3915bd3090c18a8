#include "core/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "core/actions/dialog_window.h"
#include "core/patients/backup_windows.h"
#include "core/patients/tform2.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/common/timers.h"
#include "platform/i18n/registry_language_store.h"
#include "platform/media/effect_sound_player.h"
#include "platform/media/media_files.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "platform/ui/message_box.h"
#include "reports/report_windows.h"

namespace t6 {
namespace {

// SIGTERM and SIGINT (logout, Ctrl+C) end the program the ordinary way, by
// closing the main window, so that the settings are written and the base
// station is closed. The handler only writes a byte; the message loop does
// the rest. Installed after the database is open: the embedded engine sets
// handlers of its own when it starts, which would otherwise swallow the
// signal and leave the program running.
int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> InstallTerminateHandler(QWidget& mainWindow)
{
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        mainWindow.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return notifier;
}

// While it lives, a message shown during the start first hides the splash
// window, which stays on top and would cover the message box.
class SplashAwareMessages {
public:
    explicit SplashAwareMessages(QWidget& splash)
    {
        previous_ = SetMessageHandler([this, &splash](MessageKind kind, const QString& text, MessageButtons buttons) {
            splash.hide();
            MessageHandler mine = SetMessageHandler(previous_);
            const MessageAnswer answer = ShowMessage(kind, text, buttons);
            SetMessageHandler(std::move(mine));
            return answer;
        });
    }
    ~SplashAwareMessages() { SetMessageHandler(std::move(previous_)); }

private:
    MessageHandler previous_;
};

}  // namespace

Tremora::~Tremora()
{
    // Later windows refer to the main window; the main window refers to the
    // data module and the splash window. The action registry forgets the
    // windows before they go.
    if (Form1) {
        WindowRegistry& registry = Form1->Actions().Windows();
        for (const char* kind :
             {"TBack_Rest", "TExportieren_Form", "TImportieren_Form", "TDruckKopfzeile", "TForm13", "TForm5", "TForm4"})
            registry.Unregister(QLatin1String(kind));
        if (Form1->Patients())
            Form1->Patients()->SetSheetPrinter({});
        if (Form1->Devices())
            Form1->Devices()->windows().Register(100, nullptr);
    }
    Backup.reset();
    Reports.reset();
    Form13.reset();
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

std::unique_ptr<Tremora> StartTremora(StartOptions options, StartResult* result)
{
    auto t = std::make_unique<Tremora>();
    StartResult dummy;
    StartResult& res = result ? *result : dummy;
    res = StartResult::Running;

    // 1. The user's locale for numbers and dates.
    QLocale::setDefault(QLocale::system());

    QString programDir = options.programDir.isEmpty() ? ProgramFolder() : options.programDir;
    if (!programDir.endsWith(QLatin1Char('/')))
        programDir += QLatin1Char('/');
    t->state = options.state ? options.state : &State();
    if (options.store) {
        t->store = options.store;
    } else {
        t->store = &ProgramStore();
    }
    AcquisitionState& st = *t->state;

    // 2. The language pack restores the language chosen last.
    t->language.init(RegistryLanguageStore(*t->store, QString::fromLatin1(ProgramKey)),
                     programDir + QStringLiteral("translations"));

    // 4. The splash window, shown at once; then the pause.
    t->StartForm = std::make_unique<TStartForm>(st, programDir + QString::fromLatin1(kSplashPictureFile));
    if (options.show) {
        t->StartForm->show();
        t->StartForm->repaint();
        // Let the window system map the splash before the pause blocks.
        QCoreApplication::processEvents();
    }
    if (options.pause)
        options.pause(options.splashPauseMs);
    else
        BlockingPause(options.splashPauseMs);

    // 5. The data module, then the main window.
    SplashAwareMessages messages(*t->StartForm);
    t->DM1 = std::make_unique<TDM1>();
    const DataFolders folders = MakeDataFolders(options.dataRoot.isEmpty() ? DefaultDataRoot() : options.dataRoot,
                                                options.tempDir.isEmpty() ? DefaultTempDir() : options.tempDir);
    st.TempDir = folders.tempDir;
    st.DatabaseDir = folders.databaseDir;
    st.ExportDir = folders.exportDir;
    if (!t->DM1->DataModuleCreate(folders, LoadConnectionSettings(folders))) {
        t->StartForm->hide();
        res = StartResult::DatabaseFailed;
        return t;
    }

    t->sounds = options.sounds ? std::move(options.sounds) : std::make_unique<EffectSoundPlayer>();
    t->Form1 = std::make_unique<TForm1>(st, *t->DM1, *t->store, t->language, *t->sounds, programDir);
    t->DM1->SetEvents(t->Form1.get());
    t->Form1->SetStartForm(t->StartForm.get());
    t->Form1->SetProgramStarter(options.starter);
    // The update server: TREMORA_UPDATE_URL, else "UpdateURL" of section
    // [Update] in the installation settings; none by default.
    QString updateAddress = qEnvironmentVariable("TREMORA_UPDATE_URL");
    if (updateAddress.isEmpty() && QFileInfo::exists(folders.settingsFile))
        updateAddress = QSettings(folders.settingsFile, QSettings::IniFormat)
                            .value(QStringLiteral("Update/UpdateURL"))
                            .toString()
                            .trimmed();
    t->Form1->SetUpdateAddress(updateAddress);

    QSize screen;
    if (options.screenSize)
        screen = *options.screenSize;
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    std::function<DeviceBackend(int)> makeBackend = options.makeBackend;
    if (!makeBackend)
        makeBackend = [programDir](int rateIndex) {
        QStringList notes;
        DeviceBackend backend = DeviceStation::CreateBackend(programDir, rateIndex, &notes);
        for (const QString& n : notes)
            qWarning("%s", qPrintable(n));
        return backend;
    };
    bool created = false;
    try {
        created = t->Form1->FormCreate(screen, makeBackend);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        t->StartForm->hide();
        res = StartResult::DatabaseFailed;
        return t;
    }
    if (!created) {
        t->StartForm->hide();
        res = StartResult::ScreenUnsupported;
        return t;
    }
    // The other windows, in their order; they take their pictures from the
    // main window's picture list.
    TForm1& form1 = *t->Form1;
    WindowRegistry& registry = form1.Actions().Windows();
    const auto registerDialog = [&t, &registry](const char* kind, QDialog* dialog) {
        t->actionWindows.push_back(std::make_unique<DialogActionWindow>(dialog));
        registry.Register(QLatin1String(kind), t->actionWindows.back().get());
    };
    // The practice details take the settings just read.
    t->Form4 = std::make_unique<TForm4>(st);
    registerDialog("TForm4", t->Form4.get());
    t->Form6 = std::make_unique<TForm6>(*t->DM1, st);
    t->Form6->setFilterSource([&form1] { return form1.FilterOn(); });
    t->Form6->setPictures(&form1.LMDPNGImageList1);
    DeviceStation& devices = *form1.Devices();
    t->SensorSettings = std::make_unique<SensorSettingsWindow>(st, devices.sendrix(), &form1.LMDPNGImageList1);

    // The platform's XY window.
    MeasurementServices& services = t->services;
    services.State = &st;
    services.Timer1 = &devices.timers().Timer1;
    services.Timer2 = &devices.timers().Timer2;
    services.EntprellTimer = &devices.timers().Entprell_Timer;
    services.Station = &devices.kabrix();
    services.Registry = t->store;
    services.Data = t->DM1.get();
    services.Pictures = &form1.LMDPNGImageList1;
    services.Sounds = &form1.LMDWaveList1;
    services.OeffnePatient = [&form1] { form1.Actions().Execute(QStringLiteral("OeffnePatient")); };
    services.Patientname = [&form1] { return form1.PatientNameText(); };
    services.AfterSave = [&form1] { form1.ShowCurrentPatient(); };
    services.OpenSensorSettings = [sensors = t->SensorSettings.get()](const QString& deviceName) {
        sensors->Open(deviceName);
    };
    t->Form5 = std::make_unique<TForm5>(services);
    devices.windows().Register(100, t->Form5.get());
    registry.RegisterFunction(QStringLiteral("TForm5"), [form5 = t->Form5.get(), &st, &form1] {
        return OpenPlatformXY(*form5, st, form1.PatientNameText());
    });

    // Last: the autostart threshold ("&Autostartschwelle").
    t->Form13 = std::make_unique<TForm13>(st, &form1.LMDPNGImageList1);
    registerDialog("TForm13", t->Form13.get());

    // The report pages: the patient sheet of the patient window, the action
    // "PrintPatient" and the picker; the report header settings.
    ReportSources reportSources;
    reportSources.state = &st;
    reportSources.dm = t->DM1.get();
    reportSources.pictures = &form1.LMDPNGImageList1;
    reportSources.practiceFields = [form4 = t->Form4.get()] { return form4->FooterTexts(); };
    TForm2& patientWindow = form1.Patients()->PatientWindow();
    reportSources.painMap = &patientWindow.PainMap();
    reportSources.bodyFigure = [&patientWindow] { return patientWindow.BodyFigureBitmap(); };
    t->Reports = std::make_unique<ReportWindows>(std::move(reportSources));
    registerDialog("TDruckKopfzeile", &t->Reports->DruckKopfzeile());
    form1.Patients()->SetSheetPrinter([reports = t->Reports.get()] { reports->PrintPatientSheet(); });

    // Backup and restore, exchange export and import ("D&atenbank").
    t->Backup = std::make_unique<BackupWindows>(
        *t->DM1, st, &form1.LMDPNGImageList1, [&form1] { return form1.FilterOn(); },
        [&form1] { form1.Actions().Execute(QStringLiteral("ClosePatient")); });
    registerDialog("TBack_Rest", t->Backup->BackRest.get());
    registerDialog("TExportieren_Form", t->Backup->Exportieren.get());
    registerDialog("TImportieren_Form", t->Backup->Importieren.get());
    form1.Actions().Refresh();

    if (options.show)
        t->Form1->showMaximized();
    // The splash stays above the main window until it closes itself.
    if (options.show && t->StartForm->Tag() == 0)
        t->StartForm->raise();
    return t;
}

int RunTremora(StartOptions options)
{
    if (options.messageBoxes)
        InstallMessageBoxHandler();
    StartResult result = StartResult::Running;
    std::unique_ptr<Tremora> t = StartTremora(std::move(options), &result);
    if (result != StartResult::Running)
        return 1;
    // 6. The message loop runs until the main window closes.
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
    const std::unique_ptr<QSocketNotifier> terminate = InstallTerminateHandler(*t->Form1);
    const int code = QApplication::exec();
    t->Form1->removeEventFilter(&watch);
    // Shut-down: settings, streams, base station.
    t->Shutdown();
    return code;
}

}  // namespace t6
