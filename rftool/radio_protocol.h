#pragma once
// Command and reply reports of the radio device.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace t6::rftool {

constexpr int kReportLength = 36;        // report ID, then 35 data bytes
constexpr int kScannedChannels = 255;    // channels 0..254
constexpr int kGroupCount = 51;          // groups of five channels
constexpr int kDefaultScanParameter = 8;

enum CommandCode : std::uint8_t {
    kChannelTest = 0xDD,
    kFindModule = 0xA1,
    kJoinModule = 0xA2,
    kChangeChannel = 0xA3,
    kStatusRequest = 0xBD,
    kCalibration = 0xBE,
};

using Report = std::array<std::uint8_t, kReportLength>;
using ModuleSerial = std::array<std::uint8_t, 8>;

// 255 minus the sum of all bytes modulo 256, with byte 1 counted as 0; a
// receiver finds the total of all 36 bytes to be $FF.
std::uint8_t ReportChecksum(const Report& report);

// The one command buffer of a run. It is never cleared: every command writes
// only its own bytes and keeps what earlier commands left in the others.
class CommandReport {
public:
    const Report& bytes() const { return report_; }

    void channelTest(int channel, int scanParameter);
    void findModule();
    void joinModule(const ModuleSerial& serial);
    void changeChannel(int channel);
    void statusRequest();
    void calibration();

private:
    void begin(std::uint8_t code);
    void finish();
    Report report_{};
};

// What the tool knows of the radio device; counters are 8-bit and wrap.
struct ProtocolState {
    std::array<std::uint8_t, 256> busyCounts{};
    std::array<std::uint8_t, 256> testedCounts{};
    int linkStatus = 0;
    int currentChannel = 0;
    int requestedChannel = 0;
    ModuleSerial moduleSerial{};
    bool moduleFound = false;
    bool replyReceived = false;
    bool deviceRemoved = false;
};

enum class ReplyEffect { None, ChannelTested, ModuleFound, LinkStatusChanged, CalibrationDone, ChannelChanged };

// Acts on one input report (the bytes after the report ID). At most 35 bytes
// are taken; missing bytes read as 0; a report too short to hold the command
// code (byte 8) is ignored.
ReplyEffect ApplyReply(ProtocolState& state, const QByteArray& data);

// The product strings of the radio device (exact, case-sensitive).
bool IsRadioProductString(const QString& product);

// Scan parameter from the program arguments (arguments[0] is the program):
// the first argument as an integer, 8 without one or when it is no integer.
int ScanParameterFromArguments(const QStringList& arguments);

}  // namespace t6::rftool
