#pragma once
// The record types through which sensor data, statistics and device state
// pass between the device link, the acquisition tick, the statistics, the
// measurement windows, the evaluation and the reports.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/devices/sample_block.h"

namespace t6 {

struct TXYZ_INT {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
};

// Path and score of one channel.
struct TPunkte {
    TXYZ Letzter_Wert;
    TXYZ Akt_Wert;
    double Wegstrecke = 0.0;
    std::int32_t Punkte = 1000;
};

// Oscillations per second of one channel: half the recorded oscillations of
// both axes over the samples counted, times the sample rate. The statistics
// note the three numbers with every sample, and the quotient is worked out
// only when the value is read (a window shows it a few times a second,
// while a division with every sample took several percent of the time the
// whole pipeline spends on a sample).
// Reads and assignments work as with a plain double.
struct OscillationFrequency {
    std::int64_t Oscillations = 0;  // recorded oscillations of X and Y together
    std::int32_t Samples = 0;       // 0: the frequency is Value
    std::int32_t Rate = 0;          // samples per second
    double Value = 0.0;

    OscillationFrequency() = default;
    OscillationFrequency(double v) : Value(v) {}
    operator double() const
    {
        if (Samples == 0)
            return Value;
        // X / 2.0 + Y / 2.0, both halves and their sum exact, is (X + Y) / 2;
        // before the first oscillation the quotient is 0.
        const double half = static_cast<double>(Oscillations) * 0.5;
        return (half == 0.0 ? 0.0 : half / Samples) * Rate;
    }
};

// Statistics of one channel.
struct TStat {
    TPunkte Punkte;
    OscillationFrequency Frequenz;
    double Amplitude = 0.0;
    double Koordinationsfaktor = 0.0;
    TXYZ_INT AnzAmpl;  // X and Y: recorded oscillations; Z always 0
    std::int32_t AnzWert = 0;
    std::vector<std::int32_t> MaxX, MinX, MaxY, MinY;
};

// State of one radio module.
struct TSendrixDEV {
    QString SN;  // fourth character is the module kind
    bool Open = false;
    bool Online = false;
    std::uint8_t RSSI = 0;
    std::uint8_t Battery = 0;
    char Typ = 0;  // 'A' seat, 'B' Dovrana trainer, 'D' cybernetics test, 0 other
    QString SN_FUNK;
    QString FW_FUNK;
    bool Active = false;
    std::int32_t Ch_Count = 0;
};

// Axis set-up of one sensor (7 bytes).
struct AxisEntry {
    std::uint8_t XSource = 0;  // 0 = X, 1 = Y, 2 = Z, other: target untouched
    std::uint8_t YSource = 1;
    std::uint8_t ZSource = 0;
    std::uint8_t InvertX = 0;
    std::uint8_t InvertY = 0;
    std::uint8_t Spare = 0;
    std::uint8_t Slot = 0;  // plot and stream slot of the multi-plot kinds
    friend bool operator==(const AxisEntry& a, const AxisEntry& b)
    {
        return a.XSource == b.XSource && a.YSource == b.YSource && a.ZSource == b.ZSource && a.InvertX == b.InvertX
            && a.InvertY == b.InvertY && a.Spare == b.Spare && a.Slot == b.Slot;
    }
};
constexpr int kAxisEntrySize = 7;

// Four AxisEntry records, one per sensor index 0..3 (28 bytes).
using AxisConfig = std::array<AxisEntry, 4>;
constexpr int kAxisConfigSize = 4 * kAxisEntrySize;

// The axis set-up a measurement window uses when its stored value is
// missing: X from X, Y from Y, Z from Z, nothing inverted, slot 0.
constexpr AxisEntry kWindowDefaultAxisEntry{0, 1, 2, 0, 0, 0, 0};
inline AxisConfig WindowDefaultAxisConfig()
{
    return {kWindowDefaultAxisEntry, kWindowDefaultAxisEntry, kWindowDefaultAxisEntry, kWindowDefaultAxisEntry};
}

// The 28 stored bytes: per sensor XSource, YSource, ZSource, InvertX,
// InvertY, Spare, Slot.
QByteArray EncodeAxisConfig(const AxisConfig& config);
// The first 28 bytes of data; nullopt when there are fewer.
std::optional<AxisConfig> DecodeAxisConfig(QByteArrayView data);
// Lays as many bytes as data holds (at most 28) over config, byte by byte;
// returns how many were taken. The rest of config keeps its values.
int OverlayAxisConfig(QByteArrayView data, AxisConfig& config);

// A sample as 6 little-endian bytes X, Y, Z.
QByteArray EncodeTXYZ(const TXYZ& value);
std::optional<TXYZ> DecodeTXYZ(QByteArrayView data);

// Kind letter of a radio module from its serial: the fourth character 'A'
// seat system, 'B' Dovrana trainer, 'D' or 'E' cybernetics-test device
// ('D'); 0 for any other serial.
char RadioModuleKind(const QString& serial);

}  // namespace t6
