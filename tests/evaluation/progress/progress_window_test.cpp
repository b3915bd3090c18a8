// The progress picker and the progress window on a real database: the list
// of a patient's stored measurements, the selection, the chart from the
// picker's own list, the page read back with poppler, and the evaluation
// window underneath left as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "evaluation/progress_windows.h"
#include "evaluation_fixture.h"
#include "platform/common/rounding.h"
#include "report_fixture.h"
#include "ui_tauswert_form.h"
#include "ui_tentwicklung_auswahl_form.h"
#include "ui_tentwicklung_form.h"

using namespace t6;
using etest::Blobs;
using etest::Trials;

namespace {

QString Text(QLabel* l)
{
    return l->text();
}

class ProgressTest : public etest::EvaluationDbTest {
protected:
    void SetUp() override
    {
        etest::EvaluationDbTest::SetUp();
        // Devices 30001 and 30002 are the two platforms the tests switch between; 30003 carries
        // none of the procedure columns, and the DevicesProceduresAndTypeTwoHundred test expects
        // its procedure combo to stay empty.
        dm.IBDatabase1.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D, DSVG, SKT) values (30001, "
                               "'Stavolin Praxis', 0, 1, 1, 0, 1)");
        dm.IBDatabase1.execute("insert into GERAETE (COUNTER, NAME, TYP, RIEGEL, MESSUNG2D, DSVG) values (30002, "
                               "'Stavolin Flur', 0, 1, 1, 1)");
        dm.IBDatabase1.execute("insert into GERAETE (COUNTER, NAME, TYP) values (30003, 'Sitz ohne Verfahren', 2)");
        // The devices are committed before any window queries GERAETE, so the picker's device
        // combo finds all three.
        dm.CommitRetaining();
        // The tests expect type 100 to appear as "2D-Messung" and type 103 as
        // "StavoKybernetikTest", so a name's position in the list is its type minus 100.
        st.Labels.TypeNames100
            = { "2D-Messung", "2D-Messung", "DSVG", "StavoKybernetikTest", "Stavolin 2-fach", "Stavolin 4-fach" };
        st.Labels.TypeNames150
            = { "Sitzsystem XY", "Sitzsystem XtYt", "Sitzsystem seitlich", "Sitzsystem Kreise", "Sitztachometer" };
        ProgressServices ps;
        ps.State = &st;
        ps.Data = &dm;
        ps.Pictures = &pictures;
        // FilterOn reports false for every test in this fixture.
        ps.FilterOn = [] { return false; };
        progress = std::make_unique<ProgressWindows>(ps);
        // The evaluation window with its progress link wired as the program does.
        EvaluationServices s;
        s.State = &st;
        s.Data = &dm;
        s.Registry = &store;
        s.Pictures = &pictures;
        // The evaluation window's progress link goes straight into ProgressWindows::Open, so
        // clicking the link in the first test runs the same path as the program.
        s.OpenProgress = [this](std::int32_t type, const QString& device, const QString& patient) {
            progress->Open(type, device, patient);
        };
        form = std::make_unique<TAuswert_Form>(s);
        form->resize(1020, 768);
    }

    // Inserts one measurement for patient 5 on the given day of the month at 10:00 and returns its
    // counter from MESSUNG_COUNTER. Device and pain are QVariants so that a null can be bound as
    // SQL NULL.
    int AddAt(int typ, const std::pair<QByteArray, QByteArray>& blobs, int day, const QVariant& device,
        const QVariant& pain = QVariant())
    {
        const int counter = int(dm.IBDatabase1.generatorNext("MESSUNG_COUNTER"));
        dm.IBDatabase1.execute("insert into MESSUNGEN (COUNTER, PATIENT, TYP, DATUM, DATEN, HEADER, GERAET, SCHMERZEN) "
                               "values (?, 5, ?, ?, ?, ?, ?, ?)",
            { counter, typ, QDateTime(QDate(2026, 1, day), QTime(10, 0)), blobs.first, blobs.second, device, pain });
        // Committed at once, so a picker opened later in the same test sees the row.
        dm.CommitRetaining();
        return counter;
    }

    // Six measurements of the practice's platform, the third with an empty trial.
    std::vector<int> SeedSix()
    {
        // The counters come back in day order. This is the order the picker's list is expected to
        // hold them in.
        std::vector<int> c;
        // Type 101 is expected in the type-100 list, while type 102 on day 8 is not.
        c.push_back(AddAt(100, Blobs(Trials({ 900, 1100 })), 1, 30001, 4));
        c.push_back(AddAt(101, Blobs(Trials({ 1300 })), 2, 30001));
        c.push_back(AddAt(100, Blobs(Trials({ 1200, -1, 1800 })), 3, 30001, 2));
        c.push_back(AddAt(100, Blobs(Trials({ 2500, 2600 })), 4, 30001));
        // A QVariant of the Int meta type with no value binds as NULL. The tests still expect this
        // device-less row in the practice platform's list and in the list of the device without
        // procedures.
        c.push_back(AddAt(100, Blobs(Trials({ 700 })), 5, QVariant(QMetaType(QMetaType::Int)), 1));
        c.push_back(AddAt(100, Blobs(Trials({ 1000, 1000, 1000 })), 6, 30001));
        // Not listed: another device, another procedure, the coordination check.
        AddAt(100, Blobs(Trials({ 900 })), 7, 30002);
        AddAt(102, Blobs(Trials({ 900, 900 })), 8, 30001);
        // Type 200 is the coordination check. It carries its record in DATEN and has no header.
        AddAt(200, { EncodeCoordinationRecord({ 1, 800, 700, 600, 500 }), QByteArray() }, 9, 30001);
        return c;
    }

    TEntwicklung_Auswahl_Form& picker() { return progress->Picker(); }
    TEntwicklung_Form& window() { return progress->Form(); }

    std::unique_ptr<ProgressWindows> progress;
};

// What the evaluation window and the main window hold of a loaded measurement.
QByteArray EvaluationState(const AcquisitionState& st, TAuswert_Form& form)
{
    QByteArray b;
    // Appends the object bytes of each value, so one QByteArray comparison covers every field
    // below.
    const auto raw = [&b](const auto& v) { b.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    raw(st.StatisticsType);
    raw(st.MeasurementType);
    raw(st.RangeIndex);
    raw(st.SensorMap);
    raw(st.SampleRateHz);
    raw(st.AcquireChannelMask);
    raw(st.SelectedMeasurement);
    raw(st.PickedPatient);
    raw(st.LoadedDate);
    raw(st.TrialPoints);
    raw(st.QuadrantCounters);
    raw(st.pipeline.CurrentValues);
    raw(st.pipeline.ResetHistory);
    raw(st.pipeline.StatSampleCount);
    for (const TStat& stat : st.pipeline.Stats) {
        raw(stat.Punkte);
        raw(stat.Koordinationsfaktor);
    }
    // Streams 0 to 20 inclusive, which makes 21 data and 21 header streams.
    for (int k = 0; k <= 20; ++k) {
        b.append(st.DataStreams[k].data());
        b.append(st.HeaderStreams[k].data());
    }
    for (const TMessHeader& h : st.MessHeaders) {
        raw(h.Counter);
        raw(h.Checked);
        raw(h.Stabilitaet);
    }
    raw(form.Measurement().Points);
    raw(form.Measurement().Zoom);
    raw(form.Selection().Selected);
    raw(form.Means().Overall);
    raw(form.Means().Selected);
    // The rendered chart's pixels are part of the snapshot, so any change to what the form would
    // paint also breaks the equality.
    const QImage chart = form.RenderChart();
    b.append(reinterpret_cast<const char*>(chart.constBits()), chart.sizeInBytes());
    return b;
}

} // namespace

TEST_F(ProgressTest, LinkOpensTheChartOfItsOwnListAndTheEvaluationStays)
{
    const std::vector<int> c = SeedSix();
    // The main window's tiles show the patient's list.
    TMessHeader tile;
    tile.Counter = c[1];
    tile.Typ = 101;
    st.MessHeaders = { tile, tile };
    // The live pipeline holds a trial of its own.
    PipelineConfig live = etest::BaseConfig();
    live.StatisticsType = 100;
    st.pipeline = ReplayBlocks(live, etest::SwayTrial(2000, 1, 3));
    // Loads the third measurement, the one with the empty trial, into the evaluation window.
    OpenFromTile(c[2]);
    form->Vorschau1Click(3, true);
    ASSERT_EQ(form->Measurement().Device->Name, "Stavolin Praxis");
    // Taken before the link is clicked, and compared byte for byte after the window closes.
    const QByteArray loaded = EvaluationState(st, *form);
    EXPECT_TRUE(form->ui().Panel2->isVisible());
    EXPECT_EQ(Text(form->ui().LMDLabel5), "Messungen\nvon Erika Muster\nim zeitlichen Verlauf");

    bool seen = false;
    // The timer only fires once LMDLabel5Click runs an event loop. That `seen` is true right after
    // the click shows the progress window ran modally inside it, and accept() is what lets the
    // click return.
    QTimer::singleShot(0, [&] {
        seen = true;
        TEntwicklung_Form& w = window();
        EXPECT_TRUE(w.isVisible());
        const ProgressList& list = picker().List();
        // The procedure and device come from the loaded measurement: type 100 on device 30001.
        EXPECT_EQ(st.ProgressType, 100);
        EXPECT_EQ(st.ProgressDevice, 30001);
        EXPECT_EQ(picker().ui().LMDComboBoxExt1->currentText(), "Stavolin Praxis");
        EXPECT_EQ(picker().ui().LMDComboBoxExt2->currentText(), "2D-Messung");
        EXPECT_EQ(Text(picker().ui().Patientname), "Erika Muster");
        // Days 1 to 6 are listed. Day 7 is on another device, day 8 is type 102 and day 9 is the
        // coordination check.
        ASSERT_EQ(list.Count(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(list.Entries[std::size_t(i)].Counter, c[std::size_t(i)]) << i;
            EXPECT_TRUE(list.Entries[std::size_t(i)].Checked) << i;
        }
        EXPECT_TRUE(picker().ui().rkGlassButton3->isEnabled());
        // The trial counts of the six are 2+1+3+2+1+3, which gives 12, the empty trial included.
        EXPECT_EQ(Text(w.ui().LMDLabel10), "6 Messungen mit insgesamt 12 Messdurchgängen ausgewählt");
        EXPECT_EQ(Text(w.ui().LMDLabel7), "Messungen von Erika Muster");

        // The measurement with the empty trial: its mean leaves the trial out.
        const TMessHeader& third = list.Entries[2];
        // Trials are indexed from 1, so index 2 is the empty second trial, marked -1 for both
        // stability and coordination.
        EXPECT_EQ(third.AnzKurven, 3);
        EXPECT_EQ(third.Stabilitaet[2], -1);
        EXPECT_EQ(third.Koordination[2], -1);
        ASSERT_GE(third.Stabilitaet[1], 0);
        // Repaints with the picker's own list on a recording canvas, so the drawn squares can be
        // checked against that list.
        RecordingCanvas canvas(800, 400);
        ProgressLegend legend;
        ASSERT_TRUE(PaintGrafik(canvas, 800, 1, 400, list.Entries, 100, legend));
        std::vector<QPoint> squares;
        int y0 = 0;
        // Blue rectangles are the per-measurement markers. The first line starting at x 68 gives
        // the baseline y0.
        for (const CanvasOp& op : canvas.Ops()) {
            if (op.kind == CanvasOp::Rect && op.brush == QColor(Qt::blue))
                squares.push_back(op.rect.center());
            if (!y0 && op.kind == CanvasOp::Line && op.from.x() == 68)
                y0 = op.from.y();
        }
        ASSERT_EQ(squares.size(), 6u);
        // The integer mean of trials 1 and 3 only: the empty trial is neither summed nor counted.
        const int mean = (third.Stabilitaet[1] + third.Stabilitaet[3]) / 2;
        // The scale maps 0..1000 onto y0..20. For y0 380 and a mean of 500, the square sits at 380
        // - RoundEven(0.36 × 500), which is 200.
        EXPECT_EQ(squares[2].y(), y0 - RoundEven(double(y0 - 20) / 1000.0 * mean));
        // The six include pain values 4, 2 and 1, so the legend shows the pain series.
        EXPECT_TRUE(legend.PainPresent);
        w.accept();
    });
    form->LMDLabel5Click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window().isVisible());
    // The evaluation window keeps its trials, zoom, selection and chart; the
    // main window's list is untouched.
    EXPECT_EQ(EvaluationState(st, *form), loaded);
    EXPECT_EQ(st.MessHeaders.size(), 2u);
    EXPECT_EQ(st.MessHeaders[0].Counter, c[1]);
}

TEST_F(ProgressTest, DevicesProceduresAndTypeTwoHundred)
{
    SeedSix();
    AddAt(150, Blobs(Trials({ 800 })), 10, 30003);
    AddAt(200, { EncodeCoordinationRecord({ 0, 800, 700, 600, 0 }), QByteArray() }, 11, 30003);
    // An evaluated device that is no longer in the list chooses nothing.
    st.ProgressDeviceName = "Stavolin Gelöscht";
    st.ProgressType = 100;
    picker().SetTag(1);
    picker().FormShow();
    EXPECT_EQ(picker().ui().LMDComboBoxExt1->currentIndex(), -1);
    EXPECT_EQ(picker().ui().LMDComboBoxExt2->count(), 0);
    EXPECT_EQ(picker().List().Count(), 0);
    EXPECT_FALSE(picker().ui().rkGlassButton3->isEnabled());

    // A device without procedures lists its measurements of every type; the
    // coordination check is listed without trials.
    picker().ui().LMDComboBoxExt1->setCurrentText("Sitz ohne Verfahren");
    EXPECT_EQ(picker().ui().LMDComboBoxExt2->count(), 0);
    const ProgressList& list = picker().List();
    // The list is sorted by date: the device-less day-5 row first, then types 150 and 200.
    ASSERT_EQ(list.Count(), 3); // 150, 200 and the measurement without device
    EXPECT_EQ(list.Entries[1].Typ, 150);
    EXPECT_EQ(list.Entries[2].Typ, 200);
    EXPECT_EQ(list.Entries[2].AnzKurven, 0);
    // Row 3 shows the type-200 entry under its own caption.
    EXPECT_EQ(Text(picker().RowLabel(3)), "Koordinations-Check");
    // Choosing a device without procedures keeps the previous ProgressType.
    EXPECT_EQ(st.ProgressType, 100);

    // The cybernetics test of the practice's platform: no rows of it.
    picker().ui().LMDComboBoxExt1->setCurrentText("Stavolin Praxis");
    // The practice platform offers two procedures. Index 1 is type 103, which has no stored
    // measurements here.
    EXPECT_EQ(picker().ui().LMDComboBoxExt2->count(), 2);
    picker().ui().LMDComboBoxExt2->setCurrentIndex(1);
    EXPECT_EQ(st.ProgressType, 103);
    EXPECT_EQ(picker().List().Count(), 0);
    EXPECT_EQ(Text(picker().ui().LMDLabel4), "Zu wenig Messungen ausgewählt (min 2).");
}

TEST_F(ProgressTest, RowsTickingAndScrolling)
{
    // Eleven measurements on the practice platform with rising amplitudes, and five on the hall
    // platform on days 20 to 24.
    for (int day = 1; day <= 11; ++day)
        AddAt(100, Blobs(Trials({ 1000.0 + 100 * day })), day, 30001);
    for (int day = 20; day <= 24; ++day)
        AddAt(100, Blobs(Trials({ 1500 })), day, 30002);
    st.ProgressDeviceName = "Stavolin Praxis";
    st.ProgressType = 100;
    picker().SetTag(1);
    picker().FormShow();
    picker().show();
    ProgressList const& list = picker().List();
    ASSERT_EQ(list.Count(), 11);
    EXPECT_TRUE(picker().ui().LMDSimplePanel19->isVisible());
    // 11 entries in 8 visible rows leave 11 - 8 = 3 scroll steps.
    EXPECT_EQ(picker().ui().LMDScrollBar1->maximum(), 3);
    EXPECT_TRUE(picker().ui().CheckBox1->isChecked());
    EXPECT_EQ(Text(picker().ui().LMDLabel31), "Datum: 01.01.2026 10:00:00");

    // Scroll to the end: row 8 shows entry 11; unticking it through its label.
    picker().ui().LMDScrollBar1->setValue(10);
    EXPECT_EQ(picker().ui().LMDScrollBar1->value(), 3);
    EXPECT_EQ(Text(picker().ui().LMDLabel38), "Datum: 11.01.2026 10:00:00");
    picker().LMDLabel21Click(8);
    EXPECT_FALSE(list.Entries[10].Checked);
    // Selected counts the ticked entries: 11 - 1 = 10.
    EXPECT_EQ(list.Selected, 10);

    // Untick all: too few, "Auswählen" disabled.
    picker().ui().CheckBox1->setChecked(false);
    // setChecked does not emit clicked, so the handler is called directly.
    picker().CheckBox1Click();
    EXPECT_EQ(list.Selected, 0);
    EXPECT_FALSE(picker().ui().rkGlassButton3->isEnabled());
    EXPECT_EQ(Text(picker().ui().LMDLabel4), "Zu wenig Messungen ausgewählt (min 2).");
    // At scroll position 3, row 1 is entry 4 (index 3) and row 2 is entry 5.
    picker().RowBox(1)->click(); // entry 4 (scroll position 3)
    picker().RowBox(2)->click();
    EXPECT_TRUE(list.Entries[3].Checked);
    EXPECT_TRUE(list.Entries[4].Checked);
    // Two ticked entries reach the minimum of 2, which enables the button and clears the warning.
    EXPECT_TRUE(picker().ui().rkGlassButton3->isEnabled());
    EXPECT_EQ(Text(picker().ui().LMDLabel4), "");

    // Another device with the same procedure keeps the flags by position.
    picker().ui().LMDComboBoxExt1->setCurrentText("Stavolin Flur");
    // The flags are carried over by index: indices 3 and 4 stay ticked. The five entries fit
    // without the scroll panel.
    ASSERT_EQ(picker().List().Count(), 5);
    EXPECT_EQ(picker().List().Selected, 2);
    EXPECT_TRUE(picker().List().Entries[3].Checked);
    EXPECT_TRUE(picker().List().Entries[4].Checked);
    EXPECT_FALSE(picker().ui().LMDSimplePanel19->isVisible());
    picker().hide();
}

TEST_F(ProgressTest, AnInvalidSelectionClosesTheWindowAfterPainting)
{
    AddAt(100, Blobs(Trials({ 1000 })), 1, 30001);
    st.ProgressDeviceName = "Stavolin Praxis";
    st.ProgressType = 100;
    picker().SetTag(1);
    picker().FormShow();
    // One listed measurement is below the minimum of 2.
    ASSERT_EQ(picker().List().Selected, 1);
    bool pickerShown = false;
    // This runs inside the picker's modal loop, entered from window().show(). Rejecting it leaves
    // the window with nothing valid to chart.
    QTimer::singleShot(0, [&] {
        pickerShown = picker().isVisible();
        picker().reject();
    });
    window().show(); // one measurement: the picker comes up first
    EXPECT_TRUE(pickerShown);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().ClosePending());
    window().RenderChart(); // painting draws nothing and closes nothing
    EXPECT_TRUE(window().isVisible());
    // The close is queued. Up to five rounds of event processing let it run.
    for (int i = 0; i < 5 && window().isVisible(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(window().isVisible());
    // The count label is still filled in from the single entry with its single trial.
    EXPECT_EQ(Text(window().ui().LMDLabel10), "1 Messungen mit insgesamt 1 Messdurchgängen ausgewählt");
}

TEST_F(ProgressTest, PageReadsBack)
{
    SeedSix();
    // Records the paths handed to the opener, so the test can check that exactly one PDF was
    // opened.
    rtest::OpenerSpy opener;
    st.CustomerHeaderData.SetLine(0, "Praxis am Markt");
    st.ProgressDeviceName = "Stavolin Praxis";
    st.ProgressType = 100;
    picker().SetPatientLine("Erika Muster");
    picker().SetTag(1);
    picker().FormShow();
    window().show();
    window().RenderLegend();
    // A copy of the legend taken before printing, to compare the screen legend afterwards.
    const ProgressLegend shown = window().Legend();
    // Prints the page to a PDF and passes it to the opener.
    window().rkGlassButton1Click();
    const QString pdf = window().LastPrint();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], pdf);
    // The page is read back from the PDF file itself.
    const auto info = rtest::Info(pdf);
    EXPECT_EQ(info.value("Pages"), "1");
    EXPECT_EQ(info.value("Author"), "Tremora PDF Generator");
    const auto words = rtest::Words(pdf);
    EXPECT_EQ(
        rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(134)), "VELTRIX StavoKybernetikTest - Entwicklungsgrafik");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(117)), "Erika Muster");
    EXPECT_EQ(rtest::TextAt(words, 1, 199, 24), "Praxis am Markt");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(37), rtest::BY(600)), "Tremora 6");
    // The print leaves the series switches and the screen legend as they were.
    EXPECT_EQ(window().Legend().Entries[0].Box, shown.Entries[0].Box);
    EXPECT_EQ(window().Legend().CoordinationBox, shown.CoordinationBox);
    window().hide();
}

TEST_F(ProgressTest, LongNameStaysClearOfThePrintDate)
{
    SeedSix();
    rtest::OpenerSpy opener;
    st.ProgressDeviceName = "Stavolin Praxis";
    st.ProgressType = 100;
    // Fifty W characters make the patient line long enough to run into the print date if it were
    // not limited.
    picker().SetPatientLine("Erika " + QString(50, QChar('W')));
    picker().SetTag(1);
    picker().FormShow();
    window().show();
    window().rkGlassButton1Click();
    const QString pdf = window().LastPrint();
    ASSERT_FALSE(pdf.isEmpty());
    rtest::ExpectWordsInsideThePage(pdf, "progress page", "Erika");
    // Words on the name line (within 3 units of BY(117) and starting left of BX(200)) must end by
    // BX(250), with half a unit of tolerance.
    for (const rtest::PdfWord& w : rtest::Words(pdf))
        if (std::abs(w.y - rtest::BY(117)) < 3 && w.x < rtest::BX(200)) {
            EXPECT_LE(w.right, rtest::BX(250) + 0.5) << w.text.toStdString();
        }
    window().hide();
}

// The picture for the README: T6_SCREENSHOT_DIR names a folder (run under
// xvfb-run for real fonts).
TEST_F(ProgressTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    // -1 stores SCHMERZEN as NULL. Day 4 also gets an empty third trial.
    const int pains[] = { 6, 5, -1, 4, 3, 2, 3, 1 };
    for (int day = 1; day <= 8; ++day)
        AddAt(100,
            Blobs(Trials({ 14000.0 - 1200 * day, 13000.0 - 1100 * day, day == 4 ? -1.0 : 12500.0 - 1000 * day })),
            day * 3, 30001, pains[day - 1] < 0 ? QVariant() : QVariant(pains[day - 1]));
    st.ProgressDeviceName = "Stavolin Praxis";
    st.ProgressType = 100;
    picker().SetPatientLine("Erika Muster");
    picker().SetTag(1);
    picker().FormShow();
    window().resize(1100, 640);
    window().show();
    // Twenty rounds of events give layout and painting time before the grab.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window().grab().save(dir + "/progress-chart.png"));
    window().hide();
}
