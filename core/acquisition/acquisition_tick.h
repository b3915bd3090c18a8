#pragma once
// The acquisition tick (Timer1, every 50 ms while a measurement runs): polls
// the device, splits what arrived into 40-byte sample blocks, takes the
// blocks of the selected sensors, runs every sample through the pipeline,
// counts quadrants, lets the window draw, feeds the statistics and records
// the blocks. Also the 500 ms debounce of the windows' Start buttons.
#include <QTimer>
#include <vector>

#include "core/records/acquisition_state.h"
#include "core/acquisition/pipeline.h"
#include "core/acquisition/window_protocol.h"
#include "platform/devices/kabrix.h"
#include "platform/devices/sendrix.h"

namespace t6 {

// No data for longer than this ends the trial through the window's Start/Stop handler.
constexpr std::uint32_t kDataTimeoutMs = 2000;

// The pipeline settings of the live measurement, taken from the state.
PipelineConfig LivePipelineConfig(const AcquisitionState& state);

// The stream slot a taken block of `channel` is recorded in, or -1 when it
// is not recorded: the sensor's plot slot (0..3) for the two-plot, four-plot
// and Dovrana two-sensor kinds, slot 0 for every other kind.
int LiveStreamSlot(const AcquisitionState& state, int channel);

class AcquisitionTick {
public:
    // timer1: the acquisition timer (its enabled state is read inside the
    // tick); debounce: the debounce timer. bufferSize: the receive buffer.
    AcquisitionTick(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix, MeasurementWindows& windows,
                    QTimer& timer1, QTimer& debounce, std::size_t bufferSize = kReceiveBufferSize);

    void Timer1Timer(QObject* sender = nullptr);
    void Entprell_TimerTimer();

    // True when the tick reads the base station for the current kind.
    bool ReadsBaseStation() const;

private:
    // Processes one read; false when the tick must end (data time-out).
    bool ProcessRead(bool station, int dev, QObject* sender);
    void TakeBlock(bool station);

    AcquisitionState& st_;
    Kabrix& kabrix_;
    Sendrix& sendrix_;
    MeasurementWindows& windows_;
    QTimer& timer1_;
    QTimer& debounce_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace t6
