#pragma once
// A report document: pages of positioned items in report units (a page is
// 447 x 632 units, A4's proportions), written as a PDF file with real text on
// full A4 pages: 1 unit = kPointsPerUnit PDF points.
// The document settings that the PDF writer cannot give (Author, Creator,
// the stored creation date, the viewer preferences) are set afterwards.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace t6 {

namespace page {
inline constexpr double kWidth = 447;
inline constexpr double kHeight = 632;
// The written page is a full A4 sheet (595 x 842 pt). Every position, size
// and font size in report units is scaled by this one factor when written,
// so the layout keeps its proportions (447 x 632 units take 595 x 841.3 pt).
inline constexpr double kPdfWidth = 595;
inline constexpr double kPdfHeight = 842;
inline constexpr double kPointsPerUnit = kPdfWidth / kWidth;
// The body panel fills the page inside the margins; body positions are
// relative to its corner.
inline constexpr double kBodyX = 33;
inline constexpr double kBodyY = 1;
inline constexpr double kBodyWidth = 381;
inline constexpr double kBodyHeight = 630;
} // namespace page

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double size = 8; // report units (printed as kPointsPerUnit times as many points)
    bool bold = false;
    double letterSpacing = 0; // extra units between characters
};

// A patient's name in a label: the first names and the surname, with the
// rest of the line before and after them. Printed, the surname always stands
// whole: a line too wide shortens the first names to initials (the last one
// first), then is set smaller or, where the label's box holds two lines, puts
// the surname (and what follows it) on a second line, whichever keeps the
// larger font.
struct PatientNameLine {
    QString firstNames, surname;
    QString before, after;
    // The whole line unshortened: before + first names + " " + surname +
    // after (before + after without a name).
    QString Text() const;
};

// The forms of the first names from the whole to the shortest: the last
// first name becomes an initial, then the one before it, and so on
// ("Anna Lena Maria" -> "Anna Lena M.", "Anna L. M.", "A. L. M."; a
// hyphenated name gives "A.-L.").
QStringList FirstNameForms(const QString& firstNames);

struct ReportItem {
    enum Kind { Label, Text, Rect, Image };
    Kind kind = Label;
    QRectF box; // page position and size in report units
    QString text;
    ReportFont font;
    QColor color = Qt::black; // text colour, or the fill of a rectangle
    double leading = 0; // text blocks: distance of the lines (0: the font's)
    QImage picture;
    bool keepAspect = false; // pictures: fit into the box keeping the proportions
    bool alignRight = false; // labels: the text ends at the box's right edge
    // Labels: a text too wide is kept to the box's width instead of to the
    // body's right edge (a label with a neighbour on its right).
    bool fitBox = false;
    // Labels that print a patient's name (text is its whole line).
    std::optional<PatientNameLine> name;
};

// The width a label's text may take: its box, or from its left edge to the
// body's right edge (from the body's left edge to its box's right edge when
// right-aligned). A text wider than that is set smaller, down to
// kLabelMinScale of its size, and what still does not fit is cut off with an
// ellipsis, so that no text runs off the page.
double LabelWidthLimit(const ReportItem& item);
inline constexpr double kLabelMinScale = 0.6;

class ReportPage {
public:
    // Positions relative to the body panel.
    void Label(double x, double y, double w, double h, const QString& text, double size, bool bold = false,
        double letterSpacing = 0);
    void Text(double x, double y, double w, double h, const QString& text, double size, double leading);
    // A label with a patient's name, kept to its box (see PatientNameLine);
    // every page that prints a patient's name places it through this.
    void Name(double x, double y, double w, double h, const PatientNameLine& name, double size);
    void Fill(double x, double y, double w, double h, const QColor& color);
    void Picture(double x, double y, double w, double h, const QImage& picture, bool keepAspect = false);
    // The same with page positions (the header panel lies over the margin).
    void PageLabel(double x, double y, double w, double h, const QString& text, double size);
    void PagePicture(const QRectF& box, const QImage& picture);

    const std::vector<ReportItem>& Items() const { return items_; }
    // The item added last, to set its colour or alignment (none: undefined).
    ReportItem& LastItem() { return items_.back(); }
    // The label items' texts in order (tests and the callers' checks).
    QStringList LabelTexts() const;

private:
    std::vector<ReportItem> items_;
};

struct DocumentSettings {
    QString author;
    QString creator; // empty: none
    QDateTime creationDate;
    bool fitWindow = true;
    bool centerWindow = true;
};

// Author "Tremora PDF Generator", Creator "Tremora6", 05.03.2012 07:34:28:
// the patient report, the coordination and the seat-tachometer page.
DocumentSettings PatientReportSettings();
// The same without Creator, 01.11.2011 08:52:27: the result page and the
// progress page.
DocumentSettings ResultPageSettings();

struct ReportDocument {
    DocumentSettings settings;
    std::vector<ReportPage> pages;
};

// The patient a single report page names in its top line.
struct ReportPatient {
    QString Vorname, Name, Nummer;
};

// A document of the one page with PatientReportSettings.
ReportDocument PatientReportDocument(ReportPage page);

// The finished PDF file's bytes; empty with *error set on failure.
QByteArray RenderPdf(const ReportDocument& document, QString* error = nullptr);

} // namespace t6
