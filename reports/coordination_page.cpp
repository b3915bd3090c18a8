/*
 * Builds the coordination report page: a patient head, a captioned table of three or four exercise
 * rows, a total block and the practice footer. Each row's band, title, pictogram and right-aligned
 * points are placed from the kRows table, and WithPlatform decides whether the fourth row is
 * printed and where the total sits. CoordinationPictogram recolours each loaded pictogram onto the
 * row grey, or draws a placeholder for a null one. LoadCoordinationPictograms and
 * CoordinationPageInputFromRecord fill the input from a picture list file and a stored record, so
 * the page itself only lays out the input it is given.
 */
#include "reports/coordination_page.h"

#include <QPainter>

#include "core/records/measurement_record.h"
#include "platform/common/numbers.h"
#include "platform/i18n/string_table.h"
#include "platform/media/media_container.h"
#include "platform/media/picture_list.h"
#include "reports/report_frame.h"

namespace t6 {

namespace {

// The rows' background (14671839 = RGB 223, 223, 223).
const QColor kRowGrey { 223, 223, 223 };

// Layout of one exercise row; pictureX is absolute, while pictureY is an offset from the row's
// top.
struct RowGeometry {
    double top; // the row panel's top in the body
    const char* title;
    double titleWidth;
    double pictureX, pictureY, pictureW, pictureH;
};

// Row tops step by 56: a 50-high grey band plus a 6-point gap. The fourth entry is only used when
// the platform row is printed.
const RowGeometry kRows[4] = {
    { 287, QT_TRANSLATE_NOOP("Report", "Twist:"), 79, 160, 18, 40, 14 },
    { 343, QT_TRANSLATE_NOOP("Report", "Hula Hoop:"), 79, 160, 5, 40, 40 },
    { 399, QT_TRANSLATE_NOOP("Report", "Konzentration:"), 79, 160, 5, 40, 40 },
    { 455, QT_TRANSLATE_NOOP("Report", "Balance im Stehen:"), 109, 152, 5, 56, 40 },
};

// The printed pictograms are drawn at three times their item's size.
constexpr int kPictureScale = 3;

} // namespace

PatientNameLine CoordinationTopLine(const CoordinationPageInput& input)
{
    return PatientPageTopLine(input.Today, Str("Koordinations-Check"), input.Patient);
}

// Gives back an image at kPictureScale times w x h for a null picture, and the recoloured picture
// at its own size otherwise.
QImage CoordinationPictogram(const QImage& picture, int w, int h)
{
    if (picture.isNull()) {
        // Row 1's 40 x 14 item, for example, gets a 120 x 42 placeholder.
        QImage placeholder(w * kPictureScale, h * kPictureScale, QImage::Format_RGB32);
        placeholder.fill(kRowGrey);
        QPainter p(&placeholder);
        p.setPen(QPen(QColor(128, 128, 128), kPictureScale));
        // The frame is inset one scale step at the top and left and two at the right and bottom,
        // which keeps the 3-pixel pen inside the image.
        p.drawRect(placeholder.rect().adjusted(kPictureScale, kPictureScale, -2 * kPictureScale, -2 * kPictureScale));
        return placeholder;
    }
    // White pixels take the background colour, so the picture sits on the
    // row as the original transparent bitmap did.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb grey = kRowGrey.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // OR-ing in full alpha makes a white pixel match whatever its alpha, and fully
            // transparent pixels of any colour become grey as well.
            if (qAlpha(line[x]) == 0 || (line[x] | 0xff000000u) == white)
                line[x] = grey;
        }
    }
    // Dropping the alpha channel here does not lose anything visible, because every transparent
    // pixel has already been replaced with grey.
    return out.convertToFormat(QImage::Format_RGB32);
}

ReportPage CoordinationPage(const CoordinationPageInput& input)
{
    ReportPage page;
    AddPatientPageHead(page, input.BuiltinHeader, CoordinationTopLine(input),
        ReportText(QT_TRANSLATE_NOOP("Report", "VELTRIX Koordinations-Check")));
    // These two rules bracket the caption row at 262.
    page.Fill(0, 256, 381, 1, Qt::black);
    page.Fill(0, 280, 381, 1, Qt::black);
    page.Label(8, 262, 79, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Disziplin:")), 10);
    page.Label(272, 262, 79, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Ihre Punktzahl:")), 10);

    const int rows = input.WithPlatform ? 4 : 3;
    for (int i = 0; i < rows; ++i) {
        const RowGeometry& r = kRows[i];
        page.Fill(0, r.top, 381, 50, kRowGrey);
        page.Label(8, r.top + 11, r.titleWidth, 23, ReportText(r.title), 10);
        page.Picture(r.pictureX, r.top + r.pictureY, r.pictureW, r.pictureH,
            CoordinationPictogram(input.Pictograms[static_cast<std::size_t>(i)], static_cast<int>(r.pictureW),
                static_cast<int>(r.pictureH)));
        // LastItem is the label added just before it, so alignRight must follow that Label call
        // directly.
        page.Label(272, r.top + 11, 40, 23, input.Points[static_cast<std::size_t>(i)], 12);
        page.LastItem().alignRight = true;
    }

    // The total follows the last printed row: below row 4 with the platform,
    // in row 4's place without it.
    const double shift = input.WithPlatform ? 0 : 56;
    // A shift of 56 is one row pitch. Without the platform the rules fall at 456 and 480, which is
    // row 4's place.
    page.Fill(0, 512 - shift, 381, 1, Qt::black);
    page.Fill(0, 536 - shift, 381, 1, Qt::black);
    page.Label(8, 518 - shift, 79, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Gesamt:")), 10, true);
    page.Label(272, 518 - shift, 40, 23, input.Total, 12, true);
    page.LastItem().alignRight = true;

    // Practice footer: two lines, no rule, no pictures, no page number.
    AddPracticeFooterLines(page, input.Practice);
    return page;
}

ReportDocument CoordinationDocument(const CoordinationPageInput& input)
{
    return PatientReportDocument(CoordinationPage(input));
}

// When the list does not load, all four images stay null, and CoordinationPictogram then prints
// placeholders for them.
std::array<QImage, 4> LoadCoordinationPictograms(const QString& path, QString* error)
{
    std::array<QImage, 4> out;
    PictureList list;
    if (!list.load(path, error, kPictogramListSignature))
        return out;
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = list.image(i);
    return out;
}

std::optional<CoordinationPageInput> CoordinationPageInputFromRecord(
    QByteArrayView daten, const CoordinationRecordContext& context, QString* error)
{
    const std::optional<CoordinationRecord> r = DecodeCoordinationRecord(daten, error);
    if (!r)
        return std::nullopt;
    CoordinationPageInput in;
    in.WithPlatform = r->withPlatform();
    // All four points are formatted. Without the platform the fourth is simply never printed.
    in.Points = { QString::number(r->Lateral), QString::number(r->Circles), QString::number(r->SeatXY),
        QString::number(r->PlatformXY) };
    // Integer mean, cut toward zero, as the patient report always printed it.
    const std::int64_t three = std::int64_t(r->Lateral) + r->Circles + r->SeatXY;
    // The sum is taken in 64 bits so it cannot overflow before the division. Example: 7, 8, 9 give
    // 24 / 3 = 8; with a platform value of 5 the sum is 29, and 29 / 4 = 7.
    in.Total = QString::number(in.WithPlatform ? (three + r->PlatformXY) / 4 : three / 3);
    in.Patient = context.Patient;
    in.Practice = context.Practice;
    in.BuiltinHeader = context.BuiltinHeader;
    in.Pictograms = context.Pictograms;
    in.Today = context.Today;
    return in;
}

} // namespace t6
