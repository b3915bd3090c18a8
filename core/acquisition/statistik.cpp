// Statistics and score: path length, score rules, oscillation extremes,
// amplitude, coordination factor, frequency and the step count of the
// Dovrana two-sensor exercise.
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace t6 {

namespace {

// Distance of two scaled values; squares in double so that large values at
// the smallest seat scales never overflow.
inline double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

// A smoothed value in scaled units: value / f / 10, rounded halves to even
// (the caller has made the rounding mode round-to-nearest). At most
// 32768 / 0.0125 / 10 = 262144 in magnitude.
inline std::int32_t ScaledValue(std::int16_t v, double f)
{
    return static_cast<std::int32_t>(NearestEven(v / f / 10.0));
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

void XStepRule(PipelineState& s, std::int32_t extreme, std::int32_t yAtExtreme, std::int32_t nextXState)
{
    const std::int32_t b = s.YStepState != 0 ? yAtExtreme : 0;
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

// Seat lateral score, rebuilt from all recorded X extremes: a peak or trough
// in the outer band adds a full share, one in the inner band half a share.
std::int32_t LateralScore(const TStat& st)
{
    const std::int32_t n = st.AnzAmpl.X;
    const std::int32_t full = RoundEven(1000.0 / (2.0 * n));
    const std::int32_t half = RoundEven(1000.0 / (2.0 * n) / 2.0);
    std::int32_t points = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t mx = st.MaxX[i];
        const std::int32_t mn = st.MinX[i];
        if (mx > 855 && mx < 1500)
            points += full;
        if (mn > -1500 && mn < -855)
            points += full;
        if (mx > 420 && mx < 855)
            points += half;
        if (mn > -855 && mn < -420)
            points += half;
    }
    return points;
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
    const bool twoSensorSteps = type == TypeDovrana2fach && CH == 1;

    ++s.StatSampleCount;
    if (st.AnzWert == 0 && type == TypeSitzSeitlich)
        pk.Punkte = 0;

    const double f = StatisticsScaleValue(type, cfg.Zoom);

    const TXYZ werte{ToInt16Wrap(Werte.X), ToInt16Wrap(Werte.Y), ToInt16Wrap(Werte.Z)};
    pk.Letzter_Wert = st.AnzWert == 0 ? werte : pk.Akt_Wert;
    pk.Akt_Wert = werte;
    ++st.AnzWert;

    EnsureRoundToNearest();
    const std::int32_t aX = ScaledValue(pk.Akt_Wert.X, f);
    const std::int32_t aY = ScaledValue(pk.Akt_Wert.Y, f);
    // The previous value was scaled by the previous call, as a rule.
    ScaledCache& last = s.LastScaled[CH];
    const bool reuse = last.Valid && last.Scale == f;
    const std::int32_t lX = reuse && last.RawX == pk.Letzter_Wert.X ? last.X : ScaledValue(pk.Letzter_Wert.X, f);
    const std::int32_t lY = reuse && last.RawY == pk.Letzter_Wert.Y ? last.Y : ScaledValue(pk.Letzter_Wert.Y, f);
    last = ScaledCache{pk.Akt_Wert.X, pk.Akt_Wert.Y, f, aX, aY, true};

    // Path: only while the channel is away from the rest position; steps
    // shorter than 5 scaled units are noise.
    if (std::abs(aX) > 10 || std::abs(aY) > 10) {
        double d = Hypot(static_cast<double>(aX) - lX, static_cast<double>(aY) - lY);
        if (d < 5)
            d = 0;
        pk.Wegstrecke += d;
    }

    if (type == TypeSitzKreise) {
        const double r = Hypot(aX, aY);
        if (r > 750 && r < 1500)
            ++s.StatBandCount;
        pk.Punkte = RoundEven(static_cast<double>(s.StatBandCount) * 1000.0 / st.AnzWert);
    }
    if (type != TypeSitzSeitlich && type != TypeSitzKreise) {
        // Far below 0 the score is 0 anyway; the bound keeps the rounded
        // value inside the integer range.
        const double v = (4000.0 - pk.Wegstrecke / (st.AnzWert / 10.0)) / 4.0;
        pk.Punkte = v < -1e9 ? -1000000000 : static_cast<std::int32_t>(NearestEven(v));
    }
    if (pk.Punkte < 0)
        pk.Punkte = 0;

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

    if (aX >= schwelle && s.XBelowFlag[CH]) {
        s.XBelowFlag[CH] = false;
        ++st.AnzAmpl.X;
        Record(st.MaxX, st.MinX, st.AnzAmpl.X, tr.MaxXTrack, tr.MinXTrack);
        if (type == TypeSitzSeitlich)
            pk.Punkte = LateralScore(st);
        AmplitudeAndCoordination(st);
        if (twoSensorSteps)
            XStepRule(s, tr.MinXTrack, tr.YAtMinX, 1);
        tr.MaxXTrack = 0;
        tr.MinXTrack = 0;
        tr.YAtMaxX = 0;
        tr.YAtMinX = 0;
    }
    if (aX < -schwelle && !s.XBelowFlag[CH]) {
        s.XBelowFlag[CH] = true;
        if (twoSensorSteps)
            XStepRule(s, tr.MaxXTrack, tr.YAtMaxX, 2);
    }

    if (aY >= schwelle && s.YBelowFlag[CH]) {
        s.YBelowFlag[CH] = false;
        ++st.AnzAmpl.Y;
        Record(st.MaxY, st.MinY, st.AnzAmpl.Y, tr.MaxYTrack, tr.MinYTrack);
        AmplitudeAndCoordination(st);
        if (twoSensorSteps)
            YStepRule(s, tr.MinYTrack, tr.XAtMinY, tr.XAtMaxY);
        tr.MaxYTrack = 0;
        tr.MinYTrack = 0;
        tr.XAtMaxY = 0;
        tr.XAtMinY = 0;
    }

    st.Frequenz = (st.AnzAmpl.X / 2.0 + st.AnzAmpl.Y / 2.0) / st.AnzWert * cfg.SampleRateHz;

    if (aY < -schwelle && !s.YBelowFlag[CH]) {
        s.YBelowFlag[CH] = true;
        if (twoSensorSteps)
            YStepRule(s, tr.MaxYTrack, tr.XAtMinY, tr.XAtMaxY);
    }
}

}  // namespace t6
