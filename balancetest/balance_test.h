#pragma once
// The balance test without widgets: six one-leg trials alternating right
// (trials 1, 3, 5) and left (2, 4, 6), the scores per leg, the trial each
// plot shows, the "Fehler" latch (discard of the running trial or undo of
// the last finished one), the end of the test, and the geometry rules of the
// plots (sample position, autostart zone) and of the results strip (marks,
// scores in bold, tile hits).
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

#include "core/records/acquisition_state.h"

namespace t6::balance {

constexpr int kTrials = 6;
constexpr int kTrialsPerLeg = 3;
constexpr int kTrialSeconds = 10;
constexpr int kZoom = 4;
constexpr int kStreamSlots = 11; // slot 0 the live trial, 1..6 the trials of the test
constexpr std::int32_t kMeasurementType = 103;

enum class Side { Right = 1, Left = 2 };

inline Side SideOfTrial(int trial)
{
    return trial % 2 != 0 ? Side::Right : Side::Left;
}

// The stability percentage shown for a score: score div 10 (475 -> 47).
inline int StabilityPercent(int score)
{
    return score / 10;
}

// What the end of a trial decided.
enum class TrialEnd {
    Discarded, // "Fehler" (or a data time-out) during the trial: not counted
    Next, // scored; TrialIndex moved to the next trial
    Finished, // the sixth trial: the test is over
};

// What a "Fehler" press asks for.
enum class FehlerAction {
    Ignored, // the latch is set (one action between two Starts)
    DiscardRunning, // the window stops the running trial, which is then discarded
    Undone, // the last finished trial of the leg was taken back
};

class BalanceTest {
public:
    explicit BalanceTest(AcquisitionState& state)
        : st_(state)
    {
    }

    std::array<int, kTrialsPerLeg + 1> RightScores {}; // [1..3]
    std::array<int, kTrialsPerLeg + 1> LeftScores {}; // [1..3]
    int RightTrialCount = 0;
    int LeftTrialCount = 0;
    int RightSelection = 0;
    int LeftSelection = 0;
    bool ErrorLatch = true;
    bool TestFinished = false;

    int TrialIndex() const { return st_.TrialIndex; }
    Side RunningSide() const { return SideOfTrial(st_.TrialIndex); }

    // Creation of the window: trial 1 next.
    void Create() { st_.TrialIndex = 1; }
    // FormShow: a new test (selections stay).
    void Reset();
    // "Neu": a new test with nothing selected.
    void Neu();
    // Start of the trial TrialIndex: the latch opens, the running side's plot
    // shows the new trial.
    void BeginTrial();
    // A trial's end. ErrorLatch set: discarded (the selection goes back);
    // otherwise the score is that of the stored blocks.
    TrialEnd EndTrial(int score);
    // "Fehler" of a leg; `running` is whether a trial records.
    FehlerAction Fehler(Side leg, bool running);
    // "Stop" in test mode: the test ends with the trials done.
    void StopTest() { TestFinished = true; }

    // Results strip: tiles 1..6.
    int CheckedTiles() const { return TestFinished ? st_.TrialIndex : st_.TrialIndex - 1; }
    bool ScoreShown(int trial) const;
    int ScoreOfTrial(int trial) const; // 0 outside 1..6
    bool ScoreBold(int trial) const;
    bool Selectable(int trial) const
    {
        return trial >= 1 && trial <= kTrials && (trial < st_.TrialIndex || TestFinished);
    }
    bool Selected(int trial) const;
    // A click on a selectable tile; false (nothing changed) otherwise.
    bool SelectTile(int trial);

    // The plot captions: the stability of the selected trial (empty when none
    // is shown) and the title.
    QString StabilityText(Side side) const;
    QString TitleText(Side side) const;
    // The slot the plot of a side replays (0: none).
    int SelectedSlot(Side side) const;

private:
    AcquisitionState& st_;
};

// The format "%s: %d%%" of the plot captions with "Stabilität".
QString StabilityCaption(int score);

// ---- Plot geometry ----------------------------------------------------------

// Pixel offset of a sample from the plot centre: half the plot width stands
// for 4/3 of the zoom value in g.
struct PlotOffset {
    int px = 0;
    int py = 0;
};
PlotOffset SampleOffset(int x, int y, int w, int h, int zoom = kZoom);
// The sample left the autostart zone (threshold percent of three quarters
// of the half plot, on either axis).
bool LeavesAutostartZone(const PlotOffset& p, int w, int h, int thresholdPercent);

// ---- Results strip ------------------------------------------------------------

struct StripGeometry {
    int h = 0; // strip height
    int e() const { return h - 21; }
    int step() const { return h - 8; }
    int x0(int tile) const { return (tile - 1) * step(); }
    QRect tileRect(int tile) const { return QRect(QPoint(x0(tile) + 2, 2), QPoint(x0(tile) + e() - 2, e() - 2)); }
    // The tile under (x, y), 0 when none.
    int TileAt(int x, int y) const;
};

} // namespace t6::balance
