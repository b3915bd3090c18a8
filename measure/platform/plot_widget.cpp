/*
 * PlotCanvas keeps one QImage per plot. Redraw stores the frame and derives geometry_ from it. It
 * then paints the frame or a preview background, replays a comparison and then the recorded slot,
 * and writes the quadrant shares. LiveSample and MovePen continue from the trace_ and geometry_
 * left by that Redraw, so a Redraw has to come first. All sample drawing goes through PainterSink,
 * which collects the TraceSink steps for each line index and paints them in Flush. PlotWidget and
 * PreviewWidget only copy finished pictures, and BuildPreview renders a small canvas into a
 * preview picture.
 */
#include "measure/platform/plot_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/common/rounding.h"
#include "platform/common/numbers.h"

namespace t6 {
namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kButtonShadow(0xA0, 0xA0, 0xA0);

// Turns the drawing steps into pixels. Lines and curves are collected per
// target or strip and drawn together in Flush, each strip clipped to its half.
class PainterSink : public TraceSink {
public:
    // image: the painter's device, for the pixels set directly (nullptr: draw everything).
    PainterSink(QPainter& p, int w, int h, QImage* image = nullptr) : p_(p), image_(image)
    {
        // The pen colour is read once here; the pixels set directly in Plot use it even if the pen
        // changes later. clips_[0] stays empty, and Flush draws index 0 unclipped.
        rgb_ = p.pen().color().rgb();
        const StripLayout l = StripLayoutFor(w, h);
        clips_[1] = l.UpperClip;
        clips_[2] = l.LowerClip;
    }
    // The sink is declared after its painter in each scope, so it is destroyed first and this
    // Flush still paints on an active painter.
    ~PainterSink() override { Flush(); }
    // Draws nothing, only widens the changed area.
    void MoveTo(TraceLine, QPoint p) override { Add(p); }
    void Line(TraceLine line, QPoint from, QPoint to) override
    {
        // Consecutive lines are collected as one run of points.
        std::vector<QPolygon>& polys = lines_[Index(line)];
        // A run continues only when the new line starts where it ends. Line(a,b) followed by
        // Line(b,c) gives one run a,b,c, while a following Line(d,e) with d ≠ c starts a new run.
        // Extend always leaves `to` as the last point, so this check stays valid.
        if (polys.empty() || polys.back().isEmpty() || polys.back().constLast() != from)
            polys.push_back(QPolygon{from});
        Extend(polys.back(), to);
        Add(from);
        Add(to);
    }
    void Bezier(TraceLine line, const std::array<QPoint, 4>& pts) override
    {
        QPainterPath& path = paths_[Index(line)];
        path.moveTo(pts[0]);
        path.cubicTo(pts[1], pts[2], pts[3]);
        for (const QPoint& q : pts)
            Add(q);
    }
    void Flush()
    {
        for (std::size_t i = 0; i < 3; ++i) {
            if (lines_[i].empty() && paths_[i].isEmpty())
                continue;
            if (i == 0)
                p_.setClipping(false);
            else
                p_.setClipRect(clips_[i]);
            // Drawn as separate lines, as the live drawing draws them. A
            // line between neighbouring pixels covers just its two end
            // points: those are set directly, which is the bulk at 800 Hz.
            segments_.clear();
            // The area for direct pixel writes is the whole image for index 0, and for each strip
            // its clip cut to the image. Without an image it is empty, but Plot is then never
            // reached because of the image_ check.
            const QRect clip = i == 0 ? QRect(0, 0, image_ ? image_->width() : 0, image_ ? image_->height() : 0)
                                      : clips_[i].intersected(QRect(0, 0, image_ ? image_->width() : 0,
                                                                    image_ ? image_->height() : 0));
            for (const QPolygon& poly : lines_[i]) {
                for (int k = 1; k < poly.size(); ++k) {
                    const QPoint a = poly.at(k - 1);
                    const QPoint b = poly.at(k);
                    // A step of at most one pixel in x and y sets its end pixels directly instead
                    // of drawing. The start pixel is set only for the run's first segment, since
                    // later segments begin where the previous one ended.
                    if (image_ && std::abs(b.x() - a.x()) <= 1 && std::abs(b.y() - a.y()) <= 1) {
                        if (k == 1)
                            Plot(a, clip);
                        Plot(b, clip);
                    } else {
                        segments_.push_back(QLine(a, b));
                    }
                }
            }
            if (!segments_.empty())
                p_.drawLines(segments_.data(), static_cast<int>(segments_.size()));
            if (!paths_[i].isEmpty())
                p_.drawPath(paths_[i]);
            // Emptied so the destructor's Flush after an explicit Flush draws nothing twice.
            lines_[i].clear();
            paths_[i] = QPainterPath();
        }
        // Leaves the painter unclipped for whatever else is drawn with it.
        p_.setClipping(false);
    }
    // A 2 px margin around every point touched.
    QRect Dirty() const { return dirty_.adjusted(-2, -2, 2, 2); }

private:
    static std::size_t Index(TraceLine line) { return static_cast<std::size_t>(line); }
    void Plot(QPoint q, const QRect& clip)
    {
        // Points outside the clip are dropped, keeping each write inside the image and inside its
        // strip.
        if (clip.contains(q))
            reinterpret_cast<QRgb*>(image_->scanLine(q.y()))[q.x()] = rgb_;
    }
    // Appends a point, leaving out what draws no new pixel: a repeated point,
    // and the middle of three points on one vertical or horizontal run (the
    // thin pen then covers the same pixels). At 800 Hz most samples of the
    // strips fall into a column already drawn.
    static void Extend(QPolygon& poly, QPoint to)
    {
        const int n = poly.size();
        const QPoint last = poly.at(n - 1);
        if (to == last)
            return;
        if (n >= 2) {
            const QPoint prev = poly.at(n - 2);
            // Example: (5,10),(5,12) followed by (5,15) becomes (5,10),(5,15). A turn back such as
            // (5,11) breaks the monotone order and is appended.
            const bool vertical = prev.x() == last.x() && last.x() == to.x()
                && ((prev.y() <= last.y() && last.y() <= to.y()) || (prev.y() >= last.y() && last.y() >= to.y()));
            const bool horizontal = prev.y() == last.y() && last.y() == to.y()
                && ((prev.x() <= last.x() && last.x() <= to.x()) || (prev.x() >= last.x() && last.x() >= to.x()));
            if (vertical || horizontal) {
                poly[n - 1] = to;
                return;
            }
        }
        poly.append(to);
    }
    void Add(QPoint p)
    {
        // The first point starts a 1 × 1 rect; later points widen it.
        if (dirty_.isNull())
            dirty_ = QRect(p, QSize(1, 1));
        else
            dirty_ = dirty_.united(QRect(p, QSize(1, 1)));
    }

    QPainter& p_;
    QImage* image_ = nullptr;
    QRgb rgb_ = 0;
    std::array<QRect, 3> clips_{};
    std::array<std::vector<QPolygon>, 3> lines_;
    std::vector<QLine> segments_;
    std::array<QPainterPath, 3> paths_;
    QRect dirty_;
};

QPen SamplePen() { return QPen(Qt::blue, 1); }

void WriteShares(QPainter& p, int w, int h, const std::array<std::int32_t, 4>& counts)
{
    const TargetLayout l = TargetLayoutFor(w, h);
    // The silver fill wipes the previous figures before the new shares are written, each centred
    // in a 40 × 40 box on its corner centre.
    for (const QRect& r : l.CornerSquares)
        p.fillRect(r, kSilver);
    const std::array<int, 4> shares = QuadrantShares(counts);
    QFont f = p.font();
    f.setPointSize(11);
    p.setFont(f);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < 4; ++i) {
        const QPoint c = l.CornerCentres[i];
        p.drawText(QRect(c.x() - 20, c.y() - 20, 40, 40), Qt::AlignCenter, QStringLiteral("%1%").arg(shares[i]));
    }
}

}  // namespace

void PlotCanvas::Resize(int width, int height)
{
    // At least 2 × 2 keeps W and H at 1 or more. An unchanged size keeps the picture, while a new
    // size starts white and needs a redraw.
    width = std::max(width, 2);
    height = std::max(height, 2);
    if (image_.width() == width && image_.height() == height)
        return;
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void PlotCanvas::DrawTargetFrame()
{
    const int w = W(), h = H();
    QPainter p(&image_);
    QFont f = p.font();
    f.setPointSize(9);
    p.setFont(f);
    const TargetLayout l = TargetLayoutFor(w, h);
    if (frame_.QuadrantShares) {
        p.setPen(QPen(kSilver, 3));
        p.setBrush(kSilver);
        for (const QRect& r : l.CornerSquares)
            p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        // One small angle of two 6 px arms per corner; each corner mirrors the first through w and
        // h.
        const std::array<std::array<QPoint, 3>, 4> marks{{
            {QPoint(43, 37), QPoint(43, 43), QPoint(37, 43)},
            {QPoint(w - 43, 37), QPoint(w - 43, 43), QPoint(w - 37, 43)},
            {QPoint(w - 43, h - 37), QPoint(w - 43, h - 43), QPoint(w - 37, h - 43)},
            {QPoint(43, h - 37), QPoint(43, h - 43), QPoint(37, h - 43)},
        }};
        for (const auto& m : marks)
            p.drawPolyline(m.data(), 3);
    }
    p.setPen(QPen(kButtonShadow, 1));
    // The image is w + 1 by h + 1, so this border covers its last row and column.
    p.drawRect(0, 0, w, h);
    if (!frame_.Background.isNull())
        p.drawImage(l.Background, frame_.Background);
    if (!frame_.Overlay.isNull() && !frame_.OverlayRect.isEmpty())
        p.drawImage(frame_.OverlayRect, frame_.Overlay);
    p.drawLine(w / 2, 0, w / 2, h);
    p.drawLine(0, h / 2, w, h / 2);
    // The centre word is drawn over the background and axes but under the axis labels.
    if (!frame_.CentreWord.isEmpty()) {
        QFont big = f;
        big.setPointSize(frame_.CentreWordPointSize);
        p.setFont(big);
        p.drawText(QRect(0, 0, w + 1, h + 1), Qt::AlignCenter, frame_.CentreWord);
    }
    p.setPen(Qt::black);
    f.setPointSize(frame_.LabelPointSize);
    p.setFont(f);
    p.drawText(QPoint(w / 2 + 5, 5 + p.fontMetrics().ascent()), frame_.YLabel);
    p.drawText(QPoint(5, h / 2 + 5 + p.fontMetrics().ascent()), frame_.XLabel);
}

void PlotCanvas::DrawStripFrame()
{
    const int w = W(), h = H();
    // Ticks mark the whole seconds 1..d-1, e.g. d = 5 gives four ticks per band and d = 1 gives
    // none.
    const int d = std::max(frame_.DurationSec, 1);
    QPainter p(&image_);
    QFont f = p.font();
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(QPen(kButtonShadow, 1));
    p.drawRect(0, 0, w, h);
    const StripLayout l = StripLayoutFor(w, h);
    if (!frame_.Background.isNull()) {
        p.drawImage(l.UpperBackground, frame_.Background);
        p.drawImage(l.LowerBackground, frame_.Background);
    }
    p.drawLine(0, l.UpperCentre, w, l.UpperCentre);
    p.drawLine(0, l.Separator, w, l.Separator);
    p.drawLine(0, l.LowerCentre, w, l.LowerCentre);
    for (int m = 1; m < d; ++m) {
        const int x = SecondTickX(w, d, m);
        // Each tick is 8 px tall and centred on a quarter height of the picture.
        p.drawLine(x, h / 4 + 4, x, h / 4 - 4);
        p.drawLine(x, (h / 4) * 3 + 4, x, (h / 4) * 3 - 4);
    }
    p.setPen(Qt::black);
    f.setPointSize(frame_.LabelPointSize);
    p.setFont(f);
    p.drawText(QPoint(5, RoundEven(h / 4.0) + 5 + p.fontMetrics().ascent()), frame_.XLabel);
    p.drawText(QPoint(5, RoundEven(h / 4.0 * 3) + 5 + p.fontMetrics().ascent()), frame_.YLabel);

    const ScaleBar bar = TimeScaleBar(w, d);
    f.setPointSize(8);
    p.setFont(f);
    const QString label = bar.Label(TextLocale());
    const QFontMetrics fm = p.fontMetrics();
    // The same scale bar goes 10 px above the middle and above the bottom, right-aligned with a 5
    // px margin, with 10 px end ticks and its label centred above.
    for (int y : {h / 2 - 10, h - 10}) {
        p.drawLine(w - bar.Length - 5, y, w - 5, y);
        p.drawLine(w - bar.Length - 5, y + 5, w - bar.Length - 5, y - 5);
        p.drawLine(w - 5, y + 5, w - 5, y - 5);
        const int tx = w - bar.Length / 2 - fm.horizontalAdvance(label) / 2 - 5;
        p.drawText(QPoint(tx, y - fm.height() - 1 + fm.ascent()), label);
    }
}

TrialReplay PlotCanvas::Redraw(const PlotFrame& frame, const PlotReplay& replay,
                               const std::array<std::int32_t, 4>* liveCounts, const PlotReplay* comparison)
{
    // frame_ is set before DrawTargetFrame or DrawStripFrame, which read it, and before
    // geometryOf, which reads its ZoomTable.
    frame_ = frame;
    image_.fill(Qt::white);
    geometry_.W = W();
    geometry_.H = H();
    geometry_.View = frame.View;
    // A given ZoomTable selects the table overload; otherwise the platform's scale is used.
    geometry_.ScaleG = frame.ZoomTable ? PlotScaleG(*frame.ZoomTable, frame.ZoomLevel, frame.View)
                                        : PlotScaleG(frame.ZoomLevel, frame.View);
    geometry_.Bezier = frame.Bezier;
    geometry_.DurationSec = std::max(frame.DurationSec, 1);
    geometry_.RateHz = std::max(frame.RateHz, 1);
    // A preview gets only its background, stretched over the whole picture for the target or into
    // the two bands for strips, with no border, axes or labels.
    if (frame.Preview) {
        QPainter p(&image_);
        if (!frame.Background.isNull()) {
            if (frame.View == PlotView::Target) {
                p.drawImage(image_.rect(), frame.Background);
            } else {
                const StripLayout l = StripLayoutFor(W(), H());
                p.drawImage(l.UpperBackground, frame.Background);
                p.drawImage(l.LowerBackground, frame.Background);
            }
        }
    } else if (frame.View == PlotView::Target) {
        DrawTargetFrame();
    } else {
        DrawStripFrame();
    }

    // Reset so the replay below builds the state the live drawing continues from.
    trace_ = TraceState();
    // A replay's own zoom level and rate replace the frame's only when they are above 0.
    const auto geometryOf = [this](const PlotReplay& pr) {
        PlotGeometry g = geometry_;
        if (pr.ZoomLevel > 0)
            g.ScaleG = frame_.ZoomTable ? PlotScaleG(*frame_.ZoomTable, pr.ZoomLevel, g.View)
                                        : PlotScaleG(pr.ZoomLevel, g.View);
        if (pr.RateHz > 0)
            g.RateHz = pr.RateHz;
        return g;
    };
    // The comparison is replayed without trace_, so the live state is untouched, and it is drawn
    // first so the replay covers it.
    if (comparison && comparison->Draw) {
        QPainter p(&image_);
        p.setPen(QPen(comparison->Pen, 1));
        p.setBrush(Qt::NoBrush);
        PainterSink sink(p, W(), H(), &image_);
        ReplayTrialTrace(comparison->Blocks, comparison->Settings, geometryOf(*comparison), sink);
    }
    TrialReplay r;
    {
        QPainter p(&image_);
        p.setPen(QPen(replay.Pen, 1));
        p.setBrush(Qt::NoBrush);
        PainterSink sink(p, W(), H(), &image_);
        if (replay.Draw) {
            r = ReplayTrialTrace(replay.Blocks, replay.Settings, geometryOf(replay), sink, &trace_);
        } else {
            // Without drawing, the replay still yields its counters, and SampleCounter lets the
            // live numbering continue after the replayed samples.
            r = ReplayTrial(replay.Blocks, replay.Settings);
            trace_.SampleCounter = r.Samples;
        }
    }
    // Shares appear only on a non-preview target frame; liveCounts, when given, replace the
    // replay's counters.
    if (frame.View == PlotView::Target && !frame.Preview && frame.QuadrantShares) {
        QPainter p(&image_);
        WriteShares(p, W(), H(), liveCounts ? *liveCounts : r.QuadrantCounters);
    }
    return r;
}

QRect PlotCanvas::LiveSample(int x, int y, bool newLine, int counter)
{
    QPainter p(&image_);
    p.setPen(SamplePen());
    PainterSink sink(p, W(), H(), &image_);
    // With newLine the counter argument is ignored and the trace keeps its own count.
    if (!newLine)
        trace_.SampleCounter = counter;
    TraceSample(trace_, geometry_, x, y, newLine, sink);
    // Flushed here so the caller can repaint just the returned area.
    sink.Flush();
    return sink.Dirty();
}

void PlotCanvas::MovePen(int x, int y)
{
    // Only sets the pen position and the strips' last point; the next LiveSample draws from there.
    const QPoint offsets = SampleOffsets(x, y, geometry_.W, geometry_.H, geometry_.ScaleG, geometry_.View);
    trace_.Pen = TargetPoint(offsets, geometry_.W, geometry_.H);
    trace_.StripLast = offsets;
}

QRect PlotCanvas::DrawQuadrantShares(const std::array<std::int32_t, 4>& counts)
{
    // Returns an empty rect when nothing was drawn, otherwise the whole image as changed.
    if (frame_.View != PlotView::Target || frame_.Preview || !frame_.QuadrantShares)
        return QRect();
    QPainter p(&image_);
    WriteShares(p, W(), H(), counts);
    return image_.rect();
}

// --- Widgets -------------------------------------------------------------------

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.Resize(std::max(width(), 2), std::max(height(), 2));
}

void PlotWidget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Copies the canvas, which has the widget's size; the opaque attribute relies on that.
    p.drawImage(0, 0, canvas_.Image());
}

void PlotWidget::resizeEvent(QResizeEvent* event)
{
    canvas_.Resize(width(), height());
    if (onResize)
        onResize();
}

PreviewWidget::PreviewWidget(int tag, QWidget* parent) : QWidget(parent), tag_(tag)
{
    setObjectName(QStringLiteral("Vorschau%1").arg(tag));
    setCursor(Qt::PointingHandCursor);
}

void PreviewWidget::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

void PreviewWidget::mousePressEvent(QMouseEvent* event)
{
    // Only the left button counts; the tag lets one handler serve every preview.
    if (event->button() == Qt::LeftButton && onClick)
        onClick(tag_);
}

QImage BuildPreview(int w, int h, const PreviewContent& c)
{
    w = std::max(w, 8);
    h = std::max(h, 8);
    // A selected preview is white, the others light grey.
    const QColor back = c.Selected ? QColor(Qt::white) : QColor(0xE6, 0xE6, 0xE6);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(back);
    {
        QPainter p(&img);
        p.setPen(QPen(kSilver, 1));
        // A selected preview gets the top, the bottom and one side, leaving open the side facing
        // the large plot; an unselected one gets only its right edge.
        if (c.Selected) {
            p.drawLine(0, 0, w - 1, 0);
            if (c.OpenLeft)
                p.drawLine(w - 1, 0, w - 1, h - 1);
            else
                p.drawLine(0, 0, 0, h - 1);
            p.drawLine(0, h - 1, w - 1, h - 1);
        } else {
            p.drawLine(w - 1, 0, w - 1, h - 1);
        }
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Tahoma"), 9));
        p.drawText(QPoint(4, 4 + p.fontMetrics().ascent()), QString::number(c.Trial));
        QFont f = p.font();
        if (!c.SideLetter.isEmpty()) {
            f.setPointSize(12);
            p.setFont(f);
            p.setPen(QColor(0, 0x80, 0));
            const QFontMetrics fm = p.fontMetrics();
            // Right-aligned 4 px from the right edge.
            p.drawText(QPoint(w - 4 - fm.horizontalAdvance(c.SideLetter), 4 + fm.ascent()), c.SideLetter);
            p.setPen(Qt::black);
        }
        f.setPointSize(7);
        p.setFont(f);
        if (c.Taken && c.ShowStability) {
            const QString t = QStringLiteral("%1%").arg(c.Stability);
            const QFontMetrics fm = p.fontMetrics();
            p.drawText(QPoint(w - fm.horizontalAdvance(t) - 4, h - fm.height() - 1 + fm.ascent()), t);
        }
    }
    const QRect r = PreviewPictureRect(w, h);
    // Below 4 px of width the preview keeps its frame and texts without a plot.
    if (r.width() < 4)
        return img;
    PlotCanvas canvas;
    // One pixel larger each way, so the canvas's W and H equal the rect's size; the copy below
    // then drops the last row and column.
    canvas.Resize(r.width() + 1, r.height() + 1);
    PlotReplay replay = c.Replay;
    if (!c.Taken)
        replay.Blocks = QByteArrayView();
    canvas.Redraw(c.Frame, replay);
    // White pixels take the preview's background colour.
    QImage pic = canvas.Image().copy(0, 0, r.width(), r.height());
    const QRgb white = qRgb(255, 255, 255);
    const QRgb bg = back.rgb();
    for (int y = 0; y < pic.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pic.scanLine(y));
        for (int x = 0; x < pic.width(); ++x)
            if ((line[x] | 0xFF000000u) == white)
                line[x] = bg;
    }
    QPainter p(&img);
    p.drawImage(r.topLeft(), pic);
    return img;
}

}  // namespace t6
