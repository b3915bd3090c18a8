/*
 * Turns the check's progress into plain values: each timer step gives the exercise it launches (by
 * action name) and the window mode that follows; a closed exercise window's score text and
 * recorded flag give points and a done flag; the rows' points give a mean total and then the
 * stored record and row. Nothing here keeps state: the window holds step, mode and points and
 * passes them back in on every call.
 */
#include "measure/seat/coordination_logic.h"

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"

namespace t6 {

QString CoordinationActionName(CoordinationExercise exercise)
{
    // PlatformXY, and any value outside the four named ones, falls through to the platform action
    // after the switch.
    switch (exercise) {
    case CoordinationExercise::Lateral:
        return QStringLiteral("Sitzsystem_seitlich");
    case CoordinationExercise::Circles:
        return QStringLiteral("Sitzsystem_Kreise");
    case CoordinationExercise::SeatXY:
        return QStringLiteral("Sitzsystem_XY");
    case CoordinationExercise::PlatformXY:
        break;
    }
    return QStringLiteral("Stavolin_XY");
}

namespace {

// A whole number 0..1000 of plain digits (the labels never show a sign or
// grouping); anything else is no score.
std::optional<std::int32_t> WholeScore(const QString& text, int max)
{
    // The length check keeps every accepted text within five digits, so toInt cannot overflow;
    // "1,000" and "-5" fail the digit loop while " 734 " gives 734.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v > max)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<std::int32_t> SeatPointsFromText(const QString& text)
{
    // Lateral scores may exceed 1000 (their sum over the counted swings is
    // not capped): up to five digits are taken as shown.
    return WholeScore(text, 99999);
}

std::optional<std::int32_t> PlatformPointsFromText(const QString& text)
{
    QString t = text.trimmed();
    if (!t.endsWith(QLatin1Char('%')))
        return std::nullopt;
    // Only the trailing sign is cut; WholeScore trims again, so "85 %" reads as 85, and "101%" is
    // no score.
    t.chop(1);
    const std::optional<std::int32_t> percent = WholeScore(t, 100);
    if (!percent)
        return std::nullopt;
    return *percent * 10;
}

ExerciseResult EvaluateExercise(CoordinationExercise exercise, const ExerciseReadout& readout)
{
    if (!readout.Recorded)
        return {};
    // Either reading failing gives the default result: Done false and 0 points.
    const std::optional<std::int32_t> points = exercise == CoordinationExercise::PlatformXY
        ? PlatformPointsFromText(readout.ScoreText)
        : SeatPointsFromText(readout.ScoreText);
    if (!points)
        return {};
    return { true, *points };
}

CoordinationStepPlan NextCoordinationStep(int step, bool withPlatform)
{
    using namespace coordmode;
    CoordinationStepPlan next;
    next.Step = step + 1;
    switch (next.Step) {
    case 2:
        next.Exercise = CoordinationExercise::Lateral;
        break;
    case 3:
        next.Exercise = CoordinationExercise::Circles;
        break;
    case 4:
        next.Exercise = CoordinationExercise::SeatXY;
        break;
    case 5:
        if (withPlatform)
            next.Exercise = CoordinationExercise::PlatformXY;
        break;
    default:
        break;
    }
    // Without the platform, seat XY is the last exercise: step 3 becomes 4 (seat XY runs) and then
    // jumps to 5, the finished mode without Row4. With the platform, step 4 keeps the timer
    // running for the platform step.
    if (next.Step == 4 && !withPlatform)
        next.Step = 5;
    switch (next.Step) {
    case 2:
        next.TimerOn = true;
        next.Mode = Row1 | Row2 | Running;
        break;
    case 3:
        next.TimerOn = true;
        next.Mode = Row1 | Row2 | Row3 | Running;
        break;
    case 4:
        next.TimerOn = true;
        next.Mode = Row1 | Row2 | Row3 | Row4 | Running;
        break;
    default:
        // Finished (a stray firing after the end changes nothing more).
        next.Step = 5;
        next.Mode = Row1 | Row2 | Row3 | Total | Bottom | Buttons | (withPlatform ? Row4 : 0);
        break;
    }
    return next;
}

bool RowWaiting(int mode, int step, int row)
{
    return (mode & coordmode::Running) != 0 && step == row;
}

bool RowPointsVisible(int mode, int step, int row)
{
    // At step 3 of a running check rows 1 and 2 show points and row 3 does not; in a mode without
    // Running every shown row shows them.
    return RowShown(mode, row) && (step > row || (mode & coordmode::Running) == 0);
}

std::optional<std::int32_t> CoordinationTotal(const std::array<std::optional<std::int32_t>, 4>& points)
{
    // Rows without a value are left out of the mean rather than counted as 0. For example, 734,
    // 600 and 850 give 2184 / 3 = 728.
    std::int64_t sum = 0;
    int n = 0;
    for (const auto& p : points)
        if (p) {
            sum += *p;
            ++n;
        }
    if (n == 0)
        return std::nullopt;
    return RoundEven(static_cast<double>(sum) / n);
}

CoordinationRecord MakeCoordinationRecord(bool withPlatform, const std::array<std::optional<std::int32_t>, 4>& points)
{
    CoordinationRecord r;
    r.WithPlatform = withPlatform ? 1 : 0;
    r.Lateral = points[0].value_or(0);
    r.Circles = points[1].value_or(0);
    r.SeatXY = points[2].value_or(0);
    r.PlatformXY = withPlatform ? points[3].value_or(0) : 0;
    return r;
}

MeasurementRow CoordinationRow(std::int32_t patient, const CoordinationRecord& record, const QDateTime& now)
{
    MeasurementRow row;
    row.Datum = now;
    row.Patient = patient;
    row.Typ = TypeKoordinationCheck;
    row.Daten = EncodeCoordinationRecord(record);
    return row;
}

} // namespace t6
