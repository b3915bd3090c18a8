/*
 * Builds the parts that report pages share: the customer or built-in header, the patient top line,
 * and footers carrying product or practice text with two cached pictures. ResolveHeader turns the
 * customer's lines and logo into a HeaderContent, which AddHeader places; the LogoBox passed by
 * reference carries the last readable logo between calls. The Add functions only append items to a
 * ReportPage.
 */
#include "reports/report_frame.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "platform/common/numbers.h"
#include "platform/common/rounding.h"

namespace t6 {

const char* const kMakerWebAddress = "www.kessmar.de";

QString ReportText(const char* german)
{
    // Texts marked with QT_TRANSLATE_NOOP are looked up here at run time under the same "Report"
    // context.
    return QCoreApplication::translate("Report", german);
}

QSizeF LogoBoxSize(int w, int h)
{
    // A picture without a size gets the whole 147 x 63 box.
    if (w <= 0 || h <= 0)
        return QSizeF(147, 63);
    // 147 : 63 is 7 : 3, so this picks the limiting side: 300 x 200 is held by the height (466.7 ≥
    // 300) and gets width 94.5, rounded by RoundEven; 600 x 100 is held by the width and gets
    // height 24.5, rounded.
    if (h * 7.0 / 3.0 >= w)
        return QSizeF(RoundEven(w * 63.0 / h), 63);
    return QSizeF(147, RoundEven(h * 147.0 / w));
}

HeaderContent ResolveHeader(
    const CustomerHeader& header, const QString& logoPath, const QImage& builtinHeader, LogoBox& keep, QString* message)
{
    HeaderContent out;
    bool any = !logoPath.isEmpty();
    for (int i = 0; i < 4; ++i) {
        out.lines[size_t(i)] = header.Line(i);
        any = any || !out.lines[size_t(i)].isEmpty();
    }
    if (!any) {
        // With no customer content, the built-in picture fills the header box and all four lines
        // stay empty.
        out.logo.box = QRectF(0, 0, 445, 92);
        out.logo.picture = builtinHeader;
        return out;
    }
    // When the path is not a file, keep is left as it was, so a logo from an earlier call is used
    // again.
    if (!logoPath.isEmpty() && QFileInfo(logoPath).isFile()) {
        QImageReader reader(logoPath);
        const QImage picture = reader.read();
        // keep is moved before reading, so even a failed read leaves the box at the logo's corner,
        // with its picture cleared.
        keep.box.moveTo(33, 32);
        if (picture.isNull()) {
            keep.picture = QImage();
            if (message)
                *message
                    = ReportText(QT_TRANSLATE_NOOP("Report", "Das Logo %1 kann nicht gelesen werden.")).arg(logoPath);
        } else {
            keep.box.setSize(LogoBoxSize(picture.width(), picture.height()));
            keep.picture = picture;
        }
    }
    out.logo = keep;
    return out;
}

void AddHeader(ReportPage& page, const HeaderContent& header)
{
    if (!header.logo.picture.isNull())
        page.PagePicture(header.logo.box, header.logo.picture);
    // These labels have no fitBox, so each line may widen up to the body's right edge: 414 - 199 =
    // 215 units.
    page.PageLabel(199, 24, 194, 17, header.lines[0], 14);
    page.PageLabel(199, 40, 186, 17, header.lines[1], 12);
    page.PageLabel(199, 54, 194, 17, header.lines[2], 12);
    page.PageLabel(199, 67, 194, 17, header.lines[3], 12);
}

void AddTopLine(ReportPage& page, const PatientNameLine& topLine, const QString& pageLabel)
{
    // A long top line stays clear of the page number.
    page.Name(0, 95, pageLabel.isEmpty() ? page::kBodyWidth : 330, 14, topLine, 10);
    if (!pageLabel.isEmpty())
        page.Label(334, 95, 49, 23, pageLabel, 10);
}

std::array<QString, 2> PracticeFooterLines(const std::array<QString, 11>& f)
{
    const QString& institut = f[0];
    const QString& strasse = f[2];
    const QString& hausnummer = f[3];
    const QString& plz = f[4];
    const QString& ort = f[5];
    const QString& telefon = f[7];
    const QString& fax = f[8];
    const QString& email = f[9];
    const QString& url = f[10];
    QString line1;
    // Address and phone parts appear only with an institute name. Each present part adds a " | "
    // separator, the house number joins the street with a space, and the place follows only a
    // postcode: fields A, B, C, D, E give "A | B C | D E".
    if (!institut.isEmpty()) {
        line1 = institut;
        if (!strasse.isEmpty())
            line1 += QStringLiteral(" | ") + strasse;
        if (!hausnummer.isEmpty())
            line1 += QLatin1Char(' ') + hausnummer;
        if (!plz.isEmpty())
            line1 += QStringLiteral(" | ") + plz + QLatin1Char(' ') + ort;
        if (!telefon.isEmpty())
            line1 += QStringLiteral(" | Tel.:") + telefon;
        if (!fax.isEmpty())
            line1 += QStringLiteral(" | Fax:") + fax;
    }
    QString line2;
    if (!email.isEmpty())
        line2 = QStringLiteral("E-Mail: ") + email;
    // E-mail and web address are joined by " | " only when both exist.
    if (!url.isEmpty())
        line2 += (line2.isEmpty() ? QString() : QStringLiteral(" | ")) + url;
    return { line1, line2 };
}

void AddFooter(ReportPage& page, const QString& line1, const QString& line2)
{
    // A one-unit grey rule runs above the footer, with pictures at both sides and the two text
    // lines between them.
    page.Fill(0, 593, 381, 1, kFooterGrey);
    page.Picture(0, 600, 33, 30, FooterPictureLeft());
    page.Label(37, 600, 217, 13, line1, 8);
    page.Label(37, 612, 233, 18, line2, 8);
    page.Picture(341, 600, 35, 30, FooterPictureRight());
}

void AddProductFooter(ReportPage& page)
{
    AddFooter(page, QStringLiteral("Tremora 6"),
        ReportText(QT_TRANSLATE_NOOP("Report", "mehr Informationen unter ")) + QLatin1String(kMakerWebAddress));
}

void AddPracticeFooter(ReportPage& page, const std::array<QString, 11>& fields)
{
    const auto lines = PracticeFooterLines(fields);
    AddFooter(page, lines[0], lines[1]);
}

PatientNameLine PatientPageTopLine(
    const QDate& today, const QString& title, const std::optional<ReportPatient>& patient)
{
    const QString date = FormatDate(today);
    // Without a patient the whole line is leading text, so ReportPage::Name adds it as a plain
    // label.
    if (!patient)
        return { {}, {}, QStringLiteral("%1 | %2").arg(date, title), {} };
    const ReportPatient& p = *patient;
    // The name sits between "date | title | " and " | number", so fitting can shorten only the
    // first names.
    return { p.Vorname, p.Name, QStringLiteral("%1 | %2 | ").arg(date, title), QStringLiteral(" | ") + p.Nummer };
}

void AddPatientPageHead(
    ReportPage& page, const QImage& builtinHeader, const PatientNameLine& topLine, const QString& title)
{
    if (!builtinHeader.isNull())
        page.PagePicture(QRectF(0, 0, 445, 92), builtinHeader);
    page.Name(0, 95, page::kBodyWidth, 13, topLine, 10);
    page.Fill(0, 126, 381, 109, kBandGrey);
    page.Label(8, 186, 359, 23, title, 18);
    page.Label(8, 213, 359, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Ihr Ergebnis:")), 12);
}

void AddPracticeFooterLines(ReportPage& page, const std::array<QString, 11>& fields)
{
    const auto lines = PracticeFooterLines(fields);
    page.Label(0, 600, 355, 13, lines[0], 8);
    page.Label(0, 612, 145, 23, lines[1], 8);
}

QImage FooterPictureLeft()
{
    // The picture is painted once, on the first call, and kept in a function-local static; later
    // calls return that same image.
    static const QImage picture = [] {
        QImage img(212, 192, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 96, 160));
        p.drawEllipse(QRectF(16, 8, 176, 176));
        p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
        // A swaying line: the sway the measurements record.
        QPainterPath wave(QPointF(40, 96));
        wave.cubicTo(QPointF(70, 30), QPointF(100, 160), QPointF(130, 96));
        wave.cubicTo(QPointF(145, 64), QPointF(160, 80), QPointF(172, 96));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        return img;
    }();
    return picture;
}

QImage FooterPictureRight()
{
    static const QImage picture = [] {
        QImage img(82, 71, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 96, 160), 4));
        p.setBrush(QColor(220, 235, 245));
        p.drawRoundedRect(QRectF(6, 6, 70, 59), 10, 10);
        p.setPen(QColor(0, 96, 160));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(6, 6, 70, 59), Qt::AlignCenter, QStringLiteral("T6"));
        return img;
    }();
    return picture;
}

} // namespace t6
