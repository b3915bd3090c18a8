// The main window's rules without widgets: screen check, tile positions,
// tile clicks, the external evaluation's start and the splash model.
#include <gtest/gtest.h>

#include <QFile>

#include "core/actions/main_logic.h"
#include "test_support.h"

using namespace t6;

// The cases bracket the 1024x768 minimum from every side: one pixel short in either width or
// height fails, a wider but lower screen (1280x720) fails, and 0x0 fails.
TEST(ScreenCheck, SmallestSupportedScreenIs1024x768)
{
    struct Case {
        QSize size;
        bool ok;
    } cases[] = {{{1024, 768}, true}, {{1920, 1080}, true}, {{1280, 720}, false},
                 {{1023, 768}, false}, {{1024, 767}, false}, {{0, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenSupported(c.size), c.ok) << c.size.width() << "x" << c.size.height();
}

TEST(Tiles, EntryOfATileFollowsTheScrollPosition)
{
    // position, tag, count -> entry
    const int cases[][4] = {{0, 1, 5, 0}, {0, 4, 5, 3}, {1, 1, 5, 1}, {1, 4, 5, 4}, {0, 4, 3, -1},
                            {0, 1, 0, -1}, {2, 4, 5, -1}, {0, 0, 5, -1}, {0, 5, 9, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TileEntry(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
    // Four tiles fit without a scroll bar, and a fifth entry brings one.
    EXPECT_FALSE(ScrollBarShown(4));
    EXPECT_TRUE(ScrollBarShown(5));
}

TEST(Tiles, ClickOpensTheEvaluationOnlyForMeasurementKinds)
{
    // Types 100 to 199 open the evaluation window, except 102, which starts the external
    // evaluation. 99 and 200, just outside that range, do nothing.
    const std::pair<int, TileClick> cases[] = {
        {100, TileClick::EvaluationWindow}, {102, TileClick::ExternalEval}, {103, TileClick::EvaluationWindow},
        {154, TileClick::EvaluationWindow}, {199, TileClick::EvaluationWindow}, {200, TileClick::Nothing},
        {99, TileClick::Nothing},           {0, TileClick::Nothing}};
    for (const auto& [typ, expected] : cases) {
        // Only Typ is set, so the choice rests on the type alone.
        TMessHeader h;
        h.Typ = typ;
        EXPECT_EQ(TileClickAction(h), expected) << typ;
    }
}

TEST(ExternalEvaluation, StartedBesideTheProgramWithAnArgumentList)
{
    EXPECT_EQ(ExternalEvalParamsFor(42), "-exercise 42");
    EXPECT_EQ(ExternalEvalArguments("-exercise 42"), QStringList({"-exercise", "42"}));
    EXPECT_TRUE(ExternalEvalArguments("").isEmpty());

    t6test::TempDir dir;
    QList<QStringList> calls;
    const ProgramStarter starter = [&](const QString& p, const QStringList& a, const QString& d) {
        calls << (QStringList{p, d} + a);
        return true;
    };
    // Absent: nothing is started and nothing is shown.
    EXPECT_FALSE(StartDsvgAuswertung(dir.path(), "-exercise 7", starter));
    EXPECT_TRUE(calls.isEmpty());

    // An empty file with the expected name is enough for the start to go ahead.
    QFile program(dir.file("DSVG_Auswertung"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    EXPECT_TRUE(StartDsvgAuswertung(dir.path(), "-exercise 7", starter));
    ASSERT_EQ(calls.size(), 1);
    // The recording starter stores the program, then the directory, then the arguments. The
    // program is started from its own folder with the split parameter string.
    EXPECT_EQ(calls[0], QStringList({dir.path() + "/DSVG_Auswertung", dir.path(), "-exercise", "7"}));
}

TEST(Splash, VersionLineAndTwentyOneTicks)
{
    const ProgramVersion v{6, 0, 7};
    // The version shows major, then minor padded to two digits and build to three: 6, 0, 7 gives
    // 6.00.007. A non-empty hardware text is added in parentheses.
    EXPECT_EQ(SplashVersionLine(v, ""), "Version: 6.00.007");
    EXPECT_EQ(SplashVersionLine(v, "FW 2.1"), "Version: 6.00.007 (HW: FW 2.1)");
    EXPECT_EQ(SplashVersionLine({}, ""), "Version: 0.00.000");

    SplashModel m;
    // The first twenty ticks report nothing and leave the tag at 0. The twenty-first reports true
    // once.
    for (int i = 1; i <= 20; ++i)
        EXPECT_FALSE(m.Tick()) << i;
    EXPECT_EQ(m.tag(), 0);
    EXPECT_TRUE(m.Tick());
    EXPECT_EQ(m.tag(), 1);
    // Later ticks never turn it back or close it again; the count only grows.
    EXPECT_FALSE(m.Tick());
    // Twenty-two calls in all, counted even after the splash has fired.
    EXPECT_EQ(m.ticks(), 22);
    EXPECT_EQ(m.tag(), 1);
}
