#pragma once
// The evaluation's pictures on a report canvas: a thumbnail per trial and
// the large target chart (X against Y) or time chart (X and Y against
// time) of the selected trials. Every picture replays its trials from the
// stored blocks through ReplayStoredTrial; nothing is cached.
#include <QImage>

#include <array>

#include "evaluation/evaluation_model.h"
#include "reports/canvas.h"

namespace t6 {

class PictureList;

// The background pictures by zoom class (0, 1, 2).
struct ChartPictures {
    std::array<QImage, 3> Target; // pictures 69, 65, 67
    std::array<QImage, 3> Strips; // pictures 63, 59, 61
};
ChartPictures LoadChartPictures(const PictureList* pictures);

struct ChartContext {
    const LoadedMeasurement* Measurement = nullptr;
    TrialReplaySettings Settings; // ChartReplaySettings of the measurement
    bool Bezier = false; // the settings flag "splines"
    ChartPictures Pictures;
};

// The replay settings of the pictures: those of the scores without the
// statistics, which a drawing does not read (the scores come from the load,
// the corner shares from the replay's quadrant counts).
TrialReplaySettings ChartReplaySettings(const LoadedMeasurement& m, const PipelineConfig& base, int firstBlock = 0);

// Replays trial k and draws its path into a target picture of
// (lastX + 1) x (lastY + 1) pixels; returns the replay (score in
// State.Stats[0], quadrant counts).
TrialReplay ReplayTargetInto(Canvas& canvas, const ChartContext& ctx, int k, int lastX, int lastY);
// The same as X and Y strips over the trial's duration.
TrialReplay ReplayTimeInto(Canvas& canvas, const ChartContext& ctx, int k, int lastX, int lastY);

// Thumbnail k on a canvas of the thumbnail's size.
void PaintThumbnail(Canvas& canvas, const ChartContext& ctx, int k, bool timeTab, const TrialSelection& selection);

// The large chart; the target chart returns the corner shares it printed.
std::array<int, 4> PaintTargetChart(Canvas& canvas, const ChartContext& ctx, const TrialSelection& selection);
void PaintTimeChart(Canvas& canvas, const ChartContext& ctx, const TrialSelection& selection);

} // namespace t6
