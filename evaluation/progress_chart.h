#pragma once
// The progress chart and its legend, drawn on a Canvas at a scale V (1 on
// screen, 2 for the progress page): one point per flagged measurement
// along a time axis, the stability in percent on the left axis (one series,
// or a left and a right stance series for the stance tests), the
// coordination factor on a right axis 0..1000 and the pain on a second
// right axis 0..10. The legend's switch boxes turn each series on and off.
#include <QColor>
#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/mess_header.h"
#include "reports/canvas.h"

namespace t6 {

// The orange of the coordination series ($BBGGRR 33023).
inline const QColor kCoordinationColour(255, 128, 0);

struct ProgressLegend {
    struct Entry {
        QPoint Box; // centre of the switch box
        bool Hover = false;
        QColor Colour;
        bool Visible = true;
    };
    // 0: stability, or the left stance for 102/103; 1: right stance; 2: pain.
    std::array<Entry, 3> Entries { Entry { {}, false, Qt::blue, true }, Entry { {}, false, Qt::blue, true },
        Entry { {}, false, Qt::red, true } };
    QPoint CoordinationBox;
    bool CoordinationHover = false;
    bool CoordinationVisible = true;
    // Some flagged entry has a pain value; set by every drawing.
    bool PainPresent = false;

    // Every series visible (each opening of the window).
    void ShowAll();
};

// The means of one flagged measurement that the chart plots; an empty value
// has no point (no trial with data counted).
struct ProgressMeans {
    std::optional<int> Stability; // 100: mean score of the trials with data
    std::optional<int> Left, Right; // 102/103: even and odd counted trials
    std::optional<int> Coordination; // mean coordination of the counted trials with data
};
// Integer means (div) over the trials with data: 100 every trial; 102 every
// trial; 103 every trial up to 6 trials, else the trials after the four
// practice trials. An empty trial counts in no sum and no divisor.
ProgressMeans EntryMeans(const TMessHeader& entry, std::int32_t progressType);

// Some flagged entry has a pain value (0 or more).
bool AnyPain(const std::vector<TMessHeader>& entries);

// PaintGrafik: the chart for the canvas height, a plot width of `width`
// (less the reserved axis widths) and scale V. False, with nothing drawn,
// when the number of flagged entries lies outside 2..20: the caller then
// closes the window (later, never while painting).
bool PaintGrafik(Canvas& c, int width, int V, int height, const std::vector<TMessHeader>& entries,
    std::int32_t progressType, ProgressLegend& legend);

// PaintGrafik2: the legend; stores the switch boxes' centres.
void PaintGrafik2(Canvas& c, int width, int V, int height, std::int32_t progressType, ProgressLegend& legend);

enum class LegendSwitch { None, Entry0, Entry1, Coordination, Pain };

// The switch box under a point of the screen legend (V = 1): within 7
// pixels of a box centre on both axes. Entry 1 counts for the stance tests
// only, the pain box only while a pain value is present.
LegendSwitch LegendHit(const ProgressLegend& legend, QPoint at, std::int32_t progressType);
void ToggleSeries(ProgressLegend& legend, LegendSwitch which);
// Draws one switch box at its centre, highlighted while the mouse is over it.
void DrawSwitchBox(Canvas& c, QPoint centre, const QColor& colour, bool visible, bool hover, int V);

} // namespace t6
