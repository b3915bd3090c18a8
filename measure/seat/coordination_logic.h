#pragma once
// The coordination check without widgets: the order of its exercises and
// the window modes of each step, the points an exercise window leaves
// behind, the total, and the stored record (type 200).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "core/records/measurement_record.h"
#include "core/records/measurement_row.h"

namespace t6 {

enum class CoordinationExercise { Lateral = 0, Circles = 1, SeatXY = 2, PlatformXY = 3 };
inline constexpr int kCoordinationExercises = 4;

// The main window's launch action of an exercise ("Sitzsystem_seitlich",
// "Sitzsystem_Kreise", "Sitzsystem_XY", "Stavolin_XY").
QString CoordinationActionName(CoordinationExercise exercise);

// What an exercise window leaves behind when it has closed: the text of
// its score label and whether its trial recorded any samples.
struct ExerciseReadout {
    QString ScoreText;
    bool Recorded = false;
};

// The exercise's result as the check counts it. An exercise that recorded
// nothing (its window could not start, or was closed before a trial) counts
// 0 and is not done, whatever its label still shows. The seat windows show
// whole points; the platform window shows the stability in percent ("85%"),
// which counts as percent x 10 points. A text that is no such number counts
// 0 and the exercise as not done: no text ever makes the check fail.
struct ExerciseResult {
    bool Done = false;
    std::int32_t Points = 0;
};
ExerciseResult EvaluateExercise(CoordinationExercise exercise, const ExerciseReadout& readout);

// Whole points from a seat window's score label ("734"); nothing for any
// other text.
std::optional<std::int32_t> SeatPointsFromText(const QString& text);
// Points from the platform window's stability label: "85%" gives 850.
std::optional<std::int32_t> PlatformPointsFromText(const QString& text);

// Mode bits of the window's arrangement.
namespace coordmode {
inline constexpr int Buttons = 1; // "Speichern" and "Drucken"
inline constexpr int Bottom = 2; // "Neuer Koordinations-Check", "Schließen"
inline constexpr int Total = 4; // total band
inline constexpr int Running = 8; // the current step's row shows "Warten..."
inline constexpr int Row4 = 16; // platform XY
inline constexpr int Row3 = 32; // seat XY
inline constexpr int Row2 = 64; // circles
inline constexpr int Row1 = 128; // lateral
inline constexpr int Start = 136; // row 1, running
} // namespace coordmode

inline bool RowShown(int mode, int row)
{
    return (mode & (coordmode::Row1 >> (row - 1))) != 0;
}

// One firing of the check's timer: the step after it, the exercise it runs
// (none at the platform step without the platform), the window mode after
// the exercise and whether the timer runs again (else the check is done
// and "Speichern" enabled).
struct CoordinationStepPlan {
    int Step = 1;
    std::optional<CoordinationExercise> Exercise;
    int Mode = coordmode::Start;
    bool TimerOn = false;
};
CoordinationStepPlan NextCoordinationStep(int step, bool withPlatform);

// The caption of row n (1..4): "Warten..." while it is the current step's
// row of a running check, else "Punkte:" (German source texts).
bool RowWaiting(int mode, int step, int row);
// The points label of row n is shown.
bool RowPointsVisible(int mode, int step, int row);

// The total: the mean of the rows that have points, rounded half to even;
// nothing while no row has points.
std::optional<std::int32_t> CoordinationTotal(const std::array<std::optional<std::int32_t>, 4>& points);

// The record of a finished check; the platform value is 0 when the
// platform did not belong to it or has no points.
CoordinationRecord MakeCoordinationRecord(bool withPlatform, const std::array<std::optional<std::int32_t>, 4>& points);
// The row of type 200: DATUM, PATIENT, TYP and DATEN; nothing else written.
MeasurementRow CoordinationRow(std::int32_t patient, const CoordinationRecord& record, const QDateTime& now);

} // namespace t6
