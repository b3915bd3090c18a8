#include "core/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/common/timers.h"
#include "platform/i18n/registry_language_store.h"
#include "platform/media/effect_sound_player.h"
#include "platform/media/media_files.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell.h"
#include "platform/ui/message_box.h"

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
    // data module and the splash window.
    Form6.reset();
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
    t->Form1->SetUpdateAddress(qEnvironmentVariable("TREMORA_UPDATE_URL"));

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
    t->Form6 = std::make_unique<TForm6>(*t->DM1, st);
    t->Form6->setFilterSource([form1 = t->Form1.get()] { return form1->FilterOn(); });
    t->Form6->setPictures(&t->Form1->LMDPNGImageList1);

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
