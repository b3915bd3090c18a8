// The drawing canvas keeps the rules the report pictures were designed for,
// and its recording twin logs what was drawn.
#include <gtest/gtest.h>

#include <cstdint>

#include <QPainter>
#include <QPolygon>

#include "reports/canvas.h"

using namespace t6;

namespace {

bool IsWhite(const QImage& img, int x, int y)
{
    // Masks off the alpha byte so that only RGB counts; a pixel is white only when all three
    // channels are 255.
    return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!IsWhite(img, x, y))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

} // namespace

TEST(Canvas, ShapesLeaveOutTheirEndPixel)
{
    // Every case expects the end point to be left out: the rectangle's right and bottom edges stop
    // one short, the upward line inks y 3..12 (its start 12 included, its end 2 not), and the
    // diagonal from 0,0 to 6,6 inks 0..5.
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
        QRect inked;
    } cases[] = {
        { "rectangle 2,3 to 8,7 covers 2..7 x 3..6", [](Canvas& c) { c.Rectangle(2, 3, 8, 7); }, QRect(2, 3, 6, 4) },
        { "horizontal line",
            [](Canvas& c) {
                c.MoveTo(1, 5);
                c.LineTo(9, 5);
            },
            QRect(1, 5, 8, 1) },
        { "vertical line upwards",
            [](Canvas& c) {
                c.MoveTo(4, 12);
                c.LineTo(4, 2);
            },
            QRect(4, 3, 1, 10) },
        { "diagonal line",
            [](Canvas& c) {
                c.MoveTo(0, 0);
                c.LineTo(6, 6);
            },
            QRect(0, 0, 6, 6) },
        { "ellipse in 2,2 to 12,10",
            [](Canvas& c) {
                c.SetBrush(Qt::white, BrushStyle::Clear);
                c.Ellipse(2, 2, 12, 10);
            },
            QRect(2, 2, 10, 8) },
    };
    for (const Case& k : cases) {
        // A fresh canvas for each case keeps ink from earlier cases out of the bounding box.
        ImageCanvas c(20, 20);
        c.SetPen(Qt::black, 1, PenStyle::Solid);
        k.draw(c);
        EXPECT_EQ(Inked(c.Image()), k.inked) << k.what;
    }
}

TEST(Canvas, RectangleFillsWithTheBrushInsideItsOutline)
{
    ImageCanvas c(20, 20);
    c.SetPen(Qt::black, 1, PenStyle::Solid);
    c.SetBrush(QColor(0, 255, 0), BrushStyle::Solid);
    // The outline runs along 2 and 9 in black, the inside is filled green, and 10,10 stays white
    // because the end corner is excluded.
    c.Rectangle(2, 2, 10, 10);
    const QImage& img = c.Image();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(9, 9)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_TRUE(IsWhite(img, 10, 10));
}

TEST(Canvas, ClipRectangleLimitsDrawingUntilCleared)
{
    ImageCanvas c(30, 30);
    c.SetBrush(Qt::red, BrushStyle::Solid);
    c.SetClipRect(QRect(5, 5, 10, 10));
    c.FillRect(QRect(0, 0, 30, 30));
    EXPECT_EQ(Inked(c.Image()), QRect(5, 5, 10, 10));
    c.ClearClip();
    c.FillRect(QRect(20, 20, 5, 5));
    // The second fill covers 20..24, so the ink now spans 5..24 in both directions, giving 20 by
    // 20 from 5,5.
    EXPECT_EQ(Inked(c.Image()), QRect(5, 5, 20, 20));
}

// One-pixel lines set their pixels themselves rather than through the
// painter: the same pixels must come out as when the painter draws them,
// for solid and dotted pens, colours not made of whole 8-bit parts, a clip,
// an empty clip and lines that leave the picture. Each line's pixels are
// taken from a black line on a white canvas of its own and drawn by a
// painter onto the reference picture.
TEST(Canvas, OnePixelLinesSetTheSamePixelsAsThePainter)
{
    ImageCanvas canvas(60, 40);
    QImage reference(60, 40, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    QPainter painter(&reference);
    // A fixed seed makes every run draw the same lines; next uses the state's bits above 16,
    // reduced modulo range.
    std::uint32_t seed = 7;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % std::uint32_t(range));
    };
    const QColor colours[]
        = { Qt::black, QColor(192, 192, 192), QColor::fromRgbF(0.3f, 0.61f, 0.07f), QColor::fromHsv(200, 180, 90) };
    for (int phase = 0; phase < 4; ++phase) {
        // Phase 0 draws unclipped, phase 1 inside 10,5 30x20, phase 2 with a zero-width (empty)
        // clip, phase 3 after clearing; canvas and painter get the same clip each time, and lines
        // from all phases add up on the same pictures.
        const QRect clip = phase == 1 ? QRect(10, 5, 30, 20) : QRect(10, 5, 0, 20);
        if (phase == 1 || phase == 2) {
            canvas.SetClipRect(clip);
            painter.setClipRect(clip);
        } else if (phase == 3) {
            canvas.ClearClip();
            painter.setClipping(false);
        }
        for (int i = 0; i < 60; ++i) {
            const QColor colour = colours[next(4)];
            const PenStyle style = next(3) == 0 ? PenStyle::Dot : PenStyle::Solid;
            // x comes from -10..69 and y from -10..49 on a 60 by 40 picture, so many endpoints lie
            // outside it.
            const QPoint from(next(80) - 10, next(60) - 10), to(next(80) - 10, next(60) - 10);
            canvas.SetPen(colour, 1, style);
            canvas.MoveTo(from.x(), from.y());
            canvas.LineTo(to.x(), to.y());

            // An unclipped black copy of the same line with the same style yields its pixel set,
            // dots included; the painter then plots those points in the real colour with a
            // cosmetic pen, clipped by its own clip.
            ImageCanvas single(60, 40);
            single.SetPen(Qt::black, 1, style);
            single.MoveTo(from.x(), from.y());
            single.LineTo(to.x(), to.y());
            const QImage line = single.Image();
            QPolygon pixels;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    if (!IsWhite(line, x, y))
                        pixels << QPoint(x, y);
            painter.setPen(QPen(colour, 0));
            painter.drawPoints(pixels);
        }
    }
    painter.end();
    // Ensures something was drawn, so the equality below is not met by two blank pictures.
    EXPECT_NE(Inked(canvas.Image()), QRect());
    EXPECT_EQ(canvas.Image(), reference);
}

TEST(Canvas, PicturesStretchedAndWithWhiteTransparent)
{
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.fill(Qt::white);
    pic.setPixel(0, 0, qRgb(0, 0, 255));
    ImageCanvas c(20, 20);
    c.SetBrush(Qt::red, BrushStyle::Solid);
    c.FillRect(QRect(0, 0, 20, 20));
    // The 2x2 picture is stretched to 10x10, so each source pixel covers 5x5: blue fills 0..4, and
    // the three white pixels leave the red fill showing.
    c.DrawTransparent(QRect(0, 0, 10, 10), pic);
    const QImage& img = c.Image();
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(0, 0, 255)); // stretched: the blue pixel covers 0..4
    EXPECT_EQ(QColor(img.pixel(7, 7)), QColor(Qt::red)); // white leaves the canvas as it was

    ImageCanvas plain(20, 20);
    plain.StretchDraw(QRect(10, 10, 10, 10), pic);
    EXPECT_EQ(QColor(plain.Image().pixel(11, 11)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(plain.Image().pixel(18, 18)), QColor(Qt::white));
    // Without transparency the white pixels are drawn as white and so are not counted; only the
    // blue block from 10 to 14 counts as ink.
    EXPECT_EQ(Inked(plain.Image()), QRect(10, 10, 5, 5));
}

TEST(Canvas, TextByTheTopLeftOfItsCellAndTurnedUpwards)
{
    ImageCanvas c(200, 200);
    c.SetBrush(Qt::white, BrushStyle::Clear);
    c.SetFont({ QStringLiteral("Arial"), 12, false, false, Qt::black });
    // Width and height are measured before drawing and give the cell the ink must fit in.
    const int w = c.TextWidth("HHHH"), h = c.TextHeight("HHHH");
    c.TextOut(20, 30, "HHHH");
    const QRect ink = Inked(c.Image());
    EXPECT_TRUE(QRect(20, 30, w, h).contains(ink)) << "ink " << ink.x() << "," << ink.y();
    // Ink starting within 2 pixels of x means the text is placed by its left edge and is not
    // centred.
    EXPECT_LE(ink.left() - 20, 2);

    ImageCanvas r(200, 200);
    r.SetBrush(Qt::white, BrushStyle::Clear);
    r.SetFont({ QStringLiteral("Arial"), 12, false, false, Qt::black });
    r.TextOutRotated90(50, 150, "HHHH");
    const QRect rink = Inked(r.Image());
    // Reading upwards: the cell covers x 50..50+h and y 150-w..150.
    EXPECT_TRUE(QRect(50, 150 - w, h + 1, w + 1).contains(rink))
        << rink.x() << "," << rink.y() << " " << rink.width() << "x" << rink.height();
    // Upright letters drawn turned make the ink taller than it is wide.
    EXPECT_GT(rink.height(), rink.width());
}

TEST(Canvas, DottedPenLeavesGapsAndBezierRunsThroughItsEnds)
{
    ImageCanvas c(40, 40);
    c.SetPen(Qt::black, 1, PenStyle::Dot);
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
    int inked = 0;
    for (int x = 0; x < 20; ++x)
        inked += IsWhite(c.Image(), x, 5) ? 0 : 1;
    // Of 20 pixels, a dotted pen must ink more than 5 and fewer than 15.
    EXPECT_GT(inked, 5);
    EXPECT_LT(inked, 15);

    ImageCanvas b(40, 40);
    b.SetPen(Qt::black, 1, PenStyle::Solid);
    // Start point, two control points and end point: the curve must touch both ends.
    b.PolyBezier({ QPoint(2, 30), QPoint(10, 2), QPoint(28, 2), QPoint(36, 30) });
    EXPECT_FALSE(IsWhite(b.Image(), 2, 30));
    EXPECT_FALSE(IsWhite(b.Image(), 36, 30));
    EXPECT_TRUE(IsWhite(b.Image(), 19, 30)); // the curve bends away from the chord
}

TEST(RecordingCanvas, LogsTextsAndPrimitivesAndDrawsTheSame)
{
    RecordingCanvas rec(50, 50);
    ImageCanvas plain(50, 50);
    // Both canvases get the same calls through the base interface.
    for (Canvas* c : { static_cast<Canvas*>(&rec), static_cast<Canvas*>(&plain) }) {
        c->SetPen(Qt::black, 1, PenStyle::Solid);
        c->SetBrush(QColor(0, 255, 0), BrushStyle::Solid);
        c->Rectangle(1, 1, 9, 9);
        c->SetBrush(Qt::white, BrushStyle::Clear);
        c->TextOut(12, 3, "KL");
        c->MoveTo(0, 40);
        c->LineTo(30, 40);
    }
    // Only the rectangle, the text and the line are logged; pen, brush and MoveTo calls add no
    // entries.
    ASSERT_EQ(rec.Ops().size(), 3u);
    EXPECT_EQ(rec.Ops()[0].kind, CanvasOp::Rect);
    // The rectangle is logged with its corners as passed, 1,1 to 9,9, not the end-exclusive area
    // it inks.
    EXPECT_EQ(rec.Ops()[0].rect, QRect(QPoint(1, 1), QPoint(9, 9)));
    EXPECT_EQ(rec.Ops()[0].brush, QColor(0, 255, 0));
    EXPECT_EQ(rec.Ops()[1].kind, CanvasOp::Text);
    EXPECT_EQ(rec.Ops()[1].rect.topLeft(), QPoint(12, 3));
    EXPECT_EQ(rec.Ops()[2].from, QPoint(0, 40));
    EXPECT_EQ(rec.Texts(), std::vector<QString> { "KL" });
    // Recording must not change what is drawn.
    EXPECT_EQ(rec.Image(), plain.Image());
}
