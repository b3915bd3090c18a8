// The XY window's drawing: a full redraw of the target and of the strips
// from a 60 s trial at 800 Hz, and one live acquisition tick with four
// sensors at 800 Hz, including the drawing of every taken sample and the
// copy to the screen. Goals: redraw under 10 ms, tick under 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <memory>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_timers.h"
#include "core/records/measurement_record.h"
#include "measure/platform/plot_widget.h"
#include "measure/platform/tform5.h"
#include "platform/common/tick_count.h"
#include "platform/devices/scripted_devices.h"
#include "ui_tform5.h"

using namespace t6;

namespace {

// Five samples per block at 800 Hz means 160 blocks per second per sensor.
constexpr int kRateHz = 800;
constexpr int kSamplesPerBlock = 5;

// Builds one block for `sensor`. Byte 0 holds the sensor number and byte 5 the sample count. `n`
// is that sensor's running sample index, advanced by five, so successive blocks continue the same
// curves.
SampleBlock SwayBlock(int sensor, int& n)
{
    SampleBlock b;
    b.bytes[0] = static_cast<std::uint8_t>(sensor);
    b.bytes[5] = kSamplesPerBlock;
    b.bytes[6] = 150;
    for (int i = 0; i < kSamplesPerBlock; ++i) {
        const double t = (n++) / double(kRateHz);
        // X combines a slow swing of amplitude 2500 with a fast one of 400; Y does the same with
        // 1800 and 300; Z is constant. At t = 0, X = 0 and Y = 2100.
        b.setSample(i, TXYZ{static_cast<std::int16_t>(2500 * std::sin(t * 2.1) + 400 * std::sin(t * 37)),
                            static_cast<std::int16_t>(1800 * std::cos(t * 1.3) + 300 * std::cos(t * 23)), 16384});
    }
    return b;
}

// 60 s at 800 Hz of sensor 1.
QByteArray SixtySeconds()
{
    QByteArray blocks;
    int n = 0;
    // 60 × 800 / 5 = 9600 blocks, each carrying sensor number 0 in byte 0.
    for (int b = 0; b < 60 * kRateHz / kSamplesPerBlock; ++b)
        blocks.append(SwayBlock(0, n).ToBytes());
    return blocks;
}

// Settings, frame and canvas are prepared once. Each iteration is a full redraw that replays all
// 9600 blocks.
void Redraw(benchmark::State& state, PlotView view)
{
    const QByteArray blocks = SixtySeconds();
    TrialHeader h = MakeTrialHeader(1, WindowDefaultAxisConfig(), 60, 4, 0);
    PipelineConfig base;
    base.SmoothingCount = 16;
    base.FilterLength = FilterLengthForRate(kRateHz);
    PlotReplay replay;
    replay.Blocks = QByteArrayView(blocks);
    replay.Settings = TrialReplaySettingsFor(h, base);
    PlotFrame frame;
    frame.View = view;
    frame.ZoomLevel = 4;
    frame.DurationSec = 60;
    frame.RateHz = kRateHz;
    frame.Background = QImage(200, 200, QImage::Format_ARGB32);
    frame.Background.fill(QColor(200, 220, 240));
    PlotCanvas canvas;
    // The target is drawn on a 700×700 canvas, the strips on 720×700.
    canvas.Resize(view == PlotView::Target ? 700 : 720, 700);
    for (auto _ : state) {
        const TrialReplay r = canvas.Redraw(frame, replay);
        benchmark::DoNotOptimize(r.Samples);
    }
    // A fixed 48,000 (60 × 800), not read from the replay.
    state.counters["samples"] = 60.0 * kRateHz;
}

void BM_RedrawTarget(benchmark::State& state) { Redraw(state, PlotView::Target); }

// The frame of a redraw without samples (background, axes, corners), for comparison.
void BM_RedrawTargetFrameOnly(benchmark::State& state)
{
    // No replay is given, so only the frame is drawn; compare with BM_RedrawTarget.
    PlotFrame frame;
    frame.ZoomLevel = 4;
    frame.Background = QImage(200, 200, QImage::Format_ARGB32);
    frame.Background.fill(QColor(200, 220, 240));
    PlotCanvas canvas;
    canvas.Resize(700, 700);
    for (auto _ : state)
        canvas.Redraw(frame, PlotReplay());
}
// Registration order sets the order of the runs: frame only, target, replay only, strips.
BENCHMARK(BM_RedrawTargetFrameOnly)->Unit(benchmark::kMillisecond);
void BM_RedrawStrips(benchmark::State& state) { Redraw(state, PlotView::Strips); }
BENCHMARK(BM_RedrawTarget)->Unit(benchmark::kMillisecond);

// The replay alone (pipeline without drawing), for comparison.
void BM_ReplayOnly(benchmark::State& state)
{
    const QByteArray blocks = SixtySeconds();
    PipelineConfig base;
    base.SmoothingCount = 16;
    base.FilterLength = FilterLengthForRate(kRateHz);
    const TrialReplaySettings settings =
        TrialReplaySettingsFor(MakeTrialHeader(1, WindowDefaultAxisConfig(), 60, 4, 0), base);
    for (auto _ : state) {
        // The replay with no canvas, so the difference from the redraws is the drawing itself.
        const TrialReplay r = ReplayTrial(QByteArrayView(blocks), settings);
        benchmark::DoNotOptimize(r.Samples);
    }
}
BENCHMARK(BM_ReplayOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawStrips)->Unit(benchmark::kMillisecond);

// One 50 ms acquisition tick: 4 sensors x 800 Hz = 32 blocks read, the 8 of
// the selected sensor taken, smoothed, drawn and recorded, the statistics
// fed, then TimerProc and the copy of the plot to the screen.
void LiveTick(benchmark::State& state, int tab)
{
    // Static, because a capture-less lambda can only read it that way. It survives between both
    // LiveTick benchmarks, so the second continues from the first's time. Each iteration adds 50,
    // one tick.
    static std::uint32_t now = 1000;
    SetTickSource([] { return now; });
    AcquisitionState st;
    st.ProgramSettings.SamplerateIndex = 0;
    st.ProgramSettings.smoothing_count = 16;
    st.ProgramSettings.stat_schwelle = 150;
    st.ProgramSettings.StavlinXYSettings.messdauer = 100000;
    st.ProgramSettings.StavlinXYSettings.zoom = 4;
    st.ProgramSettings.StavlinXYSettings.pausenzeit = 5;
    // One sensor rate of 800 Hz and four wired sensors, matching the 4 × 8 blocks queued per tick.
    st.SampleRateHz[0] = kRateHz;
    st.DEVOnline = true;
    st.WiredSensorCount = 4;
    ScriptedKabrix kabrix;
    kabrix.station.open = true;
    ScriptedSendrix sendrix;
    MeasurementWindows windows;
    DeviceTimers timers;
    // The tick shares the state, the scripted devices and the `windows` registry in which the form
    // is registered below.
    AcquisitionTick tick(st, kabrix, sendrix, windows, timers.Timer1, timers.Entprell_Timer);
    MeasurementServices services;
    services.State = &st;
    services.Timer1 = &timers.Timer1;
    services.Timer2 = &timers.Timer2;
    services.EntprellTimer = &timers.Entprell_Timer;
    services.Station = &kabrix;
    services.Pause = [](int) {};
    TForm5 form(services);
    windows.Register(TypeStavolinXY, &form);
    form.resize(1280, 1024);
    st.ProgramSettings.StavlinXYSettings.messtyp = 0;
    PrepareXYLaunch(form, st, QString());
    form.show();
    // Tab 0 shows the target, tab 1 the strips. It is chosen before GlassButton1Click.
    form.ui().TabControl1->setCurrentIndex(tab);
    form.GlassButton1Click();
    std::array<int, 4> n{};
    for (auto _ : state) {
        // Making and queueing the blocks is untimed. Eight blocks per sensor are 40 samples, 50 ms
        // at 800 Hz, interleaved over the four sensors.
        state.PauseTiming();
        std::vector<SampleBlock> blocks;
        for (int b = 0; b < 8; ++b)
            for (int s = 0; s < 4; ++s)
                blocks.push_back(SwayBlock(s, n[static_cast<std::size_t>(s)]));
        kabrix.station.queueBlocks(blocks);
        now += 50;
        // Clearing the recorded stream beyond 8 MiB, in the untimed part, keeps memory from
        // growing over many iterations.
        if (st.DataStreams[0].size() > 8 * 1024 * 1024)
            st.DataStreams[0].clear();
        state.ResumeTiming();
        tick.Timer1Timer(&timers.Timer1);
        // repaint() paints at once rather than scheduling, so the copy to the screen falls inside
        // the timing.
        form.ui().PaintBox1->repaint();
    }
    // Stops the timer, hides the form and restores the default tick source, so the next benchmark
    // starts from a clean setup.
    timers.Timer1.stop();
    form.hide();
    SetTickSource({});
}
void BM_LiveTickTarget(benchmark::State& state) { LiveTick(state, 0); }
void BM_LiveTickStrips(benchmark::State& state) { LiveTick(state, 1); }
BENCHMARK(BM_LiveTickTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveTickStrips)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen is used only when no platform is given, so a real display can still be chosen
    // through the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Initialized after QApplication, which removes the arguments Qt recognizes before the
    // benchmark library parses the rest.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
