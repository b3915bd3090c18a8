/*
 * Builds the benchmark databases of patients and measurements at a given size and keeps them in a
 * cache folder for reuse. EnsurePracticeDataRoot reuses a cached database when a matching version
 * stamp sits beside it. Otherwise it calls Generate, which writes into a ".partial" file that is
 * then renamed, and writes the stamp last. Generate fills the patients first, then the
 * measurements, committing in batches, and after each table sets its counter generator to the
 * highest counter. SampleDaten and SampleHeader build the blob contents that Generate and the
 * benchmarks store.
 */
#include "bench/data/fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>

#include "core/data/schema.h"
#include "platform/firebird/database.h"

namespace t6bench {

namespace {

// Raised when the generated content changes, so that old caches are made
// anew.
constexpr int kFixtureVersion = 1;

const char* const kSurnames[]
    = { "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann",
          "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Zimmermann",
          "Braun", "Krüger", "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Schmitz", "Krause", "Meier" };
const char* const kFirstNames[] = { "Anna", "Jörg", "Maria", "Peter", "Ursula", "Thomas", "Monika", "Michael", "Petra",
    "Andreas", "Sabine", "Stefan", "Renate", "Klaus", "Birgit", "Jürgen", "Heike", "Frank", "Karin", "Uwe" };
// Type 100 is listed three times, so a uniform draw picks it 3 times in 13.
const int kTypes[] = { 100, 100, 100, 102, 103, 120, 121, 150, 151, 152, 153, 154, 200 };

// The leading "\r" rewrites one stderr line for each call; the newline comes only when done
// reaches total.
void Progress(const char* what, int done, int total)
{
    std::fprintf(stderr, "\r%s %d / %d", what, done, total);
    if (done == total)
        std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

void Generate(const PracticeSize& size, const QString& file)
{
    t6::fb::ConnectionParams params;
    params.database = file;
    t6::CreateCurrentDatabase(params);
    t6::fb::Database db;
    db.connect(params);
    // The seed depends only on the patient count, so each size gets the same sequence on every run
    // and a different one from the other sizes.
    std::mt19937 rng(20261214u + unsigned(size.patients));

    const auto patient = db.prepare(QStringLiteral(
        "insert into PATIENTEN (COUNTER, NAME, VORNAME, STRASSE, HAUSNUMMER, PLZ, ORT, NUMMER, GESCHLECHT, "
        "GEBURTSJAHR, GROESSE, GEWICHT, DIAGNOSEN, SCHMERZSKALA, LETZTER_ZUGRIFF, HAENDIGKEIT) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate firstDay(2016, 1, 4);
    for (int i = 1; i <= size.patients; ++i) {
        const QString name = QString::fromUtf8(kSurnames[rng() % std::size(kSurnames)]);
        const QString first = QString::fromUtf8(kFirstNames[rng() % std::size(kFirstNames)]);
        QByteArray pain(23, '\0');
        // Only byte 15 of the 23-byte blob is set, to a value from 0 to 10.
        pain[15] = char(rng() % 11);
        patient->execute({ i, name, first, QStringLiteral("Hauptstraße"), QString::number(1 + rng() % 120),
            QString::number(10000 + rng() % 89999), QStringLiteral("Musterstadt"), QString::number(i),
            (rng() % 2) ? QStringLiteral("weiblich") : QStringLiteral("männlich"),
            QDateTime(QDate(1930 + int(rng() % 80), 1 + int(rng() % 12), 1 + int(rng() % 28)), QTime(0, 0)),
            int(150 + rng() % 50), int(50 + rng() % 60), QByteArray("Schwindel\r\nGangunsicherheit\r\n"), pain,
            QDateTime(firstDay.addDays(rng() % 3650), QTime(10, 0)), int(1 + rng() % 2) });
        // Commits every 10,000 rows and after the last row, so no one transaction holds the whole
        // table.
        if (i % 10000 == 0 || i == size.patients) {
            db.commit();
            Progress("Patienten", i, size.patients);
        }
    }
    // The generator is set to the highest counter used, so later inserts that take their counter
    // from it start above the generated rows.
    db.setGenerator(QStringLiteral("PATIENT_COUNTER"), size.patients);

    // Measurements in the order they were taken over ten years; the busy
    // patient's measurements are spread evenly among them.
    const auto measurement
        = db.prepare(QStringLiteral("insert into MESSUNGEN (COUNTER, DATUM, DATEN, TYP, PATIENT, HEADER, GERAET, "
                                    "RIEGELEINSTELLUNG, FEHLER, SCHMERZEN, MESSDAUER, PAUSE) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QByteArray header = SampleHeader();
    // This is the ten-year span in seconds. Multiplied by i below, it needs 64 bits: at 1,000,000
    // measurements, 315,360,000 × i reaches about 3.2e14.
    const qint64 span = qint64(3650) * 86400;
    // Integer division. Every busyEvery-th row goes to kBusyPatient, so that patient's rows are
    // spread evenly over the dates.
    const int busyEvery = size.measurements / kBusyPatientMeasurements;
    for (int i = 1; i <= size.measurements; ++i) {
        const bool busy = i % busyEvery == 0;
        // The other rows draw a patient from 2 to size.patients, which needs size.patients ≥ 2.
        const int who = busy ? kBusyPatient : 2 + int(rng() % unsigned(size.patients - 1));
        const int typ = kTypes[rng() % std::size(kTypes)];
        const QDateTime when = QDateTime(firstDay, QTime(8, 0)).addSecs(span * i / size.measurements);
        // Only types 100 to 105 get a device, 10000 to 10002; all others get 0.
        const QVariant geraet = typ >= 100 && typ <= 105 ? QVariant(10000 + int(rng() % 3)) : QVariant(0);
        // Type 200 gets 20 bytes of 0x01 and a null HEADER. Other types get 20 sample blocks
        // seeded by the row counter (808 bytes).
        const QByteArray daten = typ == 200 ? QByteArray(20, '\1') : SampleDaten(20, unsigned(i));
        measurement->execute({ i, when, daten, typ, who, typ == 200 ? QVariant() : QVariant(header), geraet,
            int(rng() % 3), 0, int(rng() % 11), 30, 0 });
        if (i % 20000 == 0 || i == size.measurements) {
            db.commit();
            Progress("Messungen", i, size.measurements);
        }
    }
    db.setGenerator(QStringLiteral("MESSUNG_COUNTER"), size.measurements);
    db.commit();
    db.disconnect();
}

} // namespace

// TREMORA_BENCH_CACHE overrides the default folder under the home directory. The folder is created
// if it is missing.
QString CacheDir()
{
    QString dir = qEnvironmentVariable("TREMORA_BENCH_CACHE");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.cache/tremora6-bench");
    QDir().mkpath(dir);
    return dir;
}

QString DatabaseFileOf(const QString& dataRoot)
{
    return dataRoot + QStringLiteral("/Kessmar/Tremora/DB/Tremora.gdb");
}

// Layout: a 32-bit count of 1, a 32-bit length of blocks × 40, then the blocks, all in native byte
// order. For example, 20 blocks make 8 + 800 = 808 bytes.
QByteArray SampleDaten(int blocks, unsigned seed)
{
    // Trial count 1, then the trial: its length and 40-byte sample blocks
    // of a slow sway around zero with a little noise.
    QByteArray d;
    const qint32 count = 1;
    const qint32 length = blocks * 40;
    d.append(reinterpret_cast<const char*>(&count), 4);
    d.append(reinterpret_cast<const char*>(&length), 4);
    // Seeded for each call, so equal seeds give identical bytes.
    std::minstd_rand rng(seed);
    for (int b = 0; b < blocks; ++b) {
        char block[40] = {};
        block[5] = 5;
        block[6] = char(200);
        block[8] = char(180);
        for (int s = 0; s < 5; ++s) {
            // x and y fall in −300..299 and z in 16284..16483. Sample s occupies bytes 10 + 6s to
            // 15 + 6s, so five samples fill bytes 10 to 39.
            const qint16 xyz[3] = { qint16(int(rng() % 600) - 300), qint16(int(rng() % 600) - 300),
                qint16(16384 + int(rng() % 200) - 100) };
            std::memcpy(block + 10 + s * 6, xyz, 6);
        }
        d.append(block, 40);
    }
    return d;
}

// 39 bytes in all: a 4-byte length of 35, then the trial. Its 30 seconds go in bytes 29 to 32 in
// native order.
QByteArray SampleHeader()
{
    // One trial header of 35 bytes behind its 32-bit length.
    QByteArray h;
    const qint32 length = 35;
    h.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray trial(35, '\0');
    trial[0] = 1; // sensor 1
    trial[2] = 1; // Y from source axis 1
    const qint32 seconds = 30;
    std::memcpy(trial.data() + 29, &seconds, 4);
    trial[33] = 4; // zoom
    trial[34] = 4; // 50 Hz
    h.append(trial);
    return h;
}

QString EnsurePracticeDataRoot(const PracticeSize& size)
{
    const QString root = CacheDir() + QLatin1Char('/') + QLatin1String(size.name);
    const QString file = DatabaseFileOf(root);
    const QString stamp = root + QStringLiteral("/fixture-version");
    QFile s(stamp);
    // The cache is reused only if the database exists and the stamp parses to kFixtureVersion. A
    // missing or different stamp forces a rebuild.
    if (QFileInfo::exists(file) && s.open(QIODevice::ReadOnly) && s.readAll().trimmed().toInt() == kFixtureVersion)
        return root;
    // Closes the stamp, which may have been open with a stale version, before it is rewritten
    // below.
    s.close();
    QDir().mkpath(QFileInfo(file).path());
    // Made under another name and renamed when complete: an interrupted
    // run never leaves a half-filled cache behind.
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    // The old file is removed because QFile::rename does not overwrite an existing target.
    QFile::remove(file);
    std::fprintf(stderr, "Erzeuge %s in %s\n", size.name, qPrintable(root));
    Generate(size, partial);
    if (!QFile::rename(partial, file))
        throw t6::fb::DatabaseError(QStringLiteral("%1 kann nicht umbenannt werden.").arg(partial));
    // The stamp is written after the rename, so a run that stops earlier leaves no stamp and the
    // next call generates again.
    QFile out(stamp);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QByteArray::number(kFixtureVersion) + '\n');
    return root;
}

} // namespace t6bench
