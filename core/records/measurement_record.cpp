/*
 * Converts the two blobs of a stored measurement row to and from little-endian bytes with LeReader
 * and LeWriter, and checks them before anything uses them. The Daten blob is a trial count
 * followed by length-prefixed trials of fixed-size sample blocks. The header blob is a plain run
 * of length-prefixed trial headers, while a coordination-check row holds one fixed record instead.
 * ReadStoredMeasurement decodes both blobs and pairs headers with trials, and FillStreamSlots then
 * copies a decoded measurement into consecutive stream slots. Each refusal is a German sentence
 * passed back through an optional error pointer.
 */
#include "core/records/measurement_record.h"

#include "core/records/byte_codec.h"
#include "core/records/type_codes.h"

namespace t6 {
namespace {

// Every refusal starts the same way, so the user knows the stored row (not
// the program) is at fault.
QString Damaged(const QString& reason)
{
    return QStringLiteral("Die gespeicherte Messung ist beschädigt und kann nicht gelesen werden: %1").arg(reason);
}

// Every decoder reports through this, so a null error pointer simply drops the message.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace

int TrialHeader::SampleRateHz() const
{
    // A rate index past the table falls back to the default index instead of reading out of
    // bounds.
    const int i = RateIndex < SampleRateTable.size() ? RateIndex : kTrialHeaderDefaultRateIndex;
    return SampleRateTable[static_cast<std::size_t>(i)];
}

TrialHeader MakeTrialHeader(std::uint8_t activeChannels, const AxisConfig& axes, std::int32_t durationSec, int zoom,
                            int rateIndex)
{
    TrialHeader h;
    h.SensorMask = activeChannels;
    h.Axes = axes;
    h.DurationSec = durationSec;
    // Zoom and rate go through ClampZoom and ClampSampleRateIndex before being narrowed to a byte.
    h.Zoom = static_cast<std::uint8_t>(ClampZoom(zoom));
    h.RateIndex = static_cast<std::uint8_t>(ClampSampleRateIndex(rateIndex));
    return h;
}

QByteArray EncodeTrialHeader(const TrialHeader& header)
{
    QByteArray out;
    out.reserve(kTrialHeaderSize);
    LeWriter w(out);
    // The byte order is the format: mask, axis config, duration, zoom, and the rate last, so a
    // header without that final byte still decodes.
    w.u8(header.SensorMask);
    w.bytes(EncodeAxisConfig(header.Axes));
    w.i32(header.DurationSec);
    w.u8(header.Zoom);
    w.u8(header.RateIndex);
    return out;
}

std::optional<TrialHeader> DecodeTrialHeader(QByteArrayView data, QString* error)
{
    // Only the shorter length is required. The rate byte is optional, and bytes after it are not
    // looked at.
    if (data.size() < kTrialHeaderSizeWithoutRate) {
        SetError(error, Damaged(QStringLiteral("Ein Messkopf ist %1 Bytes lang, erwartet sind 34 oder 35 Bytes.")
                                    .arg(data.size())));
        return std::nullopt;
    }
    LeReader r(data);
    TrialHeader h;
    h.SensorMask = r.u8();
    const QByteArray axes = r.bytes(kAxisConfigSize);
    h.Axes = *DecodeAxisConfig(axes);
    h.DurationSec = r.i32();
    h.Zoom = r.u8();
    // A header that ends after the zoom gets the default rate index.
    h.RateIndex = r.atEnd() ? kTrialHeaderDefaultRateIndex : r.u8();
    // Checks run in the order zoom, rate, duration, and the first failing one is reported.
    if (h.Zoom < 1 || h.Zoom > 10) {
        SetError(error, Damaged(QStringLiteral("Die Zoomstufe %1 liegt nicht zwischen 1 und 10.").arg(h.Zoom)));
        return std::nullopt;
    }
    if (h.RateIndex >= SampleRateTable.size()) {
        SetError(error, Damaged(QStringLiteral("Die Abtastrate Nr. %1 ist unbekannt (erlaubt 0 bis 4).").arg(h.RateIndex)));
        return std::nullopt;
    }
    if (h.DurationSec < 0) {
        SetError(error, Damaged(QStringLiteral("Die Messdauer %1 s ist negativ.").arg(h.DurationSec)));
        return std::nullopt;
    }
    return h;
}

QByteArray EncodeCoordinationRecord(const CoordinationRecord& record)
{
    QByteArray out;
    out.reserve(kCoordinationRecordSize);
    LeWriter w(out);
    w.i32(record.WithPlatform);
    w.i32(record.Lateral);
    w.i32(record.Circles);
    w.i32(record.SeatXY);
    w.i32(record.PlatformXY);
    return out;
}

std::optional<CoordinationRecord> DecodeCoordinationRecord(QByteArrayView data, QString* error)
{
    // Only a minimum length is checked; bytes after the five values are ignored.
    if (data.size() < kCoordinationRecordSize) {
        SetError(error, Damaged(QStringLiteral("Das Ergebnis des Koordinations-Checks ist %1 Bytes lang, erwartet sind 20 Bytes.")
                                    .arg(data.size())));
        return std::nullopt;
    }
    LeReader r(data);
    CoordinationRecord c;
    c.WithPlatform = r.i32();
    c.Lateral = r.i32();
    c.Circles = r.i32();
    c.SeatXY = r.i32();
    c.PlatformXY = r.i32();
    return c;
}

QByteArray EncodeDatenBlob(const std::vector<QByteArray>& trials)
{
    // The size is reserved exactly, e.g. trials of 40 and 80 bytes give 4 + (4+40) + (4+80) = 132.
    qsizetype total = 4;
    for (const QByteArray& t : trials)
        total += 4 + t.size();
    QByteArray out;
    out.reserve(total);
    LeWriter w(out);
    w.i32(static_cast<std::int32_t>(trials.size()));
    for (const QByteArray& t : trials) {
        w.i32(static_cast<std::int32_t>(t.size()));
        w.bytes(t);
    }
    return out;
}

QByteArray EncodeHeaderBlob(const std::vector<QByteArray>& headers)
{
    // There is no leading count, unlike the Daten blob; DecodeHeaderBlob stops at the end of the
    // data or after one entry per trial.
    QByteArray out;
    LeWriter w(out);
    for (const QByteArray& h : headers) {
        w.i32(static_cast<std::int32_t>(h.size()));
        w.bytes(h);
    }
    return out;
}

std::optional<std::vector<QByteArray>> DecodeDatenBlob(QByteArrayView daten, QString* error)
{
    LeReader r(daten);
    const std::int32_t n = r.i32();
    // The data is empty or shorter than four bytes.
    if (!r.ok()) {
        SetError(error, Damaged(QStringLiteral("Die Messdaten fehlen oder sind kürzer als 4 Bytes.")));
        return std::nullopt;
    }
    // The count is limited before reserve, so a damaged count cannot request a huge allocation.
    if (n < 0 || n > kMaxTrials) {
        SetError(error, Damaged(QStringLiteral("Die Anzahl der Teilmessungen (%1) liegt nicht zwischen 0 und 20.").arg(n)));
        return std::nullopt;
    }
    std::vector<QByteArray> trials;
    trials.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const std::int32_t len = r.i32();
        if (!r.ok()) {
            SetError(error, Damaged(QStringLiteral("Die Daten enden vor der Länge von Teilmessung %1.").arg(k)));
            return std::nullopt;
        }
        // Checked before bytes(), so the message can give the real number of remaining bytes.
        if (len < 0 || len > r.remaining()) {
            SetError(error, Damaged(QStringLiteral("Teilmessung %1 gibt %2 Bytes an, es folgen aber nur %3.")
                                        .arg(k)
                                        .arg(len)
                                        .arg(r.remaining())));
            return std::nullopt;
        }
        // Partial blocks are refused, e.g. 85 bytes fails while 80 gives two blocks.
        if (len % kSampleBlockSize != 0) {
            SetError(error, Damaged(QStringLiteral("Teilmessung %1 ist %2 Bytes lang, das sind keine ganzen Datenblöcke zu 40 Bytes.")
                                        .arg(k)
                                        .arg(len)));
            return std::nullopt;
        }
        QByteArray blocks = r.bytes(len);
        // Byte 0 of each block names the sensor and byte 5 the number of values. With len 80,
        // blocks start at 0 and 40 and are numbered 1 and 2 in messages.
        for (qsizetype b = 0; b < blocks.size(); b += kSampleBlockSize) {
            const auto channel = static_cast<std::uint8_t>(blocks[b]);
            const auto count = static_cast<std::uint8_t>(blocks[b + 5]);
            const int blockNo = static_cast<int>(b / kSampleBlockSize) + 1;
            if (channel > 3) {
                SetError(error, Damaged(QStringLiteral("Block %1 von Teilmessung %2 nennt Sensor %3 (erlaubt 0 bis 3).")
                                            .arg(blockNo)
                                            .arg(k)
                                            .arg(channel)));
                return std::nullopt;
            }
            if (count > kSamplesPerBlock) {
                SetError(error, Damaged(QStringLiteral("Block %1 von Teilmessung %2 nennt %3 Messwerte (höchstens 5).")
                                            .arg(blockNo)
                                            .arg(k)
                                            .arg(count)));
                return std::nullopt;
            }
        }
        trials.push_back(std::move(blocks));
    }
    return trials;
}

std::optional<std::vector<HeaderEntry>> DecodeHeaderBlob(QByteArrayView header, int maxEntries, QString* error)
{
    std::vector<HeaderEntry> entries;
    LeReader r(header);
    // Stops after maxEntries entries even when bytes remain, and earlier when the data ends, so
    // fewer entries than trials are accepted.
    for (int k = 1; k <= maxEntries && !r.atEnd(); ++k) {
        const std::int32_t len = r.i32();
        if (!r.ok()) {
            SetError(error, Damaged(QStringLiteral("Die Messköpfe enden vor der Länge von Eintrag %1.").arg(k)));
            return std::nullopt;
        }
        if (len < 0 || len > r.remaining()) {
            SetError(error, Damaged(QStringLiteral("Messkopf %1 gibt %2 Bytes an, es folgen aber nur %3.")
                                        .arg(k)
                                        .arg(len)
                                        .arg(r.remaining())));
            return std::nullopt;
        }
        HeaderEntry e;
        e.Bytes = r.bytes(len);
        // A zero-length entry is kept without a decoded header, which marks a trial that has none.
        if (len > 0) {
            QString why;
            e.Header = DecodeTrialHeader(e.Bytes, &why);
            if (!e.Header) {
                // why already starts with the damage sentence, so only the entry number is added.
                SetError(error, QStringLiteral("%1 (Messkopf %2)").arg(why).arg(k));
                return std::nullopt;
            }
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

StoredMeasurementResult ReadStoredMeasurement(std::int32_t typ, QByteArrayView daten, QByteArrayView header)
{
    StoredMeasurementResult result;
    StoredMeasurement m;
    m.Typ = typ;
    // A coordination check has no trials, and its header blob is not read.
    if (typ == TypeKoordinationCheck) {
        m.Coordination = DecodeCoordinationRecord(daten, &result.Error);
        if (!m.Coordination)
            return result;
        result.Measurement = std::move(m);
        return result;
    }

    auto trials = DecodeDatenBlob(daten, &result.Error);
    if (!trials)
        return result;
    const int n = static_cast<int>(trials->size());
    // At most one header per trial is read.
    auto entries = DecodeHeaderBlob(header, n, &result.Error);
    if (!entries)
        return result;

    m.Trials.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        m.Trials[static_cast<std::size_t>(k)].Blocks = std::move((*trials)[static_cast<std::size_t>(k)]);

    auto attach = [](StoredTrial& t, HeaderEntry& e) {
        t.HeaderBytes = std::move(e.Bytes);
        t.Header = e.Header;
    };
    // With one entry per trial, pairing is by index. Otherwise entries go in order to non-empty
    // trials only: three trials with the second empty and two entries give trial 1 entry 1 and
    // trial 3 entry 2.
    if (static_cast<int>(entries->size()) == n) {
        for (int k = 0; k < n; ++k)
            attach(m.Trials[static_cast<std::size_t>(k)], (*entries)[static_cast<std::size_t>(k)]);
    } else {
        std::size_t next = 0;
        for (StoredTrial& t : m.Trials) {
            if (next >= entries->size())
                break;
            if (!t.Blocks.isEmpty())
                attach(t, (*entries)[next++]);
        }
    }
    result.Measurement = std::move(m);
    return result;
}

bool FillStreamSlots(const StoredMeasurement& measurement, StreamTable& data, StreamTable& headers, int firstSlot,
                     QString* error)
{
    const int n = measurement.TrialCount();
    // The whole measurement must fit from firstSlot onward; nothing is written when it does not.
    if (firstSlot < 0 || firstSlot + n > kStreamSlots) {
        SetError(error, QStringLiteral("Die Messung hat %1 Teilmessungen, ab Platz %2 ist dafür kein Platz.")
                            .arg(n)
                            .arg(firstSlot));
        return false;
    }
    for (int k = 0; k < n; ++k) {
        const StoredTrial& t = measurement.Trials[static_cast<std::size_t>(k)];
        // Only the n slots starting at firstSlot are changed.
        data[static_cast<std::size_t>(firstSlot + k)].assign(t.Blocks);
        headers[static_cast<std::size_t>(firstSlot + k)].assign(t.HeaderBytes);
    }
    return true;
}

}  // namespace t6
