#pragma once
// A simulated radio device behind the HID interface. It checks the checksum
// of every command report, logs it and answers like the radio device: channel
// test with the occupancy of the channel, find module with a serial, join,
// channel change accepted or refused, status with link status and channel,
// calibration. Tests script it (no answer, delays on the tick clock, over-long
// and short reports, removal); the program runs it in a demo set-up when
// TREMORA_DEVICES=sim.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hid/hid_device.h"

namespace t6::hid {

class SimulatedRadio {
public:
    static constexpr int kNoAnswer = -1;

    // Behaviour, freely changed by tests.
    QString product = QStringLiteral("Tremora");
    int outputReportLength = kFixedReportLength;
    int replyDelayMs = 0;      // on the t6::TickCount clock
    int replyDataLength = 35;  // bytes after the report ID in each answer
    bool silent = false;       // answers nothing at all
    std::array<int, 256> occupancy{};  // byte 10 of a channel-test answer, or kNoAnswer
    int linkStatus = 0;
    int channel = 0;
    std::optional<std::array<std::uint8_t, 8>> moduleSerial;  // a module answers find
    bool acceptChannelChange = true;
    bool calibrationOk = true;
    bool randomOccupancy = false;  // demo: some channels change between scans

    struct LoggedCommand {
        QByteArray report;  // as written, report ID first
        bool checksumOk = false;
        std::uint32_t tick = 0;
    };
    std::vector<LoggedCommand> log;
    std::vector<std::array<std::uint8_t, 8>> joinedSerials;

    // A command report from the host (data[0] is the report ID).
    void receive(const std::uint8_t* data, std::size_t length);
    // Next answer that is due by now, or 0 bytes; -1 never.
    int takeReply(std::uint8_t* data, std::size_t capacity);
    // Queues an input report as given (bytes after the report ID), due now.
    void injectReport(const QByteArray& data);
    std::size_t pendingReplies() const { return replies_.size(); }

    // Commands of the log with the given code in byte 8.
    std::vector<QByteArray> commands(std::uint8_t code) const;

    // The radio device's checksum rule: all 36 bytes add up to $FF.
    static bool ChecksumOk(const QByteArray& report);

private:
    struct Reply {
        QByteArray data;
        std::uint32_t due = 0;
    };
    void answer(std::array<std::uint8_t, kFixedReportLength> reply);
    std::deque<Reply> replies_;
};

// Backend that offers simulated devices. Devices can be plugged and unplugged
// while the program runs.
class SimulatedHidBackend : public HidBackend {
public:
    // Adds a device and returns its path.
    QByteArray plug(std::shared_ptr<SimulatedRadio> radio, std::uint16_t vendorId = 0x1234,
                    std::uint16_t productId = 0x5678);
    void unplug(const QByteArray& path);
    // Path of a device other than the simulated radio (product string only).
    QByteArray plugOther(const QString& product);

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const QByteArray& path) override;

private:
    struct Slot {
        HidDeviceInfo info;
        std::shared_ptr<SimulatedRadio> radio;  // null for other devices
        std::shared_ptr<bool> plugged;
    };
    std::vector<Slot> slots_;
    int next_ = 0;
};

// Demo radio for a person trying the tool: a plausible band with a few busy
// channels, a module that answers find, link down until a join.
std::shared_ptr<SimulatedRadio> MakeDemoRadio();

}  // namespace t6::hid
