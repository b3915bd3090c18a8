/*
 * Holds the widget-free rules of the multi-plot windows, working on sensor bit masks, the Slot
 * bytes of an AxisConfig and the shared AcquisitionState. StartMultiPlotTrial prepares a
 * recording, MultiPlotTimeFull compares SampleCounter with duration times SampleRateHz[0],
 * MultiPlotContinuousRound resets the counters between rounds, and MultiPlotBlobs packs the
 * non-empty live streams. Index 0 of AcquireChannelMask, SensorMap and SampleRateHz belongs to the
 * live trial. LoadComparison writes index 1 and fills the slots it is given.
 */
#include "measure/platform/multi_plot.h"

#include <algorithm>

#include "core/acquisition/pipeline.h"
#include "platform/common/tick_count.h"

namespace t6 {

bool ParseWholeSeconds(const QString& text, int* value)
{
    bool ok = false;
    // trimmed() drops surrounding blanks and toInt clears ok for empty or non-numeric text, so " 5
    // " gives 5. "0" and "-3" parse but are then refused by the range check.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 1)
        return false;
    // The output is written only on success; a null pointer turns the call into a pure check.
    if (value)
        *value = v;
    return true;
}

int SelectedSensorCount(std::uint8_t mask)
{
    int n = 0;
    // Adds up the set bits, e.g. 0x0B (bits 0, 1, 3) gives 3.
    for (int b = 0; b < 8; ++b)
        n += (mask >> b) & 1;
    return n;
}

int LowestSelectedSensor(std::uint8_t mask)
{
    for (int b = 0; b < 8; ++b)
        if ((mask >> b) & 1)
            return b;
    return -1;
}

int PlotOfSensor(const AxisConfig& axes, int ch, int plots)
{
    // Only sensors 0..3 have an AxisConfig entry; any other ch belongs to no plot.
    if (ch < 0 || ch > 3)
        return 0;
    const int slot = axes[static_cast<std::size_t>(ch)].Slot;
    // Slot is 0-based and the result 1-based: Slot 1 with two plots gives plot 2, while Slot 2
    // with two plots gives 0.
    return slot < plots ? slot + 1 : 0;
}

AxisConfig MultiPlotDefaultAxes(int plots)
{
    AxisConfig c {};
    for (int s = 0; s < 4; ++s) {
        AxisEntry& e = c[static_cast<std::size_t>(s)];
        e = AxisEntry {};
        e.XSource = 0;
        e.YSource = 1;
        e.ZSource = 2;
        // max keeps the modulo away from zero when plots is 0 or negative; with two plots, sensors
        // 0..3 get slots 0, 1, 0, 1.
        e.Slot = static_cast<std::uint8_t>(s % std::max(plots, 1));
    }
    return c;
}

std::uint8_t AllSensorsMask(int available)
{
    const int n = std::clamp(available, 0, 4);
    // The clamp keeps the shift within 0..4, e.g. 3 available gives (1 << 3) - 1 = 7 and 0 gives
    // 0.
    return static_cast<std::uint8_t>((1u << n) - 1u);
}

std::uint8_t TwoPlotClick(std::uint8_t mask, std::uint8_t tag)
{
    // Only single-bit tags of sensors 0..3 act; any other tag leaves the mask unchanged.
    if (tag != 1 && tag != 2 && tag != 4 && tag != 8)
        return mask;
    // Counts only the low four bits. Mask 0x03 with tag 4 stays 0x03, so no third sensor can be
    // added, while tag 1 gives 0x02.
    if (SelectedSensorCount(mask & 0x0F) >= 2)
        return static_cast<std::uint8_t>(mask & ~tag);
    return static_cast<std::uint8_t>(mask ^ tag);
}

std::uint8_t TwoPlotSupervisionMask(std::uint8_t mask, int available)
{
    // Counts all eight bits; more than two collapse to bits 0 and 1.
    if (SelectedSensorCount(mask) > 2)
        mask = 3;
    const int n = std::clamp(available, 0, 4);
    // With nothing available no sensor can be selected, and this also keeps the shift below from
    // using n - 1 = -1.
    if (n == 0)
        return 0;
    // Runs after the collapse above: with one sensor available, mask 3 becomes 0x01, and with two
    // available, mask 0x05 becomes 0x02.
    if (mask & ~AllSensorsMask(n))
        mask = static_cast<std::uint8_t>(1u << (n - 1));
    return mask;
}

int MultiPlotScore(const AxisConfig& axes, const PipelineState& pipeline)
{
    int sum = 0;
    int count = 0;
    for (int j = 0; j < 4; ++j) {
        if (axes[static_cast<std::size_t>(j)].Slot != 0)
            continue;
        // Example: Slot-0 sensors scoring 80 and 75 give 155 / 2 = 77.
        sum += pipeline.Stats[static_cast<std::size_t>(j)].Punkte.Punkte;
        ++count;
    }
    return count > 0 ? sum / count : 0;
}

void StartMultiPlotTrial(AcquisitionState& st, int plots, std::int32_t durationSec, const std::array<int, 4>& zooms)
{
    // Bounds the header loop below, so at most four plots get headers.
    plots = std::clamp(plots, 1, 4);
    st.LastPacketTick = TickCount();
    // A fresh pipeline: the score shown live is the score a replay of the
    // stored blocks computes.
    st.pipeline = PipelineState();
    st.MeasureDuration = durationSec;
    st.SampleCounter = 0;
    st.SlotSampleCounter.fill(0);
    // The same clamped index picks the rate and goes into every header, so both agree.
    const int rateIndex = std::clamp<int>(st.ProgramSettings.SamplerateIndex, 0, 4);
    st.SampleRateHz[0] = SampleRateTable[static_cast<std::size_t>(rateIndex)];
    st.StatisticsType = st.MeasurementType;
    // All four slots are emptied, even those beyond plots, so streams left from a trial with more
    // plots do not linger; only the first plots get a header.
    for (int p = 0; p < 4; ++p) {
        const auto s = static_cast<std::size_t>(p);
        st.DataStreams[s].clear();
        st.HeaderStreams[s].clear();
        if (p >= plots)
            continue;
        // The clamped zoom goes both into the header and into RangeIndex, so they match.
        const int zoom = std::clamp(zooms[s], 1, 10);
        st.HeaderStreams[s].append(
            EncodeTrialHeader(MakeTrialHeader(st.ActiveChannels, st.SensorConfig, durationSec, zoom, rateIndex)));
        st.RangeIndex[s] = zoom;
    }
    st.AcquireChannelMask[0] = st.ActiveChannels;
    st.SensorMap[0] = st.SensorConfig;
    st.ReplayFirstRecord = 0;
    st.pipeline.ResetHistory.fill(true);
}

bool MultiPlotTimeFull(const AcquisitionState& st, int durationSec)
{
    // Multiplying in qint64 avoids int overflow. Example: 30 s at 50 Hz is full at 1500 samples; a
    // duration or rate of 0 counts as 1.
    return static_cast<qint64>(st.SampleCounter)
        >= static_cast<qint64>(std::max(durationSec, 1)) * std::max<int>(st.SampleRateHz[0], 1);
}

void MultiPlotContinuousRound(AcquisitionState& st, int plots, bool saveContinuous, bool statisticsContinuous)
{
    // The number of whole blocks already in slot 0 (integer division drops a partial block); it is
    // reset to 0 below when rounds are not kept.
    st.ReplayFirstRecord = static_cast<std::int32_t>(st.DataStreams[0].size() / kSampleBlockSize);
    if (!saveContinuous) {
        st.ReplayFirstRecord = 0;
        for (int p = 0; p < std::clamp(plots, 1, 4); ++p)
            st.DataStreams[static_cast<std::size_t>(p)].clear();
    }
    if (!statisticsContinuous)
        ResetStatistik(st.pipeline);
    st.SampleCounter = 0;
    st.SlotSampleCounter.fill(0);
}

TrialBlobs MultiPlotBlobs(const AcquisitionState& st, int plots)
{
    std::vector<QByteArray> data;
    std::vector<QByteArray> headers;
    for (int p = 0; p < std::clamp(plots, 1, 4); ++p) {
        const auto s = static_cast<std::size_t>(p);
        // Empty streams are skipped, so a blob entry's position can differ from its plot: with
        // plots 1 and 3 recorded, plot 3 is entry 2.
        if (st.DataStreams[s].size() == 0)
            continue;
        data.push_back(st.DataStreams[s].data());
        headers.push_back(st.HeaderStreams[s].data());
    }
    return TrialBlobs { EncodeDatenBlob(data), EncodeHeaderBlob(headers) };
}

int LoadComparison(AcquisitionState& st, const StoredMeasurement& m, int firstSlot, int maxEntries)
{
    maxEntries = std::clamp(maxEntries, 0, 4);
    // Keeps the last slot written, firstSlot + maxEntries - 1, below kStreamSlots.
    firstSlot = std::clamp(firstSlot, 0, kStreamSlots - maxEntries);
    // Every one of the maxEntries slots is emptied, even beyond the measurement's trial count, so
    // slots from an earlier comparison are cleared.
    for (int i = 0; i < maxEntries; ++i) {
        st.DataStreams[static_cast<std::size_t>(firstSlot + i)].clear();
        st.HeaderStreams[static_cast<std::size_t>(firstSlot + i)].clear();
    }
    const int n = std::min(m.TrialCount(), maxEntries);
    for (int i = 0; i < n; ++i) {
        const StoredTrial& t = m.Trials[static_cast<std::size_t>(i)];
        const auto s = static_cast<std::size_t>(firstSlot + i);
        st.DataStreams[s].append(t.Blocks);
        st.HeaderStreams[s].append(t.HeaderBytes);
        // An entry without a parsed header still gets its bytes, but it leaves the sensors, axes,
        // zoom and rate as they were.
        if (!t.Header)
            continue;
        st.AcquireChannelMask[1] = t.Header->SensorMask;
        st.SensorMap[1] = t.Header->Axes;
        // Indexed by entry number, not by slot.
        st.LoadedRangeIndex[static_cast<std::size_t>(i)] = t.Header->Zoom;
        st.SampleRateHz[1] = static_cast<std::uint16_t>(t.Header->SampleRateHz());
    }
    return n;
}

} // namespace t6
