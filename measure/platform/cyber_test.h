#pragma once
// The cybernetics test (type 103) without widgets: 20 one-leg trials, slot
// 2k-1 the k-th right trial and slot 2k the k-th left trial, separated by
// 10-second pauses. Trials 1..4 alternate right, left, right, left; then the
// side is drawn at random until one side has its ten trials. Every finished
// trial is scored again from its stored blocks (ReCalcStat); the scores of
// the third to tenth trial of each side give the side means and the overall
// mean. The finished trial of slot s lies in DataStreams[s] and
// HeaderStreams[s] of the shared state, slot 0 receives the live trial.
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/acquisition/pipeline.h"
#include "core/records/acquisition_state.h"
#include "core/records/measurement_row.h"

namespace t6 {

class Kabrix;
class Sendrix;

constexpr int kCyberSlots = 20;
constexpr int kCyberTrialsPerSide = 10;
constexpr int kCyberTrialSec = 10;
constexpr int kCyberZoom = 4;
constexpr int kCyberPauseSec = 10;
constexpr int kCyberDebounceId = 14;
// Sounds of the main window's sound list beyond the shared ones.
constexpr int kSoundNextRight = 3;
constexpr int kSoundNextLeft = 4;

inline bool IsRightSlot(int slot)
{
    return slot % 2 != 0;
}

// The rescoring of one trial from its stored blocks, on a pipeline state of
// its own: filter windows and statistics start fresh, every smoothed sample
// is fed to the statistics of channel 0 whatever sensor recorded it. The
// balance-test program scores its trials with the same function.
struct ReCalcSettings {
    PipelineConfig Pipeline; // axes (SensorMap[0]), smoothing, filter, zoom, rate
    std::uint8_t ChannelMask = 1; // AcquireChannelMask[0]: its lowest bit is the smoothing channel
};
// The score 0..1000 (1000 for a stream without samples).
int ReCalcStat(QByteArrayView blocks, const ReCalcSettings& settings);
// The settings of the live trial of the shared state (its axes, mask, the
// fixed zoom 4, the trial's rate).
ReCalcSettings LiveReCalcSettings(const AcquisitionState& st);

// Means of the side score lists: only entries 2..9 (third to tenth trial).
struct CyberMeans {
    int Right = 0;
    int Left = 0;
    int Overall = 0;
};
// After every finished trial from the fifth on, R and L the side counts
// including the trial just finished; the divisions truncate.
CyberMeans RunningCyberMeans(const std::array<int, 10>& right, const std::array<int, 10>& left, int r, int l);
// After the 20th trial, rounded half to even.
CyberMeans FinalCyberMeans(const std::array<int, 10>& right, const std::array<int, 10>& left);

enum class CyberPhase { Idle, Pause, Armed, Measuring, Complete };

// What a pause second asks of the window.
struct CyberPauseSecond {
    int Sound = 0; // 3 or 4: announce the next side; 0 none
    bool StartTrial = false; // the pause is over
    // A window is open above the test, or was closed within this second:
    // the pause stands at its full length.
    bool Waits = false;
};

// What the end of a trial decided.
enum class CyberTrialEnd {
    Discarded, // "Fehler" during the trial: the same slot after a new pause
    NoData, // nothing stored (time-out before the threshold): the same slot again
    // Ended before its ten seconds (the data stopped, the device's software
    // stalled, the device was lost): not scored, the same slot again after
    // a new pause, so that every kept trial holds its ten seconds.
    EndedEarly,
    Next, // scored; the pause before the next trial begins
    Complete, // the 20th trial: the test is complete
};

enum class CyberFehler {
    Ignored,
    DiscardRunning, // the window ends the recording trial (EndTrial gives Discarded)
    TakenBack, // the last finished trial was taken back; the pause restarts
};

class CyberTest {
public:
    // A uniformly distributed integer 0..9; the default draws from a
    // generator reseeded at every Reseed().
    using Draw = std::function<int()>;
    explicit CyberTest(AcquisitionState& state, Draw draw = {});

    bool TestRunning = false;
    bool TestPauseActive = false;
    int PauseCountdown = 0;
    // The pause waited behind a window: the second in which that window was
    // closed is not counted, so that the pause's ten seconds are whole ones.
    bool PauseHeld = false;
    bool AnnouncePending = false;
    int TestErrorCount = 0;
    bool TrialDiscarded = true;
    bool TestComplete = false;
    bool Recording = false; // a trial records (Timer1 on)
    int RightTrialCount = 0;
    int LeftTrialCount = 0;
    std::array<int, 10> RightScores {};
    std::array<int, 10> LeftScores {};
    int RightScoreCount = 0;
    int LeftScoreCount = 0;
    int PreviousTrialIndex = 1;
    int SelectedTrial = 1;
    // The means shown, empty after a reset.
    std::optional<CyberMeans> Means;

    CyberPhase Phase() const;

    // Opening of the window: idle, slot 1 next, every slot empty with score
    // 1000, no error, nothing to take back.
    void Open();
    // "Start" while idle: a new test, the pause before slot 1.
    void Start();
    // One supervision second while a pause counts. While a window is open
    // above the test (a box, the patient picker, the wait for the database
    // server) the test waits: the pause stands at its full ten seconds,
    // nothing is announced and no stance starts. The second in which the
    // window closes is not counted either, so the pause counts ten whole
    // seconds from the answer on.
    CyberPauseSecond PauseSecond(bool windowOpen = false);
    // The supervision seconds left until the next stance starts.
    int PauseSecondsLeft() const { return TestPauseActive ? PauseCountdown + (PauseHeld ? 1 : 0) : 0; }
    // The run state of a trial start (the device is started by the window):
    // armed, counters, the live slot emptied, channel mask and axes taken.
    void StartTrial(std::uint32_t now);
    // A sample left the threshold: the trial's ten seconds count from here.
    void ThresholdCrossed();
    // The trial holds its ten seconds of samples.
    bool TrialFull() const;
    // A trial that ended now would be measured again: it records and has
    // not held its ten seconds (EndTrial gives NoData or EndedEarly, unless
    // "Fehler" discards it).
    bool EndsShort() const { return Recording && !TrialFull(); }
    // The seconds that the last trial ending early had recorded.
    double ShortTrialSeconds = 0;
    // The trial has had no data for 2000 ms while nothing could be read (no
    // station online and no active module): the acquisition's own time-out
    // never fires then.
    bool SourceLost(bool haveSource, std::uint32_t now) const;
    // The trial end (the device is already stopped).
    CyberTrialEnd EndTrial();
    // "Fehler".
    CyberFehler Fehler();
    // "Stop" while running: the test is abandoned.
    void Stop();
    // "Neu" after a complete test (the store question already answered).
    void Reset();
    // Reseeds the default generator from the clock (every press of the series button).
    void Reseed();

    // "rechts: %d/10 | links: %d/10 | Fehler: %d" with the given counts.
    QString Fortschritt(int r, int l) const;
    QString Fortschritt() const { return Fortschritt(RightTrialCount, LeftTrialCount); }
    int FinishedTrials() const;

    // DATEN: count 20, then slots 1..20 with their lengths; HEADER: slots 1..20.
    TrialBlobs Blobs() const;
    MeasurementRow Row(std::int32_t painScale, std::int32_t latchIndex, const QDateTime& now) const;
    QByteArray NewHeader() const;

private:
    void BeginPause();
    void ClearSlots();
    void ChooseNext();
    int DrawSide();

    AcquisitionState& st_;
    Draw draw_;
    std::uint32_t seed_ = 1;
    bool takeBack_ = false; // the pause follows a finished trial that can be taken back
};

// Device handling of the test: the USB base station while it is online,
// otherwise the radio modules of the cybernetics kind ('D').
bool IsCyberModule(const TSendrixDEV& d);
// Opening: online kind-'D' modules become active and get both channel
// set-ups; the others lose Active.
void ActivateCyberModules(AcquisitionState& st, Sendrix& sendrix);
// The supervision tick on the radio path: an online kind-'D' module without
// Active gets it back (and its channel set-up); returns the modules counted.
int SuperviseCyberModules(AcquisitionState& st, Sendrix& sendrix);
// The sensor choice on the radio path: only the k-th online kind-'D' module
// (k = 1..4) stays active until the next supervision tick.
void ChooseCyberModule(AcquisitionState& st, int k);
// Closing: every kind-'D' module loses Active, so later radio windows do
// not read them.
void ReleaseCyberModules(AcquisitionState& st);
void StartCyberDevices(const AcquisitionState& st, Kabrix& station, Sendrix& sendrix);
void StopCyberDevices(const AcquisitionState& st, Kabrix& station, Sendrix& sendrix);
// Whether an acquisition tick reads anything: the station online, or an active module.
bool CyberHasSource(const AcquisitionState& st);
// The radio path is taken when a test-kind module is present and the station is not online.
inline bool CyberRadioPath(const AcquisitionState& st)
{
    return st.CyberTestDevicePresent && !st.DEVOnline;
}

} // namespace t6
