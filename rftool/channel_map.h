#pragma once
// What the channel map shows: one cell per group of five channels, coloured
// by the busy counts, and the marker of the channel in use.
#include <array>

#include "rftool/radio_protocol.h"

namespace t6::rftool {

enum class CellColor { White, Lime, Yellow, Red };

struct ChannelMapModel {
    std::array<CellColor, kGroupCount> cells{};
    int markerGroup = -1;  // -1: no marker
};

// Number of channels of group g whose busy count is above 0.
int BusyChannelsInGroup(const ProtocolState& state, int group);
// A group counts as tested when its first channel answered at least once.
bool GroupTested(const ProtocolState& state, int group);

ChannelMapModel BuildChannelMap(const ProtocolState& state, bool scanDone);

// Map geometry in pixels.
constexpr int kMapWidth = 765;
constexpr int kMapHeight = 63;
constexpr int kCellPitch = 15;
constexpr int kCellWidth = 14;
constexpr int kCellHeight = 53;
constexpr int kMarkerTop = 53;
constexpr int kMarkerHeight = 9;
constexpr int kCopiedHeight = 62;  // rows 0..61 reach the screen

}  // namespace t6::rftool
