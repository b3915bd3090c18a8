#pragma once
// The stored measurement record: one row of MESSUNGEN holds the recorded
// trials in two blobs. DATEN = 32-bit trial count N, then N times (32-bit
// length, that many bytes of 40-byte sample blocks); HEADER = one entry
// (32-bit length, that many bytes of TrialHeader) per trial, without a count.
// The coordination check (type 200) keeps a record of five 32-bit values in
// DATEN instead. All integers are little-endian.
//
// Every reader of stored measurements (the windows, the evaluation, the
// reports and the exports) goes through ReadStoredMeasurement: a record that
// does not fit these layouts is refused as a whole with a German message,
// and nothing is read past the end of a blob.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/records/memory_stream.h"
#include "core/records/mess_header.h"
#include "core/records/records.h"

namespace t6 {

// --- Trial header -----------------------------------------------------------

constexpr int kTrialHeaderSize = 35;
// A header that ends after the zoom byte; its trial was taken at 50 Hz.
constexpr int kTrialHeaderSizeWithoutRate = 34;
// Rate index a header without the rate byte stands for (50 Hz).
constexpr int kTrialHeaderDefaultRateIndex = 4;

struct TrialHeader {
    std::uint8_t SensorMask = 0;  // bits 0..3 = sensors 1..4
    AxisConfig Axes{};
    std::int32_t DurationSec = 0;
    std::uint8_t Zoom = 1;        // 1..10
    std::uint8_t RateIndex = kTrialHeaderDefaultRateIndex;  // 0..4 into SampleRateTable

    int SampleRateHz() const;
    friend bool operator==(const TrialHeader& a, const TrialHeader& b)
    {
        return a.SensorMask == b.SensorMask && a.Axes == b.Axes && a.DurationSec == b.DurationSec
            && a.Zoom == b.Zoom && a.RateIndex == b.RateIndex;
    }
};

// The header a window writes at the start of a trial: ActiveChannels,
// SensorConfig, the duration, the zoom level and ProgramSettings'
// SamplerateIndex. Zoom and rate index are held to 1..10 and 0..4, so a
// written header always reads back.
TrialHeader MakeTrialHeader(std::uint8_t activeChannels, const AxisConfig& axes, std::int32_t durationSec, int zoom,
                            int rateIndex);

// The 35 stored bytes.
QByteArray EncodeTrialHeader(const TrialHeader& header);

// Reads a header of 34 or more bytes (bytes after the 35th are ignored).
// Refuses a shorter header, a zoom level outside 1..10, a rate index outside
// 0..4 and a negative duration; error then holds the German reason.
std::optional<TrialHeader> DecodeTrialHeader(QByteArrayView data, QString* error = nullptr);

// --- Coordination record (type 200) ----------------------------------------

constexpr int kCoordinationRecordSize = 20;

struct CoordinationRecord {
    std::int32_t WithPlatform = 0;  // 1 when the platform exercise belonged to the check
    std::int32_t Lateral = 0;       // "Sitzsystem seitlich"
    std::int32_t Circles = 0;       // "Sitzsystem Kreise"
    std::int32_t SeatXY = 0;        // "Sitzsystem XY"
    std::int32_t PlatformXY = 0;    // "Stavolin XY"; 0 without the platform

    bool withPlatform() const { return WithPlatform == 1; }
    friend bool operator==(const CoordinationRecord& a, const CoordinationRecord& b)
    {
        return a.WithPlatform == b.WithPlatform && a.Lateral == b.Lateral && a.Circles == b.Circles
            && a.SeatXY == b.SeatXY && a.PlatformXY == b.PlatformXY;
    }
};

QByteArray EncodeCoordinationRecord(const CoordinationRecord& record);
// Refuses fewer than 20 bytes; bytes after the 20th are ignored.
std::optional<CoordinationRecord> DecodeCoordinationRecord(QByteArrayView data, QString* error = nullptr);

// --- Trial containers ---------------------------------------------------------

// DATEN from the trials' sample blocks, in trial order.
QByteArray EncodeDatenBlob(const std::vector<QByteArray>& trials);
// HEADER from the header entries, in trial order (an entry may be empty).
QByteArray EncodeHeaderBlob(const std::vector<QByteArray>& headers);

// The entries of a DATEN blob: each trial's sample blocks. Checks the count
// (0..20), every length against what remains, that every length is a whole
// number of blocks, and every block's sensor (0..3) and sample count (0..5).
std::optional<std::vector<QByteArray>> DecodeDatenBlob(QByteArrayView daten, QString* error = nullptr);

// The entries of a HEADER blob, at most maxEntries of them; the blob may end
// earlier (some kinds keep headers only for their recorded trials, a NULL
// column holds none). An entry of length 0 stands for a trial without
// header; any other entry must be a valid TrialHeader. Bytes after the
// last entry read are ignored.
struct HeaderEntry {
    QByteArray Bytes;                   // as stored (what a loader puts into HeaderStreams)
    std::optional<TrialHeader> Header;  // empty for an entry of length 0
};
std::optional<std::vector<HeaderEntry>> DecodeHeaderBlob(QByteArrayView header, int maxEntries,
                                                         QString* error = nullptr);

// One stored trial with its header.
struct StoredTrial {
    QByteArray Blocks;                  // 40-byte sample blocks; empty for an empty trial
    QByteArray HeaderBytes;             // the header entry as stored; empty when it has none
    std::optional<TrialHeader> Header;  // decoded header; empty when the trial has none

    int BlockCount() const { return static_cast<int>(Blocks.size() / kSampleBlockSize); }
};

// A stored measurement as read from its row.
struct StoredMeasurement {
    std::int32_t Typ = 0;
    std::vector<StoredTrial> Trials;                  // all kinds except 200
    std::optional<CoordinationRecord> Coordination;   // type 200 only

    int TrialCount() const { return static_cast<int>(Trials.size()); }
};

struct StoredMeasurementResult {
    std::optional<StoredMeasurement> Measurement;
    QString Error;  // German reason when the record was refused

    bool ok() const { return Measurement.has_value(); }
};

// The one reader of a stored row. For type 200 DATEN holds the coordination
// record and HEADER is not read. For every other kind the headers are paired
// with the trials: when HEADER holds as many entries as DATEN has trials,
// entry k belongs to trial k; when it holds fewer (the stance/step kind
// keeps headers only for its recorded trials), the entries belong to the
// non-empty trials in order. Empty (NULL) blobs read as empty.
StoredMeasurementResult ReadStoredMeasurement(std::int32_t typ, QByteArrayView daten, QByteArrayView header);

// Puts trial k (0-based) into DataStreams[firstSlot + k] and its header
// entry into HeaderStreams[firstSlot + k], emptying each slot first. Refuses
// (German message, nothing changed) when the trials would run past slot 20.
bool FillStreamSlots(const StoredMeasurement& measurement, StreamTable& data, StreamTable& headers, int firstSlot,
                     QString* error = nullptr);

}  // namespace t6
