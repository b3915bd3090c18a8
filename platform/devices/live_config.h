#pragma once
// The devices the live simulator pretends are attached, read from a small
// text file (format: see tremora_devices.conf beside this file).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace t6 {

struct LiveModuleConfig {
    QByteArray serial;        // fourth character = kind: A seat, B trainer, D/E cybernetics test
    int channels = 1;         // 1 or 2 sensors
    int battery = 180;        // battery level byte (level / 40 = volts)
};

struct LiveDeviceConfig {
    bool stationPresent = false;
    int wiredSensors = 0;     // wired sensors take the first sensor places
    int radioSensors = 0;     // radio-paired sensors follow; wired + radio <= 4
    QByteArray stationFirmware = "KBX 2.40";
    std::vector<LiveModuleConfig> modules;
    int swayMilliG = 25;      // typical sway amplitude of every sensor
    int buttonSeconds = 0;    // input bit 0 pressed every so many seconds, 0 = never
    int leanMilliG = 300;     // lean after every start of a measurement, 0 = none
    // The exercise swing of the seat modules' sensors (kind A): sideways and
    // around in a circle, 0 = none.
    int seatSidewaysMilliG = 0;
    int seatCircleMilliG = 0;
    unsigned seed = 1;
};

// Name of the file looked for beside the program.
constexpr const char* kLiveDeviceConfigName = "tremora_devices.conf";

// The configuration used when no file is found; the file shipped beside the
// program holds the same.
QString DefaultLiveDeviceConfigText();

// Parses the text; lines that cannot be read are skipped and described (in
// German) in `problems`. Values are held to their ranges.
LiveDeviceConfig ParseLiveDeviceConfig(const QString& text, QStringList* problems = nullptr);

// Reads the file (at most 64 KiB); a missing or unreadable file gives the
// default configuration and a note in `problems`.
LiveDeviceConfig LoadLiveDeviceConfig(const QString& path, QStringList* problems = nullptr);

}  // namespace t6
