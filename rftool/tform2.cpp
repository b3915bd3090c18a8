/*
 * Builds the service tool's window, which owns a RadioSession and forwards button clicks and map
 * mouse events to it. Whenever the session emits stateChanged, it re-renders the buttons,
 * progress, message, title and cursor. The channel map is painted into an off-screen image from
 * the session's map model and copied into the paint box. FormCreate creates that image and
 * FormClose releases it; every drawing method returns early once it is null.
 */
#include "rftool/tform2.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui_tform2.h"

namespace t6::rftool {
namespace {

QColor CellQColor(CellColor color)
{
    switch (color) {
    case CellColor::Lime:
        return QColor(0, 255, 0);
    case CellColor::Yellow:
        return QColor(255, 255, 0);
    case CellColor::Red:
        return QColor(255, 0, 0);
    case CellColor::White:
        break;
    }
    // White is also the result for any value the switch does not return early.
    return QColor(255, 255, 255);
}

}  // namespace

TForm2::TForm2(hid::HidController& hidCtl, int scanParameter, bool timers, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm2>()), hidCtl_(hidCtl), timers_(timers)
{
    // The session exists before FormCreate, which connects to it and starts it.
    session_ = std::make_unique<RadioSession>(hidCtl_, scanParameter);
    FormCreate();
}

// FormClose acts at most once, so destruction after an accepted close does not close the session
// again.
TForm2::~TForm2() { FormClose(); }

void TForm2::FormCreate()
{
    ui_->setupUi(this);
    // Tahoma where installed; otherwise a narrow face keeps the legend inside
    // the window.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    setFont(font);
    QFont labelFont = ui_->LMDSimpleLabel1->font();
    labelFont.setPixelSize(13);
    labelFont.setBold(true);
    ui_->LMDSimpleLabel1->setFont(labelFont);
    setFixedSize(787, 158);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    layoutLegend();

    MapBitmap = QImage(kMapWidth, kMapHeight, QImage::Format_RGB32);

    connect(ui_->GlassButton1, &QPushButton::clicked, this, &TForm2::Button11111Click);
    connect(ui_->GlassButton2, &QPushButton::clicked, this, &TForm2::Name1112Click);
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, &TForm2::rkGlassButton1Click);
    connect(ui_->GlassButton3, &QPushButton::clicked, this, &TForm2::GlassButton3Click);
    connect(ui_->PaintBox1, &ChannelMapBox::paint, this, &TForm2::PaintBox1Paint);
    connect(ui_->PaintBox1, &ChannelMapBox::mouseMoved, this, &TForm2::PaintBox1MouseMove);
    connect(ui_->PaintBox1, &ChannelMapBox::mousePressed, this, &TForm2::PaintBox1MouseDown);

    connect(session_.get(), &RadioSession::stateChanged, this, &TForm2::render);
    // A new scan starts from the map as it stands: untested groups white on
    // the black grid, never a black field.
    connect(session_.get(), &RadioSession::clearChannelMap, this, &TForm2::RedrawChannelMap);
    connect(session_.get(), &RadioSession::drawChannelMap, this, &TForm2::DrawChannelMap);
    connect(session_.get(), &RadioSession::redrawChannelMap, this, &TForm2::RedrawChannelMap);
    // The first draw and render come before start, so the window shows the white map and the
    // no-device state before any device event.
    RedrawChannelMap();
    render();
    session_->start(timers_);
}

void TForm2::layoutLegend()
{
    // Each label 10 px right of its shape, centred on it; the next shape 20 px
    // right of the label.
    QFont legendFont = font();
    legendFont.setPixelSize(13);
    QWidget* shapes[] = {ui_->Shape1, ui_->Shape2, ui_->Shape3, ui_->Shape4, ui_->Shape5};
    QLabel* labels[] = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5};
    int x = 10;
    for (int i = 0; i < 5; ++i) {
        shapes[i]->setGeometry(x, 134, 20, 20);
        labels[i]->setFont(legendFont);
        const QFontMetrics fm(legendFont);
        // The width is the text's advance plus 2 px; for example, 60 px of text gives a 62 px
        // label, and the next shape starts at x + 30 + 62 + 20.
        const int w = fm.horizontalAdvance(labels[i]->text()) + 2;
        const int h = fm.height();
        labels[i]->setGeometry(x + 30, 134 + (20 - h) / 2, w, h);
        x = x + 30 + w + 20;
    }
}

void TForm2::render()
{
    const auto b = session_->buttons();
    ui_->GlassButton1->setEnabled(b.scan);
    ui_->GlassButton2->setEnabled(b.stop);
    ui_->rkGlassButton1->setEnabled(b.join);
    ui_->GlassButton3->setEnabled(b.calibration);
    ui_->VistaProBar1->setValue(session_->progress());
    // Without a radio device every button stays grey: the title and the
    // message line say why, until a device is taken (a device found but not
    // opened keeps its own message).
    const bool noDevice = session_->currentDevice() == nullptr;
    const bool sayNoDevice = noDevice && session_->message() != QString::fromUtf8(kNoAccessMessage);
    ui_->LMDSimpleLabel1->setText(sayNoDevice ? QString::fromUtf8(kNoDeviceLine) : session_->message());
    ui_->LMDSimpleLabel1->setToolTip(noDevice ? QString::fromUtf8(kNoDeviceHint) : QString());
    QString title = windowTitle();
    // The note is stripped first and added again only without a device, so it never appears twice
    // and the title is set only when it changes.
    title.remove(QString::fromUtf8(kNoDeviceTitleNote));
    if (noDevice)
        title += QString::fromUtf8(kNoDeviceTitleNote);
    if (title != windowTitle())
        setWindowTitle(title);
    ui_->PaintBox1->setCursor(session_->handCursor() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TForm2::FormCloseQuery() { return session_->closeAllowed(); }

void TForm2::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // After the image is released, the later draw calls return early.
    session_->close();
    MapBitmap = QImage();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // A refused close is ignored, so the window stays open during a scan or join.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm2::Button11111Click() { session_->Button11111Click(); }
void TForm2::Name1112Click() { session_->Name1112Click(); }
void TForm2::rkGlassButton1Click() { session_->rkGlassButton1Click(); }
void TForm2::GlassButton3Click() { session_->GlassButton3Click(); }

void TForm2::paintCells()
{
    const ChannelMapModel model = session_->mapModel();
    QPainter p(&MapBitmap);
    for (int g = 0; g < kGroupCount; ++g)
        p.fillRect(g * kCellPitch, 0, kCellWidth, kCellHeight, CellQColor(model.cells[std::size_t(g)]));
    if (model.markerGroup >= 0) {
        const int x = model.markerGroup * kCellPitch;
        const QColor blue(0, 0, 255);
        // The marker bar sits below the cell in rows 53..61, the last rows that are copied to the
        // screen.
        p.fillRect(x, kMarkerTop, kCellWidth, kMarkerHeight, blue);
        // Frame and hatching over the cell; the gaps keep the cell's colour.
        p.setPen(blue);
        p.setBrush(QBrush(blue, Qt::DiagCrossPattern));
        // With width 13 and height 52 plus the pen, the frame covers exactly the cell's 14 by 53
        // pixels.
        p.drawRect(x, 0, kCellWidth - 1, kCellHeight - 1);
    }
}

void TForm2::DrawChannelMap()
{
    if (MapBitmap.isNull())
        return;
    paintCells();
    // update only schedules a repaint, and PaintBox1Paint then redraws the map from the current
    // state.
    ui_->PaintBox1->update();
}

void TForm2::RedrawChannelMap()
{
    if (MapBitmap.isNull())
        return;
    // Clearing to black removes an old marker and restores the black gaps between cells.
    MapBitmap.fill(Qt::black);
    DrawChannelMap();
}

void TForm2::PaintBox1Paint(QPainter& painter)
{
    if (MapBitmap.isNull())
        return;
    // Every repaint redraws the bitmap from the current state.
    MapBitmap.fill(Qt::black);
    paintCells();
    painter.drawImage(QPoint(0, 0), MapBitmap, QRect(0, 0, kMapWidth, kCopiedHeight));
}

void TForm2::PaintBox1MouseMove(int x, int) { session_->mouseMove(x); }

void TForm2::PaintBox1MouseDown(int x, int) { session_->mouseDown(x); }

}  // namespace t6::rftool
