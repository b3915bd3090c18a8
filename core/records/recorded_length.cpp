/*
 * Counts how long a trial recorded from its sample blocks and compares that with the set measuring
 * time, for stored trials and for the live acquisition state. MostSamples tallies each sensor's
 * samples, and RecordedSeconds and EndedEarly both build on it. The live variants walk the stream
 * slots of the running kind and take each slot's rate and set time from its trial header.
 * ShortTrials gathers the stored trials that ended early, and RecordedNote turns that list into a
 * translated note.
 */
#include "core/records/recorded_length.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

#include "core/records/acquisition_state.h"
#include "core/records/type_codes.h"
#include "platform/common/numbers.h"
#include "platform/devices/sample_block.h"

namespace t6 {
namespace {

// The most samples any one sensor holds in the blocks.
std::int64_t MostSamples(QByteArrayView blocks)
{
    // One counter per sensor index: the low two bits of a block's first byte pick it, so every
    // index lands in 0..3. With no blocks all four stay 0, and so does the result.
    std::array<std::int64_t, 4> samples {};
    const qsizetype n = blocks.size() / kSampleBlockSize;
    for (qsizetype b = 0; b < n; ++b) {
        const auto* block = reinterpret_cast<const std::uint8_t*>(blocks.data()) + b * kSampleBlockSize;
        // Each block adds its count byte, held to kMaxCountUsb. A trailing piece shorter than a
        // block is dropped by the integer division above.
        samples[block[0] & 3u] += std::min<int>(block[5], kMaxCountUsb);
    }
    return *std::max_element(samples.begin(), samples.end());
}

bool ShortOf(std::int64_t samples, int rateHz, std::int32_t setSec)
{
    // At 50 Hz and 10 s, 500 samples are expected. The trial is short only when its samples plus
    // one block's largest count still stay below 500. The 64-bit product keeps a large set time
    // from overflowing.
    return samples > 0 && rateHz > 0 && samples + kMaxCountUsb < static_cast<std::int64_t>(setSec) * rateHz;
}

// The live slots of the running kind.
int LiveSlots(const AcquisitionState& st)
{
    switch (st.MeasurementType) {
    case TypeStavolin2fach:
    case TypeDovrana2fach:
        return 2;
    case TypeStavolin4fach:
        return 4;
    default:
        return 1;
    }
}

// The live trial's header: its slot's own, else slot 0's.
std::optional<TrialHeader> LiveHeader(const AcquisitionState& st, int slot)
{
    if (auto h = DecodeTrialHeader(st.HeaderStreams[static_cast<std::size_t>(slot)].data()))
        return h;
    return DecodeTrialHeader(st.HeaderStreams[0].data());
}

QString Tr(const char* text) { return QCoreApplication::translate("RecordedLength", text); }

}  // namespace

double RecordedSeconds(QByteArrayView blocks, int rateHz)
{
    return rateHz > 0 ? static_cast<double>(MostSamples(blocks)) / rateHz : 0.0;
}

double RecordedSeconds(const StoredTrial& trial)
{
    return RecordedSeconds(trial.Blocks, trial.Header ? trial.Header->SampleRateHz() : 50);
}

bool EndedEarly(QByteArrayView blocks, int rateHz, std::int32_t setSec)
{
    return ShortOf(MostSamples(blocks), rateHz, setSec);
}

bool EndedEarly(const StoredTrial& trial, std::int32_t setSec)
{
    // A header's own DurationSec wins. setSec only counts for a trial without a header, and then
    // at 50 Hz.
    return trial.Header ? EndedEarly(trial.Blocks, trial.Header->SampleRateHz(), trial.Header->DurationSec)
                        : EndedEarly(trial.Blocks, 50, setSec);
}

double LiveRecordedSeconds(const AcquisitionState& st)
{
    double seconds = 0;
    // Takes the longest slot. A slot with no header, neither its own nor slot 0's, uses the
    // state's rate of slot 0.
    for (int s = 0; s < LiveSlots(st); ++s) {
        const auto h = LiveHeader(st, s);
        const int rate = h ? h->SampleRateHz() : st.SampleRateHz[0];
        seconds = std::max(seconds, RecordedSeconds(st.DataStreams[static_cast<std::size_t>(s)].data(), rate));
    }
    return seconds;
}

bool LiveTrialEndedEarly(const AcquisitionState& st)
{
    int fullest = 0;
    // Starting below 0 makes slot 0 the choice even when no slot has samples. The strict
    // comparison keeps the earlier slot on a tie.
    std::int64_t most = -1;
    for (int s = 0; s < LiveSlots(st); ++s) {
        const std::int64_t samples = MostSamples(st.DataStreams[static_cast<std::size_t>(s)].data());
        if (samples > most) {
            most = samples;
            fullest = s;
        }
    }
    const auto h = LiveHeader(st, fullest);
    // Without any header there is no set time to compare, so the trial counts as complete.
    return h && ShortOf(most, h->SampleRateHz(), h->DurationSec);
}

QString RecordedSecondsText(double seconds)
{
    // The language of the texts the number stands in, not the system's
    // locale: the German texts write "4,5" on any system.
    return FormatDecimal(seconds, 1);
}

std::vector<ShortTrial> ShortTrials(const std::vector<StoredTrial>& trials, std::int32_t setSec)
{
    std::vector<ShortTrial> result;
    for (std::size_t k = 0; k < trials.size(); ++k)
        if (EndedEarly(trials[k], setSec))
            result.push_back(ShortTrial { static_cast<int>(k) + 1, RecordedSeconds(trials[k]) });
    return result;
}

QString RecordedNote(const std::vector<ShortTrial>& shortTrials, int trialCount, const QString& unit)
{
    if (shortTrials.empty())
        return {};
    QStringList parts;
    for (const ShortTrial& t : shortTrials) {
        const QString seconds = RecordedSecondsText(t.Seconds) + unit;
        // Only a series names each trial; a single trial shows just its seconds.
        parts << (trialCount > 1 ? Tr("Durchgang %1: %2").arg(t.Trial).arg(seconds) : seconds);
    }
    return QStringLiteral(" (%1: %2)").arg(Tr("aufgezeichnet"), parts.join(QStringLiteral(", ")));
}

}  // namespace t6
