#pragma once
// TForm1: the main window. It shows the loaded patient, the patient's newest
// measurements as four tiles and the launch buttons of the measurement
// windows; its creation reads the settings, loads the picture and sound
// lists and starts the device supervision, its destruction writes the
// settings and closes the base station.
#include <QHash>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "core/acquisition/window_protocol.h"
#include "core/actions/main_actions.h"
#include "core/data/tdm1.h"
#include "app/device_station.h"
#include "core/actions/main_logic.h"
#include "core/patients/patient_windows.h"
#include "core/queries/patient_view.h"
#include "platform/media/picture_list.h"

namespace Ui {
class TForm1;
}
class QAction;
class QLabel;
class QFrame;
class QPushButton;

namespace t6 {

struct AcquisitionState;
class LanguagePack;
class RegistryStore;
class SoundPlayer;
class TStartForm;
class ActionMenuBuilder;
class DialogActionWindow;

class TForm1 : public QMainWindow,
               public MainWindowDeviceUi,
               public DataModuleEvents,
               public MainActionsHost,
               public PatientWindowsHost {
    Q_OBJECT
public:
    // Everything the window uses lives longer than the window. programDir
    // holds the picture list, the sound lists, the manual and the external
    // evaluation program.
    TForm1(AcquisitionState& state, TDM1& dm, RegistryStore& store, LanguagePack& language, SoundPlayer& sounds,
           const QString& programDir, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1& ui() { return *ui_; }

    // The creation sequence. Returns false after the message "Display-
    // Auflösung wird nicht unterstützt" when the screen is smaller than
    // 1024 x 768: nothing has been read or opened, and the program ends
    // without writing settings. makeBackend creates the device libraries for
    // the sample-rate setting once the settings are read. Database errors
    // propagate.
    bool FormCreate(const QSize& screen, const std::function<DeviceBackend(int sampleRateIndex)>& makeBackend);
    // Runs once, when the window is first shown: recycler counts, update check.
    void FormShow();
    void FormResize();
    // Once, at program end: writes the settings, frees the streams, closes
    // the base station. Nothing happens when FormCreate did not succeed.
    void FormDestroy();
    // Fills the label tables from the string table.
    void ReloadStrRes();
    // Shows CurrentPatient: name, links, header texts, tiles and scroll bar.
    void Ladepatient() override;

    // Handlers.
    void LMDScrollBar1Scroll(int position);
    void LMDLabel17Click(int tag);       // the four tiles' titles (Tag 1..4)
    void rkGlassButton17Click(int tag);  // the four tiles' delete buttons
    void LMDLabel5Click();               // "Patient schließen"
    void ClosePatientExecute();
    void BeendenExecute();
    void Action11Execute();              // the about box
    void AnleitungExecute();
    void DSVG_AuswertungExecute();
    void SpracheExecute(int tag);

    // Wiring done by the program at start.
    // The splash window doubles as the about box (action Action11).
    void SetStartForm(TStartForm* startForm);
    void SetEvaluationWindow(EvaluationWindowLink* window) { evaluation_ = window; }
    void SetProgramStarter(ProgramStarter starter) { actions_->SetProgramStarter(std::move(starter)); }
    // The base address of the update server (empty: none configured).
    void SetUpdateAddress(const QString& address) { updateAddress_ = address; }

    DeviceStation* Devices() { return devices_.get(); }
    bool Created() const { return created_; }
    // The actions of the menu, the launch buttons and the patient links.
    MainActions& Actions() { return *actions_; }
    ActionMenuBuilder& MenuBuilder() { return *builder_; }
    // The patient windows (created by FormCreate, null before).
    PatientWindows* Patients() { return windows_.get(); }
    // The database filter's on/off state (the check mark of "Filter an/aus").
    bool FilterOn() const override { return actions_->FilterOn(); }
    int ScrollPosition() const;
    // What the window shows for the loaded patient.
    const PatientView& View() const { return view_; }
    QColor TileBackground(int tile) const;  // tile 1..4
    // An action of the window by its name (nullptr when it has none yet).
    QAction* ActionByName(const QString& name) const;
    // The enabled state the device link last gave an action (true when none).
    bool ActionEnabled(const QString& name) const;

    PictureList LMDPNGImageList1;
    SoundPlayer& LMDWaveList1;

    // MainWindowDeviceUi
    void SetActionEnabled(const QString& name, bool enabled) override;
    void SetGroupBoxEnabled(const QString& name, bool enabled) override;
    void StationOpenAttempted(const QString& hardwareText) override;
    void RepaintMainWindow() override;

    // DataModuleEvents
    void SetReorgVisible(bool visible) override;
    void SetDsvgAuswertungVisible(bool visible) override;
    void Reconnected() override;
    std::unique_ptr<ServerWait> ServerWaitBegins() override;

    // MainActionsHost
    QString PatientNameText() const override;
    void ResetCloseLinkColor() override;
    void OeffnePatient() override;
    int NewPatient() override;
    int EditPatient() override;
    void PrintPatient() override;
    bool PrintPatientAvailable() const override;
    void CloseMainWindow() override;
    UpdateCheckContext UpdateContext() const override;
    void LanguageSwitched() override;

    // PatientWindowsHost
    void ShowCurrentPatient() override;
    void SwitchFilterOn() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tile {
        QFrame* panel;
        QLabel* picture;
        QLabel* title;
        QLabel* date;
        QPushButton* remove;
    };
    void SetPictures();
    void InitialLayout();
    void BindLaunchButtons();
    void ApplyView();
    void ApplyTiles(const std::array<TileView, 4>& tiles);
    void ApplyStyle();
    void SetLinkColor(QLabel* link, bool hover);
    // Runs a handler; a database error is shown and ends the handler.
    void Guarded(const std::function<void()>& handler);

    std::unique_ptr<Ui::TForm1> ui_;
    AcquisitionState& st_;
    TDM1& dm_;
    RegistryStore& store_;
    LanguagePack& language_;
    QString programDir_;
    std::unique_ptr<DeviceStation> devices_;
    TStartForm* startForm_ = nullptr;
    EvaluationWindowLink defaultEvaluation_;
    EvaluationWindowLink* evaluation_ = &defaultEvaluation_;
    QString updateAddress_;
    std::unique_ptr<MainActions> actions_;
    std::unique_ptr<ActionMenuBuilder> builder_;
    std::unique_ptr<PatientWindows> windows_;
    std::unique_ptr<DialogActionWindow> aboutBox_;

    std::array<Tile, 4> tiles_{};
    std::array<QColor, 4> tileColors_{};
    QHash<QObject*, std::function<void()>> linkClicks_;
    QHash<QString, bool> actionEnabled_;
    PatientView view_;
    bool created_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    bool scrolling_ = false;
};

}  // namespace t6
