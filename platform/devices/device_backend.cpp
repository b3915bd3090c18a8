#include "platform/devices/device_backend.h"

#include <QDir>
#include <QFileInfo>

#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"

namespace t6 {
namespace {

// Stand-ins for a system without any device: nothing is ever found.
class NoKabrix : public Kabrix {
public:
    int GetDeviceCount() override { return 0; }
    int OpenDevice(int) override { return 1; }
    void SetBaudRate(int, int) override {}
    void CloseDevice(int) override {}
    int OpenDeviceEx(int, int) override { return 1; }
    void StopMeasurement(int) override {}
    void GetFWBasis(int, std::uint8_t*, std::size_t) override {}
    int GetDeviceCountRepeat() override { return 0; }
    void SetOptions(int, int, int, int) override {}
    void GetChannels(int, std::uint8_t& a, std::uint8_t& b, std::array<std::uint8_t, 4>&, std::array<std::uint8_t, 4>&,
                     DeviceTextTable&, DeviceTextTable&, DeviceTextTable&) override
    {
        a = b = 0;
    }
    void GetIN_PORT(int, std::uint8_t&) override {}
    void StartMeasurement(int) override {}
    void GetValues(int, std::uint8_t*, std::size_t, std::uint16_t& count) override { count = 0; }
};

class NoSendrix : public Sendrix {
public:
    int GetDeviceCount() override { return 0; }
    int OpenDevice(int) override { return 1; }
    void CloseDevice(int) override {}
    void GetDeviceSerial(int, char* serial, std::size_t length, std::uint32_t&) override
    {
        if (serial && length > 0)
            serial[0] = '\0';
    }
    void GetFWBasis(int, std::uint8_t*, std::size_t) override {}
    void StopMeasurement(int) override {}
    void GetChannels(int, std::uint8_t& a, std::uint8_t&, std::uint8_t&, std::uint8_t&, DeviceTextTable&,
                     DeviceTextTable&, DeviceTextTable&) override
    {
        a = 0;
    }
    void SetOptions(int, int, int, int) override {}
    void StartMeasurement(int) override {}
    void GetValues(int, std::uint8_t*, std::size_t, std::uint16_t& count) override { count = 0; }
    void SlaveGotoSleep(int, int) override {}
};

}  // namespace

DeviceBackendChoice ParseDeviceBackend(const QString& text, QStringList* notes)
{
    DeviceBackendChoice choice;
    const QString t = text.trimmed();
    const QString lower = t.toLower();
    if (lower.isEmpty() || lower == QLatin1String("simulator") || lower == QLatin1String("sim"))
        return choice;
    if (lower == QLatin1String("none")) {
        choice.kind = DeviceBackendKind::None;
        return choice;
    }
    for (const QLatin1String prefix : {QLatin1String("simulator:"), QLatin1String("sim:")}) {
        if (lower.startsWith(prefix)) {
            choice.configFile = t.mid(prefix.size()).trimmed();
            return choice;
        }
    }
    if (notes)
        notes->append(QStringLiteral("Unbekannte Geräteanbindung \"%1\"; der Gerätesimulator wird verwendet.").arg(t));
    return choice;
}

DeviceBackendChoice ChooseDeviceBackend(const QString& settingText, QStringList* notes)
{
    if (qEnvironmentVariableIsSet(kDevicesEnvironmentVariable))
        return ParseDeviceBackend(qEnvironmentVariable(kDevicesEnvironmentVariable), notes);
    return ParseDeviceBackend(settingText, notes);
}

DeviceBackend CreateDeviceBackend(const DeviceBackendChoice& choice, const QString& programDir, int sampleRateIndex,
                                  QStringList* notes)
{
    DeviceBackend backend;
    if (choice.kind == DeviceBackendKind::None) {
        backend.kabrix = std::make_unique<NoKabrix>();
        backend.sendrix = std::make_unique<NoSendrix>();
        return backend;
    }
    LiveDeviceConfig config;
    if (!choice.configFile.isEmpty()) {
        config = LoadLiveDeviceConfig(choice.configFile, notes);
    } else {
        const QString beside = QDir(programDir).filePath(QLatin1String(kLiveDeviceConfigName));
        config = QFileInfo::exists(beside) ? LoadLiveDeviceConfig(beside, notes)
                                           : ParseLiveDeviceConfig(DefaultLiveDeviceConfigText());
    }
    backend.kabrix = std::make_unique<LiveKabrix>(config);
    backend.sendrix = std::make_unique<LiveSendrix>(config, sampleRateIndex);
    return backend;
}

}  // namespace t6
