// The balance test's rules without widgets: the six-trial sequence, "Fehler"
// (discard and undo), the strip's marks and bold scores, the plot geometry
// and the settings shared with the main program.
#include <gtest/gtest.h>

#include <QFile>

#include "balancetest/balance_replay.h"
#include "balancetest/balance_settings.h"
#include "balancetest/balance_test.h"
#include "core/settings/settings.h"
#include "core/records/plot_scale.h"
#include "platform/devices/sample_blocks.h"
#include "test_support.h"

using namespace t6;
using namespace t6::balance;

namespace {

// BalanceTest takes the state at construction, so st is declared first; Create then Neu leave
// trial 1 next with nothing selected, the same state the Neu call in the stop test checks
// (TrialIndex 1, both selections 0).
struct Fixture {
    AcquisitionState st;
    BalanceTest test { st };
    Fixture()
    {
        test.Create();
        test.Neu();
    }
    // One trial from Start to its normal end with this score.
    void Trial(int score)
    {
        test.BeginTrial();
        // During trial t, TrialIndex() is t. The stream is filled with 40 bytes of that index, so
        // the check after the trial can tell which trial's data ended up in DataStreams[t].
        st.DataStreams[0].assign(QByteArray(40, char(test.TrialIndex())));
        test.EndTrial(score);
    }
};

} // namespace

TEST(BalanceTest, SixTrialsAlternateAndTheBestPerLegIsBold)
{
    Fixture f;
    // Right legs run trials 1, 3 and 5 (700, 910, 910) and left legs 2, 4 and 6 (650, 650, 400),
    // filling slots 1 to 3 of each score array. The best are 910 on trials 3 and 5 and 650 on
    // trials 2 and 4.
    const int scores[] = { 700, 650, 910, 650, 910, 400 };
    for (int t = 1; t <= 6; ++t) {
        // Odd trials are right, even trials left, and one tile is checked for each trial already
        // ended.
        EXPECT_EQ(f.test.RunningSide(), t % 2 ? Side::Right : Side::Left);
        EXPECT_EQ(f.test.CheckedTiles(), t - 1);
        f.Trial(scores[t - 1]);
        EXPECT_EQ(f.st.DataStreams[std::size_t(t)].data(), QByteArray(40, char(t))) << "trial " << t << " kept";
    }
    EXPECT_TRUE(f.test.TestFinished);
    EXPECT_EQ(f.test.TrialIndex(), 6);
    EXPECT_EQ(f.test.CheckedTiles(), 6);
    EXPECT_EQ(f.test.RightScores, (std::array<int, 4> { 0, 700, 910, 910 }));
    EXPECT_EQ(f.test.LeftScores, (std::array<int, 4> { 0, 650, 650, 400 }));
    // Ties are all bold; the others not.
    const bool bold[] = { false, true, true, true, true, false };
    for (int t = 1; t <= 6; ++t) {
        EXPECT_TRUE(f.test.ScoreShown(t)) << t;
        EXPECT_EQ(f.test.ScoreBold(t), bold[t - 1]) << t;
        EXPECT_TRUE(f.test.Selectable(t)) << t;
    }
    // Each leg's selection is its latest trial, so the left title says "#3" and its stability
    // comes from trial 6's 400.
    EXPECT_EQ(f.test.SelectedSlot(Side::Right), 5);
    EXPECT_EQ(f.test.SelectedSlot(Side::Left), 6);
    EXPECT_EQ(f.test.TitleText(Side::Left), QStringLiteral("Einbeinstand links #3"));
    EXPECT_EQ(f.test.StabilityText(Side::Left), QStringLiteral("Stabilität: 40%"));
}

TEST(BalanceTest, PercentAndCaptions)
{
    // The percent is the score over ten, truncated: 475 gives 47 and 4 gives 0.
    for (auto [score, percent] : { std::pair { 475, 47 }, { 1000, 100 }, { 4, 0 }, { 0, 0 } })
        EXPECT_EQ(balance::StabilityPercent(score), percent) << score;
    Fixture f;
    EXPECT_EQ(f.test.TitleText(Side::Right), QStringLiteral("Einbeinstand rechts"));
    f.test.BeginTrial();
    EXPECT_EQ(f.test.TitleText(Side::Right), QStringLiteral("Einbeinstand rechts #1"));
    EXPECT_TRUE(f.test.StabilityText(Side::Right).isEmpty()) << "shown once trial 1 has ended";
    f.test.EndTrial(475);
    EXPECT_EQ(f.test.StabilityText(Side::Right), QStringLiteral("Stabilität: 47%"));
    f.test.BeginTrial();
    EXPECT_TRUE(f.test.StabilityText(Side::Left).isEmpty()) << "the left plot shows a stability from trial 3 on";
    f.test.EndTrial(800);
    EXPECT_EQ(f.test.StabilityText(Side::Left), QStringLiteral("Stabilität: 80%"));
}

TEST(BalanceTest, FehlerDiscardsTheRunningTrialOrUndoesTheLastOne)
{
    Fixture f;
    f.Trial(500);
    f.Trial(600);
    f.Trial(700);
    ASSERT_EQ(f.test.TrialIndex(), 4);
    // Undo right after trial 3: its score goes, trial 3 is next again.
    EXPECT_EQ(f.test.Fehler(Side::Right, false), FehlerAction::Undone);
    EXPECT_EQ(f.test.TrialIndex(), 3);
    EXPECT_EQ(f.test.RightTrialCount, 1);
    EXPECT_EQ(f.test.RightScores[2], 0);
    EXPECT_EQ(f.test.RightSelection, 1);
    EXPECT_TRUE(f.st.DataStreams[3].data().isEmpty());
    // Only one action between two Starts.
    EXPECT_EQ(f.test.Fehler(Side::Right, false), FehlerAction::Ignored);
    EXPECT_EQ(f.test.TrialIndex(), 3);

    // Discard of a running trial: nothing counted, the selection goes back.
    f.test.BeginTrial();
    // BeginTrial moves the selection to the running trial's slot 2. Discarding it returns the
    // selection to slot 1 and clears the error latch.
    EXPECT_EQ(f.test.RightSelection, 2);
    EXPECT_EQ(f.test.Fehler(Side::Right, true), FehlerAction::DiscardRunning);
    EXPECT_EQ(f.test.EndTrial(999), TrialEnd::Discarded);
    EXPECT_EQ(f.test.TrialIndex(), 3);
    EXPECT_EQ(f.test.RightSelection, 1);
    EXPECT_EQ(f.test.RightTrialCount, 1);
    EXPECT_FALSE(f.test.ErrorLatch);

    // An undo of the other leg than the last trial's takes nothing back.
    f.Trial(650);
    // The last trial was a right one, so a left "Fehler" changes nothing and the 650 stays.
    EXPECT_EQ(f.test.Fehler(Side::Left, false), FehlerAction::Ignored);
    EXPECT_EQ(f.test.TrialIndex(), 4);
    EXPECT_EQ(f.test.RightScores[2], 650);
    // Undo of trial 1 leaves nothing selected: no stability is shown.
    Fixture g;
    g.Trial(300);
    EXPECT_EQ(g.test.Fehler(Side::Right, false), FehlerAction::Undone);
    // Undoing the only right trial leaves no slot selected.
    EXPECT_EQ(g.test.RightSelection, 0);
    EXPECT_TRUE(g.test.StabilityText(Side::Right).isEmpty());
}

TEST(BalanceTest, StopInTestModeAfterTrialTwo)
{
    Fixture f;
    f.Trial(500);
    f.Trial(600);
    f.test.StopTest();
    // After two trials, stopping checks a third tile. The scores shown then follow the table
    // below, and trial 4 is shown with a score of 0.
    EXPECT_EQ(f.test.CheckedTiles(), 3);
    const bool shown[] = { true, true, false, true, false, true };
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(f.test.ScoreShown(t), shown[t - 1]) << t;
        EXPECT_TRUE(f.test.Selectable(t)) << t;
    }
    EXPECT_EQ(f.test.ScoreOfTrial(4), 0);
    // A new test.
    f.test.Neu();
    EXPECT_EQ(f.test.TrialIndex(), 1);
    EXPECT_FALSE(f.test.TestFinished);
    EXPECT_EQ(f.test.RightSelection + f.test.LeftSelection, 0);
    EXPECT_FALSE(f.test.Selectable(1));
}

TEST(BalanceTest, TilesHitAndSelection)
{
    Fixture f;
    f.Trial(500);
    const StripGeometry g { 80 }; // e 59, step 72
    // Tile 1 covers x and y from 2 to 57. x 58 and y 58 fall into a gap, x 74 (72 + 2) is in tile
    // 2, and x 442, past the sixth step, hits no tile (0).
    EXPECT_EQ(g.TileAt(2, 2), 1);
    EXPECT_EQ(g.TileAt(57, 57), 1);
    EXPECT_EQ(g.TileAt(58, 30), 0);
    EXPECT_EQ(g.TileAt(74, 30), 2);
    EXPECT_EQ(g.TileAt(30, 58), 0);
    EXPECT_EQ(g.TileAt(6 * 72 + 10, 30), 0);
    // A tile can only be selected once its trial has ended, and tile 0 never can.
    EXPECT_FALSE(f.test.SelectTile(2)) << "trial 2 not yet done";
    EXPECT_FALSE(f.test.SelectTile(0));
    f.test.RightSelection = 0;
    EXPECT_TRUE(f.test.SelectTile(1));
    EXPECT_EQ(f.test.RightSelection, 1);
    EXPECT_TRUE(f.test.Selected(1));
}

TEST(BalanceTest, PlotGeometryAndAutostartZone)
{
    // Half the plot width is 4/3 of 0.2 g: 0.1 g is 3/8 of the width.
    const PlotOffset p = SampleOffset(1638, -1638, 400, 400);
    // 1638 maps to 75 pixels and -1638 to -75, so the y sign passes through SampleOffset
    // unchanged.
    EXPECT_EQ(p.px, 75);
    EXPECT_EQ(p.py, -75);
    // Threshold 50 %: the zone ends at 0.1 g on either axis.
    EXPECT_FALSE(LeavesAutostartZone(SampleOffset(1600, 1600, 400, 400), 400, 400, 50));
    EXPECT_TRUE(LeavesAutostartZone(SampleOffset(1700, 0, 400, 400), 400, 400, 50));
    EXPECT_TRUE(LeavesAutostartZone(SampleOffset(0, -1700, 400, 400), 400, 400, 50));
    EXPECT_FALSE(LeavesAutostartZone(SampleOffset(3200, 0, 400, 400), 400, 400, 100));
}

TEST(BalanceTest, DisplayChannelStaysWithinTheFourChannels)
{
    // The balance test takes the channel as the main program's windows do.
    for (auto [mask, channel] : { std::pair { 0, 0 }, { 1, 0 }, { 2, 1 }, { 4, 2 }, { 8, 3 }, { 12, 3 }, { 15, 3 },
             { 16, 3 }, { 128, 3 }, { 255, 3 } })
        EXPECT_EQ(t6::SelectedChannel(std::uint8_t(mask)), channel) << mask;
}

// ---- Settings ------------------------------------------------------------------

TEST(BalanceSettings, ReadHeldToLimitsAndWrittenBackAtExit)
{
    t6test::TempDir dir;
    const QString file = dir.file("t.reg");
    {
        RegistryStore store(QString::fromLatin1(ProgramKey), file);
        RegistryIni ini(store, QString::fromLatin1(ProgramKey));
        ini.WriteString("Settings", "autostart_threshold", "55");
        ini.WriteString("Settings", "smoothing", "10");
        ini.WriteString("Settings", "samplerate", "0");
        ini.WriteString("Settings", "filter", "9");
        ini.WriteString("Settings", "Kundenlogo", "/praxis/logo.bmp");
        ini.WriteString("Settings", "CheckUpdate", "1");
        RegistryIni(store, QString::fromLatin1(WindowSettingsKey))
            .WriteString("StavolinSKTSettings", "Testbetrieb", "1");
        // The values reach the file only with Flush. The second store then reads that file after
        // the first store's scope has ended.
        ASSERT_TRUE(store.Flush());
    }
    RegistryStore store(QString::fromLatin1(ProgramKey), file);
    AcquisitionState st;
    // Out-of-range texts are held to limits: 55 becomes 50 and filter 9 becomes 4. A samplerate of
    // 0 reads as 800 Hz. Testbetrieb is read from the window settings key, and stat_schwelle is
    // 150 without being written.
    ReadBalanceSettings(store, st);
    EXPECT_EQ(st.ProgramSettings.autostart_schwelle, 50);
    EXPECT_EQ(st.SampleRateHz[0], 800);
    EXPECT_EQ(st.ProgramSettings.smoothing_count, 80) << "10 x 16 held to the 80 places";
    EXPECT_EQ(st.ProgramSettings.Filter, 4);
    EXPECT_TRUE(st.ProgramSettings.StavlinSKTSettings.Testbetrieb);
    EXPECT_TRUE(st.ProgramSettings.export_path.isEmpty());
    EXPECT_EQ(st.ProgramSettings.stat_schwelle, 150);

    // Written back are the thresholds, the logo, an export_path entry and 144 zero bytes of
    // Kundendaten under the root section.
    ASSERT_TRUE(WriteBalanceSettings(store, st));
    RegistryStore again(QString::fromLatin1(ProgramKey), file);
    const RegistryIni ini(again, QString::fromLatin1(ProgramKey));
    EXPECT_EQ(ini.ReadString("Settings", "autostart_threshold", "?"), QString("50"));
    EXPECT_EQ(ini.ReadString("Settings", "stat_threshold", "?"), QString("150"));
    EXPECT_EQ(ini.ReadString("Settings", "Kundenlogo", "?"), QString("/praxis/logo.bmp"));
    EXPECT_TRUE(ini.ValueExists("Settings", "export_path"));
    EXPECT_EQ(ini.ReadBinary(QString(), "Kundendaten").value_or(QByteArray("x")), QByteArray(144, '\0'));
    // Values only read are not written; the main program's own stay.
    EXPECT_EQ(ini.ReadString("Settings", "smoothing", "?"), QString("10"));
    EXPECT_EQ(ini.ReadString("Settings", "CheckUpdate", "?"), QString("1"));
    EXPECT_TRUE(RegistryIni(again, QString::fromLatin1(WindowSettingsKey))
                    .ReadBool("StavolinSKTSettings", "Testbetrieb", false));
    // The "" written for the missing export folder reads as the main
    // program's default folder there.
    EXPECT_EQ(ReadProgramSettings(again, "/export/default").export_path, QString("/export/default"));
}

TEST(BalanceSettings, ThresholdAndSmoothingLimits)
{
    struct Case {
        const char* name;
        const char* text;
        int expected;
    };
    // Each case uses a fresh store with only that one value. With that, 5 becomes 10, 150 becomes
    // 100, 0 becomes 1 and 12 becomes 10. The first settings test's smoothing 10 came out as 80
    // alongside a samplerate, so these results hold only for the lone value.
    for (const Case& c : { Case { "autostart_threshold", "5", 10 }, { "autostart_threshold", "150", 100 },
             { "autostart_threshold", "55", 50 }, { "smoothing", "0", 1 }, { "smoothing", "12", 10 } }) {
        t6test::TempDir dir;
        RegistryStore store(QString::fromLatin1(ProgramKey), dir.file("t.reg"));
        RegistryIni(store, QString::fromLatin1(ProgramKey)).WriteString("Settings", c.name, c.text);
        AcquisitionState st;
        ReadBalanceSettings(store, st);
        const int got = QByteArray(c.name) == "smoothing" ? st.ProgramSettings.smoothing_count
                                                          : st.ProgramSettings.autostart_schwelle;
        EXPECT_EQ(got, c.expected) << c.name << " " << c.text;
    }
}

TEST(BalanceReplay, StoredBlocksAreCheckedBeforeUse)
{
    AcquisitionState st;
    st.ProgramSettings.smoothing_count = 1;
    st.AcquireChannelMask[0] = 1;
    for (AxisEntry& e : st.SensorConfig)
        e = AxisEntry { 0, 1, 0, 0, 0, 0, 0 };
    st.SensorMap[0] = st.SensorConfig;
    const std::vector<TXYZ> samples(5, TXYZ { 300, -200, 0 });
    // Sensor 0's block claims 9 samples and is held to the 5 present. Blocks of sensors 6 and 200
    // are skipped, and the 25 trailing bytes form a partial block that is skipped too.
    QByteArray blocks = BlockBytes(
        { MakeSampleBlock(0, 9, samples), MakeSampleBlock(6, 5, samples), MakeSampleBlock(200, 5, samples) });
    blocks.append(QByteArray(25, '\x05'));
    const std::vector<QPoint> values = ReplayValues(blocks, st);
    EXPECT_EQ(values.size(), 5u) << "count held to five, sensors beyond 3 and the partial block skipped";
    // With SensorMap set from the plain AxisEntry rows, the first value is the raw x and y of the
    // sample.
    EXPECT_EQ(values.front(), QPoint(300, -200));
    // Both no blocks at all and a sensor with every sample the same score 1000.
    EXPECT_EQ(ScoreBlocks(QByteArray(), st), 1000);
    EXPECT_EQ(ScoreBlocks(blocks, st), 1000) << "a still sensor";
    // The replay leaves the live state alone.
    EXPECT_EQ(st.pipeline.Stats[0].AnzWert, 0);
    EXPECT_EQ(st.SampleCounter, 0);
}
