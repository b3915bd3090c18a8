/*
 * Implements HidBackend on hidapi. enumerate copies each node of hidapi's device list into a
 * HidDeviceInfo and frees the list; open looks the path up in a fresh enumeration to fill the
 * device's info and then opens it by path. Each HidapiDevice owns its handle, closing it in its
 * destructor, and latches removed_ on the first failed read or write so that every later call
 * returns -1 at once.
 */
#include "platform/hid/hidapi_backend.h"

#include <hidapi/hidapi.h>

namespace t6::hid {
namespace {

class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* handle, HidDeviceInfo info) : handle_(handle), info_(std::move(info)) {}
    ~HidapiDevice() override
    {
        if (handle_)
            hid_close(handle_);
    }

    const HidDeviceInfo& info() const override { return info_; }
    // Fixed because hidapi cannot read the report descriptor.
    int outputReportLength() const override { return kFixedReportLength; }

    int write(const std::uint8_t* data, std::size_t length) override
    {
        if (removed_)
            return -1;
        // A negative count latches removed_, which HidController's checkDevices reads through
        // removed().
        const int n = hid_write(handle_, data, length);
        if (n < 0)
            removed_ = true;
        return n;
    }

    int read(std::uint8_t* data, std::size_t capacity, int timeoutMs) override
    {
        if (removed_)
            return -1;
        // hidapi returns 0 when no report arrived within timeoutMs, which the controller takes as
        // "nothing pending".
        const int n = hid_read_timeout(handle_, data, capacity, timeoutMs);
        if (n < 0)
            removed_ = true;
        return n;
    }

    bool removed() const override { return removed_; }

private:
    hid_device* handle_;
    HidDeviceInfo info_;
    bool removed_ = false;
};

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

}  // namespace

HidapiBackend::HidapiBackend() { hid_init(); }

HidapiBackend::~HidapiBackend() { hid_exit(); }

std::vector<HidDeviceInfo> HidapiBackend::enumerate()
{
    std::vector<HidDeviceInfo> result;
    // Zero vendor and product IDs list every HID device; a null path becomes an empty QByteArray.
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        HidDeviceInfo info;
        info.path = QByteArray(d->path ? d->path : "");
        info.product = FromWide(d->product_string);
        info.vendorId = d->vendor_id;
        info.productId = d->product_id;
        result.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return result;
}

std::unique_ptr<HidDevice> HidapiBackend::open(const QByteArray& path)
{
    HidDeviceInfo info;
    // A path missing from the current enumeration leaves info.path empty, so open gives nullptr
    // without trying to open it.
    for (auto& d : enumerate()) {
        if (d.path == path)
            info = d;
    }
    if (info.path.isEmpty())
        return nullptr;
    hid_device* handle = hid_open_path(path.constData());
    if (!handle)
        return nullptr;
    return std::make_unique<HidapiDevice>(handle, std::move(info));
}

}  // namespace t6::hid
