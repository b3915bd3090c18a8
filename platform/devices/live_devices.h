#pragma once
// Live device simulator: a base station and radio modules as set in the
// live configuration, whose sensors send plausible body sway at the chosen
// sample rate, timed by t6::TickCount, so that every measurement can be run
// on a machine without devices.
#include <memory>
#include <random>
#include <vector>

#include "platform/devices/sample_block.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/live_config.h"
#include "platform/devices/sendrix.h"

namespace t6 {

// Body sway of one sensor: a few slow oscillations with random phases plus a
// little noise, around 1 g on Z; from the first to the third second after a
// start the sensor leans once by up to leanMilliG in a direction of its own.
// A seat sensor also swings as a patient does in the seat exercises: once
// every kSwingSeconds sideways by sidewaysMilliG and around in a circle of
// circleMilliG (together an ellipse, widest sideways), growing to its full
// size over the first second after a start.
class SwayGenerator {
public:
    static constexpr double kSwingSeconds = 2.0;
    SwayGenerator(unsigned seed, int milliG, int leanMilliG, int sidewaysMilliG = 0, int circleMilliG = 0);
    TXYZ At(double seconds);

private:
    double amplitude_;
    double leanX_ = 0, leanY_ = 0;
    double swingX_ = 0, swingY_ = 0;
    std::array<double, 3> fx_{}, fy_{}, px_{}, py_{};
    std::mt19937 rng_;
    std::normal_distribution<double> noise_{0.0, 1.0};
    double nx_ = 0, ny_ = 0;
};

// The sensors of one device sampling together from StartMeasurement on.
class LiveSampleSource {
public:
    struct Sensor {
        std::uint8_t channel = 0;
        std::uint8_t battery = 0;
        std::uint8_t rssi = 0;
        SwayGenerator sway;
        std::uint64_t produced = 0;
    };

    LiveSampleSource(int samplesPerBlock) : perBlock_(samplesPerBlock) {}
    // A radio module: at most kMaxRadioReadBytes per call, and a backlog
    // that does not fit waits for the next call instead of being dropped.
    void SetRadioLimits() { maxBytes_ = kMaxRadioReadBytes; keepBacklog_ = true; }
    // Added to every sensor's channel byte (the module's position among the
    // online modules of its kind); held to 3.
    void SetChannelBase(int base) { channelBase_ = base; }
    void AddSensor(std::uint8_t channel, std::uint8_t battery, std::uint8_t rssi, SwayGenerator sway);
    void SetRate(int hz) { rateHz_ = hz; }
    int Rate() const { return rateHz_; }
    void Start(std::uint32_t now);
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    // Input bits at the given time since start: both released (high) but
    // for bit 0's presses (buttonSeconds 0: never pressed).
    std::uint8_t InputFlagsAt(double seconds) const;
    void SetButtonSeconds(int s) { buttonSeconds_ = s; }
    double SecondsSinceStart(std::uint32_t now) const;
    // Writes the full blocks due by `now` (at most `length` bytes, at most
    // what a 16-bit count can report); a backlog that does not fit is dropped
    // from its oldest end, as a device drops what it cannot buffer.
    std::uint16_t Fill(std::uint8_t* buffer, std::size_t length, std::uint32_t now);

private:
    int perBlock_;
    std::size_t maxBytes_ = kMaxReportedBytes;
    bool keepBacklog_ = false;
    int channelBase_ = 0;
    int rateHz_ = 50;
    int buttonSeconds_ = 0;
    bool running_ = false;
    std::uint32_t startTick_ = 0;
    std::vector<Sensor> sensors_;
};

class LiveKabrix : public Kabrix {
public:
    explicit LiveKabrix(const LiveDeviceConfig& config);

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

private:
    bool IsStation(int dev) const { return dev == 0 && config_.stationPresent; }
    LiveDeviceConfig config_;
    bool open_ = false;
    LiveSampleSource source_{kMaxCountUsb};
};

class LiveSendrix : public Sendrix {
public:
    // radioRateIndex: the program's sample-rate index (0..4); the modules'
    // options carry no rate, so they sample at the rate the program runs at.
    LiveSendrix(const LiveDeviceConfig& config, int radioRateIndex);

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

private:
    struct Module {
        LiveModuleConfig config;
        bool open = false;
        bool asleep = false;
        std::vector<std::array<int, 3>> options;  // SetOptions: kept for later measurements
        std::unique_ptr<LiveSampleSource> source;
    };
    Module* module(int dev);
    // Position of a module among the open, awake modules of its kind.
    int PositionInKind(int dev) const;
    std::vector<Module> modules_;
};

}  // namespace t6
