// The evaluation's logic: trials scored by the one replay, the selection
// rules, the means with empty trials and empty sides, the thumbnail
// layout, the facts and the chart numbers.
#include <gtest/gtest.h>

#include "core/acquisition/pipeline.h"
#include "core/records/label_tables.h"
#include "evaluation/evaluation_charts.h"
#include "evaluation/evaluation_model.h"
#include "evaluation_fixture.h"
#include "platform/common/rounding.h"
#include "reports/canvas.h"

#include <set>

using namespace t6;
using namespace etest;

namespace {

LoadedMeasurement Load(int typ, const std::vector<QByteArray>& trials, int seconds = 3, int zoom = 4)
{
    EvaluationRow row;
    row.Counter = 1;
    row.Typ = typ;
    const auto blobs = Blobs(trials, seconds, zoom);
    row.Daten = blobs.first;
    row.Header = blobs.second;
    // No device and the base settings: only the blobs decide the trials and their scores.
    return LoadMeasurement(row, std::nullopt, BaseConfig());
}

// A measurement with the given scores (-1: a trial without data).
LoadedMeasurement WithPoints(int typ, std::initializer_list<int> points)
{
    LoadedMeasurement m;
    m.Row.Counter = 1;
    m.StatisticsType = typ;
    // Index 0 is never used; trial k's score sits at Points[k], and -1 marks a trial without a
    // score.
    m.Points.fill(-1);
    int k = 1;
    for (int p : points) {
        // Forty zero bytes give the trial data and -1 gives it none; the means tests look only at
        // Points.
        m.Trials.push_back(StoredTrial { p < 0 ? QByteArray() : QByteArray(40, '\0'), {}, {} });
        m.Points[std::size_t(k++)] = p;
    }
    return m;
}

} // namespace

TEST(EvaluationLoad, ScoresAreThoseOfTheLiveRescoringOfTheStoredBlocks)
{
    // The XY window keeps the score of ReplayBlocks over the stored blocks
    // (its rescoring from the live slot): the evaluation gives the same.
    const std::vector<QByteArray> trials = Trials({ 600, 1500, 2500, 3500, 5000 });
    const LoadedMeasurement m = Load(100, trials);
    ASSERT_EQ(m.TrialCount(), 5);
    ASSERT_FALSE(m.Damaged);
    std::set<int> distinct;
    // Trial k is at trials[k - 1] but at Points[k] and Frequency[k].
    for (int k = 1; k <= 5; ++k) {
        PipelineConfig cfg = BaseConfig();
        cfg.StatisticsType = 100;
        cfg.Zoom = 4;
        cfg.SampleRateHz = 50;
        // The replay uses the settings the stored header implies (zoom 4, rate index 4 as 50 Hz,
        // channel mask 1, default axis config) so both sides score the same blocks the same way.
        cfg.SensorMap[0] = WindowDefaultAxisConfig();
        ReplayOptions o;
        o.ChannelMask = 1;
        const PipelineState kept = ReplayBlocks(cfg, trials[std::size_t(k - 1)], o);
        EXPECT_EQ(m.Points[std::size_t(k)], kept.Stats[0].Punkte.Punkte) << "trial " << k;
        EXPECT_DOUBLE_EQ(m.Frequency[std::size_t(k)], kept.Stats[0].Frequenz);
        distinct.insert(m.Points[std::size_t(k)]);
    }
    // Guards against a fixture in which every amplitude scores the same and the comparison proves
    // nothing.
    EXPECT_GE(distinct.size(), 3u) << "the fixture should give different scores";
    // Evaluating twice gives the same numbers.
    EXPECT_EQ(Load(100, trials).Points, m.Points);
}

TEST(EvaluationLoad, TypeXtYtIsEvaluatedAsXYAndAnEmptyTrialHasNoScore)
{
    const LoadedMeasurement m = Load(101, Trials({ 1500, -1, 2500 }));
    // Type 101 is loaded as type 100, and its scores below are identical to those of the same
    // trials loaded as 100.
    EXPECT_EQ(m.StatisticsType, 100);
    EXPECT_EQ(m.Points[2], -1);
    // The empty trial 2 gets -1 for both score and frequency.
    EXPECT_EQ(m.Frequency[2], -1.0);
    EXPECT_GE(m.Points[1], 0);
    const LoadedMeasurement xy = Load(100, Trials({ 1500, -1, 2500 }));
    EXPECT_EQ(m.Points, xy.Points);
}

TEST(EvaluationLoad, DamagedRecordsKeepTheRowAndReplayNothing)
{
    const QByteArray trial = SwayTrial(1000, 1);
    const auto headerWith = [](int zoom, int rate) {
        QByteArray h = Header(1, 4, 4);
        // Bytes 33 and 34 of the encoded header are the ones the zoom and rate cases change.
        h[33] = char(zoom);
        h[34] = char(rate);
        return h;
    };
    QByteArray lengthPastEnd = EncodeDatenBlob({ trial });
    // Cutting 40 bytes from the end leaves less data than the trial's stored length.
    lengthPastEnd.chop(40);
    struct Case {
        const char* name;
        QByteArray daten, header;
    } cases[] = {
        { "N above 20", QByteArray::fromHex("15000000"), QByteArray() },
        { "N negative", QByteArray::fromHex("ffffffff"), QByteArray() },
        { "length past the end", lengthPastEnd, EncodeHeaderBlob({ Header(1) }) },
        { "short header", EncodeDatenBlob({ trial }), EncodeHeaderBlob({ Header(1).left(20) }) },
        { "zoom 0", EncodeDatenBlob({ trial }), EncodeHeaderBlob({ headerWith(0, 4) }) },
        { "zoom 11", EncodeDatenBlob({ trial }), EncodeHeaderBlob({ headerWith(11, 4) }) },
        { "rate 5", EncodeDatenBlob({ trial }), EncodeHeaderBlob({ headerWith(4, 5) }) },
        { "short count", QByteArray::fromHex("0100"), QByteArray() },
    };
    for (const Case& c : cases) {
        EvaluationRow row;
        row.Counter = 7;
        row.Typ = 100;
        // The row's own FEHLER must survive the damage; only the blob-derived parts are dropped.
        row.Fehler = 2;
        row.Daten = c.daten;
        row.Header = c.header;
        const LoadedMeasurement m = LoadMeasurement(row, std::nullopt, BaseConfig());
        EXPECT_TRUE(m.Damaged) << c.name;
        EXPECT_FALSE(m.DamageText.isEmpty()) << c.name;
        EXPECT_EQ(m.TrialCount(), 0) << c.name;
        EXPECT_EQ(m.Row.Fehler, 2) << c.name;
        const TrialSelection sel;
        const EvaluationMeans means = ComputeMeans(m, sel);
        // A damaged record has no trials, so the overall mean is empty and prints as a dash.
        EXPECT_FALSE(means.Overall) << c.name;
        EXPECT_EQ(PercentText(means.Overall), "-");
    }
    // N = 0 is a valid record without trials: nothing to divide by.
    EvaluationRow none;
    none.Counter = 8;
    none.Typ = 100;
    // Four zero bytes make a count of 0: valid, not damaged, and with no mean.
    none.Daten = QByteArray::fromHex("00000000");
    const LoadedMeasurement m0 = LoadMeasurement(none, std::nullopt, BaseConfig());
    EXPECT_FALSE(m0.Damaged);
    EXPECT_EQ(m0.TrialCount(), 0);
    EXPECT_FALSE(ComputeMeans(m0, TrialSelection()).Overall);
}

TEST(EvaluationSelection, PlainAndShiftClicks)
{
    TrialSelection s;
    s.Reset();
    // Reset leaves one trial selected, so Shift-adding 3 and 5 brings the count to three.
    s.Click(3, true, 5);
    s.Click(5, true, 5);
    EXPECT_EQ(s.Count(5), 3);
    s.Click(2, false, 5); // a plain click: the clicked one alone
    EXPECT_EQ(s.Count(5), 1);
    EXPECT_TRUE(s.Selected[2]);
    s.Click(2, true, 5); // Shift on the only selected trial keeps it
    EXPECT_TRUE(s.Selected[2]);
    EXPECT_EQ(s.Count(5), 1);
    s.Click(4, true, 5);
    s.Click(2, true, 5); // Shift removes a selected one
    EXPECT_FALSE(s.Selected[2]);
    EXPECT_TRUE(s.Selected[4]);
    // SelectedTrial follows the last click even when that click deselected the trial.
    EXPECT_EQ(s.SelectedTrial, 2);
}

TEST(EvaluationSelection, TrialLineNamesTheTrialStillSelected)
{
    LoadedMeasurement m = WithPoints(100, { 800, 650, 900 });
    TrialSelection s;
    s.Reset();
    s.Click(3, true, 3);
    // With trials 1 and 3 selected the line names no trial and shows no score.
    EXPECT_EQ(MakeTrialLine(m, s).Trial, "Mehrere Messdurchgänge ausgewählt");
    EXPECT_EQ(MakeTrialLine(m, s).Score, "");
    s.Click(3, true, 3); // deselects 3: trial 1 is the one left
    EXPECT_EQ(MakeTrialLine(m, s).Trial, "Teilmessung 1");
    // 800 points show as 80 %: the percent is the score divided by ten.
    EXPECT_EQ(MakeTrialLine(m, s).Score, "| Stabilität: 80%");
    // A selected trial without data.
    m = WithPoints(100, { 800, -1 });
    s.Click(2, false, 2);
    EXPECT_EQ(MakeTrialLine(m, s).Trial, "Teilmessung 2");
    // A selected trial without data shows "ungültig" instead of a percent.
    EXPECT_EQ(MakeTrialLine(m, s).Score, "| ungültig");
}

TEST(EvaluationMeans, EmptyTrialsPracticeTrialsAndSides)
{
    // Trials 800, empty, 900: 85 %, not (800 + 1000 + 900) / 3.
    LoadedMeasurement m = WithPoints(100, { 800, -1, 900 });
    TrialSelection s;
    s.Reset();
    s.Click(2, true, 3);
    s.Click(3, true, 3);
    EvaluationMeans e = ComputeMeans(m, s);
    // The empty trial is left out of both sum and count: (800 + 900) / 2 = 850, shown as 85.
    EXPECT_EQ(e.Overall, 85);
    EXPECT_EQ(e.Selected, 85);
    // Halves to even: 865 -> 86, 875 -> 88.
    EXPECT_EQ(MeanPercent(865, 1), 86);
    EXPECT_EQ(MeanPercent(875, 1), 88);

    // Cybernetics test of 10: trials 1..4 are practice.
    m = WithPoints(103, { 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000 });
    s.Reset();
    s.Click(2, false, 10);
    e = ComputeMeans(m, s);
    // (500 + 600 + ... + 1000) / 6 = 750, shown as 75; practice trials 1 to 4 are left out.
    EXPECT_EQ(e.Overall, 75); // 5..10
    // Odd trials count for the right side: (500 + 700 + 900) / 3 = 700; even trials make up the
    // left: 2400 / 3 = 800.
    EXPECT_EQ(e.Right, 70); // 5, 7, 9
    EXPECT_EQ(e.Left, 80); // 6, 8, 10
    EXPECT_EQ(e.Selected, 20); // a practice trial selected alone counts in the selection
    // Six trials: no practice trials.
    m = WithPoints(103, { 100, 200, 300, 400, 500, 600 });
    // Trial 2 stays selected from the plain click above. All six trials count: 2100 / 6 = 350, and
    // right (100 + 300 + 500) / 3 = 300.
    e = ComputeMeans(m, s);
    EXPECT_EQ(e.Overall, 35);
    EXPECT_EQ(e.Right, 30);
    // One trial: no left side at all; a dash, not 0 %.
    m = WithPoints(103, { 700 });
    e = ComputeMeans(m, s);
    EXPECT_EQ(e.Right, 70);
    // With one trial there is no even trial, so Left is empty rather than zero.
    EXPECT_FALSE(e.Left);
    EXPECT_EQ(PercentText(e.Left), "-");
}

TEST(EvaluationLayout, ThumbnailColumns)
{
    ThumbnailLayout l = LayoutThumbnails(103, 20);
    EXPECT_TRUE(l.RightColumn);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(l.Heights[std::size_t(k % 2 ? k + 20 : k)], 67) << k;
    // Slot 1 is empty because trial 1 sits in slot 21.
    EXPECT_EQ(l.Heights[1], 0);
    EXPECT_EQ(l.LeftSpacer, 41);
    EXPECT_EQ(l.RightSpacer, 41);
    l = LayoutThumbnails(103, 5);
    EXPECT_EQ(l.RightSpacer, 41);
    EXPECT_EQ(l.LeftSpacer, 0);
    l = LayoutThumbnails(100, 4);
    EXPECT_FALSE(l.RightColumn);
    // A type 100 layout fills slots 1 to 4 for four trials and leaves slot 5 at height 0.
    EXPECT_EQ(l.Heights[4], 67);
    EXPECT_EQ(l.Heights[5], 0);
    l = LayoutThumbnails(100, 1);
    EXPECT_FALSE(l.LeftColumn);
    // A single trial shows neither a thumbnail column nor a trial line.
    EXPECT_FALSE(l.TrialLine);
}

TEST(EvaluationFacts, RowsByKind)
{
    LabelTables labels;
    labels.ZoomNames = { "niedrig", "mittel", "hoch" };
    labels.LatchNames = { "a", "b", "c" };
    LoadedMeasurement m = WithPoints(100, { 800 });
    m.Zoom = 4;
    EvaluationFacts f = MakeFacts(m, labels);
    // One trial is described as a single measurement with a plain "Stabilität:" caption; three
    // trials give a count and "gesamt".
    EXPECT_EQ(f.Procedure, "Einzelmessung");
    EXPECT_EQ(f.OverallCaption, "Stabilität:");
    EXPECT_EQ(f.Zoom, "mittel");
    // A default Schmerzen and a Schmerzen of -1 both print "k.A.".
    EXPECT_EQ(f.Pain, "Schmerzen nach NRS: k.A.");
    EXPECT_FALSE(f.SelectedRow);
    m = WithPoints(100, { 800, 700, 600 });
    m.Row.Pause = 5;
    m.Row.Schmerzen = -1;
    m.Row.Fehler = 1;
    m.Device = EvaluationDevice { "Stavolin 515", true };
    m.Row.Riegeleinstellung = 2;
    f = MakeFacts(m, labels);
    EXPECT_EQ(f.Procedure, "3 Messdurchgänge");
    EXPECT_EQ(f.OverallCaption, "Stabilität gesamt:");
    EXPECT_EQ(f.Pause, "5s");
    EXPECT_EQ(f.Pain, "Schmerzen nach NRS: k.A.");
    EXPECT_EQ(f.Errors, "1 Fehler");
    EXPECT_EQ(f.Device, "Gerät: Stavolin 515");
    // Riegeleinstellung 2 picks the third LatchNames entry.
    EXPECT_EQ(f.Latch, "c");
    m.StatisticsType = 103;
    f = MakeFacts(m, labels);
    EXPECT_EQ(f.Procedure, "StavoKybernetikTest");
    // The cybernetics test shows side rows but no duration or pause row.
    EXPECT_FALSE(f.DurationRow);
    EXPECT_TRUE(f.SideRows);
    EXPECT_FALSE(f.PauseRow);
}

TEST(EvaluationCharts, TimeBarScaleAndColours)
{
    const auto bar30 = MakeTimeBar(700, 30);
    ASSERT_TRUE(bar30);
    EXPECT_EQ(bar30->Tenths, 50);
    EXPECT_EQ(bar30->Label, "5 sec");
    const auto bar10 = MakeTimeBar(1000, 10);
    ASSERT_TRUE(bar10);
    EXPECT_EQ(bar10->Label, "1 sec");
    // A zero length or a zero count gives no bar at all.
    EXPECT_FALSE(MakeTimeBar(700, 0));
    EXPECT_FALSE(MakeTimeBar(0, 10));
    // With a count this large no bar fits, so none is returned.
    EXPECT_FALSE(MakeTimeBar(2, 2000000000)); // ends at once: no bar fits

    EXPECT_DOUBLE_EQ(ChartScale(100, 1), 0.8 / 3 * 4);
    EXPECT_DOUBLE_EQ(ChartScale(150, 10), 0.0125 / 3 * 4);
    EXPECT_DOUBLE_EQ(ChartScale(122, 1), 8.0 / 3);
    EXPECT_EQ(TrialColor(1), QColor(0, 0, 255));
    EXPECT_EQ(TrialColor(2), QColor(255, 0, 0));
    // TrialColor gives trial 18 white.
    EXPECT_EQ(TrialColor(18), QColor(255, 255, 255)); // white, as designed

    const std::array<int, 4> none = QuadrantShares({ 0, 0, 0, 0 });
    // With no counts each quadrant gets 25 %, not a division by zero.
    EXPECT_EQ(none, (std::array<int, 4> { 25, 25, 25, 25 }));
    EXPECT_EQ(QuadrantShares({ 9, 0, 0, 0 }), (std::array<int, 4> { 100, 0, 0, 0 }));
}

TEST(EvaluationCharts, TargetChartDrawsTheSelectedTrialsInTheirColours)
{
    const LoadedMeasurement m = Load(100, Trials({ 1500, 2500 }));
    ChartContext ctx;
    ctx.Measurement = &m;
    ctx.Settings = ChartReplaySettings(m, BaseConfig());
    TrialSelection s;
    s.Reset();
    // Reset's trial 1 plus Shift on trial 2 selects both, which are drawn in blue and red.
    s.Click(2, true, 2);
    RecordingCanvas c(401, 401);
    const std::array<int, 4> shares = PaintTargetChart(c, ctx, s);
    bool blue = false, red = false;
    for (const CanvasOp& op : c.Ops())
        if (op.kind == CanvasOp::Line) {
            blue |= op.pen == QColor(0, 0, 255);
            red |= op.pen == QColor(255, 0, 0);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
    // The corner shares are those of the higher-numbered trial.
    const TrialReplay second = ReplayStoredTrial(m, 2, ctx.Settings);
    // The quadrant shares come from trial 2, the higher-numbered selected trial, and sum to 100.
    EXPECT_EQ(shares, QuadrantShares(second.QuadrantCounters));
    EXPECT_EQ(shares[0] + shares[1] + shares[2] + shares[3], 100);
    const std::vector<QString> texts = c.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("%1%").arg(shares[0])), texts.end());
}

TEST(EvaluationCharts, PracticeLabelsOnThumbnailsAndNoScoreForAnEmptyTrial)
{
    std::vector<QByteArray> trials = Trials({ 1500, 1600, 1700, 1800, 1900, 2000, 2100 });
    // Clearing trial 6 stores it as an empty trial.
    trials[5].clear(); // trial 6 stored empty
    const LoadedMeasurement m = Load(103, trials);
    ChartContext ctx;
    ctx.Measurement = &m;
    ctx.Settings = ChartReplaySettings(m, BaseConfig());
    TrialSelection s;
    s.Reset();
    const auto texts = [&](int k, bool time) {
        RecordingCanvas c(100, 67);
        PaintThumbnail(c, ctx, k, time, s);
        return c.Texts();
    };
    const auto has
        = [](const std::vector<QString>& t, const QString& x) { return std::find(t.begin(), t.end(), x) != t.end(); };
    // Even trials carry "L" and odd ones "R", matching the left and right sides of the means.
    EXPECT_TRUE(has(texts(2, false), "L"));
    EXPECT_TRUE(has(texts(1, false), "R"));
    // The large chart: practice trial 2 alone carries "Übung", a Shift
    // selection does not.
    const auto chart = [&](bool time) {
        RecordingCanvas c(300, 300);
        if (time)
            PaintTimeChart(c, ctx, s);
        else
            PaintTargetChart(c, ctx, s);
        const std::vector<QString> t = c.Texts();
        return int(std::count(t.begin(), t.end(), QStringLiteral("Übung")));
    };
    s.Click(2, false, 7);
    // A practice trial chosen alone is labelled once on the target chart and twice on the time
    // chart, once per strip.
    EXPECT_EQ(chart(false), 1);
    EXPECT_EQ(chart(true), 2);
    s.Click(5, true, 7);
    // Adding trial 5 with Shift removes the label, and selecting trial 5 alone shows none either,
    // since 5 is not a practice trial.
    EXPECT_EQ(chart(false), 0);
    s.Click(5, false, 7);
    EXPECT_EQ(chart(false), 0);
    // Thumbnail 5 shows its score divided by ten, rounded half to even.
    EXPECT_TRUE(has(texts(5, false), QStringLiteral("%1%").arg(RoundEven(m.Points[5] / 10.0))));
    for (const QString& t : texts(6, false))
        EXPECT_FALSE(t.endsWith('%')) << t.toStdString();
}

TEST(EvaluationLoad, EachTrialIsScoredAtTheZoomItWasTakenWith)
{
    // A series whose zoom changed before trial 2: the measurement window
    // scored trial 2 at zoom 10, and so does the evaluation.
    const std::vector<QByteArray> trials = Trials({ 1500, 1500 });
    EvaluationRow row;
    row.Counter = 1;
    row.Typ = 100;
    row.Daten = EncodeDatenBlob(trials);
    row.Header = EncodeHeaderBlob({ Header(3, 4), Header(3, 10) });
    const LoadedMeasurement m = LoadMeasurement(row, std::nullopt, BaseConfig());
    // The loaded zoom, and so the pictures' scale, comes from the first header only.
    EXPECT_EQ(m.Zoom, 4); // the pictures keep trial 1's scale
    PipelineConfig cfg = BaseConfig();
    cfg.StatisticsType = 100;
    cfg.SampleRateHz = 50;
    cfg.SensorMap[0] = WindowDefaultAxisConfig();
    ReplayOptions o;
    o.ChannelMask = 1;
    cfg.Zoom = 10;
    // Trial 2 is replayed at both zooms; the assertion below ensures the scores differ, so
    // matching atOwnZoom really depends on the header's zoom 10.
    const int atOwnZoom = ReplayBlocks(cfg, trials[1], o).Stats[0].Punkte.Punkte;
    cfg.Zoom = 4;
    const int atFirstZoom = ReplayBlocks(cfg, trials[1], o).Stats[0].Punkte.Punkte;
    ASSERT_NE(atOwnZoom, atFirstZoom) << "the fixture should depend on the zoom";
    EXPECT_EQ(m.Points[2], atOwnZoom);
}

TEST(EvaluationCharts, SplinesDrawBezierSegmentsThroughEveryThirdPoint)
{
    const LoadedMeasurement m = Load(100, Trials({ 1500 }, 1));
    ChartContext ctx;
    ctx.Measurement = &m;
    ctx.Settings = ChartReplaySettings(m, BaseConfig());
    // Bezier mode draws the trial's path as curve segments instead of straight lines.
    ctx.Bezier = true;
    TrialSelection s;
    s.Reset();
    for (const bool time : { false, true }) {
        RecordingCanvas c(300, 300);
        const TrialReplay r = time ? ReplayTimeInto(c, ctx, 1, 299, 299) : ReplayTargetInto(c, ctx, 1, 299, 299);
        int beziers = 0, blueLines = 0;
        for (const CanvasOp& op : c.Ops()) {
            beziers += op.kind == CanvasOp::Bezier;
            blueLines += op.kind == CanvasOp::Line && op.pen == QColor(0, 0, 255);
        }
        // One segment per third sample after the first; the time chart has two strips.
        EXPECT_EQ(beziers, ((r.Samples - 1) / 3) * (time ? 2 : 1)) << time;
        // Trial 1's colour is blue, so no blue line means the path is drawn with curves only.
        EXPECT_EQ(blueLines, 0) << time;
    }
}
