/*
 * Checks the byte-level codecs and the tables that the stored records rely on. Axis configurations
 * are four 7-byte sensor entries, samples are three little-endian 16-bit values, and sample blocks
 * are 40 bytes that keep their received bytes except where ClampCount rewrites the count. LeWriter
 * and LeReader latch a failed state once a read runs past the end and return zero for it. The type
 * code table ties each measurement code to its window, acquisition source, statistics scale and
 * debounce id, and further cases cover radio serial kinds, rating thresholds, MemoryStream cursor
 * rules and the start values of AcquisitionState.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/records/acquisition_state.h"
#include "core/records/byte_codec.h"
#include "core/records/label_tables.h"
#include "core/records/memory_stream.h"
#include "core/records/records.h"
#include "core/records/type_codes.h"

using namespace t6;

// Start from the window defaults and change only the entries in which the fixture differs.
TEST(AxisConfigCodec, ByteLayoutMatchesAHandMadeFixture)
{
    // Sensor 1: Y as X, X as Y, Z, X inverted, slot 1; sensor 2: defaults;
    // sensor 3: invalid source 3 kept, Spare 0xAA kept; sensor 4: slot 3.
    const QByteArray fixture = QByteArray::fromHex("01 00 02 01 00 00 01"
                                                   "00 01 02 00 00 00 00"
                                                   "03 01 02 00 01 aa 00"
                                                   "00 01 02 00 00 00 03");
    AxisConfig config = WindowDefaultAxisConfig();
    config[0] = AxisEntry{1, 0, 2, 1, 0, 0, 1};
    config[2] = AxisEntry{3, 1, 2, 0, 1, 0xAA, 0};
    config[3].Slot = 3;

    // Encode and decode do not validate: the source 3 and Spare 0xAA of sensor 3 survive both
    // ways.
    EXPECT_EQ(EncodeAxisConfig(config), fixture);
    const auto decoded = DecodeAxisConfig(fixture);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, config);
    // A trial header carries more bytes after the axes: only 28 are taken.
    EXPECT_EQ(DecodeAxisConfig(fixture + QByteArray("\x0a\x00", 2)), config);
    EXPECT_FALSE(DecodeAxisConfig(fixture.left(27)).has_value());

    // A short value lays its bytes over what is there, the rest stays.
    AxisConfig partial = WindowDefaultAxisConfig();
    // Overlay returns the bytes it applied: 9 covers all of entry 0 and bytes 7 and 8, which are
    // entry 1's X and Y sources; the rest keeps its earlier values.
    EXPECT_EQ(OverlayAxisConfig(fixture.left(9), partial), 9);
    EXPECT_EQ(partial[0], config[0]);
    EXPECT_EQ(partial[1].XSource, 0);
    EXPECT_EQ(partial[1].YSource, 1);
    EXPECT_EQ(partial[1].ZSource, 2);  // byte 9 onward untouched
    EXPECT_EQ(partial[3], kWindowDefaultAxisEntry);
}

TEST(RecordCodec, TXYZAndSampleBlockAreLittleEndian)
{
    // Two's complement little-endian: -2 is fe ff and 258 = 0x0102 is 02 01.
    const TXYZ sample{-2, 258, 32767};
    EXPECT_EQ(EncodeTXYZ(sample), QByteArray::fromHex("feff 0201 ff7f"));
    EXPECT_EQ(DecodeTXYZ(QByteArray::fromHex("0080 ffff 0100")), (TXYZ{-32768, -1, 1}));
    // Five bytes are one short of a sample and give no value.
    EXPECT_FALSE(DecodeTXYZ(QByteArray::fromHex("0080 ffff 01")).has_value());

    // Count 7 is stored above the five sample slots the block has, so the clamping below has
    // something to cut.
    QByteArray raw = QByteArray::fromHex("02 11 22 33 44 07 55 66 77 03"   // channel 2, count 7, battery 0x55, rssi 0x77, input 3
                                         "0100 ffff 0040"                  // sample 0: 1, -1, 16384
                                         "0000 0000 0000 0000 0000 0000"   // samples 1, 2
                                         "0000 0000 0000"                  // sample 3
                                         "0000 0000 0080");               // sample 4: Z = -32768
    ASSERT_EQ(raw.size(), kSampleBlockSize);
    auto block = SampleBlock::FromBytes(raw);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->Channel(), 2);
    EXPECT_EQ(block->Count(), 7);
    EXPECT_EQ(block->Battery(), 0x55);
    EXPECT_EQ(block->Rssi(), 0x77);
    EXPECT_EQ(block->InputFlags(), 3);
    EXPECT_EQ(block->Sample(0), (TXYZ{1, -1, 16384}));
    EXPECT_EQ(block->Sample(4).Z, -32768);
    // ToBytes returns the received bytes unchanged, including count 7 and the unnamed byte 7.
    EXPECT_EQ(block->ToBytes(), raw);  // kept exactly as received

    SampleBlock usb = *block, radio = *block;
    // ClampCount limits the count per source and writes it back into byte 5: 7 becomes 5 for USB
    // and 3 for radio.
    usb.ClampCount(kMaxCountUsb);
    radio.ClampCount(kMaxCountRadio);
    EXPECT_EQ(usb.Count(), 5);
    EXPECT_EQ(radio.Count(), 3);
    EXPECT_EQ(usb.ToBytes().at(5), 5);  // written back into the stored bytes
    EXPECT_FALSE(SampleBlock::FromBytes(raw.left(39)).has_value());
}

TEST(ByteCodec, ReaderStopsAtTheEnd)
{
    // Writes -2, 0xBEEF and 4.4, then reads them back, checking that the reader keeps the writer's
    // order and little-endian layout.
    QByteArray out;
    LeWriter w(out);
    w.i32(-2);
    w.u16(0xBEEF);
    w.f64(4.4);
    EXPECT_EQ(out.left(6), QByteArray::fromHex("feffffff efbe"));
    LeReader r(out);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_EQ(r.f64(), 4.4);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    // A read past the end returns 0 and clears ok, which stays false afterwards.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    LeReader short_(QByteArray("\x01\x02", 2));
    // A request longer than the data returns nothing, not the two bytes that are there.
    EXPECT_TRUE(short_.bytes(3).isEmpty());
    EXPECT_FALSE(short_.ok());
}

TEST(TypeCodes, DescriptorTable)
{
    struct Case {
        std::int32_t code;
        const char* windowClass;
        AcquisitionSource source;
        StatisticsScale scale;
        int debounce;
        const char* handler;
    } cases[] = {
        {100, "TForm5", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 1, "LMDButton1Click"},
        {102, "TSSMForm", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 5, "LMDButton1Click"},
        {103, "TForm11", AcquisitionSource::UsbWhileOnlineElseRadio, StatisticsScale::Platform, 14, "LMDButton3Click"},
        {104, "TFormStavo2", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 3, "LMDButton3Click"},
        {122, "TDovra2fachForm", AcquisitionSource::RadioModules, StatisticsScale::Platform, 12, "LMDButton3Click"},
        {152, "TStuhlSeitlichForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 8, "LMDButton1Click"},
        {154, "TSitztachometerForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 13, "LMDButton1Click"},
        {200, "TForm12", AcquisitionSource::None, StatisticsScale::None, 0, ""},
    };
    for (const auto& c : cases) {
        const TypeCodeInfo* info = FindTypeCode(c.code);
        ASSERT_NE(info, nullptr) << c.code;
        EXPECT_STREQ(info->windowClass, c.windowClass);
        EXPECT_EQ(info->source, c.source) << c.code;
        EXPECT_EQ(info->scale, c.scale) << c.code;
        EXPECT_EQ(info->debounceId, c.debounce) << c.code;
        EXPECT_STREQ(info->startStopHandler, c.handler);
    }
    // Unknown codes give null, including 106 inside the 100 range.
    EXPECT_EQ(FindTypeCode(0), nullptr);
    EXPECT_EQ(FindTypeCode(106), nullptr);
    // Every debounce id 1..14 names exactly one window.
    std::set<int> ids;
    for (const auto& info : TypeCodeTable) {
        if (info.debounceId) {
            EXPECT_TRUE(ids.insert(info.debounceId).second) << info.name;
        }
    }
    EXPECT_EQ(ids.size(), 14u);
    // Statistik: seat table for 150..154, platform table for everything else.
    EXPECT_EQ(&StatisticsZoomTable(153), &ZoomScaleSeat);
    EXPECT_EQ(&StatisticsZoomTable(122), &ZoomScalePlatform);
    EXPECT_EQ(&StatisticsZoomTable(200), &ZoomScalePlatform);
    EXPECT_EQ(ZoomScaleSeat[10], 0.0125);
    EXPECT_EQ(ZoomScaleBoard[3], 2.66);
}

TEST(Records, RadioModuleKindFromTheFourthCharacter)
{
    struct Case {
        const char* serial;
        char kind;
    } cases[] = {{"123A5678", 'A'}, {"xyzB", 'B'}, {"000D1", 'D'}, {"000E1", 'D'}, {"000C1", 0}, {"000a1", 0}, {"12", 0}};
    // Only the fourth character counts: A and B are kept, D and E both give D, and C, lowercase or
    // a string under four characters give 0.
    for (const auto& c : cases)
        EXPECT_EQ(RadioModuleKind(QString::fromLatin1(c.serial)), c.kind) << c.serial;
}

TEST(LabelTables, GradeIndexAndTypeNames)
{
    struct Case {
        int score, index;
    } cases[] = {{1000, 0}, {800, 0}, {799, 1}, {600, 1}, {599, 2}, {400, 2}, {399, 3}, {200, 3}, {199, 4}, {0, 4}, {-1, 5}, {-100000, 5}};
    // Thresholds fall every 200 points from 800 down to 0: 800 and above is 0, 0..199 is 4, and
    // negative scores are 5.
    for (const auto& c : cases)
        EXPECT_EQ(RatingIndex(c.score), c.index) << c.score;

    LabelTables labels;
    labels.TypeNames100 = {"2D-Messung", "2D-Messung", "DSVG", "StavoKybernetikTest", "Stavolin 2-fach", "Stavolin 4-fach"};
    labels.TypeNames150 = {"Sitzsystem XY", "Sitzsystem XtYt", "Sitzsystem seitlich", "Sitzsystem Kreise", "Sitztachometer"};
    // Code 102 takes TypeNames100 at 102 - 100, while 104 and 200 give an empty name.
    EXPECT_EQ(TypeName(labels, 102), QString("DSVG"));
    EXPECT_EQ(TypeName(labels, 152), QString("Sitzsystem seitlich"));
    EXPECT_TRUE(TypeName(labels, 104).isEmpty());  // no code selects the two-plot name
    EXPECT_TRUE(TypeName(labels, 200).isEmpty());
    // Indices outside the table give a null string.
    EXPECT_TRUE(LabelAt(labels.RatingTexts, 6).isNull());
    EXPECT_TRUE(LabelAt(labels.RatingTexts, -1).isNull());
}

TEST(MemoryStream, PositionClearAppendRead)
{
    MemoryStream s;
    // append leaves the position at the end, so a read right after returns nothing until the
    // position is set back.
    s.append(QByteArray("abcdef"));
    EXPECT_EQ(s.position(), 6);
    EXPECT_TRUE(s.read(4).isEmpty());
    s.setPosition(2);
    EXPECT_EQ(s.read(3), QByteArray("cde"));
    EXPECT_EQ(s.read(10), QByteArray("f"));
    char buf[4] = {};
    s.setPosition(4);
    // readExact reads all or nothing: three bytes from position 4 of 6 fail and leave the position
    // at 4.
    EXPECT_FALSE(s.readExact(buf, 3));
    EXPECT_EQ(s.position(), 4);
    EXPECT_TRUE(s.readExact(buf, 2));
    EXPECT_EQ(QByteArray(buf, 2), QByteArray("ef"));
    // setPosition is clamped to 0..size.
    s.setPosition(-5);
    EXPECT_EQ(s.position(), 0);
    s.setPosition(100);
    EXPECT_EQ(s.position(), 6);
    s.setPosition(4);
    // A write at 4 overwrites "ef" and grows the data: "abcd" plus "XYZ".
    s.write(QByteArray("XYZ"));
    EXPECT_EQ(s.data(), QByteArray("abcdXYZ"));
    s.clear();
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.position(), 0);
}

TEST(AcquisitionState, StartValues)
{
    // State() returns the same object on every call.
    EXPECT_EQ(&State(), &State());
    AcquisitionState st;
    EXPECT_EQ(st.MeasurementType, 0);
    EXPECT_TRUE(st.CoordinationWithPlatform);
    EXPECT_FALSE(st.CoordinationRunning);
    // Data and header tables have 21 slots each, and slot 0 starts at 50 Hz.
    EXPECT_EQ(st.SampleRateHz[0], 50);
    EXPECT_EQ(st.DataStreams.size(), 21u);
    EXPECT_EQ(st.HeaderStreams.size(), 21u);
    for (const AxisEntry& e : st.SensorConfig) {
        EXPECT_EQ(e.XSource, 0);
        EXPECT_EQ(e.YSource, 1);
        EXPECT_EQ(e.ZSource, 0);
        EXPECT_EQ(e.Slot, 0);
    }
    for (const TStat& s : st.pipeline.Stats) {
        EXPECT_EQ(s.Punkte.Punkte, 1000);
        EXPECT_EQ(s.AnzAmpl.Z, 0);
    }
    EXPECT_EQ(st.TrialPoints.size(), 21u);
    EXPECT_EQ(st.FilterCriteria.Gruppen.size(), 11u);
    // Empty customer and practice records still serialize to fixed sizes of 144 and 391 zero
    // bytes.
    EXPECT_EQ(st.CustomerHeaderData.ToBytes(), QByteArray(144, '\0'));
    EXPECT_EQ(st.PracticeDetails.ToBytes(), QByteArray(391, '\0'));
}
