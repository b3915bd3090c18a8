/*
 * Turns the protocol state's per-channel counters into the map's colours, one cell per group of
 * five consecutive channels. The marker group comes from the channel the device reports while its
 * link status is above 0.
 */
#include "rftool/channel_map.h"

namespace t6::rftool {

int BusyChannelsInGroup(const ProtocolState& state, int group)
{
    int k = 0;
    for (int c = group * 5; c < group * 5 + 5; ++c) {
        if (state.busyCounts[std::size_t(c)] > 0)
            ++k;
    }
    return k;
}

bool GroupTested(const ProtocolState& state, int group) { return state.testedCounts[std::size_t(group * 5)] > 0; }

ChannelMapModel BuildChannelMap(const ProtocolState& state, bool scanDone)
{
    ChannelMapModel model;
    for (int g = 0; g < kGroupCount; ++g) {
        CellColor color = CellColor::White;
        if (scanDone && GroupTested(state, g)) {
            const int k = BusyChannelsInGroup(state, g);
            // For example, channels 10..14 with busy counts 0,3,0,1,0 give k = 2, so group 2 shows
            // yellow; three or more busy channels show red.
            color = k == 0 ? CellColor::Lime : k <= 2 ? CellColor::Yellow : CellColor::Red;
        }
        model.cells[std::size_t(g)] = color;
    }
    // Channel 255 (a status byte out of the scanned band) has no cell.
    if (state.linkStatus > 0 && state.currentChannel >= 0 && state.currentChannel < kScannedChannels)
        model.markerGroup = state.currentChannel / 5;
    return model;
}

}  // namespace t6::rftool
