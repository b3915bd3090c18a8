#pragma once
// The autostart threshold as the options dialog edits it: a percentage of
// 10..100 on a track bar, kept in ProgramSettings.autostart_schwelle.
#include <QString>
#include <algorithm>
#include <cstdint>

#include "core/settings/settings_record.h"

namespace t6 {

constexpr int kAutostartMin = 10;
constexpr int kAutostartMax = 100;
constexpr int kAutostartStep = 10;

// The track bar position that shows a stored threshold (the bar holds its
// range: a value outside 10..100 shows at the nearer end).
inline int AutostartTrackPosition(std::int32_t threshold)
{
    return std::clamp<std::int32_t>(threshold, kAutostartMin, kAutostartMax);
}

// The track bar's hint: "50%" for 50.
inline QString AutostartHint(int position) { return QStringLiteral("%1%").arg(position); }

// "OK": the position becomes the threshold of the running program.
inline void ApplyAutostartThreshold(TSettings& settings, int position)
{
    settings.autostart_schwelle = AutostartTrackPosition(position);
}

}  // namespace t6
