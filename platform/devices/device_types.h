#pragma once
// Types shared by the two device-library interfaces.
#include <array>
#include <cstddef>
#include <cstdint>

namespace t6 {

// One eight-character text of a channel report (no terminator: exactly the
// eight bytes as the device sends them, zero bytes included).
constexpr std::size_t kDeviceTextLength = 8;
using DeviceText = std::array<char, kDeviceTextLength>;
// Four texts, one per sensor or channel.
using DeviceTextTable = std::array<DeviceText, 4>;

// Size of the receive buffer the callers hand to GetValues.
constexpr std::size_t kReceiveBufferSize = 131072;

// Longest byte count GetValues can report (its count is 16 bits wide).
constexpr std::size_t kMaxReportedBytes = 65535;

// Most bytes a radio module hands over in one GetValues call: whole 40-byte
// blocks only (1638 of them); what does not fit waits for the next call.
constexpr std::size_t kMaxRadioReadBytes = 65520;

}  // namespace t6
