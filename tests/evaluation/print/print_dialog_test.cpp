// The print dialog over a real embedded database: the patient search, the
// list of the chosen patient's measurements, the rule of "Drucken", and one
// report with pages of several kinds read back with poppler's tools.
#include <gtest/gtest.h>

#include "ui_tdruckform.h"


#include "core/records/type_codes.h"
#include "evaluation/print_report.h"
#include "evaluation/tdruckform.h"
#include "evaluation_fixture.h"
#include "platform/common/numbers.h"
#include "platform/i18n/string_table.h"
#include "report_fixture.h"
#include "platform/common/child_process.h"

using namespace t6;

namespace {

std::pair<QByteArray, QByteArray> Record(const std::vector<QByteArray>& trials, int seconds = 3, int zoom = 4)
{
    std::vector<QByteArray> headers;
    for (std::size_t i = 0; i < trials.size(); ++i)
        headers.push_back(etest::Header(seconds, zoom, 4, std::uint8_t(1u << (i % 2))));
    return { EncodeDatenBlob(trials), EncodeHeaderBlob(headers) };
}

QString PageText(const QString& pdf, int page)
{
    t6::ChildProcess p;
    p.start("pdftotext", { "-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-" });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintDialogTest : public rtest::ReportDbTest {
protected:
    void SetUp() override
    {
        rtest::ReportDbTest::SetUp();
        QString error;
        pictures.load(QStringLiteral(T6_BINARY_DIR "/bin/Tremora.pnl"), &error);
        const LabelTexts t = LoadLabelTexts();
        for (int i = 0; i < 6; ++i)
            state.Labels.TypeNames100[std::size_t(i)] = t.typeNames100.value(i);
        for (int i = 0; i < 3; ++i)
            state.Labels.TypeNames120[std::size_t(i)] = t.typeNames120.value(i);
        for (int i = 0; i < 5; ++i)
            state.Labels.TypeNames150[std::size_t(i)] = t.typeNames150.value(i);
        for (int i = 0; i < 12; ++i)
            state.Labels.SensorNames[std::size_t(i)] = t.sensorNames.value(i);
        state.ProgramSettings.smoothing_count = 3;
        state.ProgramSettings.stat_schwelle = 150;
        state.ProgramSettings.SitzXtYtSettings.messdauer = 10;
        albers = AddPatient({ { "NAME", "Albers" }, { "VORNAME", "Anna" }, { "NUMMER", "A-100" } });
        oneil = AddPatient({ { "NAME", "O'Neil" }, { "VORNAME", "Sean" }, { "NUMMER", "B-123" } });
        zander = AddPatient({ { "NAME", "Zander" }, { "VORNAME", "Zoe" }, { "NUMMER", "C-7" } });
        PrintDialogServices s;
        s.State = &state;
        s.Data = &dm;
        s.Pictures = &pictures;
        s.Reports = reports.get();
        s.FilterOn = [] { return false; };
        s.AfterClose = [this] { ++afterClose; };
        s.Coordination = [this](const CoordinationPageRequest& r) {
            requests.push_back({ r.Row ? r.Row->Counter : 0, r.Values.Mean, r.Values.WithPlatform,
                r.Patient ? r.Patient->name : QString() });
            ReportPage page;
            page.Label(0, 200, 300, 14, QStringLiteral("Koordinationsseite %1").arg(r.Values.Mean), 10);
            return page;
        };
        form = std::make_unique<TDruckForm>(s);
    }

    int AddRow(int patient, int typ, const QDateTime& when, const std::pair<QByteArray, QByteArray>& blobs)
    {
        const int counter = int(db().generatorNext("MESSUNG_COUNTER"));
        db().execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATUM, DATEN, HEADER) values (?, ?, ?, ?, ?, ?)",
            { counter, patient, typ, when, blobs.first, blobs.second.isNull() ? QVariant() : QVariant(blobs.second) });
        dm.CommitRetaining();
        return counter;
    }

    // Opens the dialog and chooses the patient listed in row `row`.
    void Choose(int row)
    {
        form->show();
        form->SelectPatientRow(row);
    }

    int RowOf(int typ) const
    {
        const auto& h = form->PrintHeaders();
        for (int i = 0; i < int(h.size()); ++i)
            if (h[std::size_t(i)].Typ == typ)
                return i;
        return -1;
    }

    QDateTime Day(int d) const { return QDateTime(QDate(2026, 2, d), QTime(10, 0)); }

    PictureList pictures;
    int albers = 0, oneil = 0, zander = 0;
    int afterClose = 0;
    struct Request {
        int counter, mean;
        bool platform;
        QString patient;
    };
    std::vector<Request> requests;
    std::unique_ptr<TDruckForm> form;
};

} // namespace

TEST_F(PrintDialogTest, ReportOfSeveralKindsHasItsPagesInListOrderWithTheirNumbers)
{
    const int koord = AddRow(albers, 200, Day(20), { EncodeCoordinationRecord({ 0, 10, 10, 11, 0 }), QByteArray() });
    AddRow(albers, 100, Day(19), Record({ etest::SwayTrial(900, 3), etest::SwayTrial(1500, 3, 1) }));
    AddRow(albers, 102, Day(18), Record({ etest::SwayTrial(900, 3) }));
    AddRow(albers, 151, Day(17), Record({ etest::SwayTrial(700, 3) }));
    AddRow(albers, 154, Day(16), Record({ etest::SwayTrial(2500, 3) }, 3, 9));
    AddRow(albers, 122, Day(15), Record({ etest::SwayTrial(900, 3), etest::SwayTrial(900, 3, 1, 1) }));
    AddRow(
        albers, 104, Day(14), Record({ etest::ConstantTrial(20, 100, 100), etest::ConstantTrial(20, -100, 100, 1) }));
    AddRow(albers, 105, Day(13), Record({ etest::ConstantTrial(20, 100, 100) }));
    AddRow(zander, 100, Day(21), Record({ etest::SwayTrial(900, 3) }));
    state.CurrentPatient = zander;

    Choose(0); // Albers, the first listed; Zander is listed last
    EXPECT_EQ(state.CurrentPatient, albers);
    EXPECT_EQ(form->ui().LMDLabel7->text(), "Messungen von Anna Albers");
    // Newest first, without the stance/step measurement.
    ASSERT_EQ(form->PrintHeaderCount(), 7);
    std::vector<int> types;
    for (const TMessHeader& h : form->PrintHeaders())
        types.push_back(h.Typ);
    EXPECT_EQ(types, (std::vector<int> { 200, 100, 151, 154, 122, 104, 105 }));
    QStandardItemModel& rows = form->MeasurementModel();
    EXPECT_EQ(rows.item(0, 0)->text(), "Koordinations-Check");
    EXPECT_TRUE(rows.item(5, 0)->text().startsWith("Stavolin 2-fach")) << rows.item(5, 0)->text().toStdString();
    EXPECT_TRUE(rows.item(6, 0)->text().startsWith("Stavolin 4-fach"));
    EXPECT_EQ(rows.item(2, 1)->text(), "Datum: 17.02.2026 10:00:00");

    for (int typ : { 200, 100, 151, 154, 122 })
        form->SetTicked(RowOf(typ), true);
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(opener.opened, std::vector<QString> { pdf });
    EXPECT_EQ(rtest::Info(pdf).value("Pages"), "7");
    EXPECT_FALSE(form->isVisible()); // the dialog closed after printing
    EXPECT_EQ(state.CurrentPatient, zander); // and the patient from before is back
    EXPECT_EQ(afterClose, 1); // on the main window too

    const QString p1 = PageText(pdf, 1), p2 = PageText(pdf, 2), p3 = PageText(pdf, 3), p4 = PageText(pdf, 4),
                  p5 = PageText(pdf, 5), p6 = PageText(pdf, 6), p7 = PageText(pdf, 7);
    // The patient pages are the chosen patient's.
    EXPECT_TRUE(p1.contains("Messprotokoll"));
    EXPECT_TRUE(p1.contains("Anna Albers"));
    EXPECT_FALSE(p1.contains("Zander"));
    EXPECT_TRUE(p1.contains("Seite 1/7"));
    EXPECT_TRUE(p2.contains("Seite 2/7"));
    // The coordination page through the page maker, without a number.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].counter, koord);
    EXPECT_EQ(requests[0].mean, 10); // (10 + 10 + 11) div 3
    EXPECT_FALSE(requests[0].platform);
    EXPECT_EQ(requests[0].patient, "Albers");
    EXPECT_TRUE(p3.contains("Koordinationsseite 10"));
    EXPECT_FALSE(p3.contains("Seite 3/7"));
    // The test result page of the XY series, page 3 with a picture of the
    // seat X(t)/Y(t) trial, the tachometer page without a number and page 3
    // of the trainer's two-sensor measurement.
    EXPECT_TRUE(p4.contains("Seite 4/7")) << p4.toStdString();
    EXPECT_TRUE(p4.contains("Anna Albers"));
    EXPECT_TRUE(p5.contains("Seite 5/7"));
    EXPECT_TRUE(p5.contains("Sitzsystem XtYt"));
    EXPECT_TRUE(p5.contains("17.02.2026 | 10:00:00"));
    EXPECT_TRUE(p6.contains("Sitztachometer"));
    EXPECT_TRUE(p6.contains(" km"));
    EXPECT_FALSE(p6.contains("Seite"));
    EXPECT_TRUE(p7.contains("Seite 7/7"));
    EXPECT_TRUE(p7.contains("Dovrana 2fach"));
}

TEST_F(PrintDialogTest, DruckenNeedsAChosenPatientAndAPageToPrint)
{
    AddRow(albers, 150, Day(3), Record({ etest::SwayTrial(900, 2) }));
    form->show();
    // Nothing chosen yet: nothing to print (the page boxes are ticked).
    EXPECT_TRUE(form->ui().CheckBox2->isChecked());
    EXPECT_FALSE(form->ui().rkGlassButton3->isEnabled());
    EXPECT_FALSE(form->ui().CheckBox1->isEnabled());
    form->SelectPatientRow(0);
    EXPECT_TRUE(form->ui().rkGlassButton3->isEnabled());
    EXPECT_TRUE(form->ui().CheckBox1->isEnabled());
    form->ui().CheckBox2->setChecked(false);
    form->ui().CheckBox3->setChecked(false);
    EXPECT_FALSE(form->ui().rkGlassButton3->isEnabled()); // results ticked, but no measurement
    form->SetTicked(0, true);
    EXPECT_TRUE(form->ui().rkGlassButton3->isEnabled());
    form->ui().CheckBox4->setChecked(false);
    EXPECT_FALSE(form->ui().rkGlassButton3->isEnabled());
    EXPECT_TRUE(form->LMDButton1Click().isEmpty());
    form->ui().CheckBox4->setChecked(true);
    // "Alle Messungen drucken" ticks and unticks every entry.
    form->ui().CheckBox1->click();
    EXPECT_EQ(CheckedCount(form->PrintHeaders()), 1);
    form->ui().CheckBox1->click();
    EXPECT_EQ(CheckedCount(form->PrintHeaders()), 0);
    EXPECT_FALSE(form->ui().rkGlassButton3->isEnabled());
    // A patient without measurements: the patient pages only.
    form->SelectPatientRow(2);
    EXPECT_EQ(form->PrintHeaderCount(), 0);
    EXPECT_FALSE(form->ui().CheckBox1->isEnabled());
    form->ui().CheckBox2->setChecked(true);
    EXPECT_TRUE(form->ui().rkGlassButton3->isEnabled());
    // Deselecting leaves no patient chosen.
    form->SelectPatientRow(-1);
    EXPECT_EQ(state.CurrentPatient, 0);
    EXPECT_FALSE(form->ui().rkGlassButton3->isEnabled());
    // "Abbrechen" brings the patient from before back and refreshes the main window.
    form->LMDButton2Click();
    EXPECT_EQ(afterClose, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PrintDialogTest, NameAndNumberSearchAreBoundValuesOneAtATime)
{
    form->show();
    EXPECT_EQ(form->PatientModel().rowCount(), 3);
    form->ui().LMDEdit1->setText("o'n"); // a quote is a plain character
    ASSERT_EQ(form->PatientModel().rowCount(), 1);
    EXPECT_EQ(form->PatientModel().item(0, 0)->text(), "Sean O'Neil");
    form->ui().LMDEdit2->setText("-1"); // empties the name search
    EXPECT_TRUE(form->ui().LMDEdit1->text().isEmpty());
    ASSERT_EQ(form->PatientModel().rowCount(), 2);
    EXPECT_EQ(form->PatientModel().item(0, 1)->text(), "A-100");
    EXPECT_EQ(form->PatientModel().item(1, 1)->text(), "B-123");
    form->ui().LMDEdit2->setText("x') or (1=1");
    EXPECT_EQ(form->PatientModel().rowCount(), 0);
}

// Each measurement is drawn from its own trials: a two-plot record with one
// stored plot printed after one with two shows an empty second plot, never
// the earlier record's.
TEST_F(PrintDialogTest, SecondPlotOfAOnePlotRecordStaysEmptyAfterATwoPlotRecord)
{
    AddRow(albers, 104, Day(5), Record({ etest::ConstantTrial(20, 300, 300) })); // newer, one plot
    AddRow(
        albers, 104, Day(4), Record({ etest::ConstantTrial(20, 300, 300), etest::ConstantTrial(20, -300, -300, 1) }));
    Choose(0);
    ASSERT_EQ(form->PrintHeaderCount(), 2);
    form->ui().CheckBox2->setChecked(false);
    form->ui().CheckBox3->setChecked(false);
    form->SetTicked(1, true);
    form->SetTicked(0, true);
    RecordingCanvasFactory canvases;
    form->SetCanvasFactory(&canvases);
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(rtest::Info(pdf).value("Pages"), "2");
    ASSERT_EQ(canvases.logs.size(), 2u);
    const auto count = [](const std::vector<CanvasOp>& ops, const QString& text) {
        int n = 0;
        for (const CanvasOp& op : ops)
            n += (op.kind == CanvasOp::Text && op.text == text) ? 1 : 0;
        return n;
    };
    // The newer record is printed first: its second plot has nothing (a
    // quarter in every quadrant and ring, and no score).
    EXPECT_EQ(count(canvases.logs[0], "25%"), 8);
    EXPECT_EQ(count(canvases.logs[0], "-"), 4); // its amplitude, frequency, factor and points
    EXPECT_EQ(count(canvases.logs[1], "25%"), 0);
    EXPECT_EQ(count(canvases.logs[1], "100%"), 4); // both plots: one quadrant, one ring
    EXPECT_TRUE(PageText(pdf, 1).contains("Stavolin 2-fach")); // the kind's name in the top line
}

// Trials that ended early print their recorded length beside the set one:
// on the test result page of the XY kind and as words above the result
// picture of page 3; a full trial's page 3 has no such line.
TEST_F(PrintDialogTest, TrialsEndedEarlyPrintTheirRecordedLength)
{
    const QByteArray early = etest::SwayTrial(900, 10).left(45 * int(kSampleBlockSize));
    AddRow(albers, 100, Day(9), Record({ early }, 10));
    AddRow(albers, 151, Day(8), Record({ early }, 10));
    AddRow(albers, 151, Day(7), Record({ etest::SwayTrial(900, 10) }, 10));
    Choose(0);
    ASSERT_EQ(form->PrintHeaderCount(), 3);
    form->ui().CheckBox2->setChecked(false);
    form->ui().CheckBox3->setChecked(false);
    for (int row = 0; row < 3; ++row)
        form->SetTicked(row, true);
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(rtest::Info(pdf).value("Pages"), "3");
    const auto words = rtest::Words(pdf);
    const QString note = QStringLiteral("Messdauer: 10s (aufgezeichnet: 4,5s)");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(181)), note);
    EXPECT_EQ(rtest::TextAt(words, 2, rtest::BX(0), rtest::BY(174)), note);
    EXPECT_FALSE(PageText(pdf, 3).contains("Messdauer"));
    EXPECT_FALSE(PageText(pdf, 3).contains("aufgezeichnet"));
    EXPECT_TRUE(messages.messages.empty());
}

// Records without trials print their pages without dividing by zero and
// without a score: the result page, page 3 with an empty picture and the
// tachometer page with zero rates and no concentration factor.
TEST_F(PrintDialogTest, RecordsWithoutTrialsPrintEmptyPages)
{
    const std::pair<QByteArray, QByteArray> none { EncodeDatenBlob({}), QByteArray() };
    AddRow(albers, 100, Day(3), none);
    AddRow(albers, 122, Day(2), none);
    AddRow(albers, 154, Day(1), none);
    Choose(0);
    ASSERT_EQ(form->PrintHeaderCount(), 3);
    form->ui().CheckBox1->click();
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(rtest::Info(pdf).value("Pages"), "5");
    EXPECT_TRUE(PageText(pdf, 3).contains("Seite 3/5"));
    EXPECT_TRUE(PageText(pdf, 4).contains("Seite 4/5"));
    const QString tacho = PageText(pdf, 5);
    EXPECT_TRUE(tacho.contains(FormatDecimal(0.0, 1) + " km")) << tacho.toStdString();
    const auto words = rtest::Words(pdf);
    // The third line of the results block (y 545, leading 14): no score.
    EXPECT_EQ(rtest::TextAt(words, 5, rtest::BX(207), rtest::BY(545 + 28)), "-");
    EXPECT_TRUE(messages.messages.empty());
}

// A ticked row whose record does not read gets no page: the others keep
// their numbers in the document, and one message names each row left out
// by its date and kind. With nothing left, no document is made.
TEST_F(PrintDialogTest, DamagedRecordsAreLeftOutAndNamed)
{
    QByteArray damaged = EncodeDatenBlob({ etest::SwayTrial(900, 1) });
    damaged[0] = 2; // two trials announced, one stored
    AddRow(albers, 150, Day(4), { damaged, QByteArray() });
    AddRow(albers, 151, Day(3), Record({ etest::SwayTrial(700, 3) }));
    AddRow(albers, 154, Day(2), { damaged, QByteArray() });
    Choose(0);
    ASSERT_EQ(form->PrintHeaderCount(), 3);
    form->ui().CheckBox3->setChecked(false);
    form->ui().CheckBox1->click();
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(rtest::Info(pdf).value("Pages"), "2");
    EXPECT_TRUE(PageText(pdf, 1).contains("Seite 1/2"));
    const QString page2 = PageText(pdf, 2);
    EXPECT_TRUE(page2.contains("Sitzsystem XtYt"));
    EXPECT_TRUE(page2.contains("Seite 2/2"));
    EXPECT_FALSE(rtest::Run("pdftotext", { pdf, "-" }).contains("Sitztachometer"));
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.startsWith("Nicht jede Messung konnte gedruckt werden:")) << text.toStdString();
    EXPECT_TRUE(text.contains("04.02.2026 10:00:00, Sitzsystem XY:")) << text.toStdString();
    EXPECT_TRUE(text.contains("02.02.2026 10:00:00, Sitztachometer:")) << text.toStdString();

    // Only damaged rows ticked: no empty document, and the message says that
    // nothing was printed and names the row.
    messages.messages.clear();
    Choose(0);
    form->ui().CheckBox2->setChecked(false);
    form->ui().CheckBox3->setChecked(false);
    form->SetTicked(0, true);
    EXPECT_TRUE(form->LMDButton1Click().isEmpty());
    EXPECT_EQ(opener.opened.size(), 1u);
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString none = messages.messages[0].text;
    EXPECT_TRUE(none.startsWith("Es wurde nichts gedruckt.\nKeine der gewählten Messungen konnte gedruckt werden:"))
        << none.toStdString();
    EXPECT_TRUE(none.contains("04.02.2026 10:00:00, Sitzsystem XY:")) << none.toStdString();
    EXPECT_TRUE(form->isVisible());
}

TEST(PrintReport, PlanNumbersEveryPageAndLeavesOutTheNumbersOfCoordinationAndTachometer)
{
    std::vector<TMessHeader> h(5);
    const int typ[5] = { 200, 100, 102, 151, 154 };
    for (int i = 0; i < 5; ++i) {
        h[std::size_t(i)].Typ = typ[i];
        h[std::size_t(i)].Checked = i != 2;
    }
    const std::vector<PlannedPage> plan = PlanReport({ true, true, true }, h);
    ASSERT_EQ(plan.size(), 6u);
    std::vector<std::tuple<int, int, bool>> got;
    for (const PlannedPage& p : plan)
        got.emplace_back(p.number, p.total, p.numbered);
    EXPECT_EQ(got,
        (std::vector<std::tuple<int, int, bool>> {
            { 1, 6, true }, { 2, 6, true }, { 3, 6, false }, { 4, 6, true }, { 5, 6, true }, { 6, 6, false } }));
    EXPECT_EQ(PlanReport({ false, true, false }, h).size(), 1u);
    EXPECT_EQ(PlanReport({ false, false, true }, h).front().entry, 0);

    struct Rule {
        bool chosen;
        PrintPageChoice pages;
        int checked;
        bool enabled;
    };
    for (const Rule& r : { Rule { false, { true, true, true }, 1, false },
             Rule { true, { true, false, false }, 0, true }, Rule { true, { false, false, true }, 0, false },
             Rule { true, { false, false, true }, 1, true }, Rule { true, { false, false, false }, 3, false } })
        EXPECT_EQ(PrintEnabled(r.chosen, r.pages, r.checked), r.enabled);

    EXPECT_EQ(CoordinationValues({ 0, 10, 10, 11, 0 }).Mean, 10);
    const CoordinationPrintValues with = CoordinationValues({ 1, 10, 10, 11, 13 });
    EXPECT_TRUE(with.WithPlatform);
    EXPECT_EQ(with.Mean, 11); // 44 div 4
    EXPECT_EQ(with.Points, (std::array<int, 4> { 10, 10, 11, 13 }));
}

// Pictures for the README: T6_SCREENSHOT_DIR names a folder (run under
// xvfb-run for real fonts).
TEST_F(PrintDialogTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    state.CustomerHeaderData.SetLine(0, "Praxis für Physiotherapie");
    state.CustomerHeaderData.SetLine(1, "Dr. Anna Beispiel");
    state.CustomerHeaderData.SetLine(2, "Ringstraße 12, 89073 Ulm");
    AddRow(albers, 150, Day(9), Record({ etest::SwayTrial(450, 10) }, 10, 4));
    AddRow(albers, 121, Day(8), Record({ etest::SwayTrial(1800, 10) }, 10, 4));
    AddRow(albers, 154, Day(7), Record({ etest::SwayTrial(2500, 10) }, 10, 9));
    Choose(0);
    form->resize(1000, 540);
    form->SetTicked(0, true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + "/print-dialog.png"));
    form->ui().CheckBox2->setChecked(false);
    form->ui().CheckBox3->setChecked(false);
    rtest::OpenerSpy opener;
    const QString pdf = form->LMDButton1Click();
    ASSERT_FALSE(pdf.isEmpty());
    rtest::Run("pdftoppm", { "-png", "-r", "110", "-singlefile", pdf, dir + "/print-result-page" });
    EXPECT_TRUE(QFileInfo::exists(dir + "/print-result-page.png"));
}
