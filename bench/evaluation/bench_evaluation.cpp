// The evaluation's two costs, each beside its baseline:
//   BM_OpenAndReplay: open a stored measurement of 20 trials x 60 s x 800 Hz
//     (blobs checked, every trial replayed for its score) and paint its 20
//     thumbnails and the large target chart. Goal: under 150 ms.
//     Baseline BM_ReplayBlocksOnly: the bare pipeline over the same blocks once.
//   BM_ResultPagePdf: the result page of 10 trials x 30 s x 50 Hz to a
//     finished PDF file. Goal: under 300 ms.
//     Baseline BM_EmptyPdfWriter: an empty one-page QPdfWriter document.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

#include "bench/common/bench_support.h"
#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"
#include "evaluation/evaluation_charts.h"
#include "evaluation/evaluation_model.h"
#include "evaluation/result_page.h"
#include "reports/print_to_pdf.h"

namespace {

using namespace t6;

// Builds a measurement row in memory from synthetic blobs; no database is involved. Typ 100 is the
// same type code that the database benchmark stores.
EvaluationRow Row(int trials, int seconds, int rateIndex)
{
    const auto [daten, header] = t6bench::SwayBlobs(trials, seconds, rateIndex, 0, 2000, 1200);
    EvaluationRow row;
    row.Counter = 1;
    row.Typ = 100;
    row.Fehler = 1;
    row.Daten = daten;
    row.Header = header;
    return row;
}

void BM_OpenAndReplay(benchmark::State& state)
{
    // 20 trials of 60 s at rate index 0 (800 Hz), generated once so that making the blobs stays
    // outside the timing.
    const EvaluationRow row = Row(20, 60, 0);
    for (auto _ : state) {
        // The load runs inside the loop, so every iteration pays for the blob checks and the
        // replay of every trial as well as the painting.
        const LoadedMeasurement m = LoadMeasurement(row, std::nullopt, t6bench::BasePipeline());
        ChartContext ctx;
        ctx.Measurement = &m;
        ctx.Settings = ChartReplaySettings(m, t6bench::BasePipeline());
        TrialSelection sel;
        sel.Reset();
        // One 100×67 thumbnail per trial, indexed from 1 to 20.
        for (int k = 1; k <= 20; ++k) {
            ImageCanvas thumb(100, 67);
            PaintThumbnail(thumb, ctx, k, false, sel);
        }
        ImageCanvas chart(700, 700);
        benchmark::DoNotOptimize(PaintTargetChart(chart, ctx, sel));
    }
}
BENCHMARK(BM_OpenAndReplay)->Unit(benchmark::kMillisecond);

// The same load without any painting. The difference from BM_OpenAndReplay gives the cost of the
// thumbnails and the chart.
void BM_OpenOnly(benchmark::State& state)
{
    const EvaluationRow row = Row(20, 60, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadMeasurement(row, std::nullopt, t6bench::BasePipeline()).Points);
}
BENCHMARK(BM_OpenOnly)->Unit(benchmark::kMillisecond);

void BM_ReplayBlocksOnly(benchmark::State& state)
{
    const EvaluationRow row = Row(20, 60, 0);
    // Decoding happens before the loop. The config is set by hand to match the stored trials (type
    // 100, 800 Hz, zoom 4, default axes for sensor 0), so only the replay is timed.
    const auto trials = DecodeDatenBlob(row.Daten);
    PipelineConfig cfg = t6bench::BasePipeline();
    cfg.StatisticsType = 100;
    cfg.SampleRateHz = 800;
    cfg.Zoom = 4;
    cfg.SensorMap[0] = WindowDefaultAxisConfig();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const QByteArray& t : *trials)
            sum += ReplayBlocks(cfg, t).Stats[0].Punkte.Punkte;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReplayBlocksOnly)->Unit(benchmark::kMillisecond);

void BM_ResultPagePdf(benchmark::State& state)
{
    QTemporaryDir dir;
    // 10 trials of 30 s at rate index 4 (50 Hz).
    const EvaluationRow row = Row(10, 30, 4);
    const LoadedMeasurement m = LoadMeasurement(row, std::nullopt, t6bench::BasePipeline());
    TSKTDruck page;
    ResultPageInput in;
    in.Measurement = &m;
    in.PatientName = PatientNameLine { QStringLiteral("Erika"), QStringLiteral("Muster"), {}, {} };
    in.Settings = EvaluationReplaySettings(m, t6bench::BasePipeline());
    // The header is built once. Each iteration builds the document, renders it to PDF bytes and
    // writes the file; returned errors are not checked.
    const HeaderContent header = page.Header(CustomerHeader(), QString(), QImage());
    int n = 0;
    for (auto _ : state) {
        ImageCanvasFactory canvases;
        const ReportDocument doc = page.Document(header, in, canvases);
        QString error;
        const QByteArray bytes = RenderPdf(doc, &error);
        // `n % 4` cycles through r0..r3, so at most four files stay in the temporary directory.
        // For example, n = 5 writes r1.pdf.
        WritePrivateFile(dir.filePath(QStringLiteral("r%1.pdf").arg(n++ % 4)), bytes, &error);
    }
}
BENCHMARK(BM_ResultPagePdf)->Unit(benchmark::kMillisecond);

void BM_EmptyPdfWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        // The same four-name cycle. Ending the painter finishes the empty one-page document.
        QPdfWriter w(dir.filePath(QStringLiteral("e%1.pdf").arg(n++ % 4)));
        QPainter p(&w);
        p.end();
    }
}
BENCHMARK(BM_EmptyPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Forced before QGuiApplication is constructed, since the platform is chosen there. Painting
    // and QPdfWriter then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallFontSubstitutes();
    return t6bench::RunBenchmarks(&argc, argv);
}
