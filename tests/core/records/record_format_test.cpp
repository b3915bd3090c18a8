// The stored measurement record: trial header, DATEN and HEADER blobs, the
// coordination record, and the one reader with its refusals.
#include <gtest/gtest.h>

#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"

using namespace t6;

namespace {

// Spaces are removed before parsing so that the fixture strings can group their bytes by field.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One trial as the XY window stores it, written out by hand.
// Header: mask 1; sensor 1 axes X,Y,Z with Y inverted; sensor 2 X from Y,
// Y from X, X inverted, spare 5, slot 1; sensors 3 and 4 plain; 30 s;
// zoom 4; rate index 2 (200 Hz).
const char* kHeaderHex =
    "01"
    "00010200010000"
    "01000201000501"
    "00010200000000"
    "00010200000000"
    "1e000000"
    "04"
    "02";
// Block: sensor 0, bytes 1..4 kept as received, 3 samples, battery 100,
// signal 0x50, input bits 1; samples (100, -200, 16384), (-1, 0, 32767),
// (-32768, 1, 2), two unused samples.
const char* kBlockHex =
    "00 aabbccdd 03 64 00 50 01"
    "6400 38ff 0040"
    "ffff 0000 ff7f"
    "0080 0100 0200"
    "0000 0000 0000"
    "0000 0000 0000";

// Builds in code the same header that kHeaderHex spells out byte by byte, so the encoder is
// checked against two independent descriptions; the brace order of AxisEntry follows the seven
// stored bytes of one sensor entry.
TrialHeader FixtureHeader()
{
    TrialHeader h;
    h.SensorMask = 1;
    h.Axes = WindowDefaultAxisConfig();
    // Sensor 1 keeps the window default axes and only sets its inverted Y flag, which is the one
    // changed byte in its row "00010200010000".
    h.Axes[0].InvertY = 1;
    h.Axes[1] = AxisEntry{1, 0, 2, 1, 0, 5, 1};
    h.DurationSec = 30;
    h.Zoom = 4;
    h.RateIndex = 2;
    return h;
}

// Sets the ten leading bytes directly and only samples 0 to 2, so samples 3 and 4 stay zero and
// ToBytes yields the 40 bytes of kBlockHex: 10 leading bytes plus 5 samples of 6 bytes.
QByteArray FixtureBlock()
{
    SampleBlock b;
    b.bytes[0] = 0;
    b.bytes[1] = 0xaa;
    b.bytes[2] = 0xbb;
    b.bytes[3] = 0xcc;
    b.bytes[4] = 0xdd;
    b.bytes[5] = 3;
    b.bytes[6] = 100;
    b.bytes[8] = 0x50;
    b.bytes[9] = 1;
    b.setSample(0, TXYZ{100, -200, 16384});
    b.setSample(1, TXYZ{-1, 0, 32767});
    b.setSample(2, TXYZ{-32768, 1, 2});
    return b.ToBytes();
}

// A block with zero samples that carries only channel and count, for tests where only the framing
// or those two bytes matter.
QByteArray Block(int channel, int count)
{
    SampleBlock b;
    b.bytes[0] = static_cast<std::uint8_t>(channel);
    b.bytes[5] = static_cast<std::uint8_t>(count);
    return b.ToBytes();
}

}  // namespace

TEST(RecordFormat, EncodesTheHandWrittenFixture)
{
    // Comparing hex strings makes a failure print readable bytes instead of raw binary.
    EXPECT_EQ(EncodeTrialHeader(FixtureHeader()).toHex(), Hex(kHeaderHex).toHex());
    ASSERT_EQ(FixtureBlock().toHex(), Hex(kBlockHex).toHex());

    // DATEN is a 4-byte trial count, then each trial as a 4-byte length and its block bytes:
    // 01000000 is one trial and 28000000 is its 40 bytes, one block. HEADER has no count, only
    // length-prefixed entries: 0x23 is 35 bytes, which is 1 mask byte, 28 axis bytes, 4 duration
    // bytes, zoom and rate.
    const QByteArray daten = EncodeDatenBlob({FixtureBlock()});
    const QByteArray header = EncodeHeaderBlob({EncodeTrialHeader(FixtureHeader())});
    EXPECT_EQ(daten.toHex(), (Hex("01000000 28000000") + Hex(kBlockHex)).toHex());
    EXPECT_EQ(header.toHex(), (Hex("23000000") + Hex(kHeaderHex)).toHex());
}

TEST(RecordFormat, ReadsTheFixtureBack)
{
    const auto r = ReadStoredMeasurement(TypeStavolinXY, Hex("01000000 28000000") + Hex(kBlockHex),
                                         Hex("23000000") + Hex(kHeaderHex));
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    ASSERT_EQ(r.Measurement->TrialCount(), 1);
    const StoredTrial& t = r.Measurement->Trials[0];
    ASSERT_TRUE(t.Header);
    EXPECT_EQ(*t.Header, FixtureHeader());
    // Rate index 2 must come out as 200 Hz, as the fixture comment states.
    EXPECT_EQ(t.Header->SampleRateHz(), 200);
    EXPECT_EQ(t.BlockCount(), 1);
    // t.Blocks holds the trial's raw block bytes, and FromBytes parses the single 40-byte block
    // back out of them.
    const auto block = SampleBlock::FromBytes(t.Blocks);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Count(), 3);
    EXPECT_EQ(block->Sample(2), (TXYZ{-32768, 1, 2}));
}

TEST(RecordFormat, SeriesRoundTripKeepsEveryTrialAndEmptyOnes)
{
    std::vector<QByteArray> trials;
    std::vector<QByteArray> headers;
    // Twenty trials with k % 4 blocks each, so every fourth trial is empty; 21 trials are refused
    // in the malformed-record cases.
    for (int k = 0; k < 20; ++k) {
        QByteArray blocks;
        for (int b = 0; b < k % 4; ++b)  // trials 0, 4, 8, ... are empty
            blocks += Block(k % 4, 5);
        trials.push_back(blocks);
        TrialHeader h = FixtureHeader();
        // Varying duration, zoom 1..10 and rate index 0..4 sends every zoom and rate index the
        // reader accepts through the decoder.
        h.DurationSec = k + 1;
        h.Zoom = static_cast<std::uint8_t>(k % 10 + 1);
        h.RateIndex = static_cast<std::uint8_t>(k % 5);
        headers.push_back(EncodeTrialHeader(h));
    }
    const auto r = ReadStoredMeasurement(TypeStavolinSKT, EncodeDatenBlob(trials), EncodeHeaderBlob(headers));
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    ASSERT_EQ(r.Measurement->TrialCount(), 20);
    for (int k = 0; k < 20; ++k) {
        const StoredTrial& t = r.Measurement->Trials[static_cast<std::size_t>(k)];
        // Byte-for-byte equality shows that empty trials keep their place in the series and that
        // no trial shifts.
        EXPECT_EQ(t.Blocks, trials[static_cast<std::size_t>(k)]);
        EXPECT_EQ(t.HeaderBytes, headers[static_cast<std::size_t>(k)]);
        ASSERT_TRUE(t.Header);
        EXPECT_EQ(t.Header->DurationSec, k + 1);
    }

    // A DATEN blob holding count 0 reads as zero trials, while a DATEN blob with no bytes at all
    // is refused as shorter than 4 bytes.
    const auto empty = ReadStoredMeasurement(TypeStavolinXY, EncodeDatenBlob({}), QByteArray());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.Measurement->TrialCount(), 0);
}

TEST(RecordFormat, HeaderOf34BytesMeans50HzAndLongerHeadersAreCut)
{
    const QByteArray full = EncodeTrialHeader(FixtureHeader());
    // A 34-byte header lacks the rate byte at offset 34, and the decoder then takes rate index 4,
    // which is 50 Hz; zoom at offset 33 is still read.
    const auto short34 = DecodeTrialHeader(full.left(34));
    ASSERT_TRUE(short34);
    EXPECT_EQ(short34->RateIndex, 4);
    EXPECT_EQ(short34->SampleRateHz(), 50);
    EXPECT_EQ(short34->Zoom, 4);

    // Bytes beyond the 35 are ignored, so the longer header decodes equal to the fixture.
    const auto longer = DecodeTrialHeader(full + Hex("ffff"));
    ASSERT_TRUE(longer);
    EXPECT_EQ(*longer, FixtureHeader());

    // A stored 34-byte header entry reads the same way through the reader.
    const auto r = ReadStoredMeasurement(TypeSitzXY, EncodeDatenBlob({Block(0, 3)}), EncodeHeaderBlob({full.left(34)}));
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    EXPECT_EQ(r.Measurement->Trials[0].Header->SampleRateHz(), 50);
}

TEST(RecordFormat, HeadersPairWithRecordedTrialsWhenFewerAreStored)
{
    // The stance/step kind keeps headers only for its recorded trials.
    TrialHeader a = FixtureHeader();
    a.DurationSec = 11;
    TrialHeader b = FixtureHeader();
    b.DurationSec = 22;
    // Three trials but only two headers: the headers go in order to the trials that hold blocks,
    // so the empty trial 2 gets none and a and b land on trials 1 and 3.
    const QByteArray daten = EncodeDatenBlob({Block(0, 5), QByteArray(), Block(0, 5) + Block(0, 2)});
    const auto r =
        ReadStoredMeasurement(TypeStavolinSSM, daten, EncodeHeaderBlob({EncodeTrialHeader(a), EncodeTrialHeader(b)}));
    ASSERT_TRUE(r.ok()) << r.Error.toStdString();
    const auto& t = r.Measurement->Trials;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Header->DurationSec, 11);
    EXPECT_FALSE(t[1].Header);
    EXPECT_EQ(t[2].Header->DurationSec, 22);

    // Rows of the seat and trainer windows leave HEADER NULL in no case, but
    // a NULL header still reads: the trials have no header.
    const auto noHeader = ReadStoredMeasurement(TypeSitzXY, EncodeDatenBlob({Block(1, 3)}), QByteArray());
    ASSERT_TRUE(noHeader.ok());
    EXPECT_FALSE(noHeader.Measurement->Trials[0].Header);
}

TEST(RecordFormat, RefusesMalformedRecordsWithAGermanReason)
{
    const QByteArray header = EncodeTrialHeader(FixtureHeader());
    // withZoom writes offset 33 and withRate writes offset 34 of the 35-byte header, so each case
    // breaks exactly one field.
    auto withZoom = [&](int zoom) {
        QByteArray h = header;
        h[33] = static_cast<char>(zoom);
        return h;
    };
    auto withRate = [&](int rate) {
        QByteArray h = header;
        h[34] = static_cast<char>(rate);
        return h;
    };
    // A valid DATEN for the header cases, so that those cases fail only on HEADER.
    const QByteArray oneTrial = EncodeDatenBlob({Block(0, 5)});
    struct Case {
        const char* name;
        QByteArray daten;
        QByteArray header;
        const char* reason;
    };
    // Worked values: ffffffff is count -1; d8ffffff is length -40; 50000000 claims 80 bytes where
    // 40 follow; 14000000 keeps 20 bytes, half a block; the last case overwrites bytes 29..32, the
    // duration after mask and axes, with -1.
    const std::vector<Case> cases = {
        {"no data", QByteArray(), QByteArray(), "kürzer als 4 Bytes"},
        {"count 21", Hex("15000000"), QByteArray(), "(21)"},
        {"negative count", Hex("ffffffff"), QByteArray(), "(-1)"},
        {"count 2, one entry", Hex("02000000 00000000"), QByteArray(), "vor der Länge von Teilmessung 2"},
        {"length past the end", Hex("01000000 50000000") + Block(0, 5), QByteArray(), "80 Bytes an, es folgen aber nur 40"},
        {"negative length", Hex("01000000 d8ffffff") + Block(0, 5), QByteArray(), "-40 Bytes"},
        {"half a block", Hex("01000000 14000000") + Block(0, 5).left(20), QByteArray(), "keine ganzen Datenblöcke"},
        {"channel 7", EncodeDatenBlob({Block(0, 5) + Block(7, 5)}), QByteArray(), "Block 2 von Teilmessung 1 nennt Sensor 7"},
        {"sample count 6", EncodeDatenBlob({Block(0, 6)}), QByteArray(), "6 Messwerte"},
        {"33-byte header", oneTrial, EncodeHeaderBlob({header.left(33)}), "33 Bytes lang"},
        {"header length past the end", oneTrial, Hex("23000000") + header.left(20), "35 Bytes an, es folgen aber nur 20"},
        {"header cut in its length", oneTrial, Hex("2300"), "vor der Länge von Eintrag 1"},
        {"zoom 0", oneTrial, EncodeHeaderBlob({withZoom(0)}), "Zoomstufe 0"},
        {"zoom 11", oneTrial, EncodeHeaderBlob({withZoom(11)}), "Zoomstufe 11"},
        {"rate index 5", oneTrial, EncodeHeaderBlob({withRate(5)}), "Abtastrate Nr. 5"},
        {"negative duration", oneTrial, EncodeHeaderBlob({header.left(29) + Hex("ffffffff") + header.mid(33)}), "-1 s"},
    };
    for (const Case& c : cases) {
        const auto r = ReadStoredMeasurement(TypeStavolinXY, c.daten, c.header);
        EXPECT_FALSE(r.ok()) << c.name;
        // Every refusal starts with the same sentence, and the case's own reason follows it.
        EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Die gespeicherte Messung ist beschädigt"))) << c.name;
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << r.Error.toStdString();
    }
}

TEST(RecordFormat, CoordinationRecordIsFiveValuesWithoutHeader)
{
    // No count and no length prefix: 20 bytes of five little-endian 32-bit values, equal to c on
    // the next line.
    const QByteArray fixture = Hex("01000000 84030000 52030000 20030000 db020000");
    const CoordinationRecord c{1, 900, 850, 800, 731};
    EXPECT_EQ(EncodeCoordinationRecord(c).toHex(), fixture.toHex());

    // HEADER is never read for type 200, whatever it holds.
    const auto r = ReadStoredMeasurement(TypeKoordinationCheck, fixture, Hex("ffffffff"));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.Measurement->Coordination);
    EXPECT_EQ(*r.Measurement->Coordination, c);
    EXPECT_TRUE(r.Measurement->Coordination->withPlatform());
    EXPECT_EQ(r.Measurement->TrialCount(), 0);

    // 16 bytes hold only four of the five values and are refused, with the byte count in the
    // message.
    const auto cut = ReadStoredMeasurement(TypeKoordinationCheck, fixture.left(16), QByteArray());
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.Error.contains(QStringLiteral("16 Bytes")));
}

TEST(RecordFormat, FillsStreamSlotsFromTheGivenSlotOn)
{
    const auto r = ReadStoredMeasurement(
        TypeStavolinXY, EncodeDatenBlob({Block(0, 5), Block(0, 4)}),
        EncodeHeaderBlob({EncodeTrialHeader(FixtureHeader()), EncodeTrialHeader(FixtureHeader())}));
    ASSERT_TRUE(r.ok());
    StreamTable data;
    StreamTable headers;
    // Slot 1 is prefilled so that the test shows the trial replaces the old content instead of
    // being appended to it.
    data[1].append(QByteArray("old"));
    // Start slot 1 places the two trials in slots 1 and 2, with their headers in the same slots.
    ASSERT_TRUE(FillStreamSlots(*r.Measurement, data, headers, 1));
    EXPECT_EQ(data[1].data(), Block(0, 5));
    EXPECT_EQ(data[2].data(), Block(0, 4));
    // Headers are written in full at 35 bytes.
    EXPECT_EQ(headers[2].size(), kTrialHeaderSize);
    // The stream position is reset to 0, so reading starts at the first block rather than at the
    // end left by the write.
    EXPECT_EQ(data[1].position(), 0);

    QString error;
    // Two trials from slot 20 would need slot 21; the call returns false with a message, and slot
    // 20 is left unwritten.
    EXPECT_FALSE(FillStreamSlots(*r.Measurement, data, headers, 20, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(data[20].data().isEmpty());
}

TEST(RecordFormat, HeaderMadeAtStartAlwaysReadsBack)
{
    // A settings value out of range must not make the trial unreadable.
    const TrialHeader h = MakeTrialHeader(0x02, WindowDefaultAxisConfig(), 30, 0, 9);
    EXPECT_EQ(h.Zoom, 1);
    EXPECT_EQ(h.RateIndex, 4);
    const auto back = DecodeTrialHeader(EncodeTrialHeader(h));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, h);
    // Rate index 0 is 800 Hz, the top of the index range.
    EXPECT_EQ(MakeTrialHeader(1, WindowDefaultAxisConfig(), 10, 4, 0).SampleRateHz(), 800);
}
