// The seat windows' logic: duration check, pixel mapping, sensor panel of
// the radio modules with the low-battery switch-off, axis value reader,
// comparison check and the scores the statistics give the seat kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/pipeline.h"
#include "measure/platform/multi_plot.h"
#include "core/records/plot_scale.h"
#include "measure/seat/seat_logic.h"
#include "measure/seat/two_sensor_logic.h"
#include "platform/devices/sample_blocks.h"
#include "platform/registry/registry_store.h"
#include "test_support.h"

using namespace t6;

namespace {

// Blocks of 3 samples of channel `ch` from a function of the sample index.
template <typename F> QByteArray Blocks(int samples, int ch, F f)
{
    QByteArray out;
    for (int i = 0; i < samples; i += 3) {
        std::vector<TXYZ> s;
        for (int k = 0; k < 3; ++k)
            s.push_back(f(i + k));
        const SampleBlock b = MakeSampleBlock(static_cast<std::uint8_t>(ch), 3, s, 180, 0xC4, 0);
        out.append(reinterpret_cast<const char*>(b.bytes.data()), kSampleBlockSize);
    }
    return out;
}

void AddModule(AcquisitionState& st, int m, char kind, std::uint8_t battery, bool online = true)
{
    TSendrixDEV& d = st.RadioDevices[static_cast<std::size_t>(m)];
    d.Typ = kind;
    d.Online = online;
    d.Battery = battery;
    d.SN_FUNK = QStringLiteral("RF000001");
    d.RSSI = 196;
    st.RadioDeviceCount = static_cast<std::uint8_t>(std::max<int>(st.RadioDeviceCount, m + 1));
}

} // namespace

TEST(SeatLogic, DurationTextsThatRunNoTrialAreRefused)
{
    for (const char* bad : { "", "0", "00", "000", "abc", "-1", "1.5" })
        EXPECT_FALSE(ParseDuration(QLatin1String(bad))) << bad;
    EXPECT_EQ(ParseDuration(QStringLiteral("10")), 10);
    EXPECT_EQ(ParseDuration(QStringLiteral("007")), 7);
    EXPECT_TRUE(DurationKeyPasses(QChar('5')));
    EXPECT_TRUE(DurationKeyPasses(QChar(8)));
    EXPECT_FALSE(DurationKeyPasses(QChar('-')));
    // A progress display with a duration of 0 divides by nothing.
    EXPECT_EQ(TrialProgressPercent(25, 0, 50), 0);
}

TEST(SeatLogic, PixelMappingUsesEachWindowsScaleAndStaysWithin16Bits)
{
    // Seat zoom 4: v = 0.1 g, S = 0.1333; 1 g at a half side of 250 px is
    // 250 / 0.1333 = 1875 px.
    EXPECT_EQ(SeatOffsets(16384, -16384, 500, 500, SeatScaleDivisor(SeatXYMember(), 4)), QPoint(1875, -1875));
    // Dovrana: the platform table (zoom 4: 0.2 g).
    EXPECT_EQ(SeatOffsets(16384, 0, 500, 500, SeatScaleDivisor(DovranaXYMember(), 4)), QPoint(938, 0));
    // The highest seat zoom drives a full deflection far beyond 16 bits.
    const QPoint far = SeatOffsets(32767, -32768, 1000, 1000, SeatScaleDivisor(SeatCirclesMember(), 10));
    EXPECT_EQ(far, QPoint(32767, -32768));
    // Autostart circle: 3/4 of 50 % of the half side (250) = 93.75 px.
    EXPECT_FALSE(LeavesAutostartCircle(QPoint(93, -93), 500, 500, 50));
    EXPECT_TRUE(LeavesAutostartCircle(QPoint(0, 94), 500, 500, 50));
}

TEST(SeatLogic, QuadrantPercentagesNeverDivideByZero)
{
    struct Case {
        std::array<std::int32_t, 4> counts;
        std::array<int, 4> shares;
    };
    for (const Case& c : { Case { { 3, 0, 0, 0 }, { 100, 0, 0, 0 } }, Case { { 0, 0, 0, 0 }, { 25, 25, 25, 25 } },
             Case { { 1, 1, 0, 0 }, { 50, 50, 0, 0 } }, Case { { 0, 0, 0, 7 }, { 0, 0, 0, 100 } },
             Case { { 1, 1, 1, 1 }, { 25, 25, 25, 25 } } })
        EXPECT_EQ(QuadrantShares(c.counts), c.shares);
}

TEST(SeatLogic, AxisValueMissingGivesDefaultsShortValueOverlaysThePrevious)
{
    t6test::TempDir tmp;
    RegistryStore store { QString::fromLatin1(ProgramKey), tmp.file("Tremora6.reg") };
    AxisConfig previous {};
    for (AxisEntry& e : previous)
        e = AxisEntry { 2, 0, 1, 1, 1, 0, 3 };
    const AxisConfig missing = ReadSeatAxisConfig(store, QStringLiteral("SitzXYAxisConfig"), previous);
    for (const AxisEntry& e : missing)
        EXPECT_EQ(e, (AxisEntry { 0, 1, 2, 0, 0, 0, 0 }));

    // Seven bytes: sensor 1 only; sensors 2..4 keep what they had.
    RegistryIni(store, QString::fromLatin1(ProgramKey))
        .WriteBinary(QString(), QStringLiteral("SitzXYAxisConfig"), QByteArray("\x01\x00\x02\x00\x01\x00\x00", 7));
    const AxisConfig shortValue = ReadSeatAxisConfig(store, QStringLiteral("SitzXYAxisConfig"), previous);
    EXPECT_EQ(shortValue[0], (AxisEntry { 1, 0, 2, 0, 1, 0, 0 }));
    EXPECT_EQ(shortValue[1], previous[1]);
    EXPECT_EQ(shortValue[3], previous[3]);
}

TEST(SeatLogic, LowBatterySwitchesTheModuleOffOnceUntilItGoesOffline)
{
    AcquisitionState st;
    AddModule(st, 0, 'A', 150);
    LowBatteryGuard guard;
    std::vector<int> shownAt;
    for (int tick = 1; tick <= 6; ++tick) {
        const SensorPanelStep s = SeatSensorPanel(st, SeatXYMember(), guard, true);
        if (s.ShowCriticalBattery) {
            shownAt.push_back(tick);
            EXPECT_EQ(s.SleepModules, std::vector<int> { 0 });
        }
        EXPECT_EQ(s.Views[0].Icon, kSeatIconBatteryLow);
    }
    EXPECT_EQ(shownAt, std::vector<int> { 4 });
    // The module went offline and comes back still low: a new warning.
    st.RadioDevices[0].Online = false;
    SeatSensorPanel(st, SeatXYMember(), guard, true);
    st.RadioDevices[0].Online = true;
    EXPECT_TRUE(SeatSensorPanel(st, SeatXYMember(), guard, true).ShowCriticalBattery);

    // 160..164: the low icon, but the count starts again.
    AcquisitionState st2;
    AddModule(st2, 0, 'A', 162);
    LowBatteryGuard g2;
    st2.LowBatteryTicks = 3;
    const SensorPanelStep s = SeatSensorPanel(st2, SeatXYMember(), g2, true);
    EXPECT_EQ(st2.LowBatteryTicks, 0);
    EXPECT_EQ(s.Views[0].Icon, kSeatIconBatteryLow);
    EXPECT_FALSE(s.ShowCriticalBattery);
    // The trainer windows never switch a module off.
    AcquisitionState st3;
    AddModule(st3, 0, 'B', 10);
    LowBatteryGuard g3;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SeatSensorPanel(st3, DovranaXYMember(), g3, true).SleepModules.empty());
}

TEST(SeatLogic, SensorPanelActivatesModulesOfTheKindAndClampsTheSelection)
{
    AcquisitionState st;
    AddModule(st, 0, 'B', 180);
    AddModule(st, 1, 'A', 180);
    AddModule(st, 2, 'A', 180);
    LowBatteryGuard guard;
    st.ActiveChannels = 8; // sensor 4: only two seat modules exist
    SensorPanelStep s = SeatSensorPanel(st, SeatXYMember(), guard, true);
    EXPECT_EQ(st.ActiveChannels, 2);
    EXPECT_TRUE(s.StartEnabled);
    EXPECT_FALSE(st.RadioDevices[0].Active);
    EXPECT_TRUE(st.RadioDevices[1].Active);
    EXPECT_TRUE(st.RadioDevices[2].Active);
    EXPECT_TRUE(s.Views[1].Enabled && s.Views[1].Selected);
    EXPECT_FALSE(s.Views[2].Enabled);
    EXPECT_EQ(s.Views[0].Hint, QStringLiteral("Batterie: 4,5 V\n\rRF000001\n\rRFKanal: 196"));
    EXPECT_FALSE(SeatSensorPanel(st, SeatXYMember(), guard, false).StartEnabled); // light red duration

    // A click on sensor 1 makes only the first seat module active; the next
    // tick applies the seat rule again (all modules of the kind).
    SelectSeatSensor(st, SeatXYMember(), 1);
    EXPECT_TRUE(st.RadioDevices[1].Active);
    EXPECT_FALSE(st.RadioDevices[2].Active);
    SeatSensorPanel(st, SeatXYMember(), guard, true);
    EXPECT_TRUE(st.RadioDevices[2].Active);
    EXPECT_EQ(st.ActiveChannels, 1);

    // Trainer: options go only to modules of the kind not active yet.
    st.RadioDevices[0].Active = true;
    s = SeatSensorPanel(st, DovranaXYMember(), guard, true);
    EXPECT_TRUE(s.OptionModules.empty());
    st.RadioDevices[0].Active = false;
    s = SeatSensorPanel(st, DovranaXYMember(), guard, true);
    EXPECT_EQ(s.OptionModules, std::vector<int> { 0 });
    EXPECT_FALSE(st.RadioDevices[1].Active);

    // No module of the kind: nothing to start, no selection.
    AcquisitionState none;
    s = SeatSensorPanel(none, SeatXYMember(), guard, true);
    EXPECT_FALSE(s.StartEnabled);
    EXPECT_EQ(none.ActiveChannels, 0);
}

TEST(SeatLogic, ComparisonRowsAreCheckedBeforeAnythingIsLoaded)
{
    const QByteArray blocks = Blocks(9, 0, [](int i) { return TXYZ { static_cast<std::int16_t>(i * 100), 0, 0 }; });
    AxisConfig axes {};
    const QByteArray header = EncodeTrialHeader(MakeTrialHeader(1, axes, 10, 6, 2));
    const QByteArray daten = EncodeDatenBlob({ blocks });
    const QByteArray head = EncodeHeaderBlob({ header });
    auto good = ReadComparison(150, daten, head);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Blocks, blocks);
    ASSERT_TRUE(good->Header);
    EXPECT_EQ(good->Header->Zoom, 6);

    QString error;
    QByteArray longLength = daten;
    longLength[4] = char(0x7F); // the trial claims more bytes than follow
    QByteArray badZoom = header;
    badZoom[33] = 11;
    QByteArray badChannel = blocks;
    badChannel[40] = 7; // second block of sensor 8
    EXPECT_FALSE(ReadComparison(150, longLength, head, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadComparison(150, daten, EncodeHeaderBlob({ badZoom })));
    QByteArray badRate = header;
    badRate[34] = 9; // no such rate: the comparison would run on a wrong time base
    EXPECT_FALSE(ReadComparison(150, daten, EncodeHeaderBlob({ badRate }), &error));
    EXPECT_FALSE(ReadComparison(150, EncodeDatenBlob({ badChannel }), head));
    EXPECT_FALSE(ReadComparison(150, EncodeDatenBlob({}), QByteArray()));

    // Applying: the Dovrana window takes the rate, a seat window does not.
    AcquisitionState st;
    ApplyComparison(st, DovranaXYMember(), *good);
    EXPECT_EQ(st.DataStreams[1].data(), blocks);
    EXPECT_EQ(st.LoadedRangeIndex[0], 6);
    EXPECT_EQ(st.SampleRateHz[1], 200);
    AcquisitionState seat;
    ApplyComparison(seat, SeatXYMember(), *good);
    EXPECT_EQ(seat.SampleRateHz[1], 50);
}

TEST(SeatLogic, SavedRowLeavesTheUnfilledColumnsNull)
{
    const MeasurementRow row = SeatMeasurementRow(5, 152, QByteArray(40, '\0'), QByteArray(35, '\1'), QDateTime());
    EXPECT_EQ(row.Typ, 152);
    EXPECT_FALSE(row.Geraet || row.Riegeleinstellung || row.Fehler || row.Schmerzen || row.Messdauer || row.Pause);
    EXPECT_EQ(row.Daten.size(), 4 + 4 + 40);
    EXPECT_EQ(row.Header->size(), 4 + 35);
}

// Scores of the seat kinds from the statistics: a steady lateral swing of
// +-900 scaled units fills the outer band on both sides (1000); the
// circles score counts the share of samples in the 750..1500 ring.
TEST(SeatLogic, LateralAndCirclesScoresOfScriptedMovements)
{
    PipelineConfig cfg;
    cfg.Zoom = 4; // v = 0.1 g: raw units equal scaled units
    cfg.SampleRateHz = 50;
    cfg.SmoothingCount = 1;
    cfg.SensorMap[0][0] = AxisEntry { 0, 1, 2, 0, 0, 0, 0 };
    const double pi = std::acos(-1.0);
    // 1 Hz, 4.3 s: four completed swings.
    const QByteArray swing = Blocks(216, 0, [pi](int i) {
        return TXYZ { static_cast<std::int16_t>(std::lround(900 * std::sin(2 * pi * i / 50.0))), 0, 0 };
    });
    cfg.StatisticsType = 152;
    ReplayOptions o;
    o.MaxCount = 3;
    PipelineState s = ReplayBlocks(cfg, swing, o);
    EXPECT_EQ(s.Stats[0].AnzAmpl.X, 4);
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 1000);
    // In the inner band each extreme earns Round(1000 / (4 x 4)) = 62 (62.5
    // to the even neighbour), eight of them 496.
    const QByteArray small = Blocks(216, 0, [pi](int i) {
        return TXYZ { static_cast<std::int16_t>(std::lround(600 * std::sin(2 * pi * i / 50.0))), 0, 0 };
    });
    s = ReplayBlocks(cfg, small, o);
    EXPECT_EQ(s.Stats[0].Punkte.Punkte, 496);

    // A circle of radius 1000: every sample in the ring.
    cfg.StatisticsType = 153;
    const QByteArray circle = Blocks(150, 0, [pi](int i) {
        const double a = 2 * pi * i / 50.0;
        return TXYZ { static_cast<std::int16_t>(std::lround(1000 * std::cos(a))),
            static_cast<std::int16_t>(std::lround(1000 * std::sin(a))), 0 };
    });
    EXPECT_EQ(ReplayBlocks(cfg, circle, o).Stats[0].Punkte.Punkte, 1000);
}

// --- Two-sensor window -------------------------------------------------------------

// Default axes, the dialog's places in Slot order, and each plot's scale:
// plot 1 spans +-8/3 g at level 1 and +-0.8/3 g at level 10, plot 2
// +-1.0667 g and +-0.1067 g.
TEST(TwoSensorLogic, AxesPlacesAndScalesOfBothPlots)
{
    const AxisConfig a = TwoSensorDefaultAxes();
    EXPECT_EQ(a[0].Slot, 1);
    EXPECT_EQ(a[1].Slot, 0);
    EXPECT_EQ(a[2].Slot, 1);
    EXPECT_EQ(a[3].Slot, 0);
    EXPECT_EQ(a[1].XSource, 0);
    EXPECT_EQ(a[1].YSource, 1);
    EXPECT_EQ(a[1].ZSource, 2);
    // Choosing "Hand" (item 1) gives Slot 1, the plot captioned "Hand".
    EXPECT_EQ(TwoSensorPlaces(), (QStringList { "DOVRANA", "Hand" }));
    EXPECT_EQ(PlotOfSensor(a, 0, kTwoSensorPlots), 2);
    EXPECT_EQ(PlotOfSensor(a, 1, kTwoSensorPlots), 1);

    struct Case {
        int plot, zoom;
        double s;
    };
    for (const Case c : { Case { 1, 1, 8.0 / 3 }, Case { 1, 10, 0.8 / 3 }, Case { 2, 1, 0.8 / 3 * 4 },
             Case { 2, 10, 0.08 / 3 * 4 }, Case { 2, 0, 0.8 / 3 * 4 } })
        EXPECT_NEAR(TwoSensorDivisor(c.plot, c.zoom), c.s, 1e-9) << c.plot << " " << c.zoom;
    // S g reaches the plot's edge; positive Y below the centre.
    EXPECT_EQ(TwoSensorPoint(16384 * 8 / 3, 16384 * 8 / 3, 400, 300, 1, 1), QPoint(400, 300));
    EXPECT_EQ(TwoSensorPoint(0, -17476, 400, 300, 2, 1), QPoint(200, 0));
}

// Blocks are recorded by their sensor's Slot; a Slot outside the two plots
// is neither recorded nor drawn, and a trial with hand data only can be saved.
TEST(TwoSensorLogic, SlotsRouteTheBlocksAndAnyLiveStreamCanBeSaved)
{
    AcquisitionState st;
    st.MeasurementType = 122;
    st.SensorConfig = TwoSensorDefaultAxes();
    st.SensorConfig[2].Slot = 2;
    st.SensorConfig[3].Slot = 255;
    EXPECT_EQ(LiveStreamSlot(st, 0), 1);
    EXPECT_EQ(LiveStreamSlot(st, 1), 0);
    EXPECT_EQ(LiveStreamSlot(st, 2), -1);
    EXPECT_EQ(LiveStreamSlot(st, 3), -1);
    EXPECT_EQ(PlotOfSensor(st.SensorConfig, 2, kTwoSensorPlots), 0);

    EXPECT_FALSE(TwoSensorSaveable(st));
    st.DataStreams[1].append(QByteArray(40, '\0')); // the hand sensor only
    EXPECT_TRUE(TwoSensorSaveable(st));
    const TrialBlobs b = MultiPlotBlobs(st, kTwoSensorPlots);
    const StoredMeasurementResult r = ReadStoredMeasurement(122, b.Daten, b.Header);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Measurement->TrialCount(), 1);
}

// A stored row of six entries: only as many as there are plots are loaded,
// into slots 4 and 5; slots beyond keep what they held. A row whose entry
// claims more bytes than follow is refused by the reader.
TEST(TwoSensorLogic, ComparisonTakesAtMostOneEntryPerPlot)
{
    std::vector<QByteArray> data, heads;
    for (int i = 0; i < 6; ++i) {
        data.push_back(Blocks(3, 0, [i](int) { return TXYZ { static_cast<std::int16_t>(i * 100), 0, 0 }; }));
        heads.push_back(EncodeTrialHeader(MakeTrialHeader(1, TwoSensorDefaultAxes(), 10, i + 1, 4)));
    }
    const StoredMeasurementResult r = ReadStoredMeasurement(122, EncodeDatenBlob(data), EncodeHeaderBlob(heads));
    ASSERT_TRUE(r.ok());
    AcquisitionState st;
    st.DataStreams[6].append(QByteArrayLiteral("kept"));
    st.LoadedRangeIndex[2] = 9;
    EXPECT_EQ(LoadComparison(st, *r.Measurement, kComparisonFirstSlot, kTwoSensorPlots), 2);
    EXPECT_EQ(st.DataStreams[4].data(), data[0]);
    EXPECT_EQ(st.DataStreams[5].data(), data[1]);
    EXPECT_EQ(st.DataStreams[6].data(), QByteArrayLiteral("kept"));
    EXPECT_EQ(st.LoadedRangeIndex[0], 1);
    EXPECT_EQ(st.LoadedRangeIndex[1], 2);
    EXPECT_EQ(st.LoadedRangeIndex[2], 9);

    QByteArray daten = EncodeDatenBlob(data);
    daten[4] = char(0x7F);
    EXPECT_FALSE(ReadStoredMeasurement(122, daten, EncodeHeaderBlob(heads)).ok());
}

// Battery: module k sets the states of sensors k and k + 1; a fourth module
// stays within the four places.
TEST(TwoSensorLogic, BatteryStatesStayWithinTheFourPlaces)
{
    std::array<std::int32_t, 4> states { -1, -1, -1, -1 };
    EXPECT_EQ(TwoSensorBattery(states, { 90 }, 85), kSeatIconBatteryGood);
    EXPECT_EQ(states, (std::array<std::int32_t, 4> { 2, 2, -1, -1 }));
    EXPECT_EQ(TwoSensorBattery(states, { 90 }, 85), 0); // unchanged
    EXPECT_EQ(TwoSensorBattery(states, { 84, 90, 90, 80, 70 }, 85), kSeatIconBatteryLow);
    EXPECT_EQ(states, (std::array<std::int32_t, 4> { 3, 2, 2, 3 }));
}

// The two-sensor sensor panel: one trainer module serves the places of
// sensors 1 and 2 (hint of the module, battery icon on both), places beyond
// 2n show no sensor, the selection is both sensors; a module that comes
// online gets the options of its second sensor only when it has two
// channels. With two modules the places 3 and 4 keep what they showed.
TEST(TwoSensorLogic, SensorPanelServesBothSensorsOfAModule)
{
    AcquisitionState st;
    st.BatteryIconState.fill(-1);
    AddModule(st, 0, 'B', 184);
    AddModule(st, 1, 'A', 180); // another kind: never active
    st.RadioDevices[0].Ch_Count = 2;
    st.RadioDevices[1].Active = true;
    std::array<SeatSlotView, 4> views {};
    TwoSensorPanelStep step = TwoSensorPanel(st, views, true, QLocale::c());
    EXPECT_TRUE(step.StartEnabled);
    EXPECT_EQ(step.Options, (std::vector<TwoSensorOption> { { 0, 0 }, { 0, 1 } }));
    EXPECT_TRUE(st.RadioDevices[0].Active);
    EXPECT_FALSE(st.RadioDevices[1].Active);
    EXPECT_EQ(st.ActiveChannels, 3);
    EXPECT_EQ(st.BatteryIconState, (std::array<std::int32_t, 4> { 2, 2, 0, 0 }));
    const QString hint = ModuleHint(st.RadioDevices[0], 80, QLocale::c());
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Batterie: 2.3 V"))) << hint.toStdString();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const SeatSlotView& v = views[static_cast<std::size_t>(s)];
        EXPECT_EQ(v.Enabled, s < 2);
        EXPECT_EQ(v.Icon, s < 2 ? kSeatIconBatteryGood : kSeatIconNoSensor);
        EXPECT_EQ(v.Hint, s < 2 ? hint : QString());
        EXPECT_EQ(v.Selected, s < 2);
    }
    // Already active: no options again; a low byte turns both icons low.
    st.RadioDevices[0].Battery = 84;
    step = TwoSensorPanel(st, views, false, QLocale::c());
    EXPECT_FALSE(step.StartEnabled); // the duration edit is red
    EXPECT_TRUE(step.Options.empty());
    EXPECT_EQ(views[0].Icon, kSeatIconBatteryLow);
    EXPECT_EQ(views[1].Icon, kSeatIconBatteryLow);
    EXPECT_EQ(st.BatteryIconState, (std::array<std::int32_t, 4> { 3, 3, 0, 0 }));

    // Offline: no sensor anywhere, nothing selected.
    st.RadioDevices[0].Online = false;
    step = TwoSensorPanel(st, views, true, QLocale::c());
    EXPECT_FALSE(step.StartEnabled);
    EXPECT_EQ(st.ActiveChannels, 0);
    EXPECT_FALSE(st.RadioDevices[0].Active);
    for (const SeatSlotView& v : views) {
        EXPECT_EQ(v.Icon, kSeatIconNoSensor);
        EXPECT_FALSE(v.Enabled);
    }
    // Back with one channel only: the first sensor's options only.
    st.RadioDevices[0].Online = true;
    st.RadioDevices[0].Ch_Count = 1;
    step = TwoSensorPanel(st, views, true, QLocale::c());
    EXPECT_EQ(step.Options, (std::vector<TwoSensorOption> { { 0, 0 } }));
    EXPECT_EQ(st.ActiveChannels, 3);
    EXPECT_EQ(views[0].Icon, kSeatIconBatteryLow);

    // A second trainer module: places 3 and 4 keep their look, module 2
    // writes the states of sensors 2 and 3 (its icon shows on 1 and 2).
    AddModule(st, 2, 'B', 84);
    st.RadioDevices[0].Battery = 180;
    views[2].Hint = QStringLiteral("kept");
    step = TwoSensorPanel(st, views, true, QLocale::c());
    EXPECT_EQ(step.Options, (std::vector<TwoSensorOption> { { 2, 0 } }));
    EXPECT_EQ(views[2].Hint, QStringLiteral("kept"));
    EXPECT_EQ(st.BatteryIconState, (std::array<std::int32_t, 4> { 2, 3, 3, 0 }));
    EXPECT_EQ(views[0].Icon, kSeatIconBatteryLow);
    EXPECT_EQ(views[0].Hint, ModuleHint(st.RadioDevices[0], 80, QLocale::c()));

    // At show every module of the kind gets both sensors' options.
    EXPECT_EQ(TwoSensorActivate(st, true), (std::vector<TwoSensorOption> { { 0, 0 }, { 0, 1 }, { 2, 0 }, { 2, 1 } }));
}
