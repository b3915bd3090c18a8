/*
 * Builds a bench on which the device link and the acquisition tick share one AcquisitionState, one
 * pair of scripted device sets, one window registry and one recording main-window fake, so a test
 * can drive either side and read the other's effects. Time comes from the bench's own `now` field
 * through SetTickSource, and the link's pauses are appended to `pauses` instead of waited out.
 * Every window kind gets a FakeWindow that counts the protocol calls and records painted values.
 * startTrial puts the state where a window's Start would leave it before Timer1 ticks are fed.
 */
#pragma once
// Test bench of the device link and the acquisition tick: scripted devices,
// a fake clock, recording fakes of the measurement windows and of the main
// window's actions, and the real timers.
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/acquisition/acquisition_tick.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/window_protocol.h"
#include "platform/common/tick_count.h"
#include "platform/devices/sample_blocks.h"
#include "platform/devices/scripted_devices.h"

namespace t6test {

class FakeWindow : public t6::MeasurementWindowLink {
public:
    // Keeps only a reference, so the AcquisitionState must outlive the fake.
    explicit FakeWindow(t6::AcquisitionState& st) : st_(st) {}
    // Records the current block's channel together with that channel's pipeline value, then runs
    // onPaint, so a test can act in the middle of a paint.
    void PaintValues() override
    {
        const int ch = st_.CurrentBlock.Channel();
        painted.push_back({ch, st_.pipeline.CurrentValues[static_cast<std::size_t>(ch)]});
        if (onPaint)
            onPaint();
    }
    void TimerProc(QObject*) override { ++timerProcs; }
    void Timer2Proc(QObject*) override { ++timer2Procs; }
    void StartStop(QObject*) override { ++startStops; }
    void EnableStartButton() override { ++startEnabled; }

    struct Painted {
        int channel;
        t6::TXYZ value;
    };
    std::vector<Painted> painted;
    int timerProcs = 0, timer2Procs = 0, startStops = 0, startEnabled = 0;
    std::function<void()> onPaint;

private:
    t6::AcquisitionState& st_;
};

class FakeUi : public t6::MainWindowDeviceUi {
public:
    // Actions and group boxes share one map, so on() finds a name of either kind.
    void SetActionEnabled(const QString& name, bool on) override { enabled[name] = on; }
    void SetGroupBoxEnabled(const QString& name, bool on) override { enabled[name] = on; }
    void StationOpenAttempted(const QString& hw) override { hardwareTexts << hw; }
    void RepaintMainWindow() override { ++repaints; }
    bool on(const QString& name) const
    {
        // A name that was never set counts as off.
        auto it = enabled.find(name);
        return it != enabled.end() && it->second;
    }
    std::map<QString, bool> enabled;
    QStringList hardwareTexts;
    int repaints = 0;
};

// Every kind with a window, for registering fakes.
inline const std::vector<std::int32_t>& WindowKinds()
{
    // A FakeWindow is registered for each of these kinds, so any MeasurementType in this list
    // reaches a fake.
    static const std::vector<std::int32_t> k{100, 101, 102, 103, 104, 105, 120, 121, 122, 150, 151, 152, 153, 154};
    return k;
}

class LinkBench {
public:
    // link and tick are declared after every member they take, so those members already exist when
    // link and tick are built.
    explicit LinkBench(std::size_t bufferSize = t6::kReceiveBufferSize)
        : link(st, kabrix, sendrix, windows, ui),
          tick(st, kabrix, sendrix, windows, timer1, debounce, bufferSize)
    {
        // The clock reads `now`; the destructor removes the hook again so later code never calls
        // into a destroyed bench.
        t6::SetTickSource([this] { return now; });
        link.SetPause([this](int ms) { pauses.push_back(ms); });
        for (std::int32_t k : WindowKinds()) {
            fakes[k] = std::make_unique<FakeWindow>(st);
            windows.Register(k, fakes[k].get());
        }
        timer1.setInterval(50);
        debounce.setInterval(500);
        st.RangeIndex[0] = 1;
    }
    ~LinkBench() { t6::SetTickSource({}); }

    FakeWindow& window(std::int32_t kind) { return *fakes[kind]; }

    // What a measurement window does at Start: device started, trial
    // variables set, acquisition timer on.
    void startTrial(std::int32_t kind, std::uint8_t mask)
    {
        st.MeasurementType = kind;
        st.AcquireChannelMask[0] = mask;
        // Stamping the last packet with `now` makes the time since the last packet count from this
        // Start.
        st.LastPacketTick = now;
        // Every channel's history is marked for reset before the statistics are reset.
        st.pipeline.ResetHistory.fill(true);
        t6::ResetStatistik(st.pipeline);
        timer1.start();
    }

    // Tests move time forward by changing this value directly.
    std::uint32_t now = 100000;
    t6::AcquisitionState st;
    t6::ScriptedKabrix kabrix;
    t6::ScriptedSendrix sendrix;
    t6::MeasurementWindows windows;
    FakeUi ui;
    QTimer timer1, debounce;
    t6::DeviceLink link;
    t6::AcquisitionTick tick;
    std::vector<int> pauses;
    // The registry holds raw pointers into these fakes, taken when the bench is built.
    std::map<std::int32_t, std::unique_ptr<FakeWindow>> fakes;
};

}  // namespace t6test
