// The progress list and chart beside their baseline:
//   BM_ProgressListAndChart: 20 stored measurements of 20 trials x 30 s x
//     50 Hz scored for the progress list (every trial read with its header
//     and replayed with statistics) and the chart and legend drawn.
//   Baseline BM_ReplayBlocksOnly: the bare pipeline over the same blocks once.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>

#include "bench/common/bench_support.h"
#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"
#include "evaluation/progress_chart.h"
#include "evaluation/progress_model.h"
#include "core/records/measurement_record.h"
#include "reports/canvas.h"

namespace {

using namespace t6;

// Each measurement holds 20 trials of 30 s at 50 Hz, that is 1500 samples per trial and 400 trials
// across all rows.
constexpr int kMeasurements = 20;
constexpr int kTrials = 20;
constexpr int kSeconds = 30;
constexpr int kRateIndex = 4; // 50 Hz

std::vector<ProgressRow> Rows()
{
    std::vector<ProgressRow> rows;
    for (int m = 0; m < kMeasurements; ++m) {
        // The fourth argument advances by kTrials for each row: 0, 20, 40 and so on.
        const auto [daten, header] = t6bench::SwayBlobs(kTrials, kSeconds, kRateIndex, m * kTrials, 6000, 4000);
        ProgressRow row;
        row.Counter = m + 1;
        row.Typ = TypeStavolinXY;
        // Measurements are one week apart from 1 January, so m = 3 falls on 22 January.
        row.Datum = QDateTime(QDate(2026, 1, 1).addDays(m * 7), QTime(10, 0));
        // The pain values cycle through 0..9, so later rows repeat the same values.
        row.Schmerzen = m % 10;
        row.Daten = daten;
        row.Header = header;
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_ProgressListAndChart(benchmark::State& state)
{
    // The rows are built once, outside the timed loop.
    const std::vector<ProgressRow> rows = Rows();
    for (auto _ : state) {
        std::vector<TMessHeader> entries;
        for (const ProgressRow& r : rows)
            entries.push_back(ProgressEntry(r, t6bench::BasePipeline()));
        ProgressList list;
        list.Rebuild(std::move(entries), true);
        ProgressLegend legend;
        ImageCanvas chart(1000, 500);
        PaintGrafik(chart, chart.Width(), 1, chart.Height(), list.Entries, TypeStavolinXY, legend);
        ImageCanvas key(1000, 60);
        // The same legend object passes from the chart paint to the key paint; PainPresent is set
        // between the two.
        legend.PainPresent = AnyPain(list.Entries);
        PaintGrafik2(key, key.Width(), 1, key.Height(), TypeStavolinXY, legend);
        // Reading the chart's pixels keeps the drawing from being optimized away.
        benchmark::DoNotOptimize(chart.Image().constBits());
    }
}
BENCHMARK(BM_ProgressListAndChart)->Unit(benchmark::kMillisecond);

void BM_ReplayBlocksOnly(benchmark::State& state)
{
    const std::vector<ProgressRow> rows = Rows();
    std::vector<QByteArray> trials;
    for (const ProgressRow& r : rows) {
        // The trials are decoded outside the timed loop, so only the replay of each trial is
        // timed.
        const std::optional<std::vector<QByteArray>> decoded = DecodeDatenBlob(r.Daten);
        for (const QByteArray& t : *decoded)
            trials.push_back(t);
    }
    PipelineConfig cfg = t6bench::BasePipeline();
    // The statistics type is set so that each replay scores the trial as the same kind the
    // progress benchmark uses.
    cfg.StatisticsType = TypeStavolinXY;
    for (auto _ : state)
        for (const QByteArray& t : trials)
            benchmark::DoNotOptimize(ReplayBlocks(cfg, t).Stats[0].Punkte.Punkte);
}
BENCHMARK(BM_ReplayBlocksOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set before the application object is created, so the benchmark
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return t6bench::RunBenchmarks(&argc, argv);
}
