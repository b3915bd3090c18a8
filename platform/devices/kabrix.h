#pragma once
// Interface of the USB base-station library: one operation per library
// function. The station is always device 0. Every operation that fills a
// caller's buffer takes its length and never writes past it.
#include <cstddef>
#include <cstdint>

#include "platform/devices/device_types.h"

namespace t6 {

class Kabrix {
public:
    virtual ~Kabrix() = default;

    // Number of base stations attached; the program opens one only when this is exactly 1.
    virtual int GetDeviceCount() = 0;
    // 0 = opened; any other value = not opened.
    virtual int OpenDevice(int dev) = 0;
    // Switches the link speed (baud-rate index 0..2).
    virtual void SetBaudRate(int dev, int baudIndex) = 0;
    virtual void CloseDevice(int dev) = 0;
    // Reopens at the given speed; 0 = opened.
    virtual int OpenDeviceEx(int dev, int baudIndex) = 0;
    virtual void StopMeasurement(int dev) = 0;
    // Fills up to `length` bytes (the program passes 8) with the firmware text.
    virtual void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) = 0;
    // Presence re-check: 1 = the station is still there.
    virtual int GetDeviceCountRepeat() = 0;
    // Sets up sampling; rateIndex 0..4 selects 800, 400, 200, 100 or 50 Hz.
    virtual void SetOptions(int dev, int rateIndex, int b, int c) = 0;
    // radioCount = radio-paired sensors, wiredCount = wired sensors; battery
    // and signal per radio sensor; three text tables per sensor.
    virtual void GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount,
                             std::array<std::uint8_t, 4>& battery, std::array<std::uint8_t, 4>& rssi,
                             DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3) = 0;
    // Writes the input bits.
    virtual void GetIN_PORT(int dev, std::uint8_t& flags) = 0;
    virtual void StartMeasurement(int dev) = 0;
    // Copies what arrived since the last call into `buffer` (at most
    // `length` bytes) as consecutive 40-byte sample blocks of at most 5
    // samples each and sets `count` to the number of bytes; 0 = nothing new.
    virtual void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) = 0;
    // True when a call into the device's software took longer than a second
    // since the running trial's StartMeasurement: the trial must end.
    virtual bool CallStalled() const { return false; }
};

}  // namespace t6
