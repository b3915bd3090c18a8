#pragma once
// Pieces the benchmark programs share: sway trials made up as the base
// station sends them, the empty-PDF baseline, and the command line of the
// programs that print (--keep <file>, --pictures <picture list>).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "platform/devices/sample_blocks.h"

namespace t6bench {

// A trial of `seconds` at rateHz on sensor 0: blocks of five samples, an
// ellipse of half-axes ampX and ampY with a small fast wobble on x; `phase`
// shifts it by 13 samples a step.
inline QByteArray SwayTrial(int seconds, int rateHz, int phase, double ampX, double ampY)
{
    QByteArray out;
    const int samples = seconds * rateHz;
    for (int n = 0; n < samples; n += 5) {
        t6::SampleBlock b;
        b.bytes[0] = 0;
        b.bytes[5] = 5;
        for (int i = 0; i < 5; ++i) {
            const double t = double(n + i + phase * 13) / rateHz;
            b.setSample(i,
                t6::TXYZ { std::int16_t(ampX * std::sin(t * 5) + 300 * std::sin(t * 31)),
                    std::int16_t(ampY * std::cos(t * 3)), 16384 });
        }
        out.append(reinterpret_cast<const char*>(b.bytes.data()), t6::kSampleBlockSize);
    }
    return out;
}

// DATEN and HEADER of `trials` sway trials of `seconds` at the sample rate of
// rateIndex (phases firstPhase, firstPhase + 1, ...), each header that of
// sensor 1 at zoom 4.
inline std::pair<QByteArray, QByteArray> SwayBlobs(
    int trials, int seconds, int rateIndex, int firstPhase, double ampX, double ampY)
{
    std::vector<QByteArray> data, headers;
    for (int k = 0; k < trials; ++k) {
        data.push_back(SwayTrial(seconds, t6::SampleRateTable[std::size_t(rateIndex)], firstPhase + k, ampX, ampY));
        headers.push_back(
            t6::EncodeTrialHeader(t6::MakeTrialHeader(1, t6::WindowDefaultAxisConfig(), seconds, 4, rateIndex)));
    }
    return { t6::EncodeDatenBlob(data), t6::EncodeHeaderBlob(headers) };
}

// The pipeline settings the benchmarks replay with.
inline t6::PipelineConfig BasePipeline()
{
    t6::PipelineConfig c;
    c.SmoothingCount = 3;
    c.StatSchwelle = 150;
    return c;
}

// Baseline: an empty one-page document written to path (and removed).
inline void EmptyPdfWriterLoop(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        {
            QPdfWriter writer(path);
            QPainter p(&writer);
        }
        QFile::remove(path);
    }
}

// The command line of a printing benchmark: --keep and --pictures taken
// out, the rest (program name and benchmark options) left in args.
struct PrintBenchOptions {
    QString keep;
    QString pictureList;
    std::vector<char*> args;
};

// Also makes the offscreen platform the default.
inline PrintBenchOptions ParsePrintBenchOptions(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    PrintBenchOptions o;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--keep" && i + 1 < argc)
            o.keep = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--pictures" && i + 1 < argc)
            o.pictureList = QString::fromLocal8Bit(argv[++i]);
        else
            o.args.push_back(argv[i]);
    }
    return o;
}

// Runs the benchmarks the options name; the program's answer.
inline int RunBenchmarks(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace t6bench
