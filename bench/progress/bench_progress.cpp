// The progress list and chart beside their baseline:
//   BM_ProgressListAndChart: 20 stored measurements of 20 trials x 30 s x
//     50 Hz scored for the progress list (every trial read with its header
//     and replayed with statistics) and the chart and legend drawn.
//   Baseline BM_ReplayBlocksOnly: the bare pipeline over the same blocks once.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>

#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"
#include "evaluation/progress_chart.h"
#include "evaluation/progress_model.h"
#include "measure/platform/measurement_record.h"
#include "reports/canvas.h"

namespace {

using namespace t6;

constexpr int kMeasurements = 20;
constexpr int kTrials = 20;
constexpr int kSeconds = 30;
constexpr int kRateIndex = 4; // 50 Hz

QByteArray Trial(int seconds, int rateHz, int phase)
{
    QByteArray out;
    const int samples = seconds * rateHz;
    for (int n = 0; n < samples; n += 5) {
        SampleBlock b;
        b.bytes[0] = 0;
        b.bytes[5] = 5;
        for (int i = 0; i < 5; ++i) {
            const double t = double(n + i + phase * 13) / rateHz;
            b.setSample(i,
                TXYZ { std::int16_t(6000 * std::sin(t * 5) + 300 * std::sin(t * 31)),
                    std::int16_t(4000 * std::cos(t * 3)), 16384 });
        }
        out.append(reinterpret_cast<const char*>(b.bytes.data()), kSampleBlockSize);
    }
    return out;
}

std::vector<ProgressRow> Rows()
{
    std::vector<ProgressRow> rows;
    for (int m = 0; m < kMeasurements; ++m) {
        std::vector<QByteArray> data, headers;
        for (int k = 0; k < kTrials; ++k) {
            data.push_back(Trial(kSeconds, SampleRateTable[kRateIndex], m * kTrials + k));
            headers.push_back(
                EncodeTrialHeader(MakeTrialHeader(1, WindowDefaultAxisConfig(), kSeconds, 4, kRateIndex)));
        }
        ProgressRow row;
        row.Counter = m + 1;
        row.Typ = TypeStavolinXY;
        row.Datum = QDateTime(QDate(2026, 1, 1).addDays(m * 7), QTime(10, 0));
        row.Schmerzen = m % 10;
        row.Daten = EncodeDatenBlob(data);
        row.Header = EncodeHeaderBlob(headers);
        rows.push_back(std::move(row));
    }
    return rows;
}

PipelineConfig Base()
{
    PipelineConfig c;
    c.SmoothingCount = 3;
    c.StatSchwelle = 150;
    return c;
}

void BM_ProgressListAndChart(benchmark::State& state)
{
    const std::vector<ProgressRow> rows = Rows();
    for (auto _ : state) {
        std::vector<TMessHeader> entries;
        for (const ProgressRow& r : rows)
            entries.push_back(ProgressEntry(r, Base()));
        ProgressList list;
        list.Rebuild(std::move(entries), true);
        ProgressLegend legend;
        ImageCanvas chart(1000, 500);
        PaintGrafik(chart, chart.Width(), 1, chart.Height(), list.Entries, TypeStavolinXY, legend);
        ImageCanvas key(1000, 60);
        legend.PainPresent = AnyPain(list.Entries);
        PaintGrafik2(key, key.Width(), 1, key.Height(), TypeStavolinXY, legend);
        benchmark::DoNotOptimize(chart.Image().constBits());
    }
}
BENCHMARK(BM_ProgressListAndChart)->Unit(benchmark::kMillisecond);

void BM_ReplayBlocksOnly(benchmark::State& state)
{
    const std::vector<ProgressRow> rows = Rows();
    std::vector<QByteArray> trials;
    for (const ProgressRow& r : rows) {
        const std::optional<std::vector<QByteArray>> decoded = DecodeDatenBlob(r.Daten);
        for (const QByteArray& t : *decoded)
            trials.push_back(t);
    }
    PipelineConfig cfg = Base();
    cfg.StatisticsType = TypeStavolinXY;
    for (auto _ : state)
        for (const QByteArray& t : trials)
            benchmark::DoNotOptimize(ReplayBlocks(cfg, t).Stats[0].Punkte.Punkte);
}
BENCHMARK(BM_ReplayBlocksOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
