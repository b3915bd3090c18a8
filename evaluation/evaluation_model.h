#pragma once
// The evaluation of a stored measurement without widgets: the row's facts,
// the trials read through the checked record reader, every trial scored by
// a replay on a pipeline state of its own, the thumbnail layout, the
// selection rules and the means. The evaluation window, the result page and
// the progress pictures all read a LoadedMeasurement; none of them writes
// the live acquisition state.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/records.h"
#include "core/records/measurement_record.h"
#include "core/records/plot_scale.h"
#include "core/records/trial_replay.h"

namespace t6 {

struct LabelTables;
class TDM1;

constexpr int kEvaluationMaxTrials = 20;

// The columns of a MESSUNGEN row besides the blobs; an empty optional is NULL.
struct EvaluationRow {
    std::int32_t Counter = 0;
    std::int32_t Patient = 0;
    std::int32_t Typ = 0;
    QDateTime Datum;
    std::optional<std::int32_t> Schmerzen;
    std::optional<std::int32_t> Fehler;
    std::optional<std::int32_t> Pause;
    std::optional<std::int32_t> Geraet;
    std::optional<std::int32_t> Riegeleinstellung;
    QByteArray Daten;
    QByteArray Header;
};

// The device row of GERAET, when there is one.
struct EvaluationDevice {
    QString Name;
    bool Riegel = false; // RIEGEL reads "1"
};

// Reads the current row of the opened dm.Messungen into row, and device
// from dm.Geraete when the row names one (else device stays empty).
// Database errors propagate.
void ReadCurrentMeasurementRow(TDM1& dm, EvaluationRow& row, std::optional<EvaluationDevice>& device);

// The kind whose rules apply to a stored type: 101 is evaluated as 100.
inline std::int32_t EvaluatedType(std::int32_t typ)
{
    return typ == 101 ? 100 : typ;
}

struct LoadedMeasurement {
    EvaluationRow Row;
    std::optional<EvaluationDevice> Device;
    std::int32_t StatisticsType = 0; // Row.Typ with 101 replaced by 100

    // Set when the stored blobs do not fit the record layout: the facts come
    // from the row alone and nothing is replayed.
    bool Damaged = false;
    QString DamageText;

    std::vector<StoredTrial> Trials; // trial k at index k - 1

    // From trial 1's header; they apply to every trial.
    bool HasHeader = false;
    std::uint8_t ChannelMask = 0;
    AxisConfig Axes {};
    std::int32_t Duration = 0; // LoadedDuration, seconds
    std::int32_t Zoom = 1; // LoadedZoom[1], 1..10
    std::int32_t RateHz = 50; // SampleRateHz[0]

    // Per trial k (index k; entry 0 unused): score 0..1000, frequency and
    // coordination factor of its replay; -1 for a trial without data.
    std::array<std::int32_t, kEvaluationMaxTrials + 1> Points {};
    std::array<double, kEvaluationMaxTrials + 1> Frequency {};
    std::array<double, kEvaluationMaxTrials + 1> CoordFactor {};

    int TrialCount() const { return static_cast<int>(Trials.size()); }
    bool Loaded() const { return Row.Counter > 0; }
    // Trial k (1-based) holds sample blocks.
    bool HasData(int k) const { return k >= 1 && k <= TrialCount() && !Trials[std::size_t(k - 1)].Blocks.isEmpty(); }
    std::int32_t ZoomClass() const;
    // Practice trial: trials 1..4 of a cybernetics test of more than 6 trials.
    bool IsPractice(int k) const { return StatisticsType == 103 && TrialCount() > 6 && k >= 1 && k <= 4; }
};

// Reads the row's trials through ReadStoredMeasurement. A refused record
// leaves the measurement with its row's fields, Damaged set and no trials.
// Otherwise trial 1's header gives the axes, duration, zoom and rate, and
// every trial with data is replayed once for its score (base carries the
// program's smoothing and filter settings).
LoadedMeasurement LoadMeasurement(const EvaluationRow& row, const std::optional<EvaluationDevice>& device,
    const PipelineConfig& base, int firstBlock = 0);

// The replay settings of every trial of the measurement: trial 1's axes,
// zoom, rate and sensor mask over base, the kind's rules, and the first
// block to replay (ReplayFirstRecord).
TrialReplaySettings EvaluationReplaySettings(
    const LoadedMeasurement& m, const PipelineConfig& base, int firstBlock = 0);

// The one replay of a stored trial for the evaluation, the result page and
// the progress pictures: trial k (1-based) through the pipeline on a fresh
// state with statistics on channel 0 (when settings ask for them), with the
// axes, zoom, rate and sensor of trial k's own header where it has one;
// onSample draws. Trial numbers outside the measurement replay nothing.
TrialReplay ReplayStoredTrial(
    const LoadedMeasurement& m, int k, const TrialReplaySettings& settings, const ReplaySampleCallback& onSample = {});

// --- Thumbnail layout --------------------------------------------------------

struct ThumbnailLayout {
    bool LeftColumn = false;
    bool RightColumn = false;
    bool TrialLine = false;
    // Heights of Vorschau1..20 (index 1..20) and of Vorschau21, 23, .., 39
    // (index 21..39, odd only).
    std::array<int, 40> Heights {};
    int LeftSpacer = 0; // Panel14, between Vorschau5 and Vorschau6
    int RightSpacer = 0; // Panel7, after Vorschau23
};
constexpr int kThumbnailHeight = 67;
constexpr int kThumbnailSpacer = 41;
ThumbnailLayout LayoutThumbnails(std::int32_t statisticsType, int trialCount);

// --- Selection and means -----------------------------------------------------

struct TrialSelection {
    std::array<bool, kEvaluationMaxTrials + 1> Selected {}; // 1..20
    int SelectedTrial = 1; // the trial last clicked
    bool ShiftSelection = false;

    // Trial 1 alone (after a load).
    void Reset();
    // A click on thumbnail `trial`: a plain click selects it alone; a Shift
    // click adds or removes it, but never removes the last selected trial.
    void Click(int trial, bool shift, int trialCount);
    int Count(int trialCount) const;
};

// A mean over no counted trial is empty (shown as a dash).
struct EvaluationMeans {
    std::optional<int> Selected, Overall, Right, Left;
};
// Round(sum / count / 10) over the trials with data: overall without the
// practice trials, right the odd and left the even trials without them,
// selected every selected trial.
EvaluationMeans ComputeMeans(const LoadedMeasurement& m, const TrialSelection& selection);
// Round(sum / count / 10), empty when count is 0.
std::optional<int> MeanPercent(std::int64_t sum, int count);

// The trial line above the large chart.
struct TrialLine {
    QString Trial; // "Teilmessung %d" or "Mehrere Messdurchgänge ausgewählt"
    QString Score; // "| Stabilität: %d%%", "| ungültig" or empty
};
TrialLine MakeTrialLine(const LoadedMeasurement& m, const TrialSelection& selection);

// "%d%%" or a dash for an empty mean.
QString PercentText(const std::optional<int>& percent);

// --- Facts panel -------------------------------------------------------------

struct EvaluationFacts {
    QString Date; // DATUM in the user's locale
    QString Pain; // "Schmerzen nach NRS: %d" or "... k.A."
    bool DeviceRow = false;
    QString Device; // "Gerät: %s"
    bool LatchRow = false;
    QString Latch; // the LatchNames entry
    QString Procedure; // "Einzelmessung", "%d Messdurchgänge", "StavoKybernetikTest"
    bool DurationRow = true;
    QString Duration; // "%ds"
    // The recorded length of trials that ended early, after Duration:
    // " (aufgezeichnet: 4,5s)"; empty for full trials.
    QString Recorded;
    bool PauseRow = false;
    QString Pause; // "%ds"
    QString Zoom; // ZoomNames by zoom class
    bool SelectedRow = false;
    bool SideRows = false;
    QString OverallCaption; // "Stabilität:" or "Stabilität gesamt:"
    bool ErrorsRow = false;
    QString Errors; // "%d Fehler"
};
EvaluationFacts MakeFacts(const LoadedMeasurement& m, const LabelTables& labels);

// The progress link's text: "Messungen", a line break, "von " and the
// patient's name, a line break, "im zeitlichen Verlauf".
QString ProgressLinkText(const QString& patientName);

// --- Chart numbers -----------------------------------------------------------

// Quadrant shares of the corner labels: QuadrantShares of the live plots
// (they add up to 100, none is negative, 25 each when nothing was counted).

// The time-scale bar of the time chart: k tenths of a second, len pixels.
struct ChartTimeBar {
    int Tenths = 0;
    int Length = 0;
    QString Label; // "%.1f sec" below 1 s, else "%d sec"
};
// Empty for a duration or width of 0 or less.
std::optional<ChartTimeBar> MakeTimeBar(int width, int durationSec);

// Scale value c (g at half the drawing size) of a kind at a zoom level.
double ChartScale(std::int32_t statisticsType, int zoom);

// Pen colour of trial k (1..20).
QColor TrialColor(int k);

} // namespace t6
