// HID controller over the simulated backend, and the simulated radio device.
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/common/tick_count.h"
#include "platform/hid/hid_controller.h"
#include "platform/hid/radio_simulator.h"

using namespace t6::hid;

namespace {

// A command report as the tool sends it: 36 bytes, code in byte 8, checksum
// in byte 1.
QByteArray Command(std::uint8_t code, std::initializer_list<std::pair<int, std::uint8_t>> bytes = {})
{
    // The report starts as 36 zero bytes, so every byte not set below adds nothing to the
    // checksum.
    QByteArray r(36, '\0');
    r[8] = char(code);
    // The extra bytes go in before the sum is taken, so the checksum covers them too.
    for (auto [i, v] : bytes)
        r[i] = char(v);
    // Byte 1 is still zero here, so it adds nothing to the sum. For code 0xBD alone the sum is
    // 189, ~189 & 0xFF is 66, and all 36 bytes then add up to 255.
    unsigned sum = 0;
    for (char c : r)
        sum += std::uint8_t(c);
    r[1] = char(~sum & 0xFF);
    return r;
}

// Positions are counted as in the 36-byte command, but the answer read back is 35 bytes long. So
// report index i is read at data position i - 1; for example, index 8 reads data.at(7).
int Byte(const QByteArray& data, int reportIndex) { return std::uint8_t(data.at(reportIndex - 1)); }

class HidLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tick clock reads the fixture's own `now`, so tests move time forward by hand instead
        // of waiting.
        t6::SetTickSource([this] { return now; });
        // The raw pointer is kept before ownership moves into the controller; it stays valid only
        // as long as `controller` lives.
        auto b = std::make_unique<SimulatedHidBackend>();
        backend = b.get();
        controller = std::make_unique<HidController>(std::move(b));
    }
    // The tick source lambda captures this fixture, so it is cleared before the fixture goes away.
    void TearDown() override { t6::SetTickSource({}); }

    // Checks out the first enumerated device whose product string matches, or returns nullptr when
    // none matches or its check-out fails.
    HidDevice* checkOutFirst(const QString& product)
    {
        HidDevice* taken = nullptr;
        controller->enumerate([&](const EnumeratedDevice& d) {
            // The !taken guard keeps a second matching device from also being checked out;
            // returning true lets enumeration run to the end anyway.
            if (d.info.product == product && !taken)
                taken = controller->checkOut(d.index);
            return true;
        });
        return taken;
    }

    // Writes a command and returns the answer read back (empty: none).
    QByteArray roundTrip(HidDevice* device, const QByteArray& command)
    {
        device->write(reinterpret_cast<const std::uint8_t*>(command.constData()), std::size_t(command.size()));
        std::uint8_t buffer[256];
        // A timeout of 0 means nothing waits. A delayed answer that is not ready yet yields 0
        // here, and the function returns an empty array.
        const int n = device->read(buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(reinterpret_cast<const char*>(buffer), n) : QByteArray();
    }

    std::uint32_t now = 100000;
    SimulatedHidBackend* backend = nullptr;
    std::unique_ptr<HidController> controller;
};

TEST_F(HidLayer, EnumerationGivesProductStringsAndCheckOutIsExclusive)
{
    auto radio = std::make_shared<SimulatedRadio>();
    backend->plugOther("USB Keyboard");
    backend->plug(radio);
    std::vector<EnumeratedDevice> seen;
    controller->enumerate([&](const EnumeratedDevice& d) {
        seen.push_back(d);
        return true;
    });
    // The keyboard was plugged first, so it is listed at index 0 and the radio at index 1.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].info.product, "USB Keyboard");
    EXPECT_EQ(seen[1].info.product, "Tremora");
    EXPECT_FALSE(seen[1].checkedOut);

    HidDevice* device = controller->checkOut(1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->outputReportLength(), 36);
    EXPECT_EQ(controller->checkOut(1), nullptr);  // already in use

    controller->enumerate([&](const EnumeratedDevice& d) {
        if (d.index == 1) {
            EXPECT_TRUE(d.checkedOut);
        }
        return true;
    });
    // The handler's False ends the enumeration.
    int calls = 0;
    // On the first call ++calls is 1, and 1 < 1 is false, so the handler stops enumeration after
    // one device.
    controller->enumerate([&](const EnumeratedDevice&) { return ++calls < 1; });
    EXPECT_EQ(calls, 1);
}

TEST_F(HidLayer, InputReportsReachTheEventWholeAndRemovalIsRaisedOnce)
{
    auto radio = std::make_shared<SimulatedRadio>();
    const QByteArray path = backend->plug(radio);
    HidDevice* device = checkOutFirst("Tremora");
    ASSERT_NE(device, nullptr);

    QSignalSpy data(controller.get(), &HidController::deviceData);
    QSignalSpy removal(controller.get(), &HidController::removal);
    // A report longer than the 36-byte output length is still handed to the signal whole.
    radio->injectReport(QByteArray(60, 'x'));  // over-long: delivered as read
    radio->injectReport(QByteArray(3, 'y'));   // short
    controller->pollInput();
    ASSERT_EQ(data.count(), 2);
    EXPECT_EQ(data[0][1].toByteArray().size(), 60);
    EXPECT_EQ(data[1][1].toByteArray(), QByteArray(3, 'y'));

    backend->unplug(path);
    // Two polls and a device check could each notice the unplugged path, yet only one removal may
    // be raised.
    controller->pollInput();
    controller->pollInput();
    controller->checkDevices();
    ASSERT_EQ(removal.count(), 1);
    EXPECT_EQ(removal[0][0].value<HidDevice*>(), device);
    // The device is checked in after its removal, which leaves no checked-out devices.
    controller->checkIn(device);
    EXPECT_TRUE(controller->checkedOutDevices().empty());
}

TEST_F(HidLayer, DeviceCheckRaisesChangeOnlyWhenTheSetChanges)
{
    QSignalSpy change(controller.get(), &HidController::deviceChange);
    QSignalSpy removal(controller.get(), &HidController::removal);
    // An unchanged set, here empty on both sides, raises no change.
    controller->checkDevices();
    EXPECT_EQ(change.count(), 0);

    auto radio = std::make_shared<SimulatedRadio>();
    const QByteArray path = backend->plug(radio);
    controller->checkDevices();
    EXPECT_EQ(change.count(), 1);
    // A second check over the same set must not raise a second change.
    controller->checkDevices();
    EXPECT_EQ(change.count(), 1);

    HidDevice* device = checkOutFirst("Tremora");
    ASSERT_NE(device, nullptr);
    backend->unplug(path);
    controller->checkDevices();  // the vanished path is a removal and a change
    EXPECT_EQ(removal.count(), 1);
    EXPECT_EQ(change.count(), 2);
}

TEST_F(HidLayer, StartRaisesOneDeviceChangeOnceTheEventLoopRuns)
{
    QSignalSpy change(controller.get(), &HidController::deviceChange);
    controller->start();
    // start() only queues its first device change; the change arrives when the event loop runs.
    EXPECT_EQ(change.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(change.count(), 1);
    controller->stop();
}

TEST_F(HidLayer, SimulatorChecksEveryChecksumAndAnswersOnlyGoodCommands)
{
    auto radio = std::make_shared<SimulatedRadio>();
    radio->linkStatus = 1;
    radio->channel = 137;
    backend->plug(radio);
    HidDevice* device = checkOutFirst("Tremora");
    ASSERT_NE(device, nullptr);

    QByteArray bad = Command(0xBD);
    // Adding one to the checksum byte makes the report fail the check. The simulator logs it but
    // sends no answer.
    bad[1] = char(bad[1] + 1);
    EXPECT_TRUE(roundTrip(device, bad).isEmpty());
    const QByteArray status = roundTrip(device, Command(0xBD));
    ASSERT_EQ(radio->log.size(), 2u);
    EXPECT_FALSE(radio->log[0].checksumOk);
    EXPECT_TRUE(radio->log[1].checksumOk);
    // A good status answer is 35 bytes long; its bytes 9 and 11 carry linkStatus and channel.
    ASSERT_EQ(status.size(), 35);
    EXPECT_EQ(Byte(status, 8), 0xBD);
    EXPECT_EQ(Byte(status, 9), 1);
    EXPECT_EQ(Byte(status, 11), 137);
}

TEST_F(HidLayer, SimulatorAnswersEachCommandOfTheRadioDevice)
{
    auto radio = std::make_shared<SimulatedRadio>();
    // Channel 36 is left unset and answers 0; channel 39 is set never to answer.
    radio->occupancy[37] = 1;
    radio->occupancy[38] = 2;
    radio->occupancy[39] = SimulatedRadio::kNoAnswer;
    radio->moduleSerial = std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
    backend->plug(radio);
    HidDevice* device = checkOutFirst("Tremora");
    ASSERT_NE(device, nullptr);

    for (auto [channel, busy] : {std::pair{36, 0}, {37, 1}, {38, 2}}) {
        // Byte 9 carries the channel; the answer echoes it in byte 9 and gives its occupancy in
        // byte 10.
        const QByteArray r = roundTrip(device, Command(0xDD, {{9, std::uint8_t(channel)}, {10, 8}, {11, 100}}));
        EXPECT_EQ(Byte(r, 8), 0xDD);
        EXPECT_EQ(Byte(r, 9), channel);
        EXPECT_EQ(Byte(r, 10), busy);
    }
    EXPECT_TRUE(roundTrip(device, Command(0xDD, {{9, 39}})).isEmpty());

    const QByteArray found = roundTrip(device, Command(0xA1));
    EXPECT_EQ(Byte(found, 9), 1);
    EXPECT_EQ(found.mid(11, 8), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Without a module serial, the 0xA1 answer has 0 in byte 9.
    radio->moduleSerial.reset();
    EXPECT_EQ(Byte(roundTrip(device, Command(0xA1)), 9), 0);

    // The serial travels in report bytes 9 through 16: byte 9 becomes joinedSerials[0][0] and byte
    // 16 becomes joinedSerials[0][7]. The join also sets linkStatus to 1.
    roundTrip(device, Command(0xA2, {{7, 0x14}, {9, 9}, {16, 7}}));
    ASSERT_EQ(radio->joinedSerials.size(), 1u);
    EXPECT_EQ(radio->joinedSerials[0][0], 9);
    EXPECT_EQ(radio->joinedSerials[0][7], 7);
    EXPECT_EQ(radio->linkStatus, 1);

    EXPECT_EQ(Byte(roundTrip(device, Command(0xA3, {{9, 72}})), 9), 1);
    EXPECT_EQ(radio->channel, 72);
    // With channel changes refused, 0xA3 answers 0 in byte 9 and the channel stays 72.
    radio->acceptChannelChange = false;
    EXPECT_EQ(Byte(roundTrip(device, Command(0xA3, {{9, 12}})), 9), 0);
    EXPECT_EQ(radio->channel, 72);

    EXPECT_EQ(Byte(roundTrip(device, Command(0xBE)), 9), 0xEF);
    radio->calibrationOk = false;
    EXPECT_EQ(Byte(roundTrip(device, Command(0xBE)), 9), 0);

    // A silent radio answers nothing but still logs every command.
    radio->silent = true;
    EXPECT_TRUE(roundTrip(device, Command(0xBD)).isEmpty());
    EXPECT_EQ(radio->commands(0xBD).size(), 1u);  // logged even when silent
}

TEST_F(HidLayer, SimulatorDelaysAnswersOnTheTickClockAndShapesTheirLength)
{
    auto radio = std::make_shared<SimulatedRadio>();
    radio->replyDelayMs = 40;
    backend->plug(radio);
    HidDevice* device = checkOutFirst("Tremora");
    ASSERT_NE(device, nullptr);
    // With a 40 ms delay, the read right after the write finds nothing. At 39 ms it is still 0,
    // and at exactly 40 ms the 35-byte answer arrives.
    EXPECT_TRUE(roundTrip(device, Command(0xBD)).isEmpty());
    std::uint8_t buffer[256];
    now += 39;
    EXPECT_EQ(device->read(buffer, sizeof buffer, 0), 0);
    now += 1;
    EXPECT_EQ(device->read(buffer, sizeof buffer, 0), 35);

    radio->replyDelayMs = 0;
    // replyDataLength sets the answer's length either way, 50 or 5 bytes; the code still sits at
    // index 8.
    radio->replyDataLength = 50;
    const QByteArray longReply = roundTrip(device, Command(0xBD));
    EXPECT_EQ(longReply.size(), 50);
    EXPECT_EQ(Byte(longReply, 8), 0xBD);
    radio->replyDataLength = 5;
    EXPECT_EQ(roundTrip(device, Command(0xBD)).size(), 5);
}

}  // namespace
