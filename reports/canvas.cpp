/*
 * Implements the canvas contract with a QPainter over a QImage, and a recording wrapper around it.
 * ImageCanvas keeps pen, brush, font and clip in its own fields and reapplies them whenever
 * painting begins again, so those fields, not the painter, hold the state that counts. One-pixel
 * lines take a fast path that writes pixels straight into the image when nothing stands in the
 * way. RecordingCanvas logs each drawing call with a snapshot of its state and then forwards the
 * call to an inner ImageCanvas. The factories create either kind and finish it into a picture.
 */
#include "reports/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>

namespace t6 {
namespace {

// A size of zero or less falls back to 8 points, the default of CanvasFont.
QFont ToQFont(const CanvasFont& f)
{
    QFont font(f.family);
    font.setPointSize(f.size > 0 ? f.size : 8);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Corners as given, in either order, as the rectangle they span with the
// right and bottom edge left out.
QRect Span(int x1, int y1, int x2, int y2)
{
    // Example: Span(5, 5, 2, 2) is the rectangle from (2, 2) to (4, 4), three pixels wide and
    // high; equal corners give an empty rectangle.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

// Without white: the picture's white pixels become transparent.
QImage WhiteToTransparent(const QImage& picture)
{
    // Converted to non-premultiplied ARGB32 so that the alpha bits can be masked off; a pixel
    // whose red, green and blue are all full is set to fully transparent, whatever its alpha.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
                line[x] = 0;
    }
    return img;
}

} // namespace

// ---- ImageCanvas ------------------------------------------------------------

ImageCanvas::ImageCanvas(int width, int height)
    : image_(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied)
{
    // Sizes below one are raised to one, so the painter has a non-null device to begin on.
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>();
    BeginPainting();
}

ImageCanvas::ImageCanvas(const QImage& picture)
    : image_(picture.isNull() ? QImage(1, 1, QImage::Format_ARGB32_Premultiplied)
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    // A null picture gives a single white pixel instead.
    if (picture.isNull())
        image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>();
    BeginPainting();
}

void ImageCanvas::BeginPainting()
{
    // begin() starts the painter with default state, so pen, brush, font and clip are set again
    // from the fields. This runs at construction and after every Image() call.
    painter_->begin(&image_);
    // Antialiasing stays off so that lines and edges set whole pixels in the pen's colour.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    ApplyPen();
    ApplyBrush();
    ApplyFont();
    if (clip_.isValid())
        painter_->setClipRect(clip_);
    UpdatePixelArea();
}

// The area that one-pixel lines may set directly: the painter's clip (none,
// or clip_ as given when it is a proper rectangle) within the picture.
void ImageCanvas::UpdatePixelArea()
{
    // Clipping on while clip_ is not valid means the clip is not one known rectangle, so LineTo's
    // direct pixel path is refused.
    pixelAreaKnown_ = !painter_->hasClipping() || clip_.isValid();
    pixelArea_ = painter_->hasClipping() ? image_.rect().intersected(clip_) : image_.rect();
}

ImageCanvas::~ImageCanvas() = default;

const QImage& ImageCanvas::Image()
{
    // Finish what the painter holds back.
    if (painter_ && painter_->isActive()) {
        // end() completes the drawing into image_; painting then begins again with the same
        // settings, so the canvas stays usable.
        painter_->end();
        BeginPainting();
    }
    return image_;
}

int ImageCanvas::Width() const
{
    return image_.width();
}
int ImageCanvas::Height() const
{
    return image_.height();
}

void ImageCanvas::ApplyPen()
{
    if (penStyle_ == PenStyle::Clear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen pen(penColor_);
    // Width 0 is Qt's cosmetic pen, one pixel wide; widths 0 and 1 are both drawn that way.
    pen.setWidth(penWidth_ <= 1 ? 0 : penWidth_);
    // A dotted pen draws one unit and leaves out the next.
    if (penStyle_ == PenStyle::Dot)
        pen.setDashPattern({ 1.0, 1.0 });
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
}

void ImageCanvas::ApplyBrush()
{
    painter_->setBrush(brushStyle_ == BrushStyle::Solid ? QBrush(brushColor_) : QBrush(Qt::NoBrush));
}

void ImageCanvas::ApplyFont()
{
    painter_->setFont(ToQFont(font_));
}

void ImageCanvas::SetPen(const QColor& color, int width, PenStyle style)
{
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = style;
    ApplyPen();
}

void ImageCanvas::SetBrush(const QColor& color, BrushStyle style)
{
    brushColor_ = color;
    brushStyle_ = style;
    ApplyBrush();
}

void ImageCanvas::SetFont(const CanvasFont& font)
{
    font_ = font;
    ApplyFont();
}

int ImageCanvas::TextWidth(const QString& text) const
{
    // Metrics are taken with the image as paint device, so they follow its resolution rather than
    // the screen's.
    return QFontMetrics(ToQFont(font_), &image_).horizontalAdvance(text);
}

int ImageCanvas::TextHeight(const QString& text) const
{
    // The font's line height, the same for every text.
    return QFontMetrics(ToQFont(font_), &image_).height();
}

void ImageCanvas::TextOut(int x, int y, const QString& text)
{
    const QRect cell(x, y, TextWidth(text), TextHeight(text));
    if (brushStyle_ == BrushStyle::Solid)
        painter_->fillRect(cell, brushColor_);
    painter_->save();
    painter_->setPen(font_.color);
    // drawText takes the baseline, so the ascent is added to put the cell's top at y.
    painter_->drawText(QPoint(x, y + QFontMetrics(ToQFont(font_), &image_).ascent()), text);
    painter_->restore();
    // The current position moves to the right end of the text's cell.
    pos_ = QPoint(x + cell.width(), y);
}

void ImageCanvas::TextOutRotated90(int x, int y, const QString& text)
{
    painter_->save();
    painter_->translate(x, y);
    // After turning by -90 degrees, the cell drawn at the origin reads upwards and covers x..x+h
    // and y-w..y on the canvas.
    painter_->rotate(-90);
    if (brushStyle_ == BrushStyle::Solid)
        painter_->fillRect(QRect(0, 0, TextWidth(text), TextHeight(text)), brushColor_);
    painter_->setPen(font_.color);
    painter_->drawText(QPoint(0, QFontMetrics(ToQFont(font_), &image_).ascent()), text);
    painter_->restore();
}

void ImageCanvas::MoveTo(int x, int y)
{
    pos_ = QPoint(x, y);
}

// Walks the pixels of a one-pixel line from pos_ up to, not including,
// (x, y) (a dotted pen takes every second one) and either collects them in
// points or, without points, sets those inside pixelArea_ to the pen's
// colour, as the painter would with an opaque colour and no transform.
void ImageCanvas::StepPixels(int x, int y, QPolygon* points)
{
    // Bresenham's algorithm with err = dx + dy. Example from (0, 0) to (3, 1): dx = 3, dy = -1,
    // err = 2. The steps set (0, 0), (1, 0) and (2, 1), then stop on reaching (3, 1), which is
    // left out.
    int x0 = pos_.x(), y0 = pos_.y();
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    bool on = true;
    const bool dotted = penStyle_ == PenStyle::Dot;
    // bits() is taken only for direct writes; collecting points leaves the image untouched.
    uchar* bits = points ? nullptr : image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    // The image is premultiplied, so the colour is converted to that form before it is stored.
    const QRgb colour = qPremultiply(penColor_.rgba64()).toArgb32();
    while (x0 != x || y0 != y) {
        if (!dotted || on) {
            if (points)
                *points << QPoint(x0, y0);
            else if (pixelArea_.contains(x0, y0))
                reinterpret_cast<QRgb*>(bits + y0 * stride)[x0] = colour;
        }
        // Toggled every step, so a dotted pen sets the first, third, fifth pixel and so on.
        on = !on;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void ImageCanvas::LineTo(int x, int y)
{
    const QPoint end(x, y);
    if (penStyle_ != PenStyle::Clear && end != pos_) {
        // The direct path below needs four conditions to match what the painter would draw. The
        // pixel area must be known for the clip, and the colour must be opaque so no blending is
        // needed. The image must be unshared, so that bits() does not copy it away from the
        // painter. There must be no transform moving the points.
        if (penWidth_ <= 1) {
            // One pixel wide: every pixel from the start up to, not
            // including, the end (a dotted pen sets every second one). The
            // charts draw a hundred thousand such short pieces: with an
            // opaque colour on the plain picture (no transform, its own
            // memory) the pixels are set here, as the painter would set
            // them, without the painter's work per piece.
            if (pixelAreaKnown_ && penColor_.alpha() == 255 && image_.isDetached()
                && painter_->transform().isIdentity()) {
                StepPixels(x, y, nullptr);
            } else {
                // Otherwise the same pixels are collected and handed to the painter as points with
                // a cosmetic pen, which honours any clip, blending or transform.
                QPolygon pixels;
                StepPixels(x, y, &pixels);
                painter_->save();
                painter_->setPen(QPen(penColor_, 0));
                painter_->drawPoints(pixels);
                painter_->restore();
            }
        } else {
            // Wider pens are drawn by the painter with the flat caps and mitre joins set in
            // ApplyPen.
            painter_->drawLine(pos_, end);
        }
    }
    // The position moves even when nothing is drawn, as with a clear pen.
    pos_ = end;
}

void ImageCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    const QRect r = Span(x1, y1, x2, y2);
    // Corners that share an x or a y draw nothing at all.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (brushStyle_ == BrushStyle::Solid)
        painter_->fillRect(r, brushColor_);
    if (penStyle_ != PenStyle::Clear) {
        painter_->save();
        painter_->setBrush(Qt::NoBrush);
        // A one-pixel outline covers r.width() columns: Qt's rectangle of
        // width w covers w + 1.
        painter_->drawRect(QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)));
        painter_->restore();
    }
}

void ImageCanvas::FillRect(const QRect& r)
{
    if (brushStyle_ == BrushStyle::Solid)
        painter_->fillRect(r, brushColor_);
}

void ImageCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const QRect r = Span(x1, y1, x2, y2);
    // Shrunk by one for the same reason as the outline in Rectangle, so the ellipse stays within
    // the span.
    painter_->drawEllipse(QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)));
}

void ImageCanvas::PolyBezier(const std::array<QPoint, 4>& p)
{
    // Flattened into short lines; the last point is drawn as well.
    const QPointF a(p[0]), b(p[1]), c(p[2]), d(p[3]);
    const double length = QLineF(a, b).length() + QLineF(b, c).length() + QLineF(c, d).length();
    // About one line per four pixels of the control polygon; for example, legs of 20, 10 and 10
    // pixels give 40 / 4 = 10 lines.
    const int steps = std::max(1, int(length / 4));
    MoveTo(p[0].x(), p[0].y());
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const QPointF q = u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
        LineTo(int(std::lround(q.x())), int(std::lround(q.y())));
    }
    // LineTo leaves out each end pixel, so p[3] itself is set here.
    if (penStyle_ != PenStyle::Clear) {
        painter_->save();
        painter_->setPen(QPen(penColor_, 0));
        painter_->drawPoint(p[3]);
        painter_->restore();
    }
    pos_ = p[3];
}

void ImageCanvas::Draw(int x, int y, const QImage& picture)
{
    if (!picture.isNull())
        painter_->drawImage(QPoint(x, y), picture);
}

void ImageCanvas::StretchDraw(const QRect& r, const QImage& picture)
{
    if (!picture.isNull() && r.width() > 0 && r.height() > 0)
        painter_->drawImage(r, picture);
}

void ImageCanvas::DrawTransparent(const QRect& r, const QImage& picture)
{
    if (!picture.isNull() && r.width() > 0 && r.height() > 0) {
        // Scaled to r first, so that WhiteToTransparent works on the pixels as they will be drawn.
        const QImage scaled = picture.size() == r.size() ? picture : picture.scaled(r.size());
        painter_->drawImage(r.topLeft(), WhiteToTransparent(scaled));
    }
}

void ImageCanvas::SetClipRect(const QRect& r)
{
    // The time charts set the same two rectangles for every sample.
    if (r == clip_ && clip_.isValid() && painter_->hasClipping())
        return;
    // A repeated equal valid rectangle has already returned above, sparing the painter call and
    // UpdatePixelArea.
    clip_ = r;
    painter_->setClipRect(r);
    UpdatePixelArea();
}

void ImageCanvas::ClearClip()
{
    // An empty clip_ also tells BeginPainting that no clip is to be restored.
    clip_ = QRect();
    painter_->setClipping(false);
    UpdatePixelArea();
}

// ---- RecordingCanvas --------------------------------------------------------

RecordingCanvas::RecordingCanvas(int width, int height)
    : inner_(width, height)
{
}
RecordingCanvas::RecordingCanvas(const QImage& picture)
    : inner_(picture)
{
}

std::vector<QString> RecordingCanvas::Texts() const
{
    std::vector<QString> out;
    for (const CanvasOp& op : ops_)
        if (op.kind == CanvasOp::Text || op.kind == CanvasOp::TextRotated)
            out.push_back(op.text);
    return out;
}

// Snapshots the state each call was made with; the font comes from the inner canvas, since SetFont
// is only forwarded.
CanvasOp RecordingCanvas::Op(CanvasOp::Kind kind) const
{
    CanvasOp op {};
    op.kind = kind;
    op.pen = pen_;
    op.brush = brush_;
    op.penStyle = penStyle_;
    op.brushStyle = brushStyle_;
    op.font = inner_.Font();
    return op;
}

void RecordingCanvas::SetPen(const QColor& color, int width, PenStyle style)
{
    pen_ = color;
    penStyle_ = style;
    inner_.SetPen(color, width, style);
}

void RecordingCanvas::SetBrush(const QColor& color, BrushStyle style)
{
    brush_ = color;
    brushStyle_ = style;
    inner_.SetBrush(color, style);
}

void RecordingCanvas::TextOut(int x, int y, const QString& text)
{
    CanvasOp op = Op(CanvasOp::Text);
    op.text = text;
    // Logged before drawing; the cell is measured with the current font, as ImageCanvas::TextOut
    // fills it.
    op.rect = QRect(x, y, TextWidth(text), TextHeight(text));
    ops_.push_back(op);
    inner_.TextOut(x, y, text);
}

void RecordingCanvas::TextOutRotated90(int x, int y, const QString& text)
{
    CanvasOp op = Op(CanvasOp::TextRotated);
    op.text = text;
    // The turned text's cell on the canvas: x..x+h across and y-w..y upwards, as the Canvas
    // contract describes.
    op.rect = QRect(x, y - TextWidth(text), TextHeight(text), TextWidth(text));
    ops_.push_back(op);
    inner_.TextOutRotated90(x, y, text);
}

void RecordingCanvas::MoveTo(int x, int y)
{
    pos_ = QPoint(x, y);
    inner_.MoveTo(x, y);
}

void RecordingCanvas::LineTo(int x, int y)
{
    CanvasOp op = Op(CanvasOp::Line);
    op.from = pos_;
    op.to = QPoint(x, y);
    ops_.push_back(op);
    pos_ = op.to;
    inner_.LineTo(x, y);
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    CanvasOp op = Op(CanvasOp::Rect);
    // The corners are kept as given, not normalised by Span, so the log shows the caller's values.
    op.rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
    ops_.push_back(op);
    inner_.Rectangle(x1, y1, x2, y2);
}

void RecordingCanvas::FillRect(const QRect& r)
{
    CanvasOp op = Op(CanvasOp::Fill);
    op.rect = r;
    ops_.push_back(op);
    inner_.FillRect(r);
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    CanvasOp op = Op(CanvasOp::Ellipse);
    op.rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
    ops_.push_back(op);
    inner_.Ellipse(x1, y1, x2, y2);
}

void RecordingCanvas::PolyBezier(const std::array<QPoint, 4>& p)
{
    CanvasOp op = Op(CanvasOp::Bezier);
    op.points = p;
    ops_.push_back(op);
    pos_ = p[3];
    inner_.PolyBezier(p);
}

void RecordingCanvas::Draw(int x, int y, const QImage& picture)
{
    CanvasOp op = Op(CanvasOp::Picture);
    // A null picture is still logged, with an empty size, though the inner canvas draws nothing.
    op.rect = QRect(QPoint(x, y), picture.size());
    ops_.push_back(op);
    inner_.Draw(x, y, picture);
}

void RecordingCanvas::StretchDraw(const QRect& r, const QImage& picture)
{
    CanvasOp op = Op(CanvasOp::Stretch);
    op.rect = r;
    ops_.push_back(op);
    inner_.StretchDraw(r, picture);
}

void RecordingCanvas::DrawTransparent(const QRect& r, const QImage& picture)
{
    CanvasOp op = Op(CanvasOp::Transparent);
    op.rect = r;
    ops_.push_back(op);
    inner_.DrawTransparent(r, picture);
}

void RecordingCanvas::SetClipRect(const QRect& r)
{
    CanvasOp op = Op(CanvasOp::Clip);
    op.rect = r;
    ops_.push_back(op);
    inner_.SetClipRect(r);
}

void RecordingCanvas::ClearClip()
{
    ops_.push_back(Op(CanvasOp::Unclip));
    inner_.ClearClip();
}

// ---- Factories ----------------------------------------------------------------

std::unique_ptr<Canvas> ImageCanvasFactory::Create(const QImage& picture)
{
    return std::make_unique<ImageCanvas>(picture);
}

QImage ImageCanvasFactory::Finish(Canvas& canvas)
{
    // The canvas must have been made by this factory; the cast is not checked.
    return static_cast<ImageCanvas&>(canvas).Image();
}

std::unique_ptr<Canvas> RecordingCanvasFactory::Create(const QImage& picture)
{
    return std::make_unique<RecordingCanvas>(picture);
}

QImage RecordingCanvasFactory::Finish(Canvas& canvas)
{
    auto& rec = static_cast<RecordingCanvas&>(canvas);
    // The log is copied as it stands at Finish, so calls made after that are not in this entry.
    logs.push_back(rec.Ops());
    return rec.Image();
}

void InstallFontSubstitutes()
{
    // Qt uses a substitute only when the named family is not installed, so reports keep close text
    // widths on systems without Arial or Tahoma.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
}

} // namespace t6
