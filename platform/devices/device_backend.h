#pragma once
// Choice of the device backend at program start: the maker's device
// libraries, the live simulator or no devices at all.
//
// The choice comes from the program's setting ("devices" in section
// "Settings" of the settings store) or, when set, from the
// environment variable TREMORA_DEVICES, which wins over the setting:
//   empty                    the maker's libraries when "libkabrix.so" or
//                            "libsendrix.so" lies beside the program, else
//                            the live simulator
//   "library"                the maker's libraries beside the program
//   "library:<folder>"       the maker's libraries in <folder>
//   "simulator"              live simulator, devices from the default file
//   "simulator:<file>"       live simulator, devices from <file>
//   "none"                   no base station and no radio module attached
// Any other value gives a German message and no devices.
//
// Libraries that are chosen but cannot be used (both missing, not a shared
// library of this machine, an operation missing, a folder that is not
// absolute, a place that someone other than root or the program's user owns
// or may write: library_place.h) give a German message and no devices:
// never the simulator in their place. One library alone is used, with a
// note naming the kind of device that is missing.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6 {

enum class DeviceBackendKind { Automatic, Library, Simulator, None };

struct DeviceBackendChoice {
    DeviceBackendKind kind = DeviceBackendKind::Automatic;
    QString configFile;  // Simulator; empty: the default file beside the program
    QString libraryDir;  // Library; empty: the program's folder
    QString error;       // an unknown choice text, named in German (kind None)
    // Set by the program, not by the text: it offers a finished trial for
    // saving (the boxes about a library's faults say so).
    bool savesTrials = true;
};

constexpr const char* kDevicesEnvironmentVariable = "TREMORA_DEVICES";
constexpr const char* kKabrixLibraryName = "libkabrix.so";
constexpr const char* kSendrixLibraryName = "libsendrix.so";

// Reads one choice text; an unknown text gives no devices and its message.
DeviceBackendChoice ParseDeviceBackend(const QString& text);

// The setting's text unless TREMORA_DEVICES is set.
DeviceBackendChoice ChooseDeviceBackend(const QString& settingText);

struct DeviceBackend {
    std::unique_ptr<Kabrix> kabrix;
    std::unique_ptr<Sendrix> sendrix;
    // The live simulator stands in for the devices: the windows say so.
    bool simulated = false;
    // No base station and no radio module can ever be found (chosen so, or
    // the chosen libraries cannot be used): the main window says so.
    bool withoutDevices = false;
    // Why the chosen libraries cannot be used (German, one text per
    // library or place); the backend then has no devices.
    QStringList errors;
    // What the practice should know although the devices work (German): the
    // kind of device whose library is missing.
    QStringList notes;
};

// Creates both libraries. programDir is where the libraries and the
// simulator's default file are looked for; sampleRateIndex is the program's
// rate setting (the live simulator's radio modules sample at it; the
// maker's modules at 50 Hz). Problems with the simulator's
// configuration file go to `notes`.
DeviceBackend CreateDeviceBackend(const DeviceBackendChoice& choice, const QString& programDir, int sampleRateIndex,
                                  QStringList* notes = nullptr);

// The program's backend for its setting text (TREMORA_DEVICES wins): the
// simulator's notes go to the log, the backend's notes to the user as one
// message and its errors as one error message.
DeviceBackend OpenProgramDeviceBackend(const QString& settingText, const QString& programDir, int sampleRateIndex,
                                       bool savesTrials = true);

}  // namespace t6
