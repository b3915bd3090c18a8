#pragma once
// The start and end of tremora6 as one sequence that tests can run in the
// process: locale, language pack with its kept choice, splash window and
// its pause, data module, main window; and the shut-down after the message
// loop.
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/actions/window_registry.h"
#include "core/data/tdm1.h"
#include "core/dialogs/tform13.h"
#include "core/dialogs/tform4.h"
#include "core/actions/main_logic.h"
#include "core/transfer/texportform.h"
#include "core/picker/tform6.h"
#include "app/tform1.h"
#include "app/sensor_settings_window.h"
#include "app/tstartform.h"
#include "measure/platform/measurement_window.h"
#include "measure/platform/tform5.h"
#include "measure/platform/tform9.h"
#include "measure/platform/tformstavo.h"
#include "measure/platform/tform11.h"
#include "measure/platform/tssmform.h"
#include "measure/seat/coordination_window.h"
#include "measure/seat/seat_window.h"
#include "measure/seat/tacho_window.h"
#include "measure/seat/time_course_window.h"
#include "measure/seat/two_sensor_window.h"
#include "platform/i18n/language_pack.h"
#include "platform/media/sound_player.h"

namespace t6 {

struct AcquisitionState;
class RegistryStore;
class ReportWindows;
class EvaluationWindows;
class ProgressWindows;
class TDruckForm;
struct BackupWindows;

struct StartOptions {
    // Data root of the database folder; empty: TREMORA_DATA_ROOT or the
    // user's data folder.
    QString dataRoot;
    // The private temporary folder; empty: the default below the user's
    // temporary directory.
    QString tempDir;
    // Folder of the pictures, sounds, translations, manual and external
    // evaluation; empty: the program's own folder.
    QString programDir;
    // The settings store; null: the program's store (TREMORA_CONFIG_DIR).
    RegistryStore* store = nullptr;
    // The state; null: the program's one (State()).
    AcquisitionState* state = nullptr;
    // The screen to check; unset: the primary screen.
    std::optional<QSize> screenSize;
    // The pause after the splash is shown (2000 ms).
    int splashPauseMs = 2000;
    std::function<void(int)> pause;  // empty: a blocking pause
    // The sound list's player; null: the QSoundEffect player.
    std::unique_ptr<SoundPlayer> sounds;
    // Creates the device libraries for the sample-rate setting; empty: the
    // backend of TREMORA_DEVICES or the "devices" setting (default: the
    // maker's libraries beside the program, else the live simulator).
    std::function<DeviceBackend(int sampleRateIndex)> makeBackend;
    // Starts the external evaluation; empty: t6::StartProgram.
    ProgramStarter starter;
    // Show the windows (tests may leave them hidden).
    bool show = true;
    // RunTremora installs the message boxes as the handler of t6::ShowMessage
    // (tests answer through their own handler instead).
    bool messageBoxes = true;

    // Called by RunTremora once the program runs, right before its message
    // loop (tests drive the running program from there).
    std::function<void(class Tremora&)> running;
};

// The exit code of a program that ended because the connection to its
// database server broke.
constexpr int kExitConnectionLost = 3;

// Ended: an end signal (SIGTERM, SIGINT, SIGHUP) came during the start,
// which stopped before the next step.
enum class StartResult { Running, DatabaseFailed, ScreenUnsupported, Ended };

// Everything created at start, destroyed at exit in reverse order.
class Tremora {
public:
    ~Tremora();
    AcquisitionState* state = nullptr;
    RegistryStore* store = nullptr;
    std::unique_ptr<RegistryStore> ownStore;
    LanguagePack language;
    std::unique_ptr<SoundPlayer> sounds;
    std::unique_ptr<TStartForm> StartForm;
    std::unique_ptr<TDM1> DM1;
    std::unique_ptr<TForm1> Form1;
    // The windows after the main window, in their creation order.
    std::unique_ptr<TForm4> Form4;  // practice details
    std::unique_ptr<TForm6> Form6;  // measurement picker
    std::unique_ptr<SensorSettingsWindow> SensorSettings;
    // What the measurement windows use of the main window. The windows keep
    // copies of it.
    MeasurementServices services;
    // The measurement windows' short pauses; empty: BlockingPause. Asked at
    // each pause, so that it may be set after the windows are made.
    std::function<void(int)> measurementPause;
    std::unique_ptr<TForm5> Form5;  // the platform's XY measurement
    std::unique_ptr<TSSMForm> SSMForm;  // the stance/step measurement
    std::unique_ptr<TForm11> Form11;    // the cybernetics test
    std::unique_ptr<TForm9> Form9;  // the XtYt window (hidden action)
    std::unique_ptr<TFormStavo4> FormStavo4;  // the four-plot window (hidden action)
    std::unique_ptr<TFormStavo2> FormStavo2;  // the two-plot window (hidden action)
    // The seat and trainer windows (types 150, 152, 153 and 120).
    SeatServices seatServices;
    std::vector<std::unique_ptr<SeatWindow>> SeatWindows;
    // The coordination check: its start dialog and the check window.
    std::unique_ptr<TKoord_Auswahl_Form> KoordAuswahl;
    std::unique_ptr<TForm12> Form12;
    std::unique_ptr<TForm13> Form13;  // autostart threshold
    std::unique_ptr<TExportForm> ExportForm;  // raw CSV export
    // The report pages and the report header settings.
    std::unique_ptr<ReportWindows> Reports;
    // The progress picker and progress window (the evaluation's progress link).
    std::unique_ptr<ProgressWindows> Progress;
    // The evaluation window and the test result page.
    std::unique_ptr<EvaluationWindows> Evaluation;
    // The print dialog ("Drucken").
    std::unique_ptr<TDruckForm> DruckForm;
    // Backup and restore, exchange export and import.
    std::unique_ptr<BackupWindows> Backup;
    // The entries of the action registry for the windows above.
    std::vector<std::unique_ptr<ActionWindow>> actionWindows;

    // Shut-down: the main window's destruction work (settings written,
    // streams freed, base station closed). Runs once.
    void Shutdown();
};

// Runs the start sequence. On failure *result says why (the message has
// been shown) and the returned object holds what was created so far; the
// settings have not been written and Shutdown does nothing.
std::unique_ptr<Tremora> StartTremora(StartOptions options, StartResult* result);

// The whole program: start, message loop, shut-down. Returns the exit code.
// SIGTERM, SIGINT and SIGHUP end it like closing the main window, without
// asking anything; so does the loss of the display. A signal during the
// start cuts the splash window's pause short and stops the start before its
// next step (exit code 0).
int RunTremora(StartOptions options);

// Shuts the embedded database engine of the process down; main() calls it
// after RunTremora, once the database is closed, so that the engine's
// threads end and its lock is released before the application object and
// the libraries go. An engine that cannot be shut down (it waits for a
// thread it could not start) would hold the process at its exit: the
// process then ends here, with exitCode, once the output is written.
void ShutdownDatabaseEngine(int exitCode = 0);

// The program's names for the settings store ("tremora6" of "Kessmar") and
// the user's locale as the default, before anything reads numbers or dates.
// main() calls it right after creating the application object.
void NameTremoraProgram();

}  // namespace t6
