/*
 * Drives the balance test's devices through two timers. Timer2, once a second, opens or drops the
 * base station, reopens the radio modules when their count changes and reads the sensor counts. It
 * then calls Timer2Proc, which chooses radio or USB mode, enables the window's Start buttons and
 * keeps ActiveChannels within the sensors present. Timer1, every 50 ms during a trial, reads raw
 * data from the mode's sources in ProcessRead. TakeBlock then smooths and accumulates each
 * accepted block and appends it to stream slot 0. All of this runs through the shared
 * AcquisitionState.
 */
#include "balancetest/balance_devices.h"

#include <algorithm>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/pipeline.h"
#include "core/acquisition/pipeline_math.h"
#include "platform/common/tick_count.h"

namespace t6::balance {
namespace {

// After this many milliseconds without an accepted block, an empty read counts as a data time-out.
constexpr std::uint32_t kDataTimeoutMs = 2000;

// Reads at most length bytes as Latin-1 and stops at the first NUL. An 8-byte field without a NUL
// yields all 8 characters.
QString EightChars(const char* text, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && text[n] != '\0')
        ++n;
    return QString::fromLatin1(text, qsizetype(n));
}

// Keeps the sensor selection within the sensors present, and within the
// four channels the acquisition has.
void HoldSelection(std::uint8_t& active, int present)
{
    // Example with three sensors present: n = 3, and active = 8 gives 8 >> 2 = 2 > 1, so the
    // selection becomes 4, the highest sensor present. active = 4 gives 1 and stays. With one
    // sensor, any value above 1 becomes 1. A selection of 0 becomes 1 first.
    const int n = std::min(present, 4);
    if (n <= 0)
        return;
    if (active == 0)
        active = 1;
    if ((active >> (n - 1)) > 1)
        active = static_cast<std::uint8_t>(1u << (n - 1));
}

} // namespace

BalanceDevices::BalanceDevices(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix)
    : st_(state)
    , kabrix_(kabrix)
    , sendrix_(sendrix)
    , buffer_(kReceiveBufferSize)
{
    Timer1.setInterval(50);
    Timer2.setInterval(1000);
    QObject::connect(&Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    QObject::connect(&Timer2, &QTimer::timeout, [this] { Timer2Timer(); });
}

bool BalanceDevices::OpenDev()
{
    hardwareString_.clear();
    st_.DEVOnline = false;
    // The station is taken only when exactly one is reported and opening index 0 returns 0. It is
    // stopped at once so no stale measurement keeps running.
    if (kabrix_.GetDeviceCount() == 1 && kabrix_.OpenDevice(0) == 0) {
        st_.DEVOnline = true;
        kabrix_.StopMeasurement(0);
        std::uint8_t firmware[kDeviceTextLength] {};
        kabrix_.GetFWBasis(0, firmware, sizeof firmware);
        hardwareString_ = EightChars(reinterpret_cast<const char*>(firmware), sizeof firmware);
    }
    // Called after every attempt, successful or not; the hardware text is empty when nothing
    // opened.
    if (stationOpened_)
        stationOpened_(hardwareString_);
    return st_.DEVOnline;
}

void BalanceDevices::OpenSendrixDev()
{
    // Resets the records of the previously known modules. On the first call knownRadioDeviceCount_
    // is -1, so nothing is reset.
    for (int i = 0; i < std::min(knownRadioDeviceCount_, 4); ++i) {
        TSendrixDEV& d = st_.RadioDevices[std::size_t(i)];
        d.Open = false;
        d.Online = false;
        d.Active = false;
        d.Typ = 0;
    }
    st_.CyberTestDevicePresent = false;
    st_.RadioDeviceCount = static_cast<std::uint8_t>(UsableModules(sendrix_.GetDeviceCount()));
    for (int i = 0; i < st_.RadioDeviceCount; ++i) {
        TSendrixDEV& d = st_.RadioDevices[std::size_t(i)];
        const int result = sendrix_.OpenDevice(i);
        // The 100 ms pause follows each open, failed ones included.
        Pause(100);
        if (result != 0)
            continue;
        d.Open = true;
        char serial[32] {};
        std::uint32_t chip = 0;
        sendrix_.GetDeviceSerial(i, serial, sizeof serial - 1, chip);
        d.SN = EightChars(serial, sizeof serial - 1);
        // The fourth character of the serial marks the module kind. Only 'C' and 'E' set Typ; any
        // other module keeps Typ 0 and is never used by the balance test.
        if (d.SN.size() >= 4 && (d.SN.at(3) == QLatin1Char('C') || d.SN.at(3) == QLatin1Char('E'))) {
            d.Typ = d.SN.at(3).toLatin1();
            st_.CyberTestDevicePresent = true;
        }
        st_.DEVOnline = true;
        sendrix_.StopMeasurement(i);
        std::uint8_t firmware[kDeviceTextLength] {};
        sendrix_.GetFWBasis(i, firmware, sizeof firmware);
    }
}

void BalanceDevices::Timer2Timer()
{
    // The base station.
    if (!st_.DEVOnline) {
        OpenDev();
        if (st_.DEVOnline) {
            // A freshly opened station gets the sample rate from the settings before its first
            // read.
            kabrix_.SetOptions(0, st_.ProgramSettings.SamplerateIndex, 16, 3);
            Pause(500);
        }
    } else if (kabrix_.GetDeviceCountRepeat() != 1) {
        kabrix_.CloseDevice(0);
        st_.DEVOnline = false;
    }
    // The radio modules, opened again whenever their count changes.
    st_.RadioDeviceCount = static_cast<std::uint8_t>(UsableModules(sendrix_.GetDeviceCount()));
    if (st_.RadioDeviceCount != knownRadioDeviceCount_) {
        OpenSendrixDev();
        knownRadioDeviceCount_ = st_.RadioDeviceCount;
    }
    // The station's sensors.
    DeviceTextTable t1 {}, t2 {}, t3 {};
    if (st_.DEVOnline) {
        std::array<std::uint8_t, 4> battery {}, rssi {};
        kabrix_.GetChannels(0, st_.RadioSensorCount, st_.WiredSensorCount, battery, rssi, t1, t2, t3);
        std::uint8_t flags = 0;
        kabrix_.GetIN_PORT(0, flags);
    } else {
        // With the station offline, the sensor counts are zeroed here, so Timer2Proc sees no
        // station sensors.
        st_.RadioSensorCount = 0;
        st_.WiredSensorCount = 0;
    }
    // The modules' channels.
    for (int i = 0; i < st_.RadioDeviceCount; ++i) {
        TSendrixDEV& d = st_.RadioDevices[std::size_t(i)];
        if (!d.Open)
            continue;
        std::uint8_t a = 0, b = 0;
        sendrix_.GetChannels(i, a, b, d.Battery, d.RSSI, t1, t2, t3);
        // A module counts as online only while it reports at least one channel.
        d.Online = a > 0;
        d.Ch_Count = a;
        d.SN_FUNK = QString::fromLatin1(t1[0].data(), qsizetype(kDeviceTextLength));
        d.FW_FUNK = QString::fromLatin1(t2[0].data(), qsizetype(kDeviceTextLength));
    }
    // A selection of more sensors than present is dropped.
    st_.SelectedSensorCount = __builtin_popcount(st_.ActiveChannels);
    // Example for measurement types 100..105: ActiveChannels 0b0011 selects two sensors, so with
    // only one sensor present the selection is cleared.
    if (st_.MeasurementType >= 100 && st_.MeasurementType <= 105
        && st_.RadioSensorCount + st_.WiredSensorCount < st_.SelectedSensorCount)
        st_.ActiveChannels = 0;
    Timer2Proc();
}

void BalanceDevices::Timer2Proc()
{
    int n = 0;
    for (int i = 0; i < st_.RadioDeviceCount; ++i) {
        TSendrixDEV& d = st_.RadioDevices[std::size_t(i)];
        // Online balance modules are counted. SetOptions goes only to a module just becoming
        // active, so an already active module is not set up again every second.
        if (d.Online && IsBalanceModule(d)) {
            ++n;
            if (!d.Active) {
                d.Active = true;
                sendrix_.SetOptions(i, 0, 16, 3);
            }
        } else {
            d.Active = false;
        }
    }
    const int trial = st_.TrialIndex;
    const bool finished = window_ && window_->TestFinished();
    const bool odd = trial % 2 != 0;
    const int m = st_.RadioSensorCount + st_.WiredSensorCount;
    // Radio mode needs a 'C'/'E' module seen at opening and one online now, and is taken only
    // while the station is not both online and showing sensors; otherwise the station wins.
    if (st_.CyberTestDevicePresent && n > 0 && !(st_.DEVOnline && m > 0)) {
        mode_ = DeviceMode::Radio;
        deviceReady_ = true;
        if (window_)
            window_->SetStartEnabled(odd && !finished, !odd && !finished);
        HoldSelection(st_.ActiveChannels, n);
        return;
    }
    mode_ = DeviceMode::Usb;
    deviceReady_ = st_.DEVOnline && m > 0;
    if (window_)
        window_->SetStartEnabled(deviceReady_ && odd && !finished, deviceReady_ && !odd && !finished);
    if (!deviceReady_) {
        st_.RadioSensorCount = 0;
        st_.WiredSensorCount = 0;
    }
    const int present = st_.RadioSensorCount + st_.WiredSensorCount;
    if (present > 0)
        HoldSelection(st_.ActiveChannels, present);
    else
        st_.ActiveChannels = 0;
}

void BalanceDevices::Timer1Timer()
{
    EnsureRoundToNearest();
    if (mode_ == DeviceMode::Usb) {
        // Any read that ends the tick skips TimerProc. In radio mode the remaining modules are
        // also left unread until the next tick.
        if (!ProcessRead(true, 0))
            return;
    } else {
        for (int i = 0; i < std::min<int>(st_.RadioDeviceCount, 4); ++i) {
            if (st_.RadioDevices[std::size_t(i)].Active && !ProcessRead(false, i))
                return;
        }
    }
    if (window_)
        window_->TimerProc();
}

bool BalanceDevices::ProcessRead(bool station, int dev)
{
    std::uint16_t count = 0;
    if (station)
        kabrix_.GetValues(dev, buffer_.data(), buffer_.size(), count);
    else
        sendrix_.GetValues(dev, buffer_.data(), buffer_.size(), count);
    // A call into the device's software that took longer than a second ends
    // the stance as a data time-out does: what it handed over is still taken.
    const bool stalled = station ? kabrix_.CallStalled() : sendrix_.CallStalled();
    // Presses whichever Fehler button is enabled, the right one first. It returns false even when
    // neither is enabled, so the tick still ends.
    const auto fail = [&] {
        if (window_ && window_->RightFehlerEnabled())
            window_->RightFehler();
        else if (window_ && window_->LeftFehlerEnabled())
            window_->LeftFehler();
        return false;
    };
    if (count == 0) {
        // The elapsed time is compared as an unsigned 32-bit value against the time of the last
        // accepted block.
        if (stalled || static_cast<std::uint32_t>(TickCount() - st_.LastPacketTick) > kDataTimeoutMs)
            return fail();
        return true;
    }
    // Only whole blocks are decoded; bytes of a trailing partial block are dropped.
    const std::size_t blocks = std::min<std::size_t>(count, buffer_.size()) / kSampleBlockSize;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::copy_n(
            buffer_.begin() + std::ptrdiff_t(b * kSampleBlockSize), kSampleBlockSize, st_.CurrentBlock.bytes.begin());
        TakeBlock(station ? kMaxCountUsb : kMaxCountRadio);
    }
    // A stalled call still hands over its blocks first. It ends the stance only while a trial is
    // running.
    if (stalled && Timer1.isActive())
        return fail();
    return true;
}

void BalanceDevices::TakeBlock(int maxCount)
{
    SampleBlock& block = st_.CurrentBlock;
    const int ch = block.Channel();
    // Only the four channels of the acquisition; the mask picks among them.
    if (ch > 3 || !((st_.AcquireChannelMask[0] >> ch) & 1))
        return;
    st_.LastPacketTick = TickCount();
    block.ClampCount(maxCount);
    PipelineState& pipe = st_.pipeline;
    // The configuration is read anew for every sample. The smoothed value is narrowed to 16 bits,
    // with Z always 0.
    for (int i = 0; i < block.Count(); ++i) {
        const PipelineConfig cfg = LivePipelineConfig(st_);
        const TXYZ_INT v = SmoothSample(pipe, cfg, block.Sample(i), ch, 0, ch);
        pipe.CurrentValues[std::size_t(ch)]
            = TXYZ { static_cast<std::int16_t>(v.X), static_cast<std::int16_t>(v.Y), 0 };
        if (window_)
            window_->PaintValues();
        st_.StatisticsType = st_.MeasurementType;
        if (Timer1.isActive())
            Statistik(pipe, LivePipelineConfig(st_), ch, TXYZ_INT { v.X, v.Y, 0 });
    }
    if (!Timer1.isActive())
        return;
    // While autostart is armed, statistics keep being reset instead of recorded. Only after that
    // do the raw bytes of each block go to slot 0.
    if (st_.AutostartArmed)
        ResetStatistik(pipe);
    else
        st_.DataStreams[0].append(QByteArrayView(reinterpret_cast<const char*>(block.bytes.data()), kSampleBlockSize));
}

void BalanceDevices::StartDevices()
{
    if (mode_ == DeviceMode::Usb) {
        kabrix_.StartMeasurement(0);
        return;
    }
    // All four records are checked by their Active flag, not only the modules currently counted.
    for (int i = 0; i < 4; ++i) {
        if (st_.RadioDevices[std::size_t(i)].Active)
            sendrix_.StartMeasurement(i);
    }
}

void BalanceDevices::StopDevices()
{
    if (mode_ == DeviceMode::Usb) {
        kabrix_.StopMeasurement(0);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (st_.RadioDevices[std::size_t(i)].Active)
            sendrix_.StopMeasurement(i);
    }
}

void BalanceDevices::PrepareTest()
{
    for (int i = 0; i < st_.RadioDeviceCount; ++i) {
        TSendrixDEV& d = st_.RadioDevices[std::size_t(i)];
        if (d.Online && IsBalanceModule(d)) {
            d.Active = true;
            sendrix_.SetOptions(i, 0, 16, 3);
            // Channel 1 of each balance module is configured here as well; Timer2Proc sets up only
            // channel 0.
            sendrix_.SetOptions(i, 1, 18, 3);
        } else {
            d.Active = false;
        }
    }
    const std::uint8_t a = st_.ActiveChannels;
    // With sensors present, any selection that is not exactly one sensor becomes sensor 1; 0b0011
    // and 0 both become 1.
    if (st_.RadioSensorCount + st_.WiredSensorCount > 0 && a != 1 && a != 2 && a != 4 && a != 8)
        st_.ActiveChannels = 1;
    if (st_.DEVOnline) {
        kabrix_.SetOptions(0, st_.ProgramSettings.SamplerateIndex, 16, 3);
        Pause(500);
    }
}

void BalanceDevices::CloseAtExit()
{
    // Both timers stop before the station is closed, so no tick reads from a closed device.
    Timer1.stop();
    Timer2.stop();
    if (st_.DEVOnline)
        kabrix_.CloseDevice(0);
}

} // namespace t6::balance
