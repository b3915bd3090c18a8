#pragma once
// Choice of the device backend at program start. Real base stations and
// radio modules have no library on this system, so the choice is between the
// live simulator (the default) and no devices at all.
//
// The choice comes from the program's setting or, when set, from the
// environment variable TREMORA_DEVICES, which wins over the setting:
//   "simulator" (or empty)   live simulator, devices from the default file
//   "simulator:<file>"       live simulator, devices from <file>
//   "none"                   no base station and no radio module attached
// Any other value selects the simulator and gives a note.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6 {

enum class DeviceBackendKind { Simulator, None };

struct DeviceBackendChoice {
    DeviceBackendKind kind = DeviceBackendKind::Simulator;
    QString configFile;  // empty: the default file beside the program
};

constexpr const char* kDevicesEnvironmentVariable = "TREMORA_DEVICES";

// Reads one choice text; an unknown text gives the simulator and a note.
DeviceBackendChoice ParseDeviceBackend(const QString& text, QStringList* notes = nullptr);

// The setting's text unless TREMORA_DEVICES is set.
DeviceBackendChoice ChooseDeviceBackend(const QString& settingText, QStringList* notes = nullptr);

struct DeviceBackend {
    std::unique_ptr<Kabrix> kabrix;
    std::unique_ptr<Sendrix> sendrix;
};

// Creates both libraries. programDir is where the default file is looked
// for; sampleRateIndex is the program's rate setting (radio modules sample
// at it). Problems with the configuration file go to `notes`.
DeviceBackend CreateDeviceBackend(const DeviceBackendChoice& choice, const QString& programDir, int sampleRateIndex,
                                  QStringList* notes = nullptr);

}  // namespace t6
