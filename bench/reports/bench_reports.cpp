// Time to print the two patient pages of a stored patient into a finished
// PDF file (pages filled from the row, body map drawn, document written,
// document settings set, file created), beside the baseline of an empty
// one-page QPdfWriter document written to a file. Goal: under 300 ms.
//
//   bench_reports [--keep <file.pdf>] [--pictures <Tremora.pnl>] [benchmark options]
// --keep copies a patient sheet to <file.pdf> (for looking at it);
// --pictures draws the body map on the figure of that picture list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

#include "bench/common/bench_support.h"
#include "core/data/tdm1.h"
#include "core/patients/patient_record.h"
#include "core/records/acquisition_state.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_list.h"
#include "platform/shell/shell.h"
#include "reports/report_windows.h"
#include "test_database.h"

namespace {

using namespace t6;

// Holds one fully filled patient row in a database under a temporary folder, with reports wired to
// it and the document opener redirected.
struct Sheet {
    QTemporaryDir dir;
    TDM1 dm;
    AcquisitionState state;
    PainMapState pain;
    std::unique_ptr<ReportWindows> reports;
    // The local file path of the last URL given to the document opener.
    QString last;

    PictureList pictures;

    explicit Sheet(const QString& pictureList)
    {
        if (!pictureList.isEmpty()) {
            QString error;
            pictures.load(pictureList, &error);
        }
        const t6test::SchemaDatabase db = t6test::CreateSchemaDatabase(dir.path());
        dm.DataModuleCreate(db.folders, db.connection);
        state.TempDir = dir.path() + "/Kessmar/";
        const LabelTexts t = LoadLabelTexts();
        // 19 body site names and 6 intake time names are copied from the label texts.
        for (int i = 0; i < 19; ++i)
            state.Labels.BodySiteNames[size_t(i)] = t.bodySiteNames.value(i);
        for (int i = 0; i < 6; ++i)
            state.Labels.IntakeTimeNames[size_t(i)] = t.intakeTimeNames.value(i);
        // Four lines of practice header for the printed pages.
        state.CustomerHeaderData.SetLine(0, "Praxis für Physiotherapie");
        state.CustomerHeaderData.SetLine(1, "Dr. Anna Beispiel");
        state.CustomerHeaderData.SetLine(2, "Ringstraße 12, 89073 Ulm");
        state.CustomerHeaderData.SetLine(3, "Tel. 0731 4711");
        auto& d = dm.IBDatabase1;
        // Two groups are inserted; their keys go into the patient's GRUPPE1 and GRUPPE2 columns.
        const int g1 = int(d.generatorNext("GEN_GRUPPEN_ID"));
        d.execute("insert into GRUPPEN (COUNTER, NAME) values (?, ?)", { g1, "Gleichgewicht" });
        const int g2 = int(d.generatorNext("GEN_GRUPPEN_ID"));
        d.execute("insert into GRUPPEN (COUNTER, NAME) values (?, ?)", { g2, "Senioren" });
        PainMapState s;
        // The pain map s is local and goes only into the SCHMERZSKALA column; the member pain
        // handed to the reports stays default.
        s.BodyMapSelection[0] = s.BodyMapSelection[6] = s.BodyMapSelection[12] = 1;
        s.PainValue = 6;
        const int counter = int(d.generatorNext("PATIENT_COUNTER"));
        // Thirty columns and thirty values in matching order; for example, the encoded pain map is
        // the 24th value and lands in SCHMERZSKALA.
        d.execute(
            "insert into PATIENTEN (COUNTER, VORNAME, NAME, NUMMER, STRASSE, HAUSNUMMER, PLZ, ORT, GESCHLECHT, "
            "GEBURTSJAHR, GROESSE, GEWICHT, HAENDIGKEIT, GESETZLICH_PRIVAT, KRANKENVERSICHERUNG, VNUMMER, SVNUMMER, "
            "GRUPPE1, GRUPPE2, SEHHILFE_LINKS, SEHHILFE_RECHTS, AUFBISSBEHELF, SENSORISCHE_HILFEN, SCHMERZSKALA, "
            "DIAGNOSEN, BEHANDLUNGSVERLAUF, EINNAHME_MORGENS_1, EINNAHME_ABENDS_1, EINNAHME_BEDARF_2, "
            "ABSCHLUSSBERICHT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?)",
            { counter, "Jürgen", "Müller", "1047", "Hauptstraße", "5a", "80331", "München", "männlich",
                QDateTime(QDate(1958, 4, 2), QTime(0, 0)), 178, 82, 1, 0, "AOK Bayern", "A123456789", "12 020458 M 007",
                g1, g2, 1, 1, 1, "Gehstock", EncodePainMap(s),
                EncodeTextList({ "Schwindel bei Drehbewegungen", "Gangunsicherheit", "Zustand nach Sturz" }),
                EncodeTextList({ "Betahistin", "Ibuprofen 400" }), 1, 1, 1,
                EncodeTextList({ "Gleichgewichtstraining zweimal wöchentlich, Übungen für zu Hause besprochen.",
                    "Nächste Messung in vier Wochen." }) });
        // The row is committed before the Patienten dataset queries it.
        dm.CommitRetaining();
        // The dataset is opened on the inserted patient only, by its counter.
        dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = :C"));
        dm.Patienten.setParam("C", counter);
        dm.Patienten.open();
        QImage figure = pictures.image(pic::BodyFigure);
        if (figure.isNull()) {
            figure = QImage(170, 340, QImage::Format_RGB32);
            figure.fill(Qt::white);
        }
        ReportSources src;
        src.state = &state;
        src.dm = &dm;
        src.painMap = &pain;
        src.pictures = &pictures;
        // The figure is captured by value, so every call returns the same image.
        src.bodyFigure = [figure] { return figure; };
        src.practiceFields = [] { return std::array<QString, 11> {}; };
        reports = std::make_unique<ReportWindows>(src);
        // The opener only records the URL's local file path and returns true.
        SetDocumentOpener([this](const QUrl& url) {
            last = url.toLocalFile();
            return true;
        });
    }
};

Sheet* g_sheet = nullptr;

void BM_PatientSheetPdf(benchmark::State& st)
{
    for (auto _ : st) {
        // Each pass prints a new sheet; an empty path marks the run as failed, and the file is
        // removed so that files do not pile up.
        const QString path = g_sheet->reports->PrintPatientSheet();
        if (path.isEmpty())
            st.SkipWithError("no file");
        QFile::remove(path);
    }
}
BENCHMARK(BM_PatientSheetPdf)->Unit(benchmark::kMillisecond);

// Baseline: an empty one-page document written to a file.
void BM_EmptyPdfWriter(benchmark::State& st)
{
    // Measures the cost of writing an empty one-page PDF, for comparison with the patient sheet.
    t6bench::EmptyPdfWriterLoop(st, g_sheet->dir.path() + "/empty.pdf");
}
BENCHMARK(BM_EmptyPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    t6bench::PrintBenchOptions options = t6bench::ParsePrintBenchOptions(argc, argv);
    const QString& keep = options.keep;
    const QString& pictureList = options.pictureList;
    std::vector<char*>& args = options.args;
    // QApplication keeps a reference to n, so n stays alive in main and is passed on to
    // RunBenchmarks.
    int n = int(args.size());
    QApplication app(n, args.data());
    Sheet sheet(pictureList);
    g_sheet = &sheet;
    if (!keep.isEmpty()) {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        const QString path = sheet.reports->PrintPatientSheet();
        QFile::remove(keep);
        QFile::copy(path, keep);
    }
    return t6bench::RunBenchmarks(&n, args.data());
}
