// Turns a ReportDocument into PDF bytes and holds the calls that fill its pages. ReportPage's
// methods append ReportItems in page units, adding the body corner for body-relative calls.
// RenderPdf paints each page's items through DrawItem on a 72-dpi QPdfWriter scaled by
// kPointsPerUnit. It then passes the bytes through SetDocumentSettings, which uses qpdf to rewrite
// the document information and viewer preferences. Labels are fitted while drawing: FitLabel
// shrinks the font and then cuts with an ellipsis, and FitName shortens first names via
// FirstNameForms before choosing one smaller line or two lines.
#define POINTERHOLDER_TRANSITION 4
#include "reports/report_document.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "reports/canvas.h"

namespace t6 {
namespace {

QFont ToQFont(const ReportFont& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    return font;
}

// The characters of a text, a surrogate pair kept together.
QStringList CharacterList(const QString& text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end has no partner and stays alone; a letter followed by an
        // emoji gives two entries, not three code units.
        const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out << text.mid(i, n);
        i += n - 1;
    }
    return out;
}

// Width of a label's text in its font, with its character spacing.
double LabelTextWidth(const QFontMetricsF& fm, const ReportItem& item, const QString& text)
{
    if (item.font.letterSpacing == 0 || item.alignRight)
        return fm.horizontalAdvance(text);
    double w = 0;
    for (const QString& ch : CharacterList(text))
        w += fm.horizontalAdvance(ch) + item.font.letterSpacing;
    return w;
}

// The font and text a label is drawn with, kept inside its width limit.
std::pair<QFont, QString> FitLabel(const ReportItem& item, QPaintDevice* device)
{
    QFont font = ToQFont(item.font);
    const double limit = LabelWidthLimit(item);
    double width = LabelTextWidth(QFontMetricsF(font, device), item, item.text);
    // A limit of zero or less, as from a box starting at or right of the body's right edge, leaves
    // the text untouched.
    if (width <= limit || limit <= 0)
        return { font, item.text };
    const double smallest = item.font.size * kLabelMinScale;
    // The first guess scales linearly and is floored at kLabelMinScale: size 10, width 200, limit
    // 150 gives 7.5; a limit of 100 would give 5, raised to 6.
    double size = std::max(item.font.size * limit / width, smallest);
    // The advance does not scale exactly with the size: step down until it fits.
    for (int i = 0; i < 20; ++i) {
        font.setPointSizeF(size);
        width = LabelTextWidth(QFontMetricsF(font, device), item, item.text);
        if (width <= limit || size <= smallest)
            break;
        // Each further step takes 3% off, never below the floor; twenty steps bound the search.
        size = std::max(size * 0.97, smallest);
    }
    if (width <= limit)
        return { font, item.text };
    const QFontMetricsF fm(font, device);
    QString text = item.text;
    const QString ellipsis(QChar(0x2026));
    // With the font at its floor, single code units are chopped from the end until text plus
    // ellipsis fits.
    while (!text.isEmpty() && LabelTextWidth(fm, item, text + ellipsis) > limit)
        text.chop(1);
    // When not even the ellipsis fits, the label draws nothing.
    return { font, text.isEmpty() ? QString() : text + ellipsis };
}

// The size at which a text fits the width limit, at most the font's own.
double FittingSize(QFont font, const QString& text, double limit, QPaintDevice* device)
{
    double size = font.pointSizeF();
    const double width = QFontMetricsF(font, device).horizontalAdvance(text);
    // Unlike FitLabel there is no lower bound on the size here.
    if (width <= limit || limit <= 0)
        return size;
    // Example: size 10, width 120, limit 100 starts the search at 8.33.
    size = size * limit / width;
    // The advance does not scale exactly with the size: step down until it fits.
    for (int i = 0; i < 40; ++i) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font, device).horizontalAdvance(text) <= limit)
            break;
        size *= 0.97;
    }
    // After 40 steps the last size is returned even if the text still overflows.
    return size;
}

struct FittedName {
    QFont font;
    QStringList lines;
};

// A patient's name line kept to its box without cutting the surname: the
// first names shortened, then one line set smaller or two lines (first
// names above, the surname below), whichever keeps the larger font.
FittedName FitName(const ReportItem& item, QPaintDevice* device)
{
    const PatientNameLine& n = *item.name;
    QFont font = ToQFont(item.font);
    const double limit = LabelWidthLimit(item);
    const QStringList forms = FirstNameForms(n.firstNames);
    const auto line = [&n](const QString& first) { return n.before + first + QLatin1Char(' ') + n.surname + n.after; };
    const QFontMetricsF fm(font, device);
    // Forms run from whole to all initials, so the first that fits at full size keeps the most of
    // the names.
    for (const QString& first : forms)
        if (fm.horizontalAdvance(line(first)) <= limit)
            return { font, { line(first) } };
    const QString oneLine = line(forms.back());
    QFont oneFont = font;
    oneFont.setPointSizeF(FittingSize(font, oneLine, limit, device));
    // Without first names or leading text there is nothing to place above the surname, so only the
    // one-line form remains.
    if ((n.before + n.firstNames).trimmed().isEmpty())
        return { oneFont, { oneLine } };
    // Two lines: as large as the box's height allows and the surname's line
    // fits, with the longest form of the first names that fits above it.
    const double heightPerSize = fm.height() / item.font.size;
    QFont twoFont = font;
    twoFont.setPointSizeF(std::min(item.font.size, item.box.height() / (2 * heightPerSize)));
    // The surname line is fitted first because it is never shortened; the first-names line must
    // then fit at that size or smaller.
    const QString second = n.surname.trimmed() + n.after;
    twoFont.setPointSizeF(FittingSize(twoFont, second, limit, device));
    QString first = n.before + forms.back();
    const QFontMetricsF twoMetrics(twoFont, device);
    // The longest form that fits above at the surname's size is taken; if none fits, the shortest
    // is kept and the size shrinks further below.
    for (const QString& form : forms)
        if (twoMetrics.horizontalAdvance(n.before + form) <= limit) {
            first = n.before + form;
            break;
        }
    twoFont.setPointSizeF(FittingSize(twoFont, first, limit, device));
    // Two lines win only with a strictly larger size; on a tie the single line is kept.
    if (twoFont.pointSizeF() > oneFont.pointSizeF())
        return { twoFont, { first.trimmed(), second } };
    return { oneFont, { oneLine } };
}

void DrawItem(QPainter& p, const ReportItem& item)
{
    switch (item.kind) {
    case ReportItem::Rect:
        p.fillRect(item.box, item.color);
        break;
    case ReportItem::Image: {
        if (item.picture.isNull() || item.box.isEmpty())
            break;
        QRectF target = item.box;
        if (item.keepAspect) {
            // The picture is scaled to fit inside the box but keeps the box's top-left corner, so
            // it is not centred.
            const QSizeF fitted = QSizeF(item.picture.size()).scaled(item.box.size(), Qt::KeepAspectRatio);
            target = QRectF(item.box.topLeft(), fitted);
        }
        p.drawImage(target, item.picture);
        break;
    }
    case ReportItem::Label:
        if (item.name) {
            const FittedName fitted = FitName(item, p.device());
            p.setFont(fitted.font);
            p.setPen(item.color);
            const QFontMetricsF fm(p.font(), p.device());
            // The first baseline is one ascent below the box's top; further lines follow at the
            // font's height, without clipping to the box.
            double baseline = item.box.y() + fm.ascent();
            for (const QString& line : fitted.lines) {
                p.drawText(QPointF(item.box.x(), baseline), line);
                baseline += fm.height();
            }
        } else if (!item.text.isEmpty()) {
            const auto [font, text] = FitLabel(item, p.device());
            p.setFont(font);
            p.setPen(item.color);
            const QFontMetricsF fm(p.font(), p.device());
            const double baseline = item.box.y() + fm.ascent();
            if (item.alignRight) {
                p.drawText(QPointF(item.box.right() - fm.horizontalAdvance(text), baseline), text);
            } else if (item.font.letterSpacing == 0) {
                p.drawText(QPointF(item.box.x(), baseline), text);
            } else {
                // Character spacing: each character placed on its own, the
                // given distance further than its advance.
                double x = item.box.x();
                for (const QString& ch : CharacterList(text)) {
                    p.drawText(QPointF(x, baseline), ch);
                    x += fm.horizontalAdvance(ch) + item.font.letterSpacing;
                }
            }
        }
        break;
    case ReportItem::Text: {
        if (item.text.isEmpty())
            break;
        const QFont font = ToQFont(item.font);
        p.setFont(font);
        p.setPen(item.color);
        const QFontMetricsF fm(font, p.device());
        const double leading = item.leading > 0 ? item.leading : fm.height();
        double y = item.box.y();
        // Each line of the text wraps at the block's width; what does not fit
        // below the block is left out.
        for (const QString& para : item.text.split(QLatin1Char('\n'))) {
            QTextLayout layout(para, font, p.device());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Each QTextLine only finds where the paragraph breaks; the text is drawn with
                // drawText from the line's range, trimmed of the spaces at the break.
                line.setLineWidth(item.box.width());
                // Half a unit of tolerance keeps a last line that ends just past the bottom; once
                // a line is cut, y stops growing, so every later paragraph is cut at the same
                // check.
                if (y + leading > item.box.bottom() + 0.5)
                    break;
                p.drawText(
                    QPointF(item.box.x(), y + fm.ascent()), para.mid(line.textStart(), line.textLength()).trimmed());
                y += leading;
            }
            layout.endLayout();
        }
        break;
    }
    }
}

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

QByteArray SetDocumentSettings(const QByteArray& pdfBytes, const DocumentSettings& s)
{
    QPDF pdf;
    // qpdf throws on bytes it cannot parse; RenderPdf catches the exception and turns it into the
    // error text.
    pdf.processMemoryFile("report", pdfBytes.constData(), size_t(pdfBytes.size()));
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A missing or non-dictionary /Info entry is replaced by a new indirect dictionary attached to
    // the trailer.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(Utf8(s.author)));
    if (s.creator.isEmpty())
        info.removeKey("/Creator");
    else
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(Utf8(s.creator)));
    if (s.creationDate.isValid())
        info.replaceKey("/CreationDate",
            QPDFObjectHandle::newString(Utf8(s.creationDate.toString(QStringLiteral("'D:'yyyyMMddHHmmss")))));
    else
        info.removeKey("/CreationDate");
    // ModDate is always dropped, so only the stored creation date remains.
    info.removeKey("/ModDate");
    // The preferences are replaced as a whole: a false flag is left out rather than written as
    // false.
    QPDFObjectHandle prefs = QPDFObjectHandle::newDictionary();
    if (s.fitWindow)
        prefs.replaceKey("/FitWindow", QPDFObjectHandle::newBool(true));
    if (s.centerWindow)
        prefs.replaceKey("/CenterWindow", QPDFObjectHandle::newBool(true));
    pdf.getRoot().replaceKey("/ViewerPreferences", prefs);
    pdf.getRoot().removeKey("/Outlines");

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(false);
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
}

} // namespace

double LabelWidthLimit(const ReportItem& item)
{
    // Name labels set fitBox, so they are kept to their own box.
    if (item.fitBox)
        return item.box.width();
    const double bodyRight = page::kBodyX + page::kBodyWidth;
    if (item.alignRight)
        return item.box.right() - page::kBodyX;
    // Example: a label added at body x 300 has box.x 333, and the body's right edge at 414 leaves
    // it 81 units.
    return bodyRight - item.box.x();
}

void ReportPage::Label(
    double x, double y, double w, double h, const QString& text, double size, bool bold, double letterSpacing)
{
    ReportItem item;
    item.kind = ReportItem::Label;
    // Body-relative coordinates become page coordinates by adding the body corner; every
    // ReportItem box is in page units.
    item.box = QRectF(page::kBodyX + x, page::kBodyY + y, w, h);
    item.text = text;
    item.font.size = size;
    item.font.bold = bold;
    item.font.letterSpacing = letterSpacing;
    items_.push_back(item);
}

void ReportPage::Text(double x, double y, double w, double h, const QString& text, double size, double leading)
{
    ReportItem item;
    item.kind = ReportItem::Text;
    item.box = QRectF(page::kBodyX + x, page::kBodyY + y, w, h);
    item.text = text;
    item.font.size = size;
    item.leading = leading;
    items_.push_back(item);
}

QString PatientNameLine::Text() const
{
    // Without any name there is no separating space: before "A" and after "B" give "AB".
    if (firstNames.isEmpty() && surname.isEmpty())
        return before + after;
    return before + firstNames + QLatin1Char(' ') + surname + after;
}

QStringList FirstNameForms(const QString& firstNames)
{
    // The whole string comes first, unaltered, even with extra spaces that the split below drops.
    QStringList forms { firstNames };
    QStringList names = firstNames.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto initial = [](const QString& name) {
        QStringList parts;
        for (const QString& part : name.split(QLatin1Char('-'), Qt::SkipEmptyParts))
            parts << CharacterList(part).value(0) + QLatin1Char('.');
        return parts.join(QLatin1Char('-'));
    };
    for (qsizetype k = names.size() - 1; k >= 0; --k) {
        names[k] = initial(names[k]);
        const QString form = names.join(QLatin1Char(' '));
        // A name already written as an initial gives the same form again and is skipped: "Anna M."
        // yields only "Anna M." and "A. M.".
        if (form != forms.back())
            forms << form;
    }
    // Empty first names give one empty form; a single name gives two, such as "Anna" and "A.".
    return forms;
}

void ReportPage::Name(double x, double y, double w, double h, const PatientNameLine& name, double size)
{
    Label(x, y, w, h, name.Text(), size);
    items_.back().fitBox = true;
    // Without first names and surname the item stays a plain label whose text is before + after.
    if (!name.firstNames.isEmpty() || !name.surname.isEmpty())
        items_.back().name = name;
}

void ReportPage::Fill(double x, double y, double w, double h, const QColor& color)
{
    ReportItem item;
    item.kind = ReportItem::Rect;
    item.box = QRectF(page::kBodyX + x, page::kBodyY + y, w, h);
    item.color = color;
    items_.push_back(item);
}

void ReportPage::Picture(double x, double y, double w, double h, const QImage& picture, bool keepAspect)
{
    ReportItem item;
    item.kind = ReportItem::Image;
    item.box = QRectF(page::kBodyX + x, page::kBodyY + y, w, h);
    item.picture = picture;
    item.keepAspect = keepAspect;
    items_.push_back(item);
}

void ReportPage::PageLabel(double x, double y, double w, double h, const QString& text, double size)
{
    ReportItem item;
    item.kind = ReportItem::Label;
    // Unlike the body-relative adders, no offset is added: x and y are page positions.
    item.box = QRectF(x, y, w, h);
    item.text = text;
    item.font.size = size;
    items_.push_back(item);
}

void ReportPage::PagePicture(const QRectF& box, const QImage& picture)
{
    ReportItem item;
    item.kind = ReportItem::Image;
    item.box = box;
    item.picture = picture;
    items_.push_back(item);
}

QStringList ReportPage::LabelTexts() const
{
    QStringList out;
    for (const ReportItem& i : items_)
        if (i.kind == ReportItem::Label || i.kind == ReportItem::Text)
            out << i.text;
    return out;
}

DocumentSettings PatientReportSettings()
{
    // These are fixed values, not the time of printing, so every patient report carries the same
    // author, creator and creation date.
    DocumentSettings s;
    s.author = QStringLiteral("Tremora PDF Generator");
    s.creator = QStringLiteral("Tremora6");
    s.creationDate = QDateTime(QDate(2012, 3, 5), QTime(7, 34, 28));
    return s;
}

ReportDocument PatientReportDocument(ReportPage page)
{
    ReportDocument doc;
    doc.settings = PatientReportSettings();
    doc.pages.push_back(std::move(page));
    return doc;
}

DocumentSettings ResultPageSettings()
{
    DocumentSettings s;
    s.author = QStringLiteral("Tremora PDF Generator");
    // No creator is set, so SetDocumentSettings removes the /Creator key.
    s.creationDate = QDateTime(QDate(2011, 11, 1), QTime(8, 52, 27));
    return s;
}

QByteArray RenderPdf(const ReportDocument& document, QString* error)
{
    InstallFontSubstitutes();
    QByteArray raw;
    {
        QBuffer buffer(&raw);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi one device unit is one PDF point, so the page size and kPointsPerUnit share a
        // unit.
        writer.setResolution(72);
        writer.setCreator(document.settings.creator);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(page::kPdfWidth, page::kPdfHeight), QPageSize::Point),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("Das PDF-Dokument kann nicht angelegt werden.");
            return {};
        }
        bool first = true;
        for (const ReportPage& pg : document.pages) {
            if (!first)
                writer.newPage();
            first = false;
            // Items are placed in report units; the page is drawn scaled to A4.
            painter.resetTransform();
            painter.scale(page::kPointsPerUnit, page::kPointsPerUnit);
            for (const ReportItem& item : pg.Items())
                DrawItem(painter, item);
        }
        painter.end();
    }
    try {
        return SetDocumentSettings(raw, document.settings);
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("Die Dokumenteinstellungen des Berichts können nicht gesetzt werden: %1")
                         .arg(QString::fromLocal8Bit(e.what()));
        return {};
    }
}

} // namespace t6
