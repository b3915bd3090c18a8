// Throughput of the acquisition pipeline (mapping, filter, moving average,
// Statistik) at 800 Hz settings, and the time to replay a stored
// measurement of 20 trials x 60 s x 800 Hz.
#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace t6;

constexpr int kRate = 800;
constexpr int kTrialSamples = 60 * kRate;

// Plausible body sway: two slow swings and a little noise, raw units.
std::vector<TXYZ> Sway(int n, int seed)
{
    std::vector<TXYZ> out;
    out.reserve(static_cast<std::size_t>(n));
    unsigned noise = 12345u + static_cast<unsigned>(seed);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1103515245u + 12345u;
        const int jitter = static_cast<int>((noise >> 16) % 61) - 30;
        out.push_back(TXYZ{static_cast<std::int16_t>(1200 * std::sin(2.1 * t + seed) + 300 * std::sin(9.0 * t) + jitter),
                           static_cast<std::int16_t>(900 * std::cos(1.7 * t + seed) + jitter), 16384});
    }
    return out;
}

PipelineConfig Config800(int filter, int k)
{
    PipelineConfig cfg;
    cfg.StatisticsType = TypeStavolinXY;
    cfg.Zoom = 4;
    cfg.SampleRateHz = kRate;
    cfg.SmoothingCount = k;
    cfg.Filter = filter;
    cfg.FilterLength = FilterLengthForRate(kRate);  // 80
    return cfg;
}

// The live acquisition's state, which the program keeps in static storage
// with the rest of the acquisition state, away from the stack. (On the
// stack, beside the frames of the steps, this benchmark ran up to a quarter
// slower or faster with unrelated changes of the state's layout, as loads
// waited for stores whose addresses matched in their low twelve bits.)
PipelineState& LiveState()
{
    static PipelineState state;
    state = PipelineState();
    return state;
}

// Args: filter kind, moving-average length (48 = default setting 3 at
// 800 Hz, 80 = the longest).
void BM_SamplePipeline(benchmark::State& state)
{
    const PipelineConfig cfg = Config800(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<TXYZ> samples = Sway(kTrialSamples, 1);
    PipelineState& s = LiveState();
    s.ResetHistory[0] = true;
    const std::size_t n = samples.size();
    std::size_t i = 0;
    for (auto _ : state) {
        const TXYZ_INT v = SmoothSample(s, cfg, samples[i], 0, 0, 0);
        s.ResetHistory[0] = false;
        Statistik(s, cfg, 0, v);
        if (++i == n)
            i = 0;
    }
    benchmark::DoNotOptimize(s.Stats[0].Punkte.Punkte);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SamplePipeline)
    ->ArgNames({"filter", "k"})
    ->ArgsProduct({{FilterNone, FilterMedian, FilterArithmetic, FilterGeometric, FilterHarmonic}, {48, 80}});

// The filter stage alone (mapping and one filter per axis).
void BM_GetFilter(benchmark::State& state)
{
    const PipelineConfig cfg = Config800(static_cast<int>(state.range(0)), 1);
    const std::vector<TXYZ> samples = Sway(kTrialSamples, 2);
    PipelineState s;
    std::size_t i = 0;
    for (auto _ : state) {
        GetFilter(s, cfg, samples[i], 0, 0, 0);
        if (++i == samples.size())
            i = 0;
    }
    benchmark::DoNotOptimize(s.SmoothingHistory[0][0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFilter)->ArgName("filter")->DenseRange(FilterNone, FilterHarmonic);

// The statistics alone, on already smoothed values.
void BM_Statistik(benchmark::State& state)
{
    const PipelineConfig cfg = Config800(FilterNone, 48);
    const std::vector<TXYZ> samples = Sway(kTrialSamples, 3);
    PipelineState s;
    std::size_t i = 0;
    for (auto _ : state) {
        Statistik(s, cfg, 0, TXYZ_INT{samples[i].X, samples[i].Y, 0});
        if (++i == samples.size())
            i = 0;
    }
    benchmark::DoNotOptimize(s.Stats[0].Punkte.Punkte);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Statistik);

// A stored measurement: 20 trials of 60 s at 800 Hz, five samples per block;
// each trial replayed on its own fresh state.
std::vector<QByteArray> StoredMeasurement()
{
    std::vector<QByteArray> trials;
    for (int t = 0; t < 20; ++t) {
        const std::vector<TXYZ> samples = Sway(kTrialSamples, t);
        QByteArray stream;
        stream.reserve(kTrialSamples / kSamplesPerBlock * kSampleBlockSize);
        for (int b = 0; b < kTrialSamples / kSamplesPerBlock; ++b) {
            SampleBlock block;
            block.setCount(kSamplesPerBlock);
            for (int i = 0; i < kSamplesPerBlock; ++i)
                block.setSample(i, samples[static_cast<std::size_t>(b * kSamplesPerBlock + i)]);
            stream.append(reinterpret_cast<const char*>(block.bytes.data()), kSampleBlockSize);
        }
        trials.push_back(stream);
    }
    return trials;
}

void BM_ReplayMeasurement(benchmark::State& state)
{
    const PipelineConfig cfg = Config800(static_cast<int>(state.range(0)), 48);
    static const std::vector<QByteArray> trials = StoredMeasurement();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const QByteArray& trial : trials)
            sum += ReplayBlocks(cfg, trial).Stats[0].Punkte.Punkte;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 20 * kTrialSamples);
}
BENCHMARK(BM_ReplayMeasurement)
    ->ArgName("filter")
    ->DenseRange(FilterNone, FilterHarmonic)
    ->Unit(benchmark::kMillisecond);

}  // namespace
