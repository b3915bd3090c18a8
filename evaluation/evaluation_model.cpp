/*
 * Turns a stored measurement row into a LoadedMeasurement that the evaluation views read, and
 * derives their display values from it. LoadMeasurement reads the blobs, takes trial 1's header as
 * the common settings and replays each trial that has data once for its score, frequency and
 * coordination factor. ReplayStoredTrial does those replays and any later one, swapping in a
 * trial's own header settings where it has them. The thumbnail layout, the selection clicks, the
 * means, the trial line, the facts panel and the chart numbers are then pure functions over that
 * measurement and a TrialSelection. ReadCurrentMeasurementRow fills the row from the open datasets
 * beforehand.
 */
#include "evaluation/evaluation_model.h"

#include <algorithm>

#include "core/data/tdm1.h"
#include "core/records/label_tables.h"
#include "core/records/recorded_length.h"
#include "core/records/type_codes.h"
#include "evaluation/evaluation_text.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

namespace t6 {

std::int32_t LoadedMeasurement::ZoomClass() const
{
    // An out-of-range stored zoom is clamped to 1..10 so the table lookup stays in bounds.
    const int z = std::clamp<int>(Zoom, 1, 10);
    return ZoomClassTable[std::size_t(z)];
}

TrialReplaySettings EvaluationReplaySettings(const LoadedMeasurement& m, const PipelineConfig& base, int firstBlock)
{
    TrialReplaySettings s;
    s.Pipeline = base;
    s.Pipeline.StatisticsType = m.StatisticsType;
    s.Pipeline.SensorMap[0] = m.Axes;
    s.Pipeline.Zoom = std::clamp<int>(m.Zoom, 1, 10);
    // A header rate of 0 or less falls back to 50 Hz, and a negative first block counts as block
    // 0.
    s.Pipeline.SampleRateHz = m.RateHz > 0 ? m.RateHz : 50;
    s.ChannelMask = m.ChannelMask;
    s.FirstBlock = std::max(firstBlock, 0);
    s.CountQuadrants = true;
    s.RunStatistics = true;
    return s;
}

TrialReplay ReplayStoredTrial(
    const LoadedMeasurement& m, int k, const TrialReplaySettings& settings, const ReplaySampleCallback& onSample)
{
    // Out-of-range trial numbers replay an empty block view, and the sample callback is not
    // passed.
    if (k < 1 || k > m.TrialCount())
        return ReplayTrial(QByteArrayView(), settings);
    const StoredTrial& trial = m.Trials[std::size_t(k - 1)];
    // A trial without its own header is replayed with the shared settings unchanged.
    if (!trial.Header)
        return ReplayTrial(QByteArrayView(trial.Blocks), settings, onSample);
    // A trial is scored with the axes, zoom, rate and sensor it was taken
    // with, as the measurement window scored it (a series may change the
    // zoom between trials); the pictures keep trial 1's scale.
    TrialReplaySettings own = settings;
    own.Pipeline.SensorMap[0] = trial.Header->Axes;
    own.Pipeline.Zoom = trial.Header->Zoom;
    own.Pipeline.SampleRateHz = trial.Header->SampleRateHz();
    own.ChannelMask = trial.Header->SensorMask;
    return ReplayTrial(QByteArrayView(trial.Blocks), own, onSample);
}

LoadedMeasurement LoadMeasurement(
    const EvaluationRow& row, const std::optional<EvaluationDevice>& device, const PipelineConfig& base, int firstBlock)
{
    LoadedMeasurement m;
    m.Row = row;
    m.Device = device;
    m.StatisticsType = EvaluatedType(row.Typ);
    // -1 marks a trial without a score; ComputeMeans and MakeTrialLine skip entries below 0, so
    // trials skipped below keep it.
    m.Points.fill(-1);
    m.Frequency.fill(-1.0);
    m.CoordFactor.fill(-1.0);

    StoredMeasurementResult read = ReadStoredMeasurement(row.Typ, row.Daten, row.Header);
    // The coordination check is marked damaged even when its record reads, so it gets the fixed
    // text instead of a reader error and no trials.
    if (!read.ok() || row.Typ == TypeKoordinationCheck) {
        m.Damaged = true;
        m.DamageText = read.ok()
            ? EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Diese Messart kann nicht ausgewertet werden."))
            : read.Error;
        return m;
    }
    m.Trials = std::move(read.Measurement->Trials);
    // Only trial 1's header fills the common fields; without one they keep their struct defaults
    // (zoom 1, 50 Hz).
    if (!m.Trials.empty() && m.Trials.front().Header) {
        const TrialHeader& h = *m.Trials.front().Header;
        m.HasHeader = true;
        m.ChannelMask = h.SensorMask;
        m.Axes = h.Axes;
        m.Duration = h.DurationSec;
        m.Zoom = h.Zoom;
        m.RateHz = h.SampleRateHz();
    }
    const TrialReplaySettings settings = EvaluationReplaySettings(m, base, firstBlock);
    // Scores are stored at index k, matching the 1-based trial numbers; entry 0 stays -1.
    for (int k = 1; k <= m.TrialCount(); ++k) {
        if (!m.HasData(k))
            continue;
        const TrialReplay r = ReplayStoredTrial(m, k, settings);
        // Only statistics channel 0 is read, the channel the replay settings map the measurement's
        // axes to.
        const TStat& stat = r.State.Stats[0];
        m.Points[std::size_t(k)] = stat.Punkte.Punkte;
        m.Frequency[std::size_t(k)] = stat.Frequenz;
        m.CoordFactor[std::size_t(k)] = stat.Koordinationsfaktor;
    }
    return m;
}

// --- Thumbnail layout --------------------------------------------------------

ThumbnailLayout LayoutThumbnails(std::int32_t statisticsType, int n)
{
    ThumbnailLayout l;
    // Zero or one trial leaves every flag false and every height 0, so no thumbnail column is
    // shown.
    if (n <= 1)
        return l;
    n = std::min(n, kEvaluationMaxTrials);
    l.LeftColumn = true;
    l.TrialLine = true;
    if (statisticsType == TypeStavolinSKT) {
        l.RightColumn = true;
        // Even trials use heights 2..20 and odd trials move to 21 and up: trial 1 goes to 21,
        // trial 3 to 23, trial 19 to 39.
        for (int k = 1; k <= n; ++k)
            l.Heights[std::size_t(k % 2 == 0 ? k : k + 20)] = kThumbnailHeight;
        if (n >= 5)
            l.RightSpacer = kThumbnailSpacer;
        if (n >= 6)
            l.LeftSpacer = kThumbnailSpacer;
    } else {
        for (int k = 1; k <= n; ++k)
            l.Heights[std::size_t(k)] = kThumbnailHeight;
    }
    return l;
}

// --- Selection and means -----------------------------------------------------

void TrialSelection::Reset()
{
    // Clears all flags first, so after a load only trial 1 is selected.
    Selected.fill(false);
    Selected[1] = true;
    SelectedTrial = 1;
}

int TrialSelection::Count(int trialCount) const
{
    int c = 0;
    // The count stops at trialCount, so flags set past the measurement's last trial are not
    // counted.
    for (int k = 1; k <= std::min(trialCount, kEvaluationMaxTrials); ++k)
        c += Selected[std::size_t(k)] ? 1 : 0;
    return c;
}

void TrialSelection::Click(int trial, bool shift, int trialCount)
{
    if (trial < 1 || trial > kEvaluationMaxTrials)
        return;
    // The count is taken before the plain-click clear below, so c describes the selection as it
    // was before this click.
    const int c = Count(trialCount);
    SelectedTrial = trial;
    ShiftSelection = shift;
    if (!shift)
        Selected.fill(false);
    bool& flag = Selected[std::size_t(trial)];
    // Shift with c > 1 toggles the trial, and with c = 1 it only adds an unselected one, so the
    // sole selection is never removed. A plain click has just cleared everything, so toggling sets
    // the flag.
    if (c > 1 || (c == 1 && !flag) || !shift)
        flag = !flag;
    // A plain click always leaves the clicked trial selected alone; c = 0
    // (nothing selected yet) selects it too.
    if (!shift || c == 0)
        flag = true;
}

std::optional<int> MeanPercent(std::int64_t sum, int count)
{
    if (count <= 0)
        return std::nullopt;
    // Points run 0..1000, so dividing by 10 gives a percent; for example sum 1745 over 2 trials
    // gives 87.25, rounded by RoundEven to 87.
    return RoundEven(double(sum) / count / 10.0);
}

EvaluationMeans ComputeMeans(const LoadedMeasurement& m, const TrialSelection& selection)
{
    std::int64_t sumAll = 0, sumRight = 0, sumLeft = 0, sumSel = 0;
    int nAll = 0, nRight = 0, nLeft = 0, nSel = 0;
    for (int k = 1; k <= std::min(m.TrialCount(), kEvaluationMaxTrials); ++k) {
        const int p = m.Points[std::size_t(k)];
        if (p < 0)
            continue;
        // Selected trials count even when they are practice trials; the overall and side means
        // leave those out.
        if (selection.Selected[std::size_t(k)]) {
            sumSel += p;
            ++nSel;
        }
        if (m.IsPractice(k))
            continue;
        sumAll += p;
        ++nAll;
        // Odd trials count to the right mean and even ones to the left; for example, scores of 800
        // for trial 1 and 600 for trial 3 give Right 70.
        if (k % 2 == 1) {
            sumRight += p;
            ++nRight;
        } else {
            sumLeft += p;
            ++nLeft;
        }
    }
    return EvaluationMeans { MeanPercent(sumSel, nSel), MeanPercent(sumAll, nAll), MeanPercent(sumRight, nRight),
        MeanPercent(sumLeft, nLeft) };
}

TrialLine MakeTrialLine(const LoadedMeasurement& m, const TrialSelection& selection)
{
    int withData = 0;
    int only = 0;
    // Only selected trials that have a score are counted; only ends as the highest such trial
    // number.
    for (int k = 1; k <= std::min(m.TrialCount(), kEvaluationMaxTrials); ++k)
        if (selection.Selected[std::size_t(k)] && m.Points[std::size_t(k)] >= 0) {
            ++withData;
            only = k;
        }
    const QString trialFormat = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Teilmessung %1"));
    TrialLine line;
    if (withData == 1) {
        // The trial still selected, which after a Shift click that removed
        // another one is not the trial last clicked.
        line.Trial = trialFormat.arg(only);
        line.Score = QStringLiteral("| %1: %2%")
                         .arg(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Stabilität")))
                         .arg(RoundEven(m.Points[std::size_t(only)] / 10.0));
    } else if (withData > 1) {
        line.Trial = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Mehrere Messdurchgänge ausgewählt"));
    } else {
        // No selected trial has a score: if exactly one trial is selected it is named, otherwise
        // the trial last clicked.
        int shown = selection.SelectedTrial;
        if (selection.Count(kEvaluationMaxTrials) == 1)
            for (int k = 1; k <= kEvaluationMaxTrials; ++k)
                if (selection.Selected[std::size_t(k)])
                    shown = k;
        line.Trial = trialFormat.arg(shown);
        line.Score = QStringLiteral("| ") + EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "ungültig"));
    }
    return line;
}

QString PercentText(const std::optional<int>& percent)
{
    // An empty mean is shown as a dash.
    return percent ? QStringLiteral("%1%").arg(*percent) : QStringLiteral("-");
}

// --- Facts panel -------------------------------------------------------------

namespace {

// The facts that the trial headers give.
void SetFactsOfTrials(EvaluationFacts& f, const LoadedMeasurement& m, const LabelTables& labels)
{
    f.Duration = QStringLiteral("%1s").arg(m.Duration);
    // The note is built from the trials that ShortTrials reports against the nominal Duration, out
    // of TrialCount trials.
    f.Recorded = RecordedNote(ShortTrials(m.Trials, m.Duration), m.TrialCount(), QStringLiteral("s"));
    f.Zoom = LabelAt(labels.ZoomNames, m.ZoomClass());
}

} // namespace

EvaluationFacts MakeFacts(const LoadedMeasurement& m, const LabelTables& labels)
{
    EvaluationFacts f;
    f.Date = m.Row.Datum.isValid() ? FormatDateTime(m.Row.Datum) : QString();
    const QString painCaption = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Schmerzen nach NRS:"));
    // A stored -1 is treated like NULL and shows "k.A.".
    if (m.Row.Schmerzen && *m.Row.Schmerzen != -1)
        f.Pain = QStringLiteral("%1 %2").arg(painCaption).arg(*m.Row.Schmerzen);
    else
        f.Pain = QStringLiteral("%1 %2").arg(painCaption, EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "k.A.")));
    if (m.Device) {
        f.DeviceRow = true;
        f.Device = QStringLiteral("%1: %2").arg(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Gerät")), m.Device->Name);
        // The latch row needs both a device whose RIEGEL flag is set and a latch setting in the
        // row.
        if (m.Device->Riegel && m.Row.Riegeleinstellung) {
            f.LatchRow = true;
            f.Latch = LabelAt(labels.LatchNames, *m.Row.Riegeleinstellung);
        }
    }
    const QString stability = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Stabilität"));
    // A damaged measurement has no trials and so would otherwise take the single-measurement
    // branch; it is handled first.
    if (m.Damaged) {
        // The blobs did not read: the procedure, the duration and the zoom
        // are not known, only the row's own columns are.
        const QString none = QStringLiteral("-");
        f.Procedure = none;
        f.Duration = none;
        f.Zoom = none;
        f.OverallCaption = QStringLiteral("%1:").arg(stability);
        if (m.Row.Pause) {
            f.PauseRow = true;
            f.Pause = QStringLiteral("%1s").arg(*m.Row.Pause);
        }
    } else if (m.TrialCount() <= 1) {
        SetFactsOfTrials(f, m, labels);
        f.Procedure = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Einzelmessung"));
        f.OverallCaption = QStringLiteral("%1:").arg(stability);
    } else {
        SetFactsOfTrials(f, m, labels);
        f.SelectedRow = true;
        f.OverallCaption
            = QStringLiteral("%1 %2:").arg(stability, EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "gesamt")));
        // The cybernetics test hides the duration row, shows the side rows and never shows a pause
        // row.
        if (m.StatisticsType == TypeStavolinSKT) {
            f.Procedure = EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "StavoKybernetikTest"));
            f.DurationRow = false;
            f.SideRows = true;
        } else {
            // Every multi-trial kind shows its number of trials (the kinds of
            // several plots included).
            f.Procedure = QStringLiteral("%1 %2").arg(m.TrialCount()).arg(
                EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Messdurchgänge")));
            if (m.Row.Pause) {
                f.PauseRow = true;
                f.Pause = QStringLiteral("%1s").arg(*m.Row.Pause);
            }
        }
    }
    if (m.Row.Fehler) {
        f.ErrorsRow = true;
        f.Errors
            = QStringLiteral("%1 %2").arg(*m.Row.Fehler).arg(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Fehler")));
    }
    return f;
}

QString ProgressLinkText(const QString& patientName)
{
    return QStringLiteral("%1\n%2%3\n%4")
        .arg(EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "Messungen")),
            EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "von ")), patientName,
            EvalText(QT_TRANSLATE_NOOP("TAuswert_Form", "im zeitlichen Verlauf")));
}

// --- Chart numbers -----------------------------------------------------------

std::optional<ChartTimeBar> MakeTimeBar(int width, int durationSec)
{
    // m is the minimum bar length in pixels, a tenth of the width but at least 100. perTenth is
    // pixels per tenth second. Example: width 800 over 10 s gives m 100 and perTenth 8.
    if (width <= 0 || durationSec <= 0)
        return std::nullopt;
    const int m = std::max(width / 10, 100);
    const double perTenth = double(width) / durationSec / 10.0;
    std::int64_t k = 1;
    std::int64_t len = 0;
    // Tenths 1..9 first, then whole seconds; the search for the seconds
    // starts just below the answer, so a long trial on a narrow chart ends
    // as quickly as a short one.
    for (; k < 10; ++k) {
        // With perTenth 8, tenths 1..9 give lengths 8..72, all below 100, so the loop ends with k
        // = 10.
        len = RoundEven64(perTenth * double(k));
        if (len >= m)
            break;
    }
    if (k >= 10) {
        // Continuing the example: m / 80 = 1.25 gives a start of max(1, 0) = 1; 1 s is 80 px (too
        // short), 2 s is 160 px, so k = 20 and the label reads "2 sec".
        std::int64_t sec = std::max<std::int64_t>(1, std::int64_t(m / (perTenth * 10.0)) - 1);
        while ((len = RoundEven64(perTenth * 10.0 * double(sec))) < m)
            ++sec;
        // Bounds the seconds so that k = sec * 10 still fits the int Tenths field.
        if (sec > 100000000)
            return std::nullopt;
        k = sec * 10;
    }
    ChartTimeBar bar;
    bar.Tenths = int(k);
    // The bar never gets longer than the chart width.
    bar.Length = int(std::min<std::int64_t>(len, width));
    bar.Label = k < 10 ? QStringLiteral("%1 sec").arg(FormatDecimal(double(k) / 10.0, 1))
                       : QStringLiteral("%1 sec").arg(k / 10);
    return bar;
}

double ChartScale(std::int32_t t, int zoom)
{
    // The zoom is clamped to 1..10 before it indexes the scale tables. Seat kinds and the default
    // platform take a table value times 4/3; the two-board kind takes a third of its table value.
    const std::size_t z = std::size_t(std::clamp(zoom, 1, 10));
    if (IsSeatType(t))
        return ZoomScaleSeat[z] / 3.0 * 4.0;
    if (t == TypeDovrana2fach)
        return ZoomScaleBoard[z] / 3.0;
    return ZoomScalePlatform[z] / 3.0 * 4.0;
}

QColor TrialColor(int k)
{
    static const std::array<QColor, 21> colors { QColor(0, 0, 0), QColor(0, 0, 255), QColor(255, 0, 0),
        QColor(255, 0, 255), QColor(0, 0, 128), QColor(128, 0, 0), QColor(0, 0, 0), QColor(0, 128, 0),
        QColor(0, 255, 255), QColor(128, 128, 0), QColor(0, 128, 128), QColor(128, 128, 128), QColor(0, 255, 0),
        QColor(192, 220, 192), QColor(255, 255, 0), QColor(166, 202, 240), QColor(255, 251, 240), QColor(192, 192, 192),
        QColor(255, 255, 255), QColor(213, 170, 211), QColor(211, 182, 171) };
    // k is clamped to 0..20, so any trial number maps to one of the 21 colours.
    return colors[std::size_t(std::clamp(k, 0, 20))];
}

namespace {

std::optional<std::int32_t> IntOf(Dataset& d, const char* column)
{
    const QVariant v = d.field(QString::fromLatin1(column));
    // A NULL column becomes an empty optional, not 0.
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

void ReadCurrentMeasurementRow(TDM1& dm, EvaluationRow& row, std::optional<EvaluationDevice>& device)
{
    Dataset& m = dm.Messungen;
    row.Counter = m.field(QStringLiteral("COUNTER")).toInt();
    row.Patient = m.field(QStringLiteral("PATIENT")).toInt();
    row.Typ = m.field(QStringLiteral("TYP")).toInt();
    row.Datum = m.field(QStringLiteral("DATUM")).toDateTime();
    row.Schmerzen = IntOf(m, "SCHMERZEN");
    row.Fehler = IntOf(m, "FEHLER");
    row.Pause = IntOf(m, "PAUSE");
    row.Geraet = IntOf(m, "GERAET");
    row.Riegeleinstellung = IntOf(m, "RIEGELEINSTELLUNG");
    row.Daten = m.field(QStringLiteral("DATEN")).toByteArray();
    row.Header = m.field(QStringLiteral("HEADER")).toByteArray();
    // Cleared first so that a device from a previously read row does not stay when this row names
    // none or its device row is missing.
    device.reset();
    if (row.Geraet) {
        Dataset& g = dm.Geraete;
        // The shared Geraete dataset is re-queried for each lookup, which replaces whatever it
        // held before.
        g.setSql(QStringLiteral("Select * from Geraete where Counter = :COUNTER"));
        g.setParam(QStringLiteral("COUNTER"), int(*row.Geraet));
        g.open();
        if (!g.isEmpty()) {
            g.first();
            // RIEGEL counts as set only when its trimmed text is exactly "1".
            device = EvaluationDevice { g.field(QStringLiteral("NAME")).toString(),
                g.field(QStringLiteral("RIEGEL")).toString().trimmed() == QLatin1String("1") };
        }
    }
}

} // namespace t6
