#pragma once
// The balance-test program's start and end: language, splash window, the
// hidden main object TForm1 (settings, private temporary folder, sounds,
// pictures, streams, device link and supervision), the test window one
// second after the start, and the end when the test window closes (settings
// written, base station closed). No database, no reports, no files.
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "balancetest/balance_devices.h"
#include "core/records/acquisition_state.h"
#include "platform/devices/device_backend.h"
#include "platform/i18n/language_pack.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_player.h"
#include "platform/registry/registry_store.h"

namespace t6 {
class TStartForm;
}

namespace t6::balance {

class TForm11;

// The temporary folder shared with the main program ("Kessmar" below the
// system's temporary folder, private to the user).
QString DefaultBalanceTempDir();

struct BalanceOptions {
    QString programDir; // pictures, sounds, translations; empty: the program's folder
    QString tempDir; // empty: DefaultBalanceTempDir()
    RegistryStore* store = nullptr; // null: the program's store (TREMORA_CONFIG_DIR)
    AcquisitionState* state = nullptr; // null: a state of the program's own
    std::optional<QSize> screenSize; // unset: the primary screen
    int splashPauseMs = 2000;
    std::function<void(int)> pause; // empty: a blocking pause
    std::unique_ptr<SoundPlayer> sounds; // null: the QSoundEffect player
    // The device libraries for the rate setting; empty: TREMORA_DEVICES or
    // the "devices" setting (default: the maker's libraries beside the
    // program, else the live simulator).
    std::function<DeviceBackend(int)> makeBackend;
    bool show = true;
    // Once the test window is shown (it runs modally inside this call).
    std::function<void(TForm11&)> windowOpened;
};

// The hidden main object ("Tremora6"): never visible.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(AcquisitionState& state, RegistryStore& store, LanguagePack& language, SoundPlayer& sounds,
        const QString& programDir, QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation work; false when the screen is too small (the message
    // has been shown) or the temporary folder cannot be made private.
    bool FormCreate(const QSize& screen, const QString& tempDir, const std::function<DeviceBackend(int)>& makeBackend);
    void FormShow();
    void Timer3Timer();
    void GlassButton1Click();
    // The end: settings written, streams emptied, base station closed. Runs once.
    void FormDestroy();

    void SetTestWindow(TForm11* window, std::function<void(TForm11&)> opened = {});
    BalanceDevices& Devices() { return *devices_; }
    // The live simulator stands in for the devices.
    bool DevicesSimulated() const { return backend_.simulated; }
    bool WithoutDevices() const { return backend_.withoutDevices; }
    bool Ended() const { return ended_; }

    // Called once the main object closed (the program ends then).
    std::function<void()> closed;

    SoundPlayer& LMDWaveList1;
    PictureList LMDPNGImageList1;
    QTimer Timer3;

private:
    AcquisitionState& st_;
    RegistryStore& store_;
    LanguagePack& language_;
    QString programDir_;
    DeviceBackend backend_;
    std::unique_ptr<BalanceDevices> devices_;
    TForm11* window_ = nullptr;
    std::function<void(TForm11&)> opened_;
    bool created_ = false;
    bool ended_ = false;
};

// Everything the start created, destroyed at the end in reverse order.
class BalanceProgram {
public:
    ~BalanceProgram();
    std::unique_ptr<AcquisitionState> ownState;
    AcquisitionState* state = nullptr;
    std::unique_ptr<RegistryStore> ownStore;
    RegistryStore* store = nullptr;
    LanguagePack language;
    std::unique_ptr<SoundPlayer> sounds;
    std::unique_ptr<TStartForm> StartForm;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm11> Form11;
};

// The start up to the message loop; null Form1/Form11 when it ended early.
std::unique_ptr<BalanceProgram> StartBalanceTest(BalanceOptions& options);
// The whole program; returns the exit code.
int RunBalanceTest(BalanceOptions options);

} // namespace t6::balance
