#pragma once
// Device controller over a HidBackend: enumeration with a handler per
// device, exclusive check-out and check-in, input reports handed over as
// events on the GUI thread, removal events, and a device-change event when
// the set of HID devices changes (found by enumerating once a second) and
// once after start.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/hid/hid_device.h"

namespace t6::hid {

struct EnumeratedDevice {
    int index = 0;  // position in this enumeration, for checkOut
    HidDeviceInfo info;
    bool checkedOut = false;  // already in use by this controller
};

class HidController : public QObject {
    Q_OBJECT
public:
    explicit HidController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~HidController() override;

    HidBackend& backend() { return *backend_; }

    // Starts the input poll and the once-a-second device check, and raises
    // deviceChange once when the event loop runs. Tests leave the timers off
    // and call pollInput and checkDevices themselves.
    void start();
    void stop();

    // Calls handler for every device present until it returns false.
    void enumerate(const std::function<bool(const EnumeratedDevice&)>& handler);

    // Checks out the device of the last enumeration's index; nullptr when it
    // is checked out already or cannot be opened.
    HidDevice* checkOut(int index);
    // Gives a checked-out device back and closes it. The pointer is invalid
    // afterwards.
    void checkIn(HidDevice* device);
    bool isCheckedOut(const HidDevice* device) const;
    std::vector<HidDevice*> checkedOutDevices() const;

    // Reads every pending input report of the checked-out devices and raises
    // deviceData for each; a device that fails raises removal.
    void pollInput();
    // Enumerates: raises removal for checked-out devices that are gone and
    // deviceChange when the set of devices changed.
    void checkDevices();

    static constexpr int kInputPollMs = 5;
    static constexpr int kDeviceCheckMs = 1000;
    static constexpr int kMaxReportLength = 256;  // longer input is cut here

signals:
    void deviceChange();
    void deviceData(t6::hid::HidDevice* device, const QByteArray& data);
    void removal(t6::hid::HidDevice* device);

private:
    struct Entry {
        std::unique_ptr<HidDevice> device;
        bool removalRaised = false;
    };
    Entry* find(const HidDevice* device);
    void raiseRemoval(Entry& entry);

    std::unique_ptr<HidBackend> backend_;
    std::vector<HidDeviceInfo> lastEnumeration_;
    std::vector<QByteArray> knownPaths_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> closed_;  // freed outside event handlers
    QTimer inputTimer_;
    QTimer deviceTimer_;
};

}  // namespace t6::hid
