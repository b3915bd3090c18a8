// The length a trial really recorded, counted from its blocks: which trials
// ended early against their measuring time, the seconds in German and the
// note the evaluation and the pages print.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "core/records/acquisition_state.h"
#include "core/records/recorded_length.h"
#include "core/records/type_codes.h"
#include "platform/common/numbers.h"
#include "platform/devices/sample_block.h"

using namespace t6;

namespace {

// `blocks` blocks of `perBlock` samples for each sensor of `sensors`, the
// sensors' blocks interleaved as a station hands them over.
QByteArray Blocks(int blocks, int perBlock, std::uint8_t sensors = 1)
{
    QByteArray out;
    for (int b = 0; b < blocks; ++b)
        for (int ch = 0; ch < 4; ++ch) {
            if (!((sensors >> ch) & 1))
                continue;
            SampleBlock block;
            block.bytes[0] = static_cast<std::uint8_t>(ch);
            block.bytes[5] = static_cast<std::uint8_t>(perBlock);
            out.append(reinterpret_cast<const char*>(block.bytes.data()), kSampleBlockSize);
        }
    return out;
}

StoredTrial Trial(const QByteArray& blocks, int durationSec, int rateIndex = 4)
{
    StoredTrial t;
    t.Blocks = blocks;
    t.Header = MakeTrialHeader(1, AxisConfig {}, durationSec, 4, rateIndex);
    return t;
}

TEST(RecordedLengthTest, TrialsEndEarlyOnlyWhenShortByMoreThanABlock)
{
    struct Case {
        const char* name;
        StoredTrial trial;
        double seconds;
        bool early;
    };
    const Case cases[] = {
        { "full 10 s at 50 Hz", Trial(Blocks(100, 5), 10), 10.0, false },
        { "longer (continuous rounds kept)", Trial(Blocks(130, 5), 10), 13.0, false },
        // A window that ends the trial while drawing a block leaves it out.
        { "one block short", Trial(Blocks(99, 5), 10), 9.9, false },
        { "4.5 s of 10", Trial(Blocks(45, 5), 10), 4.5, true },
        { "nothing recorded", Trial(QByteArray(), 10), 0.0, false },
        // Two sensors deliver in parallel: their samples do not add up.
        { "two sensors, 4.5 s each", Trial(Blocks(45, 5, 0b101), 10), 4.5, true },
        { "radio blocks of 3 samples", Trial(Blocks(150, 3), 10), 9.0, true },
        { "800 Hz, 2 s of 5", Trial(Blocks(320, 5), 5, 0), 2.0, true },
        { "count above 5 held to 5", Trial(Blocks(45, 9), 10), 4.5, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(RecordedSeconds(c.trial), c.seconds);
        EXPECT_EQ(EndedEarly(c.trial, 99), c.early);
    }

    // A trial without header is counted at 50 Hz against the given time.
    StoredTrial bare;
    bare.Blocks = Blocks(45, 5);
    EXPECT_DOUBLE_EQ(RecordedSeconds(bare), 4.5);
    EXPECT_TRUE(EndedEarly(bare, 10));
    EXPECT_FALSE(EndedEarly(bare, 4));
}

TEST(RecordedLengthTest, SecondsAreWrittenWithTheGermanCommaWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RecordedSecondsText(4.5), QStringLiteral("4,5"));
    EXPECT_EQ(RecordedSecondsText(8.0), QStringLiteral("8,0"));
    EXPECT_EQ(RecordedSecondsText(1234.5), QStringLiteral("1234,5"));
    QLocale::setDefault(before);
    SetNumberLocale(QLocale::system());
}

// The English texts write their numbers as English does.
TEST(RecordedLengthTest, EnglishTextsWriteTheirOwnNumbers)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(T6_BINARY_DIR "/bin/translations/tremora6_en.qm")));
    QCoreApplication::installTranslator(&english);
    SetTextLanguage(QStringLiteral("en"));
    const std::vector<StoredTrial> series { Trial(Blocks(100, 5), 10), Trial(Blocks(45, 5), 10) };
    EXPECT_EQ(RecordedNote(ShortTrials(series, 10), 2, QStringLiteral("s")),
        QStringLiteral(" (recorded: trial 2: 4.5s)"));
    QCoreApplication::removeTranslator(&english);
    SetTextLanguage(QStringLiteral("de"));
    EXPECT_EQ(RecordedSecondsText(4.5), QStringLiteral("4,5"));
}

TEST(RecordedLengthTest, NoteNamesTheShortTrials)
{
    const std::vector<StoredTrial> single { Trial(Blocks(45, 5), 10) };
    EXPECT_EQ(RecordedNote(ShortTrials(single, 10), 1, QStringLiteral("s")),
        QStringLiteral(" (aufgezeichnet: 4,5s)"));

    const std::vector<StoredTrial> series { Trial(Blocks(100, 5), 10), Trial(Blocks(100, 5), 10),
        Trial(Blocks(45, 5), 10), Trial(Blocks(100, 5), 10), Trial(Blocks(70, 5), 10) };
    EXPECT_EQ(RecordedNote(ShortTrials(series, 10), 5, QStringLiteral("s")),
        QStringLiteral(" (aufgezeichnet: Durchgang 3: 4,5s, Durchgang 5: 7,0s)"));

    const std::vector<StoredTrial> full { Trial(Blocks(100, 5), 10), Trial(Blocks(99, 5), 10) };
    EXPECT_TRUE(ShortTrials(full, 10).empty());
    EXPECT_TRUE(RecordedNote(ShortTrials(full, 10), 2, QStringLiteral("s")).isEmpty());
}

// The live trial: slot 0 with its header, or the plots' slots of the kinds
// of several plots, which share slot 0's header.
TEST(RecordedLengthTest, LiveTrialCountsItsSlotsAtTheRateOfItsHeader)
{
    AcquisitionState st;
    st.MeasurementType = TypeStavolinXY;
    st.SampleRateHz[0] = 800; // the header's rate counts, not the state's
    st.HeaderStreams[0].append(EncodeTrialHeader(MakeTrialHeader(1, AxisConfig {}, 10, 4, 4)));
    st.DataStreams[0].append(Blocks(45, 5));
    EXPECT_DOUBLE_EQ(LiveRecordedSeconds(st), 4.5);
    EXPECT_TRUE(LiveTrialEndedEarly(st));
    st.DataStreams[0].append(Blocks(55, 5));
    EXPECT_FALSE(LiveTrialEndedEarly(st));

    AcquisitionState four;
    four.MeasurementType = TypeStavolin4fach;
    four.HeaderStreams[0].append(EncodeTrialHeader(MakeTrialHeader(0xF, AxisConfig {}, 10, 4, 4)));
    four.DataStreams[0].append(Blocks(30, 5));
    four.DataStreams[3].append(Blocks(80, 5));
    four.DataStreams[5].append(Blocks(200, 5)); // a loaded comparison: not the live trial
    EXPECT_DOUBLE_EQ(LiveRecordedSeconds(four), 8.0);
    EXPECT_TRUE(LiveTrialEndedEarly(four));

    // Without a header the measuring time is not known: nothing ended early.
    AcquisitionState bare;
    bare.MeasurementType = TypeStavolinXY;
    bare.DataStreams[0].append(Blocks(45, 5));
    EXPECT_FALSE(LiveTrialEndedEarly(bare));
}

} // namespace
