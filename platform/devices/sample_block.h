#pragma once
// The sample and the 40-byte sample block as both device libraries deliver
// them, and the sample rates a device can be set to. The acquisition, the
// stored measurements and the simulator all read and write these blocks.
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>

namespace t6 {

// One sample (raw units, 16384 = 1 g) or one point (pixels).
struct TXYZ {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Z = 0;
    friend bool operator==(const TXYZ& a, const TXYZ& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
    friend bool operator!=(const TXYZ& a, const TXYZ& b) { return !(a == b); }
};
constexpr int kTXYZSize = 6;

// One 40-byte device record as delivered by both device libraries.
constexpr int kSampleBlockSize = 40;
constexpr int kSamplesPerBlock = 5;
constexpr int kMaxCountUsb = 5;    // USB base station
constexpr int kMaxCountRadio = 3;  // radio module

struct SampleBlock {
    std::array<std::uint8_t, kSampleBlockSize> bytes{};

    // The first 40 bytes of data, exactly as stored; nullopt when shorter.
    static std::optional<SampleBlock> FromBytes(QByteArrayView data);
    QByteArray ToBytes() const;
    // Holds Count to the path's maximum (kMaxCountUsb or kMaxCountRadio)
    // and writes it back, as it is stored.
    void ClampCount(int maxCount)
    {
        if (bytes[5] > maxCount)
            bytes[5] = static_cast<std::uint8_t>(maxCount);
    }

    std::uint8_t Channel() const { return bytes[0]; }
    std::uint8_t Count() const { return bytes[5]; }
    void setCount(std::uint8_t c) { bytes[5] = c; }
    std::uint8_t Battery() const { return bytes[6]; }
    std::uint8_t Rssi() const { return bytes[8]; }
    std::uint8_t InputFlags() const { return bytes[9]; }
    // Sample i (0..4), little-endian X, Y, Z from byte 10 on.
    TXYZ Sample(int i) const
    {
        const int o = 10 + 6 * i;
        auto rd = [&](int p) {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[p] | (bytes[p + 1] << 8)));
        };
        return TXYZ{rd(o), rd(o + 2), rd(o + 4)};
    }
    void setSample(int i, const TXYZ& s)
    {
        const int o = 10 + 6 * i;
        auto wr = [&](int p, std::int16_t v) {
            bytes[p] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
            bytes[p + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        };
        wr(o, s.X);
        wr(o + 2, s.Y);
        wr(o + 4, s.Z);
    }
};

constexpr std::array<std::uint16_t, 5> SampleRateTable{800, 400, 200, 100, 50};
constexpr int kDefaultSampleRateIndex = 4;

// The rate in Hz of a sample-rate index; the default rate for one out of range.
constexpr int SampleRateForIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(SampleRateTable.size()))
        index = kDefaultSampleRateIndex;
    return SampleRateTable[static_cast<std::size_t>(index)];
}

}  // namespace t6
