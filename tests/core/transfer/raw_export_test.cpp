// The raw CSV export against a real embedded database: measurements stored
// through the measurement row writer, exported, and every CSV line compared
// with values computed here from the stored blocks (axis mapping, inversion
// and moving average written out independently). Then file names, damaged
// records, failed writes and the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <sys/stat.h>

#include "core/patients/patient_windows.h"
#include "core/transfer/raw_export.h"
#include "core/transfer/texportform.h"
#include "core/queries/patient_view.h"
#include "core/records/acquisition_state.h"
#include "core/records/byte_codec.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"
#include "core/records/measurement_row_tdm1.h"
#include "platform/common/path_text.h"
#include "tests/core/patients/patients_fixture.h"
#include "without_root_rights.h"
#include "platform/media/picture_list.h"
#include "ui_texportform.h"

using namespace t6;

namespace {

// A trial as stored: the blocks of one sensor and its header.
struct TrialSpec {
    QByteArray blocks;
    TrialHeader header;
};

// 40-byte blocks of one sensor holding the samples, up to five per block.
QByteArray Blocks(int channel, const std::vector<TXYZ>& samples)
{
    QByteArray out;
    for (size_t i = 0; i < samples.size(); i += kSamplesPerBlock) {
        SampleBlock b;
        b.bytes[0] = std::uint8_t(channel);
        const int n = int(std::min<size_t>(kSamplesPerBlock, samples.size() - i));
        b.setCount(std::uint8_t(n));
        for (int k = 0; k < n; ++k)
            b.setSample(k, samples[i + size_t(k)]);
        out += b.ToBytes();
    }
    return out;
}

// Deterministic sway-like samples, with the 16-bit extremes among them.
std::vector<TXYZ> Samples(int count, int seed, int amplitude = 3000)
{
    std::vector<TXYZ> out;
    std::uint32_t r = std::uint32_t(seed) * 2654435761u + 1;
    for (int i = 0; i < count; ++i) {
        auto next = [&r, amplitude] {
            r = r * 1103515245u + 12345u;
            return int((r >> 8) % std::uint32_t(2 * amplitude + 1)) - amplitude;
        };
        out.push_back(TXYZ { std::int16_t(next()), std::int16_t(next()), std::int16_t(next()) });
    }
    if (count > 7) {
        out[3] = TXYZ { -32768, 32767, 5 };
        out[7] = TXYZ { 32767, -32768, -32768 };
    }
    return out;
}

AxisConfig Axes(std::uint8_t xs, std::uint8_t ys, bool invX, bool invY)
{
    AxisConfig a = WindowDefaultAxisConfig();
    for (AxisEntry& e : a) {
        e.XSource = xs;
        e.YSource = ys;
        e.InvertX = invX ? 1 : 0;
        e.InvertY = invY ? 1 : 0;
    }
    return a;
}

// --- The expected values, written out from the description of the export ---

struct XY {
    int x = 0;
    int y = 0;
};

// Mapping of each stored sample with the axis entry of its block's sensor
// (16-bit: an inverted -32768 stays -32768), then the moving average over k
// samples whose history the first sample fills; halves round to even.
std::vector<XY> Expected(const QByteArray& blocks, const AxisConfig& axes, int k)
{
    std::vector<XY> out;
    std::vector<XY> history;
    for (int b = 0; b + kSampleBlockSize <= blocks.size(); b += kSampleBlockSize) {
        const auto* p = reinterpret_cast<const unsigned char*>(blocks.constData() + b);
        const AxisEntry& e = axes[p[0]];
        for (int i = 0; i < p[5]; ++i) {
            int raw[3];
            for (int a = 0; a < 3; ++a) {
                const int at = 10 + 6 * i + 2 * a;
                raw[a] = std::int16_t(std::uint16_t(p[at] | (p[at + 1] << 8)));
            }
            const XY mapped { std::int16_t(e.InvertX ? -raw[e.XSource] : raw[e.XSource]),
                std::int16_t(e.InvertY ? -raw[e.YSource] : raw[e.YSource]) };
            if (history.empty())
                history.assign(size_t(k), mapped);
            else {
                history.erase(history.begin());
                history.push_back(mapped);
            }
            double sx = 0, sy = 0;
            for (const XY& h : history) {
                sx += h.x;
                sy += h.y;
            }
            out.push_back(XY { int(std::nearbyint(sx / k)), int(std::nearbyint(sy / k)) });
        }
    }
    return out;
}

QByteArray Line(long long index, long long x, long long y)
{
    return QByteArray::number(index) + ';' + QByteArray::number(x) + ';' + QByteArray::number(-y) + "\r\n";
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class RawExportTest : public PatientsDbTest {
protected:
    void SetUp() override
    {
        PatientsDbTest::SetUp();
        folder = tmp.path() + "/export";
        ASSERT_TRUE(QDir().mkpath(folder));
        patient = AddPatient("Anna", "Muster");
    }

    // A measurement stored by the measurement row writer.
    int Store(int typ, const QDateTime& when, const std::vector<TrialSpec>& trials, int forPatient = 0)
    {
        std::vector<QByteArray> data, headers;
        for (const TrialSpec& t : trials) {
            data.push_back(t.blocks);
            headers.push_back(EncodeTrialHeader(t.header));
        }
        MeasurementRow row;
        row.Datum = when;
        row.Patient = forPatient ? forPatient : patient;
        row.Typ = typ;
        row.Daten = EncodeDatenBlob(data);
        row.Header = EncodeHeaderBlob(headers);
        Tdm1MeasurementSink sink(dm);
        const RowWriteResult w = WriteMeasurementRow(sink, row, std::nullopt);
        EXPECT_TRUE(w.Ok) << w.Error.toStdString();
        return w.Counter;
    }

    // A row written as it lies, for records the writer would refuse.
    int StoreRaw(int typ, const QDateTime& when, const QByteArray& daten, const QByteArray& header)
    {
        const int counter = int(db().generatorNext("MESSUNG_COUNTER"));
        db().execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN, HEADER) values (?, ?, ?, ?, ?, ?)",
            { counter, when, typ, patient, daten, header });
        dm.CommitRetaining();
        return counter;
    }

    RawExportRequest Request(int smoothing = 1) const
    {
        RawExportRequest r;
        r.Folder = folder;
        r.PatientPart = QStringLiteral("Anna Muster");
        r.SmoothingCount = smoothing;
        return r;
    }

    // Every measurement of the patient, ticked.
    std::vector<TMessHeader> AllTicked(int forPatient = 0)
    {
        std::vector<TMessHeader> list = LoadExportMessHeaders(dm, {}, false, forPatient ? forPatient : patient);
        for (TMessHeader& h : list)
            h.Checked = true;
        return list;
    }

    QString folder;
    int patient = 0;
    const QDateTime when { QDate(2026, 3, 4), QTime(10, 5, 9) };
};

TEST_F(RawExportTest, TwoDMeasurementIsWrittenAsSmoothedMappedSamplesCutAtItsDuration)
{
    // X from the sensor's Y, inverted; Y from the sensor's X. 60 samples
    // recorded, 1 s at 50 Hz measured: lines 0..49.
    const AxisConfig axes = Axes(1, 0, true, false);
    const QByteArray blocks = Blocks(0, Samples(60, 1));
    Store(100, when, { { blocks, MakeTrialHeader(1, axes, 1, 3, 4) } });

    const RawExportReport report = RunRawExport(dm, Request(3), AllTicked());
    ASSERT_TRUE(report.ok()) << report.Failure.toStdString();
    EXPECT_TRUE(report.Skipped.isEmpty());
    const QString path = folder + "/Anna Muster_04_03_2026_10_05_09_2D.csv";
    ASSERT_EQ(report.Written, QStringList { path });

    const std::vector<XY> expected = Expected(blocks, axes, 3);
    QByteArray want;
    for (int j = 0; j < 50; ++j)
        want += Line(j, expected[size_t(j)].x, expected[size_t(j)].y);
    EXPECT_EQ(ReadAll(path), want);
    // Only the owner may read the patient's data.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RawExportTest, CyberneticsTestWritesEachTrialWithItsHeadingAndItsOwnAxes)
{
    // Twenty trials: four test trials, then sixteen counted from 1 again.
    // Trial 1 was taken with X inverted, the others without; each trial is
    // decoded with the axes of its own header and smoothed afresh. 100 Hz,
    // 2 s: all 10 samples of each trial lie inside the measuring time.
    std::vector<TrialSpec> trials;
    for (int k = 1; k <= 20; ++k)
        trials.push_back({ Blocks(0, Samples(10, 100 + k)), MakeTrialHeader(1, Axes(0, 1, k == 1, false), 2, 1, 3) });
    Store(103, when, trials);

    const RawExportReport report = RunRawExport(dm, Request(2), AllTicked());
    ASSERT_EQ(report.Written.size(), 1);
    EXPECT_EQ(report.Written[0], folder + "/Anna Muster_04_03_2026_10_05_09_SKT.csv");

    QByteArray want;
    for (int k = 1; k <= 20; ++k) {
        want += k <= 4 ? QByteArray::number(k) + ". TestCheck\r\n" : QByteArray::number(k - 4) + ". Check\r\n";
        const TrialSpec& t = trials[size_t(k - 1)];
        const std::vector<XY> expected = Expected(t.blocks, t.header.Axes, 2);
        for (size_t j = 0; j < expected.size(); ++j)
            want += Line(long(j), expected[j].x, expected[j].y);
    }
    EXPECT_EQ(ReadAll(report.Written[0]), want);
}

TEST_F(RawExportTest, DovranaTwoSensorTrialInterleavesItsPlotsWithTheDevicePlotTimesFour)
{
    // Stream 0 (device sensor, channel 0) 60 samples near full scale, so that
    // four times the value needs more than 16 bits; stream 1 (hand sensor,
    // channel 1, Y inverted) 48 samples. 1 s at 50 Hz, two plots: lines 1..100;
    // odd lines from stream 0, even from stream 1, whose rows 49 and 50 have
    // no sample (no lines 98 and 100).
    AxisConfig axes = Axes(0, 1, false, false);
    axes[1].InvertY = 1;
    const QByteArray s0 = Blocks(0, Samples(60, 7, 30000));
    const QByteArray s1 = Blocks(1, Samples(48, 8));
    Store(122, when, { { s0, MakeTrialHeader(3, axes, 1, 1, 4) }, { s1, MakeTrialHeader(3, axes, 1, 1, 4) } });

    const RawExportReport report = RunRawExport(dm, Request(2), AllTicked());
    ASSERT_EQ(report.Written.size(), 1);
    EXPECT_EQ(report.Written[0], folder + "/Anna Muster_04_03_2026_10_05_09.csv");

    const std::vector<XY> e0 = Expected(s0, axes, 2);
    const std::vector<XY> e1 = Expected(s1, axes, 2);
    QByteArray want;
    bool beyond16Bit = false;
    for (int r = 0; r < 50; ++r) {
        want += Line(2 * r + 1, 4LL * e0[size_t(r)].x, 4LL * e0[size_t(r)].y);
        beyond16Bit = beyond16Bit || std::abs(4 * e0[size_t(r)].x) > 32767;
        if (r < 48)
            want += Line(2 * r + 2, e1[size_t(r)].x, e1[size_t(r)].y);
    }
    ASSERT_TRUE(beyond16Bit);
    EXPECT_EQ(ReadAll(report.Written[0]), want);
}

TEST_F(RawExportTest, MeasurementsOfTheSameSecondGetNumberedFilesInOneRun)
{
    // Three 2D measurements and a stance/step measurement saved in the same
    // second: the 2D files are numbered, none overwrites another. A second
    // run writes the same four files again.
    const AxisConfig axes = Axes(0, 1, false, false);
    for (int i = 0; i < 3; ++i)
        Store(100, when, { { Blocks(0, { TXYZ { std::int16_t(i + 1), 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    Store(102, when, { { Blocks(0, { TXYZ { 9, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });

    for (int run = 0; run < 2; ++run) {
        const RawExportReport report = RunRawExport(dm, Request(), AllTicked());
        ASSERT_TRUE(report.ok());
        EXPECT_EQ(report.Written.size(), 4);
        EXPECT_EQ(FilesIn(folder),
            (QStringList { "Anna Muster_04_03_2026_10_05_09_2D.csv", "Anna Muster_04_03_2026_10_05_09_2D_2.csv",
                "Anna Muster_04_03_2026_10_05_09_2D_3.csv", "Anna Muster_04_03_2026_10_05_09_DSVG.csv" }));
    }
    QSet<QByteArray> contents;
    for (const QString& f : FilesIn(folder))
        contents.insert(ReadAll(folder + "/" + f));
    EXPECT_EQ(contents, (QSet<QByteArray> { "0;1;0\r\n", "0;2;0\r\n", "0;3;0\r\n", "0;9;0\r\n" }));
}

TEST_F(RawExportTest, DamagedRecordsAreSkippedWithAMessageAndTheOthersWritten)
{
    const AxisConfig axes = Axes(0, 1, false, false);
    const QByteArray header = EncodeHeaderBlob({ EncodeTrialHeader(MakeTrialHeader(1, axes, 1, 1, 4)) });
    const QByteArray good = Blocks(0, { TXYZ { 5, 6, 0 } });
    auto daten = [](const std::vector<QByteArray>& trials) { return EncodeDatenBlob(trials); };
    QByteArray wrongSensor = good;
    wrongSensor[0] = 9;
    QByteArray tooManySamples = good;
    tooManySamples[5] = 6;
    QByteArray lengthPastEnd = daten({ good });
    lengthPastEnd[4] = char(80);
    QByteArray rate7 = EncodeTrialHeader(MakeTrialHeader(1, axes, 1, 1, 4));
    rate7[34] = 7;
    const struct {
        int typ;
        QByteArray daten, header;
    } damaged[] = {
        { 100, daten({ wrongSensor }), header }, { 100, daten({ tooManySamples }), header },
        { 100, lengthPastEnd, header }, { 100, daten({ good }), EncodeHeaderBlob({ rate7 }) },
        { 100, daten({ good }), EncodeHeaderBlob({ QByteArray(20, '\1') }) }, // header bytes cut short
        { 100, QByteArray("\x15\0\0\0", 4) + QByteArray(84, '\0'), QByteArray() }, // 21 trials
        { 122, daten({ good, good, good, good, good }), EncodeHeaderBlob(std::vector<QByteArray>(5, header.mid(4))) },
        { 100, daten({ good, good }), header }, // second trial recorded without its header
    };
    int day = 1;
    for (const auto& d : damaged)
        StoreRaw(d.typ, QDateTime(QDate(2026, 1, day++), QTime(8, 0)), d.daten, d.header);
    Store(100, when, { { good, MakeTrialHeader(1, axes, 1, 1, 4) } });

    const RawExportReport report = RunRawExport(dm, Request(), AllTicked());
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.Skipped.size(), int(std::size(damaged)));
    EXPECT_EQ(report.Written, QStringList { folder + "/Anna Muster_04_03_2026_10_05_09_2D.csv" });
    EXPECT_EQ(FilesIn(folder).size(), 1);

    t6test::MessageRecorder shown;
    ShowRawExportReport(report);
    ASSERT_EQ(shown.messages.size(), 2u);
    EXPECT_EQ(shown.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(shown.messages[0].text.contains("Messung vom 01.01.2026 08:00:00"));
    EXPECT_EQ(shown.messages[1].kind, MessageKind::Information);
    EXPECT_EQ(shown.messages[1].text,
        "Exportieren beendet: „" + folder + "/Anna Muster_04_03_2026_10_05_09_2D.csv“ geschrieben.");

    // Nothing readable ticked: no "Exportieren beendet".
    std::vector<TMessHeader> onlyDamaged = AllTicked();
    onlyDamaged.front().Checked = false; // the newest: the good one
    const RawExportReport none = RunRawExport(dm, Request(), onlyDamaged);
    EXPECT_TRUE(none.Written.isEmpty());
    t6test::MessageRecorder shownNone;
    ShowRawExportReport(none);
    ASSERT_EQ(shownNone.messages.size(), 1u);
    EXPECT_EQ(shownNone.messages[0].kind, MessageKind::Error);
}

TEST_F(RawExportTest, PatientNameBecomesOneFileNameInsideTheFolder)
{
    const struct {
        QString vorname, name, part;
    } cases[] = {
        { "Anna", "Muster", "Anna Muster" },
        { "", "Muster", "Export" },
        { "Anna", "", "Export" },
        { "../A/na", "M\\u\tster\n", ".._A_na M_u_ster_" },
        { QString("Jos") + QChar(0x202E) + "e", QString("B") + QChar(0) + QChar(0x2028) + "x", "Jos_e B__x" },
        { "Zoë", "Groß", "Zoë Groß" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RawExportPatientPart(c.vorname, c.name), c.part) << c.part.toStdString();

    // Stored with such a name, the file lands in the export folder itself.
    const int other = AddPatient("../A/na", "M\\u\tster\n");
    Store(100, when, { { Blocks(0, { TXYZ { 1, 2, 3 } }), MakeTrialHeader(1, Axes(0, 1, false, false), 1, 1, 4) } },
        other);
    const PatientNames names = LoadPatientNames(dm, other);
    RawExportRequest request = Request();
    request.PatientPart = RawExportPatientPart(names.Vorname, names.Name);
    const RawExportReport report = RunRawExport(dm, request, AllTicked(other));
    ASSERT_TRUE(report.ok()) << report.Failure.toStdString();
    EXPECT_EQ(FilesIn(folder), QStringList { ".._A_na M_u_ster__04_03_2026_10_05_09_2D.csv" });
}

// Names of 50 CJK characters each (three bytes apiece on disk) would make a
// file name far over the file system's 255 bytes: the name part is cut to
// fit, the date, time, kind and serial stay, and every file is written.
TEST_F(RawExportTest, LongNamesInAWideScriptAreCutToFitTheFileName)
{
    const QString vorname = QString(50, QChar(0x4E2D));
    const QString name = QString(50, QChar(0x6587));
    const int wide = AddPatient(vorname, name);
    const AxisConfig axes = Axes(0, 1, false, false);
    for (int i = 0; i < 2; ++i)
        Store(100, when, { { Blocks(0, { TXYZ { std::int16_t(i + 1), 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } },
            wide);
    Store(102, when, { { Blocks(0, { TXYZ { 9, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } }, wide);

    RawExportRequest request = Request();
    request.PatientPart = RawExportPatientPart(vorname, name);
    const RawExportReport report = RunRawExport(dm, request, AllTicked(wide));
    ASSERT_TRUE(report.ok()) << report.Failure.toStdString();
    ASSERT_EQ(report.Written.size(), 3);
    const QStringList files = FilesIn(folder);
    ASSERT_EQ(files.size(), 3);
    for (const char* tail : { "_04_03_2026_10_05_09_2D.csv", "_04_03_2026_10_05_09_2D_2.csv",
             "_04_03_2026_10_05_09_DSVG.csv" }) {
        SCOPED_TRACE(tail);
        const auto it = std::find_if(
            files.begin(), files.end(), [&](const QString& f) { return f.endsWith(QLatin1String(tail)); });
        ASSERT_NE(it, files.end());
        const QString part = it->chopped(int(std::strlen(tail)));
        EXPECT_TRUE(request.PatientPart.startsWith(part));
        EXPECT_LE(QFile::encodeName(*it).size(), kMaxFileNameBytes);
        // As long as fits: one more character would not.
        EXPECT_GT(QFile::encodeName(request.PatientPart.left(part.size() + 1) + tail).size(), kMaxFileNameBytes);
    }
}

// The cut ends between characters as the reader sees them: a letter and
// its combining accent stay together.
TEST(RawExportName, CutKeepsLettersWithTheirAccents)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(10, 5, 9));
    EXPECT_EQ(RawExportFileName("/x", "Anna Muster", when, 100, 3), "/x/Anna Muster_04_03_2026_10_05_09_2D_3.csv");
    QString accented;
    for (int i = 0; i < 200; ++i)
        accented += QStringLiteral("e\u0301");
    const QString path = RawExportFileName("/x", accented, when, 101, 12);
    const QString file = path.mid(3);
    ASSERT_TRUE(file.endsWith("_04_03_2026_10_05_09_12.csv")) << file.toStdString();
    const QString part = file.chopped(27);
    EXPECT_LE(QFile::encodeName(file).size(), kMaxFileNameBytes);
    EXPECT_EQ(part.size() % 2, 0) << "no accent cut from its letter";
    EXPECT_GT(QFile::encodeName(file).size(), kMaxFileNameBytes - 3);
}

TEST(RawExportText, HeadingsAndSmoothingOfStoredTrials)
{
    // In memory: the heading rules by kind and trial count, and the moving
    // average of 0, 3, 6 over three samples (0, 1, 3).
    const TrialHeader h = MakeTrialHeader(1, Axes(0, 1, false, false), 10, 1, 4);
    const struct {
        int typ, trials;
        QByteArrayList headings;
    } cases[] = {
        { 100, 1, {} },
        { 103, 6, { "1. Check", "2. Check", "3. Check", "4. Check", "5. Check", "6. Check" } },
        { 103, 7,
            { "1. TestCheck", "2. TestCheck", "3. TestCheck", "4. TestCheck", "1. Check", "2. Check", "3. Check" } },
        { 102, 7, { "1. Check", "2. Check", "3. Check", "4. Check", "5. Check", "6. Check", "7. Check" } },
    };
    for (const auto& c : cases) {
        StoredMeasurement m;
        m.Typ = c.typ;
        for (int k = 0; k < c.trials; ++k)
            m.Trials.push_back({ Blocks(0, { TXYZ { 0, 0, 0 }, TXYZ { 3, -3, 0 }, TXYZ { 6, 100, 0 } }), {}, h });
        const std::optional<QByteArray> text = RawCsvText(m, 3);
        ASSERT_TRUE(text);
        QByteArray want;
        for (int k = 0; k < c.trials; ++k) {
            if (!c.headings.isEmpty())
                want += c.headings[k] + "\r\n";
            want += "0;0;0\r\n1;1;1\r\n2;3;-32\r\n";
        }
        EXPECT_EQ(*text, want) << c.typ << "/" << c.trials;
    }
}

TEST_F(RawExportTest, FailedWriteLeavesNoFileAndEndsTheRun)
{
    // The file size limit makes write() fail as a full disk does; the old
    // file of that name stays as it was and no work file is left behind.
    const QString path = folder + "/target.csv";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    QString error;
    {
        const t6test::FileSizeLimit small(4096);
        EXPECT_FALSE(WriteCsvFile(path, QByteArray(100000, 'x'), &error));
    }
    EXPECT_TRUE(error.startsWith("Die Datei " + QuotedPath(path))) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "old\r\n");
    EXPECT_EQ(FilesIn(folder), QStringList { "target.csv" });

    // In a run: the file before stays, the run ends, no "Exportieren beendet".
    const AxisConfig axes = Axes(0, 1, false, false);
    Store(100, when, { { Blocks(0, { TXYZ { 1, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    Store(100, when.addDays(-1), { { Blocks(0, { TXYZ { 2, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    Store(100, when.addDays(-2), { { Blocks(0, { TXYZ { 3, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    int calls = 0;
    const RawExportReport report
        = RunRawExport(dm, Request(), AllTicked(), [&calls](const QString& p, const QByteArray& data, QString* e) {
              if (++calls == 2) {
                  *e = "Die Datei konnte nicht geschrieben werden: Auf dem Datenträger ist nicht genug Platz.";
                  return false;
              }
              return WriteCsvFile(p, data, e);
          });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(report.Written.size(), 1);
    EXPECT_FALSE(report.ok());
    t6test::MessageRecorder shown;
    ShowRawExportReport(report);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(shown.messages[0].text.contains("nicht genug Platz"));
    // The box names the file written before.
    EXPECT_TRUE(shown.messages[0].text.contains(QuotedPath(report.Written.front()))) << shown.messages[0].text.toStdString();
}

// A folder the user may not write into: nothing is exported, and the one
// box names the file and the folder, quoted, beside what to do.
TEST_F(RawExportTest, ReadOnlyFolderExportsNothingAndNamesTheFolder)
{
    const AxisConfig axes = Axes(0, 1, false, false);
    Store(100, when, { { Blocks(0, { TXYZ { 1, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    Store(100, when.addDays(-1), { { Blocks(0, { TXYZ { 2, 0, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_TRUE(t6test::WithoutRootRights().holds());
    // The files are written as the practice's user would write them.
    const RawExportReport report
        = RunRawExport(dm, Request(), AllTicked(), [](const QString& p, const QByteArray& data, QString* e) {
              const t6test::WithoutRootRights user;
              return WriteCsvFile(p, data, e);
          });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(report.Written.isEmpty());
    EXPECT_EQ(FilesIn(folder), QStringList());
    t6test::MessageRecorder shown;
    ShowRawExportReport(report);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].kind, MessageKind::Error);
    const QString text = shown.messages[0].text;
    EXPECT_TRUE(text.startsWith("Die Datei „" + folder + "/")) << text.toStdString();
    EXPECT_TRUE(text.contains(QuotedPath(folder))) << text.toStdString();
    EXPECT_TRUE(text.contains("nichts exportiert")) << text.toStdString();
    EXPECT_FALSE(text.contains("Exportieren beendet"));
}

// A folder that is missing, or a file in its place, refuses the export
// (the program's own folder is made when missing); a file in place of the
// folder is said as the backup and the exchange export say it.
TEST_F(RawExportTest, MissingFolderOrAFileInItsPlaceIsRefusedUnlessItIsTheProgramsOwn)
{
    Store(100, when, { { Blocks(0, { TXYZ { 1, 0, 0 } }), MakeTrialHeader(1, Axes(0, 1, false, false), 1, 1, 4) } });
    const QString nowhere = tmp.path() + "/nowhere";
    const QString file = tmp.path() + "/datei";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        QString folder;
        bool own;  // the program's own export folder
        QString says;  // empty: exported
    };
    const Case cases[] = {
        { nowhere, false, "Der Export-Ordner " + QuotedPath(nowhere) + " existiert nicht." },
        { file, false, NotAFolderText(file) },
        { file, true, NotAFolderText(file) },
        { file + "/", false, NotAFolderText(file) },
        { nowhere, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        RawExportRequest request = Request();
        request.Folder = c.folder;
        if (c.own)
            request.DefaultFolder = c.folder + "/";
        const RawExportReport report = RunRawExport(dm, request, AllTicked());
        if (c.says.isEmpty()) {
            EXPECT_TRUE(report.ok());
            EXPECT_EQ(report.Written.size(), 1);
            continue;
        }
        EXPECT_TRUE(report.Failure.startsWith(c.says + "\n\nEs wurde nichts exportiert.")) << report.Failure.toStdString();
        EXPECT_TRUE(report.Written.isEmpty());
        EXPECT_FALSE(QFileInfo(c.folder).isDir());
    }
}

// --- The window --------------------------------------------------------------

namespace {

struct HostStandIn : PatientWindowsHost {
    explicit HostStandIn(AcquisitionState& state)
        : state(state)
    {
    }
    void ShowCurrentPatient() override { shown.push_back(state.CurrentPatient); }
    AcquisitionState& state;
    std::vector<int> shown;
};

} // namespace

TEST_F(RawExportTest, WindowListsPatientsTicksMeasurementsExportsAndGivesThePatientBack)
{
    AcquisitionState state;
    state.CurrentPatient = 77;
    state.ProgramSettings.export_path = folder;
    state.ProgramSettings.smoothing_count = 1;
    AddPatient("Bernd", "Beispiel", "B-1");
    const AxisConfig axes = Axes(0, 1, false, false);
    Store(100, when, { { Blocks(0, { TXYZ { 4, 5, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    Store(103, when.addDays(-1), { { Blocks(0, { TXYZ { 1, 1, 0 } }), MakeTrialHeader(1, axes, 1, 1, 4) } });
    db().execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN) values (?, ?, 200, ?, ?)",
        { int(db().generatorNext("MESSUNG_COUNTER")), when, patient, QByteArray(20, '\0') });
    dm.CommitRetaining();

    PictureList pictures;
    HostStandIn host(state);
    TExportForm form(dm, state, pictures, host);
    form.show();
    Ui::TExportForm& ui = form.ui();
    EXPECT_EQ(form.PatientModel().rowCount(), 2);
    EXPECT_FALSE(ui.rkGlassButton3->isEnabled());
    EXPECT_FALSE(ui.CheckBox1->isEnabled());

    ui.LMDEdit1->setText("must"); // name search, any case
    ASSERT_EQ(form.PatientModel().rowCount(), 1);
    EXPECT_EQ(form.PatientModel().item(0, 0)->text(), "Anna Muster");
    form.SelectPatientRow(0);
    EXPECT_EQ(state.CurrentPatient, patient);
    EXPECT_EQ(ui.LMDLabel7->text(), "Messungen von Anna Muster");
    // The coordination check is not listed; newest first.
    ASSERT_EQ(form.ExportMessHeaders().size(), 2u);
    EXPECT_EQ(form.ExportMessHeaders()[0].Typ, 100);
    EXPECT_FALSE(ui.rkGlassButton3->isEnabled());

    // A click on a row ticks it; "Alle Messungen exportieren" ticks all.
    emit ui.MessungenListe->clicked(form.MeasurementModel().index(1, 1));
    EXPECT_TRUE(form.ExportMessHeaders()[1].Checked);
    EXPECT_EQ(form.MeasurementModel().item(1, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(ui.rkGlassButton3->isEnabled());
    ui.CheckBox1->click();
    EXPECT_TRUE(form.ExportMessHeaders()[0].Checked);

    // The folder dialog's choice becomes the export folder.
    const QString other = tmp.path() + "/other";
    ASSERT_TRUE(QDir().mkpath(other));
    form.chooseFolder = [&](const QString& start) {
        EXPECT_EQ(start, folder);
        return other;
    };
    form.LMDEdit3CustomButtons0Click();
    EXPECT_EQ(state.ProgramSettings.export_path, other);
    EXPECT_EQ(ui.LMDEdit3->text(), other);

    ui.rkGlassButton3->click();
    EXPECT_EQ(FilesIn(other),
        (QStringList { "Anna Muster_03_03_2026_10_05_09_SKT.csv", "Anna Muster_04_03_2026_10_05_09_2D.csv" }));
    EXPECT_EQ(ReadAll(other + "/Anna Muster_04_03_2026_10_05_09_2D.csv"), "0;4;-5\r\n");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Exportieren beendet: 2 Dateien im Ordner „" + other + "“ geschrieben.");
    EXPECT_TRUE(form.isVisible()); // the window stays open with its ticks
    EXPECT_TRUE(form.ExportMessHeaders()[1].Checked);

    // "Abbrechen": the patient from before comes back to the main window.
    ui.rkGlassButton4->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(state.CurrentPatient, 77);
    EXPECT_EQ(host.shown, std::vector<int> { 77 });
}
