// The result pictures on the recording canvas: the shares (never below 0,
// adding up to 100), the quadrant counts with closed bounds, the fact
// table, the empty trial, the board diagram, the kinds without a curve and
// the tachometer figures of a replay under one second.
#include <gtest/gtest.h>

#include <QLocale>

#include "evaluation/print_report.h"
#include "evaluation/result_picture.h"
#include "evaluation_fixture.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

using namespace t6;
using namespace etest;

namespace {

PrintTrials Trials(int typ, const std::vector<QByteArray>& trials, int seconds = 3, int zoom = 4, int rateIndex = 4)
{
    std::vector<QByteArray> headers(trials.size(), etest::Header(seconds, zoom, rateIndex));
    StoredMeasurementResult r = ReadStoredMeasurement(typ, EncodeDatenBlob(trials), EncodeHeaderBlob(headers));
    EXPECT_TRUE(r.ok()) << r.Error.toStdString();
    return LoadPrintTrials(*r.Measurement);
}

LabelTables Labels()
{
    LabelTables l;
    l.TypeNames100
        = { "2D-Messung", "2D-Messung", "DSVG", "StavoKybernetikTest", "Stavolin 2-fach", "Stavolin 4-fach" };
    l.TypeNames120 = { "Dovrana XY", "Dovrana XtYt", "Dovrana 2fach" };
    l.TypeNames150
        = { "Sitzsystem XY", "Sitzsystem XtYt", "Sitzsystem seitlich", "Sitzsystem Kreise", "Sitztachometer" };
    for (int i = 0; i < 12; ++i)
        l.SensorNames[std::size_t(i)] = QStringLiteral("Sensor%1").arg(i + 1);
    return l;
}

struct Picture {
    ResultPictureGeometry g;
    ResultPictureFacts facts;
    std::vector<CanvasOp> ops;

    std::vector<QString> Texts() const
    {
        std::vector<QString> t;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Text)
                t.push_back(op.text);
        return t;
    }
    int Count(const QString& text) const
    {
        int n = 0;
        for (const QString& t : Texts())
            n += t == text ? 1 : 0;
        return n;
    }
    // The texts drawn with their cells inside the rectangle.
    std::vector<QString> TextsIn(const QRect& r) const
    {
        std::vector<QString> t;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Text && r.contains(op.rect.topLeft()))
                t.push_back(op.text);
        return t;
    }
    int CurveOps() const
    {
        int n = 0;
        for (const CanvasOp& op : ops)
            n += ((op.kind == CanvasOp::Line || op.kind == CanvasOp::Bezier) && op.pen == QColor(0, 0, 255)) ? 1 : 0;
        return n;
    }
};

Picture Draw(const PrintTrials& t, bool bezier = false, int ticks = 10)
{
    static const LabelTables labels = Labels();
    Picture p;
    p.g = ResultGeometry(t.Typ, kResultPictureWidth, kResultPictureHeight);
    RecordingCanvas c(p.g.BitmapSize().width(), p.g.BitmapSize().height());
    ResultPictureInput in;
    in.Measurement = &t;
    in.Base = BaseConfig();
    in.Bezier = bezier;
    in.TickSeconds = ticks;
    in.Labels = &labels;
    p.facts = DrawResultPicture(c, p.g, in);
    p.ops = c.Ops();
    return p;
}

} // namespace

TEST(ResultPicture, SharesNeverGoNegativeAndAddUpTo100)
{
    struct Case {
        std::array<std::int32_t, 4> counts;
        std::array<int, 4> shares;
    };
    for (const Case& c : { Case { { 1, 1, 4, 0 }, { 17, 17, 66, 0 } }, Case { { 0, 0, 0, 0 }, { 25, 25, 25, 25 } },
             Case { { 9, 0, 0, 0 }, { 100, 0, 0, 0 } }, Case { { 0, 0, 0, 3 }, { 0, 0, 0, 100 } } })
        EXPECT_EQ(ZoneShares(c.counts), c.shares);
    // Every combination of small counts.
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            for (int c = 0; c < 7; ++c)
                for (int d = 0; d < 7; ++d) {
                    const auto s = ZoneShares({ a, b, c, d });
                    EXPECT_EQ(s[0] + s[1] + s[2] + s[3], 100);
                    for (int v : s)
                        ASSERT_GE(v, 0) << a << b << c << d;
                }
}

TEST(ResultPicture, GeometryOfThePage3PictureAndTheTachometerPicture)
{
    const ResultPictureGeometry xy = ResultGeometry(100, 397, 403);
    EXPECT_EQ(xy.PlotWidth, 906); // round(301.5) = 302 (halves to even), times 3
    EXPECT_EQ(xy.PictureWidth, 1188);
    EXPECT_EQ(xy.PictureHeight, 1206);
    EXPECT_EQ(xy.PictureOffsetX, 141);
    EXPECT_EQ(xy.BitmapSize(), QSize(1189, 1207));
    const ResultPictureGeometry tc = ResultGeometry(151, 397, 403);
    EXPECT_EQ(tc.PlotWidth, 1188);
    EXPECT_EQ(tc.PictureOffsetX, 0);
    const ResultPictureGeometry tacho = TachoGeometry(200, 200);
    EXPECT_EQ(tacho.PlotWidth, 597);
    EXPECT_EQ(tacho.BitmapSize(), QSize(598, 598));
}

TEST(ResultPicture, OneQuadrantGives100PercentAndTheOriginCountsInAllFour)
{
    const Picture p = Draw(Trials(100, { etest::ConstantTrial(50, -3000, -3000) }));
    EXPECT_EQ(p.facts.QuadrantCounts[1], (std::array<std::int32_t, 4> { 50, 0, 0, 0 }));
    // The quadrant shares sit in the box under the plot, right of the table.
    const int top = p.g.PlotHeight + 10;
    const std::vector<QString> box = p.TextsIn(QRect(p.g.PictureWidth - p.g.PictureOffsetX - 400, top, 400, 300));
    EXPECT_EQ(std::count(box.begin(), box.end(), QString("100%")), 2); // a quadrant and a ring
    EXPECT_EQ(std::count(box.begin(), box.end(), QString("0%")), 3 + 3);
    // The top-left quadrant's share at the box's top-left corner (R - w + 1, h + 11).
    const int R = p.g.PictureWidth - p.g.PictureOffsetX,
              w = RoundEven((p.g.PictureHeight - p.g.PlotHeight - 20) * 1.338);
    bool topLeft = false;
    for (const CanvasOp& op : p.ops)
        topLeft = topLeft
            || (op.kind == CanvasOp::Text && op.text == "100%"
                && op.rect.topLeft() == QPoint(R - w + 1, p.g.PlotHeight + 11));
    EXPECT_TRUE(topLeft);

    const Picture origin = Draw(Trials(100, { etest::ConstantTrial(10, 0, 0) }));
    EXPECT_EQ(origin.facts.QuadrantCounts[1], (std::array<std::int32_t, 4> { 10, 10, 10, 10 }));
    EXPECT_EQ(origin.facts.RingCounts[1], (std::array<std::int32_t, 4> { 0, 0, 0, 10 }));
}

TEST(ResultPicture, FactTableOfASinglePlotTrial)
{
    const Picture p = Draw(Trials(150, { SwayTrial(900, 3) }, 3, 5));
    const std::vector<QString> t = p.Texts();
    for (const char* label : { "Zoom:", "Messdauer:", "Amplitude:", "Frequenz:", "Koordinationsfaktor:", "Punkte:" })
        EXPECT_EQ(p.Count(label), 1) << label;
    EXPECT_EQ(p.Count("Sitzsystem XY"), 1);
    EXPECT_EQ(p.Count("5"), 1);
    EXPECT_EQ(p.Count("3 sec"), 1);
    const TStat& st = p.facts.Stats[1];
    EXPECT_LT(st.Punkte.Punkte, 1000);
    EXPECT_EQ(p.Count(QString::number(st.Punkte.Punkte)), 1);
    EXPECT_EQ(p.Count(FormatDecimal(st.Frequenz, 1)) >= 1, true);
    EXPECT_GT(p.CurveOps(), 100);
}

// A trial that ended early shows its recorded length before the set one, in
// the value column of the table; a full trial and the two-plot kinds' full
// plot keep the set time alone. The page's words follow from the same trials.
TEST(ResultPicture, TrialEndedEarlyShowsItsRecordedLengthInTheTable)
{
    const QByteArray early = SwayTrial(900, 10).left(45 * int(kSampleBlockSize));
    const Picture one = Draw(Trials(150, { early }, 10));
    EXPECT_EQ(one.Count("4,5 von 10 sec"), 1);
    EXPECT_EQ(one.Count("10 sec"), 0);
    // The cell stays inside the picture's right edge.
    for (const CanvasOp& op : one.ops) {
        if (op.kind == CanvasOp::Text && op.text == "4,5 von 10 sec") {
            EXPECT_LE(op.rect.right(), one.g.PictureWidth - 10);
        }
    }
    EXPECT_EQ(Draw(Trials(150, { SwayTrial(900, 10) }, 10)).Count("10 sec"), 1);

    // Two plots: each column its own plot's length.
    const Picture two = Draw(Trials(122, { early, SwayTrial(900, 10, 1, 1) }, 10));
    EXPECT_EQ(two.Count("4,5 von 10"), 1);
    EXPECT_EQ(two.Count("10"), 1);

    const auto recorded = [](int typ, const PrintTrials& t) {
        ResultPictureInput in;
        in.Measurement = &t;
        return PictureRecordedSeconds(typ, in);
    };
    EXPECT_EQ(recorded(150, Trials(150, { early }, 10)), std::optional<double>(4.5));
    EXPECT_EQ(recorded(150, Trials(150, { SwayTrial(900, 10) }, 10)), std::nullopt);
    EXPECT_EQ(recorded(122, Trials(122, { early, early }, 10)), std::optional<double>(4.5));
    EXPECT_EQ(recorded(122, Trials(122, { early, SwayTrial(900, 10, 1, 1) }, 10)), std::nullopt);
}

// A trial without samples has no statistics: the table shows no score (not
// the reset statistics' 1000) and no amplitude, frequency or factor.
TEST(ResultPicture, EmptyTrialDrawsTheBackgroundQuarterSharesAndNoScore)
{
    const Picture p = Draw(Trials(101, { QByteArray() }));
    EXPECT_EQ(p.CurveOps(), 0);
    EXPECT_EQ(p.Count("25%"), 8); // four quadrants, four rings
    EXPECT_EQ(p.Count("1000"), 0);
    EXPECT_EQ(p.Count(FormatDecimal(0.0, 1)), 0);
    EXPECT_EQ(p.Count("-"), 4);
}

TEST(ResultPicture, LateralAndCirclesGetLabelsOnlyAndSplinesDrawEveryThirdSample)
{
    for (int typ : { 152, 153 }) {
        const Picture p = Draw(Trials(typ, { SwayTrial(900, 2) }));
        EXPECT_EQ(p.CurveOps(), 0) << typ;
        EXPECT_EQ(p.Count("Punkte:"), 1);
        EXPECT_EQ(p.Count("25%") + p.Count("0%"), 0) << typ; // no shares
    }
    // 10 samples with splines: segments at samples 3, 6 and 9.
    const Picture spline = Draw(Trials(100, { etest::ConstantTrial(10, 500, 500) }), true);
    EXPECT_EQ(spline.CurveOps(), 3);
}

TEST(ResultPicture, TimeCourseSpreadsTheTrialOverTheWidthAtItsOwnRate)
{
    // 2 s at 100 Hz (rate index 3): 200 samples over the plot width.
    const PrintTrials t = Trials(121, { etest::ConstantTrial(200, 400, -400) }, 2, 4, 3);
    EXPECT_EQ(t.RateHz, 100);
    const Picture p = Draw(t);
    int right = 0;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Line && op.pen == QColor(0, 0, 255))
            right = std::max(right, op.to.x());
    EXPECT_EQ(right, p.g.PlotWidth);
    // A header without a duration spreads the samples over the width as well.
    const Picture none = Draw(Trials(121, { etest::ConstantTrial(50, 400, -400) }, 0, 4, 4));
    int noneRight = 0;
    for (const CanvasOp& op : none.ops)
        if (op.kind == CanvasOp::Line && op.pen == QColor(0, 0, 255))
            noneRight = std::max(noneRight, op.to.x());
    EXPECT_EQ(noneRight, none.g.PlotWidth);
    // The second ticks follow the window's duration setting (4 s: 3 ticks on
    // each centre line), not the trial's 2 s.
    const Picture ticks = Draw(t, false, 4);
    int shortLines = 0;
    for (const CanvasOp& op : ticks.ops)
        shortLines += (op.kind == CanvasOp::Line && op.pen != QColor(0, 0, 255) && op.from.x() == op.to.x()
                          && std::abs(op.from.y() - op.to.y()) == 8)
            ? 1
            : 0;
    EXPECT_EQ(shortLines, 6);
}

TEST(ResultPicture, BoardDiagramWithoutTurnsReads50AndBoardPointsGuardTheirDivisor)
{
    const Picture p = Draw(Trials(122, { etest::ConstantTrial(30, 0, 0), etest::ConstantTrial(30, 100, 100, 1) }));
    EXPECT_EQ(p.facts.StatEventCount, 0);
    EXPECT_EQ(p.Count("50%"), 2);
    EXPECT_EQ(p.Count("Sensor11"), 1); // the trainer's plot names
    EXPECT_EQ(p.Count("Sensor12"), 1);
    EXPECT_EQ(BoardShare(0, 0), 50);
    EXPECT_EQ(BoardShare(3, 4), 75);
    EXPECT_EQ(BoardPoints(1, 1), 1000); // fewer than two turns: divided by 1
    EXPECT_EQ(BoardPoints(3, 4), 750);
}

TEST(ResultPicture, TachometerUnderOneSecondPrintsZeroRates)
{
    const PrintTrials t = Trials(154, { etest::ConstantTrial(20, 2000, -2000) }, 1, 9, 4); // 0.4 s at 50 Hz
    const ResultPictureGeometry g = TachoGeometry(200, 200);
    RecordingCanvas c(g.BitmapSize().width(), g.BitmapSize().height());
    ResultPictureInput in;
    in.Measurement = &t;
    in.Base = BaseConfig();
    const ResultPictureFacts f = DrawTachoPicture(c, g, in);
    EXPECT_EQ(f.SampleCounter, 20);
    const TachoPrintTexts texts = TachoPageTexts(f, 50);
    const QString zero = QStringLiteral("0,0"); // a German page: the decimal comma
    EXPECT_EQ(texts.Distances[0], zero + " m");
    EXPECT_EQ(texts.Distances[2], zero + " km");
    EXPECT_FALSE(texts.Results[0].contains("inf"));
    EXPECT_FALSE(texts.Results[1].contains("nan"));
    // No rate at all: no division either.
    EXPECT_EQ(TachoPageTexts(f, 0).Distances[1], zero + " m");
}
