/*
 * Builds the seat tachometer window on top of the seat XY window. The constructor hides the zoom,
 * comparison and score controls and adds the evaluation choice, six caption and value rows, and a
 * print button. Each drawn sample feeds the shared TachoState counter, which is reset at a trial's
 * first sample and wrapped along with the picture. TrialDisplay turns the counter's sums into
 * projected figures. BeforeStart fixes the zoom from the evaluation choice, and AfterStop enables
 * printing once slot 0 holds data. Printing renders the replayed trial into an image and passes
 * it, with the label texts, to PrintToPdf.
 */
#include "measure/seat/tacho_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/data/tdm1.h"
#include "core/settings/settings.h"
#include "core/records/plot_scale.h"
#include "platform/media/picture_list.h"
#include "reports/print_to_pdf.h"
#include "ui_seat_window.h"

namespace t6 {
namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("SeatWindow", text);
}

// Indices passed to PictureList::image: the template drawn inside the print frame, and the page's
// built-in header.
constexpr int kTemplatePicture = 36;
constexpr int kHeaderPicture = 11;

// Value labels start at "0". AfterShow writes the same text back each time the window is shown.
QLabel* ValueLabel(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    return l;
}

} // namespace

TachoPrintGeometry TachoPrintGeometryFor(int w, int h)
{
    TachoPrintGeometry g;
    // The plot is a square on the smaller side, centred across the picture and placed at its
    // bottom edge. Example: w 100, h 80 gives side 79, a picture of 297 x 237, a plot of 237 x
    // 237, offset x 30 and offset y 0.
    const int side = std::min(w - 1, h - 1);
    g.PictureHeight = (h - 1) * 3;
    g.PictureWidth = (w - 1) * 3;
    g.PlotHeight = 3 * side;
    g.PlotWidth = 3 * side;
    g.PictureOffsetY = g.PictureHeight - g.PlotHeight;
    g.PictureOffsetX = (g.PictureWidth - g.PlotWidth) / 2;
    return g;
}

TSitztachometerForm::TSitztachometerForm(const SeatServices& services, QWidget* parent)
    : SeatXYWindow(SeatTachoMember(), services, parent)
{
    Ui::SeatWindowForm& u = ui();
    // The evaluation choice takes the zoom's place; no comparison, no grade.
    for (QWidget* w : std::initializer_list<QWidget*> { u.LMDLabel2, u.LMDExtSpinEdit1, u.LMDLabel15, u.LMDLabel4,
             u.LMDLabel5, u.LMDLabel6, u.LMDLabel7, u.LMDLabel8, u.LMDLabel9, u.ScoreRow, u.Shape3, u.LMDGroupBox3 })
        w->hide();

    // The choice panel goes into row 3 of the settings grid, spanning three columns, where the
    // hidden zoom controls were. "Konzentration" starts checked.
    tacho.Panel1 = new QWidget(u.LMDGroupBox1);
    tacho.Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel = new QVBoxLayout(tacho.Panel1);
    panel->setContentsMargins(15, 0, 0, 5);
    tacho.LMDLabel2 = new QLabel(tacho.Panel1);
    tacho.LMDRadioButton3 = new QRadioButton(tacho.Panel1);
    tacho.LMDRadioButton4 = new QRadioButton(tacho.Panel1);
    tacho.LMDRadioButton3->setObjectName(QStringLiteral("LMDRadioButton3"));
    tacho.LMDRadioButton4->setObjectName(QStringLiteral("LMDRadioButton4"));
    tacho.LMDRadioButton3->setChecked(true);
    panel->addWidget(tacho.LMDLabel2);
    panel->addWidget(tacho.LMDRadioButton3);
    panel->addWidget(tacho.LMDRadioButton4);
    u.lay_settings->addWidget(tacho.Panel1, 3, 0, 1, 3);

    // In the values grid, row 0 holds the distance heading. Rows 1 to 6 pair a caption with its
    // value, and row 7 holds the "[max. 1000]" note. The three distance captions are indented 10
    // so they sit under the heading.
    tacho.Values = new QWidget(u.LMDGroupBox2);
    auto* grid = new QGridLayout(tacho.Values);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(5);
    const auto caption = [&](int indent) {
        auto* l = new QLabel(tacho.Values);
        l->setIndent(indent);
        return l;
    };
    tacho.LMDLabel13 = caption(0);
    tacho.LMDLabel4 = caption(10);
    tacho.LMDLabel5 = caption(10);
    tacho.LMDLabel6 = caption(10);
    tacho.LMDLabel10 = caption(0);
    tacho.LMDLabel11 = caption(0);
    tacho.LMDLabel12 = caption(0);
    tacho.LMDLabel14 = caption(0);
    tacho.LMDLabel7 = ValueLabel(tacho.Values);
    tacho.LMDLabel8 = ValueLabel(tacho.Values);
    tacho.LMDLabel9 = ValueLabel(tacho.Values);
    tacho.LMDLabel15 = ValueLabel(tacho.Values);
    tacho.LMDLabel17 = ValueLabel(tacho.Values);
    tacho.LMDLabel18 = ValueLabel(tacho.Values);
    grid->addWidget(tacho.LMDLabel13, 0, 0, 1, 2);
    // This pairing fixes which value label belongs to which caption. Labels 7, 8 and 9 take the
    // distances, 15 the pulses, 17 the mean pulse path and 18 the concentration factor.
    const std::array<std::pair<QLabel*, QLabel*>, 6> rows { { { tacho.LMDLabel4, tacho.LMDLabel7 },
        { tacho.LMDLabel5, tacho.LMDLabel8 }, { tacho.LMDLabel6, tacho.LMDLabel9 },
        { tacho.LMDLabel10, tacho.LMDLabel15 }, { tacho.LMDLabel11, tacho.LMDLabel17 },
        { tacho.LMDLabel12, tacho.LMDLabel18 } } };
    for (int r = 0; r < 6; ++r) {
        grid->addWidget(rows[static_cast<std::size_t>(r)].first, r + 1, 0);
        grid->addWidget(rows[static_cast<std::size_t>(r)].second, r + 1, 1);
    }
    grid->addWidget(tacho.LMDLabel14, 7, 0, 1, 2);
    u.lay_measure->addWidget(tacho.Values, 3, 0, 1, 2);

    // Printing stays disabled until AfterStop finds recorded samples in slot 0.
    tacho.rkGlassButton1 = new QPushButton(u.LMDGroupBox2);
    tacho.rkGlassButton1->setObjectName(QStringLiteral("rkGlassButton1"));
    tacho.rkGlassButton1->setEnabled(false);
    u.lay_measure->addWidget(tacho.rkGlassButton1, 9, 1, 1, 1);
    connect(tacho.rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });

    // The duration edit starts at the duration stored in the tachometer settings.
    u.LMDEdit1->setText(QString::number(St().ProgramSettings.SitzTachometerSettings.messdauer));
    // Retranslate writes to every control created above, so it must run last. changeEvent repeats
    // it whenever the language changes.
    Retranslate();
}

void TSitztachometerForm::changeEvent(QEvent* event)
{
    SeatXYWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
}

void TSitztachometerForm::Retranslate()
{
    tacho.LMDLabel2->setText(Tr("Auswertung von:"));
    tacho.LMDRadioButton3->setText(Tr("Konzentration"));
    tacho.LMDRadioButton4->setText(Tr("Bewegungsgewinn"));
    tacho.LMDLabel13->setText(Tr("Zurückgelegter Weg"));
    tacho.LMDLabel4->setText(Tr("- pro Std. [m]:"));
    tacho.LMDLabel5->setText(Tr("- pro 8 Std. [m]:"));
    tacho.LMDLabel6->setText(Tr("- pro Jahr [km]:"));
    tacho.LMDLabel10->setText(Tr("Steuerimpulse pro Std.:"));
    tacho.LMDLabel11->setText(Tr("Ø Impulsweg [mm]:"));
    tacho.LMDLabel12->setText(Tr("Konzentrationsfaktor:"));
    tacho.LMDLabel14->setText(Tr("[max. 1000]"));
    tacho.rkGlassButton1->setText(Tr("Drucken"));
}

void TSitztachometerForm::FormResize()
{
    SeatXYWindow::FormResize();
    Ui::SeatWindowForm& u = ui();
    // The group boxes are stacked at the right edge, 250 wide with 10 px gaps, starting at y 85,
    // and the sensor panel goes below them. Example: a width of 1000 gives left 740.
    const int left = width() - 260;
    const int h1 = u.LMDGroupBox1->sizeHint().height();
    u.LMDGroupBox1->setGeometry(left, 85, 250, h1);
    const int top2 = 85 + h1 + 10;
    const int h2 = u.LMDGroupBox2->sizeHint().height();
    u.LMDGroupBox2->setGeometry(left, top2, 250, h2);
    u.Sensoren->move(left, top2 + h2 + 10);
}

// --- Per sample and per tick ----------------------------------------------------------------

void TSitztachometerForm::PaintValues()
{
    AcquisitionState& st = St();
    const int ch = st.CurrentBlock.Channel();
    if (ch >= 0 && ch <= 3) {
        // The first drawn sample of a trial clears ResetHistory, so the sums
        // restart with every sample until then.
        if (st.pipeline.ResetHistory[static_cast<std::size_t>(ch)]) {
            ResetTachoDistance(TachoState());
            st.DisplayLatch = false;
        }
        // The sample is in raw units; UpdateTachoDistance scales it down itself. The correction
        // factors are read from the settings again for every sample.
        const TXYZ v = st.pipeline.CurrentValues[static_cast<std::size_t>(ch)];
        UpdateTachoDistance(TachoState(), TachoFactorsOf(st.ProgramSettings.SitzTachometerSettings), v.X, v.Y);
    }
    // The count runs before the XY drawing of the same sample, so the reset test above still sees
    // ResetHistory as the trial left it.
    SeatXYWindow::PaintValues();
}

void TSitztachometerForm::AfterWrap()
{
    SeatXYWindow::AfterWrap();
    // The XY wrap runs first, then the three tachometer sums restart.
    WrapTachoDistance(TachoState());
}

void TSitztachometerForm::ShowFigures(const TachoTexts& t)
{
    tacho.LMDLabel7->setText(t.PerHour);
    tacho.LMDLabel8->setText(t.Per8Hours);
    tacho.LMDLabel9->setText(t.PerYear);
    tacho.LMDLabel15->setText(t.Pulses);
    tacho.LMDLabel17->setText(t.MeanPulsePath);
}

void TSitztachometerForm::TrialDisplay(const PipelineState& pipeline)
{
    AcquisitionState& st = St();
    // Seconds are whole seconds from the sample count, and a rate of 0 gives 0 rather than a
    // division. Example: 620 samples at 50 Hz give 12 s, and the figures are projected from those
    // 12 s.
    const int rate = st.SampleRateHz[0];
    const int seconds = rate > 0 ? st.SampleCounter / rate : 0;
    if (seconds == 0) {
        // Nothing to project yet: the latch stays set for the next tick.
        st.DisplayLatch = true;
        return;
    }
    const std::int32_t duration = st.ProgramSettings.SitzTachometerSettings.messdauer;
    // The clamp keeps the bar within 0 to 100 even after the counter passes the set duration.
    ui().VistaProBar1->setValue(std::clamp(TrialProgressPercent(st.SampleCounter, duration, rate), 0, 100));
    ui().LMDLabel16->setText(QString::number(seconds));
    ShowFigures(FormatTachoFigures(ComputeTachoFigures(TachoState(), seconds)));
    // Masking with 3 keeps the index inside the four statistics slots. The factor comes from those
    // statistics, not from the tachometer counter.
    const TStat& stat = pipeline.Stats[static_cast<std::size_t>(SelectedSensor(st.ActiveChannels) & 3)];
    tacho.LMDLabel18->setText(QString::number(stat.Punkte.Punkte));
    // The XY corner percentages are refreshed along with the figures.
    WindowDisplay();
}

// --- Show, Start, Stop --------------------------------------------------------------------

void TSitztachometerForm::AfterShow()
{
    // Every showing starts from "Konzentration", zeroed figures and a factor of 1000, the maximum
    // named in the note, with printing disabled.
    tacho.LMDRadioButton3->setChecked(true);
    for (QLabel* l : { tacho.LMDLabel7, tacho.LMDLabel8, tacho.LMDLabel9, tacho.LMDLabel15, tacho.LMDLabel17 })
        l->setText(QStringLiteral("0"));
    tacho.LMDLabel18->setText(QStringLiteral("1000"));
    tacho.rkGlassButton1->setEnabled(false);
}

void TSitztachometerForm::BeforeStart()
{
    // ZoomValue returns TachoZoom, so drawing and the trial header use level 9 or 1 for the whole
    // trial. A change of choice takes effect at the next Start.
    TachoZoom = tacho.LMDRadioButton3->isChecked() ? kTachoZoomConcentration : kTachoZoomMovement;
    tacho.rkGlassButton1->setEnabled(false);
    tacho.LMDLabel14->setEnabled(false);
}

void TSitztachometerForm::AfterStop()
{
    AcquisitionState& st = St();
    // Data means slot 0 received samples. Only then is there a trial to print.
    const bool data = st.DataStreams[0].size() > 0;
    tacho.rkGlassButton1->setEnabled(data);
    tacho.LMDLabel14->setEnabled(true);
    // A trial shorter than one whole second was never displayed: its rates
    // are shown as 0.0 rather than the previous trial's figures.
    const int rate = st.SampleRateHz[0];
    if (data && rate > 0 && st.SampleCounter / rate == 0)
        ShowFigures(FormatTachoFigures(ComputeTachoFigures(TachoState(), 0)));
}

// --- Print --------------------------------------------------------------------------------

QImage TSitztachometerForm::GenerateBackBufferForPrint(int w, int h)
{
    // The geometry is kept in Print so it stays readable after the picture is built.
    Print = TachoPrintGeometryFor(w, h);
    const TachoPrintGeometry& g = Print;
    // One extra pixel in each direction lets the frame be drawn on column PictureWidth and row
    // PictureHeight.
    QImage image(g.PictureWidth + 1, g.PictureHeight + 1, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    const int x0 = g.PictureOffsetX;
    const int pw = g.PlotWidth;
    const int ph = g.PlotHeight;
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.drawPolyline(QPolygon({ QPoint(x0, 0), QPoint(x0 + pw, 0), QPoint(x0 + pw, ph), QPoint(x0, ph), QPoint(x0, 0) }));
    if (const PictureList* pictures = Services().Base.Pictures) {
        // The template fills the middle six eighths of the plot. Example: pw 237 gives pw/8 = 29,
        // so it spans x0+29 to x0+203.
        const QImage tpl = pictures->image(kTemplatePicture);
        if (!tpl.isNull())
            p.drawImage(QRect(QPoint(x0 + pw / 8, ph / 8), QPoint(x0 + 7 * (pw / 8), 7 * (ph / 8))), tpl);
    }
    p.drawLine(x0 + pw / 2, 0, x0 + pw / 2, ph);
    p.drawLine(x0, ph / 2, x0 + pw, ph / 2);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(15);
    p.setFont(f);
    // "y" sits beside the top of the vertical axis and "x" under the left end of the horizontal
    // axis.
    p.drawText(QPoint(g.PictureWidth / 2 + 5, 5 + p.fontMetrics().ascent()), QStringLiteral("y"));
    p.drawText(QPoint(x0 + 5, ph / 2 + 5 + p.fontMetrics().ascent()), QStringLiteral("x"));
    std::array<std::int32_t, 4> counts {};
    // The translation puts the replay's origin at the frame's corner. The explicit size makes the
    // replay scale to the print plot, not to the window's plot. The quadrant counts it fills are
    // not used here.
    p.translate(x0, 0);
    ReplayStream(p, 0, counts, QSize(pw, ph));
    return image;
}

TachoPageInput TSitztachometerForm::PageInput()
{
    AcquisitionState& st = St();
    TachoPageInput in;
    // With a square item, plot and picture are the same size and both offsets are 0.
    in.Picture = GenerateBackBufferForPrint(kTachoPictureSide, kTachoPictureSide);
    // The page copies the label texts, so it shows exactly the figures in the window, with units
    // added.
    in.Distances = { tacho.LMDLabel7->text() + QStringLiteral(" m"), tacho.LMDLabel8->text() + QStringLiteral(" m"),
        tacho.LMDLabel9->text() + QStringLiteral(" km") };
    in.Results
        = { tacho.LMDLabel15->text(), tacho.LMDLabel17->text() + QStringLiteral(" mm"), tacho.LMDLabel18->text() };
    // The patient block is filled only when a patient is chosen, the data module exists, and its
    // patient dataset is open with a current row. Otherwise it keeps its default.
    if (st.CurrentPatient >= 1 && Services().Base.Data) {
        Dataset& p = Services().Base.Data->Patienten;
        if (p.active() && !p.isEmpty())
            in.Patient = TachoPagePatient { p.field(QStringLiteral("VORNAME")).toString(),
                p.field(QStringLiteral("NAME")).toString(), p.field(QStringLiteral("NUMMER")).toString() };
    }
    if (Services().PracticeFields)
        in.Practice = Services().PracticeFields();
    if (const PictureList* pictures = Services().Base.Pictures)
        in.BuiltinHeader = pictures->image(kHeaderPicture);
    return in;
}

QString TSitztachometerForm::rkGlassButton1Click()
{
    // The document is written into the acquisition state's TempDir.
    return PrintToPdf(TachoDocument(PageInput()), St().TempDir);
}

} // namespace t6
