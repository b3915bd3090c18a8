/*
 * Turns stored measurements into CSV text and writes one file per ticked measurement. RunRawExport
 * drives the run: it checks the folder, reloads each ticked record by its counter through the
 * export filter, and lets RawCsvText choose the one-sensor or the multi-plot layout. It names the
 * file with RawExportFileName inside UniqueInRun and hands path and text to the writer, which is
 * WriteCsvFile by default. Both layouts decode through DecodeRawSamples and cap their lines with
 * SampleLimit. Skipped records are collected and the run goes on; a database or write error ends
 * it with a box text from EndedText, which ShowRawExportReport shows afterwards.
 */
#include "core/transfer/raw_export.h"

#include "platform/common/file_io.h"
#include "platform/common/path_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/acquisition/pipeline.h"
#include "core/data/tdm1.h"
#include "core/queries/patient_view.h"
#include "core/queries/query_builder.h"
#include "core/records/type_codes.h"
#include "core/records/measurement_record.h"
#include "core/records/measurement_row_tdm1.h"
#include "core/records/trial_replay.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"

namespace t6 {

namespace {

// The translation context. It must match the first argument of every QT_TRANSLATE_NOOP in this
// file, or Tr looks the text up under another context and finds no translation.
constexpr char kContext[] = "RawExport";

// Texts are marked with QT_TRANSLATE_NOOP("RawExport", ...) for lupdate.
QString Tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Plots of a multi-plot record: one stream per plot.
constexpr int kMaxPlots = 4;

// These kinds go through ExportChannelPairs with one trial per plot. Every other kind, including
// those with a file suffix, goes through ExportTrials.
bool IsMultiPlot(std::int32_t typ)
{
    return typ == TypeStavolin2fach || typ == TypeStavolin4fach || typ == TypeDovrana2fach;
}

// Lets callers pass a null pointer when they need no reason.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// "index;x;-y" and CR LF. x and y are 32-bit, so a value scaled by four and
// the negation of -32768 are written in full.
void AppendSampleLine(QByteArray& out, qint64 index, std::int32_t x, std::int32_t y)
{
    out += QByteArray::number(index);
    out += ';';
    out += QByteArray::number(x);
    out += ';';
    out += QByteArray::number(-static_cast<qint64>(y));
    out += "\r\n";
}

void AppendLine(QByteArray& out, const QByteArray& text)
{
    out += text;
    out += "\r\n";
}

// Samples of a trial that belong to its measuring time: duration x rate.
qint64 SampleLimit(const TrialHeader& header)
{
    // Worked example: a 30 s trial at 50 Hz allows 1500 lines, and decoded samples past that are
    // dropped by the callers. The duration is widened to 64 bits before the multiply.
    return static_cast<qint64>(header.DurationSec) * header.SampleRateHz();
}

QString MissingHeader(int trial)
{
    // Trials are counted from 1 here, as in the headings.
    return Tr(QT_TRANSLATE_NOOP("RawExport", "Zur Teilmessung %1 fehlt der Messkopf.")).arg(trial);
}

// One-sensor kinds: trial after trial, each from line index 0.
std::optional<QByteArray> ExportTrials(const StoredMeasurement& m, int smoothingCount, QString* error)
{
    QByteArray out;
    const int n = m.TrialCount();
    for (int k = 1; k <= n; ++k) {
        const StoredTrial& trial = m.Trials[static_cast<std::size_t>(k - 1)];
        // A single trial gets no heading. For the SKT kind with more than six trials, the first
        // four are test checks and the numbering then restarts: with eight trials, trial 5 is "1.
        // Check" and trial 8 is "4. Check".
        if (n > 1) {
            if (m.Typ == TypeStavolinSKT && n > 6)
                AppendLine(out, k <= 4 ? QByteArray::number(k) + ". TestCheck" : QByteArray::number(k - 4) + ". Check");
            else
                AppendLine(out, QByteArray::number(k) + ". Check");
        }
        // A trial without blocks still gets its heading but has no sample lines, and its header
        // need not be present.
        if (trial.Blocks.isEmpty())
            continue;
        // Blocks cannot be decoded without the axis set-up from the header. The whole measurement
        // is refused rather than written in part.
        if (!trial.Header) {
            SetError(error, MissingHeader(k));
            return std::nullopt;
        }
        const qint64 limit = SampleLimit(*trial.Header);
        const std::vector<TXYZ> samples = DecodeRawSamples(trial.Blocks, trial.Header->Axes, smoothingCount);
        // Lines stop at whichever is shorter, the measuring time or the decoded samples. The index
        // restarts at 0 for each trial.
        const qint64 count = std::min<qint64>(limit, static_cast<qint64>(samples.size()));
        for (qint64 j = 0; j < count; ++j)
            AppendSampleLine(out, j, samples[static_cast<std::size_t>(j)].X, samples[static_cast<std::size_t>(j)].Y);
    }
    return out;
}

// Multi-plot kinds: the plots' streams interleaved row by row, line index
// from 1. Stream 0 sets the number of rows; a shorter stream has no line
// for a sample it lacks, but the index still counts it, so every line's
// index tells its plot. The Dovrana two-sensor kind writes its device
// plot (stream 0) at four times its values.
std::optional<QByteArray> ExportChannelPairs(const StoredMeasurement& m, int smoothingCount, QString* error)
{
    const int n = m.TrialCount();
    // A record with too many plots is refused before anything is decoded.
    if (n > kMaxPlots) {
        SetError(error,
            Tr(QT_TRANSLATE_NOOP("RawExport", "Die Messung hat %1 Kurven; diese Messart hat höchstens %2."))
                .arg(n)
                .arg(kMaxPlots));
        return std::nullopt;
    }
    QByteArray out;
    // No trials gives an empty text, which RunRawExport still writes as an empty file.
    if (n == 0)
        return out;
    // A trial without blocks keeps an empty stream, so it adds no lines but still counts in the
    // index.
    std::vector<std::vector<TXYZ>> streams(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
        const StoredTrial& trial = m.Trials[static_cast<std::size_t>(t)];
        if (trial.Blocks.isEmpty())
            continue;
        if (!trial.Header) {
            SetError(error, MissingHeader(t + 1));
            return std::nullopt;
        }
        streams[static_cast<std::size_t>(t)] = DecodeRawSamples(trial.Blocks, trial.Header->Axes, smoothingCount);
    }
    // The limit and the row count come from plot 0 alone. The other plots' headers are used only
    // for their axes.
    const std::optional<TrialHeader>& first = m.Trials.front().Header;
    if (!first)
        return out; // stream 0 holds no samples: no rows
    // The limit counts index values over all plots. With 2 plots and 1500 samples of measuring
    // time, output stops after index 3000. A plot longer than plot 0 is also cut, because the rows
    // come from stream 0.
    const qint64 limit = SampleLimit(*first) * n;
    const std::int32_t scale0 = m.Typ == TypeDovrana2fach ? 4 : 1;
    const std::size_t rows = streams.front().size();
    qint64 index = 0;
    // Worked example: with 2 plots where plot 0 has 3 samples and plot 1 has 2, the lines carry
    // indexes 1 to 5 and index 6 has no line. Odd indexes belong to plot 0 and even ones to plot
    // 1.
    for (std::size_t r = 0; r < rows; ++r) {
        for (int t = 0; t < n; ++t) {
            ++index;
            if (index > limit)
                return out;
            const std::vector<TXYZ>& s = streams[static_cast<std::size_t>(t)];
            if (r >= s.size())
                continue;
            const std::int32_t scale = t == 0 ? scale0 : 1;
            // Only plot 0 of the Dovrana two-sensor kind is scaled. A 16-bit value times 4 stays
            // well within 32 bits.
            AppendSampleLine(out, index, s[r].X * scale, s[r].Y * scale);
        }
    }
    return out;
}

QString EntryText(const QDateTime& when)
{
    // Names a measurement in the skip and failure lines by its date and time, since it may have no
    // file name yet.
    return Tr(QT_TRANSLATE_NOOP("RawExport", "Messung vom %1 %2"))
        .arg(FormatDate(when.date()), when.time().toString(QStringLiteral("HH:mm:ss")));
}

} // namespace

// The suffix texts are translated like the messages, so a translation can change the file names of
// these kinds.
QString RawExportSuffix(std::int32_t typ)
{
    switch (typ) {
    case TypeStavolinXY:
        return Tr(QT_TRANSLATE_NOOP("RawExport", "_2D"));
    case TypeStavolinSSM:
        return Tr(QT_TRANSLATE_NOOP("RawExport", "_DSVG"));
    case TypeStavolinSKT:
        return Tr(QT_TRANSLATE_NOOP("RawExport", "_SKT"));
    default:
        return {};
    }
}

QString RawExportPatientPart(const QString& vorname, const QString& name)
{
    // If either name is empty, the fixed part "Export" is used. So a patient without a row, for
    // whom LoadPatientNames returns empty names, still gets a file name.
    if (vorname.isEmpty() || name.isEmpty())
        return QStringLiteral("Export");
    const QString joined = vorname + QLatin1Char(' ') + name;
    QString out;
    out.reserve(joined.size());
    // The name is tested per code point rather than per UTF-16 unit, so a character outside the
    // basic plane is judged by its own category. Each unsafe code point becomes exactly one "_".
    for (const char32_t c : joined.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        const bool unsafe = c == U'/' || c == U'\\' || cat == QChar::Other_Control || cat == QChar::Other_Format
            || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph || cat == QChar::Other_Surrogate
            || cat == QChar::Other_NotAssigned;
        if (unsafe)
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString RawExportFileName(
    const QString& folder, const QString& patientPart, const QDateTime& datum, std::int32_t typ, int serial)
{
    // The tail is built first because it must stay whole; only the patient part gives way. With
    // suffix "_SKT" and serial 2, the tail "_dd_MM_yyyy_HH_mm_ss_SKT_2.csv" is 30 bytes, which
    // leaves 225 bytes for the patient part.
    const QString tail = QStringLiteral("_%1_%2%3%4.csv")
                             .arg(datum.toString(QStringLiteral("dd_MM_yyyy")),
                                 datum.toString(QStringLiteral("HH_mm_ss")), RawExportSuffix(typ),
                                 serial > 1 ? QStringLiteral("_%1").arg(serial) : QString());
    // Both sizes are measured in QFile::encodeName's bytes, the form the file system receives, so
    // a character of three bytes counts three.
    const qsizetype budget = kMaxFileNameBytes - QFile::encodeName(tail).size();
    QString part = patientPart;
    if (QFile::encodeName(part).size() > budget) {
        // The longest start of the name that ends between two characters as
        // the reader sees them (a base letter keeps its accents) and fits.
        QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, patientPart);
        qsizetype fits = 0;
        // toNextBoundary returns -1 past the end, which ends the loop. Each step tests a longer
        // prefix and stops at the first one that is too long, so fits holds the last prefix that
        // fits. If even the first character is too long, fits is 0 and the patient part is empty.
        for (qsizetype at = bounds.toNextBoundary(); at > 0; at = bounds.toNextBoundary()) {
            if (QFile::encodeName(patientPart.left(at)).size() > budget)
                break;
            fits = at;
        }
        part = patientPart.left(fits);
    }
    return folder + QLatin1Char('/') + part + tail;
}

QString UniqueInRun(const std::function<QString(int serial)>& nameFor, QSet<QString>& used)
{
    // Serials are tried from 1 upward with no upper bound; the loop ends at the first name that
    // nameFor gives and used lacks. Worked example: a third measurement of the same kind in the
    // same second finds serials 1 and 2 taken and gets 3.
    for (int serial = 1;; ++serial) {
        const QString candidate = nameFor(serial);
        // used holds only this run's names. A same-named file already in the folder is not avoided
        // here; WriteCsvFile renames over it.
        if (!used.contains(candidate)) {
            used.insert(candidate);
            return candidate;
        }
    }
}

std::vector<TXYZ> DecodeRawSamples(const QByteArray& blocks, const AxisConfig& axes, int smoothingCount)
{
    // Sensor slot 0 gets the axes, the smoothing count is clamped to its valid range, and there is
    // no filter and no quadrant counting. So each value is only mapped and smoothed.
    TrialReplaySettings settings;
    settings.Pipeline.SensorMap[0] = axes;
    settings.Pipeline.SmoothingCount = ClampSmoothingCount(smoothingCount);
    settings.Pipeline.Filter = FilterNone;
    settings.ChannelMask = 1; // one smoothing history for every sensor of the trial
    settings.CountQuadrants = false;
    std::vector<TXYZ> samples;
    // The reserve is an estimate from the number of whole blocks in the buffer.
    samples.reserve(static_cast<std::size_t>(blocks.size() / kSampleBlockSize * kSamplesPerBlock));
    // Samples are collected in replay order, and only each sample's Value is kept.
    ReplayTrial(QByteArrayView(blocks), settings, [&samples](const ReplayedSample& s) { samples.push_back(s.Value); });
    return samples;
}

std::optional<QByteArray> RawCsvText(const StoredMeasurement& measurement, int smoothingCount, QString* error)
{
    if (IsMultiPlot(measurement.Typ))
        return ExportChannelPairs(measurement, smoothingCount, error);
    return ExportTrials(measurement, smoothingCount, error);
}

bool WriteCsvFile(const QString& path, const QByteArray& data, QString* error)
{
    // The temporary file is created in the target's own folder. That keeps the final rename on one
    // file system, so it replaces the target in one step.
    const QFileInfo target(path);
    const QString folder = target.path();
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.tremora-export-XXXXXX"));
    // Every failure is reported against the target path, not the temporary name.
    const auto fail = [&](int code) {
        SetError(error, FileNotWrittenText(path, code));
        return false;
    };
    // mkostemp creates the file exclusively with mode 0600.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // From here on, every failure closes and removes the temporary file, so none is left beside
    // the exports.
    const auto discard = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(code);
    };
    const char* p = data.constData();
    qint64 left = data.size();
    // write may take less than it was asked to, so the loop advances by what was written and
    // retries after a signal interrupts it. Empty data skips the loop and still produces an empty
    // file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return discard(errno);
        }
        p += n;
        left -= n;
    }
    // The data reaches the disk before the name points to it.
    if (::fsync(fd) != 0)
        return discard(errno);
    // close can report a delayed write error. The descriptor is not closed a second time; only the
    // temporary file is removed.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(code);
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(code);
    }
    return true;
}

std::vector<TMessHeader> LoadExportMessHeaders(TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t patient)
{
    ConditionList lines;
    // Coordination checks are left out of the list here; RunRawExport also passes over any that
    // reach it.
    lines.add(QStringLiteral("Patient = ?"), { int(patient) });
    lines.add(QStringLiteral("and Typ <> ?"), { int(TypeKoordinationCheck) });
    return ReadMessHeaders(dm, criteria, filterOn, lines);
}

PatientNames LoadPatientNames(TDM1& dm, std::int32_t patient)
{
    // Only the first row is read. A missing row leaves both names empty.
    const fb::ResultSet rs = dm.IBDatabase1.query(
        QStringLiteral("select VORNAME, NAME from PATIENTEN where COUNTER = ?"), { int(patient) });
    PatientNames names;
    if (!rs.rows.empty()) {
        names.Vorname = rs.rows.front().value(0).toString();
        names.Name = rs.rows.front().value(1).toString();
    }
    return names;
}

namespace {

// The box of a run that ended early: what happened and why, what was (not)
// exported, what to do.
QString EndedText(const RawExportReport& report, const QString& happened, const QString& todo)
{
    // The text has three cases: nothing written, one file named by its path, or several named by
    // count and the folder of the first. All files of a run lie in request.Folder, so that one
    // folder covers them all.
    QString state;
    if (report.Written.isEmpty())
        state = Tr(QT_TRANSLATE_NOOP("RawExport", "Es wurde nichts exportiert."));
    else if (report.Written.size() == 1)
        state = Tr(QT_TRANSLATE_NOOP("RawExport",
                       "Die Datei davor wurde als %1 geschrieben; die übrigen ausgewählten Messungen wurden nicht "
                       "exportiert."))
                    .arg(QuotedPath(report.Written.front()));
    else
        state = Tr(QT_TRANSLATE_NOOP("RawExport",
                       "Die %1 Dateien davor wurden in den Ordner %2 geschrieben; die übrigen ausgewählten Messungen "
                       "wurden nicht exportiert."))
                    .arg(report.Written.size())
                    .arg(QuotedPath(QFileInfo(report.Written.front()).path()));
    return happened + QStringLiteral("\n\n") + state + QLatin1Char(' ') + todo;
}

} // namespace

RawExportReport RunRawExport(
    TDM1& dm, const RawExportRequest& request, const std::vector<TMessHeader>& entries, const CsvFileWriter& writer)
{
    RawExportReport report;
    // Ticked also counts coordination checks, so a run with only those ticked ends with nothing
    // written and no failure.
    for (const TMessHeader& e : entries)
        report.Ticked += e.Checked ? 1 : 0;
    if (report.Ticked == 0)
        return report;

    const QString chooseFolder = Tr(QT_TRANSLATE_NOOP(
        "RawExport", "Wählen Sie unter „Export-Ordner“ einen bestehenden Ordner und exportieren Sie dann erneut."));
    // The folder checks run before any record is read, so their box always says that nothing was
    // exported.
    if (request.Folder.isEmpty()) {
        report.Failure
            = EndedText(report, Tr(QT_TRANSLATE_NOOP("RawExport", "Es ist kein Export-Ordner gewählt.")), chooseFolder);
        return report;
    }
    if (!QFileInfo(request.Folder).isDir()) {
        // Typed with a closing "/", a file in the folder's place is still
        // seen as the file it is.
        const QString folder = QDir::cleanPath(request.Folder);
        // Only the program's default folder is created, parents included. Comparing after
        // cleanPath lets "a/b/" match "a/b".
        const bool own = !request.DefaultFolder.isEmpty() && folder == QDir::cleanPath(request.DefaultFolder);
        if (!own || !QDir().mkpath(request.Folder)) {
            // A file in place of the folder is said as the backup and the
            // exchange export say it.
            report.Failure = EndedText(report,
                QFileInfo::exists(folder) ? NotAFolderText(folder)
                                          : Tr(QT_TRANSLATE_NOOP("RawExport", "Der Export-Ordner %1 existiert nicht."))
                                                .arg(QuotedPath(folder)),
                chooseFolder);
            return report;
        }
    }

    // used spans the whole run, so UniqueInRun gives each file of the run its own name.
    QSet<QString> used;
    for (const TMessHeader& e : entries) {
        if (!e.Checked)
            continue;
        QDateTime datum;
        StoredMeasurementResult stored;
        try {
            ConditionList lines;
            // The record is reloaded by its counter under the same filter as the list. A record
            // deleted since, or no longer passing the filter, comes back empty and is skipped. It
            // is named by the list entry's date because there is no row to read one from.
            lines.add(QStringLiteral("Counter = ?"), { int(e.Counter) });
            ApplyQuery(dm.Messungen, FillSQLForMessungen(request.FilterCriteria, request.FilterOn, lines));
            dm.Messungen.open();
            if (dm.Messungen.isEmpty()) {
                report.Skipped << Tr(QT_TRANSLATE_NOOP("RawExport", "%1: Die Messung ist nicht mehr in der Datenbank."))
                                      .arg(EntryText(FromDelphiDateTime(e.Datum)));
                continue;
            }
            // The date is read before the measurement, so a record that then fails to read can
            // still be named in Skipped.
            datum = dm.Messungen.field(QStringLiteral("DATUM")).toDateTime();
            stored = ReadCurrentMeasurement(dm.Messungen);
        } catch (const fb::DatabaseError& err) {
            report.Failure = EndedText(report, err.text(),
                Tr(QT_TRANSLATE_NOOP("RawExport", "Beheben Sie den genannten Grund und exportieren Sie dann erneut.")));
            return report;
        }
        if (!stored.ok()) {
            report.Skipped << QStringLiteral("%1: %2").arg(EntryText(datum), stored.Error);
            continue;
        }
        // The kind is checked on the record that was read. Such a record gets no Skipped line and
        // no file.
        if (stored.Measurement->Typ == TypeKoordinationCheck)
            continue; // holds no samples
        QString why;
        const std::optional<QByteArray> text = RawCsvText(*stored.Measurement, request.SmoothingCount, &why);
        if (!text) {
            report.Skipped << QStringLiteral("%1: %2").arg(EntryText(datum), why);
            continue;
        }
        const std::int32_t typ = stored.Measurement->Typ;
        const QString path = UniqueInRun(
            [&](int serial) { return RawExportFileName(request.Folder, request.PatientPart, datum, typ, serial); },
            used);
        // On a write failure, the files already written stay, and EndedText names them in the box.
        if (!writer(path, *text, &why)) {
            report.Failure = EndedText(report, why,
                Tr(QT_TRANSLATE_NOOP("RawExport",
                    "Wählen Sie unter „Export-Ordner“ einen Ordner, in den Sie schreiben dürfen und auf dessen "
                    "Datenträger Platz ist, und exportieren Sie dann erneut.")));
            return report;
        }
        report.Written << path;
    }
    return report;
}

void ShowRawExportReport(const RawExportReport& report)
{
    // With nothing ticked, only this info box appears.
    if (report.Ticked == 0) {
        ShowInfo(Tr(QT_TRANSLATE_NOOP("RawExport", "Es ist keine Messung zum Exportieren ausgewählt.")));
        return;
    }
    // The skip list is shown before the failure, so a run that skipped records and then ended
    // shows both boxes.
    if (!report.Skipped.isEmpty())
        ShowError(Tr(QT_TRANSLATE_NOOP("RawExport", "Diese Messungen wurden nicht exportiert:\n%1"))
                      .arg(report.Skipped.join(QLatin1Char('\n'))));
    if (!report.Failure.isEmpty()) {
        ShowError(report.Failure);
        return;
    }
    // Success names what was written: the file, or the count and the folder.
    if (report.Written.size() == 1)
        ShowInfo(Tr(QT_TRANSLATE_NOOP("RawExport", "Exportieren beendet: „%1“ geschrieben."))
                     .arg(QDir::toNativeSeparators(report.Written.front())));
    else if (!report.Written.isEmpty())
        ShowInfo(Tr(QT_TRANSLATE_NOOP("RawExport", "Exportieren beendet: %1 Dateien im Ordner „%2“ geschrieben."))
                     .arg(report.Written.size())
                     .arg(QDir::toNativeSeparators(QFileInfo(report.Written.front()).path())));
}

} // namespace t6
