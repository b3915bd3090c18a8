// Writing a measurement row into a real embedded database: the blobs from
// the stream slots, the device look-up by bound name, NULL columns, and
// refusals that leave the table untouched.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/kept_measurements.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "test_database.h"
#include "test_support.h"

using namespace t6;

namespace {

QByteArray Block(int channel, int count, std::int16_t x)
{
    SampleBlock b;
    b.bytes[0] = static_cast<std::uint8_t>(channel);
    b.bytes[5] = static_cast<std::uint8_t>(count);
    b.setSample(0, TXYZ{x, 0, 0});
    return b.ToBytes();
}

QByteArray Header(int duration)
{
    TrialHeader h;
    h.SensorMask = 1;
    h.Axes = WindowDefaultAxisConfig();
    h.DurationSec = duration;
    h.Zoom = 4;
    h.RateIndex = 4;
    return EncodeTrialHeader(h);
}

class RowWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        folders = created.folders;
        const fb::ConnectionParams& p = created.connection;
        {
            fb::Database init;
            init.connect(p);
            fb::RunScript(init, QStringLiteral(R"(
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20001, 'Stavolin Praxis', 0, 1, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20002, 'Stavolin O''Neill', 0, 0, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20003, 'Doppelt', 0, 0, 1);
                insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D) values (20004, 'Doppelt', 0, 0, 1);
                commit;)"));
            init.disconnect();
        }
        ASSERT_TRUE(dm.DataModuleCreate(folders, p));
        startCounter = dm.IBDatabase1.generatorValue(QStringLiteral("MESSUNG_COUNTER"));
    }

    // Slots 1..n of a run as the XY window leaves them.
    TrialBlobs Run(int n)
    {
        for (int k = 1; k <= n; ++k) {
            data[static_cast<std::size_t>(k)].append(Block(0, 5, static_cast<std::int16_t>(k)));
            data[static_cast<std::size_t>(k)].append(Block(0, 5, static_cast<std::int16_t>(-k)));
            headers[static_cast<std::size_t>(k)].append(Header(10 * k));
        }
        return BlobsFromStreams(data, headers, 1, n);
    }

    fb::ResultSet Rows() { return db.query(QStringLiteral("select * from MESSUNGEN order by COUNTER")); }

    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    DataFolders folders;
    TDM1 dm;
    fb::Database& db = dm.IBDatabase1;
    qint64 startCounter = 0;
    StreamTable data;
    StreamTable headers;
    const QDateTime now{QDate(2026, 12, 14), QTime(14, 30, 5)};
};

}  // namespace

TEST_F(RowWriterTest, SingleTrialRowHoldsItsBlobsAndLeavesPauseEmpty)
{
    Tdm1MeasurementSink sink(dm);
    PlatformRunValues v;
    v.Patient = 7;
    v.PainScaleValue = 3;
    v.RepeatCount = 0;
    v.DurationSec = 10;
    v.PauseSec = 5;
    v.LatchIndex = 2;
    v.TrialCount = 1;
    const RowWriteResult w =
        WriteMeasurementRow(sink, PlatformMeasurementRow(v, Run(1), now), QStringLiteral("Stavolin Praxis"));
    ASSERT_TRUE(w.Ok) << w.Error.toStdString();
    EXPECT_EQ(w.Counter, startCounter + 1);

    const fb::ResultSet rs = Rows();
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.value(0, "DATUM").toDateTime(), now);
    EXPECT_EQ(rs.value(0, "PATIENT").toInt(), 7);
    EXPECT_EQ(rs.value(0, "TYP").toInt(), 100);
    EXPECT_EQ(rs.value(0, "SCHMERZEN").toInt(), 3);
    EXPECT_EQ(rs.value(0, "FEHLER").toInt(), 0);
    EXPECT_EQ(rs.value(0, "MESSDAUER").toInt(), 10);
    EXPECT_TRUE(rs.value(0, "PAUSE").isNull());
    EXPECT_EQ(rs.value(0, "GERAET").toInt(), 20001);
    EXPECT_EQ(rs.value(0, "RIEGELEINSTELLUNG").toInt(), 2);
    EXPECT_TRUE(rs.value(0, "LETZTER_ZUGRIFF").isNull());

    EXPECT_EQ(rs.value(0, "DATEN").toByteArray().size(), 4 + 4 + 80);
    // Read back as the evaluation does: the current row of DM1.Messungen.
    ASSERT_TRUE(dm.Messungen.locate(QStringLiteral("COUNTER"), w.Counter));
    const auto r = ReadCurrentMeasurement(dm.Messungen);
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    ASSERT_EQ(r.Measurement->TrialCount(), 1);
    EXPECT_EQ(r.Measurement->Trials[0].Blocks, data[1].data());
    EXPECT_EQ(r.Measurement->Trials[0].HeaderBytes.size(), 35);
}

TEST_F(RowWriterTest, SeriesOfThreeWritesPauseAndThreeEntries)
{
    Tdm1MeasurementSink sink(dm);
    PlatformRunValues v;
    v.Patient = 7;
    v.RepeatCount = 1;
    v.DurationSec = 30;
    v.PauseSec = 5;
    v.TrialCount = 3;
    const RowWriteResult w =
        WriteMeasurementRow(sink, PlatformMeasurementRow(v, Run(3), now), QStringLiteral("Stavolin Praxis"));
    ASSERT_TRUE(w.Ok) << w.Error.toStdString();
    const fb::ResultSet rs = Rows();
    EXPECT_EQ(rs.value(0, "PAUSE").toInt(), 5);
    EXPECT_EQ(rs.value(0, "FEHLER").toInt(), 1);
    const auto r = ReadStoredMeasurement(100, rs.value(0, "DATEN").toByteArray(), rs.value(0, "HEADER").toByteArray());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.Measurement->TrialCount(), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(r.Measurement->Trials[static_cast<std::size_t>(k - 1)].Header->DurationSec, 10 * k);
}

TEST_F(RowWriterTest, DeviceNameIsABoundValue)
{
    Tdm1MeasurementSink sink(dm);
    PlatformRunValues v;
    v.Patient = 1;
    v.TrialCount = 1;
    const TrialBlobs blobs = Run(1);
    struct Case {
        std::optional<QString> name;
        QVariant geraet;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Stavolin O'Neill"), 20002},        // a quote in the name still finds its row
        {QStringLiteral("x' or '1'='1"), QVariant()},       // text that would change the SQL matches nothing
        {QStringLiteral("Doppelt"), QVariant()},            // several rows: left empty
        {QStringLiteral("Unbekannt"), QVariant()},          // none: left empty
        {std::nullopt, QVariant()},                         // no device combo: no look-up
    };
    for (const Case& c : cases) {
        const RowWriteResult w = WriteMeasurementRow(sink, PlatformMeasurementRow(v, blobs, now), c.name);
        ASSERT_TRUE(w.Ok) << w.Error.toStdString();
    }
    const fb::ResultSet rs = Rows();
    ASSERT_EQ(rs.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].geraet.isNull())
            EXPECT_TRUE(rs.value(i, "GERAET").isNull()) << i;
        else
            EXPECT_EQ(rs.value(i, "GERAET").toInt(), cases[i].geraet.toInt()) << i;
    }
    // The device dataset is left on the look-up, as the window's device list expects to reset it.
    EXPECT_TRUE(dm.Geraete.sql().join(' ').contains(QStringLiteral(":NAME")));
}

TEST_F(RowWriterTest, CoordinationRowKeepsHeaderAndColumnsNull)
{
    Tdm1MeasurementSink sink(dm);
    MeasurementRow row;
    row.Datum = now;
    row.Patient = 3;
    row.Typ = TypeKoordinationCheck;
    row.Daten = EncodeCoordinationRecord(CoordinationRecord{0, 900, 850, 800, 0});
    const RowWriteResult w = WriteMeasurementRow(sink, row, std::nullopt);
    ASSERT_TRUE(w.Ok) << w.Error.toStdString();
    const fb::ResultSet rs = Rows();
    for (const char* column : {"HEADER", "GERAET", "RIEGELEINSTELLUNG", "FEHLER", "SCHMERZEN", "MESSDAUER", "PAUSE"})
        EXPECT_TRUE(rs.value(0, column).isNull()) << column;
    ASSERT_TRUE(dm.Messungen.locate(QStringLiteral("COUNTER"), w.Counter));
    const auto r = ReadCurrentMeasurement(dm.Messungen);
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    EXPECT_EQ(r.Measurement->Coordination->SeatXY, 800);
}

TEST_F(RowWriterTest, RefusedRowsWriteNothing)
{
    Tdm1MeasurementSink sink(dm);
    PlatformRunValues v;
    v.Patient = 0;
    v.TrialCount = 1;
    RowWriteResult w = WriteMeasurementRow(sink, PlatformMeasurementRow(v, Run(1), now), QStringLiteral("Doppelt"));
    EXPECT_FALSE(w.Ok);
    EXPECT_TRUE(w.Error.contains(QStringLiteral("kein Patient")));

    // A run whose header could not be read back is not stored.
    v.Patient = 1;
    TrialBlobs bad = Run(1);
    bad.Header = EncodeHeaderBlob({Header(10).left(33)});
    w = WriteMeasurementRow(sink, PlatformMeasurementRow(v, bad, now), std::nullopt);
    EXPECT_FALSE(w.Ok);
    EXPECT_TRUE(w.Error.contains(QStringLiteral("33 Bytes")));

    // A run without a recorded block (no trials, or only empty ones) is no
    // measurement.
    for (int n : {0, 2}) {
        StreamTable none;
        const TrialBlobs empty = BlobsFromStreams(none, none, 1, n);
        w = WriteMeasurementRow(sink, PlatformMeasurementRow(v, empty, now), std::nullopt);
        EXPECT_FALSE(w.Ok) << n;
        EXPECT_TRUE(w.Error.contains(QStringLiteral("keine Messdaten"))) << n;
    }

    EXPECT_EQ(db.queryValue("select count(*) from MESSUNGEN").toInt(), 0);
    EXPECT_EQ(db.generatorValue(QStringLiteral("MESSUNG_COUNTER")), startCounter);
}

TEST_F(RowWriterTest, DatabaseFailureIsReportedNotThrown)
{
    class FailingSink : public MeasurementRowSink {
    public:
        std::vector<std::int32_t> DeviceCountersByName(const QString&) override { return {5}; }
        std::int32_t InsertMeasurement(const MeasurementRow&) override
        {
            throw std::runtime_error("Verbindung zur Datenbank verloren");
        }
    } sink;
    PlatformRunValues v;
    v.Patient = 1;
    v.TrialCount = 1;
    const RowWriteResult w = WriteMeasurementRow(sink, PlatformMeasurementRow(v, Run(1), now), QStringLiteral("A"));
    EXPECT_FALSE(w.Ok);
    EXPECT_EQ(w.Error, QStringLiteral("Die Messung konnte nicht gespeichert werden: Verbindung zur Datenbank verloren"));

    // The real data module: a value the column cannot hold fails the insert;
    // the dataset is ready again and the next save goes through.
    Tdm1MeasurementSink real(dm);
    v.DurationSec = 100000;  // MESSDAUER is a SMALLINT
    const RowWriteResult w2 = WriteMeasurementRow(real, PlatformMeasurementRow(v, Run(1), now), std::nullopt);
    EXPECT_FALSE(w2.Ok);
    EXPECT_TRUE(w2.Error.startsWith(QStringLiteral("Die Messung konnte nicht gespeichert werden: ")));
    EXPECT_EQ(dm.Messungen.state(), Dataset::State::Browse);
    v.DurationSec = 10;
    const RowWriteResult w3 = WriteMeasurementRow(real, PlatformMeasurementRow(v, Run(1), now), std::nullopt);
    EXPECT_TRUE(w3.Ok) << w3.Error.toStdString();
    EXPECT_EQ(Rows().rows.size(), 1u);
}

// Saving again a measurement this run kept after a lost connection: when its
// first save did reach the database (only the answer was lost) it is not
// stored twice, and its kept file goes; a kept measurement stays until its
// own row is in, whatever else is saved meanwhile.
TEST_F(RowWriterTest, AKeptMeasurementIsStoredOnceAndOnlyThenRemoved)
{
    PlatformRunValues v;
    v.Patient = 7;
    v.DurationSec = 10;
    v.TrialCount = 1;
    const TrialBlobs reached = Run(1);
    const RowWriteResult first = WriteMeasurementRowSafely(dm, PlatformMeasurementRow(v, reached, now), std::nullopt);
    ASSERT_TRUE(first.Ok) << first.Error.toStdString();
    const KeptDatabase database = ResolveKeptDatabase(dm.DatabaseFile(), QString());
    QString error;
    const QString reachedFile
        = KeepMeasurement(folders, database, PlatformMeasurementRow(v, reached, now), std::nullopt, &error);
    ASSERT_FALSE(reachedFile.isEmpty()) << error.toStdString();
    const RowWriteResult again
        = WriteMeasurementRowSafely(dm, PlatformMeasurementRow(v, reached, now.addSecs(40)), std::nullopt);
    ASSERT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(again.Counter, first.Counter);
    EXPECT_EQ(Rows().rows.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(reachedFile));

    // Each run adds to the slots, so the blobs of every run differ.
    const TrialBlobs lost = Run(2);
    const QString lostFile = KeepMeasurement(folders, database, PlatformMeasurementRow(v, lost, now.addSecs(60)),
                                             std::nullopt, &error);
    ASSERT_FALSE(lostFile.isEmpty()) << error.toStdString();
    const TrialBlobs other = Run(3);
    ASSERT_TRUE(WriteMeasurementRowSafely(dm, PlatformMeasurementRow(v, other, now.addSecs(70)), std::nullopt).Ok);
    EXPECT_TRUE(QFileInfo::exists(lostFile));
    EXPECT_EQ(MeasurementsKeptThisRun(), QStringList{lostFile});
    ASSERT_TRUE(WriteMeasurementRowSafely(dm, PlatformMeasurementRow(v, lost, now.addSecs(80)), std::nullopt).Ok);
    EXPECT_FALSE(QFileInfo::exists(lostFile));
    EXPECT_TRUE(MeasurementsKeptThisRun().isEmpty());
    EXPECT_EQ(Rows().rows.size(), 3u);
}

// A kept measurement reads back as it was written, from a file only its
// user may read; a file cut short or of another kind is named as unreadable
// and read as nothing.
TEST(KeptMeasurements, ReadBackWholeAndRefuseDamagedFiles)
{
    t6test::TempDir tmp;
    const DataFolders folders = MakeDataFolders(tmp.path(), tmp.path() + "/temp");
    MeasurementRow row;
    row.Datum = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
    row.Patient = 42;
    row.Typ = 100;
    row.Schmerzen = -1;
    row.Geraet = 10002;
    row.Daten = QByteArray("\x01\x00\xff", 3);
    row.Header = QByteArray("kopf");
    QString error;
    const KeptDatabase database = ResolveKeptDatabase(QStringLiteral("localhost/3051:/db/Tremora.gdb"),
                                                      QStringLiteral("/srv/db/Tremora.gdb"));
    const QString file = KeepMeasurement(folders, database, row, QStringLiteral("Stavolin Praxis"), &error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    EXPECT_EQ(QFileInfo(folders.keptDir).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const auto& [name, content] : {std::pair{"Kurz.t6m", bytes.left(bytes.size() - 2)},
                                        std::pair{"Fremd.t6m", QByteArray("keine Messung")}}) {
        QFile f(folders.keptDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QStringList unreadable;
    const std::vector<KeptMeasurement> kept = ReadKeptMeasurements(folders, &unreadable);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(unreadable.size(), 2);
    EXPECT_TRUE(SameDatabase(kept[0].database, database));
    EXPECT_EQ(kept[0].database.text, QStringLiteral("localhost/3051:/db/Tremora.gdb"));
    EXPECT_FALSE(kept[0].deviceName) << "the row names its device";
    const MeasurementRow& back = kept[0].row;
    EXPECT_EQ(back.Datum, row.Datum);
    EXPECT_EQ(back.Patient, 42);
    EXPECT_EQ(back.Schmerzen, -1);
    EXPECT_EQ(back.Geraet, 10002);
    EXPECT_FALSE(back.Pause.has_value());
    EXPECT_EQ(back.Daten, row.Daten);
    EXPECT_EQ(back.Header, row.Header);
    RemoveKeptMeasurement(file);
}

// A kept measurement belongs to its database as the server resolves it: other
// spellings of the same server find it, another port, file or server does
// not; without the server's name of the file only the same text does.
TEST(KeptMeasurements, DatabaseIsMatchedAsTheServerResolvesIt)
{
    const QString file = QStringLiteral("/srv/db/Tremora.gdb");
    const KeptDatabase kept = ResolveKeptDatabase(QStringLiteral("localhost/3050:/db/Tremora.gdb"), file);
    struct Case {
        const char* text;
        QString file;
        bool same;
    };
    const Case cases[] = {
        {"127.0.0.1/3050:/db/Tremora.gdb", file, true},
        {"127.0.0.1:/srv/db/Tremora.gdb", file, true},  // the default port, the file by its other path
        {"localhost/3051:/db/Tremora.gdb", file, false},
        {"localhost/3050:/db/Andere.gdb", QStringLiteral("/srv/db/Andere.gdb"), false},
        {"192.0.2.7/3050:/db/Tremora.gdb", file, false},
        {"/srv/db/Tremora.gdb", file, false},  // a file of this workstation
        {"localhost/3050:/db/Tremora.gdb", QString(), true},
        {"127.0.0.1/3050:/db/Tremora.gdb", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SameDatabase(kept, ResolveKeptDatabase(QString::fromLatin1(c.text), c.file)), c.same);
    }
    const KeptDatabase local = ResolveKeptDatabase(QStringLiteral("/srv/db/Tremora.gdb"), file);
    EXPECT_TRUE(SameDatabase(local, ResolveKeptDatabase(QStringLiteral("/srv/db/../db/Tremora.gdb"), file)));
}

// A kept file that cannot be read is reported at every start until the user
// sets it aside from the message; then it is renamed and reported no more.
// A readable kept file of another database is left for that one.
TEST_F(RowWriterTest, UnreadableKeptFileCanBeSetAside)
{
    ASSERT_TRUE(QDir().mkpath(folders.keptDir));
    const QString broken = folders.keptDir + QStringLiteral("Messung-kaputt.t6m");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keine Messung");
    }
    MeasurementRow row;
    row.Datum = now;
    row.Patient = 7;
    row.Typ = 100;
    row.Daten = QByteArray("x");
    QString error;
    const QString other = KeepMeasurement(
        folders, ResolveKeptDatabase(QStringLiteral("/anderswo/Tremora.gdb"), QStringLiteral("/anderswo/Tremora.gdb")),
        row, std::nullopt, &error);
    ASSERT_FALSE(other.isEmpty()) << error.toStdString();

    messages.queueAnswer(MessageAnswer::No);
    EXPECT_EQ(OfferKeptMeasurements(dm), 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("Messung-kaputt.t6m")))
        << messages.messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(broken));

    messages.queueAnswer(MessageAnswer::Yes);
    EXPECT_EQ(OfferKeptMeasurements(dm), 0);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(broken));
    QFile aside(broken + QStringLiteral(".unlesbar"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("keine Messung"));

    EXPECT_EQ(OfferKeptMeasurements(dm), 0);
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(Rows().rows.empty());
    RemoveKeptMeasurement(other);
}
