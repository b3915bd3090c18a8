// The test result page's picture through the recording canvas: layouts A
// to D, their texts and positions, the means with practice trials, empty
// trials and empty sides.
#include <gtest/gtest.h>

#include "evaluation/result_page.h"
#include "evaluation_fixture.h"
#include "platform/common/rounding.h"
#include "reports/canvas.h"

using namespace t6;
using namespace etest;

namespace {

// Holds what one Draw produced. Text returns the first text operation with exactly that string, or
// nullptr if there is none, and Count counts all such operations.
struct Drawn {
    ResultScores scores;
    std::vector<CanvasOp> ops;
    int W = 0, H = 0;

    const CanvasOp* Text(const QString& t) const
    {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Text && op.text == t)
                return &op;
        return nullptr;
    }
    int Count(const QString& t) const
    {
        int n = 0;
        for (const CanvasOp& op : ops)
            n += (op.kind == CanvasOp::Text && op.text == t) ? 1 : 0;
        return n;
    }
};

// The error count defaults to 2, which the layout-A test expects as "Fehler: 2".
LoadedMeasurement Load(int typ, const std::vector<QByteArray>& trials, int fehler = 2)
{
    EvaluationRow row;
    row.Counter = 1;
    row.Typ = typ;
    row.Fehler = fehler;
    const auto blobs = Blobs(trials);
    row.Daten = blobs.first;
    row.Header = blobs.second;
    return LoadMeasurement(row, std::nullopt, BaseConfig());
}

Drawn Draw(const LoadedMeasurement& m)
{
    // Type 100 draws at ResultBitmapSize(381, 384), which is 1144×1153. Every other type uses
    // (381, 364), which is 1144×1093.
    const QSize size = m.StatisticsType == 100 ? ResultBitmapSize(381, 384) : ResultBitmapSize(381, 364);
    RecordingCanvas c(size.width(), size.height());
    ResultPageInput in;
    in.Measurement = &m;
    in.Settings = EvaluationReplaySettings(m, BaseConfig());
    Drawn d;
    d.scores = GenerateBackGrounds(c, in);
    d.ops = c.Ops();
    d.W = size.width();
    d.H = size.height();
    return d;
}

// Amplitudes rise by 350 from 800: n = 3 gives 800, 1150 and 1500.
std::vector<double> Amplitudes(int n)
{
    std::vector<double> a;
    for (int i = 0; i < n; ++i)
        a.push_back(800 + 350 * i);
    return a;
}

std::vector<QByteArray> TrialsOf(const std::vector<double>& a)
{
    std::vector<QByteArray> out;
    // A negative amplitude stands for an empty trial and becomes an empty QByteArray. Otherwise
    // the trial index is passed to SwayTrial.
    for (std::size_t i = 0; i < a.size(); ++i)
        out.push_back(a[i] < 0 ? QByteArray() : SwayTrial(a[i], 2, int(i)));
    return out;
}

QString MeanLine(const char* caption, int percent)
{
    // For example, ("Mittelwert", 57) gives "Mittelwert: 57% Stabilität".
    return QStringLiteral("%1: %2% Stabilität").arg(QLatin1String(caption)).arg(percent);
}

} // namespace

TEST(ResultPage, BitmapSizes)
{
    EXPECT_EQ(ResultBitmapSize(381, 384), QSize(1144, 1153));
    EXPECT_EQ(ResultBitmapSize(381, 364), QSize(1144, 1093));
}

TEST(ResultPage, LayoutAOneAndThreeTrials)
{
    const LoadedMeasurement one = Load(100, TrialsOf({ 1500 }));
    Drawn d = Draw(one);
    ASSERT_TRUE(d.Text("Messdurchgang 1"));
    // Points are tenths of a percent, rounded half to even: 873 points print as 87%.
    const QString score = QStringLiteral("%1% Stabilität").arg(RoundEven(one.Points[1] / 10.0));
    ASSERT_TRUE(d.Text(score));
    // The single score is right-aligned, 10 pixels from the right edge.
    EXPECT_EQ(d.Text(score)->rect.left(), d.W - d.Text(score)->rect.width() - 10);
    for (const CanvasOp& op : d.ops)
        EXPECT_FALSE(op.text.startsWith("Mittelwert")) << "no mean line for one trial";
    EXPECT_EQ(d.scores.Points[1], one.Points[1]);

    const LoadedMeasurement three = Load(100, TrialsOf({ 1200, 2000, 3000 }));
    d = Draw(three);
    const int mean = RoundEven((three.Points[1] + three.Points[2] + three.Points[3]) / 3.0 / 10.0);
    const CanvasOp* m = d.Text(MeanLine("Mittelwert", mean));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rect.left(), 30);
    // The mean line is centred 25 pixels above the bottom, in the middle of the 50-pixel band.
    EXPECT_EQ(m->rect.top(), d.H - m->rect.height() / 2 - 25);
    const CanvasOp* e = d.Text("Fehler: 2");
    ASSERT_TRUE(e);
    // The error count starts 90 pixels to the right of the mean line's width.
    EXPECT_EQ(e->rect.left(), m->rect.width() + 90);
    // The bottom band is 50 pixels high.
    bool band = false;
    for (const CanvasOp& op : d.ops)
        band |= op.kind == CanvasOp::Rect && op.rect.top() == d.H - 50 && op.rect.left() == 0;
    EXPECT_TRUE(band);
}

TEST(ResultPage, EmptyTrialPrintsNoScoreAndCountsInNoMean)
{
    const LoadedMeasurement m = Load(100, TrialsOf({ 1200, -1, 3000 }));
    const Drawn d = Draw(m);
    EXPECT_EQ(d.scores.Points[2], -1);
    EXPECT_FALSE(d.Text("100% Stabilität"));
    // The empty trial prints a dash in place of its score.
    EXPECT_TRUE(d.Text("-"));
    // The mean divides by 2, not 3, because the empty trial is skipped.
    const int mean = RoundEven((m.Points[1] + m.Points[3]) / 2.0 / 10.0);
    EXPECT_EQ(d.scores.Mean, mean);
    EXPECT_TRUE(d.Text(MeanLine("Mittelwert", mean)));
    TrialSelection s;
    s.Reset();
    EXPECT_EQ(ComputeMeans(m, s).Overall, mean); // the window shows the same number
}

TEST(ResultPage, LayoutsBAndC)
{
    for (int n : { 5, 10 }) {
        const LoadedMeasurement m = Load(100, TrialsOf(Amplitudes(n)));
        const Drawn d = Draw(m);
        for (int k = 1; k <= n; ++k) {
            const CanvasOp* num = d.Text(QString::number(k));
            ASSERT_TRUE(num) << n << " " << k;
            // In layouts B and C, each trial number is centred on x 15.
            EXPECT_EQ(num->rect.left(), 15 - num->rect.width() / 2);
            EXPECT_TRUE(d.Text(QStringLiteral("%1%").arg(RoundEven(m.Points[std::size_t(k)] / 10.0))));
        }
        EXPECT_TRUE(d.Text("X-Achse"));
        const CanvasOp* y = d.Text("Y-Achse");
        ASSERT_TRUE(y);
        EXPECT_EQ(y->rect.left(), (d.W - 90) / 2 + 40);
        EXPECT_EQ(y->font.color, QColor(192, 192, 192));
        ASSERT_TRUE(d.scores.Mean);
        const CanvasOp* mean = d.Text(MeanLine("Mittelwert", *d.scores.Mean));
        ASSERT_TRUE(mean);
        // With 5 or 10 trials, the mean line sits 35 pixels above the bottom instead of 25.
        EXPECT_EQ(mean->rect.top(), d.H - mean->rect.height() / 2 - 35);
    }
    // Eleven trials: six rows, the last holding trial 11 on the left only.
    const LoadedMeasurement m = Load(100, TrialsOf(Amplitudes(11)));
    const Drawn d = Draw(m);
    const CanvasOp* eleven = d.Text("11");
    ASSERT_TRUE(eleven);
    EXPECT_EQ(eleven->rect.left(), 15 - eleven->rect.width() / 2);
    const CanvasOp* ten = d.Text("10");
    ASSERT_TRUE(ten);
    // Trial 10 is in the right column, whose numbers are centred on half the width plus 15.
    EXPECT_EQ(ten->rect.left(), d.W / 2 - ten->rect.width() / 2 + 15);
    EXPECT_FALSE(d.Text("12"));
    EXPECT_EQ(d.Count("X-Achse"), 2);
    // The six rows are drawn as two panels, each with its own axis caption and "Stabilität"
    // heading.
    EXPECT_EQ(d.Count("Stabilität"), 2);
}

TEST(ResultPage, LayoutDCyberneticsTestMeans)
{
    // Odd trials are the right side and even trials the left. With more than six trials, only
    // trials from 5 on enter the means, and four white bars about 30 pixels high are expected;
    // with exactly six, none are.
    struct Case {
        int n;
        std::vector<int> right, left, all;
        int whiteBars;
    } cases[] = {
        { 6, { 1, 3, 5 }, { 2, 4, 6 }, { 1, 2, 3, 4, 5, 6 }, 0 },
        { 10, { 5, 7, 9 }, { 6, 8, 10 }, { 5, 6, 7, 8, 9, 10 }, 4 },
        { 7, { 5, 7 }, { 6 }, { 5, 6, 7 }, 4 },
    };
    for (const Case& c : cases) {
        const LoadedMeasurement m = Load(103, TrialsOf(Amplitudes(c.n)));
        const Drawn d = Draw(m);
        const auto mean = [&](const std::vector<int>& ks) {
            double sum = 0;
            for (int k : ks)
                sum += m.Points[std::size_t(k)];
            // For example, n = 7 averages trials 5 and 7 for the right side and trial 6 alone for
            // the left.
            return RoundEven(sum / ks.size() / 10.0);
        };
        EXPECT_EQ(d.scores.Right, mean(c.right)) << c.n;
        EXPECT_EQ(d.scores.Left, mean(c.left)) << c.n;
        EXPECT_EQ(d.scores.Mean, mean(c.all)) << c.n;
        // The window's side means are the same numbers.
        TrialSelection s;
        s.Reset();
        const EvaluationMeans w = ComputeMeans(m, s);
        EXPECT_EQ(w.Right, d.scores.Right);
        EXPECT_EQ(w.Left, d.scores.Left);
        EXPECT_EQ(w.Overall, d.scores.Mean);
        const CanvasOp* overall = d.Text(MeanLine("Mittelwert gesamt", *d.scores.Mean));
        ASSERT_TRUE(overall) << c.n;
        // The overall mean is centred horizontally, 63 pixels above the bottom.
        EXPECT_EQ(overall->rect.top(), d.H - 63);
        EXPECT_EQ(overall->rect.left(), d.W / 2 - overall->rect.width() / 2);
        int white = 0;
        for (const CanvasOp& op : d.ops)
            white += op.kind == CanvasOp::Rect && op.brush == QColor(Qt::white) && op.brushStyle == BrushStyle::Solid
                && std::abs(op.rect.height() - 30) <= 1;
        EXPECT_EQ(white, c.whiteBars) << c.n;
        // Trial 1 sits on the right: its number at half + 15.
        const CanvasOp* one = d.Text("1");
        ASSERT_TRUE(one);
        EXPECT_EQ(one->rect.left(), d.W / 2 - one->rect.width() / 2 + 15);
        EXPECT_TRUE(d.Text("X-Achse (m-l)"));
    }
    // One trial: no left side; the page prints a dash, nothing divides by 0.
    const Drawn one = Draw(Load(103, TrialsOf({ 1500 })));
    EXPECT_FALSE(one.scores.Left);
    EXPECT_TRUE(one.Text("Mittelwert: -"));
}

TEST(ResultPage, OtherKindsAndNoTrialsLeaveThePictureEmpty)
{
    // Type 150 and a measurement without trials both produce no drawing operations at all.
    EXPECT_TRUE(Draw(Load(150, TrialsOf({ 1500 }))).ops.empty());
    EXPECT_TRUE(Draw(Load(100, {})).ops.empty());
    LoadedMeasurement zero = Load(100, TrialsOf({ 1500 }));
    // With no duration the heading is still drawn, but no blue curve is.
    zero.Duration = 0; // a trial of no duration: no curve, no crash
    const Drawn d = Draw(zero);
    EXPECT_TRUE(d.Text("Messdurchgang 1"));
    for (const CanvasOp& op : d.ops)
        EXPECT_FALSE(op.kind == CanvasOp::Line && op.pen == QColor(0, 0, 255)) << "no curve without a duration";
}
