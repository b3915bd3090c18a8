/*
 * Test doubles of both device libraries, driven by what a test sets in each ScriptedUnit: its
 * open, measuring and sleeping state, the results of opening, the channel report and a queue of
 * scripted reads. Every call appends its name and arguments to `calls`, so a test can check the
 * order of calls. Reads come off the queue one per GetValues, and only while the unit is open and
 * measuring; idle polls are counted instead. The radio side splits reads longer than
 * kMaxRadioReadBytes, and a read scripted with a long stall marks the unit as stalled until the
 * next start.
 */
#include "platform/devices/scripted_devices.h"

#include <algorithm>
#include <cstring>

#include "platform/devices/library_watch.h"
#include "platform/devices/sample_blocks.h"

namespace t6 {
namespace {

QString Call(const char* name, int dev) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(dev); }

void CopyText(const QByteArray& from, std::uint8_t* to, std::size_t length)
{
    if (!to || length == 0)
        return;
    std::memset(to, 0, length);
    std::memcpy(to, from.constData(), std::min<std::size_t>(length, static_cast<std::size_t>(from.size())));
}

// One scripted poll: the device copies at most `length` bytes and reports
// the scripted count (which may be wrong on purpose).
void Deliver(ScriptedUnit* u, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    // The count is cleared first, so every early return reports 0.
    count = 0;
    if (!u)
        return;
    if (!u->open || !u->measuring) {
        // The queue is left alone, so scripted reads wait until a measurement starts.
        ++u->pollsWhileIdle;
        return;
    }
    if (u->reads.empty())
        return;
    ScriptedRead r = std::move(u->reads.front());
    u->reads.pop_front();
    // The stall is only recorded, not waited out; CallStalled reports it.
    if (r.stallMs > kLibraryCallStallMs)
        u->stalled = true;
    // Bytes beyond `length` are lost, not queued again.
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(r.bytes.size()));
    if (buffer && n > 0)
        std::memcpy(buffer, r.bytes.constData(), n);
    // A negative reportedCount means the byte length; an explicit count may differ from what was
    // copied, e.g. 80 bytes scripted with 120 give a count of 120.
    const long reported = r.reportedCount >= 0 ? r.reportedCount : r.bytes.size();
    count = static_cast<std::uint16_t>(std::min<long>(reported, static_cast<long>(kMaxReportedBytes)));
}

void Report(const ScriptedUnit* u, std::uint8_t& a, std::uint8_t& b, DeviceTextTable& t1, DeviceTextTable& t2,
            DeviceTextTable& t3)
{
    // The outputs are left untouched for an unknown device.
    if (!u)
        return;
    a = u->report.countA;
    b = u->report.countB;
    t1 = u->report.tables[0];
    t2 = u->report.tables[1];
    t3 = u->report.tables[2];
}

}  // namespace

// -1 makes the reported count the byte length.
void ScriptedUnit::queueBlocks(const std::vector<SampleBlock>& blocks) { reads.push_back({BlockBytes(blocks), -1}); }

void ScriptedUnit::queueBytes(const QByteArray& bytes, int reportedCount) { reads.push_back({bytes, reportedCount}); }

void ScriptedUnit::queueStall(int ms, const std::vector<SampleBlock>& blocks)
{
    reads.push_back({BlockBytes(blocks), -1, ms});
}

void ScriptedUnit::queueEmpty(int polls)
{
    // Each empty read uses up one poll and copies nothing.
    for (int i = 0; i < polls; ++i)
        reads.push_back({});
}

// ---- base station ----

int ScriptedKabrix::GetDeviceCount()
{
    calls << QStringLiteral("GetDeviceCount");
    return deviceCount;
}

int ScriptedKabrix::OpenDevice(int dev)
{
    calls << Call("OpenDevice", dev);
    ScriptedUnit* u = unit(dev);
    // Fails with 1 when there is no unit or no device counted; otherwise the scripted openResult
    // decides, and any nonzero result leaves the unit closed.
    if (!u || deviceCount < 1)
        return 1;
    u->open = u->openResult == 0;
    return u->openResult;
}

void ScriptedKabrix::SetBaudRate(int dev, int baudIndex)
{
    calls << QStringLiteral("SetBaudRate(%1,%2)").arg(dev).arg(baudIndex);
    if (ScriptedUnit* u = unit(dev))
        u->baudIndex = baudIndex;
}

void ScriptedKabrix::CloseDevice(int dev)
{
    calls << Call("CloseDevice", dev);
    if (ScriptedUnit* u = unit(dev)) {
        u->open = false;
        u->measuring = false;
    }
}

int ScriptedKabrix::OpenDeviceEx(int dev, int baudIndex)
{
    calls << QStringLiteral("OpenDeviceEx(%1,%2)").arg(dev).arg(baudIndex);
    ScriptedUnit* u = unit(dev);
    if (!u || deviceCount < 1)
        return 1;
    u->open = u->openExResult == 0;
    // The baud index is recorded only on a successful open.
    if (u->open)
        u->baudIndex = baudIndex;
    return u->openExResult;
}

void ScriptedKabrix::StopMeasurement(int dev)
{
    calls << Call("StopMeasurement", dev);
    if (ScriptedUnit* u = unit(dev))
        u->measuring = false;
}

void ScriptedKabrix::GetFWBasis(int dev, std::uint8_t* text, std::size_t length)
{
    calls << Call("GetFWBasis", dev);
    if (ScriptedUnit* u = unit(dev))
        CopyText(u->firmware, text, length);
}

int ScriptedKabrix::GetDeviceCountRepeat()
{
    calls << QStringLiteral("GetDeviceCountRepeat");
    return countRepeat;
}

void ScriptedKabrix::SetOptions(int dev, int rateIndex, int b, int c)
{
    calls << QStringLiteral("SetOptions(%1,%2,%3,%4)").arg(dev).arg(rateIndex).arg(b).arg(c);
    if (ScriptedUnit* u = unit(dev)) {
        u->rateIndex = rateIndex;
        // rateIndex keeps the last rate set, while options keeps every call.
        u->options.push_back({rateIndex, b, c});
    }
}

void ScriptedKabrix::GetChannels(int dev, std::uint8_t& radioCount, std::uint8_t& wiredCount,
                                 std::array<std::uint8_t, 4>& battery, std::array<std::uint8_t, 4>& rssi,
                                 DeviceTextTable& table1, DeviceTextTable& table2, DeviceTextTable& table3)
{
    calls << Call("GetChannels", dev);
    ScriptedUnit* u = unit(dev);
    Report(u, radioCount, wiredCount, table1, table2, table3);
    if (u) {
        battery = u->report.battery;
        rssi = u->report.rssi;
    }
}

void ScriptedKabrix::GetIN_PORT(int dev, std::uint8_t& flags)
{
    calls << Call("GetIN_PORT", dev);
    if (ScriptedUnit* u = unit(dev))
        flags = u->inputFlags;
}

void ScriptedKabrix::StartMeasurement(int dev)
{
    calls << Call("StartMeasurement", dev);
    if (ScriptedUnit* u = unit(dev)) {
        // Starting a closed unit leaves it idle; each start clears a stall left by an earlier
        // measurement.
        u->measuring = u->open;
        u->stalled = false;
    }
}

void ScriptedKabrix::GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    calls << Call("GetValues", dev);
    Deliver(unit(dev), buffer, length, count);
}

// ---- radio modules ----

ScriptedUnit& ScriptedSendrix::addModule(const QByteArray& serial, std::uint8_t channels, std::uint8_t battery,
                                         std::uint8_t rssi)
{
    ScriptedUnit u;
    u.serial = serial;
    u.report.countA = channels;
    u.report.battery[0] = battery;
    u.report.rssi[0] = rssi;
    u.report.tables[0][0] = MakeDeviceText("RF" + serial.right(6));
    u.report.tables[1][0] = MakeDeviceText("FW 1.20");
    modules.push_back(std::move(u));
    // The count follows the modules added, so lowering deviceCount afterwards hides the later
    // modules from unit(). The returned reference points into the vector, and a later addModule
    // can move it.
    deviceCount = static_cast<int>(modules.size());
    return modules.back();
}

ScriptedUnit* ScriptedSendrix::unit(int dev)
{
    if (dev < 0 || dev >= static_cast<int>(modules.size()) || dev >= deviceCount)
        return nullptr;
    return &modules[static_cast<std::size_t>(dev)];
}

int ScriptedSendrix::GetDeviceCount()
{
    calls << QStringLiteral("GetDeviceCount");
    return deviceCount;
}

int ScriptedSendrix::OpenDevice(int dev)
{
    calls << Call("OpenDevice", dev);
    ScriptedUnit* u = unit(dev);
    if (!u)
        return 1;
    u->open = u->openResult == 0;
    return u->openResult;
}

void ScriptedSendrix::CloseDevice(int dev)
{
    calls << Call("CloseDevice", dev);
    if (ScriptedUnit* u = unit(dev)) {
        u->open = false;
        u->measuring = false;
    }
}

void ScriptedSendrix::GetDeviceSerial(int dev, char* serial, std::size_t length, std::uint32_t& chipId)
{
    calls << Call("GetDeviceSerial", dev);
    if (!serial || length == 0)
        return;
    ScriptedUnit* u = unit(dev);
    const QByteArray s = u ? u->serial : QByteArray();
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(s.size()));
    std::memcpy(serial, s.constData(), n);
    if (n < length)
        serial[n] = '\0';  // a serial that fills the buffer comes without a terminator
    // chipId is left as it was for an unknown device.
    if (u)
        chipId = u->chipId;
}

void ScriptedSendrix::GetFWBasis(int dev, std::uint8_t* text, std::size_t length)
{
    calls << Call("GetFWBasis", dev);
    if (ScriptedUnit* u = unit(dev))
        CopyText(u->firmware, text, length);
}

void ScriptedSendrix::StopMeasurement(int dev)
{
    calls << Call("StopMeasurement", dev);
    if (ScriptedUnit* u = unit(dev))
        u->measuring = false;
}

void ScriptedSendrix::GetChannels(int dev, std::uint8_t& channelCount, std::uint8_t& countB, std::uint8_t& battery,
                                  std::uint8_t& rssi, DeviceTextTable& table1, DeviceTextTable& table2,
                                  DeviceTextTable& table3)
{
    calls << Call("GetChannels", dev);
    ScriptedUnit* u = unit(dev);
    Report(u, channelCount, countB, table1, table2, table3);
    if (u) {
        battery = u->report.battery[0];
        rssi = u->report.rssi[0];
        // A sleeping module reports no channels, whatever the scripted report holds.
        if (u->asleep)
            channelCount = 0;
    }
}

void ScriptedSendrix::SetOptions(int dev, int channel, int b, int c)
{
    calls << QStringLiteral("SetOptions(%1,%2,%3,%4)").arg(dev).arg(channel).arg(b).arg(c);
    if (ScriptedUnit* u = unit(dev))
        u->options.push_back({channel, b, c});
}

void ScriptedSendrix::StartMeasurement(int dev)
{
    calls << Call("StartMeasurement", dev);
    if (ScriptedUnit* u = unit(dev)) {
        // A sleeping module never starts measuring.
        u->measuring = u->open && !u->asleep;
        u->stalled = false;
    }
}

bool ScriptedSendrix::CallStalled() const
{
    // True only while a measuring unit has taken a read scripted with a stall over
    // kLibraryCallStallMs; stopping that unit or starting it again ends this.
    return std::any_of(modules.begin(), modules.end(), [](const ScriptedUnit& u) { return u.measuring && u.stalled; });
}

void ScriptedSendrix::GetValues(int dev, std::uint8_t* buffer, std::size_t length, std::uint16_t& count)
{
    calls << Call("GetValues", dev);
    ScriptedUnit* u = unit(dev);
    // A module hands over whole blocks up to kMaxRadioReadBytes; a longer
    // scripted read is split and its rest delivered by the next call.
    if (u && u->open && u->measuring && !u->reads.empty()) {
        ScriptedRead& front = u->reads.front();
        // Only reads counted from their bytes are split; one with an explicit reportedCount is
        // delivered as scripted.
        if (front.reportedCount < 0 && static_cast<std::size_t>(front.bytes.size()) > kMaxRadioReadBytes) {
            ScriptedRead rest{front.bytes.mid(static_cast<qsizetype>(kMaxRadioReadBytes)), -1};
            front.bytes.truncate(static_cast<qsizetype>(kMaxRadioReadBytes));
            // The rest goes second in the queue, ahead of any later scripted read; if it is still
            // too long, the next call splits it again.
            u->reads.insert(u->reads.begin() + 1, std::move(rest));
        }
    }
    Deliver(u, buffer, length, count);
}

void ScriptedSendrix::SlaveGotoSleep(int dev, int sensor)
{
    calls << QStringLiteral("SlaveGotoSleep(%1,%2)").arg(dev).arg(sensor);
    if (ScriptedUnit* u = unit(dev)) {
        // Every sensor asked for is recorded, but the whole module sleeps and stops measuring, and
        // nothing here wakes it.
        u->sleptSensors.push_back(sensor);
        u->asleep = true;
        u->measuring = false;
    }
}

}  // namespace t6
