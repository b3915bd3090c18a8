#pragma once
// The logic of the multi-plot windows (four and two XY plots, one per
// sensor place) and what the XtYt window shares with them, without widgets:
// the duration text, the sensor-to-plot rule, the selection rules of the
// sensor panel, the start and the continuous rounds of a recording on the
// shared state, the stored record of the non-empty plot streams, the score
// shown and the load of a comparison into the comparison slots.
#include <QString>

#include <array>
#include <cstdint>

#include "core/records/acquisition_state.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"

namespace t6 {

// The live plots of the multi-plot kinds occupy slots 0..3; a comparison
// starts at slot 4.
constexpr int kComparisonFirstSlot = 4;

// A whole number of seconds of at least 1. "0", "00", an empty text and a
// text that is no number are refused.
bool ParseWholeSeconds(const QString& text, int* value = nullptr);

// Sensors selected in a mask (bits 0..7).
int SelectedSensorCount(std::uint8_t mask);
// The lowest selected sensor (0..7), -1 for an empty mask.
int LowestSelectedSensor(std::uint8_t mask);

// The plot (1..plots) of sensor ch (0..3) by its Slot byte; 0 when the
// sensor or its Slot lies outside the window's plots: such a sensor is
// neither recorded nor drawn.
int PlotOfSensor(const AxisConfig& axes, int ch, int plots);

// The axes of a multi-plot window without a stored value: X, Y, Z from
// sensor axes 0, 1, 2, nothing inverted, sensor s in plot s (four plots) or
// in plot (s - 1) mod 2 + 1 (two plots).
AxisConfig MultiPlotDefaultAxes(int plots);

// Every available sensor selected: 2^n - 1 for n = 0..4 (n above 4 counts as 4).
std::uint8_t AllSensorsMask(int available);

// A left click on the sensor with bit `tag` in the two-plot window: with no
// or one sensor selected the click toggles it, with two or more it can only
// deselect.
std::uint8_t TwoPlotClick(std::uint8_t mask, std::uint8_t tag);
// The two-plot window's check once a second: three or more selected become
// sensors 1 and 2; a sensor above the n available leaves the highest
// available one alone; none available, none selected.
std::uint8_t TwoPlotSupervisionMask(std::uint8_t mask, int available);

// The score shown in the multi-plot windows: the mean (integer division) of
// the scores of every sensor whose Slot is 0, selected or not; 0 when no
// sensor belongs to plot 1.
int MultiPlotScore(const AxisConfig& axes, const PipelineState& pipeline);

// The start of a multi-plot recording on the shared state: a fresh
// pipeline, the counters at 0, the live slots 0..plots-1 emptied, a trial
// header per plot (differing in its zoom), RangeIndex of each plot, the
// sensors and axes of the trial, the rate of the settings. zooms holds the
// plots' zoom levels (held to 1..10).
void StartMultiPlotTrial(AcquisitionState& st, int plots, std::int32_t durationSec, const std::array<int, 4>& zooms);

// The measuring time is full: the lowest selected sensor's sample count has
// reached D x R (a duration below 1 counts as 1).
bool MultiPlotTimeFull(const AcquisitionState& st, int durationSec);

// A new continuous round: with continuous saving the earlier rounds stay
// and ReplayFirstRecord skips them, else the live slots are emptied; the
// statistics restart unless they run on; the sample counters restart.
void MultiPlotContinuousRound(AcquisitionState& st, int plots, bool saveContinuous, bool statisticsContinuous);

// DATEN and HEADER of the non-empty live plot streams in plot order.
TrialBlobs MultiPlotBlobs(const AcquisitionState& st, int plots);

// The comparison load: the first maxEntries entries of a stored
// measurement go to slots firstSlot.. in entry order (further entries are
// ignored), each data and header slot emptied first; the sensors, axes,
// zoom levels and rate are taken from the entries' headers (the last header
// read stands for sensors and axes). Returns the number of entries loaded.
int LoadComparison(AcquisitionState& st, const StoredMeasurement& m, int firstSlot, int maxEntries);

} // namespace t6
