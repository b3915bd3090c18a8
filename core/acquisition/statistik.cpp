// Statistics and score: path length, score rules, oscillation extremes,
// amplitude, coordination factor, frequency and the step count of the
// Dovrana two-sensor exercise.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

namespace t6 {

namespace {

// Distance of two scaled values; squares in double so that large values at
// the smallest seat scales never overflow.
inline double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

// A smoothed value in scaled units: value / f / 10, rounded halves to even.
// At most 32768 / 0.0125 / 10 = 262144 in magnitude. Each kind of scale
// (platform or seat) and zoom level has a table of this value for every
// 16-bit input, made on first use with the same two divisions, so a
// sample's scaled values cost a table read each and equal the computed
// ones by construction.
constexpr int kScaleTables = 2 * 11;

std::int32_t* MakeScaledTable(std::int32_t statisticsType, int zoom)
{
    static std::array<std::unique_ptr<std::int32_t[]>, kScaleTables> storage;
    const int index = (IsSeatType(statisticsType) ? 11 : 0) + zoom;
    if (!storage[index]) {
        const double f = StatisticsScaleValue(statisticsType, zoom);
        auto table = std::make_unique<std::int32_t[]>(65536);
        EnsureRoundToNearest();
        for (int v = -32768; v <= 32767; ++v)
            table[v + 32768] = static_cast<std::int32_t>(NearestEven(v / f / 10.0));
        storage[index] = std::move(table);
    }
    return storage[index].get();
}

// Table of the kind and zoom level, indexed by the 16-bit value.
const std::int32_t* ScaledTable(std::int32_t statisticsType, int zoom)
{
    static std::array<std::atomic<const std::int32_t*>, kScaleTables> ready{};
    static std::mutex making;
    zoom = ClampZoom(zoom);
    std::atomic<const std::int32_t*>& slot = ready[(IsSeatType(statisticsType) ? 11 : 0) + zoom];
    const std::int32_t* table = slot.load(std::memory_order_acquire);
    if (table == nullptr) {
        const std::lock_guard<std::mutex> lock(making);
        table = MakeScaledTable(statisticsType, zoom);
        slot.store(table, std::memory_order_release);
    }
    return table + 32768;
}

// Looks the table up for the state's next samples.
[[gnu::noinline]] void RememberScaledTable(PipelineState& s, std::int32_t statisticsType, int zoom)
{
    s.ScaledValues = ScaledTable(statisticsType, zoom);
    s.ScaledType = statisticsType;
    s.ScaledZoom = zoom;
}

// One step distance of the two-sensor exercise: every distance above 0 is an
// event, one strictly between 840 and 1185 also a band hit.
void CountStep(PipelineState& s, double r)
{
    if (r > 0)
        ++s.StatEventCount;
    if (r > 840 && r < 1185)
        ++s.StatBandCount;
}

// X rules: distance of the X extreme and, while a Y step is pending, the Y
// that went with the X minimum.
void XStepRule(PipelineState& s, std::int32_t extreme, std::int32_t yAtMinX, std::int32_t nextXState)
{
    const std::int32_t b = s.YStepState != 0 ? yAtMinX : 0;
    const double r = Hypot(extreme, b);
    if (s.YStepState != 0) {
        CountStep(s, r);
        s.YStepState = 0;
        s.XStepState = 0;
    } else {
        if (s.XStepState != 0)
            CountStep(s, r);
        s.XStepState = nextXState;
    }
}

void YStepRule(PipelineState& s, std::int32_t extreme, std::int32_t xAtMin, std::int32_t xAtMax)
{
    const std::int32_t a = s.XStepState == 1 ? xAtMin : (s.XStepState == 2 ? xAtMax : 0);
    const double r = Hypot(a, extreme);
    if (s.XStepState != 0) {
        CountStep(s, r);
        s.XStepState = 0;
        s.YStepState = 0;
    } else {
        if (s.YStepState != 0)
            CountStep(s, r);
        s.YStepState = 1;
    }
}

// Appends one oscillation's extremes; the arrays take the length of the
// oscillation count (a reset zeroes them but keeps their length).
void Record(std::vector<std::int32_t>& maxima, std::vector<std::int32_t>& minima, std::int32_t count,
            std::int32_t maxValue, std::int32_t minValue)
{
    maxima.resize(static_cast<std::size_t>(count));
    minima.resize(static_cast<std::size_t>(count));
    maxima[count - 1] = maxValue;
    minima[count - 1] = minValue;
}

// Adds one recorded oscillation (the count-th of its axis) to the running
// sums of its axis.
void AddOscillation(OscillationSums& sums, std::int32_t maxValue, std::int32_t minValue, std::int32_t count)
{
    const std::int64_t p = static_cast<std::int64_t>(maxValue) - minValue;
    sums.Extent += p;
    if (count > 1)
        sums.Change += std::llabs(sums.LastExtent - p);
    sums.LastExtent = p;
}

// Amplitude and coordination factor from the running sums: the same sums
// and divisions as AxisMeans over the stored extremes.
void SetAmplitudeAndCoordination(TStat& st, const OscillationSums& x, const OscillationSums& y)
{
    const std::int32_t nx = st.AnzAmpl.X;
    const std::int32_t ny = st.AnzAmpl.Y;
    const double ax = nx > 0 ? static_cast<double>(x.Extent) / nx : 0.0;
    const double cx = nx > 0 ? static_cast<double>(x.Change) / nx : 0.0;
    const double ay = ny > 0 ? static_cast<double>(y.Extent) / ny : 0.0;
    const double cy = ny > 0 ? static_cast<double>(y.Change) / ny : 0.0;
    st.Amplitude = (ax + ay) / 100.0;
    st.Koordinationsfaktor = (cx + cy) / 5.0;
}

// Seat lateral score over all recorded X extremes: each peak or trough in
// the outer band adds a full share, each in the inner band half a share;
// the shares depend on the count n of oscillations, the hits do not.
void AddLateralHits(LateralHits& hits, std::int32_t mx, std::int32_t mn)
{
    hits.Full += (mx > 855 && mx < 1500) + (mn > -1500 && mn < -855);
    hits.Half += (mx > 420 && mx < 855) + (mn > -855 && mn < -420);
}

std::int32_t LateralScore(const LateralHits& hits, std::int32_t n)
{
    const std::int32_t full = RoundEven(1000.0 / (2.0 * n));
    const std::int32_t half = RoundEven(1000.0 / (2.0 * n) / 2.0);
    return full * hits.Full + half * hits.Half;
}

// Mean peak-to-peak extent and mean change of the extent of one axis.
void AxisMeans(const std::vector<std::int32_t>& maxima, const std::vector<std::int32_t>& minima, std::int32_t n,
               double& a, double& c)
{
    a = 0.0;
    c = 0.0;
    const std::int32_t available = static_cast<std::int32_t>(std::min(maxima.size(), minima.size()));
    if (n > available)
        n = available;
    if (n <= 0)
        return;
    std::int64_t sumP = 0;
    std::int64_t sumC = 0;
    std::int64_t prev = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int64_t p = static_cast<std::int64_t>(maxima[i]) - minima[i];
        sumP += p;
        if (i > 0)
            sumC += std::llabs(prev - p);
        prev = p;
    }
    a = static_cast<double>(sumP) / n;
    c = static_cast<double>(sumC) / n;  // divided by n, not n - 1
}

}  // namespace

double StatisticsScaleValue(std::int32_t statisticsType, int zoom)
{
    const int z = ClampZoom(zoom);
    return IsSeatType(statisticsType) ? ZoomScaleSeat[z] : ZoomScalePlatform[z];
}

void ResetStatistik(PipelineState& s)
{
    for (int c = 0; c < kPipelineChannels; ++c) {
        TStat& st = s.Stats[c];
        st.Punkte.Letzter_Wert = TXYZ{};
        st.Punkte.Akt_Wert = TXYZ{};
        st.Punkte.Wegstrecke = 0.0;
        st.Punkte.Punkte = 1000;
        st.Frequenz = 0.0;
        st.Amplitude = 0.0;
        st.Koordinationsfaktor = 0.0;
        st.AnzAmpl = TXYZ_INT{};
        st.AnzWert = 0;
        std::fill(st.MaxX.begin(), st.MaxX.end(), 0);
        std::fill(st.MinX.begin(), st.MinX.end(), 0);
        std::fill(st.MaxY.begin(), st.MaxY.end(), 0);
        std::fill(st.MinY.begin(), st.MinY.end(), 0);
        s.Trackers[c] = StatTrackers{};
        s.OscillationsX[c] = OscillationSums{};
        s.OscillationsY[c] = OscillationSums{};
        s.Lateral[c] = LateralHits{};
    }
    s.StatSampleCount = 0;
    s.StatBandCount = 0;
    s.StatEventCount = 0;
    s.XStepState = 0;
    s.YStepState = 0;
}

void AmplitudeAndCoordination(TStat& st)
{
    double ax = 0.0, cx = 0.0, ay = 0.0, cy = 0.0;
    AxisMeans(st.MaxX, st.MinX, st.AnzAmpl.X, ax, cx);
    AxisMeans(st.MaxY, st.MinY, st.AnzAmpl.Y, ay, cy);
    st.Amplitude = (ax + ay) / 100.0;
    st.Koordinationsfaktor = (cx + cy) / 5.0;
}

namespace {

// The rarer steps of Statistik, kept out of its per-sample path.

// Seat circles: a sample whose distance from the centre lies in the ring
// counts; the score is the share of such samples in thousandths.
[[gnu::noinline]] void CirclesScore(PipelineState& s, TStat& st, std::int32_t aX, std::int32_t aY)
{
    const double r = Hypot(aX, aY);
    if (r > 750 && r < 1500)
        ++s.StatBandCount;
    st.Punkte.Punkte = static_cast<std::int32_t>(NearestEven(static_cast<double>(s.StatBandCount) * 1000.0 / st.AnzWert));
}

// The general score of a channel that has a path: 1000 less a quarter of
// the path per tenth of the samples.
inline std::int32_t PathScore(double path, std::int32_t samples)
{
    // Far below 0 the score is 0 anyway; the bound keeps the rounded value
    // inside the integer range.
    const double v = (4000.0 - path / (samples / 10.0)) / 4.0;
    return v < -1e9 ? -1000000000 : static_cast<std::int32_t>(NearestEven(v));
}

// The general score worked out afresh, remembered with the range of counts
// over which it holds for this path. For a positive path the score never
// falls as the count grows (every step of PathScore is monotonic under
// rounding to nearest) and never exceeds 1000: a score of 1000 holds for
// every later count, and any other holds up to a count where it is worked
// out once more and found the same, a little before the count at which the
// exact value reaches the next half.
[[gnu::noinline]] std::int32_t RememberPathScore(PathScoreMemo& memo, double path, std::int32_t samples)
{
    const std::int32_t score = PathScore(path, samples);
    memo.Path = path;
    memo.Score = score;
    memo.From = samples;
    memo.Until = samples;
    if (path > 0.0 && samples > 0) {
        if (score == 1000) {
            memo.Until = std::numeric_limits<std::int32_t>::max();
        } else {
            // 1000 - 2.5 x path / n reaches score + 1/2 at this n.
            const double next = 2.5 * path / (999.5 - score) * (1.0 - 1e-9) - 2.0;
            if (next > samples && next < std::numeric_limits<std::int32_t>::max()) {
                const auto until = static_cast<std::int32_t>(next);
                if (PathScore(path, until) == score)
                    memo.Until = until;
            }
        }
    }
    return score;
}

// The general score for a path above 0 and the count of samples.
inline std::int32_t GeneralScore(PathScoreMemo& memo, double path, std::int32_t samples)
{
    if (path == memo.Path && samples >= memo.From && samples <= memo.Until)
        return memo.Score;
    return RememberPathScore(memo, path, samples);
}

// X rises to the threshold after it fell below the negative one: one X
// oscillation is recorded with its extremes.
[[gnu::noinline]] void RecordXOscillation(PipelineState& s, int CH, std::int32_t type, bool twoSensorSteps)
{
    TStat& st = s.Stats[CH];
    StatTrackers& tr = s.Trackers[CH];
    s.XBelowFlag[CH] = false;
    ++st.AnzAmpl.X;
    Record(st.MaxX, st.MinX, st.AnzAmpl.X, tr.MaxXTrack, tr.MinXTrack);
    AddOscillation(s.OscillationsX[CH], tr.MaxXTrack, tr.MinXTrack, st.AnzAmpl.X);
    if (type == TypeSitzSeitlich) {
        AddLateralHits(s.Lateral[CH], tr.MaxXTrack, tr.MinXTrack);
        st.Punkte.Punkte = LateralScore(s.Lateral[CH], st.AnzAmpl.X);
    }
    SetAmplitudeAndCoordination(st, s.OscillationsX[CH], s.OscillationsY[CH]);
    if (twoSensorSteps)
        XStepRule(s, tr.MinXTrack, tr.YAtMinX, 1);
    tr.MaxXTrack = 0;
    tr.MinXTrack = 0;
    tr.YAtMaxX = 0;
    tr.YAtMinX = 0;
}

// X falls below the negative threshold: the next rise completes an
// oscillation.
[[gnu::noinline]] void XFalls(PipelineState& s, int CH, bool twoSensorSteps)
{
    s.XBelowFlag[CH] = true;
    const StatTrackers& tr = s.Trackers[CH];
    if (twoSensorSteps)  // B is the Y at the X minimum for both X rules
        XStepRule(s, tr.MaxXTrack, tr.YAtMinX, 2);
}

// Y rises to the threshold after it fell below the negative one: one Y
// oscillation is recorded with its extremes.
[[gnu::noinline]] void RecordYOscillation(PipelineState& s, int CH, bool twoSensorSteps)
{
    TStat& st = s.Stats[CH];
    StatTrackers& tr = s.Trackers[CH];
    s.YBelowFlag[CH] = false;
    ++st.AnzAmpl.Y;
    Record(st.MaxY, st.MinY, st.AnzAmpl.Y, tr.MaxYTrack, tr.MinYTrack);
    AddOscillation(s.OscillationsY[CH], tr.MaxYTrack, tr.MinYTrack, st.AnzAmpl.Y);
    SetAmplitudeAndCoordination(st, s.OscillationsX[CH], s.OscillationsY[CH]);
    if (twoSensorSteps)
        YStepRule(s, tr.MinYTrack, tr.XAtMinY, tr.XAtMaxY);
    tr.MaxYTrack = 0;
    tr.MinYTrack = 0;
    tr.XAtMaxY = 0;
    tr.XAtMinY = 0;
}

// Y falls below the negative threshold: the next rise completes an
// oscillation.
[[gnu::noinline]] void YFalls(PipelineState& s, int CH, bool twoSensorSteps)
{
    s.YBelowFlag[CH] = true;
    const StatTrackers& tr = s.Trackers[CH];
    if (twoSensorSteps)
        YStepRule(s, tr.MaxYTrack, tr.XAtMinY, tr.XAtMaxY);
}

}  // namespace

void Statistik(PipelineState& s, const PipelineConfig& cfg, int CH, const TXYZ_INT& Werte)
{
    if (CH < 0 || CH >= kPipelineChannels)
        return;
    TStat& st = s.Stats[CH];
    TPunkte& pk = st.Punkte;
    StatTrackers& tr = s.Trackers[CH];
    const std::int32_t type = cfg.StatisticsType;
    // In 64 bits so that any threshold read from the settings can be negated.
    const std::int64_t schwelle = cfg.StatSchwelle;

    ++s.StatSampleCount;
    const std::int32_t previousCount = st.AnzWert;
    if (previousCount == 0 && type == TypeSitzSeitlich)
        pk.Punkte = 0;

    if (s.ScaledValues == nullptr || s.ScaledType != type || s.ScaledZoom != cfg.Zoom)
        RememberScaledTable(s, type, cfg.Zoom);
    const std::int32_t* scaled = s.ScaledValues;

    // Field by field: whole-record copies of these 6-byte records stall on
    // the 2-byte stores that wrote them.
    const std::int16_t wx = ToInt16Wrap(Werte.X);
    const std::int16_t wy = ToInt16Wrap(Werte.Y);
    const std::int16_t wz = ToInt16Wrap(Werte.Z);
    const std::int16_t px = previousCount == 0 ? wx : pk.Akt_Wert.X;
    const std::int16_t py = previousCount == 0 ? wy : pk.Akt_Wert.Y;
    pk.Letzter_Wert.Z = previousCount == 0 ? wz : pk.Akt_Wert.Z;
    pk.Letzter_Wert.X = px;
    pk.Letzter_Wert.Y = py;
    pk.Akt_Wert.X = wx;
    pk.Akt_Wert.Y = wy;
    pk.Akt_Wert.Z = wz;
    const std::int32_t count = previousCount + 1;
    st.AnzWert = count;

    const std::int32_t aX = scaled[wx];
    const std::int32_t aY = scaled[wy];

    // Path: only while the channel is away from the rest position (|aX| or
    // |aY| above 10, one unsigned comparison each); steps shorter than 5
    // scaled units are noise. The squared step is a whole number below
    // 2^41, worked out in integers, and exact as a double; its square root
    // is below 5 exactly when it is below 25: such a step adds nothing and
    // needs no root.
    if (static_cast<std::uint32_t>(aX + 10) > 20u || static_cast<std::uint32_t>(aY + 10) > 20u) {
        const std::int64_t dx = aX - scaled[px];
        const std::int64_t dy = aY - scaled[py];
        const std::int64_t squared = dx * dx + dy * dy;
        if (squared >= 25)
            pk.Wegstrecke += std::sqrt(static_cast<double>(squared));
    }

    if (type == TypeSitzKreise) {
        CirclesScore(s, st, aX, aY);
    } else if (type != TypeSitzSeitlich) {
        // Without path the value is exactly 1000 and needs no division.
        pk.Punkte = pk.Wegstrecke == 0.0 ? 1000 : GeneralScore(s.PathScores[CH], pk.Wegstrecke, count);
    }
    if (pk.Punkte < 0)
        pk.Punkte = 0;

    // Trackers: after the moving average a new extreme comes in runs (while
    // the axis keeps rising or falling), which the branches predict well.
    if (aX < tr.MinXTrack) {
        tr.MinXTrack = aX;
        tr.YAtMinX = aY;
    }
    if (aY < tr.MinYTrack) {
        tr.MinYTrack = aY;
        tr.XAtMinY = aX;
    }
    if (aX > tr.MaxXTrack) {
        tr.MaxXTrack = aX;
        tr.YAtMaxX = aY;
    }
    if (aY > tr.MaxYTrack) {
        tr.MaxYTrack = aY;
        tr.XAtMaxY = aX;
    }

    const bool twoSensorSteps = type == TypeDovrana2fach && CH == 1;
    if (aX >= schwelle && s.XBelowFlag[CH])
        RecordXOscillation(s, CH, type, twoSensorSteps);
    if (aX < -schwelle && !s.XBelowFlag[CH])
        XFalls(s, CH, twoSensorSteps);
    if (aY >= schwelle && s.YBelowFlag[CH])
        RecordYOscillation(s, CH, twoSensorSteps);

    // The frequency from the counts of this sample, divided when read.
    st.Frequenz.Oscillations = static_cast<std::int64_t>(st.AnzAmpl.X) + st.AnzAmpl.Y;
    st.Frequenz.Samples = count;
    st.Frequenz.Rate = cfg.SampleRateHz;

    if (aY < -schwelle && !s.YBelowFlag[CH])
        YFalls(s, CH, twoSensorSteps);
}

}  // namespace t6
