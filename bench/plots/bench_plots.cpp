// Time to read a stored 60 s trial at 800 Hz (48000 samples, 9600 blocks)
// from its DATEN and HEADER blobs and to replay it into a full redraw of the
// target or the strips, as a repaint of the XY window does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "core/records/plot_trace.h"
#include "core/records/trial_replay.h"

namespace {

using namespace t6;

constexpr int kRate = 800;
constexpr int kSeconds = 60;

// Plausible body sway in blocks of five samples of sensor 0.
QByteArray SwayBlocks()
{
    // Makes 48,000 samples from a fixed seed, so the data are the same on each run. The jitter
    // lies in −30..30, and 48,000 divides by five, so exactly 9600 full blocks are produced and
    // none is partial.
    QByteArray out;
    const int samples = kSeconds * kRate;
    unsigned noise = 4711u;
    SampleBlock b;
    int n = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1103515245u + 12345u;
        const int jitter = static_cast<int>((noise >> 16) % 61) - 30;
        b.setSample(n++, TXYZ{static_cast<std::int16_t>(1200 * std::sin(2.1 * t) + 300 * std::sin(9.0 * t) + jitter),
                              static_cast<std::int16_t>(900 * std::cos(1.7 * t) + jitter), 16384});
        if (n == kSamplesPerBlock) {
            // The block is reused: its samples are overwritten by the next five, and bytes 0 and 5
            // are set only once it is full.
            b.bytes[0] = 0;
            b.bytes[5] = kSamplesPerBlock;
            out += b.ToBytes();
            n = 0;
        }
    }
    return out;
}

struct StoredTrialBlobs {
    QByteArray daten;
    QByteArray header;
};

// Built once on first use by either benchmark, outside their timed loops: one trial, with header
// sensor mask 1 at rate index 0.
const StoredTrialBlobs& Blobs()
{
    static const StoredTrialBlobs blobs = [] {
        TrialHeader h;
        h.SensorMask = 1;
        h.Axes = WindowDefaultAxisConfig();
        h.DurationSec = kSeconds;
        h.Zoom = 4;
        h.RateIndex = 0;
        return StoredTrialBlobs{EncodeDatenBlob({SwayBlocks()}), EncodeHeaderBlob({EncodeTrialHeader(h)})};
    }();
    return blobs;
}

PipelineConfig Settings(int filter)
{
    PipelineConfig base;
    base.SmoothingCount = 48;  // setting 3 scaled to 800 Hz
    base.Filter = filter;
    base.FilterLength = FilterLengthForRate(kRate);
    return base;
}

// Adds up coordinates so the trace calls have a result the compiler must keep, without any
// painting cost.
class CountingSink : public TraceSink {
public:
    void MoveTo(TraceLine, QPoint p) override { sum += p.x(); }
    void Line(TraceLine, QPoint, QPoint to) override { sum += to.x() + to.y(); }
    void Bezier(TraceLine, const std::array<QPoint, 4>& p) override { sum += p[3].x(); }
    long long sum = 0;
};

void BM_ReadStoredTrial(benchmark::State& state)
{
    const StoredTrialBlobs& b = Blobs();
    for (auto _ : state) {
        const StoredMeasurementResult r = ReadStoredMeasurement(TypeStavolinXY, b.daten, b.header);
        benchmark::DoNotOptimize(r.Measurement->Trials[0].Blocks.size());
    }
    // Only the DATEN bytes are counted.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.daten.size());
}
BENCHMARK(BM_ReadStoredTrial)->Unit(benchmark::kMicrosecond);

// Args: filter kind (0 none, 1 median), view (0 target, 1 strips), splines.
void BM_ReadAndRedrawStoredTrial(benchmark::State& state)
{
    const StoredTrialBlobs& b = Blobs();
    PlotGeometry g;
    g.W = 800;
    g.H = 800;
    g.View = state.range(1) == 0 ? PlotView::Target : PlotView::Strips;
    g.ScaleG = PlotScaleG(4, g.View);
    // Third argument non-zero: Bezier curves instead of lines.
    g.Bezier = state.range(2) != 0;
    g.DurationSec = kSeconds;
    g.RateHz = kRate;
    const PipelineConfig base = Settings(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const StoredMeasurementResult r = ReadStoredMeasurement(TypeStavolinXY, b.daten, b.header);
        const StoredTrial& t = r.Measurement->Trials[0];
        CountingSink sink;
        // The replay settings are derived from the stored header inside the loop, as a repaint
        // does.
        const TrialReplay replay = ReplayTrialTrace(t.Blocks, TrialReplaySettingsFor(*t.Header, base), g, sink);
        benchmark::DoNotOptimize(sink.sum);
        benchmark::DoNotOptimize(replay.QuadrantCounters);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSeconds * kRate);
}
// The four cases are: no filter, target, lines; median, target, lines; median, target, splines;
// median, strips, lines.
BENCHMARK(BM_ReadAndRedrawStoredTrial)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
