/*
 * Tracks the devices handed out by checkOut in entries_ and drives two timers: a fast one reads
 * pending input reports and emits deviceData, a slow one re-enumerates to emit removal for
 * vanished devices and deviceChange when the set of paths changes. A checked-in device moves to
 * closed_ instead of being destroyed, and closed_ is emptied only when the next poll or check
 * begins, so a handler that checks a device in during a signal leaves the loop's pointer valid.
 * checkOut takes indices into the list stored by the last enumerate call.
 */
#include "platform/hid/hid_controller.h"

#include <algorithm>

namespace t6::hid {

HidController::HidController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    inputTimer_.setInterval(kInputPollMs);
    deviceTimer_.setInterval(kDeviceCheckMs);
    connect(&inputTimer_, &QTimer::timeout, this, &HidController::pollInput);
    connect(&deviceTimer_, &QTimer::timeout, this, &HidController::checkDevices);
}

HidController::~HidController() = default;

void HidController::start()
{
    // Seeding knownPaths_ keeps the first checkDevices from reporting devices that were already
    // present as a change.
    for (auto& d : backend_->enumerate())
        knownPaths_.push_back(d.path);
    inputTimer_.start();
    deviceTimer_.start();
    // Deferred to the event loop so that connections made after start still receive this first
    // deviceChange.
    QTimer::singleShot(0, this, [this] { emit deviceChange(); });
}

void HidController::stop()
{
    inputTimer_.stop();
    deviceTimer_.stop();
}

void HidController::enumerate(const std::function<bool(const EnumeratedDevice&)>& handler)
{
    // Refreshing knownPaths_ here makes a later checkDevices compare against this list.
    lastEnumeration_ = backend_->enumerate();
    knownPaths_.clear();
    for (auto& d : lastEnumeration_)
        knownPaths_.push_back(d.path);
    // Handlers may check devices out; work on a copy of the list.
    const auto devices = lastEnumeration_;
    for (int i = 0; i < int(devices.size()); ++i) {
        EnumeratedDevice e;
        e.index = i;
        e.info = devices[std::size_t(i)];
        // A device counts as checked out when an open entry has the same path.
        e.checkedOut = std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
            return entry->device->info().path == e.info.path;
        });
        if (!handler(e))
            break;
    }
}

HidDevice* HidController::checkOut(int index)
{
    // An index outside the last enumeration, or a path that already has an entry, gives nullptr,
    // so each device has at most one entry.
    if (index < 0 || index >= int(lastEnumeration_.size()))
        return nullptr;
    const QByteArray path = lastEnumeration_[std::size_t(index)].path;
    for (auto& entry : entries_) {
        if (entry->device->info().path == path)
            return nullptr;
    }
    auto device = backend_->open(path);
    if (!device)
        return nullptr;
    auto entry = std::make_unique<Entry>();
    entry->device = std::move(device);
    HidDevice* result = entry->device.get();
    entries_.push_back(std::move(entry));
    return result;
}

void HidController::checkIn(HidDevice* device)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return entry->device.get() == device; });
    if (it == entries_.end())
        return;
    // Closed later: the caller may be inside a loop over this device.
    closed_.push_back(std::move(*it));
    entries_.erase(it);
}

bool HidController::isCheckedOut(const HidDevice* device) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& entry) { return entry->device.get() == device; });
}

std::vector<HidDevice*> HidController::checkedOutDevices() const
{
    std::vector<HidDevice*> result;
    for (auto& entry : entries_)
        result.push_back(entry->device.get());
    return result;
}

HidController::Entry* HidController::find(const HidDevice* device)
{
    for (auto& entry : entries_) {
        if (entry->device.get() == device)
            return entry.get();
    }
    return nullptr;
}

// removalRaised limits removal to once per entry, whether a failed read or checkDevices raised it.
void HidController::raiseRemoval(Entry& entry)
{
    if (entry.removalRaised)
        return;
    entry.removalRaised = true;
    emit removal(entry.device.get());
}

void HidController::pollInput()
{
    // Devices checked in by handlers of the previous round are destroyed here, outside any signal.
    closed_.clear();
    const auto devices = checkedOutDevices();
    std::uint8_t buffer[kMaxReportLength];
    for (HidDevice* device : devices) {
        // A handler may have checked devices in (they then sit in closed_,
        // still valid) or out.
        for (int reports = 0; reports < 64; ++reports) {
            // find runs again before every read because a handler may have checked the device in;
            // at most 64 reports per device per tick keep a flooding device from holding the GUI
            // thread.
            Entry* entry = find(device);
            if (!entry || entry->removalRaised)
                break;
            // Timeout 0 returns at once; a negative count marks the device gone and stops reading
            // it.
            const int n = device->read(buffer, sizeof buffer, 0);
            if (n < 0) {
                raiseRemoval(*entry);
                break;
            }
            if (n == 0)
                break;
            emit deviceData(device, QByteArray(reinterpret_cast<const char*>(buffer), n));
        }
    }
}

void HidController::checkDevices()
{
    closed_.clear();
    const auto present = backend_->enumerate();
    std::vector<QByteArray> paths;
    for (auto& d : present)
        paths.push_back(d.path);
    for (HidDevice* device : checkedOutDevices()) {
        Entry* entry = find(device);
        if (!entry)
            continue;
        // A device counts as gone when its path has vanished from the enumeration or when it flags
        // itself removed.
        const bool gone = std::find(paths.begin(), paths.end(), device->info().path) == paths.end();
        if (gone || device->removed())
            raiseRemoval(*entry);
    }
    // Sorted copies are compared so that a mere change of enumeration order is no change: known
    // {b, a} against present {a, b} emits nothing.
    auto sorted = paths;
    auto known = knownPaths_;
    std::sort(sorted.begin(), sorted.end());
    std::sort(known.begin(), known.end());
    if (sorted != known) {
        knownPaths_ = paths;
        emit deviceChange();
    }
}

}  // namespace t6::hid
