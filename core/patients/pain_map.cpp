/*
 * Converts the pain map between its stored 23-byte record and PainMapState, hit-tests mouse
 * positions against the fixed body points, and paints those points onto the figure. ReadPainMap
 * and EncodePainMap use the same byte layout, so selections and in-range pain values survive a
 * round trip. UpdateHover and PressBodyMap change the state and return whether a repaint is
 * needed. DrawBodyMap only reads the selection and hover arrays. Every position comes from the one
 * static table returned by BodyMapPoints.
 */
#include "core/patients/pain_map.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace t6 {

const std::array<BodyMapPoint, kBodyPointCount>& BodyMapPoints()
{
    using S = LabelSide;
    // Built once on first call. Each entry's position is also its index in the selection, hover
    // and labels arrays, and side sets where DrawBodyMap places the label.
    static const std::array<BodyMapPoint, kBodyPointCount> points = { {
        { 84, 54, S::Below }, // HWS
        { 47, 71, S::Left }, // SR
        { 123, 71, S::Right }, // SL
        { 84, 97, S::Below }, // BWS
        { 39, 118, S::Left }, // ER
        { 130, 118, S::Right }, // EL
        { 84, 137, S::Above }, // LWS
        { 63, 153, S::Left }, // HR
        { 106, 153, S::Right }, // HL
        { 25, 163, S::Below }, // HAR
        { 144, 163, S::Below }, // HAL
        { 59, 236, S::Left }, // KR
        { 112, 236, S::Right }, // KL
        { 59, 303, S::Left }, // SGR
        { 112, 303, S::Right }, // SGL
        { 84, 24, S::Above }, // Kopf
        { 84, 153, S::Below }, // Becken
        { 56, 320, S::Left }, // FR
        { 115, 320, S::Right }, // FL
    } };
    return points;
}

void ResetPainMap(PainMapState& state)
{
    state.BodyMapSelection.fill(0);
    state.PainValue = 0;
}

void ReadPainMap(PainMapState& state, const QByteArray& blob)
{
    ResetPainMap(state);
    const int n = int(blob.size());
    // Casting to uint8 keeps bytes above 127 from turning negative.
    const auto byte = [&blob](int i) { return std::uint8_t(blob[i]); };
    // Points 1..15 come from bytes 0..14, so a 10-byte blob sets only points 1..10.
    for (int i = 0; i < 15 && i < n; ++i)
        state.BodyMapSelection[size_t(i)] = byte(i) != 0 ? 1 : 0;
    // The pain value is taken only when all four bytes are present. With 17 bytes it keeps the 0
    // set by the reset.
    if (n >= 19) {
        // Little-endian: the bytes 05 00 00 00 give 5, and FF FF FF FF give -1, which is out of
        // range and reads as 0.
        const std::uint32_t raw = std::uint32_t(byte(15)) | (std::uint32_t(byte(16)) << 8)
            | (std::uint32_t(byte(17)) << 16) | (std::uint32_t(byte(18)) << 24);
        const std::int32_t value = std::int32_t(raw);
        state.PainValue = (value >= 0 && value <= 10) ? value : 0;
    }
    // Point i (15..18) sits at byte i+4 (19..22). A 21-byte blob therefore fills points 16 and 17
    // only.
    for (int i = 15; i < kBodyPointCount && i + 4 < n; ++i)
        state.BodyMapSelection[size_t(i)] = byte(i + 4) != 0 ? 1 : 0;
}

QByteArray EncodePainMap(const PainMapState& state)
{
    QByteArray out(kPainMapRecordSize, '\0');
    for (int i = 0; i < 15; ++i)
        out[i] = char(state.BodyMapSelection[size_t(i)] ? 1 : 0);
    // The value is written as it is, without clamping, in the same little-endian order ReadPainMap
    // expects.
    const std::uint32_t v = std::uint32_t(state.PainValue);
    for (int b = 0; b < 4; ++b)
        out[15 + b] = char((v >> (8 * b)) & 0xFF);
    for (int i = 15; i < kBodyPointCount; ++i)
        out[i + 4] = char(state.BodyMapSelection[size_t(i)] ? 1 : 0);
    return out;
}

bool UpdateHover(PainMapState& state, int mx, int my)
{
    bool changed = false;
    const auto& points = BodyMapPoints();
    for (int i = 0; i < kBodyPointCount; ++i) {
        const int dx = std::abs(mx - points[size_t(i)].x);
        const int dy = std::abs(my - points[size_t(i)].y);
        std::uint8_t& hover = state.BodyMapHover[size_t(i)];
        // Hysteresis: a point turns on within 6 pixels and off only beyond 10. At a distance of 8
        // it keeps its state, so the highlight does not flicker at the edge.
        if (dx <= 6 && dy <= 6 && !hover) {
            hover = 1;
            changed = true;
        } else if ((dx > 10 || dy > 10) && hover) {
            hover = 0;
            changed = true;
        }
    }
    return changed;
}

bool PressBodyMap(PainMapState& state, int mx, int my)
{
    bool flipped = false;
    const auto& points = BodyMapPoints();
    for (int i = 0; i < kBodyPointCount; ++i) {
        // Points less than 20 pixels apart can flip together. For example, LWS (84,137) and Becken
        // (84,153) both flip on a press at (84,145).
        if (std::abs(mx - points[size_t(i)].x) <= 10 && std::abs(my - points[size_t(i)].y) <= 10) {
            std::uint8_t& s = state.BodyMapSelection[size_t(i)];
            s = s ? 0 : 1;
            flipped = true;
        }
    }
    return flipped;
}

QImage DrawBodyMap(const QImage& figure, const PainMapState& state, const QStringList& labels)
{
    // Without a figure the points are drawn on a white 170x340 canvas.
    QImage img = figure.isNull() ? QImage(170, 340, QImage::Format_ARGB32_Premultiplied)
                                 : figure.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (figure.isNull())
        img.fill(Qt::white);
    QPainter p(&img);
    QFont regular = p.font();
    regular.setPixelSize(10);
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    const auto& points = BodyMapPoints();
    for (int i = 0; i < kBodyPointCount; ++i) {
        const BodyMapPoint& pt = points[size_t(i)];
        const bool hovered = state.BodyMapHover[size_t(i)] != 0;
        // Hovered points get a larger outline. d, the gap between the centre and the label, is one
        // pixel more than the half-size.
        const int half = hovered ? 10 : 6;
        const int d = hovered ? 11 : 7;
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(pt.x - half, pt.y - half), QPoint(pt.x + half, pt.y + half)));
        p.setFont(hovered ? bold : regular);
        const QString text = i < labels.size() ? labels[i] : QString();
        const QFontMetrics fm(p.font());
        const int w = fm.horizontalAdvance(text);
        const int h = fm.height();
        int left = 0, top = 0;
        switch (pt.side) {
        case LabelSide::Above:
            left = pt.x - w / 2;
            // Above: the label's bottom edge sits d pixels above the centre. Below and the side
            // cases mirror this.
            top = pt.y - d - h;
            break;
        case LabelSide::Below:
            left = pt.x - w / 2;
            top = pt.y + d;
            break;
        case LabelSide::Left:
            left = pt.x - w - d;
            top = pt.y - h / 2;
            break;
        case LabelSide::Right:
            left = pt.x + d;
            top = pt.y - h / 2;
            break;
        }
        p.drawText(QRect(left, top, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
        // The filled green square is drawn after the label, inside the outline, with the pen still
        // black.
        if (state.BodyMapSelection[size_t(i)]) {
            const int s = hovered ? 6 : 3;
            p.setBrush(QColor(0, 255, 0));
            p.drawRect(QRect(QPoint(pt.x - s, pt.y - s), QPoint(pt.x + s, pt.y + s)));
        }
    }
    // Ends painting before the image is returned.
    p.end();
    return img;
}

} // namespace t6
