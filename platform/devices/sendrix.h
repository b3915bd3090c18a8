#pragma once
// Interface of the radio-module library: one operation per library
// function. A module is addressed by its index. Every operation that fills a
// caller's buffer takes its length and never writes past it.
#include <cstddef>
#include <cstdint>

#include "platform/devices/device_types.h"

namespace t6 {

class Sendrix {
public:
    virtual ~Sendrix() = default;

    // Number of modules present (the program keeps the low byte, uses at most 4).
    virtual int GetDeviceCount() = 0;
    // 0 = opened.
    virtual int OpenDevice(int dev) = 0;
    virtual void CloseDevice(int dev) = 0;
    // Copies the module serial (one-byte characters, zero-terminated when it
    // is shorter than `length`) into `serial`; its fourth character is the
    // module kind ('A', 'B', 'D' or 'E'). The chip identifier is informative.
    virtual void GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId) = 0;
    // Fills up to `length` bytes with the firmware text.
    virtual void GetFWBasis(int dev, std::uint8_t* text, std::size_t length) = 0;
    virtual void StopMeasurement(int dev) = 0;
    // channelCount > 0 = online; battery and signal of the module; the first
    // text of tables 1 and 2 is the module's radio serial and firmware.
    virtual void GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
                             std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
                             DeviceTextTable& table3) = 0;
    // Sets up one module channel: (dev, 0, 16, 3) for the first, (dev, 1, 18, 3) for the second.
    virtual void SetOptions(int dev, int channel, int b, int c) = 0;
    virtual void StartMeasurement(int dev) = 0;
    // As for the base station; blocks carry at most 3 samples. At most
    // kMaxRadioReadBytes (whole blocks) per call; the rest follows with the
    // next call. A module writes its position among the online modules of
    // its kind (0..3, plus its sensor number for a module with two sensors)
    // into each block's sensor byte, so the blocks of two modules of one
    // kind never mix into one stream.
    virtual void GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count) = 0;
    // True when a call into the device's software took longer than a second
    // since the running trial's StartMeasurement: the trial must end.
    virtual bool CallStalled() const { return false; }
    // Switches the module off: it reports no sensors (offline) from then on.
    virtual void SlaveGotoSleep(int dev, int sensor) = 0;
};

}  // namespace t6
