#include "platform/devices/device_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/common/messages.h"
#include "platform/devices/library_devices.h"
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
    if (lower.isEmpty())
        return choice;
    if (lower == QLatin1String("simulator") || lower == QLatin1String("sim")) {
        choice.kind = DeviceBackendKind::Simulator;
        return choice;
    }
    if (lower == QLatin1String("none")) {
        choice.kind = DeviceBackendKind::None;
        return choice;
    }
    if (lower == QLatin1String("library")) {
        choice.kind = DeviceBackendKind::Library;
        return choice;
    }
    const QLatin1String library("library:");
    if (lower.startsWith(library)) {
        choice.kind = DeviceBackendKind::Library;
        choice.libraryDir = t.mid(library.size()).trimmed();
        return choice;
    }
    for (const QLatin1String prefix : {QLatin1String("simulator:"), QLatin1String("sim:")}) {
        if (lower.startsWith(prefix)) {
            choice.kind = DeviceBackendKind::Simulator;
            choice.configFile = t.mid(prefix.size()).trimmed();
            return choice;
        }
    }
    if (notes)
        notes->append(QStringLiteral("Unbekannte Geräteanbindung \"%1\"; es gilt die Voreinstellung.").arg(t));
    return choice;
}

DeviceBackendChoice ChooseDeviceBackend(const QString& settingText, QStringList* notes)
{
    if (qEnvironmentVariableIsSet(kDevicesEnvironmentVariable))
        return ParseDeviceBackend(qEnvironmentVariable(kDevicesEnvironmentVariable), notes);
    return ParseDeviceBackend(settingText, notes);
}

namespace {

// Either file present, even as a broken link: the practice meant to use them.
bool LibraryPresent(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() || info.isSymLink();
}

DeviceBackend NoDevices()
{
    DeviceBackend backend;
    backend.kabrix = std::make_unique<NoKabrix>();
    backend.sendrix = std::make_unique<NoSendrix>();
    return backend;
}

// Both libraries, or no devices at all with the reasons.
DeviceBackend LoadLibraries(const QString& folder)
{
    const QDir dir(folder);
    LoadedKabrix kabrix = LoadKabrixLibrary(dir.filePath(QLatin1String(kKabrixLibraryName)));
    LoadedSendrix sendrix = LoadSendrixLibrary(dir.filePath(QLatin1String(kSendrixLibraryName)));
    if (kabrix.kabrix && sendrix.sendrix) {
        DeviceBackend backend;
        backend.kabrix = std::move(kabrix.kabrix);
        backend.sendrix = std::move(sendrix.sendrix);
        return backend;
    }
    DeviceBackend backend = NoDevices();
    for (const QString& error : {kabrix.error, sendrix.error})
        if (!error.isEmpty())
            backend.errors << error;
    return backend;
}

}  // namespace

DeviceBackend CreateDeviceBackend(const DeviceBackendChoice& choice, const QString& programDir, int sampleRateIndex,
                                  QStringList* notes)
{
    DeviceBackendKind kind = choice.kind;
    if (kind == DeviceBackendKind::Automatic) {
        const QDir dir(programDir);
        kind = LibraryPresent(dir.filePath(QLatin1String(kKabrixLibraryName)))
                    || LibraryPresent(dir.filePath(QLatin1String(kSendrixLibraryName)))
                   ? DeviceBackendKind::Library
                   : DeviceBackendKind::Simulator;
    }
    if (kind == DeviceBackendKind::None)
        return NoDevices();
    if (kind == DeviceBackendKind::Library)
        return LoadLibraries(choice.libraryDir.isEmpty() ? programDir : choice.libraryDir);
    LiveDeviceConfig config;
    if (!choice.configFile.isEmpty()) {
        config = LoadLiveDeviceConfig(choice.configFile, notes);
    } else {
        const QString beside = QDir(programDir).filePath(QLatin1String(kLiveDeviceConfigName));
        config = QFileInfo::exists(beside) ? LoadLiveDeviceConfig(beside, notes)
                                           : ParseLiveDeviceConfig(DefaultLiveDeviceConfigText());
    }
    DeviceBackend backend;
    backend.kabrix = std::make_unique<LiveKabrix>(config);
    backend.sendrix = std::make_unique<LiveSendrix>(config, sampleRateIndex);
    backend.simulated = true;
    return backend;
}

DeviceBackend OpenProgramDeviceBackend(const QString& settingText, const QString& programDir, int sampleRateIndex)
{
    QStringList notes;
    DeviceBackend backend
        = CreateDeviceBackend(ChooseDeviceBackend(settingText, &notes), programDir, sampleRateIndex, &notes);
    for (const QString& n : notes)
        qWarning("%s", qPrintable(n));
    if (!backend.errors.isEmpty()) {
        const QString text
            = backend.errors.join(QLatin1Char('\n')) + QLatin1Char('\n')
              + QCoreApplication::translate("DeviceLibrary",
                                            "Das Programm arbeitet ohne Geräte weiter; Messungen sind nicht möglich.");
        qWarning("%s", qPrintable(text));
        ShowError(text);
    }
    return backend;
}

}  // namespace t6
