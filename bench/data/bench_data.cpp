// Figures of the data module at the size of a practice after ten years
// (10,000 patients / 100,000 measurements) and of a research group
// (100,000 / 1,000,000), each beside its baseline:
//   - start of tremora6 to the idle main window (a real child process with
//     TREMORA_BENCH_QUIT_WHEN_IDLE=1, no splash pause) and its resident
//     memory, beside an empty Qt widget program;
//   - opening the patient picker at 100,000 patients, beside a bare select of
//     the rows of its first screens;
//   - loading a patient with 1,000 of 1,000,000 measurements (measurement
//     list and main window view), beside a bare select of those rows;
//   - saving a measurement with 2 MB of blobs through the program's path,
//     beside a bare prepared insert and commit of the same row;
//   - resident memory during a 10-minute measurement at 800 Hz (the
//     acquisition tick on the scripted simulator with a fake clock), against
//     the size of the trial's own stream.
// The databases come from the cache of fixture.h (generated on first use);
// the benchmarks work on copies in a temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/data/fixture.h"
#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/pipeline.h"
#include "app/bench_start.h"
#include "core/data/folders.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/patients/patient_list_view.h"
#include "core/patients/patient_search.h"
#include "core/patients/patient_windows.h"
#include "platform/common/child_process.h"
#include "core/settings/db_filter.h"
#include "core/patients/tform3.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "core/records/measurement_row_tdm1.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"
#include "platform/firebird/database.h"
#include "platform/media/picture_list.h"

namespace {

using namespace t6bench;

// ---------------------------------------------------------------------------
// Working copies of the cached databases, made once per run.

struct WorkCopy {
    QTemporaryDir dir;
    QString dataRoot;
};

WorkCopy& CopyOf(const PracticeSize& size)
{
    static std::map<QString, std::unique_ptr<WorkCopy>> copies;
    auto& slot = copies[QLatin1String(size.name)];
    if (!slot) {
        const QString cached = EnsurePracticeDataRoot(size);
        slot = std::make_unique<WorkCopy>();
        slot->dataRoot = slot->dir.path() + QStringLiteral("/root");
        const QString file = DatabaseFileOf(slot->dataRoot);
        QDir().mkpath(QFileInfo(file).path());
        if (!QFile::copy(DatabaseFileOf(cached), file))
            throw t6::fb::DatabaseError(QStringLiteral("Kopie von %1 misslungen").arg(cached));
    }
    return *slot;
}

// ---------------------------------------------------------------------------
// Start to the idle main window, as a child process.

struct ChildRun {
    double seconds = 0;
    long idleRssKiB = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// The offscreen platform with a screen of 1280 x 1024 (the program refuses
// screens below 1024 x 768).
QString ScreenConfig()
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.json"));
    QFile f(file);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(R"({ "screens": [ { "name": "Bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    return file;
}

ChildRun RunChild(const QString& program, const std::map<QByteArray, QByteArray>& env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env)
        environment.insert(QString::fromLocal8Bit(k), QString::fromLocal8Bit(v));
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    QElapsedTimer clock;
    clock.start();
    // Waited for here, with wait4, for the child's peak memory.
    const pid_t pid = t6::StartWaitable(program, {}, environment.toStringList(), -1, out[1], -1);
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    ::close(out[1]);
    QByteArray text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, int(n));
    ::close(out[0]);
    int status = 0;
    struct rusage usage { };
    ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakRssKiB = usage.ru_maxrss;
    const int at = text.indexOf("idle-rss-kb ");
    if (at >= 0)
        run.idleRssKiB = text.mid(at + 12).split(' ').value(0).toLong();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.contains("visible 1");
    return run;
}

void ReportChild(benchmark::State& state, long idle, long peak, int runs)
{
    state.counters["idle_rss_MB"] = double(idle) / runs / 1024.0;
    state.counters["peak_rss_MB"] = double(peak) / runs / 1024.0;
}

void BM_StartEmptyQtProgram(benchmark::State& state)
{
    std::map<QByteArray, QByteArray> env { { "QT_QPA_PLATFORM", "offscreen:configfile=" + ScreenConfig().toUtf8() } };
    long idle = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const ChildRun r = RunChild(QStringLiteral(T6_BINARY_DIR "/bench/data/bench_empty_qt"), env);
        if (!r.ok) {
            state.SkipWithError("Das leere Qt-Programm endete nicht wie erwartet.");
            return;
        }
        state.SetIterationTime(r.seconds);
        idle += r.idleRssKiB;
        peak += r.peakRssKiB;
        ++runs;
    }
    ReportChild(state, idle, peak, runs);
}
BENCHMARK(BM_StartEmptyQtProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void StartTremora(benchmark::State& state, const PracticeSize& size)
{
    const WorkCopy& copy = CopyOf(size);
    QTemporaryDir config;
    std::map<QByteArray, QByteArray> env {
        { "QT_QPA_PLATFORM", "offscreen:configfile=" + ScreenConfig().toUtf8() },
        { "TREMORA_BENCH_QUIT_WHEN_IDLE", "1" },
        { "TREMORA_DATA_ROOT", QFile::encodeName(copy.dataRoot) },
        { "TREMORA_CONFIG_DIR", QFile::encodeName(config.path()) },
    };
    long idle = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const ChildRun r = RunChild(QStringLiteral(T6_BINARY_DIR "/bin/tremora6"), env);
        if (!r.ok) {
            state.SkipWithError("tremora6 endete nicht mit sichtbarem Hauptfenster.");
            return;
        }
        state.SetIterationTime(r.seconds);
        idle += r.idleRssKiB;
        peak += r.peakRssKiB;
        ++runs;
    }
    ReportChild(state, idle, peak, runs);
}

void BM_StartTremora_10k_100k(benchmark::State& state)
{
    StartTremora(state, kPractice);
}
void BM_StartTremora_100k_1M(benchmark::State& state)
{
    StartTremora(state, kResearch);
}
BENCHMARK(BM_StartTremora_10k_100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartTremora_100k_1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---------------------------------------------------------------------------
// The data module on the research database, in this process.

struct OpenModule {
    QTemporaryDir temp;
    t6::TDM1 dm;
    t6::AcquisitionState state;

    explicit OpenModule(const PracticeSize& size)
    {
        const WorkCopy& copy = CopyOf(size);
        t6::fb::ConnectionParams connection;
        connection.database = DatabaseFileOf(copy.dataRoot);
        if (!dm.DataModuleCreate(
                t6::MakeDataFolders(copy.dataRoot, temp.path() + QStringLiteral("/Kessmar/")), connection))
            throw t6::fb::DatabaseError(QStringLiteral("Die Datenbank kann nicht geöffnet werden."));
    }
};

OpenModule& Research()
{
    static OpenModule module(kResearch);
    return module;
}

void BM_PatientPickerOpen_100k(benchmark::State& state)
{
    OpenModule& m = Research();
    t6::PictureList pictures;
    t6::PatientWindowsHost host;
    t6::TForm3 picker(m.dm, m.state, pictures, host);
    picker.resize(1000, 400);
    for (auto _ : state) {
        picker.show(); // fills the list (showEvent)
        QApplication::processEvents(); // layout and first paint
        state.PauseTiming();
        picker.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PatientPickerOpen_100k)->Unit(benchmark::kMillisecond);

// Baseline: the rows of the picker's first screens, read bare.
void BM_PatientPickerOpen_100k_BareSelect(benchmark::State& state)
{
    OpenModule& m = Research();
    for (auto _ : state) {
        auto c = m.dm.IBDatabase1.openCursor(
            QStringLiteral("select COUNTER, VORNAME, NAME, NUMMER, LETZTER_ZUGRIFF from PATIENTEN order by NAME"));
        QVariantList row;
        for (int i = 0; i < 200 && c->fetch(&row); ++i)
            benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_PatientPickerOpen_100k_BareSelect)->Unit(benchmark::kMillisecond);

// A name search in the picker at 100,000 patients (no goal; for the record):
// the list's first batch of patients whose name holds "mü".
void BM_PatientSearch_100k(benchmark::State& state)
{
    OpenModule& m = Research();
    const t6::TDBFilter off;
    for (auto _ : state) {
        const auto source = t6::OpenPatientList(m.dm, off, false, QStringLiteral("mü"), QString());
        benchmark::DoNotOptimize(source->next(t6::PatientListModel::kBatch));
    }
}
BENCHMARK(BM_PatientSearch_100k)->Unit(benchmark::kMillisecond);

void BM_LoadPatient_1000_of_1M(benchmark::State& state)
{
    OpenModule& m = Research();
    m.state.CurrentPatient = kBusyPatient;
    size_t listed = 0;
    for (auto _ : state) {
        t6::FillMessHeader(m.dm, m.state, false);
        const t6::PatientView view = t6::Ladepatient(m.dm, m.state, false);
        benchmark::DoNotOptimize(view);
        listed = m.state.MessHeaders.size();
    }
    state.counters["measurements"] = double(listed);
}
BENCHMARK(BM_LoadPatient_1000_of_1M)->Unit(benchmark::kMillisecond);

// Baseline: the same rows with their first DATEN bytes, read bare.
void BM_LoadPatient_1000_of_1M_BareSelect(benchmark::State& state)
{
    OpenModule& m = Research();
    for (auto _ : state) {
        const t6::fb::ResultSet rs = m.dm.IBDatabase1.query(
            QStringLiteral("select COUNTER, DATUM, TYP, GERAET, substring(DATEN from 1 for 4) from MESSUNGEN "
                           "where PATIENT = ? order by DATUM desc"),
            { kBusyPatient });
        benchmark::DoNotOptimize(rs.rows.size());
    }
}
BENCHMARK(BM_LoadPatient_1000_of_1M_BareSelect)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Saving a measurement with 2 MB of blobs.

QByteArray Recording2MB()
{
    QByteArray r = SampleDaten((2 * 1024 * 1024 - 8) / 40, 7u);
    return r;
}

struct FreshDatabase {
    QTemporaryDir dir;
    t6::fb::ConnectionParams params;
    QString dataRoot;
    FreshDatabase()
    {
        dataRoot = dir.path() + QStringLiteral("/root");
        params.database = DatabaseFileOf(dataRoot);
        QDir().mkpath(QFileInfo(params.database).path());
        t6::CreateCurrentDatabase(params);
        t6::fb::Database db;
        db.connect(params);
        db.execute(QStringLiteral("insert into PATIENTEN (COUNTER, NAME, VORNAME) values (1, 'Müller', 'Anna')"));
        db.setGenerator(QStringLiteral("PATIENT_COUNTER"), 1);
        db.commit();
        db.disconnect();
    }
};

// The program's save (the measurements dataset on the patient's rows, as
// after loading the patient; insert through its update statement with the
// counter from the generator; commit with retained context) and, in turn
// with it so that both meet the same load of the machine, the baseline: a
// bare prepared insert of the same row (counter from the generator) and a
// commit, on a database of its own. The time is the program's; the
// counters give the baseline's and the ratio.
void BM_SaveMeasurement2MB(benchmark::State& state)
{
    FreshDatabase fresh;
    QTemporaryDir temp;
    t6::TDM1 dm;
    if (!dm.DataModuleCreate(
            t6::MakeDataFolders(fresh.dataRoot, temp.path() + QStringLiteral("/Kessmar/")), fresh.params)) {
        state.SkipWithError("Die Datenbank kann nicht geöffnet werden.");
        return;
    }
    t6::AcquisitionState st;
    st.CurrentPatient = 1;
    t6::FillMessHeader(dm, st, false);
    t6::Tdm1MeasurementSink sink(dm);
    t6::MeasurementRow row;
    row.Patient = 1;
    row.Typ = 100;
    row.Geraet = 10000;
    row.Riegeleinstellung = 0;
    row.Daten = Recording2MB();
    row.Header = SampleHeader();

    FreshDatabase bareFile;
    t6::fb::Database bare;
    bare.connect(bareFile.params);
    const auto insert = bare.prepare(
        QStringLiteral("insert into MESSUNGEN (COUNTER, DATUM, DATEN, TYP, PATIENT, LETZTER_ZUGRIFF, HEADER, GERAET, "
                       "RIEGELEINSTELLUNG, FEHLER, SCHMERZEN, MESSDAUER, PAUSE) "
                       "values (gen_id(MESSUNG_COUNTER, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    double program = 0, baseline = 0;
    QElapsedTimer clock;
    bool programFirst = false;
    auto saveBare = [&] {
        clock.start();
        insert->execute({ QDateTime::currentDateTime(), row.Daten, 100, 1, QVariant(), *row.Header, 10000, 0,
            QVariant(), QVariant(), QVariant(), QVariant() });
        bare.commitRetaining();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    auto saveProgram = [&] {
        clock.start();
        row.Datum = QDateTime::currentDateTime();
        benchmark::DoNotOptimize(sink.InsertMeasurement(row));
        return double(clock.nsecsElapsed()) / 1e9;
    };
    for (auto _ : state) {
        // In turn which goes first, so that neither always meets the
        // other's writes still on their way to the disk.
        programFirst = !programFirst;
        double p = 0, b = 0;
        if (programFirst) {
            p = saveProgram();
            b = saveBare();
        } else {
            b = saveBare();
            p = saveProgram();
        }
        state.SetIterationTime(p);
        program += p;
        baseline += b;
    }
    state.counters["bare_insert_ms"] = 1000.0 * baseline / double(state.iterations());
    state.counters["ratio"] = baseline > 0 ? program / baseline : 0;
    state.SetBytesProcessed(state.iterations() * row.Daten.size());
}
BENCHMARK(BM_SaveMeasurement2MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// ---------------------------------------------------------------------------
// Resident memory during a 10-minute measurement at 800 Hz.

class QuietWindow : public t6::MeasurementWindowLink {
public:
    void PaintValues() override { }
    void TimerProc(QObject*) override { }
    void Timer2Proc(QObject*) override { }
    void StartStop(QObject*) override { ++startStops; }
    void EnableStartButton() override { }
    int startStops = 0;
};

void BM_Measurement10Min800Hz_Memory(benchmark::State& state)
{
    constexpr int kRateHz = 800;
    constexpr int kTickMs = 50;
    constexpr int kTicks = 10 * 60 * 1000 / kTickMs;
    constexpr int kBlocksPerTick = kRateHz * kTickMs / 1000 / 5; // 5 samples a block
    for (auto _ : state) {
        std::uint32_t now = 100000;
        t6::SetTickSource([&now] { return now; });
        auto st = std::make_unique<t6::AcquisitionState>();
        t6::ScriptedKabrix kabrix;
        t6::ScriptedSendrix sendrix;
        t6::MeasurementWindows windows;
        QuietWindow window;
        windows.Register(100, &window);
        QTimer timer1, debounce;
        timer1.setInterval(kTickMs);
        t6::AcquisitionTick tick(*st, kabrix, sendrix, windows, timer1, debounce);
        kabrix.OpenDevice(0);
        kabrix.SetOptions(0, 0, 16, 3); // 800 Hz
        kabrix.StartMeasurement(0);
        st->DEVOnline = true;
        st->MeasurementType = 100;
        st->AcquireChannelMask[0] = 0x01;
        st->LastPacketTick = now;
        st->pipeline.ResetHistory.fill(true);
        t6::ResetStatistik(st->pipeline);
        timer1.start();

        // The trial's blocks, made before the first reading of the memory:
        // plausible body sway of one sensor (two slow swings and a little
        // noise, raw units).
        std::vector<t6::SampleBlock> blocks;
        blocks.reserve(size_t(kTicks) * kBlocksPerTick);
        unsigned noise = 12345u;
        for (int b = 0; b < kTicks * kBlocksPerTick; ++b) {
            std::vector<t6::TXYZ> samples;
            for (int k = 0; k < 5; ++k) {
                const double t = double(b * 5 + k) / kRateHz;
                noise = noise * 1103515245u + 12345u;
                const int jitter = int((noise >> 16) % 41) - 20;
                samples.push_back(t6::TXYZ { std::int16_t(1200 * std::sin(2.1 * t) + 300 * std::sin(9.0 * t) + jitter),
                    std::int16_t(900 * std::cos(1.7 * t) + jitter), 16384 });
            }
            blocks.push_back(t6::MakeSampleBlock(0, 5, samples, 150, 0xC8, 0));
        }
        // Memory that the allocator holds free (earlier benchmarks, the old
        // buffers of a grown stream) is handed back before each reading, so
        // that the figures show what is in use.
        ::malloc_trim(0);
        const long before = t6::ResidentMemoryKiB();
        long highest = before;
        for (int i = 0; i < kTicks; ++i) {
            kabrix.station.queueBlocks(std::vector<t6::SampleBlock>(
                blocks.begin() + i * kBlocksPerTick, blocks.begin() + (i + 1) * kBlocksPerTick));
            now += kTickMs;
            tick.Timer1Timer();
            // The scripted simulator logs every call for tests; that log is
            // no part of the program's memory.
            kabrix.calls.clear();
            if (i % 1000 == 0)
                highest = std::max(highest, t6::ResidentMemoryKiB());
        }
        ::malloc_trim(0);
        const long end = t6::ResidentMemoryKiB();
        highest = std::max(highest, end);
        // The trial's own data: the recorded stream, held in a buffer that
        // grows by doubling (its capacity is what it occupies).
        const double stream = double(st->DataStreams[0].size()) / 1024.0;
        const double capacity = double(st->DataStreams[0].data().capacity()) / 1024.0;
        state.counters["stream_KiB"] = stream;
        state.counters["stream_capacity_KiB"] = capacity;
        state.counters["rss_growth_end_KiB"] = double(end - before);
        state.counters["rss_growth_peak_KiB"] = double(highest - before);
        state.counters["growth_beyond_stream_KiB"] = double(end - before) - capacity;
        state.counters["window_stops"] = window.startStops;
        timer1.stop();
        t6::SetTickSource({});
    }
}
BENCHMARK(BM_Measurement10Min800Hz_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const t6::fb::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
