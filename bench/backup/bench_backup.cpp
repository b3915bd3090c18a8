// Backup of a 1 GB database into a backup archive (data module closed,
// service backup, work file removed first, archive written to a temporary
// name and renamed, data module connected again), beside the baseline of
// the same service backup followed by a plain gcab run on its file.
// Goal: within 1.2 times the baseline.
//
// Restore of that archive as the backup window runs it (member unpacked on
// a thread of its own and handed to the restore service through the
// service manager as the service asks for it, restored as a foreign backup
// with indexes inactive, the references made from the schema meanwhile (or
// copies of those kept from the run before), the copy checked and compared
// with them, the schema's indexes built, flushed,
// renamed into place, data module connected again), beside the baseline of
// the bare service restore of the unpacked member. Goal: within 2 times
// the baseline, on an idle machine and at a load of about 8. The restore
// and the bare restore run at load 0 and 8: at 8, a second process of this
// program keeps 8 threads busy while they run (the machine's own load adds
// to it). Beside the restore as the program runs it, the member's restore
// alone is measured both ways the program could take: streamed as it is
// unpacked (the way the restore takes), and unpacked whole into a file
// first that the service then reads.
//
//   bench_backup [--cache <folder>] [benchmark options]
//   bench_backup --burn <threads>      (the load process: runs until killed)
// The database is generated once into the cache folder (default
// $XDG_CACHE_HOME or ~/.cache, below "tremora6-bench/backup-1gb") and
// reused by later runs; the archives go to a temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/child_process.h"
#include "core/data/folders.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/transfer/backup_restore.h"
#include "platform/cabinet/cabinet.h"
#include "platform/cabinet/member_stream.h"
#include "platform/firebird/database.h"
#include "platform/firebird/services.h"

namespace {

using namespace t6;

constexpr qint64 kTargetSize = qint64(1) << 30;
constexpr int kRecording = 1 << 20; // bytes per measurement

QString g_cache;

// A recording as the devices deliver it: 40-byte sample blocks with small
// signed values around a slowly moving level (compresses like real data).
QByteArray Recording(quint32 seed)
{
    QByteArray b(kRecording, '\0');
    QRandomGenerator rng(seed);
    int level = 0;
    for (int at = 0; at + 40 <= b.size(); at += 40) {
        b[at + 5] = 5;
        b[at + 6] = char(90);
        for (int i = 10; i < 40; i += 2) {
            level += int(rng.bounded(7)) - 3;
            const qint16 v = qint16(level + int(rng.bounded(200)) - 100);
            std::memcpy(b.data() + at + i, &v, 2);
        }
    }
    return b;
}

DataFolders CachedDatabase()
{
    const DataFolders folders = MakeDataFolders(g_cache + QStringLiteral("/root"), g_cache + QStringLiteral("/temp"));
    if (QFileInfo(folders.databaseFile).size() >= kTargetSize)
        return folders;
    std::fprintf(stderr, "Erzeuge die Datenbank von 1 GB in %s ...\n", qPrintable(folders.databaseFile));
    QDir().mkpath(folders.databaseDir);
    QFile::remove(folders.databaseFile);
    fb::ConnectionParams p;
    p.database = folders.databaseFile;
    CreateCurrentDatabase(p);
    fb::Database db;
    db.connect(p);
    int patient = 0;
    for (int m = 1; QFileInfo(folders.databaseFile).size() < kTargetSize; ++m) {
        if (m % 20 == 1) {
            ++patient;
            db.execute(QStringLiteral("insert into PATIENTEN (COUNTER, NAME, VORNAME) values (?, ?, 'Bench')"),
                { patient, QStringLiteral("Patient %1").arg(patient) });
        }
        db.execute(QStringLiteral("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN, GERAET) "
                                  "values (?, current_timestamp, 100, ?, ?, 10000)"),
            { m, patient, Recording(quint32(m)) });
        if (m % 50 == 0)
            db.commit();
    }
    db.setGenerator(QStringLiteral("PATIENT_COUNTER"), patient);
    db.commit();
    db.disconnect();
    return folders;
}

// Opens the data module on the folders' database with the installation's
// connection settings; false when either fails.
bool OpenDataModule(TDM1& dm, const DataFolders& folders)
{
    QString error;
    const fb::ConnectionParams connection = LoadConnectionSettings(folders, &error);
    return error.isEmpty() && dm.DataModuleCreate(folders, connection);
}

void BM_BackupIntoArchive(benchmark::State& state)
{
    const DataFolders folders = CachedDatabase();
    QTemporaryDir out;
    TDM1 dm;
    if (!OpenDataModule(dm, folders)) {
        state.SkipWithError("database");
        return;
    }
    const QString archive = out.filePath(QStringLiteral("sicherung.bkp"));
    for (auto _ : state)
        RunBackup(dm, archive);
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / (1 << 20);
}
BENCHMARK(BM_BackupIntoArchive)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_ServiceBackupPlusGcab(benchmark::State& state)
{
    const DataFolders folders = CachedDatabase();
    QTemporaryDir out;
    fb::ConnectionParams p;
    p.database = folders.databaseFile;
    const QString gbk = out.filePath(QStringLiteral("Tremora.gbk"));
    const QString archive = out.filePath(QStringLiteral("sicherung.cab"));
    for (auto _ : state) {
        QFile::remove(gbk);
        fb::BackupDatabase(p, gbk);
        t6::ChildProcess gcab;
        gcab.setWorkingDirectory(out.path());
        gcab.start(QStringLiteral("gcab"),
            { QStringLiteral("-c"), QStringLiteral("-z"), archive, QStringLiteral("Tremora.gbk") });
        if (!gcab.waitForFinished(-1) || gcab.exitCode() != 0)
            state.SkipWithError("gcab");
    }
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / (1 << 20);
}
BENCHMARK(BM_ServiceBackupPlusGcab)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The archive of the cached database, made once.
QString CachedArchive()
{
    const DataFolders folders = CachedDatabase();
    const QString archive = g_cache + QStringLiteral("/sicherung.bkp");
    if (QFileInfo::exists(archive))
        return archive;
    std::fprintf(stderr, "Erzeuge die Sicherung %s ...\n", qPrintable(archive));
    TDM1 dm;
    if (!OpenDataModule(dm, folders))
        return {};
    RunBackup(dm, archive);
    return archive;
}

// A second process of this program that keeps `threads` threads busy
// while it lives; none for 0.
class Load {
public:
    explicit Load(int threads)
    {
        if (threads <= 0)
            return;
        burner_.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--burn"), QString::number(threads) });
        burner_.waitForStarted();
        // It says so once its threads run.
        burner_.waitForReadyRead(10000);
    }
    ~Load()
    {
        if (burner_.state() != t6::ChildProcess::NotRunning) {
            burner_.kill();
            burner_.waitForFinished();
        }
    }

private:
    t6::ChildProcess burner_;
};

void Burn(int threads)
{
    std::atomic<unsigned long> sink { 0 };
    std::vector<std::thread> all;
    for (int i = 0; i < threads; ++i)
        all.emplace_back([&sink] {
            unsigned long x = 1;
            for (;;) {
                for (int k = 0; k < 1000000; ++k)
                    x = x * 6364136223846793005ul + 1442695040888963407ul;
                sink.fetch_add(x & 1, std::memory_order_relaxed);
            }
        });
    std::printf("busy\n");
    std::fflush(stdout);
    for (std::thread& t : all)
        t.join();
}

void LoadCounter(benchmark::State& state)
{
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    state.counters["loadavg_1min"] = load[0];
}

// Processor time of every thread of this process so far, in seconds.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The seconds from the start of a run to each of its named steps, in real
// time ("s_<step>") and in processor time of the whole process ("c_<step>"),
// as counters of the benchmark; steps come from the run's threads.
class StepTimes {
public:
    explicit StepTimes(benchmark::State& state)
        : state_(state)
    {
    }
    void start()
    {
        clock_.start();
        cpu_ = ProcessCpuSeconds();
    }
    std::function<void(const char*)> hook()
    {
        return [this](const char* step) {
            const double wall = double(clock_.nsecsElapsed()) / 1e9;
            const double cpu = ProcessCpuSeconds() - cpu_;
            const std::lock_guard<std::mutex> guard(lock_);
            state_.counters[std::string("s_") + step] = wall;
            state_.counters[std::string("c_") + step] = cpu;
        };
    }

private:
    benchmark::State& state_;
    QElapsedTimer clock_;
    double cpu_ = 0;
    std::mutex lock_;
};

// The cached archive and a data module opened on a database made from the
// schema in a temporary folder, which a restore replaces.
struct RestoreTarget {
    QString archive = CachedArchive();
    QTemporaryDir out;
    DataFolders folders;
    TDM1 dm;
    bool ready = false;
    RestoreTarget()
    {
        folders = MakeDataFolders(out.filePath(QStringLiteral("root")), out.filePath(QStringLiteral("temp")));
        QDir().mkpath(folders.databaseDir);
        fb::ConnectionParams p;
        p.database = folders.databaseFile;
        CreateCurrentDatabase(p);
        ready = !archive.isEmpty() && OpenDataModule(dm, folders);
    }
};

void BM_RestoreFromArchive(benchmark::State& state)
{
    RestoreTarget target;
    if (!target.ready) {
        state.SkipWithError("database");
        return;
    }
    const QString& archive = target.archive;
    const DataFolders& folders = target.folders;
    TDM1& dm = target.dm;
    Load load(int(state.range(0)));
    // The last run's steps.
    StepTimes steps(state);
    RunHooks hooks;
    hooks.step = steps.hook();
    for (auto _ : state) {
        steps.start();
        RunRestore(dm, archive, hooks);
    }
    LoadCounter(state);
    state.counters["database_MB"] = double(QFileInfo(folders.databaseFile).size()) / (1 << 20);
}
BENCHMARK(BM_RestoreFromArchive)->Arg(0)->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_ServiceRestoreOfMember(benchmark::State& state)
{
    const QString archive = CachedArchive();
    QTemporaryDir out;
    const QString gbk = out.filePath(QStringLiteral("Tremora.gbk"));
    fb::ConnectionParams p;
    p.database = out.filePath(QStringLiteral("Tremora.gdb"));
    cab::ExtractFirstMember(archive, gbk);
    Load load(int(state.range(0)));
    for (auto _ : state) {
        QFile::remove(p.database);
        fb::RestoreDatabase(p, gbk);
    }
    LoadCounter(state);
    state.counters["database_MB"] = double(QFileInfo(p.database).size()) / (1 << 20);
}
BENCHMARK(BM_ServiceRestoreOfMember)->Arg(0)->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The restore as the program runs it and the bare service restore of the
// unpacked member, one after the other in every iteration, so that both
// meet the same load of a shared machine; the times are the sums over the
// iterations, "ratio" the restore's over the bare restore's. "rewound"
// counts the runs whose unpacking progress went back (a second pass over
// the member), "failed" the runs that failed.
void BM_RestoreBesideBareService(benchmark::State& state)
{
    RestoreTarget target;
    if (!target.ready) {
        state.SkipWithError("database");
        return;
    }
    const QString& archive = target.archive;
    TDM1& dm = target.dm;
    QTemporaryDir& out = target.out;
    const QString gbk = out.filePath(QStringLiteral("Tremora.gbk"));
    fb::ConnectionParams bare;
    bare.database = out.filePath(QStringLiteral("Bare.gdb"));
    cab::ExtractFirstMember(archive, gbk);
    int rewound = 0;
    int failed = 0;
    std::int64_t last = -1;
    RunHooks hooks;
    hooks.progress = [&](std::int64_t done, std::int64_t) {
        rewound += done < last;
        last = done;
    };
    // The last run's steps.
    StepTimes steps(state);
    hooks.step = steps.hook();
    Load load(int(state.range(0)));
    double restoreSeconds = 0;
    double bareSeconds = 0;
    double restoreCpu = 0;
    double bareCpu = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        QFile::remove(bare.database);
        clock.start();
        double cpu = ProcessCpuSeconds();
        fb::RestoreDatabase(bare, gbk);
        bareSeconds += double(clock.nsecsElapsed()) / 1e9;
        bareCpu += ProcessCpuSeconds() - cpu;
        last = -1;
        clock.start();
        cpu = ProcessCpuSeconds();
        steps.start();
        try {
            RunRestore(dm, archive, hooks);
        } catch (const RunError&) {
            ++failed;
        }
        restoreSeconds += double(clock.nsecsElapsed()) / 1e9;
        restoreCpu += ProcessCpuSeconds() - cpu;
    }
    LoadCounter(state);
    state.counters["restore_s"] = restoreSeconds;
    state.counters["bare_s"] = bareSeconds;
    state.counters["ratio"] = restoreSeconds / bareSeconds;
    // Processor time of the whole process (every thread): without a load of
    // its own that is what the restore and the bare restore need.
    if (state.range(0) == 0) {
        state.counters["restore_cpu_s"] = restoreCpu;
        state.counters["bare_cpu_s"] = bareCpu;
    }
    state.counters["rewound"] = rewound;
    state.counters["failed"] = failed;
}
BENCHMARK(BM_RestoreBesideBareService)->Arg(0)->Arg(8)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The two ways of restoring the archive's member as a foreign backup, one
// after the other in every iteration: as the program does (streamed into
// the service through the service manager as it is unpacked; "stream_s"),
// and unpacked whole into a file first, which the service then reads by
// its name ("file_s"); sums over the iterations.
void BM_ForeignRestoreOfMember(benchmark::State& state)
{
    const QString archive = CachedArchive();
    QTemporaryDir out;
    const QString gbk = out.filePath(QStringLiteral("Tremora.gbk"));
    fb::ConnectionParams p;
    p.database = out.filePath(QStringLiteral("Kopie.gdb"));
    p.noDatabaseTriggers = true;
    fb::RestoreOptions foreign;
    foreign.foreign = true;
    Load load(int(state.range(0)));
    double streamSeconds = 0;
    double fileSeconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        QFile::remove(p.database);
        clock.start();
        RestoreArchiveMember(archive, p, gbk);
        streamSeconds += double(clock.nsecsElapsed()) / 1e9;
        QFile::remove(p.database);
        clock.start();
        cab::ExtractFirstMember(archive, gbk, {}, 0600);
        fb::RestoreDatabase(p, gbk, foreign);
        fileSeconds += double(clock.nsecsElapsed()) / 1e9;
        QFile::remove(gbk);
    }
    LoadCounter(state);
    state.counters["stream_s"] = streamSeconds;
    state.counters["file_s"] = fileSeconds;
}
BENCHMARK(BM_ForeignRestoreOfMember)->Arg(0)->Arg(8)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--burn") == 0) {
        Burn(std::atoi(argv[2]));
        return 0;
    }
    QCoreApplication app(argc, argv);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    g_cache = base + QStringLiteral("/tremora6-bench/backup-1gb");
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
