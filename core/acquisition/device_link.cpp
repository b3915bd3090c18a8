#include "core/acquisition/device_link.h"

#include <algorithm>
#include <bitset>

#include "platform/common/cp1252.h"
#include "platform/common/timers.h"

namespace t6 {
namespace {

constexpr int kSerialBufferLength = 64;

// The eight characters of one text-table entry, zero bytes included.
QString EightCharacters(const DeviceText& t) { return FromCp1252(t.data(), static_cast<int>(t.size())); }

// A text the device wrote into a buffer: up to the first zero byte, and never
// beyond the buffer when the device left out the terminator.
QByteArray TerminatedText(const char* data, std::size_t length)
{
    const char* end = std::find(data, data + length, '\0');
    return QByteArray(data, static_cast<int>(end - data));
}

bool IsPlatformKind(std::int32_t type) { return type >= 100 && type <= 105; }

}  // namespace

DeviceLink::DeviceLink(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix, MeasurementWindows& windows,
                       MainWindowDeviceUi& ui)
    : st_(state), kabrix_(kabrix), sendrix_(sendrix), windows_(windows), ui_(ui), pause_(&BlockingPause)
{
}

bool DeviceLink::OpenDev()
{
    st_.HardwareText.clear();
    st_.DEVOnline = false;
    bool opened = false;
    if (kabrix_.GetDeviceCount() == 1) {
        int result = kabrix_.OpenDevice(0);
        const int baud = st_.ProgramSettings.baudrateindex;
        // The link speed is changed only on a station that did open, and the
        // station counts as open only when the reopen at the new speed worked.
        if (result == 0 && baud != 0) {
            kabrix_.SetBaudRate(0, baud);
            kabrix_.CloseDevice(0);
            pause_(200);
            result = kabrix_.OpenDeviceEx(0, baud);
        }
        if (result == 0) {
            st_.DEVOnline = true;
            kabrix_.StopMeasurement(0);
            std::array<char, kDeviceTextLength> fw{};
            kabrix_.GetFWBasis(0, reinterpret_cast<std::uint8_t*>(fw.data()), fw.size());
            st_.HardwareText = FromCp1252(TerminatedText(fw.data(), fw.size()));
            opened = true;
        }
    }
    ui_.StationOpenAttempted(st_.HardwareText);
    ui_.RepaintMainWindow();
    return opened;
}

void DeviceLink::SetRadioActionsEnabled(char kind, bool enabled)
{
    if (kind == 'A') {
        for (const QString& a : actions::SeatActions())
            ui_.SetActionEnabled(a, enabled);
        ui_.SetGroupBoxEnabled(actions::SeatGroupBox(), enabled);
    } else if (kind == 'B') {
        for (const QString& a : actions::TrainerActions())
            ui_.SetActionEnabled(a, enabled);
        ui_.SetGroupBoxEnabled(actions::TrainerGroupBox(), enabled);
    } else if (kind == 'D') {
        ui_.SetActionEnabled(actions::CyberTestAction(), enabled);
    }
}

void DeviceLink::OpenSendrixDev()
{
    st_.LowBatteryTicks = 0;
    for (int m = 0; m < UsableModules(lastRadioCount_); ++m) {
        sendrix_.CloseDevice(m);
        st_.RadioDevices[static_cast<std::size_t>(m)].Open = false;
    }
    SetRadioActionsEnabled('A', false);
    SetRadioActionsEnabled('B', false);
    st_.CyberTestDevicePresent = false;

    // Every module is classified afresh: one that fails to open, reports an
    // unknown kind or is gone must not keep the kind, serial or online state
    // of its predecessor.
    for (TSendrixDEV& dev : st_.RadioDevices) {
        dev.Open = false;
        dev.Online = false;
        dev.Typ = 0;
        dev.SN.clear();
    }

    st_.RadioDeviceCount = static_cast<std::uint8_t>(sendrix_.GetDeviceCount() & 0xFF);
    for (int m = 0; m < UsableModules(st_.RadioDeviceCount); ++m) {
        TSendrixDEV& dev = st_.RadioDevices[static_cast<std::size_t>(m)];
        const int result = sendrix_.OpenDevice(m);
        pause_(100);
        if (result != 0)
            continue;
        dev.Open = true;
        std::array<char, kSerialBufferLength> serial{};
        std::uint32_t chipId = 0;
        sendrix_.GetDeviceSerial(m, serial.data(), serial.size(), chipId);
        dev.SN = FromCp1252(TerminatedText(serial.data(), serial.size()));
        // A serial shorter than four characters has no kind.
        dev.Typ = RadioModuleKind(dev.SN);
        if (dev.Typ != 0)
            SetRadioActionsEnabled(dev.Typ, true);
        if (dev.Typ == 'D')
            st_.CyberTestDevicePresent = true;
        sendrix_.StopMeasurement(m);
    }
}

void DeviceLink::Timer2Timer(QObject* sender)
{
    // Base station presence.
    if (!st_.DEVOnline) {
        OpenDev();
        if (st_.DEVOnline) {
            kabrix_.SetOptions(0, st_.ProgramSettings.SamplerateIndex, 16, 3);
            pause_(500);
        }
    } else if (kabrix_.GetDeviceCountRepeat() != 1) {
        kabrix_.CloseDevice(0);
        st_.DEVOnline = false;
    }

    // Radio presence.
    st_.RadioDeviceCount = static_cast<std::uint8_t>(sendrix_.GetDeviceCount() & 0xFF);
    if (st_.RadioDeviceCount != lastRadioCount_) {
        OpenSendrixDev();
        lastRadioCount_ = st_.RadioDeviceCount;
    }

    // Sensors of the base station. The station has four sensor places;
    // counts beyond them are held to what fits.
    if (st_.DEVOnline) {
        std::uint8_t radio = 0, wired = 0;
        kabrix_.GetChannels(0, radio, wired, st_.SensorBattery, st_.SensorRssi, table1_, table2_, table3_);
        st_.WiredSensorCount = std::min<std::uint8_t>(wired, 4);
        st_.RadioSensorCount = std::min<std::uint8_t>(radio, static_cast<std::uint8_t>(4 - st_.WiredSensorCount));
        kabrix_.GetIN_PORT(0, st_.LastInputFlags);
        for (std::size_t s = 0; s < 4; ++s) {
            st_.SensorHintText[s] = EightCharacters(table1_[s]);
            st_.SensorSerialText[s] = EightCharacters(table3_[s]);
        }
    } else {
        st_.RadioSensorCount = 0;
        st_.WiredSensorCount = 0;
    }

    // Radio modules.
    int seatOnline = 0;
    for (int m = 0; m < UsableModules(st_.RadioDeviceCount); ++m) {
        TSendrixDEV& dev = st_.RadioDevices[static_cast<std::size_t>(m)];
        if (!dev.Open)
            continue;
        std::uint8_t a = 0, b = 0;
        sendrix_.GetChannels(m, a, b, dev.Battery, dev.RSSI, table1_, table2_, table3_);
        dev.Online = a > 0;
        dev.Ch_Count = a;
        dev.SN_FUNK = EightCharacters(table1_[0]);
        dev.FW_FUNK = EightCharacters(table2_[0]);
        if (dev.Online && dev.Typ == 'A')
            ++seatOnline;
    }
    ui_.SetActionEnabled(actions::CoordinationAction(), seatOnline > 0);

    // Sensor selection.
    st_.SelectedSensorCount = static_cast<std::int32_t>(std::bitset<8>(st_.ActiveChannels).count());
    if (IsPlatformKind(st_.MeasurementType)
        && st_.RadioSensorCount + st_.WiredSensorCount < st_.SelectedSensorCount)
        st_.ActiveChannels = 0;

    // Hand-over to the open window.
    if (MeasurementWindowLink* w = windows_.ForType(st_.MeasurementType))
        w->Timer2Proc(sender);
}

void DeviceLink::CloseAtExit()
{
    if (!st_.DEVOnline)
        return;
    kabrix_.SetBaudRate(0, 0);
    kabrix_.CloseDevice(0);
}

}  // namespace t6
