/*
 * Simulates the radio device behind the HID interfaces. The backend keeps slots, each with a path,
 * a product and a plugged flag that is shared with every device opened on that slot. A write
 * reaches SimulatedRadio::receive, which logs the report, checks its checksum and, for known
 * codes, queues an answer with a due tick. A read takes the oldest answer once that tick has come.
 * Unplugging clears the shared flag, so devices that are already open fail from then on.
 */
#include "platform/hid/radio_simulator.h"

#include <QRandomGenerator>
#include <algorithm>

#include "platform/common/tick_count.h"

namespace t6::hid {
namespace {

constexpr std::uint8_t kChannelTest = 0xDD;
constexpr std::uint8_t kFindModule = 0xA1;
constexpr std::uint8_t kJoinModule = 0xA2;
constexpr std::uint8_t kChangeChannel = 0xA3;
constexpr std::uint8_t kStatus = 0xBD;
constexpr std::uint8_t kCalibration = 0xBE;

// Holds only shared pointers, so the backend slot and every device opened on it see one radio and
// one plugged flag.
class SimulatedDevice : public HidDevice {
public:
    SimulatedDevice(HidDeviceInfo info, std::shared_ptr<SimulatedRadio> radio, std::shared_ptr<bool> plugged)
        : info_(std::move(info)), radio_(std::move(radio)), plugged_(std::move(plugged))
    {
    }
    const HidDeviceInfo& info() const override { return info_; }
    int outputReportLength() const override { return radio_ ? radio_->outputReportLength : kFixedReportLength; }
    int write(const std::uint8_t* data, std::size_t length) override
    {
        // After an unplug, writes and reads give -1. A device without a radio drops every write
        // and never answers.
        if (!*plugged_)
            return -1;
        if (radio_)
            radio_->receive(data, length);
        return int(length);
    }
    // The timeout is ignored: a read never waits and gives 0 bytes when no answer is due yet.
    int read(std::uint8_t* data, std::size_t capacity, int) override
    {
        if (!*plugged_)
            return -1;
        return radio_ ? radio_->takeReply(data, capacity) : 0;
    }
    bool removed() const override { return !*plugged_; }

private:
    HidDeviceInfo info_;
    std::shared_ptr<SimulatedRadio> radio_;
    std::shared_ptr<bool> plugged_;
};

}  // namespace

// Only a report of exactly kFixedReportLength bytes can pass, and the sum of its bytes, ID
// included, must end in 0xFF. For example, a sum of 0x1FF passes and a sum of 0x200 fails.
bool SimulatedRadio::ChecksumOk(const QByteArray& report)
{
    if (report.size() != kFixedReportLength)
        return false;
    unsigned sum = 0;
    for (char c : report)
        sum += std::uint8_t(c);
    return (sum & 0xFF) == 0xFF;
}

void SimulatedRadio::receive(const std::uint8_t* data, std::size_t length)
{
    // Every report is logged, bad checksum included, before any answer is chosen.
    LoggedCommand entry;
    entry.report = QByteArray(reinterpret_cast<const char*>(data), int(length));
    entry.checksumOk = ChecksumOk(entry.report);
    entry.tick = t6::TickCount();
    log.push_back(entry);
    if (!entry.checksumOk || silent)
        return;

    // Answer bytes that no case sets stay 0, and answer drops byte 0.
    std::array<std::uint8_t, kFixedReportLength> reply{};
    const std::uint8_t code = data[8];
    reply[8] = code;
    switch (code) {
    case kChannelTest: {
        const int c = data[9];
        // The channel byte can index all 256 entries of occupancy. An entry of kNoAnswer leaves
        // the test unanswered.
        int busy = occupancy[std::size_t(c)];
        if (busy == kNoAnswer)
            return;
        // In the demo, about one test in 40 reports the channel busy, whatever occupancy says.
        if (randomOccupancy && QRandomGenerator::global()->bounded(40) == 0)
            busy = 1;
        reply[9] = std::uint8_t(c);
        reply[10] = std::uint8_t(busy);
        break;
    }
    case kFindModule:
        // Without a serial the answer still goes out, with 0 in byte 9.
        if (moduleSerial) {
            reply[9] = 1;
            std::copy(moduleSerial->begin(), moduleSerial->end(), reply.begin() + 12);
        }
        break;
    case kJoinModule: {
        std::array<std::uint8_t, 8> serial{};
        std::copy(data + 9, data + 17, serial.begin());
        joinedSerials.push_back(serial);
        linkStatus = 1;
        reply[9] = 1;
        break;
    }
    case kChangeChannel:
        // A channel of 255 gets the same answer as acceptChannelChange set to false: the channel
        // stays as it is and byte 9 of the answer is 0.
        if (acceptChannelChange && data[9] <= 254) {
            channel = data[9];
            reply[9] = 1;
        }
        break;
    case kStatus:
        reply[9] = std::uint8_t(linkStatus);
        reply[11] = std::uint8_t(channel);
        break;
    case kCalibration:
        reply[9] = calibrationOk ? 0xEF : 0;
        break;
    default:
        return;
    }
    answer(reply);
}

void SimulatedRadio::answer(std::array<std::uint8_t, kFixedReportLength> reply)
{
    // The input report as read: the bytes after the report ID, padded or cut
    // to the scripted length.
    QByteArray data(std::max(replyDataLength, 0), '\0');
    // Data byte i is answer byte i+1. With kFixedReportLength at 36, length 35 copies bytes 1..35,
    // length 20 stops after byte 20, and length 40 also fills data[35..39] with 0xAA.
    for (int i = 0; i < data.size() && i + 1 < kFixedReportLength; ++i)
        data[i] = char(reply[std::size_t(i + 1)]);
    for (int i = kFixedReportLength - 1; i < data.size(); ++i)
        data[i] = char(0xAA);  // filler beyond the radio's report
    replies_.push_back({data, t6::TickCount() + std::uint32_t(std::max(replyDelayMs, 0))});
}

int SimulatedRadio::takeReply(std::uint8_t* data, std::size_t capacity)
{
    if (replies_.empty())
        return 0;
    const Reply& next = replies_.front();
    // The signed difference keeps working when the tick counter wraps: with due at 0xFFFFFFFE and
    // now at 2 it gives +4, so the answer is due.
    if (std::int32_t(t6::TickCount() - next.due) < 0)
        return 0;
    // If capacity is smaller than the answer, the rest of that answer is lost when it is popped.
    const int n = int(std::min<std::size_t>(capacity, std::size_t(next.data.size())));
    std::copy(next.data.begin(), next.data.begin() + n, data);
    replies_.pop_front();
    return n;
}

void SimulatedRadio::injectReport(const QByteArray& data) { replies_.push_back({data, t6::TickCount()}); }

std::vector<QByteArray> SimulatedRadio::commands(std::uint8_t code) const
{
    std::vector<QByteArray> result;
    for (auto& entry : log) {
        if (entry.report.size() > 8 && std::uint8_t(entry.report[8]) == code)
            result.push_back(entry.report);
    }
    return result;
}

QByteArray SimulatedHidBackend::plug(std::shared_ptr<SimulatedRadio> radio, std::uint16_t vendorId,
                                     std::uint16_t productId)
{
    Slot slot;
    // next_ only grows, so no path is reused after an unplug.
    slot.info.path = QByteArray("sim:hidraw") + QByteArray::number(next_++);
    slot.info.product = radio->product;
    slot.info.vendorId = vendorId;
    slot.info.productId = productId;
    slot.radio = std::move(radio);
    slot.plugged = std::make_shared<bool>(true);
    slots_.push_back(slot);
    return slot.info.path;
}

QByteArray SimulatedHidBackend::plugOther(const QString& product)
{
    Slot slot;
    slot.info.path = QByteArray("sim:hidraw") + QByteArray::number(next_++);
    slot.info.product = product;
    slot.plugged = std::make_shared<bool>(true);
    slots_.push_back(slot);
    return slot.info.path;
}

void SimulatedHidBackend::unplug(const QByteArray& path)
{
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->info.path == path) {
            *it->plugged = false;
            slots_.erase(it);
            return;
        }
    }
}

std::vector<HidDeviceInfo> SimulatedHidBackend::enumerate()
{
    std::vector<HidDeviceInfo> result;
    for (auto& slot : slots_) {
        // A product string changed by a test shows at the next enumeration.
        HidDeviceInfo info = slot.info;
        if (slot.radio)
            info.product = slot.radio->product;
        result.push_back(info);
    }
    return result;
}

std::unique_ptr<HidDevice> SimulatedHidBackend::open(const QByteArray& path)
{
    for (auto& slot : slots_) {
        if (slot.info.path == path) {
            HidDeviceInfo info = slot.info;
            if (slot.radio)
                info.product = slot.radio->product;
            // Each open makes a new device on the slot's shared radio and flag. An unknown or
            // unplugged path gives nullptr.
            return std::make_unique<SimulatedDevice>(info, slot.radio, slot.plugged);
        }
    }
    return nullptr;
}

std::shared_ptr<SimulatedRadio> MakeDemoRadio()
{
    auto radio = std::make_shared<SimulatedRadio>();
    radio->replyDelayMs = 6;
    radio->channel = 37;
    radio->moduleSerial = std::array<std::uint8_t, 8>{0x54, 0x52, 0x31, 0x32, 0x00, 0x17, 0x42, 0x09};
    radio->randomOccupancy = true;
    // A few neighbours on the band: busy channels in clusters.
    for (int c : {11, 12, 13, 14, 15, 16, 17, 58, 61, 100, 101, 102, 103, 104, 105, 147, 148, 200, 222, 223, 224})
        radio->occupancy[std::size_t(c)] = 1;
    return radio;
}

}  // namespace t6::hid
