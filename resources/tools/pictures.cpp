/*
 * Paints every picture and pictogram the program ships, in code, with QPainter. Small helpers each
 * draw one icon, template, device picture or report graphic, mostly on a transparent ARGB canvas.
 * MakePictureList and MakePictogramList then place the results at the indices named in the
 * picture-index header, and MakeSplashPicture paints the start picture. In the picture list, slots
 * that no helper fills get a blank 16 x 16 picture. Shapes use pixel coordinates within each
 * picture's fixed size, and the shared colours defined at the top keep the set consistent.
 */
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <cmath>

#include "platform/media/picture_index.h"

namespace t6res {
namespace {

// Colours of the suite: the golden accent of the main window, a calm blue
// for figures and devices, greys for templates.
const QColor kAccent(230, 160, 20);
const QColor kAccentDark(170, 110, 0);
const QColor kBlue(40, 95, 165);
const QColor kBlueLight(120, 165, 220);
const QColor kOutline(50, 50, 60);
const QColor kGreen(40, 160, 60);
const QColor kRed(200, 40, 40);
const QColor kGrey(150, 150, 150);

// Premultiplied ARGB cleared to transparent, so an icon has no background unless it draws one.
QImage Blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Opens an antialiasing painter on its own image; done() ends the painter before returning the
// image, and the painter must not be used after that.
struct Canvas {
    // Must stay declared before p: members are constructed in declaration order, and p is opened
    // on img.
    QImage img;
    QPainter p;
    Canvas(int w, int h) : img(Blank(w, h)), p(&img) { p.setRenderHint(QPainter::Antialiasing); }
    QImage done()
    {
        p.end();
        return img;
    }
};

QFont Font(int px, bool bold = false)
{
    // A fixed family and a pixel size keep text the same size whatever the system font or dpi; if
    // the family is missing, Qt substitutes another.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Head and shoulders of a person, inside the square (x, y, s).
void DrawPerson(QPainter& p, double x, double y, double s, const QColor& c)
{
    // The pen width scales with the square, for example 20 / 24 ≈ 0.83 for a 20-pixel figure.
    p.setPen(QPen(c.darker(140), s / 24));
    p.setBrush(c);
    // The head is a circle of radius 0.18 s centred 30% down the square; the shoulders below it
    // close along the bottom at 0.95 s.
    p.drawEllipse(QPointF(x + s * 0.5, y + s * 0.3), s * 0.18, s * 0.18);
    QPainterPath body;
    body.moveTo(x + s * 0.14, y + s * 0.95);
    body.cubicTo(x + s * 0.14, y + s * 0.55, x + s * 0.86, y + s * 0.55, x + s * 0.86, y + s * 0.95);
    body.closeSubpath();
    p.drawPath(body);
}

void DrawBadge(QPainter& p, QPointF c, double r, const QColor& fill)
{
    // A white rim a quarter of the radius wide separates the badge from the figure under it.
    p.setPen(QPen(Qt::white, r / 4));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
}

void DrawPlus(QPainter& p, QPointF c, double r)
{
    // Each arm reaches 55% of the radius from the centre, with round caps.
    p.setPen(QPen(Qt::white, r / 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - r * 0.55, c.y()), QPointF(c.x() + r * 0.55, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r * 0.55), QPointF(c.x(), c.y() + r * 0.55));
}

// Person with a badge: kind 0 plus (new), 1 arrow (load), 2 cross (delete).
QImage PatientAction(int kind, bool hover)
{
    Canvas c(24, 24);
    if (hover) {
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(QColor(255, 230, 170));
        c.p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    }
    // The figure in a 20-pixel square at (0, 1) leaves the lower right corner free for the badge
    // centred at (17.5, 17.5).
    DrawPerson(c.p, 0, 1, 20, hover ? kBlue.lighter(120) : kBlue);
    const QPointF b(17.5, 17.5);
    // Any kind other than 0 or 1 gets the red badge and the cross.
    const QColor badge = kind == 0 ? kGreen : kind == 1 ? kAccent : kRed;
    DrawBadge(c.p, b, 6, hover ? badge.lighter(115) : badge);
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    c.p.setPen(pen);
    c.p.setBrush(Qt::NoBrush);
    if (kind == 0) {
        DrawPlus(c.p, b, 6);
    } else if (kind == 1) {
        // An arrow pointing right across the badge centre: a shaft from 14.5 to 20.5 and a head
        // ending at the same tip.
        c.p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
        c.p.drawPolyline(QPolygonF({QPointF(18, 15), QPointF(20.5, 17.5), QPointF(18, 20)}));
    } else {
        c.p.drawLine(QPointF(15.3, 15.3), QPointF(19.7, 19.7));
        c.p.drawLine(QPointF(19.7, 15.3), QPointF(15.3, 19.7));
    }
    return c.done();
}

QImage CheckMark(int s)
{
    Canvas c(s, s);
    c.p.setPen(QPen(kGreen, s / 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Three points at fixed fractions of s, so the check mark scales with the requested size.
    c.p.drawPolyline(QPolygonF({QPointF(s * 0.18, s * 0.55), QPointF(s * 0.42, s * 0.78), QPointF(s * 0.85, s * 0.22)}));
    return c.done();
}

QImage Dot(int s, const QColor& fill, bool outlineOnly)
{
    Canvas c(s, s);
    c.p.setPen(QPen(fill.darker(130), 1.2));
    // outlineOnly keeps the darker rim and fills the circle white, as used for pending trials.
    c.p.setBrush(outlineOnly ? QBrush(Qt::white) : QBrush(fill));
    // The 2.5 inset keeps the 1.2 pen inside the picture; a 16-pixel dot is an 11 x 11 circle.
    c.p.drawEllipse(QRectF(2.5, 2.5, s - 5, s - 5));
    return c.done();
}

QImage Flag(int s)
{
    Canvas c(s, s);
    c.p.setPen(QPen(kOutline, 1.5));
    c.p.drawLine(QPointF(3.5, 2), QPointF(3.5, s - 1));
    c.p.setPen(QPen(kAccentDark, 1));
    c.p.setBrush(QColor(240, 130, 20));
    // A triangular pennant hangs from the top of the pole at x 3.5.
    c.p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(s - 2, 5.5), QPointF(4, 9)}));
    return c.done();
}

QImage DeleteSymbol()
{
    Canvas c(24, 24);
    c.p.setPen(QPen(kRed.darker(120), 1.3));
    c.p.setBrush(QColor(235, 90, 80));
    // Bin with lid.
    QPainterPath bin;
    // The bin narrows from 12 wide at the top to 9.6 at the bottom; the lid and handle are drawn
    // over it.
    bin.moveTo(6, 8);
    bin.lineTo(18, 8);
    bin.lineTo(16.8, 21);
    bin.lineTo(7.2, 21);
    bin.closeSubpath();
    c.p.drawPath(bin);
    c.p.drawRoundedRect(QRectF(4.5, 5, 15, 2.8), 1, 1);
    c.p.drawRect(QRectF(10, 3, 4, 2));
    c.p.setPen(QPen(Qt::white, 1.2));
    for (double x : {9.5, 12.0, 14.5})
        c.p.drawLine(QPointF(x, 10.5), QPointF(x, 18.5));
    return c.done();
}

QImage Gear(int s)
{
    Canvas c(s, s);
    const QPointF m(s / 2.0, s / 2.0);
    QPainterPath gear;
    const int teeth = 8;
    const double ro = s * 0.46, ri = s * 0.36;
    // 32 vertices, four per tooth. (i / 2) % 2 switches between the outer and inner radius every
    // two points, so each tooth has two outer corners and each gap two inner ones. The half-step
    // angle offset centres the first tooth on the positive x axis: i 0 at -π/32 and i 1 at +π/32.
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = 2 * M_PI * i / (teeth * 4) - M_PI / (teeth * 4);
        const double r = ((i / 2) % 2 == 0) ? ro : ri;
        const QPointF pt(m.x() + r * std::cos(a), m.y() + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(m, s * 0.14, s * 0.14);
    c.p.setPen(QPen(kOutline, 1));
    c.p.setBrush(kGrey.lighter(110));
    // Subtracting the hub makes the centre hole transparent instead of painted over.
    c.p.drawPath(gear.subtracted(hole));
    return c.done();
}

QImage TileIcon(bool hover)
{
    Canvas c(32, 32);
    if (hover) {
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(QColor(255, 225, 160));
        c.p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    }
    c.p.setPen(QPen(kOutline, 1.2));
    c.p.setBrush(Qt::white);
    c.p.drawRoundedRect(QRectF(5.5, 3.5, 21, 25), 2, 2);
    c.p.setPen(QPen(kGrey.lighter(120), 0.8));
    c.p.drawLine(QPointF(8, 16), QPointF(24, 16));
    c.p.drawLine(QPointF(16, 6), QPointF(16, 26));
    QPainterPath curve;
    curve.moveTo(8, 17);
    // A damped sine from x 8 to 24 around the axis line y 16: the amplitude 6 shrinks by exp(-0.05
    // i), so the swing fades to the right.
    for (int i = 1; i <= 16; ++i)
        curve.lineTo(8 + i, 16 - 6 * std::sin(i * 0.9) * std::exp(-i * 0.05));
    c.p.setPen(QPen(hover ? kRed : kBlue, 1.6));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPath(curve);
    return c.done();
}

// A stored measurement in a list row: a small sheet with a sway curve.
QImage MeasurementRowIcon()
{
    Canvas c(16, 16);
    c.p.setPen(QPen(kOutline, 1));
    c.p.setBrush(Qt::white);
    c.p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    QPainterPath curve;
    curve.moveTo(3, 8);
    // The same damped-curve idea sized for 16 pixels: amplitude 4 around y 8, decaying faster.
    for (int i = 1; i <= 10; ++i)
        curve.lineTo(3 + i, 8 - 4 * std::sin(i * 1.1) * std::exp(-i * 0.08));
    c.p.setPen(QPen(kBlue, 1.3));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPath(curve);
    return c.done();
}

QImage ListIcon()
{
    Canvas c(32, 32);
    c.p.setPen(QPen(kOutline, 1.2));
    c.p.setBrush(Qt::white);
    c.p.drawRoundedRect(QRectF(3.5, 4.5, 25, 23), 2, 2);
    for (int i = 0; i < 4; ++i) {
        // Four rows 5 pixels apart, at y 9.5, 14.5, 19.5 and 24.5, each an accent square followed
        // by a blue line.
        const double y = 9.5 + i * 5;
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(kAccent);
        c.p.drawRect(QRectF(7, y - 1.5, 3, 3));
        c.p.setPen(QPen(kBlue, 1.5));
        c.p.drawLine(QPointF(12, y), QPointF(25, y));
    }
    return c.done();
}

QImage FolderGlyph()
{
    Canvas c(16, 16);
    c.p.setPen(QPen(kAccentDark, 1));
    c.p.setBrush(QColor(245, 200, 90));
    QPainterPath f;
    f.moveTo(1.5, 3.5);
    f.lineTo(6, 3.5);
    f.lineTo(7.5, 5);
    f.lineTo(14.5, 5);
    f.lineTo(14.5, 13.5);
    f.lineTo(1.5, 13.5);
    f.closeSubpath();
    c.p.drawPath(f);
    return c.done();
}

QImage SearchGlyph()
{
    Canvas c(16, 16);
    c.p.setPen(QPen(kOutline, 1.8));
    c.p.setBrush(QColor(220, 235, 250));
    c.p.drawEllipse(QPointF(6.5, 6.5), 4.3, 4.3);
    c.p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::RoundCap));
    c.p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return c.done();
}

QImage Eraser(bool hover)
{
    Canvas c(24, 24);
    if (hover) {
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(QColor(255, 230, 170));
        c.p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    }
    // Drawn around the picture's centre after turning it 35 degrees; the two 9 x 9 halves meet at
    // the origin, the coloured one on the left.
    c.p.translate(12, 12);
    c.p.rotate(-35);
    c.p.setPen(QPen(kOutline, 1.1));
    c.p.setBrush(hover ? QColor(250, 120, 140) : QColor(235, 100, 120));
    c.p.drawRoundedRect(QRectF(-9, -4.5, 9, 9), 1.5, 1.5);
    c.p.setBrush(Qt::white);
    c.p.drawRoundedRect(QRectF(0, -4.5, 9, 9), 1.5, 1.5);
    return c.done();
}

QImage Star(int s)
{
    Canvas c(s, s);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points that alternate between an outer radius of 0.46 s and an inner one of 0.2 s,
        // 36 degrees apart, starting straight up at -90 degrees; the 0.5 shift down centres the
        // star's height.
        const double r = (i % 2 == 0) ? s * 0.46 : s * 0.2;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(s / 2.0 + r * std::cos(a), s / 2.0 + 0.5 + r * std::sin(a));
    }
    c.p.setPen(QPen(kAccentDark, 1));
    c.p.setBrush(QColor(250, 200, 40));
    c.p.drawPolygon(star);
    return c.done();
}

QImage Chevron()
{
    Canvas c(14, 14);
    c.p.setPen(QPen(kGrey.darker(120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    c.p.drawPolyline(QPolygonF({QPointF(4.5, 2.5), QPointF(9.5, 7), QPointF(4.5, 11.5)}));
    return c.done();
}

// Sensor icons: 0 empty place, 1 wired, 2 radio with good battery, 3 low.
QImage SensorIcon(int kind)
{
    Canvas c(24, 24);
    // Kinds 0 and 1 return early. Every other kind draws the battery, and only kind 3 shows the
    // short red charge.
    if (kind == 0) {
        c.p.setPen(QPen(kGrey, 1.2, Qt::DashLine));
        c.p.setBrush(Qt::NoBrush);
        c.p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
        return c.done();
    }
    if (kind == 1) {
        c.p.setPen(QPen(kOutline, 1.2));
        c.p.setBrush(kBlueLight);
        c.p.drawRoundedRect(QRectF(2.5, 3.5, 14, 11), 2, 2);
        c.p.setPen(QPen(kOutline, 2, Qt::SolidLine, Qt::RoundCap));
        c.p.setBrush(Qt::NoBrush);
        QPainterPath cable;
        cable.moveTo(9.5, 14.5);
        // The cable leaves the bottom of the box at x 9.5 and curves to the lower right corner.
        cable.cubicTo(9.5, 22, 19, 14, 21, 21);
        c.p.drawPath(cable);
        return c.done();
    }
    // Battery body with charge bar and a small antenna.
    const bool low = kind == 3;
    c.p.setPen(QPen(kOutline, 1.2));
    c.p.setBrush(Qt::white);
    c.p.drawRoundedRect(QRectF(1.5, 8.5, 18, 11), 2, 2);
    c.p.setBrush(kOutline);
    c.p.drawRect(QRectF(19.5, 11.5, 2.5, 5));
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(low ? kRed : kGreen);
    // The charge bar is 3.5 wide when low and 14 wide otherwise, which fills the inside of the
    // battery.
    c.p.drawRect(QRectF(3.5, 10.5, low ? 3.5 : 14, 7));
    c.p.setPen(QPen(kOutline, 1.2, Qt::SolidLine, Qt::RoundCap));
    c.p.drawLine(QPointF(5, 8.5), QPointF(5, 2));
    c.p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: starting at 270 and spanning 180 draws the right
    // half of the circle, the radio wave beside the antenna.
    c.p.drawArc(QRectF(6, 0, 6, 6), 270 * 16, 180 * 16);
    return c.done();
}

// A footprint seen from above, toes at the top; right foot has the big toe on
// the left (viewer facing the sole from above: big toe inside).
QImage Foot(int w, int h, bool right, const QColor& fill)
{
    Canvas c(w, h);
    // The outline is w / 40 wide but never thinner than 1 pixel.
    c.p.setPen(QPen(fill.darker(150), std::max(1.0, w / 40.0)));
    c.p.setBrush(fill);
    // Mirrors each horizontal fraction for the left foot: 0.30 stays 0.30 w for the right foot and
    // becomes 0.70 w for the left, so the outline and toe table below describe the right foot
    // only.
    auto X = [&](double fx) { return right ? fx * w : (1 - fx) * w; };
    QPainterPath sole;
    sole.moveTo(X(0.5), h * 0.25);
    sole.cubicTo(X(0.82), h * 0.25, X(0.80), h * 0.55, X(0.70), h * 0.70);
    sole.cubicTo(X(0.64), h * 0.82, X(0.70), h * 0.97, X(0.48), h * 0.97);
    sole.cubicTo(X(0.28), h * 0.97, X(0.30), h * 0.80, X(0.30), h * 0.66);
    sole.cubicTo(X(0.30), h * 0.48, X(0.18), h * 0.25, X(0.5), h * 0.25);
    c.p.drawPath(sole);
    // Toes: big toe on the inner side.
    const double toes[5][3] = {{0.30, 0.14, 0.10}, {0.47, 0.10, 0.07}, {0.60, 0.11, 0.06},
                               {0.71, 0.14, 0.055}, {0.80, 0.19, 0.05}};
    // Each toe row gives the x fraction, the y fraction and the radius as a fraction of the width;
    // each toe is 15% taller than it is wide.
    for (const auto& t : toes)
        c.p.drawEllipse(QPointF(X(t[0]), h * t[1]), w * t[2], w * t[2] * 1.15);
    return c.done();
}

QImage LegTile(bool right)
{
    Canvas c(64, 64);
    c.p.setPen(QPen(kOutline, 1));
    c.p.setBrush(right ? QColor(225, 236, 250) : QColor(252, 238, 215));
    c.p.drawRoundedRect(QRectF(0.5, 0.5, 63, 63), 8, 8);
    // The 30 x 46 foot placed at (17, 9) is centred across the 64-pixel tile: (64 - 30) / 2 = 17.
    const QImage foot = Foot(30, 46, right, right ? kBlue : kAccent);
    c.p.drawImage(QPointF(17, 9), foot);
    return c.done();
}

// Target template: rings and cross, ring count by zoom class.
QImage Target(int size, int rings, bool pause)
{
    Canvas c(size, size);
    const QPointF m(size / 2.0, size / 2.0);
    // The radius leaves a 1-pixel margin so the outer ring is not clipped.
    const double r = size / 2.0 - 1;
    QRadialGradient g(m, r);
    const QColor inner = pause ? QColor(245, 245, 245) : QColor(255, 255, 255);
    const QColor outer = pause ? QColor(225, 225, 225) : QColor(222, 234, 248);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(g);
    c.p.drawEllipse(m, r, r);
    c.p.setBrush(Qt::NoBrush);
    const QColor line = pause ? QColor(190, 190, 190) : QColor(140, 170, 210);
    // The rings are spaced evenly at r * i / rings, and the outermost is drawn thicker.
    for (int i = 1; i <= rings; ++i) {
        c.p.setPen(QPen(line, i == rings ? 1.5 : 1.0));
        const double ri = r * i / rings;
        c.p.drawEllipse(m, ri, ri);
    }
    c.p.setPen(QPen(line, 1, Qt::DashLine));
    c.p.drawLine(QPointF(m.x(), 1), QPointF(m.x(), size - 1));
    c.p.drawLine(QPointF(1, m.y()), QPointF(size - 1, m.y()));
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(pause ? QColor(200, 200, 200) : QColor(120, 200, 120, 110));
    // The centre spot's radius is 60% of the innermost ring's, for example 0.6 * 119 / 4 ≈ 17.9
    // with four rings.
    c.p.drawEllipse(m, r / rings * 0.6, r / rings * 0.6);
    return c.done();
}

// Strip band of the time charts: horizontal guide lines, count by zoom class.
QImage Band(int w, int h, int lines, bool pause)
{
    // No transparent clear is needed: the gradient below paints every pixel.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    const QColor edge = pause ? QColor(232, 232, 232) : QColor(226, 236, 248);
    const QColor mid = pause ? QColor(246, 246, 246) : QColor(250, 252, 255);
    g.setColorAt(0, edge);
    g.setColorAt(0.5, mid);
    g.setColorAt(1, edge);
    p.fillRect(img.rect(), g);
    const QColor line = pause ? QColor(205, 205, 205) : QColor(175, 195, 225);
    // Draws lines - 1 guides at h * i / lines, solid only where i * 2 == lines, so an odd count
    // has no solid line. With 4 lines and h 100 the guides sit at 25, 50 (solid) and 75.
    for (int i = 1; i < lines; ++i) {
        const double y = h * double(i) / lines;
        p.setPen(QPen(line, 1, i * 2 == lines ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    p.end();
    return img;
}

QImage ZoneDiagram()
{
    Canvas c(120, 120);
    // The four quadrant colours run clockwise from the top left, matching the rectangles in the
    // next array.
    const QColor q[4] = {QColor(200, 225, 250), QColor(255, 235, 200), QColor(210, 240, 210), QColor(245, 215, 230)};
    const QRectF r[4] = {QRectF(0, 0, 60, 60), QRectF(60, 0, 60, 60), QRectF(60, 60, 60, 60), QRectF(0, 60, 60, 60)};
    c.p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        c.p.setBrush(q[i]);
        c.p.drawRect(r[i]);
    }
    c.p.setPen(QPen(kGrey, 1));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(QRectF(0.5, 0.5, 119, 119));
    c.p.drawLine(QPointF(60, 0), QPointF(60, 120));
    c.p.drawLine(QPointF(0, 60), QPointF(120, 60));
    // The circle of radius 40 about the centre crosses all four quadrants.
    c.p.drawEllipse(QPointF(60, 60), 40, 40);
    return c.done();
}

QImage CirclesTemplate()
{
    Canvas c(240, 240);
    const QPointF m(120, 120);
    c.p.setPen(Qt::NoPen);
    QPainterPath ring;
    ring.addEllipse(m, 110, 110);
    QPainterPath inner;
    inner.addEllipse(m, 70, 70);
    c.p.setBrush(QColor(222, 234, 248));
    // Subtracting the inner disc leaves a 40-pixel track between radii 70 and 110; the dashed
    // circle at 90 marks its middle.
    c.p.drawPath(ring.subtracted(inner));
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(QPen(QColor(140, 170, 210), 1.2));
    c.p.drawEllipse(m, 110, 110);
    c.p.drawEllipse(m, 70, 70);
    c.p.setPen(QPen(QColor(140, 170, 210), 1, Qt::DashLine));
    c.p.drawEllipse(m, 90, 90);
    // Direction arrow on the track.
    c.p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arc runs along the middle line from 60 to 120 degrees. The arrow tip sits at 120
    // degrees: x = 120 + 90 * cos 120° = 75 and y = 120 - 90 * sin 120° ≈ 42.1, with the minus
    // sign because image y grows downward.
    c.p.drawArc(QRectF(30, 30, 180, 180), 60 * 16, 60 * 16);
    const double a = 120 * M_PI / 180;
    const QPointF tip(120 + 90 * std::cos(a), 120 - 90 * std::sin(a));
    c.p.drawPolyline(QPolygonF({tip + QPointF(2, -9), tip, tip + QPointF(9, 3)}));
    return c.done();
}

QImage LateralTemplate()
{
    Canvas c(240, 80);
    c.p.setPen(Qt::NoPen);
    QLinearGradient g(0, 0, 240, 0);
    g.setColorAt(0, QColor(200, 220, 245));
    g.setColorAt(0.5, QColor(250, 252, 255));
    g.setColorAt(1, QColor(200, 220, 245));
    c.p.setBrush(g);
    // A rounded bar 40 high, pale at the centre, with a dashed centre mark and arrows pointing out
    // to both sides.
    c.p.drawRoundedRect(QRectF(1, 20, 238, 40), 20, 20);
    c.p.setPen(QPen(QColor(140, 170, 210), 1, Qt::DashLine));
    c.p.drawLine(QPointF(120, 14), QPointF(120, 66));
    c.p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    c.p.drawLine(QPointF(30, 40), QPointF(95, 40));
    c.p.drawLine(QPointF(145, 40), QPointF(210, 40));
    c.p.drawPolyline(QPolygonF({QPointF(40, 32), QPointF(30, 40), QPointF(40, 48)}));
    c.p.drawPolyline(QPolygonF({QPointF(200, 32), QPointF(210, 40), QPointF(200, 48)}));
    return c.done();
}

QImage BoardBackground()
{
    Canvas c(240, 240);
    const QPointF m(120, 120);
    QRadialGradient g(m, 118);
    g.setColorAt(0, QColor(250, 236, 210));
    g.setColorAt(1, QColor(225, 195, 150));
    c.p.setPen(QPen(QColor(170, 130, 80), 2));
    c.p.setBrush(g);
    c.p.drawEllipse(m, 117, 117);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(QPen(QColor(190, 155, 105), 1));
    // Rings at radii 30, 60 and 90 inside the rim at 117.
    for (int r : {30, 60, 90})
        c.p.drawEllipse(m, r, r);
    c.p.setPen(QPen(QColor(190, 155, 105), 1, Qt::DashLine));
    c.p.drawLine(QPointF(120, 4), QPointF(120, 236));
    c.p.drawLine(QPointF(4, 120), QPointF(236, 120));
    return c.done();
}

// The therapy platform: a board resting on a rocking half-dome.
QImage PlatformPicture()
{
    Canvas c(240, 240);
    QPainter& p = c.p;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    // A translucent shadow ellipse under the device, drawn first so everything else covers it.
    p.drawEllipse(QPointF(120, 200), 95, 14);
    // Rocker.
    QPainterPath dome;
    dome.moveTo(60, 150);
    // The rocker is a half-dome closed along y 150, below the board.
    dome.cubicTo(60, 215, 180, 215, 180, 150);
    dome.closeSubpath();
    p.setPen(QPen(kOutline, 2));
    p.setBrush(QColor(150, 155, 165));
    p.drawPath(dome);
    // Board, seen slightly from above.
    QLinearGradient g(0, 110, 0, 160);
    g.setColorAt(0, kBlueLight);
    g.setColorAt(1, kBlue);
    p.setBrush(g);
    // The board's front edge is drawn before the top ellipse, which overlaps it to suggest a view
    // from above.
    p.drawRoundedRect(QRectF(20, 128, 200, 24), 10, 10);
    p.setBrush(QColor(235, 240, 248));
    p.drawEllipse(QRectF(22, 112, 196, 36));
    // Two footprints on the board.
    p.setBrush(QColor(170, 190, 215));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(78, 118, 30, 12));
    p.drawEllipse(QRectF(132, 118, 30, 12));
    // Latches.
    p.setPen(QPen(kOutline, 2));
    p.setBrush(kAccent);
    p.drawRect(QRectF(52, 152, 10, 22));
    p.drawRect(QRectF(178, 152, 10, 22));
    return c.done();
}

// The Dovrana trainer: a round disc with a hand grip on a column.
QImage DovranaPicture()
{
    Canvas c(240, 240);
    QPainter& p = c.p;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(QPointF(120, 205), 90, 12);
    p.setPen(QPen(kOutline, 2));
    QLinearGradient g(0, 170, 0, 205);
    g.setColorAt(0, QColor(245, 210, 140));
    g.setColorAt(1, kAccentDark);
    p.setBrush(g);
    // As on the platform picture, the disc's edge is drawn first and its top surface over it.
    p.drawRoundedRect(QRectF(35, 178, 170, 22), 11, 11);
    p.setBrush(QColor(250, 225, 170));
    p.drawEllipse(QRectF(35, 165, 170, 28));
    // Column and grip.
    p.setBrush(QColor(160, 165, 175));
    p.drawRect(QRectF(113, 60, 14, 118));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(70, 45, 100, 18), 9, 9);
    // Sensor box.
    p.setBrush(kBlueLight);
    p.drawRoundedRect(QRectF(102, 100, 36, 26), 4, 4);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(110, 113), QPointF(130, 113));
    return c.done();
}

// The seat system: a stool on a rocking foot with a sensor below the seat.
QImage SeatPicture()
{
    Canvas c(240, 240);
    QPainter& p = c.p;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(QPointF(120, 210), 80, 12);
    p.setPen(QPen(kOutline, 2));
    // Seat cushion.
    QLinearGradient g(0, 60, 0, 100);
    g.setColorAt(0, kBlueLight);
    g.setColorAt(1, kBlue);
    p.setBrush(g);
    // The cushion's side band is drawn before the top ellipse at y 58, so the ellipse covers the
    // band's upper part.
    p.drawRoundedRect(QRectF(45, 70, 150, 30), 14, 14);
    p.setBrush(QColor(225, 235, 248));
    p.drawEllipse(QRectF(45, 58, 150, 30));
    // Column and rocking foot.
    p.setBrush(QColor(160, 165, 175));
    p.drawRect(QRectF(112, 100, 16, 70));
    QPainterPath foot;
    foot.moveTo(60, 172);
    // The rocking foot is closed along y 172, just under the column's end at 170.
    foot.cubicTo(70, 215, 170, 215, 180, 172);
    foot.closeSubpath();
    p.setBrush(QColor(140, 145, 155));
    p.drawPath(foot);
    // Sensor.
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(100, 112, 40, 22), 4, 4);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(108, 123), QPointF(132, 123));
    return c.done();
}

QImage CoordinationHeader()
{
    Canvas c(48, 48);
    QPainter& p = c.p;
    const QPointF m(24, 24);
    p.setPen(QPen(kBlue, 2));
    p.setBrush(QColor(225, 236, 250));
    p.drawEllipse(m, 21, 21);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlueLight, 1.5));
    p.drawEllipse(m, 13, 13);
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An accent check mark over the two blue circles.
    p.drawPolyline(QPolygonF({QPointF(15, 25), QPointF(22, 32), QPointF(34, 16)}));
    return c.done();
}

QImage LanguageMarker()
{
    Canvas c(16, 16);
    c.p.setPen(QPen(kBlue.darker(120), 1));
    c.p.setBrush(kBlue);
    c.p.drawEllipse(QPointF(8, 8), 4, 4);
    return c.done();
}

QImage PatientIcon()
{
    Canvas c(32, 32);
    // Only the figure, with no badge or hover background.
    DrawPerson(c.p, 2, 2, 28, kBlue);
    return c.done();
}

// A sway trace over faint target rings, the suite's sign: a few slow
// oscillations of incommensurate frequencies, as a stabilogram looks.
void DrawSwayCurve(QPainter& p, const QRectF& r, const QColor& colour, double width)
{
    const QPointF m = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    p.setBrush(Qt::NoBrush);
    // The rings and the cross use the trace colour at alpha 60, so they stay faint behind the
    // trace.
    p.setPen(QPen(QColor(colour.red(), colour.green(), colour.blue(), 60), 1));
    for (double f : {0.33, 0.66, 1.0})
        p.drawEllipse(m, rx * f, ry * f);
    p.drawLine(QPointF(m.x() - rx, m.y()), QPointF(m.x() + rx, m.y()));
    p.drawLine(QPointF(m.x(), m.y() - ry), QPointF(m.x(), m.y() + ry));
    QPainterPath path;
    // 601 points over t 0..12. Each axis is a sum of three sines whose amplitudes add up to at
    // most 0.78 (x) and 0.77 (y), so the trace stays inside the outer ring.
    const int n = 600;
    for (int i = 0; i <= n; ++i) {
        const double t = 12.0 * i / n;
        const double x = 0.45 * std::sin(2.1 * t) + 0.25 * std::sin(5.3 * t + 1) + 0.08 * std::sin(11 * t);
        const double y = 0.42 * std::sin(1.7 * t + 0.4) + 0.25 * std::sin(4.1 * t) + 0.1 * std::sin(9.7 * t + 2);
        const QPointF pt(m.x() + rx * x, m.y() + ry * y);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QImage ReportHeader()
{
    // Its size matches the header panel that the report fills with the built-in picture, 445 x 92.
    QImage img(445, 92, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 445, 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(250, 222, 150));
    // The gradient runs from white at the left to a warm accent at the right, over the white fill.
    p.fillRect(QRectF(0, 0, 445, 92), g);
    p.setPen(QPen(kAccent, 3));
    p.drawLine(QPointF(0, 89), QPointF(445, 89));
    DrawSwayCurve(p, QRectF(14, 12, 66, 66), kBlue, 1.2);
    p.setPen(kOutline);
    p.setFont(Font(34, true));
    // The title and subtitle start right of the 66-pixel trace at x 14.
    p.drawText(QRectF(96, 10, 340, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tremora 6"));
    p.setPen(kBlue);
    p.setFont(Font(14));
    p.drawText(QRectF(98, 52, 340, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Gleichgewicht \u00b7 Haltung \u00b7 Koordination"));
    p.end();
    return img;
}

// The body figure of the pain map, facing the viewer (the patient's right side
// on the picture's left). The limbs run through the body-map points, so every
// point lies on the site it names:
//   head (84, 24); cervical spine (84, 54); shoulders (47, 71) / (123, 71);
//   thoracic spine (84, 97); elbows (39, 118) / (130, 118); lumbar spine
//   (84, 137); hips (63, 153) / (106, 153), pelvis (84, 153); hands (25, 163)
//   / (144, 163); knees (59, 236) / (112, 236); ankles (59, 303) / (112, 303);
//   feet (56, 320) / (115, 320).
QImage BodyFigure()
{
    // The coordinates below assume this fixed 170 x 340 size; the body-map points are given in it.
    QImage img(170, 340, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Returns the area a polyline covers when stroked with round caps and joins, so limbs can be
    // united into one filled outline.
    auto limb = [](std::initializer_list<QPointF> pts, double width) {
        QPainterPath line;
        bool first = true;
        for (const QPointF& pt : pts) {
            if (first)
                line.moveTo(pt);
            else
                line.lineTo(pt);
            first = false;
        }
        QPainterPathStroker s;
        s.setWidth(width);
        s.setCapStyle(Qt::RoundCap);
        s.setJoinStyle(Qt::RoundJoin);
        return s.createStroke(line);
    };

    QPainterPath body;
    // Head and neck.
    body.addEllipse(QPointF(84, 24), 15, 18);
    // The neck is a 13-wide stroke from the chin at y 38 down past the cervical point at (84, 54).
    body = body.united(limb({QPointF(84, 38), QPointF(84, 60)}, 13));
    // Trunk: shoulders to hips, a little narrower at the waist.
    QPainterPath trunk;
    trunk.moveTo(52, 64);
    trunk.cubicTo(70, 60, 98, 60, 118, 64);
    trunk.cubicTo(124, 67, 126, 76, 120, 86);
    trunk.cubicTo(112, 104, 110, 124, 112, 140);
    trunk.cubicTo(116, 152, 114, 162, 106, 168);
    trunk.lineTo(62, 168);
    trunk.cubicTo(54, 162, 53, 152, 57, 140);
    trunk.cubicTo(59, 124, 57, 104, 49, 86);
    trunk.cubicTo(43, 76, 45, 67, 52, 64);
    trunk.closeSubpath();
    // The trunk narrows at the waist around y 124 and closes across the hips at y 168.
    body = body.united(trunk);
    // Arms: shoulder, elbow, hand.
    body = body.united(limb({QPointF(49, 72), QPointF(39, 118), QPointF(27, 158)}, 13));
    body = body.united(limb({QPointF(121, 72), QPointF(130, 118), QPointF(142, 158)}, 13));
    body.addEllipse(QPointF(25, 164), 6.5, 8.5);
    body.addEllipse(QPointF(144, 164), 6.5, 8.5);
    // Legs: hip, knee, ankle.
    body = body.united(limb({QPointF(66, 160), QPointF(59, 236), QPointF(59, 303)}, 19));
    body = body.united(limb({QPointF(103, 160), QPointF(112, 236), QPointF(112, 303)}, 19));
    // Feet, turned slightly outwards.
    body = body.united(limb({QPointF(59, 306), QPointF(54, 321)}, 14));
    body = body.united(limb({QPointF(112, 306), QPointF(117, 321)}, 14));
    // simplified() merges the intersecting subpaths into one path before it is filled and
    // outlined.
    body = body.simplified();

    p.setPen(QPen(QColor(110, 120, 135), 1.5));
    p.setBrush(QColor(226, 232, 240));
    p.drawPath(body);
    // Faint centre line of the spine.
    p.setPen(QPen(QColor(180, 188, 200), 1, Qt::DashLine));
    // The dashed line runs from the neck at y 46 to the pelvis at y 150, through the spine points.
    p.drawLine(QPointF(84, 46), QPointF(84, 150));
    p.end();
    return img;
}

// Pictogram: a person standing on the platform.
QImage BalancePictogram()
{
    Canvas c(112, 80);
    QPainter& p = c.p;
    p.setPen(QPen(kOutline, 2));
    p.setBrush(kBlueLight);
    // The platform board at the bottom, with the dome under it and the figure standing on it.
    p.drawRoundedRect(QRectF(16, 64, 80, 8), 4, 4);
    p.setBrush(QColor(150, 155, 165));
    QPainterPath dome;
    dome.moveTo(40, 72);
    dome.cubicTo(40, 82, 72, 82, 72, 72);
    p.drawPath(dome);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(56, 12), 7, 7);
    p.setPen(QPen(kBlue, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(56, 21), QPointF(56, 42));
    // The arms, then the legs, drawn as thick round-capped strokes from the body line.
    p.drawPolyline(QPolygonF({QPointF(40, 36), QPointF(56, 26), QPointF(72, 36)}));
    p.drawPolyline(QPolygonF({QPointF(47, 63), QPointF(56, 42), QPointF(65, 63)}));
    return c.done();
}

QImage SeatPictogram(bool target)
{
    Canvas c(80, 80);
    QPainter& p = c.p;
    if (target) {
        p.setPen(QPen(kBlueLight, 1.5));
        p.setBrush(Qt::NoBrush);
        // The target variant: two rings, an accent centre and a dashed cross.
        p.drawEllipse(QPointF(40, 40), 34, 34);
        p.drawEllipse(QPointF(40, 40), 20, 20);
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(40, 40), 7, 7);
        p.setPen(QPen(kBlueLight, 1, Qt::DashLine));
        p.drawLine(QPointF(40, 4), QPointF(40, 76));
        p.drawLine(QPointF(4, 40), QPointF(76, 40));
    } else {
        p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 100 degrees and spans 300, so it ends at 40 and leaves a gap at the
        // upper right. The arrow tip at 40 degrees is x = 40 + 30 * cos 40° ≈ 63.0 and y = 40 - 30
        // * sin 40° ≈ 20.7.
        p.drawArc(QRectF(10, 10, 60, 60), 100 * 16, 300 * 16);
        const double a = 40 * M_PI / 180;
        const QPointF tip(40 + 30 * std::cos(a), 40 - 30 * std::sin(a));
        p.drawPolyline(QPolygonF({tip + QPointF(-11, -1), tip, tip + QPointF(-1, 11)}));
    }
    return c.done();
}

QImage LateralPictogram()
{
    Canvas c(80, 28);
    QPainter& p = c.p;
    p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A line with arrowheads at both ends, for side-to-side movement.
    p.drawLine(QPointF(8, 14), QPointF(72, 14));
    p.drawPolyline(QPolygonF({QPointF(17, 5), QPointF(8, 14), QPointF(17, 23)}));
    p.drawPolyline(QPolygonF({QPointF(63, 5), QPointF(72, 14), QPointF(63, 23)}));
    return c.done();
}

}  // namespace

std::vector<QImage> MakePictureList()
{
    namespace P = t6::pic;
    // Sized to PictureCount so every index is valid; slots that are not assigned stay null until
    // the loop at the end.
    std::vector<QImage> list(P::PictureCount);
    list[P::BoardBackground] = BoardBackground();
    list[P::FootLeftSide] = Foot(100, 100, false, kAccent);
    list[P::FootRightSide] = Foot(100, 100, true, kBlue);
    list[P::DeleteButton] = DeleteSymbol();
    list[P::CoordinationHeader] = CoordinationHeader();
    list[P::LanguageMarker] = LanguageMarker();
    list[P::CheckMark] = CheckMark(16);
    list[P::ReportHeader] = ReportHeader();
    list[P::FolderGlyph] = FolderGlyph();
    list[P::TileHover] = TileIcon(true);
    list[P::OptionsIcon] = Gear(32);
    list[P::PatientIcon] = PatientIcon();
    list[P::NewPatientHover] = PatientAction(0, true);
    list[P::NewPatient] = PatientAction(0, false);
    list[P::LoadPatientHover] = PatientAction(1, true);
    list[P::LoadPatient] = PatientAction(1, false);
    list[P::DeletePatientHover] = PatientAction(2, true);
    list[P::DeletePatient] = PatientAction(2, false);
    list[P::TrialRecording] = Dot(16, kRed, false);
    list[P::PlatformPicture] = PlatformPicture();
    list[P::DovranaPicture] = DovranaPicture();
    list[P::ClearInputsHover] = Eraser(true);
    list[P::SeatPicture] = SeatPicture();
    list[P::CirclesTemplate] = CirclesTemplate();
    list[P::LateralTemplate] = LateralTemplate();
    list[P::MeasurementRow] = MeasurementRowIcon();
    list[P::TrialMarked] = Flag(16);
    list[P::TimeBand] = Band(400, 100, 4, false);
    list[P::XYTemplate] = Target(240, 4, false);
    list[P::ZoneDiagram] = ZoneDiagram();
    list[P::Tile] = TileIcon(false);
    list[P::BodyFigure] = BodyFigure();
    list[P::ClearInputs] = Eraser(false);
    list[P::GradeIcon] = Star(24);
    list[P::ListIcon] = ListIcon();
    list[P::TileSeparator] = Chevron();
    list[P::SensorNone] = SensorIcon(0);
    list[P::SensorWired] = SensorIcon(1);
    list[P::BatteryGood] = SensorIcon(2);
    list[P::BatteryLow] = SensorIcon(3);
    list[P::TrialPending] = Dot(16, kGrey, true);
    list[P::SearchGlyph] = SearchGlyph();
    // Zoom classes: low shows few guide lines or rings, high many.
    list[P::StripsLow] = Band(400, 100, 2, false);
    list[P::StripsLowPause] = Band(400, 100, 2, true);
    list[P::StripsMedium] = Band(400, 100, 4, false);
    list[P::StripsMediumPause] = Band(400, 100, 4, true);
    list[P::StripsHigh] = Band(400, 100, 8, false);
    list[P::StripsHighPause] = Band(400, 100, 8, true);
    list[P::TargetLow] = Target(240, 2, false);
    list[P::TargetLowPause] = Target(240, 2, true);
    list[P::TargetMedium] = Target(240, 4, false);
    list[P::TargetMediumPause] = Target(240, 4, true);
    list[P::TargetHigh] = Target(240, 8, false);
    list[P::TargetHighPause] = Target(240, 8, true);
    list[P::FootLeft] = Foot(40, 60, false, kAccent);
    list[P::FootRight] = Foot(40, 60, true, kBlue);
    list[P::RightLegTile] = LegTile(true);
    list[P::LeftLegTile] = LegTile(false);
    // Any slot not assigned above becomes a blank 16 x 16 picture, so no container entry is an
    // empty image.
    for (QImage& img : list)
        if (img.isNull())
            img = Blank(16, 16);
    return list;
}

std::vector<QImage> MakePictogramList()
{
    // Pictures are placed at the indices defined in t6::pictogram.
    std::vector<QImage> list(t6::pictogram::Count);
    list[t6::pictogram::Lateral] = LateralPictogram();
    list[t6::pictogram::Circles] = SeatPictogram(false);
    list[t6::pictogram::Concentration] = SeatPictogram(true);
    list[t6::pictogram::Balance] = BalancePictogram();
    return list;
}

QImage MakeSplashPicture()
{
    // An opaque RGB32 picture; the gradient below covers every pixel.
    QImage img(500, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 500, 300);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.6, QColor(252, 238, 200));
    g.setColorAt(1, QColor(240, 190, 80));
    p.fillRect(img.rect(), g);
    // The trace colour is the suite's blue at alpha 210, so the gradient shows through slightly.
    DrawSwayCurve(p, QRectF(330, 30, 150, 150), QColor(40, 95, 165, 210), 1.6);
    p.setPen(kOutline);
    p.setFont(Font(52, true));
    p.drawText(QRectF(30, 50, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tremora 6"));
    p.setPen(kBlue);
    p.setFont(Font(16));
    p.drawText(QRectF(34, 120, 440, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Gleichgewicht \u00b7 Haltung \u00b7 Koordination"));
    p.setPen(QPen(kAccent, 4));
    // A short accent rule under the subtitle, from x 34 to 200.
    p.drawLine(QPointF(34, 160), QPointF(200, 160));
    p.end();
    return img;
}

}  // namespace t6res
