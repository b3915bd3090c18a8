// The evaluation window end to end on a real embedded database: both ways
// in, facts, thumbnails, Shift selection and means, the cybernetics test's
// sides, damaged records, the printed result page, and the live state left
// untouched by every replay.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <cstring>

#include "core/acquisition/pipeline.h"
#include "evaluation_fixture.h"
#include "platform/common/rounding.h"
#include "report_fixture.h"
#include "ui_tauswert_form.h"

using namespace t6;
using namespace etest;

namespace {

// Every byte of the live pipeline, the stream slots and the shared
// evaluation variables, to compare before and after.
QByteArray Snapshot(const AcquisitionState& st)
{
    QByteArray b;
    const auto raw = [&b](const auto& v) {
        static_assert(std::is_trivially_copyable_v<std::decay_t<decltype(v)>>);
        b.append(reinterpret_cast<const char*>(&v), sizeof(v));
    };
    const PipelineState& p = st.pipeline;
    raw(p.CurrentValues);
    raw(p.SmoothingHistory);
    raw(p.SmoothingRings);
    raw(p.ResetHistory);
    raw(p.FilterWindowX);
    raw(p.FilterWindowY);
    raw(p.Trackers);
    raw(p.OscillationsX);
    raw(p.OscillationsY);
    raw(p.Lateral);
    raw(p.XBelowFlag);
    raw(p.YBelowFlag);
    raw(p.StatSampleCount);
    raw(p.StatBandCount);
    raw(p.StatEventCount);
    raw(p.XStepState);
    raw(p.YStepState);
    for (const TStat& s : p.Stats) {
        raw(s.Punkte);
        raw(s.Frequenz);
        raw(s.Amplitude);
        raw(s.Koordinationsfaktor);
        raw(s.AnzAmpl);
        raw(s.AnzWert);
        for (const auto* v : { &s.MaxX, &s.MinX, &s.MaxY, &s.MinY })
            b.append(reinterpret_cast<const char*>(v->data()), int(v->size() * sizeof(std::int32_t)));
    }
    for (int k = 0; k <= 20; ++k) {
        b.append(st.DataStreams[k].data());
        b.append(st.HeaderStreams[k].data());
    }
    raw(st.QuadrantCounters);
    raw(st.TrialPoints);
    raw(st.StatisticsType);
    raw(st.SampleCounter);
    raw(st.CurrentBlock);
    raw(st.SensorMap);
    raw(st.AcquireChannelMask);
    raw(st.SampleRateHz);
    raw(st.RangeIndex);
    return b;
}

QString Text(QLabel* l)
{
    return l->text();
}

} // namespace

class EvaluationWindowTest : public EvaluationDbTest { };

TEST_F(EvaluationWindowTest, FiveTrialsFromTheTileWithShiftSelection)
{
    const std::vector<QByteArray> trials = Trials({ 600, 1500, 2500, 3500, 5000 });
    const int counter = AddRow(100, Blobs(trials),
        { { "FEHLER", 1 }, { "PAUSE", 5 }, { "SCHMERZEN", 3 }, { "GERAET", 20001 }, { "RIEGELEINSTELLUNG", 1 } });
    OpenFromTile(counter);
    const LoadedMeasurement& m = form->Measurement();
    ASSERT_EQ(m.TrialCount(), 5);
    const LoadedMeasurement direct = LoadMeasurement(m.Row, m.Device, BaseConfig());
    EXPECT_EQ(m.Points, direct.Points);
    auto& ui = form->ui();
    EXPECT_EQ(Text(ui.LMDLabel16), "Erika Muster");
    EXPECT_EQ(Text(ui.LMDLabel2), "Schmerzen nach NRS: 3");
    EXPECT_EQ(Text(ui.LMDLabel3), "Gerät: Stavolin 515");
    EXPECT_EQ(Text(ui.LMDLabel6), "Ein Riegel geschlossen");
    EXPECT_EQ(Text(ui.LMDLabel8), "5 Messdurchgänge");
    EXPECT_EQ(Text(ui.LMDLabel10), "3s");
    EXPECT_EQ(Text(ui.LMDLabel12), "5s");
    EXPECT_EQ(Text(ui.LMDLabel14), "mittel");
    EXPECT_EQ(Text(ui.LMDLabel25), "1 Fehler");
    EXPECT_EQ(Text(ui.LMDLabel17), "andere Messung laden ...");
    EXPECT_TRUE(ui.rkGlassButton2->isVisible());
    EXPECT_FALSE(ui.Panel2->isVisible()) << "no progress windows yet";
    EXPECT_TRUE(ui.ScrollBox1->isVisible());
    EXPECT_FALSE(ui.ScrollBox2->isVisible());
    EXPECT_EQ(form->Thumbnail(5)->height(), 67);
    EXPECT_EQ(form->Thumbnail(6)->height(), 0);

    const auto pct = [&](int k) { return RoundEven(m.Points[std::size_t(k)] / 10.0); };
    const int overall = RoundEven((m.Points[1] + m.Points[2] + m.Points[3] + m.Points[4] + m.Points[5]) / 5.0 / 10.0);
    EXPECT_EQ(Text(ui.LMDLabel24), QStringLiteral("%1%").arg(overall));
    EXPECT_EQ(Text(ui.LMDLabel18), QStringLiteral("%1%").arg(pct(1)));
    EXPECT_EQ(Text(ui.LMDLabel28), "Teilmessung 1");
    // Shift adds trials 3 and 4; the selected mean follows.
    form->Vorschau1Click(3, true);
    form->Vorschau1Click(4, true);
    EXPECT_EQ(Text(ui.LMDLabel18),
        QStringLiteral("%1%").arg(RoundEven((m.Points[1] + m.Points[3] + m.Points[4]) / 3.0 / 10.0)));
    EXPECT_EQ(Text(ui.LMDLabel28), "Mehrere Messdurchgänge ausgewählt");
    // Shift removes 1 and 4: trial 3 is left, not 4 (the trial last clicked).
    form->Vorschau1Click(1, true);
    form->Vorschau1Click(4, true);
    EXPECT_EQ(form->SelectedTrial(), 4);
    EXPECT_EQ(Text(ui.LMDLabel28), "Teilmessung 3");
    EXPECT_EQ(Text(ui.LMDLabel29), QStringLiteral("| Stabilität: %1%").arg(pct(3)));
    // A plain click selects one alone.
    form->Vorschau1Click(5, false);
    EXPECT_EQ(form->Selection().Count(5), 1);
    // Both tabs paint.
    EXPECT_FALSE(form->RenderChart().isNull());
    ui.TabControl1->setCurrentIndex(1);
    EXPECT_FALSE(form->RenderChart().isNull());
    EXPECT_FALSE(form->RenderThumbnail(2).isNull());

    // A language switch writes the loaded texts again.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(form.get(), &change);
    EXPECT_EQ(Text(ui.LMDLabel16), "Erika Muster");
    EXPECT_EQ(Text(ui.LMDLabel8), "5 Messdurchgänge");
    EXPECT_EQ(Text(ui.LMDLabel17), "andere Messung laden ...");
    EXPECT_EQ(Text(ui.LMDLabel28), "Teilmessung 5");

    form->close();
    EXPECT_EQ(afterClose, 1);
    EXPECT_EQ(st.MeasurementType, 0);
    // Esc (reject) closes the same way.
    st.MeasurementType = 100;
    form->show();
    form->reject();
    EXPECT_EQ(afterClose, 2);
    EXPECT_EQ(st.MeasurementType, 0);
}

TEST_F(EvaluationWindowTest, TheAxisValueIsReadOnShowAndWrittenBackUnchanged)
{
    // Missing: the default entries (0, 1, 2, 0, 0, 0, 0) are written back.
    form->show();
    form->close();
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", AxisConfig {}), WindowDefaultAxisConfig());
    // A stored value (the platform XY window's) stays as it was.
    AxisConfig swapped = WindowDefaultAxisConfig();
    swapped[0] = AxisEntry { 1, 0, 2, 1, 0, 0, 0 };
    WriteAxisConfig(store, "StavolinXYAxisConfig", swapped);
    form->show();
    form->close();
    EXPECT_EQ(ReadAxisConfig(store, "StavolinXYAxisConfig", AxisConfig {}), swapped);
    EXPECT_EQ(EncodeAxisConfig(ReadAxisConfig(store, "StavolinXYAxisConfig", AxisConfig {})).size(), 28);
}

TEST_F(EvaluationWindowTest, MenuEntryAsksForPatientAndMeasurement)
{
    const int counter = AddRow(101, Blobs(Trials({ 1500 })));
    form->SetTag(0);
    form->show();
    EXPECT_EQ(Text(form->ui().LMDLabel17), "Messung laden ...");
    pickPatient = 0; // cancelled: nothing changes
    form->LMDLabel17Click();
    EXPECT_FALSE(form->Measurement().Loaded());
    pickPatient = 5;
    pickMeasurement = counter;
    form->LMDLabel17Click();
    ASSERT_TRUE(form->Measurement().Loaded());
    EXPECT_EQ(form->Measurement().StatisticsType, 100);
    EXPECT_EQ(Text(form->ui().LMDLabel8), "Einzelmessung");
    EXPECT_EQ(Text(form->ui().LMDLabel23), "Stabilität:");
    EXPECT_FALSE(form->ui().ScrollBox1->isVisible());
    EXPECT_FALSE(form->ui().Panel3->isVisible());
}

TEST_F(EvaluationWindowTest, CyberneticsTestWithPracticeTrialsAndSides)
{
    const int counter = AddRow(103, Blobs(Trials({ 900, 1100, 1300, 1500, 1700, 1900, 2100, 2300, 2500, 2700 })));
    OpenFromTile(counter);
    const LoadedMeasurement& m = form->Measurement();
    auto& ui = form->ui();
    EXPECT_TRUE(ui.ScrollBox2->isVisible());
    EXPECT_EQ(form->Thumbnail(21)->height(), 67); // trial 1 on the right
    EXPECT_EQ(form->Thumbnail(1)->height(), 0);
    EXPECT_EQ(form->Thumbnail(2)->height(), 67);
    EXPECT_EQ(Text(ui.LMDLabel8), "StavoKybernetikTest");
    EXPECT_FALSE(ui.LMDLabel9->isVisible());
    const auto mean = [&](std::initializer_list<int> ks) {
        double s = 0;
        for (int k : ks)
            s += m.Points[std::size_t(k)];
        return QStringLiteral("%1%").arg(RoundEven(s / ks.size() / 10.0));
    };
    EXPECT_EQ(Text(ui.LMDLabel20), mean({ 5, 7, 9 }));
    EXPECT_EQ(Text(ui.LMDLabel22), mean({ 6, 8, 10 }));
    EXPECT_EQ(Text(ui.LMDLabel24), mean({ 5, 6, 7, 8, 9, 10 }));
    form->Vorschau1Click(2, false);
    EXPECT_EQ(Text(ui.LMDLabel18), mean({ 2 }));
    EXPECT_EQ(Text(ui.LMDLabel29), QStringLiteral("| Stabilität: ") + mean({ 2 }));

    // The printed page shows the same side means.
    RecordingCanvasFactory canvases;
    ResultScores scores;
    form->ResultDocument(QString(), canvases, &scores);
    EXPECT_EQ(PercentText(scores.Right), Text(ui.LMDLabel20));
    EXPECT_EQ(PercentText(scores.Left), Text(ui.LMDLabel22));
    EXPECT_EQ(PercentText(scores.Mean), Text(ui.LMDLabel24));
}

TEST_F(EvaluationWindowTest, EmptyTrialOnScreenAndOnThePrintedPage)
{
    rtest::OpenerSpy opener;
    const int counter = AddRow(100, Blobs(Trials({ 1200, -1, 3000 })), { { "FEHLER", 0 }, { "GERAET", 20001 } });
    OpenFromTile(counter);
    const LoadedMeasurement& m = form->Measurement();
    EXPECT_EQ(m.Points[2], -1);
    const int mean = RoundEven((m.Points[1] + m.Points[3]) / 2.0 / 10.0);
    EXPECT_EQ(Text(form->ui().LMDLabel24), QStringLiteral("%1%").arg(mean));
    form->Vorschau1Click(2, false);
    EXPECT_EQ(Text(form->ui().LMDLabel29), "| ungültig");
    EXPECT_EQ(Text(form->ui().LMDLabel18), "-");

    // The page: its texts in the PDF, the picture's through the recording canvas.
    RecordingCanvasFactory canvases;
    ResultScores scores;
    const ReportDocument doc = form->ResultDocument(QString(), canvases, &scores);
    EXPECT_EQ(scores.Mean, mean);
    ASSERT_EQ(canvases.logs.size(), 1u);
    std::vector<QString> texts;
    for (const CanvasOp& op : canvases.logs[0])
        if (op.kind == CanvasOp::Text)
            texts.push_back(op.text);
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), QStringLiteral("Mittelwert: %1% Stabilität").arg(mean)), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), QStringLiteral("100% Stabilität")), texts.end());

    form->rkGlassButton2Click();
    const QString pdf = form->LastPrint();
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_EQ(opener.opened.size(), 1u);
    const auto words = rtest::Words(pdf);
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(134)), "VELTRIX 2D-Messung - Ihre Auswertung");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(117)), "Erika Muster");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(149), rtest::BY(117)), "*02.04.1961");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(157)), "Gerät: Stavolin 515");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(181)), "Messdauer: 3s");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(130), rtest::BY(181)), "Messdurchgänge: 3");
    const QString all = rtest::Run("pdftotext", { pdf, "-" });
    EXPECT_TRUE(all.contains("14.03.2026 | 09:30 Uhr"));
    EXPECT_TRUE(all.contains("Tremora 6 | VELTRIX 2D-Messung"));
    EXPECT_FALSE(all.contains("Seite")) << "the evaluation prints no page number";
    EXPECT_EQ(rtest::Info(pdf).value("Author"), "Tremora PDF Generator");
}

// The cybernetics test's "Drucken": the row it stored, by its counter,
// also when a newer row of another kind exists.
TEST_F(EvaluationWindowTest, PrintStoredResultPrintsTheRowOfItsCounter)
{
    rtest::OpenerSpy opener;
    const int cyber = AddRow(103, Blobs(Trials({ 900, 1100, 1300, 1500, 1700, 1900 })));
    AddRow(100, Blobs(Trials({ 1200, 3000 })));
    const QString pdf = form->PrintStoredResult(5, cyber);
    ASSERT_FALSE(pdf.isEmpty());
    const QString all = rtest::Run("pdftotext", { pdf, "-" });
    EXPECT_TRUE(all.contains("StavoKybernetikTest"));
    EXPECT_FALSE(all.contains("2D-Messung"));
    EXPECT_TRUE(form->PrintStoredResult(6, cyber).isEmpty()) << "a row of another patient is not printed";
}

// A trial that ended early (4.5 s of 10) shows its recorded length beside
// the set one on screen and on the printed page, where the trial count moves
// to a line of its own; a full trial of the same setting shows none.
TEST_F(EvaluationWindowTest, TrialEndedEarlyShowsItsRecordedLength)
{
    rtest::OpenerSpy opener;
    struct Case {
        const char* name;
        int blocks;
        QString screen;
        QString page;
    };
    const Case cases[] = {
        { "ended early", 45, "10s\n(aufgezeichnet: 4,5s)", "Messdauer: 10s (aufgezeichnet: 4,5s)" },
        { "full", 100, "10s", "Messdauer: 10s" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray trial = SwayTrial(1200, 10).left(c.blocks * int(kSampleBlockSize));
        const int counter = AddRow(100, Blobs({ trial }, 10));
        OpenFromTile(counter);
        EXPECT_EQ(Text(form->ui().LMDLabel10), c.screen);
        // The row below the duration starts under its last line.
        EXPECT_GE(form->ui().LMDLabel11->isVisible() ? form->ui().LMDLabel11->y() : form->ui().LMDLabel13->y(),
            form->ui().LMDLabel10->geometry().bottom());

        form->rkGlassButton2Click();
        const QString pdf = form->LastPrint();
        ASSERT_FALSE(pdf.isEmpty());
        const auto words = rtest::Words(pdf);
        EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(181)), c.page);
        const bool early = c.blocks < 100;
        EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(early ? 0 : 130), rtest::BY(early ? 194 : 181)),
            "Messdurchgänge: 1");
        EXPECT_EQ(rtest::Run("pdftotext", { pdf, "-" }).contains("aufgezeichnet"), early);
        form->close();
    }
}

TEST_F(EvaluationWindowTest, DamagedRecordsOpenWithTheirRowAndAMessage)
{
    QByteArray shortHeader = Header(3).left(20);
    QByteArray badZoom = Header(3);
    badZoom[33] = char(11);
    QByteArray badRate = Header(3);
    badRate[34] = char(5);
    QByteArray pastEnd = EncodeDatenBlob({ SwayTrial(1000, 1) });
    pastEnd.chop(4);
    struct Case {
        const char* name;
        QByteArray daten, header;
    } cases[] = {
        { "N 21", QByteArray::fromHex("15000000"), QByteArray() },
        { "length past the end", pastEnd, EncodeHeaderBlob({ Header(3) }) },
        { "short header", EncodeDatenBlob({ SwayTrial(1000, 1) }), EncodeHeaderBlob({ shortHeader }) },
        { "zoom 11", EncodeDatenBlob({ SwayTrial(1000, 1) }), EncodeHeaderBlob({ badZoom }) },
        { "rate 5", EncodeDatenBlob({ SwayTrial(1000, 1) }), EncodeHeaderBlob({ badRate }) },
    };
    for (const Case& c : cases) {
        messages.messages.clear();
        const int counter = AddRow(100, { c.daten, c.header }, { { "SCHMERZEN", 4 }, { "FEHLER", 2 } });
        OpenFromTile(counter);
        EXPECT_TRUE(form->Measurement().Damaged) << c.name;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        EXPECT_TRUE(messages.messages[0].text.contains("beschädigt")) << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel1), "14.03.2026 09:30") << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel2), "Schmerzen nach NRS: 4") << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel25), "2 Fehler") << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel24), "-") << c.name;
        EXPECT_FALSE(form->ui().ScrollBox1->isVisible()) << c.name;
        // Nothing the blobs would give is invented, and there is nothing to print.
        EXPECT_EQ(Text(form->ui().LMDLabel8), "-") << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel10), "-") << c.name;
        EXPECT_EQ(Text(form->ui().LMDLabel14), "-") << c.name;
        EXPECT_FALSE(form->ui().rkGlassButton2->isVisible()) << c.name;
        form->rkGlassButton2Click();
        EXPECT_TRUE(form->LastPrint().isEmpty()) << c.name;
        EXPECT_FALSE(form->RenderChart().isNull());
        RecordingCanvasFactory canvases;
        form->ResultDocument(QString(), canvases); // prints the facts, an empty picture
        EXPECT_TRUE(canvases.logs.at(0).empty()) << c.name;
        form->hide();
    }
}

// Another patient chosen through "andere Messung laden ...", then the
// measurement picker cancelled: the earlier patient's measurement is no
// longer shown under the new name, and no page pairs them. A page names the
// patient of the measurement's own row, wherever the patients dataset
// stands.
TEST_F(EvaluationWindowTest, AnotherPatientWithoutAMeasurementClearsTheWindow)
{
    rtest::OpenerSpy opener;
    dm.IBDatabase1.execute("insert into PATIENTEN (COUNTER, NAME, VORNAME, GEBURTSJAHR, NUMMER) values "
                           "(6, 'Anders', 'Otto', '1970-01-01', 'X-6')");
    dm.CommitRetaining();
    const int counter = AddRow(100, Blobs(Trials({ 1200, 3000 })));
    OpenFromTile(counter);
    auto& ui = form->ui();
    ASSERT_TRUE(form->Measurement().Loaded());

    // The patients dataset moved on (as another window leaves it): the page
    // still names the row's patient.
    dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = 6"));
    dm.Patienten.open();
    form->rkGlassButton2Click();
    ASSERT_FALSE(form->LastPrint().isEmpty());
    auto words = rtest::Words(form->LastPrint());
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(117)), "Erika Muster");
    EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(149), rtest::BY(117)), "*02.04.1961");

    // The picker chooses Otto Anders (the real one leaves him current) and
    // the measurement picker is cancelled.
    pickPatient = 6;
    pickMeasurement = 0;
    form->LMDLabel17Click();
    EXPECT_EQ(Text(ui.LMDLabel16), "Otto Anders");
    EXPECT_FALSE(form->Measurement().Loaded());
    EXPECT_FALSE(ui.rkGlassButton2->isVisible());
    EXPECT_FALSE(ui.ScrollBox1->isVisible());
    EXPECT_FALSE(ui.LMDLabel1->isVisible()) << "no date of the earlier measurement";
    EXPECT_EQ(Text(ui.LMDLabel17), "Messung laden ...");
    form->rkGlassButton2Click();
    EXPECT_TRUE(form->LastPrint().isEmpty());
    // The report header's "Test" prints what the window holds: the header
    // without results, no name and no stance sides of a measurement.
    const QString test = form->PrintResultPage();
    ASSERT_FALSE(test.isEmpty());
    words = rtest::Words(test);
    EXPECT_TRUE(rtest::TextAt(words, 1, rtest::BX(0), rtest::BY(117)).startsWith("<nothing"));
    const QString all = rtest::Run("pdftotext", { test, "-" });
    EXPECT_FALSE(all.contains("Muster"));
    EXPECT_FALSE(all.contains("Anders"));
    EXPECT_FALSE(all.contains("Einbeinstand")) << all.toStdString();
    EXPECT_TRUE(all.contains("VELTRIX - Ihre Auswertung")) << all.toStdString();

    // Cancelling the measurement picker for the same patient keeps the
    // measurement.
    OpenFromTile(counter);
    pickPatient = 5;
    dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = 5"));
    dm.Patienten.open();
    form->LMDLabel17Click();
    EXPECT_TRUE(form->Measurement().Loaded());
    EXPECT_TRUE(ui.rkGlassButton2->isVisible());
}

// A 50-character surname on the result page stays in its box, clear of the
// birth date, and every text inside the page.
TEST_F(EvaluationWindowTest, LongNameStaysInsideTheResultPage)
{
    rtest::OpenerSpy opener;
    dm.IBDatabase1.execute("update PATIENTEN set NAME = ? where COUNTER = 5", { QString(50, QChar('W')) });
    dm.CommitRetaining();
    OpenFromTile(AddRow(100, Blobs(Trials({ 1200 }))));
    form->rkGlassButton2Click();
    ASSERT_FALSE(form->LastPrint().isEmpty());
    rtest::ExpectWordsInsideThePage(form->LastPrint(), "result page", "Erika");
    for (const rtest::PdfWord& w : rtest::Words(form->LastPrint()))
        if (std::abs(w.y - rtest::BY(117)) < 3 && w.x < rtest::BX(140)) {
            EXPECT_LE(w.right, rtest::BX(145) + 0.5) << w.text.toStdString();
        }
    EXPECT_EQ(rtest::TextAt(rtest::Words(form->LastPrint()), 1, rtest::BX(149), rtest::BY(117)), "*02.04.1961");
}

// Long first names and surnames on the result page: the surname stands
// whole in the name's box, beside the birth date.
TEST_F(EvaluationWindowTest, TheSurnameStandsWholeOnTheResultPage)
{
    rtest::OpenerSpy opener;
    OpenFromTile(AddRow(100, Blobs(Trials({ 1200 }))));
    for (const rtest::LongNameCase& c : rtest::LongNameCases()) {
        dm.IBDatabase1.execute(
            "update PATIENTEN set VORNAME = ?, NAME = ? where COUNTER = 5", { c.first, c.surname });
        dm.CommitRetaining();
        form->rkGlassButton2Click();
        ASSERT_FALSE(form->LastPrint().isEmpty());
        const auto words = rtest::Words(form->LastPrint());
        rtest::ExpectNameWhole(words, 1, QRectF(rtest::BX(0), rtest::BY(117), 145, 15), c, "", "result page");
        EXPECT_EQ(rtest::TextAt(words, 1, rtest::BX(149), rtest::BY(117)), "*02.04.1961") << c.what;
    }
}

// The cybernetics test's two thumbnail columns stand on either side of the
// large chart, on both tabs.
TEST_F(EvaluationWindowTest, CyberneticsColumnsFlankTheChart)
{
    const int counter = AddRow(103, Blobs(Trials({ 900, 1100, 1300, 1500, 1700, 1900 })));
    OpenFromTile(counter);
    auto& ui = form->ui();
    for (int tab : { 0, 1 }) {
        ui.TabControl1->setCurrentIndex(tab);
        const QRect left = ui.ScrollBox1->geometry();
        const QRect right = ui.ScrollBox2->geometry();
        const QRect chart = ui.PaintBox1->geometry();
        ASSERT_TRUE(ui.ScrollBox2->isVisible());
        EXPECT_LE(left.right(), chart.left()) << tab;
        EXPECT_GE(right.left(), chart.right()) << tab;
        EXPECT_EQ(left.width(), 104);
        EXPECT_EQ(right.width(), 104);
        // The right column ends at the tab page's right edge.
        EXPECT_GE(right.right(), ui.TabControl1->geometry().right() - 4) << tab;
        // Trial 1 (right leg) on the right, trial 2 on the left.
        EXPECT_EQ(form->Thumbnail(21)->parentWidget()->parentWidget()->parentWidget(), ui.ScrollBox2);
    }
}

// Twenty trials of the cybernetics test: both columns scroll, and each grows
// by its scroll bar, so that the bar covers no thumbnail's right edge (the
// score and the side letter stand there).
TEST_F(EvaluationWindowTest, ScrollBarsLeaveTheThumbnailsWhole)
{
    OpenFromTile(AddRow(103,
        Blobs(Trials({ 900, 950, 1000, 1050, 1100, 1150, 1200, 1250, 1300, 1350, 1400, 1450, 1500, 1550, 1600, 1650,
            1700, 1750, 1800, 1850 }))));
    auto& ui = form->ui();
    form->resize(1024, 700);
    QCoreApplication::processEvents();
    for (QScrollArea* area : { ui.ScrollBox1, ui.ScrollBox2 }) {
        ASSERT_TRUE(area->isVisible());
        const QScrollBar* bar = area->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << "ten thumbnails and a spacer do not fit";
        EXPECT_EQ(area->width(), 104 + bar->width());
        const QRect visible = area->viewport()->geometry();
        EXPECT_LT(visible.right(), bar->mapTo(area, QPoint(0, 0)).x());
        for (QWidget* thumb : area->widget()->findChildren<QWidget*>(QRegularExpression("^Vorschau"))) {
            if (thumb->height() == 0)
                continue;
            const QRect r(thumb->mapTo(area, QPoint(0, 0)), thumb->size());
            EXPECT_LE(r.right(), visible.right()) << thumb->objectName().toStdString();
            EXPECT_EQ(r.width(), 104 - 2 * area->frameWidth()) << thumb->objectName().toStdString();
        }
    }
    EXPECT_LE(ui.ScrollBox1->geometry().right(), ui.PaintBox1->geometry().left());
    EXPECT_GE(ui.ScrollBox2->geometry().left(), ui.PaintBox1->geometry().right());
    // Tall enough for every thumbnail: no bar, and the columns are 104 wide again.
    form->resize(1024, 1000);
    QCoreApplication::processEvents();
    for (QScrollArea* area : { ui.ScrollBox1, ui.ScrollBox2 }) {
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_EQ(area->width(), 104);
    }
}

TEST_F(EvaluationWindowTest, ReplaysLeaveARunningMeasurementUntouched)
{
    // A trial recording: samples through the live pipeline, blocks in slot 0.
    PipelineConfig cfg = BaseConfig();
    cfg.Filter = FilterMedian;
    cfg.StatisticsType = 100;
    const QByteArray live = SwayTrial(2000, 1, 3);
    st.pipeline = ReplayBlocks(cfg, live);
    st.DataStreams[0].append(live);
    st.DataStreams[1].append(QByteArrayView(live).first(400));
    st.StatisticsType = 100;
    st.TrialPoints[1] = 777;
    st.QuadrantCounters = { 1, 2, 3, 4 };
    st.ProgramSettings.Filter = FilterMedian;
    const QByteArray before = Snapshot(st);

    const int counter = AddRow(103, Blobs(Trials({ 900, 1100, 1300, 1500, 1700, 1900, 2100 })));
    OpenFromTile(counter);
    form->Vorschau1Click(3, true);
    form->RenderChart();
    form->ui().TabControl1->setCurrentIndex(1);
    form->RenderChart();
    form->RenderThumbnail(4);
    RecordingCanvasFactory canvases;
    form->ResultDocument(QString(), canvases);
    EXPECT_EQ(Snapshot(st), before);
}

// Pictures for the README: T6_SCREENSHOT_DIR names a folder (run under
// xvfb-run for real fonts).
TEST_F(EvaluationWindowTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("T6_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "T6_SCREENSHOT_DIR not set";
    rtest::OpenerSpy opener;
    st.CustomerHeaderData.SetLine(0, "Praxis für Physiotherapie");
    st.CustomerHeaderData.SetLine(1, "Dr. Anna Beispiel");
    st.CustomerHeaderData.SetLine(2, "Ringstraße 12, 89073 Ulm");
    const int counter = AddRow(100, Blobs(Trials({ 900, 1500, 2200, 2800, 3500 }, 10), 10, 4),
        { { "FEHLER", 1 }, { "PAUSE", 5 }, { "SCHMERZEN", 3 }, { "GERAET", 20001 }, { "RIEGELEINSTELLUNG", 0 } });
    OpenFromTile(counter);
    form->resize(1280, 860);
    form->Vorschau1Click(3, true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + "/evaluation-window.png"));
    form->rkGlassButton2Click();
    ASSERT_FALSE(form->LastPrint().isEmpty());
    rtest::Run("pdftoppm", { "-png", "-r", "110", "-singlefile", form->LastPrint(), dir + "/result-page" });
}
