// The print dialog's five-page report of a stored patient to a finished PDF
// file (cover sheet, medical page, the test result page of a 2D series of
// 10 trials x 30 s, the coordination page and the seat tachometer page of a
// 60 s trial, each measurement read and replayed from its row), beside the
// baseline of an empty one-page QPdfWriter document written to a file.
//
//   bench_print [--keep <file.pdf>] [--pictures <Tremora.pnl>] [benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>

#include "bench/common/bench_support.h"
#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "core/records/type_codes.h"
#include "evaluation/evaluation_charts.h"
#include "evaluation/print_report.h"
#include "core/records/measurement_record.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "reports/print_to_pdf.h"
#include "reports/report_windows.h"
#include "test_database.h"

namespace {

using namespace t6;

// A 50 Hz sway trial whose y axis is 0.6 of its x axis.
QByteArray Sway(int seconds, int phase, double amplitude)
{
    // The y amplitude is 0.6 of x, so Sway(30, 0, 1500) asks for 1500 on x and 900 on y.
    return t6bench::SwayTrial(seconds, 50, phase, amplitude, amplitude * 0.6);
}

// Holds one stored patient with three measurement rows in a database under a temporary folder, and
// renders the whole report again on each Pdf() call; dir is declared first, so it is destroyed
// last, after the members that use files in it.
struct Report {
    QTemporaryDir dir;
    TDM1 dm;
    AcquisitionState state;
    PainMapState pain;
    PictureList pictures;
    std::unique_ptr<ReportWindows> reports;
    TSKTDruck resultForm;
    std::vector<TMessHeader> headers;
    int patient = 0;

    explicit Report(const QString& pictureList)
    {
        // With an empty path the picture list stays empty, and a load error is dropped, so images
        // looked up in it later may be null.
        if (!pictureList.isEmpty()) {
            QString error;
            pictures.load(pictureList, &error);
        }
        const t6test::SchemaDatabase db = t6test::CreateSchemaDatabase(dir.path());
        dm.DataModuleCreate(db.folders, db.connection);
        state.TempDir = dir.path() + "/Kessmar/";
        const LabelTexts t = LoadLabelTexts();
        for (int i = 0; i < 5; ++i)
            state.Labels.TypeNames150[std::size_t(i)] = t.typeNames150.value(i);
        state.CustomerHeaderData.SetLine(0, "Praxis für Physiotherapie");
        auto& d = dm.IBDatabase1;
        // The generator supplies the patient key, which every measurement row and the header query
        // below refer to.
        patient = int(d.generatorNext("PATIENT_COUNTER"));
        d.execute("insert into PATIENTEN (COUNTER, VORNAME, NAME, NUMMER) values (?, ?, ?, ?)",
            { patient, "Jürgen", "Müller", "1047" });
        // Each row takes the next MESSUNG_COUNTER; a null header array is stored as SQL NULL
        // through an empty QVariant.
        const auto add = [&](int typ, const QDateTime& when, const QByteArray& daten, const QByteArray& header) {
            const int counter = int(d.generatorNext("MESSUNG_COUNTER"));
            d.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATUM, DATEN, HEADER) values (?, ?, ?, ?, ?, ?)",
                { counter, patient, typ, when, daten, header.isNull() ? QVariant() : QVariant(header) });
        };
        std::vector<QByteArray> series, seriesHeaders;
        // Ten trials of 30 s each, one phase per trial, with amplitudes rising by 200 from 1500 (k
        // = 0) to 3300 (k = 9).
        for (int k = 0; k < 10; ++k) {
            series.push_back(Sway(30, k, 1500 + 200 * k));
            seriesHeaders.push_back(EncodeTrialHeader(MakeTrialHeader(1, WindowDefaultAxisConfig(), 30, 4, 4)));
        }
        add(100, QDateTime(QDate(2026, 3, 3), QTime(9, 0)), EncodeDatenBlob(series), EncodeHeaderBlob(seriesHeaders));
        // The coordination row of type 200 has no header, so its HEADER column stays NULL.
        add(200, QDateTime(QDate(2026, 3, 2), QTime(9, 0)), EncodeCoordinationRecord({ 1, 700, 650, 800, 720 }),
            QByteArray());
        // A single 60 s trial stored as type 154 with its own trial header.
        add(154, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), EncodeDatenBlob({ Sway(60, 0, 900) }),
            EncodeHeaderBlob({ EncodeTrialHeader(MakeTrialHeader(1, WindowDefaultAxisConfig(), 60, 9, 4)) }));
        // The rows are committed before LoadPrintHeaders reads them back for this patient.
        dm.CommitRetaining();
        headers = LoadPrintHeaders(dm, state.FilterCriteria, false, patient);
        // Every loaded header is marked checked before ComposeReport receives the list.
        for (TMessHeader& h : headers)
            h.Checked = true;
        ReportSources src;
        src.state = &state;
        src.dm = &dm;
        src.painMap = &pain;
        src.pictures = &pictures;
        // Falls back to a white 170 x 340 image when the picture list has no body figure, so the
        // reports never get a null figure.
        src.bodyFigure = [this] {
            QImage figure = pictures.image(pic::BodyFigure);
            if (figure.isNull()) {
                figure = QImage(170, 340, QImage::Format_RGB32);
                figure.fill(Qt::white);
            }
            return figure;
        };
        // The practice fields are eleven empty strings.
        src.practiceFields = [] { return std::array<QString, 11> {}; };
        reports = std::make_unique<ReportWindows>(src);
    }

    // Composes the report from the current headers and renders it to PDF bytes on every call; a
    // render error is dropped with the local error string.
    QByteArray Pdf()
    {
        ImageCanvasFactory canvases;
        PrintSources s;
        s.Data = &dm;
        s.Environment = reports->Environment();
        s.Drucken = &reports->Drucken();
        s.ResultForm = &resultForm;
        s.Canvases = &canvases;
        // Base pipeline settings for the replayed trials: smoothing count 3 and statistics
        // threshold 150.
        s.Base.SmoothingCount = 3;
        s.Base.StatSchwelle = 150;
        s.Pictures.XYTemplate = pictures.image(pic::XYTemplate);
        s.Pictures.ZoneDiagram = pictures.image(pic::ZoneDiagram);
        s.Pictures.TimeBand = pictures.image(pic::TimeBand);
        s.Charts = LoadChartPictures(&pictures);
        const ReportDocument doc = ComposeReport(s, PrintPageChoice {}, headers, patient);
        QString error;
        return RenderPdf(doc, &error);
    }
};

// Set in main before any benchmark runs; both benchmarks dereference it.
Report* g_report = nullptr;

void BM_FivePageReportPdf(benchmark::State& st)
{
    // Each iteration overwrites the same file, so the timed work is composing, rendering and
    // writing one report.
    const QString path = g_report->dir.path() + "/report.pdf";
    for (auto _ : st) {
        QString error;
        WritePrivateFile(path, g_report->Pdf(), &error);
    }
}
BENCHMARK(BM_FivePageReportPdf)->Unit(benchmark::kMillisecond);

// Baseline: an empty one-page document written to a file.
void BM_EmptyPdfWriter(benchmark::State& st)
{
    // Measures the cost of writing an empty one-page PDF, for comparison with the full report.
    t6bench::EmptyPdfWriterLoop(st, g_report->dir.path() + "/empty.pdf");
}
BENCHMARK(BM_EmptyPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    t6bench::PrintBenchOptions options = t6bench::ParsePrintBenchOptions(argc, argv);
    const QString& keep = options.keep;
    const QString& pictureList = options.pictureList;
    std::vector<char*>& args = options.args;
    // QApplication keeps a reference to n, so n lives for the whole of main; RunBenchmarks
    // receives the same count and arguments afterwards.
    int n = int(args.size());
    QApplication app(n, args.data());
    // Font substitutes are installed before the fixture and before any page is drawn.
    InstallFontSubstitutes();
    Report report(pictureList);
    g_report = &report;
    // With --keep, one report is written to that file before the benchmarks start.
    if (!keep.isEmpty()) {
        QString error;
        WritePrivateFile(keep, report.Pdf(), &error);
    }
    return t6bench::RunBenchmarks(&n, args.data());
}
