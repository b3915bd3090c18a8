#pragma once
// The result pictures of the print dialog's report: for a measurement
// without a report page of its own, trial 1 replayed through the pipeline
// and drawn at three times the size of the page's picture item, with the
// shares of its samples per quadrant and per distance ring and a table of
// its facts; for the seat tachometer a smaller picture whose replay also
// yields the distance figures of the tachometer page. Everything is drawn
// on a report canvas from the stored samples of the measurement at hand:
// a slot of an earlier measurement is never read.
#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

#include "core/acquisition/pipeline.h"
#include "core/records/measurement_record.h"
#include "measure/seat/tacho_logic.h"
#include "reports/canvas.h"

namespace t6 {

struct LabelTables;

// The family of a type decides every step of a picture.
enum class PictureFamily { XY, TimeCourse, TwoPlots };
PictureFamily PictureFamilyOf(std::int32_t typ);
// 1, or 2 for the two-plot kinds (104, 105, 122).
int PicturePlots(std::int32_t typ);

// Pixels of the picture: the bitmap is one larger in each direction.
struct ResultPictureGeometry {
    int Scale = 3; // PrintScale
    int PictureWidth = 0, PictureHeight = 0;
    int PlotWidth = 0, PlotHeight = 0;
    int PictureOffsetX = 0, PictureOffsetY = 0;
    QSize BitmapSize() const { return QSize(PictureWidth + 1, PictureHeight + 1); }
};
// The result picture for a picture item of w x h units (page 3: 397 x 403).
ResultPictureGeometry ResultGeometry(std::int32_t typ, int w, int h);
// The tachometer picture for a picture item of w x h units.
ResultPictureGeometry TachoGeometry(int w, int h);

// What the loader of the print dialog leaves for a measurement: its own
// trials (trial k at index k - 1; nothing beyond its count) and the
// values of the last trial header (axes, duration, zoom, rate and sensor
// mask), with the zoom of each trial.
struct PrintTrials {
    std::int32_t Typ = 0;
    std::vector<StoredTrial> Trials;
    std::array<int, 21> LoadedZoom {}; // per trial 1..20, 1..10
    AxisConfig Axes {}; // SensorMap[0]
    std::uint8_t ChannelMask = 0; // AcquireChannelMask[0]
    int Duration = 0; // LoadedDuration, seconds
    int RangeIndex = 1; // RangeIndex[0], 1..10
    int RateHz = 50; // SampleRateHz[0] and [1]
};
PrintTrials LoadPrintTrials(const StoredMeasurement& measurement);

struct ResultPicturePictures {
    QImage Board; // picture 0: board of the two-sensor kind's plot 1
    QImage TimeBand; // picture 35
    QImage XYTemplate; // picture 36
    QImage ZoneDiagram; // picture 37
};

struct ResultPictureInput {
    const PrintTrials* Measurement = nullptr;
    int Trial = 1; // PrintTrial
    PipelineConfig Base; // smoothing, filter and threshold of the program
    bool Bezier = false;
    // The messdauer setting of the X(t)/Y(t) window of the type (the time
    // ticks follow it, whatever the trial's own duration).
    int TickSeconds = 0;
    TachoFactors Tacho;
    ResultPicturePictures Pictures;
    const LabelTables* Labels = nullptr;
};

// What a replay of the picture leaves (plot q at index q = 1, 2).
struct ResultPictureFacts {
    std::array<TStat, 3> Stats {};
    std::array<std::array<std::int32_t, 4>, 3> QuadrantCounts {};
    std::array<std::array<std::int32_t, 4>, 3> RingCounts {};
    int SampleCounter = 0; // samples of the last plot replayed
    // Samples replayed per plot: a plot without any has no statistics and
    // no score (its table shows "-").
    std::array<int, 3> PlotSamples {};
    std::int32_t StatBandCount = 0;
    std::int32_t StatEventCount = 0;
    TachoCounter Tacho;
};

// The printed shares of four counts in whole percent: they never go below
// 0 and add up to 100; 25 each when nothing was counted. The rule of the
// live plots and the evaluation chart.
std::array<int, 4> ZoneShares(const std::array<std::int32_t, 4>& counts);
// The board diagram's upper share of the two-sensor kind: band hits per
// counted turn in percent, 50 without turns.
int BoardShare(std::int32_t bandCount, std::int32_t eventCount);
// The board plot's points: band hits per turn in per mille (the turns
// counted as 1 below two).
int BoardPoints(std::int32_t bandCount, std::int32_t eventCount);

// The trials whose facts table a result picture of `typ` shows: trial
// `input.Trial` for the kinds of one plot, trials 1 and 2 for the kinds of
// two plots (one recording), none for the others.
std::vector<int> PictureTableTrials(std::int32_t typ, const ResultPictureInput& input);
// The recorded seconds of those trials when they ended early (the fullest
// of them): the page shows them beside the set measuring time.
std::optional<double> PictureRecordedSeconds(std::int32_t typ, const ResultPictureInput& input);

// GenerateBackBufferForPrint: geometry, background, replay, zone shares and
// fact table on a canvas of geometry.BitmapSize().
ResultPictureFacts DrawResultPicture(
    Canvas& canvas, const ResultPictureGeometry& geometry, const ResultPictureInput& input);
// GenerateBackBufferForSitzTachoPrint: the tachometer picture (background
// and replay, no shares, no table) on a canvas of geometry.BitmapSize().
ResultPictureFacts DrawTachoPicture(
    Canvas& canvas, const ResultPictureGeometry& geometry, const ResultPictureInput& input);

} // namespace t6
