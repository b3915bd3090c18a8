/*
 * Decides how the program reaches its measuring devices and builds the matching DeviceBackend.
 * That can be loaded device libraries, the simulated LiveKabrix and LiveSendrix, or NoKabrix and
 * NoSendrix, which find nothing. Text from kDevicesEnvironmentVariable or the setting is parsed
 * into a DeviceBackendChoice, and CreateDeviceBackend turns that choice into a backend.
 * OpenProgramDeviceBackend runs both steps and reports the backend's notes and errors to the user.
 * An unknown choice, an unsafe library place or a failed library load each give a backend without
 * devices that carries the reasons in errors.
 */
#include "platform/devices/device_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "platform/common/messages.h"
#include "platform/devices/library_devices.h"
#include "platform/devices/library_place.h"
#include "platform/devices/live_config.h"
#include "platform/devices/live_devices.h"

namespace t6 {
namespace {

// Stand-ins for a system without any device: nothing is ever found.
class NoKabrix : public Kabrix {
public:
    // GetDeviceCount and GetDeviceCountRepeat give 0 and GetValues sets count to 0, so a caller
    // finds no device and no samples.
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
        // Both single-byte outputs are zeroed; the other outputs keep what the caller passed.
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
        // Writes an empty C string when there is room for one; a null or zero-length buffer is not
        // touched.
        if (serial && length > 0)
            serial[0] = '\0';
    }
    void GetFWBasis(int, std::uint8_t*, std::size_t) override {}
    void StopMeasurement(int) override {}
    void GetChannels(int, std::uint8_t& a, std::uint8_t&, std::uint8_t&, std::uint8_t&, DeviceTextTable&,
                     DeviceTextTable&, DeviceTextTable&) override
    {
        // Only the first byte output is zeroed; the remaining outputs keep the caller's values.
        a = 0;
    }
    void SetOptions(int, int, int, int) override {}
    void StartMeasurement(int) override {}
    void GetValues(int, std::uint8_t*, std::size_t, std::uint16_t& count) override { count = 0; }
    void SlaveGotoSleep(int, int) override {}
};

}  // namespace

DeviceBackendChoice ParseDeviceBackend(const QString& text)
{
    DeviceBackendChoice choice;
    const QString t = text.trimmed();
    // Keywords are compared on a lowercased copy, but folder and file names are cut from t, so
    // their case survives: "Library:/Opt/Lib" gives libraryDir "/Opt/Lib".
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
    // The exact keyword is tested before the prefix. Plain "library" leaves libraryDir empty, and
    // so does "library:" with nothing after it.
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
    // A misspelt choice must not fall back to the simulator (its sway could
    // be taken for a patient's) nor to libraries the practice did not name.
    choice.kind = DeviceBackendKind::None;
    // The choice has kind None plus an error text, which CreateDeviceBackend turns into a backend
    // without devices.
    choice.error = QCoreApplication::translate("DeviceLibrary",
        "Die Geräteanbindung \"%1\" ist unbekannt. Möglich sind: \"library\", \"library:<Ordner>\", "
        "\"simulator\", \"simulator:<Datei>\" und \"none\" (Umgebungsvariable TREMORA_DEVICES oder "
        "Einstellung \"devices\").")
                       .arg(t);
    return choice;
}

DeviceBackendChoice ChooseDeviceBackend(const QString& settingText)
{
    // A set variable wins even when empty; an empty value then parses as the default choice, and
    // the setting is ignored.
    if (qEnvironmentVariableIsSet(kDevicesEnvironmentVariable))
        return ParseDeviceBackend(qEnvironmentVariable(kDevicesEnvironmentVariable));
    return ParseDeviceBackend(settingText);
}

namespace {

// Either file present, even as a broken link: the practice meant to use them.
bool LibraryPresent(const QString& file)
{
    const QFileInfo info(file);
    // exists() follows links and is false for a broken one, hence the isSymLink test.
    return info.exists() || info.isSymLink();
}

// errors stays empty for the none choice; withoutDevices is set either way.
DeviceBackend NoDevices(const QStringList& errors = {})
{
    DeviceBackend backend;
    backend.kabrix = std::make_unique<NoKabrix>();
    backend.sendrix = std::make_unique<NoSendrix>();
    backend.withoutDevices = true;
    backend.errors = errors;
    return backend;
}

// Both libraries, or the one that is there when the other is missing; no
// devices at all, with the reasons, when one is there but cannot be used or
// the place is not safe.
DeviceBackend LoadLibraries(const QString& folder, const LibraryOptions& options)
{
    if (QDir::isRelativePath(folder))
        return NoDevices({ QCoreApplication::translate("DeviceLibrary",
            "Der Ordner der Gerätebibliotheken „%1“ ist kein vollständiger Pfad; er hinge vom Ordner ab, in dem "
            "das Programm gestartet wird. Bitte den Ordner mit vollständigem Pfad angeben (zum Beispiel "
            "„library:/opt/kessmar/lib“).")
                                 .arg(folder) });
    const QDir dir(folder);
    const QString kabrixFile = dir.filePath(QLatin1String(kKabrixLibraryName));
    const QString sendrixFile = dir.filePath(QLatin1String(kSendrixLibraryName));
    // The place is judged before any library is touched, so an unsafe place gives no devices even
    // when both files are fine.
    const QString unsafe = UnsafeLibraryPlaces(dir.absolutePath(), { kabrixFile, sendrixFile });
    if (!unsafe.isEmpty())
        return NoDevices({ unsafe });

    const bool kabrixThere = LibraryPresent(kabrixFile);
    const bool sendrixThere = LibraryPresent(sendrixFile);
    LoadedKabrix kabrix;
    LoadedSendrix sendrix;
    // Each library is loaded when its file is present, and both loads are attempted when neither
    // file is present. With only the Kabrix file present, only Kabrix is loaded.
    if (kabrixThere || !sendrixThere)
        kabrix = LoadKabrixLibrary(kabrixFile, options);
    if (sendrixThere || !kabrixThere)
        sendrix = LoadSendrixLibrary(sendrixFile, options);
    QStringList errors;
    for (const QString& error : { kabrix.error, sendrix.error })
        if (!error.isEmpty())
            errors << error;
    // One failing library discards the other too: the backend then has no devices at all.
    if (!errors.isEmpty())
        return NoDevices(errors);

    DeviceBackend backend;
    // A library that was not loaded is replaced by the matching no-device class, so both members
    // are set on this path.
    backend.kabrix = kabrix.kabrix ? std::move(kabrix.kabrix) : std::make_unique<NoKabrix>();
    backend.sendrix = sendrix.sendrix ? std::move(sendrix.sendrix) : std::make_unique<NoSendrix>();
    // One library alone: the practice has only that kind of device; say
    // which kind the program cannot reach.
    if (!kabrixThere)
        backend.notes << QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek der USB-Basisstation „%1“ ist nicht vorhanden: die Plattform (Stavolin) und "
            "ihre Sensoren stehen nicht zur Verfügung. Das Sitzsystem, der Dovrana-Trainer und das "
            "Kybernetik-Testgerät arbeiten über „%2“.")
                                 .arg(kabrixFile, sendrixFile);
    else if (!sendrixThere)
        backend.notes << QCoreApplication::translate("DeviceLibrary",
            "Die Gerätebibliothek der Funkmodule „%1“ ist nicht vorhanden: das Sitzsystem, der Dovrana-Trainer "
            "und das Kybernetik-Testgerät stehen nicht zur Verfügung. Die Plattform (Stavolin) arbeitet über "
            "„%2“.")
                                 .arg(sendrixFile, kabrixFile);
    return backend;
}

}  // namespace

DeviceBackend CreateDeviceBackend(const DeviceBackendChoice& choice, const QString& programDir, int sampleRateIndex,
                                  QStringList* notes)
{
    if (!choice.error.isEmpty())
        return NoDevices({ choice.error });
    DeviceBackendKind kind = choice.kind;
    // Automatic picks Library when either library file lies beside the program, even as a broken
    // link, and the simulator otherwise.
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
        return LoadLibraries(choice.libraryDir.isEmpty() ? programDir : choice.libraryDir, LibraryOptions { choice.savesTrials });
    LiveDeviceConfig config;
    // The config comes from the named file, else from a config file beside the program, else from
    // the built-in default text. Loading notes go into the caller's list.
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
    // simulated is set only on this path, where both members are the Live classes.
    backend.simulated = true;
    return backend;
}

DeviceBackend OpenProgramDeviceBackend(const QString& settingText, const QString& programDir, int sampleRateIndex,
                                       bool savesTrials)
{
    QStringList notes;
    DeviceBackendChoice choice = ChooseDeviceBackend(settingText);
    choice.savesTrials = savesTrials;
    DeviceBackend backend = CreateDeviceBackend(choice, programDir, sampleRateIndex, &notes);
    for (const QString& n : notes)
        qWarning("%s", qPrintable(n));
    if (!backend.notes.isEmpty()) {
        const QString text = backend.notes.join(QLatin1Char('\n'));
        qWarning("%s", qPrintable(text));
        // Backend notes, such as a library missing from the folder, are logged and also shown to
        // the user as information.
        ShowInfo(text);
    }
    if (!backend.errors.isEmpty()) {
        // Nobody at the practice can mend this: say what it means for the
        // day's work and whom to call; the details are for that person.
        const QString text
            = QCoreApplication::translate("DeviceLibrary",
                  "Die Geräte können nicht verwendet werden. Das Programm arbeitet ohne Geräte weiter; Messungen "
                  "sind nicht möglich. Bitte geben Sie diese Meldung an Ihre IT weiter.")
              + QStringLiteral("\n\n") + QCoreApplication::translate("DeviceLibrary", "Für die IT:") + QLatin1Char('\n')
              + backend.errors.join(QLatin1Char('\n'));
        // The plain message comes first and the collected reasons follow under a separate heading,
        // one per line; the whole text is logged and shown as a warning.
        qWarning("%s", qPrintable(text));
        ShowMessage(MessageKind::Warning, text);
    }
    return backend;
}

}  // namespace t6
