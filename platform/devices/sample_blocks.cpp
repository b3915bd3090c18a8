/*
 * Builds the byte forms the devices deliver: one 40-byte block from header fields and samples,
 * blocks joined into a buffer, and fixed-length device texts, zero-filled wherever nothing is
 * given.
 */
#include "platform/devices/sample_blocks.h"

#include <algorithm>

namespace t6 {

SampleBlock MakeSampleBlock(std::uint8_t channel, std::uint8_t count, const std::vector<TXYZ>& samples,
                            std::uint8_t battery, std::uint8_t rssi, std::uint8_t inputFlags)
{
    SampleBlock b;
    b.bytes[0] = channel;
    // The count is written as given, not taken from samples.size(), so a block can claim more or
    // fewer samples than it holds.
    b.bytes[5] = count;
    b.bytes[6] = battery;
    b.bytes[8] = rssi;
    b.bytes[9] = inputFlags;
    // Samples beyond the fifth are ignored.
    const int n = std::min<int>(static_cast<int>(samples.size()), kSamplesPerBlock);
    for (int i = 0; i < n; ++i)
        b.setSample(i, samples[static_cast<std::size_t>(i)]);
    return b;
}

QByteArray BlockBytes(const std::vector<SampleBlock>& blocks)
{
    QByteArray out;
    out.reserve(static_cast<int>(blocks.size()) * kSampleBlockSize);
    for (const SampleBlock& b : blocks)
        out.append(reinterpret_cast<const char*>(b.bytes.data()), kSampleBlockSize);
    return out;
}

DeviceText MakeDeviceText(const QByteArray& text)
{
    DeviceText t{};
    // A longer text is cut to kDeviceTextLength with no terminator; a shorter one is padded with
    // zero bytes.
    const int n = std::min<int>(text.size(), static_cast<int>(kDeviceTextLength));
    std::copy(text.constData(), text.constData() + n, t.begin());
    return t;
}

}  // namespace t6
