/*
 * The progress window draws the picker's current list as a chart and a legend. It renders both
 * into off-screen images and paints them through an event filter on the two paint boxes. The
 * legend box also takes clicks and mouse moves that switch series on and off and highlight them.
 * On show, and from the link label, the picker runs modally; if its selection is still not valid
 * afterwards, a close is queued rather than done inside the handler. "Drucken" builds the progress
 * page from the same list and a hover-free copy of the legend and writes it as a PDF.
 */
#include "evaluation/tentwicklung_form.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "reports/print_to_pdf.h"
#include "ui_tentwicklung_form.h"

namespace t6 {

namespace {

// Vorname and Name of the current patient row; empty without one.
std::pair<QString, QString> PatientNames(TDM1& dm)
{
    // A database error while reading the fields, or an inactive or empty dataset, gives an empty
    // pair, so the title shows blanks instead of failing.
    try {
        Dataset& p = dm.Patienten;
        if (p.active() && !p.isEmpty())
            return { p.field(QStringLiteral("VORNAME")).toString(), p.field(QStringLiteral("NAME")).toString() };
    } catch (const fb::DatabaseError&) {
        // No name.
    }
    return {};
}

// Replaces the first two "%s" in order: "Messungen von %s %s" with A and B gives "Messungen von A
// B". Each search starts again at the front of the text, and a missing placeholder stops the loop.
QString FillTwo(QString text, const QString& a, const QString& b)
{
    for (const QString& v : { a, b }) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

} // namespace

// The picker is held by reference and is read on every paint, so it must outlive this window.
TEntwicklung_Form::TEntwicklung_Form(ProgressServices services, TEntwicklung_Auswahl_Form& picker, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TEntwicklung_Form>())
    , svc_(std::move(services))
    , picker_(picker)
{
    ui_->setupUi(this);
    InstallFontSubstitutes();
    setSizeGripEnabled(true);
    QFont title = ui_->LMDLabel7->font();
    title.setPointSize(14);
    title.setBold(true);
    ui_->LMDLabel7->setFont(title);
    ui_->LMDLabel17->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    ui_->LMDLabel17->setCursor(Qt::PointingHandCursor);
    // Label 17 has no click signal; the filter turns Enter, Leave and release into link colours
    // and a click.
    ui_->LMDLabel17->installEventFilter(this);
    ui_->PaintBox1->installEventFilter(this);
    ui_->PaintBox2->installEventFilter(this);
    // Mouse tracking makes MouseMove arrive without a pressed button, which the legend's hover
    // highlight needs.
    ui_->PaintBox2->setMouseTracking(true);
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
}

TEntwicklung_Form::~TEntwicklung_Form() = default;

std::int32_t TEntwicklung_Form::Type() const
{
    // State must be set, as it is read on every draw without a check.
    return svc_.State->ProgressType;
}

void TEntwicklung_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TEntwicklung_Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets texts that code set, so the summary and the title with the
        // patient's name are set again afterwards.
        ui_->retranslateUi(this);
        updateLabel10();
        const auto names = PatientNames(*svc_.Data);
        ui_->LMDLabel7->setText(FillTwo(Str("Messungen von %s %s"), names.first, names.second));
    }
    QDialog::changeEvent(event);
}

void TEntwicklung_Form::FormShow()
{
    // Every show starts with all series visible, whatever was switched off last time.
    legend_.ShowAll();
    // exec blocks until the picker closes, so the title and summary below already reflect the new
    // selection.
    if (!picker_.List().SelectionValid())
        picker_.exec();
    updateLabel10();
    const auto names = PatientNames(*svc_.Data);
    ui_->LMDLabel7->setText(FillTwo(Str("Messungen von %s %s"), names.first, names.second));
    if (!picker_.List().SelectionValid())
        RequestClose();
    ui_->PaintBox1->update();
    ui_->PaintBox2->update();
}

void TEntwicklung_Form::updateLabel10()
{
    ui_->LMDLabel10->setText(ProgressSummary(picker_.List()));
}

// Always reopens the picker; the chart, legend and summary are refreshed from whatever list it
// leaves.
void TEntwicklung_Form::LMDLabel17Click()
{
    picker_.exec();
    ui_->PaintBox1->update();
    ui_->PaintBox2->update();
    updateLabel10();
    if (!picker_.List().SelectionValid())
        RequestClose();
}

// The flag allows at most one queued close. The queued check runs again later, so a selection that
// became valid in between keeps the window open.
void TEntwicklung_Form::RequestClose()
{
    // Closing from inside a paint or a show would pull the window away
    // under its own handler: the close waits for the event loop.
    if (closePending_)
        return;
    closePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            closePending_ = false;
            if (isVisible() && !picker_.List().SelectionValid())
                reject();
        },
        Qt::QueuedConnection);
}

void TEntwicklung_Form::DrawChart(Canvas& c)
{
    // A false result from PaintGrafik, during a paint, only queues the close.
    if (!PaintGrafik(c, c.Width(), 1, c.Height(), picker_.List().Entries, Type(), legend_))
        RequestClose();
}

void TEntwicklung_Form::DrawLegend(Canvas& c)
{
    // Whether the pain series appears in the legend is recomputed from the entries on every draw.
    legend_.PainPresent = AnyPain(picker_.List().Entries);
    PaintGrafik2(c, c.Width(), 1, c.Height(), Type(), legend_);
    // Boxes under the mouse are drawn highlighted.
    for (const auto& e : legend_.Entries)
        if (e.Hover)
            DrawSwitchBox(c, e.Box, e.Colour, e.Visible, true, 1);
    if (legend_.CoordinationHover)
        DrawSwitchBox(c, legend_.CoordinationBox, kCoordinationColour, legend_.CoordinationVisible, true, 1);
}

QImage TEntwicklung_Form::RenderChart()
{
    const QSize size = ui_->PaintBox1->size();
    // At least 2×2 pixels, so a collapsed box still gives a canvas to draw on.
    ImageCanvas canvas(std::max(size.width(), 2), std::max(size.height(), 2));
    DrawChart(canvas);
    return canvas.Image();
}

QImage TEntwicklung_Form::RenderLegend()
{
    const QSize size = ui_->PaintBox2->size();
    ImageCanvas canvas(std::max(size.width(), 2), std::max(size.height(), 2));
    DrawLegend(canvas);
    return canvas.Image();
}

void TEntwicklung_Form::PaintBox2MouseDown(QPoint at)
{
    const LegendSwitch hit = LegendHit(legend_, at, Type());
    if (hit == LegendSwitch::None)
        return;
    ToggleSeries(legend_, hit);
    ui_->PaintBox1->update();
    ui_->PaintBox2->update();
}

void TEntwicklung_Form::PaintBox2MouseMove(QPoint at)
{
    const LegendSwitch hit = LegendHit(legend_, at, Type());
    bool changed = false;
    // Records whether any hover flag actually changed, so that the cursor change and the repaint
    // happen only on a change, not on every move.
    const auto set = [&changed](bool& flag, bool value) {
        changed = changed || flag != value;
        flag = value;
    };
    set(legend_.Entries[0].Hover, hit == LegendSwitch::Entry0);
    set(legend_.Entries[1].Hover, hit == LegendSwitch::Entry1);
    set(legend_.Entries[2].Hover, hit == LegendSwitch::Pain);
    set(legend_.CoordinationHover, hit == LegendSwitch::Coordination);
    if (!changed)
        return;
    ui_->PaintBox2->setCursor(hit == LegendSwitch::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
    ui_->PaintBox2->update();
}

ReportDocument TEntwicklung_Form::PageDocument(CanvasFactory& canvases)
{
    AcquisitionState& st = *svc_.State;
    // Without a picture list the built-in header is a null image, and ResolveHeader decides from
    // the other inputs.
    const QImage builtin = svc_.Pictures ? svc_.Pictures->image(pic::ReportHeader) : QImage();
    QString message;
    const HeaderContent header
        = ResolveHeader(st.CustomerHeaderData, st.ProgramSettings.Kundenlogo, builtin, logo_, &message);
    // A header problem is reported, but the page is still built.
    if (!message.isEmpty())
        ShowError(message);
    ProgressPageInput in;
    const auto names = PatientNames(*svc_.Data);
    in.PatientName = PatientNameLine { names.first, names.second, {}, {} };
    in.Entries = &picker_.List().Entries;
    in.ProgressType = Type();
    // The page gets a copy of the legend with every hover cleared, so a highlighted switch never
    // shows in print.
    in.Legend = legend_;
    for (auto& e : in.Legend.Entries)
        e.Hover = false;
    in.Legend.CoordinationHover = false;
    return ProgressDocument(header, in, canvases);
}

void TEntwicklung_Form::rkGlassButton1Click()
{
    ImageCanvasFactory canvases;
    lastPrint_ = PrintToPdf(PageDocument(canvases), svc_.State->TempDir);
    ui_->PaintBox1->update();
    ui_->PaintBox2->update();
}

// Returning true swallows the event. The label passes everything but the release on, and the paint
// boxes keep their paint events, so the default painting never runs over the images.
bool TEntwicklung_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->LMDLabel17) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            ui_->LMDLabel17->setStyleSheet(
                QStringLiteral("color: %1; text-decoration: underline;")
                    .arg(event->type() == QEvent::Enter ? QStringLiteral("red") : QStringLiteral("blue")));
        if (event->type() == QEvent::MouseButtonRelease) {
            LMDLabel17Click();
            return true;
        }
        return false;
    }
    if (watched == ui_->PaintBox1 && event->type() == QEvent::Paint) {
        const QImage image = RenderChart();
        QPainter p(ui_->PaintBox1);
        p.drawImage(0, 0, image);
        return true;
    }
    if (watched == ui_->PaintBox2) {
        switch (event->type()) {
        case QEvent::Paint: {
            const QImage image = RenderLegend();
            QPainter p(ui_->PaintBox2);
            p.drawImage(0, 0, image);
            return true;
        }
        case QEvent::MouseButtonPress:
            PaintBox2MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            PaintBox2MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace t6
