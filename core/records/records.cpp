/*
 * Converts the stored byte forms of the axis set-up and of a sample to and from their structs, and
 * reads a radio module's kind letter from its serial. The axis set-up is seven bytes per sensor in
 * field order. EncodeAxisConfig writes that order, and EntryByte maps a byte's position back to
 * the same field.
 */
#include "records.h"

#include <algorithm>

#include "core/records/byte_codec.h"

namespace t6 {
namespace {
std::uint8_t& EntryByte(AxisEntry& e, int i)
{
    // Positions 0..5 follow the write order of EncodeAxisConfig. Position 6, and any index past
    // it, lands on Slot.
    switch (i) {
    case 0: return e.XSource;
    case 1: return e.YSource;
    case 2: return e.ZSource;
    case 3: return e.InvertX;
    case 4: return e.InvertY;
    case 5: return e.Spare;
    default: return e.Slot;
    }
}
}  // namespace

QByteArray EncodeAxisConfig(const AxisConfig& config)
{
    QByteArray out;
    out.reserve(kAxisConfigSize);
    LeWriter w(out);
    for (const AxisEntry& e : config) {
        w.u8(e.XSource);
        w.u8(e.YSource);
        w.u8(e.ZSource);
        w.u8(e.InvertX);
        w.u8(e.InvertY);
        w.u8(e.Spare);
        w.u8(e.Slot);
    }
    return out;
}

std::optional<AxisConfig> DecodeAxisConfig(QByteArrayView data)
{
    if (data.size() < kAxisConfigSize)
        return std::nullopt;
    AxisConfig config;
    OverlayAxisConfig(data, config);
    return config;
}

int OverlayAxisConfig(QByteArrayView data, AxisConfig& config)
{
    const int n = static_cast<int>(std::min<qsizetype>(data.size(), kAxisConfigSize));
    for (int i = 0; i < n; ++i)
        EntryByte(config[i / kAxisEntrySize], i % kAxisEntrySize) = static_cast<std::uint8_t>(data[i]);
    return n;
}

QByteArray EncodeTXYZ(const TXYZ& value)
{
    QByteArray out;
    LeWriter w(out);
    w.i16(value.X);
    w.i16(value.Y);
    w.i16(value.Z);
    return out;
}

std::optional<TXYZ> DecodeTXYZ(QByteArrayView data)
{
    LeReader r(data);
    TXYZ v;
    v.X = r.i16();
    v.Y = r.i16();
    v.Z = r.i16();
    // A sample is returned only when the reader reports all three reads as successful.
    if (!r.ok())
        return std::nullopt;
    return v;
}

char RadioModuleKind(const QString& serial)
{
    if (serial.size() < 4)
        return 0;
    switch (serial.at(3).unicode()) {
    case 'A': return 'A';
    case 'B': return 'B';
    case 'D':
    case 'E': return 'D';
    default: return 0;
    }
}

}  // namespace t6
