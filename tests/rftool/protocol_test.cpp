// Command reports as the radio device receives them, reply handling, the
// channel map's colours and the command line.
#include <gtest/gtest.h>

#include "rftool/channel_map.h"
#include "rftool/radio_protocol.h"
#include "rftool_fixture.h"

using namespace t6::rftool;
using t6test::RadioFixture;

namespace {

// 36 zero bytes with the given bytes set: the expected report, checksum
// included as a literal.
QByteArray Expected(std::initializer_list<std::pair<int, int>> bytes)
{
    // A report is 36 bytes. Byte 8 carries the command code (0xBD, 0xDD, 0xA2 ...), and byte 1
    // carries the checksum, written out in each expected value.
    QByteArray r(36, '\0');
    for (auto [i, v] : bytes)
        r[i] = char(v);
    return r;
}

// A reply carries report bytes 1 onward, so it is one byte shorter than the report: 35 by default.
// Bytes that do not fit into dataLength are dropped, which is how the short replies are made.
QByteArray Reply(std::initializer_list<std::pair<int, int>> bytes, int dataLength = 35)
{
    // Byte i of the report is data[i - 1].
    QByteArray data(dataLength, '\0');
    for (auto [i, v] : bytes) {
        if (i - 1 < dataLength)
            data[i - 1] = char(v);
    }
    return data;
}

using RfToolReports = RadioFixture;

TEST_F(RfToolReports, FirstStatusRequestAndFirstScan)
{
    makeSession();
    plugRadio();
    // The first status poll sends a 0xBD report with every other byte zero except its checksum.
    session->Timer2Timer();
    ASSERT_EQ(radio->log.size(), 1u);
    EXPECT_EQ(radio->log[0].report, Expected({{1, 0x42}, {8, 0xBD}}));
    EXPECT_TRUE(radio->log[0].checksumOk);

    runScanToEnd();
    const auto tests = radio->commands(0xDD);
    ASSERT_EQ(tests.size(), 255u);
    // The scan sends channels 0 to 254 in byte 9, the default scan parameter 8 from makeSession in
    // byte 10, and 100 in byte 11.
    EXPECT_EQ(tests[0], Expected({{1, 0xB6}, {8, 0xDD}, {9, 0}, {10, 8}, {11, 100}}));
    EXPECT_EQ(tests[37], Expected({{1, 0x91}, {8, 0xDD}, {9, 37}, {10, 8}, {11, 100}}));
    EXPECT_EQ(tests[254], Expected({{1, 0xB8}, {8, 0xDD}, {9, 254}, {10, 8}, {11, 100}}));

    // Left over after the scan: the last channel, the parameter and 100.
    session->Timer2Timer();
    // The status command overwrites bytes 1 and 8 only. Bytes 9 to 11 still hold what the last
    // channel test put there.
    EXPECT_EQ(radio->log.back().report, Expected({{1, 0xD8}, {8, 0xBD}, {9, 254}, {10, 8}, {11, 100}}));
    for (auto& entry : radio->log)
        EXPECT_TRUE(entry.checksumOk);
}

TEST_F(RfToolReports, LeftoverBytesAfterAJoinAndCalibration)
{
    makeSession();
    plugRadio();
    session->rkGlassButton1Click();
    advance(500);  // find goes out, the module answers
    advance(100);  // join
    advance(100);  // status
    const QByteArray serial = "\x11\x22\x33\x44\x55\x66\x77\x88";
    auto withSerial = [&](std::initializer_list<std::pair<int, int>> bytes) {
        QByteArray r = Expected(bytes);
        // The module serial takes bytes 9 to 16. The joins and the status request after them are
        // expected to carry it.
        r.replace(9, 8, serial);
        return r;
    };
    const auto joins = radio->commands(0xA2);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0], withSerial({{1, 0xE5}, {7, 0x14}, {8, 0xA2}}));
    ASSERT_EQ(radio->commands(0xBD).size(), 1u);
    EXPECT_EQ(radio->commands(0xBD)[0], withSerial({{1, 0xCA}, {7, 0x14}, {8, 0xBD}}));

    // Byte 7 stays $14 in every later command; a channel test carries the
    // serial's tail in bytes 12..16.
    pump();
    runScanToEnd();
    // A channel test writes bytes 9 to 11 again, so only the serial's last five bytes, 12 to 16,
    // remain from the join.
    QByteArray firstTest = withSerial({{1, 0xA4}, {7, 0x14}, {8, 0xDD}});
    firstTest[9] = 0;
    firstTest[10] = 8;
    firstTest[11] = 100;
    EXPECT_EQ(radio->commands(0xDD).at(0), firstTest);
    for (auto& entry : radio->log)
        EXPECT_EQ(std::uint8_t(entry.report[7]), entry.report[8] == char(0xA1) ? 0 : 0x14);
}

TEST_F(RfToolReports, CalibrationCommand)
{
    // linkStatus 1 makes the first status reply bring the link up, and that enables the
    // calibration button.
    radio->linkStatus = 1;
    makeSession();
    plugRadio();
    session->GlassButton3Click();  // link down: the hidden button is disabled
    EXPECT_TRUE(radio->log.empty());
    session->Timer2Timer();
    pump();
    ASSERT_TRUE(session->buttons().calibration);
    session->GlassButton3Click();
    // Calibration is command 0xBE. The following reply shows the success message, stamped with the
    // current tick.
    EXPECT_EQ(radio->log.back().report, Expected({{1, 0x41}, {8, 0xBE}}));
    pump();
    EXPECT_EQ(session->message(), "Kalibrierung erfolgreich.");
    EXPECT_EQ(session->messageTick(), now);
}

TEST_F(RfToolReports, OutputLengthIsCutToTheReportBuffer)
{
    // The device asks for 64-byte output reports, but only the 36-byte report is written.
    radio->outputReportLength = 64;
    makeSession();
    plugRadio();
    session->Timer2Timer();
    ASSERT_EQ(radio->log.size(), 1u);
    EXPECT_EQ(radio->log[0].report.size(), 36);
}

// The checksum makes all 36 bytes add up to 0xFF modulo 256, even after a join filled bytes 9 to
// 16 with 255.
TEST(RfToolChecksum, AllBytesAddUpToFF)
{
    CommandReport report;
    report.channelTest(200, 300);
    report.joinModule({255, 255, 255, 255, 255, 255, 255, 255});
    unsigned sum = 0;
    for (auto b : report.bytes())
        sum += b;
    EXPECT_EQ(sum % 256, 0xFFu);
    // channelTest put 300's low byte, 44, into byte 10. The serial then overwrote it with 255.
    EXPECT_EQ(report.bytes()[10], 255);  // serial overwrote the parameter
}

TEST(RfToolReplies, EachReplyChangesWhatItShould)
{
    ProtocolState s;
    // In a channel test reply, byte 9 is the channel and byte 10 the result. 1 counts as tested
    // and busy; 2 counts as tested only.
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xDD}, {9, 40}, {10, 1}})), ReplyEffect::ChannelTested);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xDD}, {9, 41}, {10, 2}})), ReplyEffect::ChannelTested);
    EXPECT_EQ(s.testedCounts[40], 1);
    EXPECT_EQ(s.busyCounts[40], 1);
    EXPECT_EQ(s.testedCounts[41], 1);
    EXPECT_EQ(s.busyCounts[41], 0);  // 2 is tested, not busy
    EXPECT_TRUE(s.replyReceived);

    // Channel 255 counts in the last counter; counters wrap at 256.
    for (int i = 0; i < 256; ++i)
        ApplyReply(s, Reply({{8, 0xDD}, {9, 255}, {10, 1}}));
    EXPECT_EQ(s.testedCounts[255], 0);
    EXPECT_EQ(s.busyCounts[255], 0);
    ApplyReply(s, Reply({{8, 0xDD}, {9, 255}, {10, 1}}));
    EXPECT_EQ(s.busyCounts[255], 1);

    // A find reply with byte 9 = 0 finds nothing. With byte 9 = 1 the serial is read from bytes 12
    // to 19.
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xA1}, {9, 0}, {12, 5}})), ReplyEffect::None);
    EXPECT_FALSE(s.moduleFound);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xA1}, {9, 1}, {12, 5}, {19, 9}})), ReplyEffect::ModuleFound);
    EXPECT_TRUE(s.moduleFound);
    EXPECT_EQ(s.moduleSerial, (ModuleSerial{5, 0, 0, 0, 0, 0, 0, 9}));

    // In a status reply, byte 9 is the link status and byte 11 the channel. The channel is only
    // taken when the link status changes, so the second reply leaves 137.
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xBD}, {9, 1}, {11, 137}})), ReplyEffect::LinkStatusChanged);
    EXPECT_EQ(s.currentChannel, 137);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xBD}, {9, 1}, {11, 20}})), ReplyEffect::None);
    EXPECT_EQ(s.currentChannel, 137);  // same link status: channel kept

    // A channel change reply (0xA3) takes requestedChannel only when byte 9 is 1.
    s.requestedChannel = 42;
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xA3}, {9, 0}})), ReplyEffect::None);
    EXPECT_EQ(s.currentChannel, 137);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xA3}, {9, 1}})), ReplyEffect::ChannelChanged);
    EXPECT_EQ(s.currentChannel, 42);

    // Only 0xEF in byte 9 reports a finished calibration, and an unknown code such as 0x55 changes
    // nothing.
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xBE}, {9, 0xEE}})), ReplyEffect::None);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0xBE}, {9, 0xEF}})), ReplyEffect::CalibrationDone);
    EXPECT_EQ(ApplyReply(s, Reply({{8, 0x55}, {9, 1}})), ReplyEffect::None);
}

TEST(RfToolReplies, BadLengthsChangeNothingBeyondTheBuffer)
{
    ProtocolState s;
    // Over-long: bytes past the 36-byte report are not read.
    QByteArray longReply = Reply({{8, 0xA1}, {9, 1}}, 200);
    longReply.fill(char(0x7F), 35);
    longReply.replace(0, 19, Reply({{8, 0xA1}, {9, 1}, {12, 1}, {19, 8}}).left(19));
    EXPECT_EQ(ApplyReply(s, longReply), ReplyEffect::ModuleFound);
    EXPECT_EQ(s.moduleSerial, (ModuleSerial{1, 0, 0, 0, 0, 0, 0, 8}));

    // Without byte 8 nothing happens; with it, missing bytes read as 0.
    ProtocolState t;
    // A 7-byte reply stops short of byte 8, so it is ignored like an empty one. An 8-byte reply
    // reaches byte 8 and counts as a channel test, with the missing byte 9 read as channel 0.
    EXPECT_EQ(ApplyReply(t, Reply({{8, 0xDD}}, 7)), ReplyEffect::None);
    EXPECT_EQ(ApplyReply(t, QByteArray()), ReplyEffect::None);
    EXPECT_EQ(t.testedCounts[0], 0);
    EXPECT_EQ(ApplyReply(t, Reply({{8, 0xDD}}, 8)), ReplyEffect::ChannelTested);
    EXPECT_EQ(t.testedCounts[0], 1);
    // Byte 9 is present, so the link changes, but the missing byte 11 gives channel 0.
    EXPECT_EQ(ApplyReply(t, Reply({{8, 0xBD}, {9, 1}}, 9)), ReplyEffect::LinkStatusChanged);
    EXPECT_EQ(t.currentChannel, 0);
}

// Each cell covers five channels: cell 1 covers channels 5 to 9. No busy channel gives lime, one
// busy gives yellow, three or four give red. A group whose first channel never answered stays
// white, even though channel 21 was busy.
TEST(RfToolChannelMap, ColoursFollowBusyChannelsOfTestedGroups)
{
    ProtocolState s;
    auto answer = [&](int channel, int busy) { ApplyReply(s, Reply({{8, 0xDD}, {9, channel}, {10, busy}})); };
    for (int c = 0; c < 20; ++c)
        answer(c, 0);
    answer(6, 1);                               // group 1: one busy
    for (int c : {10, 11, 13}) answer(c, 1);    // group 2: three busy
    for (int c : {16, 17, 18, 19}) answer(c, 1);  // group 3: partly... four busy
    answer(21, 1);                              // group 4: first channel never answered
    const auto map = BuildChannelMap(s, true);
    EXPECT_EQ(map.cells[0], CellColor::Lime);
    EXPECT_EQ(map.cells[1], CellColor::Yellow);
    EXPECT_EQ(map.cells[2], CellColor::Red);
    EXPECT_EQ(map.cells[3], CellColor::Red);
    EXPECT_EQ(map.cells[4], CellColor::White);
    // Passing false for showing the scan turns every cell white.
    EXPECT_EQ(BuildChannelMap(s, false).cells[0], CellColor::White);  // no scan shown

    EXPECT_EQ(map.markerGroup, -1);  // link down
    s.linkStatus = 1;
    s.currentChannel = 137;
    // The marker group is the channel divided by five: 137 / 5 = 27 and 254 / 5 = 50. Channel 255
    // has no cell, so no marker is set, and the marker is also -1 while the link is down.
    EXPECT_EQ(BuildChannelMap(s, true).markerGroup, 27);
    s.currentChannel = 254;
    EXPECT_EQ(BuildChannelMap(s, true).markerGroup, 50);
    s.currentChannel = 255;  // beyond the band: no marker
    EXPECT_EQ(BuildChannelMap(s, true).markerGroup, -1);
}

TEST(RfToolCommandLine, ScanParameter)
{
    struct Case {
        QStringList args;
        int expected;
    };
    // The first argument must be a whole number that fits an int. An empty or non-numeric value,
    // trailing letters or an overflow give 8, further arguments are ignored, and -1 is taken as it
    // is.
    const Case cases[] = {
        {{"rftool"}, 8},          {{"rftool", "12"}, 12},       {{"rftool", "abc"}, 8},
        {{"rftool", "300", "x"}, 300}, {{"rftool", ""}, 8},      {{"rftool", "12abc"}, 8},
        {{"rftool", "-1"}, -1},   {{"rftool", "99999999999"}, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanParameterFromArguments(c.args), c.expected) << c.args.join(' ').toStdString();

    CommandReport report;
    report.channelTest(0, 300);
    // Only the low 8 bits reach byte 10: 300 = 256 + 44, and -1 gives 255.
    EXPECT_EQ(report.bytes()[10], 44);  // low 8 bits
    report.channelTest(0, -1);
    EXPECT_EQ(report.bytes()[10], 255);
}

TEST(RfToolProductStrings, ExactAndCaseSensitive)
{
    // Only the exact product strings match: a different case, spaces or extra characters do not.
    EXPECT_TRUE(IsRadioProductString("Tremora"));
    EXPECT_TRUE(IsRadioProductString("Libratec"));
    for (const char* other : {"tremora", "TREMORA", "Tremora ", " Tremora", "Tremora6", "libratec", ""})
        EXPECT_FALSE(IsRadioProductString(other)) << other;
}

}  // namespace
