#pragma once
// The skeleton every live platform window shares, without widgets: the
// services of the main window a window uses, the bookkeeping of a run
// (trials, pauses, repeats, autostart), the coordination countdown and the
// save of a finished run. The windows keep only their controls and drawing.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "core/records/acquisition_state.h"
#include "core/records/measurement_row.h"
#include "core/records/measurement_row_tdm1.h"

namespace t6 {

class Kabrix;
class PictureList;
class Sendrix;
class RegistryStore;
class SoundPlayer;
class TDM1;

// What a measurement window uses of the main window. The program fills it
// once at start; every member must outlive the windows.
struct MeasurementServices {
    AcquisitionState* State = nullptr;
    QTimer* Timer1 = nullptr;          // acquisition, 50 ms: a trial records exactly while it runs
    QTimer* Timer2 = nullptr;          // supervision, 1000 ms
    QTimer* EntprellTimer = nullptr;   // the Start buttons' 500 ms debounce
    Kabrix* Station = nullptr;         // the USB base station
    Sendrix* Radio = nullptr;          // the radio modules (the cybernetics test's radio path)
    RegistryStore* Registry = nullptr; // ProgramKey: the windows' axis values
    TDM1* Data = nullptr;              // DM1
    const PictureList* Pictures = nullptr;  // LMDPNGImageList1
    SoundPlayer* Sounds = nullptr;          // LMDWaveList1
    // The main window's action OeffnePatient (patient picker).
    std::function<void()> OeffnePatient;
    // The caption of the main window's Patientname label.
    std::function<QString()> Patientname;
    // After a saved row: the main window's FillMessHeader and Ladepatient.
    std::function<void()> AfterSave;
    // The sensor settings dialog (TSensorSettings), its four device combos
    // holding deviceName; it edits State->SensorConfig.
    std::function<void(const QString& deviceName)> OpenSensorSettings;
    // The same dialog with the given plot places in its four place lists
    // (the multi-plot windows: item i puts the sensor into plot i + 1).
    std::function<void(const QStringList& places)> OpenSensorPlaces;
    // The measurement picker (TForm6) with Tag 0 over the loaded patient's
    // measurements of State->MeasurementType, shown modally; afterwards
    // State->SelectedMeasurement holds the chosen COUNTER or 0.
    std::function<void()> ChooseMeasurement;
    // The short blocking pauses (100, 500, 1000 ms); BlockingPause when unset.
    std::function<void(int milliseconds)> Pause;
    // The main window's action DSVG_Auswertung: starts the external
    // stance/step evaluation with State->ExternalEvalParams.
    std::function<void()> DSVG_Auswertung;
    // Whether the external evaluation program lies beside the program.
    std::function<bool()> DsvgProgramPresent;

    // Prints the stored row COUNTER `counter` of patient `patient` through the
    // test result page and opens it; returns the file (empty after a message).
    std::function<QString(std::int32_t patient, std::int32_t counter)> PrintResultPage;

    void PauseFor(int milliseconds) const;

    // A trial records exactly while the acquisition timer runs.
    bool Recording() const;
    // The Start buttons' debounce: the tick that ends it enables the Start
    // button of window `target` again. The window disables its button itself.
    void Debounce(int target) const;
    // The opening of a window: with the station online, its options (the
    // program's sample rate) and the half-second it needs to take them.
    void PrepareStation() const;
    // A trial's start on the station: supervision off, the short pause, the
    // station measuring. The window switches the acquisition timer on when
    // its display is ready.
    void StartStation() const;
    // The acquisition timer on: the trial records from here.
    void AcquisitionOn() const;
    // The acquisition off and the supervision on again.
    void SuperviseOnly() const;
    // A trial's end on the station: the station stopped, then SuperviseOnly.
    void StopStation() const;
};

// Sounds of the main window's sound list.
constexpr int kSoundTrialStart = 1;
constexpr int kSoundTrialEnd = 2;
constexpr int kSoundRunEnd = 5;

enum class RunMode { Single = 0, Series = 1, Continuous = 2 };

// How a stopped trial ends.
enum class StopOutcome {
    RunComplete,  // the run is finished: save or discard
    NextTrial,    // a series goes on after a pause
    Repeated,     // "Fehler" while recording: the same trial again after a pause
    NoData,       // nothing arrived and no trial was kept: the run ends without a result
    NoDataEndsSeries,  // nothing arrived in a later trial of a series: the series ends
                       // with the trials kept so far, which can be saved
};

// The bookkeeping of one window's runs on the shared state: trial k of a run
// is kept in DataStreams[k] and HeaderStreams[k], with its score, frequency
// and coordination factor in TrialPoints[k] and the like.
class PlatformTrialRun {
public:
    explicit PlatformTrialRun(AcquisitionState& state) : st_(state) {}

    // Run settings, as the window's controls give them.
    RunMode Mode = RunMode::Single;
    int TrialCount = 2;  // trials of a series, 2..20
    int PauseSec = 1;

    bool RunActive = false;           // a run started with Start or Autostart is under way
    bool PauseActive = false;         // the pause between two trials counts down
    bool RepeatPending = false;
    bool AutostartRequested = false;  // the run was started with Autostart
    bool Recording = false;           // a trial records (between StartTrial and StopTrial)
    int RepeatCount = 0;              // "Fehler" presses of the run (FEHLER)
    int PauseSecondsLeft = 0;
    int SelectedPreview = 1;
    bool Complete = false;            // the run is complete and not yet saved or discarded

    // Opening of the window: nothing armed, trial 1 selected, every trial's
    // score 1000.
    void Open();
    // A new run (Start or Autostart pressed while idle): slots 1..20 emptied.
    void BeginRun(bool autostart);
    // The run state of a trial start: armed when the run was started with
    // Autostart, counters, a fresh pipeline (the trial is scored like a
    // replay of its stored blocks), the live slot with the trial header, the
    // trial's zoom as the scoring zoom, the sensor and axes of the trial.
    void StartTrial(std::int32_t durationSec, int zoomLevel);
    // The run state of a trial stop (the device is already stopped): keeps
    // the finished trial unless a repeat is pending or nothing arrived, and
    // decides what follows.
    StopOutcome StopTrial();
    // The trial's measuring time is full (SampleCounter >= duration x rate).
    bool TrialFull(int durationSec) const;
    // Continuous mode: a new round of the same recording.
    void ContinuousRound(bool saveContinuous, bool statisticsContinuous);
    // One supervision second of a pause; true when the pause is over and the
    // next trial is to start.
    bool PauseSecond();
    // "Fehler": acted on only in a series while a trial records or a pause
    // counts down. StopTrial: the window stops the recording trial (the
    // repeat branch follows); RestartPause: the pause started again before
    // the trial that was kept last, which is dropped.
    enum class RepeatAction { Ignored, StopTrial, RestartPause };
    RepeatAction Repeat();
    // The Start/Stop button during a run: the running trial is dropped.
    void Abort();
    // "Verwerfen" and the end of a save: everything back to idle.
    void Discard();

    // Trials kept in slots 1..N of a complete run.
    int KeptTrials() const;
    // Stability of trial k in percent; overall stability of trials 1..k.
    int TrialStability(int k) const;
    int SeriesStability(int k) const;
    // Channel of the selected sensor (round(log2(ActiveChannels))).
    int Channel() const;

private:
    void WriteHeader(std::int32_t durationSec);

    AcquisitionState& st_;
    int trialZoom_ = 1;
    bool pauseAfterKept_ = false;  // the pause follows a kept trial (not a dropped one)
};

// The 3-2-1 countdown of the coordination check: -3 at the start, one step a
// second; at 0 a trial starts when Start is enabled, else it keeps counting.
struct CoordinationCountdown {
    bool Running = false;
    int Value = -3;
    void Start()
    {
        Running = true;
        Value = -3;
    }
    // One second; true when a trial is to start now (and the countdown ends).
    bool Tick(bool startEnabled)
    {
        if (!Running)
            return false;
        ++Value;
        if (Value == 0 && startEnabled) {
            Running = false;
            return true;
        }
        return false;
    }
    void Stop() { Running = false; }
};

// The device name of the window's device box: unset when the box is empty.
inline std::optional<QString> DeviceNameOf(const QString& boxText)
{
    return boxText.isEmpty() ? std::optional<QString>() : std::optional<QString>(boxText);
}

}  // namespace t6
