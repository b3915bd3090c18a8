/*
 * Plans and composes the printed patient report: a cover page, a medical page and one result page
 * per ticked measurement. ComposeReport first reads every ticked row and unticks those that no
 * longer exist or whose record does not read, naming each one in problems. It then hands the
 * remaining list to PlanReport for page order and numbering. Each planned page is then built by
 * kind: the evaluation result page for the XY and cybernetics kinds (through LoadMeasurement), a
 * coordination page, a tachometer page, or a drawn picture page for the rest.
 */
#include "evaluation/print_report.h"

#include <QCoreApplication>

#include "core/data/tdm1.h"
#include "core/patients/groups.h"
#include "core/queries/patient_view.h"
#include "core/queries/query_builder.h"
#include "core/records/recorded_length.h"
#include "core/records/type_codes.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"
#include "reports/report_frame.h"

namespace t6 {

namespace {

QString PrintText(const char* german)
{
    return QCoreApplication::translate("TDruckForm", german);
}

int TickSecondsOf(const PrintSources& s, std::int32_t typ)
{
    // Only the three time-chart kinds have a tick interval; every other kind gets 0.
    switch (typ) {
    case TypeStavolinXtYt:
        return s.TickSeconds101;
    case TypeDovranaXtYt:
        return s.TickSeconds121;
    case TypeSitzXtYt:
        return s.TickSeconds151;
    default:
        return 0;
    }
}

ResultPictureInput PictureInput(const PrintSources& s, const PrintTrials& trials)
{
    ResultPictureInput in;
    // in keeps a pointer to trials, so it may be used only while the caller's trials object lives;
    // pictures always show trial 1.
    in.Measurement = &trials;
    in.Trial = 1;
    in.Base = s.Base;
    in.Bezier = s.Bezier;
    in.TickSeconds = TickSecondsOf(s, trials.Typ);
    in.Tacho = s.Tacho;
    in.Pictures = s.Pictures;
    in.Labels = &s.Environment.labels;
    return in;
}

QImage Blank(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

} // namespace

bool PrintEnabled(bool patientChosen, const PrintPageChoice& pages, int checkedMeasurements)
{
    if (!patientChosen)
        return false;
    // Results alone enable printing only when at least one measurement is ticked.
    return pages.Cover || pages.Medical || (pages.Results && checkedMeasurements > 0);
}

int CheckedCount(const std::vector<TMessHeader>& headers)
{
    int n = 0;
    for (const TMessHeader& h : headers)
        n += h.Checked ? 1 : 0;
    return n;
}

bool PageShowsNumber(std::int32_t typ)
{
    return typ != TypeKoordinationCheck && typ != TypeSitzTachometer;
}

std::vector<PlannedPage> PlanReport(const PrintPageChoice& pages, const std::vector<TMessHeader>& headers)
{
    std::vector<PlannedPage> plan;
    if (pages.Cover)
        plan.push_back({ PlannedPage::Cover });
    if (pages.Medical)
        plan.push_back({ PlannedPage::Medical });
    // entry keeps the index into headers, so ComposeReport can find the row that was read for it.
    if (pages.Results)
        for (int i = 0; i < int(headers.size()); ++i)
            if (headers[std::size_t(i)].Checked) {
                PlannedPage p { PlannedPage::Measurement, i };
                p.numbered = PageShowsNumber(headers[std::size_t(i)].Typ);
                plan.push_back(p);
            }
    // Numbering counts the cover and medical pages too; for example, cover plus two measurements
    // numbers them 1..3 of 3.
    const int total = int(plan.size());
    for (int i = 0; i < total; ++i) {
        plan[std::size_t(i)].number = i + 1;
        plan[std::size_t(i)].total = total;
    }
    return plan;
}

std::vector<TMessHeader> LoadPrintHeaders(TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t patient)
{
    ConditionList lines;
    lines.add(QStringLiteral("Patient = ?"), { int(patient) });
    // Rows of the SSM kind never appear in the print list.
    lines.add(QStringLiteral("and Typ <> ?"), { int(TypeStavolinSSM) });
    return ReadMessHeaders(dm, criteria, filterOn, lines);
}

std::optional<StoredRow> ReadStoredRow(TDM1& dm, std::int32_t counter, std::int32_t patient)
{
    Dataset& m = dm.Messungen;
    // A patient of 0 or less looks the row up by counter alone.
    if (patient > 0) {
        m.setSql(QStringLiteral("Select * from Messungen where Patient = :PATIENT and Counter = :COUNTER"));
        m.setParam(QStringLiteral("PATIENT"), int(patient));
    } else {
        m.setSql(QStringLiteral("Select * from Messungen where Counter = :COUNTER"));
    }
    m.setParam(QStringLiteral("COUNTER"), int(counter));
    m.open();
    if (m.isEmpty())
        return std::nullopt;
    m.first();
    StoredRow r;
    ReadCurrentMeasurementRow(dm, r.Row, r.Device);
    return r;
}

CoordinationPrintValues CoordinationValues(const CoordinationRecord& record)
{
    CoordinationPrintValues v;
    v.Points = { record.Lateral, record.Circles, record.SeatXY, record.PlatformXY };
    v.WithPlatform = record.withPlatform();
    // Summed in 64 bits before the integer division. For example 80, 90 and 70 give 240 / 3 = 80,
    // and a platform value of 60 makes it 300 / 4 = 75.
    const std::int64_t three = std::int64_t(record.Lateral) + record.Circles + record.SeatXY;
    v.Mean = v.WithPlatform ? int((three + record.PlatformXY) / 4) : int(three / 3);
    return v;
}

ReportPage PlainCoordinationPage(const CoordinationPageRequest& request)
{
    ReportPage page;
    const ReportEnvironment* env = request.Environment;
    PatientNameLine line;
    line.before = FormatDate(env ? env->today : QDate::currentDate()) + QStringLiteral(" | ") + Str("Koordinations-Check");
    if (request.Patient) {
        line.before += QStringLiteral(" | ");
        line.firstNames = request.Patient->vorname;
        line.surname = request.Patient->name;
    }
    AddTopLine(page, line, QString());
    const std::array<const char*, 4> names { QT_TRANSLATE_NOOP("Report", "Sitzsystem seitlich"),
        QT_TRANSLATE_NOOP("Report", "Sitzsystem Kreise"), QT_TRANSLATE_NOOP("Report", "Sitzsystem XY"),
        QT_TRANSLATE_NOOP("Report", "Stavolin XY") };
    // Rows sit 24 px apart from y 160, so with three values the total lands at 232 and with four
    // at 256.
    const int shown = request.Values.WithPlatform ? 4 : 3;
    for (int i = 0; i < shown; ++i)
        page.Label(16, 160 + 24 * i, 300, 14,
            QStringLiteral("%1: %2").arg(ReportText(names[std::size_t(i)])).arg(request.Values.Points[std::size_t(i)]),
            10);
    page.Label(16, 160 + 24 * shown, 300, 14,
        QStringLiteral("%1: %2").arg(ReportText(QT_TRANSLATE_NOOP("Report", "Gesamt"))).arg(request.Values.Mean), 10);
    if (env)
        AddPracticeFooter(page, env->practice);
    return page;
}

TachoPrintTexts TachoPageTexts(const ResultPictureFacts& facts, int rateHz)
{
    // seconds is the sample count over the rate (3000 samples at 50 Hz give 60 s); a rate of 0 or
    // less gives 0 s.
    const std::int64_t seconds = rateHz > 0 ? facts.SampleCounter / rateHz : 0;
    const TachoTexts t = FormatTachoFigures(ComputeTachoFigures(facts.Tacho, seconds));
    TachoPrintTexts out;
    out.Distances
        = { t.PerHour + QStringLiteral(" m"), t.Per8Hours + QStringLiteral(" m"), t.PerYear + QStringLiteral(" km") };
    // A trial without samples has no score, not the best one.
    const QString score
        = facts.PlotSamples[1] > 0 ? QString::number(facts.Stats[1].Punkte.Punkte) : QStringLiteral("-");
    out.Results = { t.Pulses, t.MeanPulsePath + QStringLiteral(" mm"), score };
    return out;
}

ReportDocument ComposeReport(const PrintSources& s, const PrintPageChoice& pages,
    const std::vector<TMessHeader>& headers, std::int32_t patient, QStringList* problems)
{
    ReportDocument doc;
    doc.settings = PatientReportSettings();
    TDM1& dm = *s.Data;
    const ReportEnvironment& env = s.Environment;

    // The chosen patient's row, read by its counter.
    PatientSheetData p;
    {
        Dataset& d = dm.Patienten;
        d.setSql(QStringLiteral("Select * from Patienten where Counter = :COUNTER"));
        d.setParam(QStringLiteral("COUNTER"), int(patient));
        d.open();
        // A patient row that is missing leaves a default PatientSheetData, and the pages are still
        // built.
        if (!d.isEmpty()) {
            d.first();
            p = ReadPatientSheet(d);
        }
    }
    const HeaderContent header = s.Drucken->Header(env);

    // Every ticked row is read first: a row that has gone or whose record
    // does not read gets no page (no invented picture or score) and is named
    // with its date and kind; the pages of the others are numbered as they
    // stand in the document.
    struct ReadRow {
        std::optional<StoredRow> stored;
        StoredMeasurementResult read;
    };
    // rows is indexed like headers; printable is a copy in which unreadable rows are unticked, so
    // PlanReport skips them and the remaining pages are numbered without gaps.
    std::vector<ReadRow> rows(headers.size());
    std::vector<TMessHeader> printable = headers;
    if (pages.Results) {
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const TMessHeader& h = headers[i];
            if (!h.Checked)
                continue;
            ReadRow& r = rows[i];
            r.stored = ReadStoredRow(dm, h.Counter, patient);
            if (r.stored)
                r.read = ReadStoredMeasurement(r.stored->Row.Typ, r.stored->Row.Daten, r.stored->Row.Header);
            else
                r.read.Error = PrintText(QT_TRANSLATE_NOOP("TDruckForm", "Die Messung ist nicht mehr gespeichert."));
            if (!r.read.ok()) {
                printable[i].Checked = false;
                const QDateTime when = FromDelphiDateTime(h.Datum);
                if (problems)
                    problems->append(QStringLiteral("%1 %2, %3: %4")
                                         .arg(FormatDate(when.date()), when.time().toString(QStringLiteral("hh:mm:ss")),
                                             MeasurementTitle(h, env.labels, true), r.read.Error));
            }
        }
    }
    const std::vector<PlannedPage> plan = PlanReport(pages, printable);
    std::optional<HeaderContent> resultHeader;

    for (const PlannedPage& planned : plan) {
        const QString label = PageNumberLabel(planned.number, planned.total);
        if (planned.kind == PlannedPage::Cover) {
            doc.pages.push_back(s.Drucken->Page1(header, p, ListGroups(dm), env, label));
            continue;
        }
        if (planned.kind == PlannedPage::Medical) {
            PainMapState pain;
            doc.pages.push_back(s.Drucken->Page2(header, p, pain, env, *s.Canvases, label));
            continue;
        }
        // Only rows that read successfully remain ticked in printable, so stored and read are
        // filled for every measurement page planned here.
        const ReadRow& r = rows[std::size_t(planned.entry)];
        const StoredRow& stored = *r.stored;
        const StoredMeasurementResult& read = r.read;
        const std::int32_t typ = stored.Row.Typ;
        const QDateTime loadedDate = stored.Row.Datum;

        if (typ == TypeStavolinXY || typ == TypeStavolinSKT) {
            // The result-page header is built once, on the first XY or cybernetics page, and
            // reused for the later ones.
            if (!resultHeader)
                resultHeader = s.ResultForm->Header(env.header, env.logoPath, env.builtinHeader);
            const LoadedMeasurement m = LoadMeasurement(stored.Row, stored.Device, s.Base, 0);
            ResultPageInput in;
            in.Measurement = &m;
            SetResultPatient(in, p);
            in.PageLabel = label;
            in.Settings = EvaluationReplaySettings(m, s.Base, 0);
            in.Bezier = s.Bezier;
            in.Pictures = s.Charts;
            in.Labels = &env.labels;
            doc.pages.push_back(s.ResultForm->Page(*resultHeader, in, *s.Canvases));
            continue;
        }
        if (typ == TypeKoordinationCheck) {
            CoordinationPageRequest request;
            request.Row = &stored.Row;
            // A record without coordination values leaves the request's default values.
            if (read.Measurement->Coordination)
                request.Values = CoordinationValues(*read.Measurement->Coordination);
            request.Patient = &p;
            request.Environment = &env;
            // A Coordination callback replaces the plain page when one is provided.
            doc.pages.push_back(s.Coordination ? s.Coordination(request) : PlainCoordinationPage(request));
            continue;
        }
        const PrintTrials trials = LoadPrintTrials(*read.Measurement);
        const ResultPictureInput in = PictureInput(s, trials);
        if (typ == TypeSitzTachometer) {
            // The tachometer picture is square and starts from a white bitmap.
            const ResultPictureGeometry g = TachoGeometry(kTachoPictureSide, kTachoPictureSide);
            std::unique_ptr<Canvas> canvas = s.Canvases->Create(Blank(g.BitmapSize()));
            const ResultPictureFacts facts = DrawTachoPicture(*canvas, g, in);
            TachoPageInput page;
            page.Picture = s.Canvases->Finish(*canvas);
            const TachoPrintTexts texts = TachoPageTexts(facts, trials.RateHz);
            page.Distances = texts.Distances;
            page.Results = texts.Results;
            page.Patient = TachoPagePatient { p.vorname, p.name, p.nummer };
            page.Practice = env.practice;
            page.BuiltinHeader = env.builtinHeader;
            page.Today = env.today;
            doc.pages.push_back(TachoPage(page));
            continue;
        }
        const ResultPictureGeometry g = ResultGeometry(typ, kResultPictureWidth, kResultPictureHeight);
        std::unique_ptr<Canvas> canvas = s.Canvases->Create(Blank(g.BitmapSize()));
        DrawResultPicture(*canvas, g, in);
        const QImage picture = s.Canvases->Finish(*canvas);
        // The picture's table shows a shortened trial's recorded length; the
        // page says it in words too.
        QString note;
        // The note is added only when PictureRecordedSeconds reports a recorded length for this
        // kind and trial.
        if (const auto recorded = PictureRecordedSeconds(typ, in))
            note = QStringLiteral("%1: %2s").arg(ReportText(QT_TRANSLATE_NOOP("Report", "Messdauer"))).arg(trials.Duration)
                + RecordedNote({ ShortTrial { 1, *recorded } }, 1, QStringLiteral("s"));
        doc.pages.push_back(s.Drucken->Page3(header, p, typ, loadedDate, picture, env, label, note));
    }
    return doc;
}

} // namespace t6
