// The coordination check's rules without its window: the order of the
// exercises and the window modes per step, the points an exercise leaves,
// the total and the stored record.
#include <gtest/gtest.h>

#include "core/records/type_codes.h"
#include "measure/seat/coordination_logic.h"

using namespace t6;

namespace {
using Points = std::array<std::optional<std::int32_t>, 4>;
}

// With the platform the steps run 1..5 with an exercise at each; without
// it the seat XY exercise jumps straight to the finished step 5.
TEST(CoordinationLogic, StepsWithAndWithoutThePlatform)
{
    struct Case {
        int step;
        bool platform;
        int next;
        std::optional<CoordinationExercise> exercise;
        int mode;
        bool timer;
    } cases[] = {
        { 1, true, 2, CoordinationExercise::Lateral, 200, true },
        { 2, true, 3, CoordinationExercise::Circles, 232, true },
        { 3, true, 4, CoordinationExercise::SeatXY, 248, true },
        { 4, true, 5, CoordinationExercise::PlatformXY, 247, false },
        { 1, false, 2, CoordinationExercise::Lateral, 200, true },
        { 2, false, 3, CoordinationExercise::Circles, 232, true },
        { 3, false, 5, CoordinationExercise::SeatXY, 231, false },
        // A stray firing after the end runs nothing and stays finished.
        { 5, false, 5, std::nullopt, 231, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.platform);
        const CoordinationStepPlan p = NextCoordinationStep(c.step, c.platform);
        EXPECT_EQ(p.Step, c.next);
        EXPECT_EQ(p.Exercise, c.exercise);
        EXPECT_EQ(p.Mode, c.mode);
        EXPECT_EQ(p.TimerOn, c.timer);
    }
    EXPECT_EQ(CoordinationActionName(CoordinationExercise::PlatformXY), "Stavolin_XY");
    EXPECT_EQ(CoordinationActionName(CoordinationExercise::Lateral), "Sitzsystem_seitlich");
}

// Rows: "Warten..." on the current step's row while running; the points of
// a row show once its exercise is past or the check is finished.
TEST(CoordinationLogic, RowCaptionsAndPoints)
{
    EXPECT_TRUE(RowWaiting(200, 2, 2));
    EXPECT_FALSE(RowWaiting(200, 2, 1));
    EXPECT_FALSE(RowWaiting(231, 5, 3));
    EXPECT_TRUE(RowPointsVisible(200, 2, 1));
    EXPECT_FALSE(RowPointsVisible(200, 2, 2));
    EXPECT_TRUE(RowPointsVisible(231, 5, 3));
    EXPECT_FALSE(RowPointsVisible(231, 5, 4)); // row 4 hidden without the platform
}

// The points of an exercise window: whole points from the seat windows,
// percent x 10 from the platform window; nothing recorded or a text that is
// no score counts 0 and not done, and never fails.
TEST(CoordinationLogic, ExercisePoints)
{
    struct Case {
        CoordinationExercise exercise;
        QString text;
        bool recorded;
        bool done;
        int points;
    } cases[] = {
        { CoordinationExercise::Lateral, "734", true, true, 734 },
        { CoordinationExercise::Lateral, "1210", true, true, 1210 }, // lateral points are not capped
        { CoordinationExercise::Circles, "0", true, true, 0 },
        { CoordinationExercise::SeatXY, "1000", false, false, 0 }, // could not start: the show's 1000 does not count
        { CoordinationExercise::SeatXY, "", true, false, 0 },
        { CoordinationExercise::SeatXY, "-5", true, false, 0 },
        { CoordinationExercise::SeatXY, "12a", true, false, 0 },
        { CoordinationExercise::SeatXY, "99999999999", true, false, 0 },
        { CoordinationExercise::PlatformXY, "85%", true, true, 850 },
        { CoordinationExercise::PlatformXY, "100%", true, true, 1000 },
        { CoordinationExercise::PlatformXY, "0%", true, true, 0 },
        { CoordinationExercise::PlatformXY, "85", true, false, 0 },
        { CoordinationExercise::PlatformXY, "%", true, false, 0 },
        { CoordinationExercise::PlatformXY, "101%", true, false, 0 },
        { CoordinationExercise::PlatformXY, "100%", false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ExerciseResult r = EvaluateExercise(c.exercise, { c.text, c.recorded });
        EXPECT_EQ(r.Done, c.done);
        EXPECT_EQ(r.Points, c.points);
    }
}

// The mean of the rows with points, rounded half to even; row 4 without the
// platform has none.
TEST(CoordinationLogic, Total)
{
    struct Case {
        Points points;
        std::optional<std::int32_t> total;
    } cases[] = {
        { { 900, 850, 800, std::nullopt }, 850 },
        { { 1000, 999, 998, std::nullopt }, 999 },
        { { 900, 850, 799, std::nullopt }, 850 }, // 849.67
        { { 1, 2, std::nullopt, std::nullopt }, 2 }, // 1.5
        { { 2, 3, std::nullopt, std::nullopt }, 2 }, // 2.5
        { { 900, 0, 800, 850 }, 638 }, // an exercise not done counts 0 (637.5)
        { { std::nullopt, std::nullopt, std::nullopt, std::nullopt }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoordinationTotal(c.points), c.total);
}

// The stored record: five little-endian 32-bit values, the platform value 0
// without the platform; the row writes DATUM, PATIENT, TYP and DATEN only.
TEST(CoordinationLogic, RecordAndRow)
{
    const CoordinationRecord with = MakeCoordinationRecord(true, { 900, 850, 800, 700 });
    EXPECT_EQ(EncodeCoordinationRecord(with).toHex(),
        QByteArray("01000000"
                   "84030000"
                   "52030000"
                   "20030000"
                   "bc020000"));
    const CoordinationRecord without = MakeCoordinationRecord(false, { 900, 850, 800, 700 });
    EXPECT_EQ(without.WithPlatform, 0);
    EXPECT_EQ(without.PlatformXY, 0);
    const MeasurementRow row = CoordinationRow(5, with, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    EXPECT_EQ(row.Typ, TypeKoordinationCheck);
    EXPECT_EQ(row.Patient, 5);
    EXPECT_EQ(row.Daten.size(), 20);
    EXPECT_FALSE(row.Header.has_value());
    EXPECT_FALSE(row.Messdauer || row.Geraet || row.Fehler || row.Schmerzen || row.Pause || row.Riegeleinstellung);
}
