#pragma once
// The databases of a practice after ten years (10,000 patients, 100,000
// measurements) and of a research group (100,000 / 1,000,000), generated
// once through the program's own schema creation and prepared inserts and
// kept outside the build: $TREMORA_BENCH_CACHE, else
// ~/.cache/tremora6-bench. Each lies below its own data root, as
// tremora6 finds it with TREMORA_DATA_ROOT:
//   <cache>/<name>/Kessmar/Tremora/DB/Tremora.gdb
// Benchmarks read these files and never change them (those that write
// work on a copy or a database of their own).
#include <QString>

namespace t6bench {

struct PracticeSize {
    const char* name; // folder name in the cache
    int patients;
    int measurements;
};

constexpr PracticeSize kPractice { "practice-10k-100k", 10000, 100000 };
constexpr PracticeSize kResearch { "research-100k-1m", 100000, 1000000 };

// Patient 1 has exactly this many measurements, spread over the years and
// over the table, as a patient measured every few days for ten years.
constexpr int kBusyPatient = 1;
constexpr int kBusyPatientMeasurements = 1000;

// The cache folder (created when missing).
QString CacheDir();

// The data root of the database of that size, generated on first use
// (minutes for the large one; progress goes to stderr). Throws
// t6::fb::DatabaseError when it cannot be made.
QString EnsurePracticeDataRoot(const PracticeSize& size);

// The database file below a data root.
QString DatabaseFileOf(const QString& dataRoot);

// A small realistic measurement record: one trial of `blocks` sample
// blocks (DATEN) and its trial header (HEADER).
QByteArray SampleDaten(int blocks, unsigned seed);
QByteArray SampleHeader();

} // namespace t6bench
