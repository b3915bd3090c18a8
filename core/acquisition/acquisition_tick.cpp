#include "core/acquisition/acquisition_tick.h"

#include <algorithm>

#include "core/acquisition/pipeline_math.h"
#include "core/records/type_codes.h"
#include "platform/common/tick_count.h"

namespace t6 {

PipelineConfig LivePipelineConfig(const AcquisitionState& st)
{
    PipelineConfig cfg;
    cfg.StatisticsType = st.StatisticsType;
    cfg.Zoom = st.RangeIndex[0];
    cfg.SampleRateHz = st.SampleRateHz[0];
    cfg.SmoothingCount = st.ProgramSettings.smoothing_count;
    cfg.Filter = st.ProgramSettings.Filter;
    cfg.FilterLength = FilterLengthForRate(SampleRateForIndex(st.ProgramSettings.SamplerateIndex));
    cfg.StatSchwelle = st.ProgramSettings.stat_schwelle;
    cfg.SensorMap = st.SensorMap;
    return cfg;
}

int LiveStreamSlot(const AcquisitionState& st, int channel)
{
    const std::int32_t t = st.MeasurementType;
    if (t != TypeStavolin2fach && t != TypeStavolin4fach && t != TypeDovrana2fach)
        return 0;
    if (channel < 0 || channel > 3)
        return -1;
    // Live plots occupy slots 0..3 (the two-plot windows' 0..1); a slot
    // beyond the window's plots would fill a stream no plot shows or
    // overwrite a loaded comparison, so such a block is not recorded.
    const int slot = st.SensorConfig[static_cast<std::size_t>(channel)].Slot;
    const int plots = t == TypeStavolin2fach || t == TypeDovrana2fach ? 2 : 4;
    return slot < plots ? slot : -1;
}

AcquisitionTick::AcquisitionTick(AcquisitionState& state, Kabrix& kabrix, Sendrix& sendrix,
                                 MeasurementWindows& windows, QTimer& timer1, QTimer& debounce,
                                 std::size_t bufferSize)
    : st_(state), kabrix_(kabrix), sendrix_(sendrix), windows_(windows), timer1_(timer1), debounce_(debounce),
      buffer_(bufferSize)
{
}

bool AcquisitionTick::ReadsBaseStation() const
{
    const TypeCodeInfo* info = FindTypeCode(st_.MeasurementType);
    if (!info)
        return false;
    return info->source == AcquisitionSource::UsbBaseStation
        || (info->source == AcquisitionSource::UsbWhileOnlineElseRadio && st_.DEVOnline);
}

void AcquisitionTick::Timer1Timer(QObject* sender)
{
    // The pipeline's per-sample steps round under round-to-nearest.
    EnsureRoundToNearest();
    if (ReadsBaseStation()) {
        if (!ProcessRead(true, 0, sender))
            return;
    } else {
        // One read per active module, in module order.
        const int modules = std::min<int>(st_.RadioDeviceCount, 4);
        for (int m = 0; m < modules; ++m) {
            if (!st_.RadioDevices[static_cast<std::size_t>(m)].Active)
                continue;
            if (!ProcessRead(false, m, sender))
                return;
        }
    }
    if (MeasurementWindowLink* w = windows_.ForType(st_.MeasurementType))
        w->TimerProc(sender);
}

bool AcquisitionTick::ProcessRead(bool station, int dev, QObject* sender)
{
    std::uint16_t reported = 0;
    if (station)
        kabrix_.GetValues(dev, buffer_.data(), buffer_.size(), reported);
    else
        sendrix_.GetValues(dev, buffer_.data(), buffer_.size(), reported);
    // A call into the device's software that took longer than a second
    // ends the trial as a data time-out does: what it handed over is still
    // taken, and the window keeps what was recorded.
    const bool stalled = station ? kabrix_.CallStalled() : sendrix_.CallStalled();
    const auto stop = [&] {
        if (MeasurementWindowLink* w = windows_.ForType(st_.MeasurementType))
            w->StartStop(sender);
        return false;
    };

    if (reported == 0) {
        if (stalled || static_cast<std::uint32_t>(TickCount() - st_.LastPacketTick) > kDataTimeoutMs)
            return stop();
        return true;
    }

    // A count beyond the buffer is held to it; a trailing piece shorter than
    // a block is dropped.
    const std::size_t bytes = std::min<std::size_t>(reported, buffer_.size());
    const std::size_t blocks = bytes / kSampleBlockSize;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(b * kSampleBlockSize), kSampleBlockSize,
                    st_.CurrentBlock.bytes.begin());
        TakeBlock(station);
    }
    // The window may have ended the trial while it drew these samples.
    if (stalled && timer1_.isActive())
        return stop();
    return true;
}

void AcquisitionTick::TakeBlock(bool station)
{
    SampleBlock& block = st_.CurrentBlock;
    const int ch = block.Channel();
    if (ch > 3 || !((st_.AcquireChannelMask[0] >> ch) & 1))
        return;
    const auto c = static_cast<std::size_t>(ch);

    st_.SensorBattery[c] = block.Battery();
    st_.SensorRssi[c] = block.Rssi();
    st_.LastPacketTick = TickCount();

    const std::uint8_t flags = block.InputFlags();
    if ((st_.LastInputFlags & 0x01) && !(flags & 0x01))
        ++st_.SensorButtonCount;
    if ((st_.LastInputFlags & 0x02) && !(flags & 0x02))
        st_.SensorButtonFlag = true;
    st_.LastInputFlags = flags;

    block.ClampCount(station ? kMaxCountUsb : kMaxCountRadio);

    PipelineState& pipe = st_.pipeline;
    PipelineConfig cfg = LivePipelineConfig(st_);
    for (int i = 0; i < block.Count(); ++i) {
        const TXYZ_INT v = SmoothSample(pipe, cfg, block.Sample(i), ch, 0, ch);
        pipe.CurrentValues[c] = TXYZ{static_cast<std::int16_t>(v.X), static_cast<std::int16_t>(v.Y), 0};
        if (v.X < 0 && v.Y < 0)
            ++st_.QuadrantCounters[0];
        else if (v.X > 0 && v.Y < 0)
            ++st_.QuadrantCounters[1];
        else if (v.X > 0 && v.Y > 0)
            ++st_.QuadrantCounters[2];
        else if (v.X < 0 && v.Y > 0)
            ++st_.QuadrantCounters[3];
        if (MeasurementWindowLink* w = windows_.ForType(st_.MeasurementType))
            w->PaintValues();
        st_.StatisticsType = st_.MeasurementType;
        if (timer1_.isActive()) {
            // The window may have changed the trial's settings while drawing.
            cfg = LivePipelineConfig(st_);
            Statistik(pipe, cfg, ch, TXYZ_INT{v.X, v.Y, 0});
        }
    }

    if (!timer1_.isActive())
        return;
    if (st_.AutostartArmed) {
        ResetStatistik(pipe);
        return;
    }
    const int slot = LiveStreamSlot(st_, ch);
    if (slot >= 0)
        st_.DataStreams[static_cast<std::size_t>(slot)].append(
            QByteArrayView(reinterpret_cast<const char*>(block.bytes.data()), kSampleBlockSize));
}

void AcquisitionTick::Entprell_TimerTimer()
{
    debounce_.stop();
    if (MeasurementWindowLink* w = windows_.ForDebounceId(st_.DebounceTarget))
        w->EnableStartButton();
}

}  // namespace t6
