/*
 * Runs the balance test as its own program. StartBalanceTest shows the splash, builds the hidden
 * TForm1 and the test window TForm11, and wires the splash, the pauses and the window into the
 * device link. TForm1::FormCreate checks the screen and prepares the private temporary folder. It
 * then reads the settings, loads sounds and pictures, creates the device backend for the
 * configured sample rate and starts supervision. RunBalanceTest shows the hidden object; its
 * Timer3 opens the test window modally, and when that closes, quits the loop. FormDestroy then
 * writes the settings once and closes the station.
 */
#include "balancetest/balance_program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "balancetest/balance_settings.h"
#include "balancetest/tform11_balance.h"
#include "core/acquisition/pipeline.h"
#include "app/tstartform.h"
#include "core/settings/settings.h"
#include "platform/common/messages.h"
#include "platform/common/private_dir.h"
#include "platform/common/timers.h"
#include "platform/i18n/registry_language_store.h"
#include "platform/media/effect_sound_player.h"
#include "platform/media/media_files.h"
#include "platform/media/sound_list.h"
#include "platform/shell/shell.h"
#include "platform/ui/simulator_note.h"

namespace t6::balance {

QString DefaultBalanceTempDir()
{
    // The trailing slash lets callers append file names directly.
    QString dir = DefaultPrivateTempDir(QStringLiteral("Kessmar"));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

TForm1::TForm1(AcquisitionState& state, RegistryStore& store, LanguagePack& language, SoundPlayer& sounds,
    const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , LMDWaveList1(sounds)
    , st_(state)
    , store_(store)
    , language_(language)
    , programDir_(programDir)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tremora6"));
    // Repeating, but Timer3Timer stops it on its first timeout.
    Timer3.setInterval(1000);
    Timer3.setSingleShot(false);
    connect(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

bool TForm1::FormCreate(
    const QSize& screen, const QString& tempDir, const std::function<DeviceBackend(int)>& makeBackend)
{
    // The test window is laid out for 1024 x 768 at least.
    if (screen.width() < 1024 || screen.height() < 768) {
        ShowMessage(MessageKind::Error, tr("Display-Auflösung wird nicht unterstützt"));
        return false;
    }
    // The temporary folder, private to the user, emptied without
    // following links.
    PrivateDirProblem problem;
    st_.TempDir = EnsurePrivateDir(tempDir, &problem);
    if (st_.TempDir.isEmpty()) {
        ShowMessage(MessageKind::Error,
            problem.Text(tr("Ohne diesen Ordner kann der Balance-Test nicht arbeiten; er wird deshalb beendet.")));
        return false;
    }
    QString error;
    if (!st_.TempDir.endsWith(QLatin1Char('/')))
        st_.TempDir += QLatin1Char('/');
    // Files left over from an earlier run are removed before the folder is used.
    EmptyDirNoFollow(st_.TempDir);
    // Settings.
    ReadBalanceSettings(store_, st_);
    // Sounds of the current language and the pictures.
    QStringList problems;
    if (!LoadSoundList(LMDWaveList1, SoundListPath(programDir_, language_.current().englishName), &error))
        problems << error;
    // Missing sounds or pictures do not stop the start. Their errors are collected and shown as
    // one warning after creation.
    if (!LMDPNGImageList1.load(programDir_ + QString::fromLatin1(kPictureListFile), &error))
        problems << error;
    // The streams.
    st_.ClearStreams();
    st_.ReplayBuffer.clear();
    // X from X, Y from Y, no inversion.
    for (AxisEntry& e : st_.SensorConfig)
        e = AxisEntry { 0, 1, 0, 0, 0, 0, 0 };
    // The filter windows start empty and are sized at their first sample.
    InitFilter(st_.pipeline);
    // The first supervision tick opens the radio modules.
    st_.RadioDeviceCount = 0;
    // The main object is never seen.
    resize(0, 0);
    // The backend is made after ReadBalanceSettings, so it gets the sample rate the settings hold.
    backend_ = makeBackend(st_.ProgramSettings.SamplerateIndex);
    devices_ = std::make_unique<BalanceDevices>(st_, *backend_.kabrix, *backend_.sendrix);
    // The supervision runs from now on.
    SetTimerEnabled(devices_->Timer2, true);
    // From here on, FormDestroy writes the settings and closes the station.
    created_ = true;
    if (!problems.isEmpty())
        ShowMessage(MessageKind::Warning, problems.join(QLatin1Char('\n')));
    return true;
}

void TForm1::SetTestWindow(TForm11* window, std::function<void(TForm11&)> opened)
{
    window_ = window;
    opened_ = std::move(opened);
    // Before FormCreate has succeeded there is no device link, and the window reaches it only
    // through a later call. Passing nullptr detaches the window.
    if (devices_)
        devices_->SetWindow(window);
}

void TForm1::FormShow()
{
    SetTimerEnabled(Timer3, true);
}

void TForm1::Timer3Timer()
{
    // The modal exec below runs a nested event loop. Stopping first keeps this repeating timer
    // from firing inside it and opening the window again.
    Timer3.stop();
    GlassButton1Click();
    close();
    if (closed)
        closed();
}

void TForm1::GlassButton1Click()
{
    st_.MeasurementType = kMeasurementType;
    // Every stream slot starts empty for the test.
    for (std::size_t i = 0; i < std::size_t(kStreamSlots); ++i)
        st_.DataStreams[i].clear();
    if (!window_)
        return;
    if (opened_)
        QTimer::singleShot(0, window_, [this] { opened_(*window_); });
    window_->showMaximized();
    window_->exec();
}

void TForm1::FormDestroy()
{
    // The guard makes the explicit call after the message loop and the destructor's call a single
    // run. A failed FormCreate writes nothing.
    if (!created_ || ended_)
        return;
    ended_ = true;
    Timer3.stop();
    WriteBalanceSettings(store_, st_);
    st_.ClearStreams();
    st_.ReplayBuffer.clear();
    devices_->CloseAtExit();
}

BalanceProgram::~BalanceProgram()
{
    // The test window is detached from the device link before it is destroyed, then destroyed
    // before TForm1, whose devices and picture list it uses.
    if (Form1)
        Form1->SetTestWindow(nullptr);
    Form11.reset();
    Form1.reset();
    StartForm.reset();
}

std::unique_ptr<BalanceProgram> StartBalanceTest(BalanceOptions& options)
{
    auto b = std::make_unique<BalanceProgram>();
    const QString programDir = ProgramFolderOr(options.programDir);
    // A given state is used as is; otherwise the program owns one for its lifetime.
    if (options.state) {
        b->state = options.state;
    } else {
        b->ownState = std::make_unique<AcquisitionState>();
        b->state = b->ownState.get();
    }
    b->store = options.store ? options.store : &ProgramStore();
    AcquisitionState& st = *b->state;

    // The language chosen in the main program.
    b->language.init(
        RegistryLanguageStore(*b->store, QString::fromLatin1(ProgramKey)), programDir + QStringLiteral("translations"));
    // The splash window, then the pause.
    b->StartForm = std::make_unique<TStartForm>(st, programDir + QString::fromLatin1(kSplashPictureFile));
    b->StartForm->ShowThenPause(options.show, options.pause, options.splashPauseMs);

    // Messages of the start hide the splash first.
    const SplashAwareMessages messages(*b->StartForm);

    // The hidden main object, then the test window.
    b->sounds = options.sounds ? std::move(options.sounds) : std::make_unique<EffectSoundPlayer>();
    b->Form1 = std::make_unique<TForm1>(st, *b->store, b->language, *b->sounds, programDir);
    QSize screen;
    if (options.screenSize)
        screen = *options.screenSize;
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    std::function<DeviceBackend(int)> makeBackend = options.makeBackend;
    if (!makeBackend)
        makeBackend = [programDir, store = b->store](int rateIndex) {
            const QString setting = ReadDevicesSetting(*store);
            // The balance test keeps its trials on screen only.
            return OpenProgramDeviceBackend(setting, programDir, rateIndex, false);
        };
    const QString tempDir = options.tempDir.isEmpty() ? DefaultBalanceTempDir() : options.tempDir;
    // On failure the splash is hidden and Form1 is null, which RunBalanceTest turns into exit code
    // 1.
    if (!b->Form1->FormCreate(screen, tempDir, makeBackend)) {
        b->StartForm->hide();
        b->Form1.reset();
        return b;
    }
    TStartForm* splash = b->StartForm.get();
    b->Form1->Devices().SetStationOpened([splash](const QString& hw) { splash->StationOpenAttempted(hw); });
    // The device link always gets a pause, the blocking one by default; the test window gets one
    // only when given.
    if (options.pause)
        b->Form1->Devices().SetPause(options.pause);
    else
        b->Form1->Devices().SetPause(BlockingPause);
    b->Form11 = std::make_unique<TForm11>(st, b->Form1->Devices(), b->Form1->LMDPNGImageList1, *b->sounds);
    if (b->Form1->DevicesSimulated())
        ShowSimulatorInTitle(*b->Form11);
    else if (b->Form1->WithoutDevices())
        ShowNoDevicesInTitle(*b->Form11);
    if (options.pause)
        b->Form11->SetPause(options.pause);
    b->Form1->SetTestWindow(b->Form11.get(), options.windowOpened);
    return b;
}

int RunBalanceTest(BalanceOptions options)
{
    std::unique_ptr<BalanceProgram> b = StartBalanceTest(options);
    if (!b->Form1)
        return 1;
    // The message loop ends when the hidden main object closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Queued, so the quit is delivered by the running loop after Timer3Timer has returned.
    b->Form1->closed = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    b->Form1->FormShow();
    const int code = QApplication::exec();
    // Settings are written and the station is closed only after the loop has ended.
    b->Form1->FormDestroy();
    return code;
}

} // namespace t6::balance
