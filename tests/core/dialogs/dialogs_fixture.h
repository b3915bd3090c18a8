#pragma once
// Shared by the dialog tests: a device bench whose supervision tick fills the
// acquisition state from the scripted device libraries, and a translator
// that turns a few German texts into English for the language switch.
#include <QString>
#include <QTranslator>
#include <ostream>
#include <map>
#include <memory>

#include "core/acquisition/device_link.h"
#include "core/acquisition/window_protocol.h"
#include "core/records/acquisition_state.h"
#include "null_main_ui.h"
#include "platform/devices/scripted_devices.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace t6test {

// Eight characters of a device text table entry (the rest code 0).
inline t6::DeviceText Text8(const char* s)
{
    t6::DeviceText t{};
    for (std::size_t i = 0; i < t.size() && s[i]; ++i)
        t[i] = s[i];
    return t;
}

// The scripted base station and radio modules behind the real device link.
struct DeviceBench {
    std::unique_ptr<t6::AcquisitionState> state = std::make_unique<t6::AcquisitionState>();
    t6::ScriptedKabrix kabrix;
    t6::ScriptedSendrix sendrix;
    t6::MeasurementWindows windows;
    NullMainUi ui;
    t6::DeviceLink link{*state, kabrix, sendrix, windows, ui};

    DeviceBench()
    {
        link.SetPause([](int) {});
        kabrix.deviceCount = 0;  // no base station unless a test plugs one in
        kabrix.countRepeat = 0;
    }

    // A base station with `wired` wired and `radio` radio-paired sensors.
    // Wired sensor s has the serial "W<s>SERIAL"; radio sensor k the hint
    // "R<k>HINT" and the battery byte batteries[k].
    void Station(int wired, int radio, std::array<std::uint8_t, 4> batteries = {200, 200, 200, 200})
    {
        kabrix.deviceCount = 1;
        kabrix.countRepeat = 1;
        auto& r = kabrix.station.report;
        r.countA = static_cast<std::uint8_t>(radio);
        r.countB = static_cast<std::uint8_t>(wired);
        r.battery = batteries;
        for (int s = 0; s < 4; ++s) {
            const std::string serial = "W" + std::to_string(s + 1) + "SERIAL";
            const std::string hint = "R" + std::to_string(s + 1) + "HINT";
            r.tables[2][s] = Text8(serial.c_str());
            r.tables[0][s] = Text8(hint.c_str());
        }
    }

    // A radio module; kind is the fourth character of its serial.
    t6::ScriptedUnit& Module(char kind, const char* radioSerial, std::uint8_t channels = 1,
                             std::uint8_t battery = 180)
    {
        QByteArray serial("SRX");
        serial.append(kind);
        serial.append("0001");
        t6::ScriptedUnit& u = sendrix.addModule(serial, channels, battery);
        u.report.tables[0][0] = Text8(radioSerial);
        return u;
    }

    // One supervision tick.
    void Supervise() { link.Timer2Timer(); }
};

// Translates the listed German source texts of any context.
class MapTranslator : public QTranslator {
public:
    explicit MapTranslator(std::map<QString, QString> texts) : texts_(std::move(texts)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override
    {
        const auto it = texts_.find(QString::fromUtf8(source));
        return it == texts_.end() ? QString() : it->second;
    }

private:
    std::map<QString, QString> texts_;
};

}  // namespace t6test
