// The seat tachometer's count: distance, reversals with the 0.1 threshold,
// pulse path, the continuous-mode wrap and the figures shown and printed.
#include <gtest/gtest.h>

#include <QLocale>

#include <utility>
#include <vector>

#include "core/settings/settings_record.h"
#include "measure/seat/tacho_logic.h"
#include "platform/common/numbers.h"

using namespace t6;

namespace {

constexpr double kUnit = 1280.0; // raw units of one tachometer point unit

struct CLocale : ::testing::Test {
    void SetUp() override { SetNumberLocale(QLocale::c()); }
    void TearDown() override { SetNumberLocale(QLocale::system()); }
};

TachoCounter Count(const std::vector<std::pair<double, double>>& points, const TachoFactors& f = {})
{
    TachoCounter c;
    ResetTachoDistance(c);
    for (auto [x, y] : points)
        UpdateTachoDistance(c, f, x * kUnit, y * kUnit);
    return c;
}

// A scripted path (in point units) whose reversals are worked out by hand:
// counted at (0.5, 0) from the origin, at (0.5, 0) from the turning point
// (0, 0.5), and at (0, 0) from (0.5, 0). Not counted: the y reversal at
// (0.5, 0.5) (the x reversal there moved the turning point), the turn back
// at 0.45 (0.05 from 0.5) and the rise at 0.5 (0.05 from the turning point
// 0.45, not from the lowest point 0.3).
const std::vector<std::pair<double, double>> kPath { { 0.5, 0 }, { 0.5, 0.5 }, { 0, 0.5 }, { 0, 0 }, { 0.5, 0 },
    { 0.45, 0 }, { 0.3, 0 }, { 0.5, 0 }, { 0, 0 } };
constexpr double kSteps = 3.4;
constexpr double kPulsePath = 0.5 + 0.70710678118654752 + 0.5;

using TachoCount = CLocale;

TEST_F(TachoCount, ScriptedPathGivesTheFiguresPerHourEightHoursYear)
{
    const TachoCounter c = Count(kPath);
    EXPECT_NEAR(c.TachoPath, kSteps * 4.4, 1e-9);
    EXPECT_NEAR(c.TachoPulses, 3 * 0.26, 1e-12);
    EXPECT_NEAR(c.TachoPulsePath, kPulsePath, 1e-9);

    const TachoFigures f = ComputeTachoFigures(c, 10);
    EXPECT_NEAR(f.PathPerHour, 14.96 / 1000 / 10 * 3600, 1e-9);
    EXPECT_NEAR(f.PathPer8Hours, 14.96 / 1000 / 10 * 3600 * 8, 1e-9);
    EXPECT_NEAR(f.PathPerYear, 14.96 / 1e6 / 10 * 3600 * 8 * 365, 1e-9);
    EXPECT_NEAR(f.PulsesPerHour, 0.78 / 10 * 3600, 1e-9);
    // 0.78 pulse units are below 1: the pulse path is divided by 1.
    EXPECT_NEAR(f.MeanPulsePath, kPulsePath, 1e-9);

    const TachoTexts t = FormatTachoFigures(f);
    EXPECT_EQ(t.PerHour, "5,4");
    EXPECT_EQ(t.Per8Hours, "43,1");
    EXPECT_EQ(t.PerYear, "15,7");
    EXPECT_EQ(t.Pulses, "281");
    EXPECT_EQ(t.MeanPulsePath, "1,7");
}

TEST_F(TachoCount, CorrectionFactorsScaleTheirOwnSumOnly)
{
    const TachoCounter c = Count(kPath, { 2.0, 3.0, 0.5 });
    EXPECT_NEAR(c.TachoPath, kSteps * 2.0, 1e-9);
    EXPECT_NEAR(c.TachoPulses, 1.5, 1e-12);
    EXPECT_NEAR(c.TachoPulsePath, kPulsePath * 3.0, 1e-9);
    // 1.5 pulse units: the mean divides by the units, not by the 3 reversals.
    EXPECT_NEAR(ComputeTachoFigures(c, 1).MeanPulsePath, kPulsePath * 3.0 / 1.5, 1e-9);
}

TEST_F(TachoCount, FactorsComeFromTheSettings)
{
    TSitzTachometerSettings s {};
    s.distancecorrection = 5.25;
    s.pulsedistancecorrection = 1.5;
    s.controlpulsecorrection = 0.3;
    const TachoFactors f = TachoFactorsOf(s);
    EXPECT_EQ(f.distancecorrection, 5.25);
    EXPECT_EQ(f.pulsedistancecorrection, 1.5);
    EXPECT_EQ(f.controlpulsecorrection, 0.3);
}

struct ReversalCase {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double pulses; // in reversals (factor 1)
    double pulsePath;
    double turnX, turnY;
    int dirX, dirY;
};

TEST_F(TachoCount, ReversalRules)
{
    const TachoFactors one { 1.0, 1.0, 1.0 };
    const std::vector<ReversalCase> cases {
        // The first sample after a reset is measured from (0, 0).
        { "first sample beyond 0.1", { { 0.2, 0 } }, 1, 0.2, 0.2, 0, 2, 1 },
        // 0.1 exactly (128 raw units) is not above the threshold.
        { "first sample within 0.1", { { 0.1, 0 } }, 0, 0, 0.1, 0, 2, 1 },
        // The same x again after a rise is "not rising": a reversal.
        { "equal x after rise", { { 0.05, 0 }, { 0.3, 0 }, { 0.3, 0 } }, 1, 0.25, 0.3, 0, 1, 1 },
        // Both axes turn together: the x reversal moves the turning point, so
        // the y reversal in the same sample measures 0 and is not counted.
        { "x and y together", { { 0.5, 0.5 }, { 0.2, 0.2 } }, 2, 0.70710678118654752 + 0.42426406871192851, 0.2, 0.2, 1,
            1 },
        // A turn within 0.1 of the turning point flips the direction and
        // moves the turning point without a count.
        { "small turn", { { 0.5, 0 }, { 0.45, 0 } }, 1, 0.5, 0.45, 0, 1, 1 },
        { "turn of 0.125 counts", { { 0.5, 0 }, { 0.375, 0 } }, 2, 0.5 + 0.125, 0.375, 0, 1, 1 },
        // x is tested first: its first direction moves the turning point to
        // (0, 0.4), so the first y rise is not counted, the y turn is.
        { "y reversal", { { 0, 0.4 }, { 0, 0.1 } }, 1, 0.3, 0, 0.1, 1, 1 },
    };
    for (const ReversalCase& k : cases) {
        SCOPED_TRACE(k.name);
        const TachoCounter c = Count(k.points, one);
        EXPECT_NEAR(c.TachoPulses, k.pulses, 1e-12);
        EXPECT_NEAR(c.TachoPulsePath, k.pulsePath, 1e-9);
        EXPECT_DOUBLE_EQ(c.TachoTurnX, k.turnX);
        EXPECT_DOUBLE_EQ(c.TachoTurnY, k.turnY);
        EXPECT_EQ(c.TachoDirX, k.dirX);
        EXPECT_EQ(c.TachoDirY, k.dirY);
    }
}

TEST_F(TachoCount, WrapRestartsTheSumsButKeepsTheTurningPoint)
{
    TachoCounter c = Count({ { 0.5, 0 } });
    WrapTachoDistance(c);
    EXPECT_EQ(c.TachoPath, 0);
    EXPECT_EQ(c.TachoPulses, 0);
    EXPECT_EQ(c.TachoPulsePath, 0);
    UpdateTachoDistance(c, {}, 0.2 * kUnit, 0);
    // Measured from the previous point and the turning point (0.5, 0).
    EXPECT_NEAR(c.TachoPath, 0.3 * 4.4, 1e-9);
    EXPECT_NEAR(c.TachoPulses, 0.26, 1e-12);
    EXPECT_NEAR(c.TachoPulsePath, 0.3, 1e-9);

    // A reset instead starts again from (0, 0): the same sample rises.
    ResetTachoDistance(c);
    UpdateTachoDistance(c, {}, 0.2 * kUnit, 0);
    EXPECT_NEAR(c.TachoPath, 0.2 * 4.4, 1e-9);
    EXPECT_NEAR(c.TachoPulsePath, 0.2, 1e-9);
    EXPECT_EQ(c.TachoDirX, 2);
}

TEST_F(TachoCount, MeanPulsePathDividesByPulseUnitsAboveOne)
{
    struct Case {
        double pulses, pulsePath, mean;
    };
    for (const Case& k :
        std::vector<Case> { { 0, 0, 0 }, { 0.26, 0.5, 0.5 }, { 1.0, 0.8, 0.8 }, { 1.04, 2.08, 2.0 } }) {
        TachoCounter c;
        c.TachoPulses = k.pulses;
        c.TachoPulsePath = k.pulsePath;
        EXPECT_NEAR(ComputeTachoFigures(c, 5).MeanPulsePath, k.mean, 1e-12) << k.pulses;
    }
}

TEST_F(TachoCount, TrialShorterThanOneSecondShowsZeroNotInfinity)
{
    const TachoCounter c = Count(kPath);
    const TachoTexts t = FormatTachoFigures(ComputeTachoFigures(c, 0));
    EXPECT_EQ(t.PerHour, "0,0");
    EXPECT_EQ(t.Per8Hours, "0,0");
    EXPECT_EQ(t.PerYear, "0,0");
    EXPECT_EQ(t.Pulses, "0");
    EXPECT_EQ(t.MeanPulsePath, "1,7");
}

// The figures are German texts: a decimal comma whatever the system's
// number format, and no digit grouping (a yearly figure in kilometres easily
// has more than three digits).
TEST_F(TachoCount, TextsUseTheDecimalCommaWithoutGrouping)
{
    TachoFigures f;
    f.PathPerYear = 12345.67;
    f.PulsesPerHour = 2345.5;
    for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        SetNumberLocale(locale);
        const TachoTexts t = FormatTachoFigures(f);
        EXPECT_EQ(t.PerYear, "12345,7");
        EXPECT_EQ(t.Pulses, "2346");
    }
}

} // namespace
