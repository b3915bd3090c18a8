#pragma once
// How long a trial really recorded, from its samples: a trial that the
// device's software, a data time-out or a lost device ended early is kept
// with what it recorded, under the measuring time that was set. The stored
// record keeps only the set time; the recorded one is counted from the
// blocks, so that the windows, the evaluation and every printed page say
// the same.
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

#include "core/records/measurement_record.h"

namespace t6 {

struct AcquisitionState;

// Seconds of samples in `blocks` at `rateHz`: the most samples any one
// sensor delivered (each block's count, held to 5), over the rate. 0 for
// no blocks or no rate.
double RecordedSeconds(QByteArrayView blocks, int rateHz);
// A stored trial at the rate of its header (50 Hz without one).
double RecordedSeconds(const StoredTrial& trial);

// A trial with samples that fall short of `setSec` seconds at `rateHz` by
// more than one block of the base station (a window that ends the trial
// while it draws a block leaves that block out; such a trial is full). A
// trial without samples did not end early: it recorded nothing.
bool EndedEarly(QByteArrayView blocks, int rateHz, std::int32_t setSec);
bool EndedEarly(const StoredTrial& trial, std::int32_t setSec);

// The live trial's recorded seconds: its stream slot (the plots' slots
// 0..3 for the kinds of several plots) at the rate of its trial header.
double LiveRecordedSeconds(const AcquisitionState& state);
// The live trial ended early against the measuring time in its header.
bool LiveTrialEndedEarly(const AcquisitionState& state);

// Seconds with one decimal in the locale of the texts ("4,5" with the
// German texts), whatever the system's locale.
QString RecordedSecondsText(double seconds);

// A stored trial that ended early: its number (1-based) and its recorded
// seconds.
struct ShortTrial {
    int Trial = 0;
    double Seconds = 0;
};
// The trials that ended early against their own header's measuring time
// (or `setSec` for a trial without header).
std::vector<ShortTrial> ShortTrials(const std::vector<StoredTrial>& trials, std::int32_t setSec);

// The note that follows the set measuring time when trials ended early,
// `unit` after each number ("s", " sec"): " (aufgezeichnet: 4,5s)" for a
// single trial, " (aufgezeichnet: Durchgang 3: 4,5s, Durchgang 5: 7,0s)" for
// trials of a series; empty when none ended early.
QString RecordedNote(const std::vector<ShortTrial>& shortTrials, int trialCount, const QString& unit);

}  // namespace t6
