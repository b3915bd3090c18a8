/*
 * Keeps the test's progress without widgets. TrialIndex in the shared acquisition state names the
 * trial that runs next, and each leg keeps up to three scores in slots 1..3, along with a count
 * and a selected trial. Trial k's blocks are copied from live slot 0 into DataStreams[k].
 * ErrorLatch ties the calls together: Reset sets it, BeginTrial opens it, Fehler sets it, and
 * EndTrial discards a trial that ends while it is set.
 */
#include "balancetest/balance_test.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/records/type_codes.h"
#include "platform/common/rounding.h"

namespace t6::balance {

void BalanceTest::Reset()
{
    st_.TrialIndex = 1;
    ErrorLatch = true;
    for (std::size_t i = 0; i < kStreamSlots; ++i)
        st_.DataStreams[i].clear();
    TestFinished = false;
    RightTrialCount = 0;
    LeftTrialCount = 0;
    RightScores = {};
    LeftScores = {};
}

void BalanceTest::Neu()
{
    Reset();
    RightSelection = 0;
    LeftSelection = 0;
}

void BalanceTest::BeginTrial()
{
    ErrorLatch = false;
    TestFinished = false;
    // The running leg's plot moves to the trial about to run: after two right trials
    // RightSelection becomes 3, and it never goes above 3.
    if (RunningSide() == Side::Right)
        RightSelection = std::min(RightTrialCount + 1, kTrialsPerLeg);
    else
        LeftSelection = std::min(LeftTrialCount + 1, kTrialsPerLeg);
}

TrialEnd BalanceTest::EndTrial(int score)
{
    const int k = std::clamp(st_.TrialIndex, 1, kTrials);
    const bool right = SideOfTrial(k) == Side::Right;
    if (ErrorLatch) {
        int& selection = right ? RightSelection : LeftSelection;
        // The selection steps back to undo BeginTrial's advance. The discarded trial's slot is
        // emptied and TrialIndex stays, so the same trial runs again.
        selection = std::max(selection - 1, 0);
        st_.DataStreams[std::size_t(k)].clear();
        ErrorLatch = false;
        return TrialEnd::Discarded;
    }
    int& count = right ? RightTrialCount : LeftTrialCount;
    auto& scores = right ? RightScores : LeftScores;
    // Score i of a leg goes to slot i; a fourth score is never stored.
    if (count < kTrialsPerLeg) {
        ++count;
        scores[std::size_t(count)] = score;
    }
    st_.AutostartArmed = false;
    // Slot 0's blocks are copied into trial k's own slot, which the replays read later.
    st_.DataStreams[std::size_t(k)].assign(st_.DataStreams[0].data());
    // After the sixth trial TrialIndex stays 6, and TestFinished marks the end.
    if (k == kTrials) {
        TestFinished = true;
        return TrialEnd::Finished;
    }
    st_.TrialIndex = k + 1;
    return TrialEnd::Next;
}

FehlerAction BalanceTest::Fehler(Side leg, bool running)
{
    if (ErrorLatch)
        return FehlerAction::Ignored;
    ErrorLatch = true;
    if (running)
        return FehlerAction::DiscardRunning;
    // The last finished trial: the one before TrialIndex, of this leg.
    const int last = st_.TrialIndex - 1;
    int& count = leg == Side::Right ? RightTrialCount : LeftTrialCount;
    // Example: with TrialIndex 4, a right "Fehler" undoes trial 3. A left "Fehler" is ignored
    // because trial 3 is a right trial, yet the latch stays set.
    if (last < 1 || last > kTrials || SideOfTrial(last) != leg || count < 1)
        return FehlerAction::Ignored;
    auto& scores = leg == Side::Right ? RightScores : LeftScores;
    int& selection = leg == Side::Right ? RightSelection : LeftSelection;
    scores[std::size_t(count)] = 0;
    --count;
    selection = std::max(selection - 1, 0);
    st_.TrialIndex = last;
    st_.DataStreams[std::size_t(last)].clear();
    return FehlerAction::Undone;
}

bool BalanceTest::ScoreShown(int trial) const
{
    if (trial < 1 || trial > kTrials)
        return false;
    if (SideOfTrial(trial) == Side::Right)
        return st_.TrialIndex > trial;
    // Left scores also show once the test is finished, since the sixth trial leaves TrialIndex at
    // 6.
    return st_.TrialIndex > trial || TestFinished;
}

int BalanceTest::ScoreOfTrial(int trial) const
{
    if (trial < 1 || trial > kTrials)
        return 0;
    // Trial to leg slot: trials 1, 3 and 5 give slots 1, 2 and 3 on the right; trials 2, 4 and 6
    // give slots 1, 2 and 3 on the left.
    const std::size_t k = std::size_t((trial + 1) / 2);
    return SideOfTrial(trial) == Side::Right ? RightScores[k] : LeftScores[k];
}

bool BalanceTest::ScoreBold(int trial) const
{
    if (trial < 1 || trial > kTrials)
        return false;
    const auto& scores = SideOfTrial(trial) == Side::Right ? RightScores : LeftScores;
    int best = 0;
    for (int k = 1; k <= kTrialsPerLeg; ++k)
        best = std::max(best, scores[std::size_t(k)]);
    return ScoreOfTrial(trial) == best;
}

bool BalanceTest::Selected(int trial) const
{
    if (trial < 1 || trial > kTrials)
        return false;
    if (SideOfTrial(trial) == Side::Right)
        return RightSelection > 0 && trial == 2 * RightSelection - 1;
    return LeftSelection > 0 && trial == 2 * LeftSelection;
}

bool BalanceTest::SelectTile(int trial)
{
    if (!Selectable(trial))
        return false;
    if (SideOfTrial(trial) == Side::Right)
        RightSelection = (trial + 1) / 2;
    else
        LeftSelection = trial / 2;
    return true;
}

QString StabilityCaption(int score)
{
    return QStringLiteral("%1: %2%")
        .arg(QCoreApplication::translate("BalanceTest", "Stabilität"))
        .arg(StabilityPercent(score));
}

QString BalanceTest::StabilityText(Side side) const
{
    const bool right = side == Side::Right;
    const int selection = right ? RightSelection : LeftSelection;
    // The TrialIndex check hides the caption until the leg's first trial has been passed.
    if (selection < 1 || selection > kTrialsPerLeg || st_.TrialIndex <= (right ? 1 : 2))
        return QString();
    return StabilityCaption(right ? RightScores[std::size_t(selection)] : LeftScores[std::size_t(selection)]);
}

QString BalanceTest::TitleText(Side side) const
{
    const bool right = side == Side::Right;
    const QString title = right ? QCoreApplication::translate("BalanceTest", "Einbeinstand rechts")
                                : QCoreApplication::translate("BalanceTest", "Einbeinstand links");
    const int selection = right ? RightSelection : LeftSelection;
    return selection == 0 ? title : QStringLiteral("%1 #%2").arg(title).arg(selection);
}

int BalanceTest::SelectedSlot(Side side) const
{
    if (side == Side::Right)
        return RightSelection > 0 ? 2 * RightSelection - 1 : 0;
    return LeftSelection > 0 ? 2 * LeftSelection : 0;
}

PlotOffset SampleOffset(int x, int y, int w, int h, int zoom)
{
    // Half the plot width stands for s43, four thirds of the zoom's scale, so a raw 16384 maps to
    // w / 2 / s43 pixels before RoundEven.
    const double s43 = ZoomScalePlatform[std::size_t(std::clamp(zoom, 1, 10))] / 3 * 4;
    return PlotOffset { RoundEven(x / 16384.0 * w / 2 / s43), RoundEven(y / 16384.0 * h / 2 / s43) };
}

bool LeavesAutostartZone(const PlotOffset& p, int w, int h, int thresholdPercent)
{
    // Example: width 400 and threshold 50 give zx = 200 * 0.5 * 0.75 = 75, so an offset of 76
    // pixels leaves the zone.
    const double zx = w / 2.0 * thresholdPercent / 100.0 / 4.0 * 3.0;
    const double zy = h / 2.0 * thresholdPercent / 100.0 / 4.0 * 3.0;
    return std::abs(p.px) > zx || std::abs(p.py) > zy;
}

int StripGeometry::TileAt(int x, int y) const
{
    // With h 100 the step is 92, so tile 2 is hit for x 94..169 and y 2..77, the same area as its
    // tileRect.
    if (y < 2 || y > h - 23)
        return 0;
    for (int t = 1; t <= kTrials; ++t) {
        if (x >= x0(t) + 2 && x <= x0(t) + h - 23)
            return t;
    }
    return 0;
}

} // namespace t6::balance
