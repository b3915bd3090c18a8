/*
 * Builds the device's 36-byte command reports in one shared buffer and turns its input reports
 * into changes of the protocol state. Each command calls begin, writes its payload bytes, then
 * finish, which puts the checksum into byte 1 last so it covers the payload. Replies update
 * counters, the found serial or the link status, and name their effect for the caller.
 */
#include "rftool/radio_protocol.h"

#include <algorithm>

namespace t6::rftool {

std::uint8_t ReportChecksum(const Report& report)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < report.size(); ++i)
        sum += i == 1 ? 0u : report[i];
    return std::uint8_t(~sum & 0xFF);
}

void CommandReport::begin(std::uint8_t code)
{
    report_[1] = 0;
    report_[8] = code;
}

void CommandReport::finish() { report_[1] = ReportChecksum(report_); }

void CommandReport::channelTest(int channel, int scanParameter)
{
    begin(kChannelTest);
    report_[9] = std::uint8_t(channel);
    report_[10] = std::uint8_t(scanParameter & 0xFF);
    report_[11] = 100;
    finish();
}

void CommandReport::findModule()
{
    begin(kFindModule);
    finish();
}

void CommandReport::joinModule(const ModuleSerial& serial)
{
    begin(kJoinModule);
    // Byte 7 is set only here and never cleared, so every later command still carries 0x14 there.
    report_[7] = 0x14;
    std::copy(serial.begin(), serial.end(), report_.begin() + 9);
    finish();
}

void CommandReport::changeChannel(int channel)
{
    begin(kChangeChannel);
    report_[9] = std::uint8_t(channel);
    finish();
}

void CommandReport::statusRequest()
{
    begin(kStatusRequest);
    finish();
}

void CommandReport::calibration()
{
    begin(kCalibration);
    finish();
}

ReplyEffect ApplyReply(ProtocolState& state, const QByteArray& data)
{
    // Byte i of the report is data[i - 1]; the report ID is not delivered.
    if (data.size() < 8)
        return ReplyEffect::None;
    Report reply{};
    // Data byte i goes to report byte i + 1; for example, a 64-byte input fills bytes 1..35 and
    // the rest is dropped.
    const int n = std::min<int>(data.size(), kReportLength - 1);
    for (int i = 0; i < n; ++i)
        reply[std::size_t(i + 1)] = std::uint8_t(data[i]);

    switch (reply[8]) {
    case kChannelTest: {
        // reply[9] is one byte, so the index always stays within the 256-entry counters.
        const std::size_t channel = reply[9];
        ++state.testedCounts[channel];
        if (reply[10] == 1)
            ++state.busyCounts[channel];
        state.replyReceived = true;
        return ReplyEffect::ChannelTested;
    }
    case kFindModule:
        if (reply[9] == 0)
            return ReplyEffect::None;
        std::copy(reply.begin() + 12, reply.begin() + 20, state.moduleSerial.begin());
        state.moduleFound = true;
        return ReplyEffect::ModuleFound;
    case kStatusRequest:
        // An unchanged status has no effect, so currentChannel is taken only when the link status
        // changes.
        if (reply[9] == state.linkStatus)
            return ReplyEffect::None;
        state.linkStatus = reply[9];
        state.currentChannel = reply[11];
        return ReplyEffect::LinkStatusChanged;
    case kCalibration:
        return reply[9] == 0xEF ? ReplyEffect::CalibrationDone : ReplyEffect::None;
    case kChangeChannel:
        if (reply[9] != 1)
            return ReplyEffect::None;
        // The reply does not carry the channel; the one stored before the change was sent is
        // taken.
        state.currentChannel = state.requestedChannel;
        return ReplyEffect::ChannelChanged;
    default:
        return ReplyEffect::None;
    }
}

bool IsRadioProductString(const QString& product)
{
    return product == QLatin1String("Tremora") || product == QLatin1String("Libratec");
}

int ScanParameterFromArguments(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return kDefaultScanParameter;
    bool ok = false;
    const int value = arguments.at(1).trimmed().toInt(&ok, 10);
    return ok ? value : kDefaultScanParameter;
}

}  // namespace t6::rftool
