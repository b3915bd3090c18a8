// The tool's sequences on the simulated radio device: taking the device,
// scan with time-outs, Stop and removal, join timing, hover and channel change.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "rftool_fixture.h"
#include "test_support.h"

using namespace t6::rftool;
using Phase = RadioSession::Phase;

namespace {

// Every test starts with a session already made but no device plugged.
class RfToolSession : public t6test::RadioFixture {
protected:
    void SetUp() override
    {
        RadioFixture::SetUp();
        makeSession();
    }
    // Sets what the simulator reports, then forces a status poll and pumps so the reply is
    // applied.
    void linkUp(int channel)
    {
        radio->linkStatus = 1;
        radio->channel = channel;
        session->Timer2Timer();
        pump();
    }
    // Collects the messages the session shows. The join tests check their kind and text.
    t6test::MessageRecorder messages;
};

TEST_F(RfToolSession, TakesOnlyDevicesWithTheRadioProductStrings)
{
    struct Case {
        const char* product;
        bool taken;
    };
    for (const Case& c : {Case{"Tremora", true}, Case{"Libratec", true}, Case{"tremora", false},
                          Case{"Tremora ", false}, Case{"Tremora RF", false}, Case{"", false}}) {
        // The session refers to the controller, so it is dropped before the controller is replaced
        // for the next product string.
        ownSession.reset();
        hid = std::make_unique<t6::hid::HidController>(std::make_unique<t6::hid::SimulatedHidBackend>());
        // The backend pointer must be taken again from the new controller, because the old backend
        // went with the old one.
        backend = static_cast<t6::hid::SimulatedHidBackend*>(&hid->backend());
        makeSession();
        radio->product = c.product;
        plugRadio();
        EXPECT_EQ(session->currentDevice() != nullptr, c.taken) << c.product;
        EXPECT_EQ(session->buttons().scan, c.taken);
        EXPECT_EQ(session->buttons().join, c.taken);
        EXPECT_EQ(session->statusPollActive(), c.taken);
        ownSession.reset();
    }
}

TEST_F(RfToolSession, NoDeviceSendsNothingAndKeepsButtonsOff)
{
    // Only a non-radio device is present, so the status timer and a click on the map send nothing.
    backend->plugOther("USB Keyboard");
    session->HidCtlDeviceChange();
    EXPECT_EQ(session->currentDevice(), nullptr);
    const auto b = session->buttons();
    EXPECT_FALSE(b.scan || b.stop || b.join || b.calibration);
    session->Timer2Timer();
    session->mouseDown(100);
    EXPECT_TRUE(radio->log.empty());
    EXPECT_FALSE(session->statusPollActive());
}

TEST_F(RfToolSession, TwoDevicesBothCheckedOutAndEitherRemovalLeavesTheToolWithout)
{
    auto second = std::make_shared<t6::hid::SimulatedRadio>();
    second->product = "Libratec";
    const QByteArray firstPath = backend->plug(radio);
    backend->plug(second);
    // Both matching devices are checked out, but status polls go only to the one enumerated last.
    session->HidCtlDeviceChange();
    EXPECT_EQ(hid->checkedOutDevices().size(), 2u);
    session->Timer2Timer();
    EXPECT_TRUE(radio->log.empty());
    EXPECT_EQ(second->log.size(), 1u);  // the one enumerated last

    // Removing the first device, which is not the one being polled, still marks a removal,
    // switches the buttons off and stops the poll.
    backend->unplug(firstPath);
    hid->checkDevices();  // removal of the other one, then a device change
    EXPECT_TRUE(session->protocol().deviceRemoved);
    EXPECT_FALSE(session->buttons().scan);
    EXPECT_FALSE(session->statusPollActive());
    session->Timer2Timer();
    EXPECT_EQ(second->log.size(), 1u);  // nothing goes out after a removal

    // A fresh matching device is taken again.
    auto third = std::make_shared<t6::hid::SimulatedRadio>();
    // After a removal, a new matching device is taken and polled again.
    backend->plug(third);
    hid->checkDevices();
    EXPECT_TRUE(session->buttons().scan);
    session->Timer2Timer();
    EXPECT_EQ(third->log.size(), 1u);
}

TEST_F(RfToolSession, FullScanProgressDrawsAndButtons)
{
    plugRadio();
    QSignalSpy draws(session, &RadioSession::drawChannelMap);
    QSignalSpy clears(session, &RadioSession::clearChannelMap);
    std::vector<int> progress;
    QObject::connect(session, &RadioSession::stateChanged, [&] { progress.push_back(session->progress()); });

    // Starting a scan clears the map once and leaves only Stop enabled. Status polling is off and
    // the window may not close.
    session->Button11111Click();
    EXPECT_EQ(clears.count(), 1);
    EXPECT_TRUE(session->scanDone());
    const auto b = session->buttons();
    EXPECT_TRUE(b.stop);
    EXPECT_FALSE(b.scan || b.join || b.calibration);
    EXPECT_FALSE(session->statusPollActive());
    EXPECT_FALSE(session->closeAllowed());
    // A late status reply with a new link status enables nothing during the scan.
    radio->injectReport(QByteArray("\0\0\0\0\0\0\0\xBD\x02\0\x05", 11));
    pump();
    EXPECT_FALSE(session->buttons().join);
    EXPECT_FALSE(session->buttons().calibration);

    for (int guard = 0; guard < 1000 && session->phase() == Phase::Scanning; ++guard)
        pump();
    EXPECT_EQ(radio->commands(0xDD).size(), 255u);
    // The map is drawn once per group of five channels: 255 / 5 = 51.
    EXPECT_EQ(draws.count(), 51);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 2541), progress.end());
    // After the scan, progress is back to 0, polling resumes, and the status reply held back
    // during the scan now enables calibration.
    EXPECT_EQ(session->progress(), 0);
    EXPECT_TRUE(session->statusPollActive());
    EXPECT_TRUE(session->buttons().scan);
    EXPECT_TRUE(session->buttons().join);  // enabled after a scan as long as a device is there
    EXPECT_TRUE(session->buttons().calibration);  // the link status 2 that came in
    EXPECT_FALSE(session->buttons().stop);
    EXPECT_TRUE(session->closeAllowed());
}

TEST_F(RfToolSession, LostReplyTimesOutAndTheChannelStaysUntested)
{
    // Channel 37 never answers. The scan waits 500 ms for it: at 499 ms it is still waiting, and
    // at 500 ms it moves on to channel 38.
    radio->occupancy[37] = t6::hid::SimulatedRadio::kNoAnswer;
    plugRadio();
    session->Button11111Click();
    for (int guard = 0; guard < 100 && session->scanChannel() < 37; ++guard)
        pump();
    ASSERT_EQ(session->scanChannel(), 37);
    advance(499);
    EXPECT_EQ(session->scanChannel(), 37);  // still waiting
    advance(1);
    EXPECT_GE(session->scanChannel(), 38);  // gave up, went on
    for (int guard = 0; guard < 1000 && session->phase() == Phase::Scanning; ++guard)
        pump();
    // A timed-out channel stays untested, but the scan still sends all 255 tests.
    EXPECT_EQ(session->protocol().testedCounts[37], 0);
    EXPECT_EQ(session->protocol().testedCounts[38], 1);
    EXPECT_EQ(radio->commands(0xDD).size(), 255u);
}

// Counters add up over both scans, so each colour after the second scan reflects both scans
// together.
TEST_F(RfToolSession, MapColoursOverTwoScans)
{
    // Channel answers per scan: busy (1), free (0), "2" (not busy), or none.
    constexpr int X = t6::hid::SimulatedRadio::kNoAnswer;
    // Each row sets the five channel answers of one group for both scans, with the colour expected
    // after each.
    struct Group {
        int group;
        std::array<int, 5> first, second;
        CellColor afterFirst, afterSecond;
    };
    // Group 2 has two busy channels after the first scan (yellow) and three after the second
    // (red). Group 3 answers only 2, which counts as tested and not busy. Group 5's first channel
    // answers only in the second scan, which turns the group yellow. Group 6 shows that unanswered
    // channels after the first channel do not make the group white.
    const Group groups[] = {
        {0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, CellColor::Lime, CellColor::Lime},
        {1, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, CellColor::Yellow, CellColor::Yellow},  // busy marks stay
        {2, {1, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, CellColor::Yellow, CellColor::Red},
        {3, {2, 2, 2, 2, 2}, {0, 0, 0, 0, 0}, CellColor::Lime, CellColor::Lime},
        {4, {X, 1, 1, 1, 1}, {X, 0, 0, 0, 0}, CellColor::White, CellColor::White},  // first never answered
        {5, {X, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, CellColor::White, CellColor::Yellow},
        {6, {1, 1, 1, X, X}, {0, 0, 0, 0, 0}, CellColor::Red, CellColor::Red},
    };
    // Channel c of group g is g * 5 + c, so group 6 covers channels 30 to 34.
    auto load = [&](bool second) {
        for (auto& g : groups)
            for (int i = 0; i < 5; ++i)
                radio->occupancy[std::size_t(g.group * 5 + i)] = second ? g.second[std::size_t(i)] : g.first[std::size_t(i)];
    };
    plugRadio();
    load(false);
    runScanToEnd();
    auto map = session->mapModel();
    for (auto& g : groups)
        EXPECT_EQ(map.cells[std::size_t(g.group)], g.afterFirst) << "group " << g.group << " first scan";
    load(true);
    runScanToEnd();
    map = session->mapModel();
    for (auto& g : groups)
        EXPECT_EQ(map.cells[std::size_t(g.group)], g.afterSecond) << "group " << g.group << " second scan";
    // load leaves group 50 (channels 250 to 254) at the simulator's default answers, and it shows
    // lime.
    EXPECT_EQ(map.cells[50], CellColor::Lime);
}

TEST_F(RfToolSession, StopDuringChannel37EndsAfterItsReply)
{
    // A 20 ms reply delay with 10 ms steps leaves the scan waiting on channel 37 when Stop is
    // pressed.
    radio->replyDelayMs = 20;
    plugRadio();
    QSignalSpy draws(session, &RadioSession::drawChannelMap);
    session->Button11111Click();
    for (int guard = 0; guard < 2000 && session->scanChannel() < 37; ++guard)
        advance(10);
    ASSERT_EQ(session->scanChannel(), 37);
    EXPECT_EQ(draws.count(), 7);  // after channels 4, 9, ..., 34
    session->Name1112Click();
    EXPECT_EQ(session->phase(), Phase::Scanning);  // the wait for 37 goes on
    advance(20);
    EXPECT_EQ(session->phase(), Phase::Idle);
    // Channels 0 to 37 went out: 38 tests. Stop sends no further test and draws no map when the
    // scan ends.
    EXPECT_EQ(radio->commands(0xDD).size(), 38u);
    EXPECT_EQ(session->protocol().testedCounts[37], 1);
    EXPECT_EQ(draws.count(), 7);
    EXPECT_FALSE(session->stopRequested());
    EXPECT_TRUE(session->closeAllowed());
    // The next repaint colours cell 7 from channels 35..37.
    EXPECT_EQ(session->mapModel().cells[7], CellColor::Lime);
    EXPECT_EQ(session->mapModel().cells[8], CellColor::White);
}

TEST_F(RfToolSession, RemovalDuringAScanEndsItAndThePollStaysOff)
{
    radio->replyDelayMs = 20;
    const QByteArray path = plugRadio();
    session->Button11111Click();
    for (int guard = 0; guard < 2000 && session->scanChannel() < 10; ++guard)
        advance(10);
    backend->unplug(path);
    // Channels 0 to 10 went out: 11 tests. The failed read ends the scan and releases the device,
    // and the map goes back to white.
    pump();  // the read fails: removal
    EXPECT_EQ(session->phase(), Phase::Idle);
    EXPECT_EQ(radio->commands(0xDD).size(), 11u);
    EXPECT_FALSE(session->statusPollActive());
    EXPECT_FALSE(session->scanDone());
    const auto b = session->buttons();
    EXPECT_FALSE(b.scan || b.join || b.stop);
    EXPECT_EQ(session->mapModel().cells[0], CellColor::White);
    EXPECT_EQ(session->currentDevice(), nullptr);
    EXPECT_TRUE(hid->checkedOutDevices().empty());
}

// The find goes out 500 ms after the click, the join 100 ms later, and the status request another
// 100 ms later. The session is then idle with polling on again.
TEST_F(RfToolSession, JoinFoundWithItsTiming)
{
    plugRadio();
    session->rkGlassButton1Click();
    EXPECT_EQ(session->phase(), Phase::Joining);
    EXPECT_FALSE(session->statusPollActive());
    EXPECT_FALSE(session->buttons().scan);
    EXPECT_FALSE(session->buttons().join);
    EXPECT_FALSE(session->closeAllowed());
    const std::uint32_t t0 = now;

    advance(499);
    EXPECT_TRUE(radio->log.empty());
    advance(1);
    ASSERT_EQ(radio->commands(0xA1).size(), 1u);
    EXPECT_EQ(radio->log[0].tick - t0, 500u);
    EXPECT_TRUE(session->protocol().moduleFound);
    advance(99);
    EXPECT_TRUE(radio->commands(0xA2).empty());
    advance(1);
    ASSERT_EQ(radio->commands(0xA2).size(), 1u);
    EXPECT_EQ(radio->log[1].tick - t0, 600u);
    // The join carries the serial that the find reported, which is the fixture's moduleSerial.
    EXPECT_EQ(radio->joinedSerials[0], (std::array<std::uint8_t, 8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    advance(100);
    ASSERT_EQ(radio->log.size(), 3u);
    EXPECT_EQ(std::uint8_t(radio->log[2].report[8]), 0xBD);
    EXPECT_EQ(radio->log[2].tick - t0, 700u);

    EXPECT_EQ(session->phase(), Phase::Idle);
    EXPECT_TRUE(session->statusPollActive());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Information);
    EXPECT_EQ(messages.messages[0].text, "Join erfolgreich");
    // The status reply to the join's request brings the link up, which disables Join again.
    pump();
    EXPECT_EQ(session->protocol().linkStatus, 1);
    EXPECT_FALSE(session->buttons().join);  // link up
    EXPECT_TRUE(session->buttons().scan);
}

TEST_F(RfToolSession, JoinNotFoundFailsAfter500ms)
{
    // Without a serial the simulator answers the find with "no module", and the join fails 500 ms
    // after the find.
    radio->moduleSerial.reset();  // find answers "no module"
    plugRadio();
    session->rkGlassButton1Click();
    advance(500);
    ASSERT_EQ(radio->commands(0xA1).size(), 1u);
    advance(499);
    EXPECT_EQ(session->phase(), Phase::Joining);
    EXPECT_TRUE(messages.messages.empty());
    advance(1);
    EXPECT_EQ(session->phase(), Phase::Idle);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, t6::MessageKind::Error);
    EXPECT_EQ(messages.messages[0].text, "Join fehlgeschlagen");
    EXPECT_TRUE(radio->commands(0xA2).empty());
    EXPECT_TRUE(session->statusPollActive());
    EXPECT_TRUE(session->buttons().scan);
    EXPECT_TRUE(session->buttons().join);
}

TEST_F(RfToolSession, DuringAJoinScanJoinAndMapDoNothing)
{
    plugRadio();
    linkUp(37);
    runScanToEnd();
    session->mouseMove(100);
    ASSERT_TRUE(session->handCursor());
    const std::size_t before = radio->log.size();
    // The clicks below must add nothing to the log: while a join runs, scan, join and map clicks
    // are ignored.
    radio->linkStatus = 0;  // so the join's status reply changes the link
    session->rkGlassButton1Click();
    EXPECT_FALSE(session->handCursor());
    session->Button11111Click();
    session->rkGlassButton1Click();
    session->mouseMove(100);
    EXPECT_FALSE(session->handCursor());
    session->mouseDown(100);
    EXPECT_EQ(radio->log.size(), before);
    EXPECT_EQ(session->phase(), Phase::Joining);
}

TEST_F(RfToolSession, RemovalDuringAJoinEndsItAsFailed)
{
    const QByteArray path = plugRadio();
    session->rkGlassButton1Click();
    // The module was found, then the device goes before the join command is due, so the join ends
    // as failed and nothing more is sent.
    advance(500);  // module found
    backend->unplug(path);
    hid->checkDevices();
    advance(100);
    EXPECT_EQ(session->phase(), Phase::Idle);
    EXPECT_TRUE(radio->commands(0xA2).empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Join fehlgeschlagen");
    EXPECT_FALSE(session->statusPollActive());
}

TEST_F(RfToolSession, HoverTextAndHandCursor)
{
    plugRadio();
    // Hovering names the cell under the mouse. x 0 and 765 lie outside the cells and leave the
    // last text standing.
    session->mouseMove(7);
    EXPECT_EQ(session->message(), "Kanal:00");
    EXPECT_FALSE(session->handCursor());  // untested, link down
    session->mouseMove(764);
    EXPECT_EQ(session->message(), "Kanal:50");
    session->mouseMove(0);  // outside the cells: ignored
    session->mouseMove(765);
    EXPECT_EQ(session->message(), "Kanal:50");

    // Channels 20 to 22 make group 4 red, and channels 25 and 26 make group 5 yellow.
    radio->occupancy[20] = radio->occupancy[21] = radio->occupancy[22] = 1;  // group 4 red
    radio->occupancy[25] = radio->occupancy[26] = 1;                         // group 5 yellow
    linkUp(137);
    session->mouseMove(7);
    EXPECT_FALSE(session->handCursor());  // not scanned yet
    runScanToEnd();
    struct Case {
        int x;
        bool hand;
    };
    // After a scan with the link up, the hand shows over lime and yellow cells. The case at 64
    // falls on the red group and shows none.
    for (auto c : {Case{7, true}, Case{64, false}, Case{80, true}, Case{764, true}}) {
        session->mouseMove(c.x);
        EXPECT_EQ(session->handCursor(), c.hand) << c.x;
    }
    // Never the hand while a scan runs.
    radio->replyDelayMs = 50;
    session->Button11111Click();
    session->mouseMove(7);
    EXPECT_FALSE(session->handCursor());
    EXPECT_EQ(session->message(), "Kanal:00");
}

TEST_F(RfToolSession, ClickChangesTheChannelAndTheMessageHoldsFiveSeconds)
{
    plugRadio();
    linkUp(37);
    runScanToEnd();
    pump();
    session->mouseMove(764);
    ASSERT_TRUE(session->handCursor());
    // A click on cell 50 asks for channel 252 = 50 * 5 + 2, whose marker group is 252 / 5 = 50.
    session->mouseDown(764);
    ASSERT_EQ(radio->commands(0xA3).size(), 1u);
    EXPECT_EQ(std::uint8_t(radio->commands(0xA3)[0][9]), 252);
    EXPECT_EQ(session->protocol().requestedChannel, 252);
    QSignalSpy redraws(session, &RadioSession::redrawChannelMap);
    pump();
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(session->protocol().currentChannel, 252);
    EXPECT_EQ(session->mapModel().markerGroup, 50);
    EXPECT_EQ(session->message(), "Kanalwechsel erfolgreich.");

    // The success message holds for 5000 ms inclusive. One millisecond later, hovering replaces it
    // and messageTick goes back to 0.
    now += 5000;
    session->mouseMove(7);  // within 5 s: neither label nor cursor change
    EXPECT_EQ(session->message(), "Kanalwechsel erfolgreich.");
    EXPECT_TRUE(session->handCursor());
    now += 1;
    session->mouseMove(7);
    EXPECT_EQ(session->message(), "Kanal:00");
    EXPECT_EQ(session->messageTick(), 0u);

    // A refused change shows nothing and keeps the marker.
    radio->acceptChannelChange = false;
    session->mouseDown(7);
    pump();
    EXPECT_EQ(session->protocol().currentChannel, 252);
    EXPECT_EQ(session->message(), "Kanal:00");
}

TEST_F(RfToolSession, StatusRepliesDriveLinkAndButtons)
{
    plugRadio();
    QSignalSpy redraws(session, &RadioSession::redrawChannelMap);
    // The first link-up redraws the map once and puts the marker on 137 / 5 = 27. Calibration is
    // enabled, and Join stays off while the link status is 1.
    linkUp(137);
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(session->mapModel().markerGroup, 27);
    EXPECT_TRUE(session->buttons().calibration);
    EXPECT_FALSE(session->buttons().join);
    radio->channel = 10;  // same link status: nothing changes
    session->Timer2Timer();
    pump();
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(session->protocol().currentChannel, 137);
    // A new link status (2) makes the reply's channel count and enables Join.
    radio->linkStatus = 2;
    session->Timer2Timer();
    pump();
    EXPECT_TRUE(session->buttons().join);
    EXPECT_EQ(session->protocol().currentChannel, 10);
}

}  // namespace

namespace {

TEST_F(RfToolSession, OverLongAndShortRepliesFromTheDevice)
{
    radio->occupancy[3] = 1;
    // 100-byte replies still count each channel once, and channel 3's busy answer is counted.
    radio->replyDataLength = 100;  // bytes past the report are filler
    plugRadio();
    runScanToEnd();
    EXPECT_EQ(session->protocol().testedCounts[3], 1);
    EXPECT_EQ(session->protocol().busyCounts[3], 1);
    EXPECT_EQ(session->protocol().testedCounts[254], 1);

    // Replies without byte 8 are ignored, so every channel waits out its 500 ms. Each step of the
    // loop covers one time-out, and the counters from the first scan stay as they were.
    radio->replyDataLength = 7;  // no byte 8: ignored, every channel times out
    session->Button11111Click();
    for (int guard = 0; guard < 1000 && session->phase() == Phase::Scanning; ++guard)
        advance(500);
    EXPECT_EQ(session->phase(), Phase::Idle);
    EXPECT_EQ(session->protocol().testedCounts[3], 1);
    // Two full scans of 255 tests each: 510 in all.
    EXPECT_EQ(radio->commands(0xDD).size(), 510u);
}

}  // namespace
