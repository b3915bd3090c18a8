#pragma once
// Building sample blocks and device texts, for the simulator and for tests.
#include <QByteArray>
#include <initializer_list>
#include <vector>

#include "platform/devices/sample_block.h"
#include "platform/devices/device_types.h"

namespace t6 {

// A 40-byte block: sensor index, valid-sample count, battery, signal, input
// bits and up to five samples (the rest stay zero).
SampleBlock MakeSampleBlock(std::uint8_t channel, std::uint8_t count, const std::vector<TXYZ>& samples,
                            std::uint8_t battery = 200, std::uint8_t rssi = 0xC4, std::uint8_t inputFlags = 0);

// The blocks one after the other, as a device buffer holds them.
QByteArray BlockBytes(const std::vector<SampleBlock>& blocks);

// Exactly eight bytes: `text` cut or padded with zero bytes.
DeviceText MakeDeviceText(const QByteArray& text);

}  // namespace t6
