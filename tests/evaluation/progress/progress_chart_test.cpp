// The progress chart and legend on the recording canvas: where the points
// of each series sit, which axes appear, and the switches.
#include <gtest/gtest.h>

#include <algorithm>

#include "evaluation/progress_chart.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"
#include "reports/canvas.h"

using namespace t6;

namespace {

// Builds a checked progress entry whose scores go into Stabilitaet from index 1 on, one per trial;
// a negative score stands for a trial without a value, and day keeps the entries of one test on
// distinct dates.
TMessHeader Entry(int typ, std::initializer_list<int> points, int pain = -1, int day = 1)
{
    TMessHeader e;
    e.Typ = typ;
    e.Checked = true;
    e.Schmerzen = pain;
    e.Datum = ToDelphiDateTime(QDateTime(QDate(2026, 3, day), QTime(9, 0)));
    int k = 1;
    for (int p : points) {
        e.Stabilitaet[std::size_t(k)] = p;
        // Every scored trial gets the coordination value 400, so the white coordination circles
        // land at YOf(400); a trial without a score gets -1 here as well, so it enters no
        // coordination mean either.
        e.Koordination[std::size_t(k)] = p < 0 ? -1 : 400;
        ++k;
    }
    // k starts at 1 and grows once per point, so three points give AnzKurven 3.
    e.AnzKurven = k - 1;
    return e;
}

struct Drawn {
    std::vector<CanvasOp> ops;
    bool ok = false;
    // Stays 0 if Draw finds no horizontal line starting at x 68.
    int y0 = 0; // the bottom grid line (value 0)

    // Centres of the rectangles or ellipses filled in a colour.
    std::vector<QPoint> Marks(CanvasOp::Kind kind, const QColor& brush) const
    {
        std::vector<QPoint> out;
        for (const CanvasOp& op : ops)
            if (op.kind == kind && op.brush == brush && op.brushStyle == BrushStyle::Solid)
                out.push_back(op.rect.center());
        return out;
    }
    bool HasText(const QString& t) const
    {
        return std::any_of(ops.begin(), ops.end(), [&](const CanvasOp& op) { return op.text == t; });
    }
    // Maps a score from 0 to 1000 linearly onto the range from y0 up to 20 px below the top. For
    // example, with y0 = 380, 500 gives 380 - 180 = 200 and 1000 gives 20.
    int YOf(int value) const { return y0 - RoundEven(double(y0 - 20) / 1000.0 * value); }
};

Drawn Draw(const std::vector<TMessHeader>& entries, int type, ProgressLegend legend = {}, int width = 800)
{
    RecordingCanvas c(width, 400);
    Drawn d;
    // ok is whatever PaintGrafik returns; the ops are read back even when it returns false, so a
    // refused selection can be checked for drawing nothing.
    d.ok = PaintGrafik(c, width, 1, 400, entries, type, legend);
    d.ops = c.Ops();
    for (const CanvasOp& op : d.ops)
        if (op.kind == CanvasOp::Line && op.from.x() == 68 && op.from.y() == op.to.y()) {
            d.y0 = op.from.y();
            break;
        }
    return d;
}

} // namespace

TEST(ProgressChart, PointsSpanThePlotAndMeansLeaveEmptyTrialsOut)
{
    // Two measurements: the points sit at both ends of the plot width.
    const Drawn d = Draw({ Entry(100, { 950, -1, 975 }, -1, 1), Entry(100, { 500 }, -1, 9) }, 100);
    ASSERT_TRUE(d.ok);
    const auto squares = d.Marks(CanvasOp::Rect, Qt::blue);
    ASSERT_EQ(squares.size(), 2u);
    // Reserved: 70 left, 70 coordination, 70 pain, 20 margin.
    EXPECT_EQ(squares[0].x(), 70);
    // The plot spans 800 - 230 = 570 px, so the last of two entries sits at 70 + 570 = 640.
    EXPECT_EQ(squares[1].x(), 70 + 800 - 230);
    // The empty middle trial is left out: (950 + 975) / 2 = 962 in integer division.
    EXPECT_EQ(squares[0].y(), d.YOf(962));
    EXPECT_EQ(squares[1].y(), d.YOf(500));
    EXPECT_TRUE(d.HasText("01.03.2026"));
    EXPECT_TRUE(d.HasText("Stabilität in %"));
    EXPECT_TRUE(d.HasText("Koordinationsfaktor"));
    // No pain value: no pain axis, yet its width stays reserved.
    EXPECT_FALSE(d.HasText("Schmerzen nach NRS"));
    const auto circles = d.Marks(CanvasOp::Ellipse, Qt::white);
    ASSERT_FALSE(circles.empty());
    EXPECT_EQ(circles.back().y(), d.YOf(400));
}

TEST(ProgressChart, EntriesWithoutScoreHaveNoPointAndTheLineBridgesThem)
{
    TMessHeader coordination;
    coordination.Typ = 200;
    coordination.Checked = true;
    // The type 200 entry and the entry whose only trial has no score produce no square, so two
    // squares remain.
    const Drawn d = Draw({ Entry(100, { 900 }), coordination, Entry(100, { -1 }), Entry(100, { 700 }) }, 100);
    ASSERT_TRUE(d.ok);
    const auto squares = d.Marks(CanvasOp::Rect, Qt::blue);
    ASSERT_EQ(squares.size(), 2u);
    int bridges = 0;
    for (const CanvasOp& op : d.ops)
        if (op.kind == CanvasOp::Line && op.pen == QColor(Qt::blue) && op.from == squares[0] && op.to == squares[1])
            ++bridges;
    // Exactly one blue line goes straight from the first square to the last, across the two
    // entries without a point.
    EXPECT_EQ(bridges, 1);
}

TEST(ProgressChart, SelectionOutsideTwoToTwentyDrawsNothing)
{
    std::vector<TMessHeader> many(21, Entry(100, { 800 }));
    for (const auto& entries : { std::vector<TMessHeader> { Entry(100, { 800 }) }, many }) {
        const Drawn d = Draw(entries, 100);
        EXPECT_FALSE(d.ok);
        EXPECT_TRUE(d.ops.empty());
    }
    // resize keeps the first 20 copies, the upper end of the accepted range.
    many.resize(20);
    EXPECT_TRUE(Draw(many, 100).ok);
}

TEST(ProgressChart, SwitchesWidenThePlotAndDropAxes)
{
    const std::vector<TMessHeader> entries { Entry(100, { 800 }, 4), Entry(100, { 900 }, -1), Entry(100, { 850 }, 6) };
    const Drawn all = Draw(entries, 100);
    EXPECT_TRUE(all.HasText("Schmerzen nach NRS"));
    // Horizontal red lines are left out of the count, so only sloping pain segments are counted
    // here.
    const auto pains = std::count_if(all.ops.begin(), all.ops.end(), [](const CanvasOp& op) {
        return op.kind == CanvasOp::Line && op.pen == QColor(Qt::red) && op.from.y() != op.to.y();
    });
    EXPECT_EQ(pains, 1); // one line joins the two pain values across the entry without one

    ProgressLegend legend;
    legend.CoordinationVisible = false;
    const Drawn noCoordination = Draw(entries, 100, legend);
    EXPECT_FALSE(noCoordination.HasText("Koordinationsfaktor"));
    // Without the coordination axis only 70 left, 70 pain and 20 margin are reserved: 800 - 160 =
    // 640 px, so the last point sits at x 710.
    EXPECT_EQ(noCoordination.Marks(CanvasOp::Rect, Qt::blue).back().x(), 70 + 800 - 160);
    EXPECT_TRUE(noCoordination.Marks(CanvasOp::Ellipse, Qt::white).empty());
}

TEST(ProgressChart, StanceTestsDrawLeftAndRight)
{
    const Drawn d = Draw({ Entry(103, { 0, 0, 0, 0, 500, 600, 700, 800, 900, 1000 }), Entry(102, { 640 }) }, 103);
    const auto left = d.Marks(CanvasOp::Rect, QColor(0, 128, 0));
    const auto right = d.Marks(CanvasOp::Ellipse, Qt::blue);
    ASSERT_EQ(left.size(), 1u); // the single trial has no left side
    // The left side is trials 6, 8 and 10: (600 + 800 + 1000) / 3 = 800.
    EXPECT_EQ(left[0].y(), d.YOf(800));
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.back().y(), d.YOf(640));
    // Kinds without score series: dates, grid and the left axis only.
    const Drawn other = Draw({ Entry(150, { 500 }), Entry(150, { 600 }) }, 150);
    EXPECT_TRUE(other.ok);
    EXPECT_TRUE(other.Marks(CanvasOp::Rect, Qt::blue).empty());
    EXPECT_FALSE(other.HasText("Koordinationsfaktor"));
}

TEST(ProgressLegendSwitches, BoxesToggleTheirSeries)
{
    ProgressLegend legend;
    legend.PainPresent = true;
    RecordingCanvas c(900, 60);
    PaintGrafik2(c, 900, 1, 60, 100, legend);
    // PaintGrafik2 fills in the box positions of the legend, which LegendHit then tests against.
    EXPECT_EQ(legend.Entries[0].Box, QPoint(180, 30));
    // A click 6 px right of the box point and 6 px above it still hits entry 0, while one 7 px to
    // the right misses.
    EXPECT_EQ(LegendHit(legend, QPoint(186, 24), 100), LegendSwitch::Entry0);
    EXPECT_EQ(LegendHit(legend, QPoint(187, 30), 100), LegendSwitch::None);
    EXPECT_EQ(LegendHit(legend, legend.CoordinationBox, 100), LegendSwitch::Coordination);
    // The third box only toggles pain while PainPresent is set, as the check after clearing it
    // shows.
    EXPECT_EQ(LegendHit(legend, legend.Entries[2].Box, 100), LegendSwitch::Pain);
    ToggleSeries(legend, LegendSwitch::Coordination);
    EXPECT_FALSE(legend.CoordinationVisible);
    legend.PainPresent = false;
    EXPECT_EQ(LegendHit(legend, legend.Entries[2].Box, 100), LegendSwitch::None);
    legend.ShowAll();
    EXPECT_TRUE(legend.CoordinationVisible);

    ProgressLegend stance;
    RecordingCanvas s(900, 60);
    PaintGrafik2(s, 900, 1, 60, 103, stance);
    const auto texts = s.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Einbeinstand links (Mittelwert)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Einbeinstand rechts (Mittelwert)"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Schmerzen"), texts.end());
    EXPECT_EQ(LegendHit(stance, stance.Entries[1].Box, 103), LegendSwitch::Entry1);
    // The same box answers differently for another type, so a hit depends on the type that is
    // passed as well as on the point.
    EXPECT_EQ(LegendHit(stance, stance.Entries[1].Box, 100), LegendSwitch::None);
}
