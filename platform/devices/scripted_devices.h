#pragma once
// Scripted device simulator for tests: every answer of the two device
// libraries is set beforehand (sample blocks per poll, battery and signal,
// channel reports, firmware and serial texts, input bits, presence), and
// every call is logged so that tests can check the order of calls.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <vector>

#include "platform/devices/sample_block.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6 {

// The answer of one GetChannels call.
struct ScriptedChannelReport {
    std::uint8_t countA = 0;  // station: radio sensors; module: channel count
    std::uint8_t countB = 0;  // station: wired sensors
    std::array<std::uint8_t, 4> battery{};
    std::array<std::uint8_t, 4> rssi{};
    std::array<DeviceTextTable, 3> tables{};
};

// The answer of one GetValues call: the bytes copied into the caller's
// buffer and the count reported (-1: the number of bytes; any other value is
// reported as given, even one that does not match the bytes).
struct ScriptedRead {
    QByteArray bytes;
    int reportedCount = -1;
    // How long the call takes, as its caller would time it: beyond a second
    // (kLibraryCallStallMs) the library has stalled the running trial.
    int stallMs = 0;
};

// One scripted device (the base station or one radio module).
struct ScriptedUnit {
    // Script.
    int openResult = 0;
    int openExResult = 0;
    QByteArray firmware;           // copied byte for byte, at most the caller's length
    QByteArray serial;             // copied byte for byte; a terminator only when it fits
    std::uint32_t chipId = 0;
    ScriptedChannelReport report;
    std::uint8_t inputFlags = 0;
    std::deque<ScriptedRead> reads;  // one entry per GetValues while measuring

    // What the program did to it.
    bool open = false;
    bool measuring = false;
    int rateIndex = -1;
    int baudIndex = 0;
    std::vector<std::array<int, 3>> options;  // SetOptions arguments after the device
    std::vector<int> sleptSensors;            // SlaveGotoSleep
    bool asleep = false;                      // switched off: reports no sensors, sends nothing
    int pollsWhileIdle = 0;                   // GetValues outside Start..Stop
    bool stalled = false;                     // a call of this measurement stalled

    void queueBlocks(const std::vector<SampleBlock>& blocks);
    void queueBytes(const QByteArray& bytes, int reportedCount = -1);
    void queueEmpty(int polls = 1);
    // A read whose call takes `ms` and hands over `blocks` (none by default).
    void queueStall(int ms, const std::vector<SampleBlock>& blocks = {});
    // The device goes silent: nothing queued is delivered any more.
    void stopSending() { reads.clear(); }
};

class ScriptedKabrix : public Kabrix {
public:
    int deviceCount = 1;   // GetDeviceCount
    int countRepeat = 1;   // GetDeviceCountRepeat
    ScriptedUnit station;
    QStringList calls;     // "OpenDevice(0)", "GetValues(0)" ...

    // The station is unplugged: neither count reports it any more.
    void disappear()
    {
        deviceCount = 0;
        countRepeat = 0;
    }

    int GetDeviceCount() override;
    int OpenDevice(int dev) override;
    void SetBaudRate(int dev, int baudIndex) override;
    void CloseDevice(int dev) override;
    int OpenDeviceEx(int dev, int baudIndex) override;
    void StopMeasurement(int dev) override;
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override;
    int GetDeviceCountRepeat() override;
    void SetOptions(int dev, int rateIndex, int b, int c) override;
    void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount, std::array<std::uint8_t, 4>& battery,
                     std::array<std::uint8_t, 4>& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
                     DeviceTextTable& table3) override;
    void GetIN_PORT(int dev, std::uint8_t& flags) override;
    void StartMeasurement(int dev) override;
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override;
    bool CallStalled() const override { return station.measuring && station.stalled; }

private:
    ScriptedUnit* unit(int dev) { return dev == 0 ? &station : nullptr; }
};

class ScriptedSendrix : public Sendrix {
public:
    // GetDeviceCount reports deviceCount (which may exceed the modules
    // scripted here; calls for a missing module fail or report nothing).
    int deviceCount = 0;
    std::vector<ScriptedUnit> modules;
    QStringList calls;

    // Adds a module with the given serial, one channel online and the given
    // battery and signal; deviceCount follows the number of modules.
    ScriptedUnit& addModule(const QByteArray& serial, std::uint8_t channels = 1, std::uint8_t battery = 180,
                            std::uint8_t rssi = 0xC4);

    int GetDeviceCount() override;
    int OpenDevice(int dev) override;
    void CloseDevice(int dev) override;
    void GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId) override;
    void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) override;
    void StopMeasurement(int dev) override;
    void GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
                     std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
                     DeviceTextTable& table3) override;
    void SetOptions(int dev, int channel, int b, int c) override;
    void StartMeasurement(int dev) override;
    void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) override;
    void SlaveGotoSleep(int dev, int sensor) override;
    bool CallStalled() const override;

private:
    ScriptedUnit* unit(int dev);
};

}  // namespace t6
