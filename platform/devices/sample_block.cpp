/*
 * Converts a block to and from its raw 40 bytes; reading takes the first 40 bytes of longer data
 * and rejects shorter data.
 */
#include "platform/devices/sample_block.h"

namespace t6 {

std::optional<SampleBlock> SampleBlock::FromBytes(QByteArrayView data)
{
    if (data.size() < kSampleBlockSize)
        return std::nullopt;
    SampleBlock b;
    for (int i = 0; i < kSampleBlockSize; ++i)
        b.bytes[i] = static_cast<std::uint8_t>(data[i]);
    return b;
}

QByteArray SampleBlock::ToBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), kSampleBlockSize);
}

}  // namespace t6
