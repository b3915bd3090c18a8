// Database figures on the embedded engine (forced writes on, as installed):
// storing a measurement with a 2 MB recording, and reading the patient list
// and one patient's measurement list from a database of 10,000 patients and
// 100,000 measurements (1 KB recordings each, so that the file stays small).
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "core/data/dataset.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"

namespace {

// Owns a fresh database file inside a temporary directory. `params` points at that file, so the
// database lasts only as long as this object and its directory.
struct BenchDatabase {
    QTemporaryDir dir;
    t6::fb::ConnectionParams params;

    explicit BenchDatabase(bool filled)
    {
        params.database = dir.filePath(QStringLiteral("Tremora.gdb"));
        t6::fb::Database db;
        db.create(params);
        // The schema script creates the tables and generators that the inserts below and the
        // datasets in the benchmarks rely on, so it must run first.
        t6::fb::RunScript(db, t6::CurrentSchemaScript());
        // Each table is filled by a single execute block whose loop runs inside the engine. This
        // inserts 10,000 patients and 100,000 measurements without one client statement per row.
        if (filled) {
            db.execute(QStringLiteral(
                "execute block as declare i integer = 0; begin "
                "while (i < 10000) do begin "
                "  insert into PATIENTEN (COUNTER, NAME, VORNAME, NUMMER, GEBURTSJAHR, DIAGNOSEN, SCHMERZSKALA) "
                "  values (:i + 1, 'Müller' || :i, 'Jörg', :i, '1960-01-01', "
                "          cast('Diagnose eins' || ascii_char(13) || ascii_char(10) as blob), "
                "          cast(lpad('', 23, 'p') as blob)); "
                "  i = i + 1; end end"));
            // `mod(:i, 10000) + 1` deals the measurements out in turn, so each patient gets
            // exactly ten. For example, i = 10003 goes to patient 4.
            db.execute(
                QStringLiteral("execute block as declare i integer = 0; begin "
                               "while (i < 100000) do begin "
                               "  insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN, HEADER, GERAET) "
                               "  values (:i + 1, current_timestamp, 100, mod(:i, 10000) + 1, "
                               "          cast(lpad('', 1000, 'd') as blob), cast(lpad('', 35, 'h') as blob), 10000); "
                               "  i = i + 1; end end"));
            // The inserts set COUNTER explicitly (1..10000 and 1..100000), so the generators are
            // moved to the last value used. Counters taken from them later then follow on.
            db.setGenerator(QStringLiteral("PATIENT_COUNTER"), 10000);
            db.setGenerator(QStringLiteral("MESSUNG_COUNTER"), 100000);
        }
        // The commit makes the rows visible to the separate connections that the benchmarks open
        // on this file.
        db.commit();
        db.disconnect();
    }
};

void BM_InsertMeasurement2MB(benchmark::State& state)
{
    // This benchmark writes, so it gets an empty database of its own instead of the shared filled
    // one.
    BenchDatabase base(false);
    t6::fb::Database db;
    db.connect(base.params);
    t6::Dataset messungen(db, QStringLiteral("Messungen"));
    // Counters start at 1, so this query returns no rows. The dataset opens empty and serves only
    // to append.
    messungen.setSql(QStringLiteral("Select * from Messungen where Counter < 0"));
    messungen.setUpdateSql(t6::MakeUpdateSql(QStringLiteral("MESSUNGEN"), t6::MessungenColumns()));
    messungen.setGenerator(QStringLiteral("COUNTER"), QStringLiteral("MESSUNG_COUNTER"));
    messungen.open();
    // A 2 MB recording of varying bytes. For example, i = 2048 gives 26624 + 1, which is stored as
    // the byte 1.
    QByteArray recording(2 * 1024 * 1024, '\0');
    for (int i = 0; i < recording.size(); ++i)
        recording[i] = char(i * 13 + (i >> 11));
    for (auto _ : state) {
        messungen.append();
        messungen.setField(QStringLiteral("DATUM"), QDateTime::currentDateTime());
        messungen.setField(QStringLiteral("TYP"), 100);
        messungen.setField(QStringLiteral("PATIENT"), 1);
        messungen.setField(QStringLiteral("DATEN"), recording);
        messungen.setField(QStringLiteral("HEADER"), QByteArray(35, 'h'));
        messungen.post();
        // Each iteration includes a commit. The retaining form keeps the dataset usable for the
        // next append.
        db.commitRetaining();
    }
    // Only the recording is counted as processed bytes; the header and other fields are not.
    state.SetBytesProcessed(state.iterations() * recording.size());
}
BENCHMARK(BM_InsertMeasurement2MB)->Unit(benchmark::kMillisecond);

// Built on first call by whichever reading benchmark runs first, before its timed loop, then
// shared by all three until the program ends.
BenchDatabase& Filled()
{
    static BenchDatabase filled(true);
    return filled;
}

void BM_SelectPatientList(benchmark::State& state)
{
    t6::fb::Database db;
    db.connect(Filled().params);
    t6::Dataset patienten(db, QStringLiteral("Patienten"));
    patienten.setSql(QStringList { QStringLiteral("Select * from Patienten"), QStringLiteral("Order by Name") });
    for (auto _ : state) {
        patienten.open();
        benchmark::DoNotOptimize(patienten.recordCount());
    }
    // Taken from the last open; 10,000 with the filled database.
    state.counters["rows"] = patienten.recordCount();
}
BENCHMARK(BM_SelectPatientList)->Unit(benchmark::kMillisecond);

void BM_SelectMeasurementsOfOnePatient(benchmark::State& state)
{
    t6::fb::Database db;
    db.connect(Filled().params);
    t6::Dataset messungen(db, QStringLiteral("Messungen"));
    // With ten measurements per patient dealt out in turn, patient 4711 has exactly ten: i = 4710,
    // 14710, …, 94710.
    messungen.setSql(QStringList { QStringLiteral("Select * from Messungen"), QStringLiteral("Where"),
        QStringLiteral("Patient = 4711"), QStringLiteral("Order by Datum desc") });
    for (auto _ : state) {
        messungen.open();
        benchmark::DoNotOptimize(messungen.recordCount());
    }
    state.counters["rows"] = messungen.recordCount();
}
BENCHMARK(BM_SelectMeasurementsOfOnePatient)->Unit(benchmark::kMillisecond);

// The start opens the whole measurements dataset (without the recordings).
void BM_OpenAllMeasurements(benchmark::State& state)
{
    t6::fb::Database db;
    db.connect(Filled().params);
    t6::Dataset messungen(db, QStringLiteral("Messungen"));
    messungen.setSql(QStringLiteral("Select * from Messungen"));
    for (auto _ : state) {
        messungen.open();
        benchmark::DoNotOptimize(messungen.recordCount());
    }
    // Every measurement, 100,000 rows.
    state.counters["rows"] = messungen.recordCount();
}
BENCHMARK(BM_OpenAllMeasurements)->Unit(benchmark::kMillisecond);

} // namespace
