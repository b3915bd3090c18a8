#pragma once
// The small HID interface the programs use in place of the Windows HID and
// SetupAPI calls: enumerate devices with their product strings, open, close,
// write output reports and read input reports with a time-out. A device that
// disappears reports itself removed; HidController turns that and the
// once-a-second enumeration into events.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace t6::hid {

// hidapi cannot read report descriptors, so the report length of the radio
// device is fixed: 36 bytes including the report ID.
constexpr int kFixedReportLength = 36;

struct HidDeviceInfo {
    QByteArray path;  // identifies the device while it is plugged in
    QString product;  // USB product string, as the device reports it
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual const HidDeviceInfo& info() const = 0;
    // Output report length including the report ID byte.
    virtual int outputReportLength() const = 0;
    // Writes one output report; data[0] is the report ID. Returns the number
    // of bytes written or -1.
    virtual int write(const std::uint8_t* data, std::size_t length) = 0;
    // Reads one input report (the bytes after the report ID of an unnumbered
    // report) into data. Waits at most timeoutMs (0: does not wait). Returns
    // the number of bytes read, 0 when none came, -1 when the device is gone.
    virtual int read(std::uint8_t* data, std::size_t capacity, int timeoutMs) = 0;
    // True once the device was unplugged or failed.
    virtual bool removed() const = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Opens the device at path; nullptr when it cannot be opened.
    virtual std::unique_ptr<HidDevice> open(const QByteArray& path) = 0;
};

}  // namespace t6::hid
