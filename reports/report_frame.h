#pragma once
// What every report page shares: the customer header (four lines and a
// logo, or the built-in header picture), the top line, the page-number
// label and the two footer variants.
#include <QDate>
#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

#include "core/settings/binary_records.h"
#include "reports/report_document.h"

namespace t6 {

// German texts of the report pages in the translation context "Report".
QString ReportText(const char* german);

// The logo box of a page form: it keeps the last loaded picture and its
// geometry from one print to the next (a logo file that has gone leaves it
// as it was).
struct LogoBox {
    QRectF box { 33, 21, 147, 63 }; // page units (the header panel lies at 0, 0)
    QImage picture;
};

struct HeaderContent {
    std::array<QString, 4> lines;
    LogoBox logo;
};

// The size of the logo box for a picture of w x h pixels: 63 high when
// h * 7/3 >= w (width rounded half to even), else 147 wide.
QSizeF LogoBoxSize(int w, int h);

// Fills the header from the lines and the logo path. When any line or the
// path is set: a logo file that exists is loaded into the box at (33, 32);
// one that does not decode empties the box and sets *message; a missing
// file leaves the box unchanged. Otherwise the built-in picture fills the
// whole header panel (445 x 92 at 0, 0). `keep` is the form's logo box,
// updated in place.
HeaderContent ResolveHeader(const CustomerHeader& header, const QString& logoPath, const QImage& builtinHeader,
    LogoBox& keep, QString* message);

// Header panel items (logo box, lines 1..4).
void AddHeader(ReportPage& page, const HeaderContent& header);
// The top line at body (0, 95), 10 pt, and the page-number label at body
// (334, 95), 49 x 23, 10 pt (nothing when pageLabel is empty).
void AddTopLine(ReportPage& page, const PatientNameLine& topLine, const QString& pageLabel);

// The top line of a single patient page: "date | title", followed by
// " | Vorname Name | Nummer" while a patient is given.
PatientNameLine PatientPageTopLine(
    const QDate& today, const QString& title, const std::optional<ReportPatient>& patient);

// The head of a single patient page (coordination, seat tachometer): the
// built-in header picture, never the customer lines; the top line over the
// body's width (no page-number label beside it); the grey band with the
// title (18 pt) and "Ihr Ergebnis:".
void AddPatientPageHead(
    ReportPage& page, const QImage& builtinHeader, const PatientNameLine& topLine, const QString& title);

// The practice footer's two lines from the practice-details fields
// (LMDEdit1 .. LMDEdit11: institution, name, street, house number,
// postcode, town, country, telephone, fax, e-mail, web address).
std::array<QString, 2> PracticeFooterLines(const std::array<QString, 11>& fields);

// Footer items: the grey rule at body y 593, the two built-in pictures and
// the two lines.
void AddFooter(ReportPage& page, const QString& line1, const QString& line2);
// "Tremora 6" / "mehr Informationen unter " + the maker's web address.
void AddProductFooter(ReportPage& page);
void AddPracticeFooter(ReportPage& page, const std::array<QString, 11>& fields);
// The practice footer's two lines alone at body x 0 (no rule, no pictures):
// the coordination and the seat-tachometer page.
void AddPracticeFooterLines(ReportPage& page, const std::array<QString, 11>& fields);

// The maker's web address in the product footer.
extern const char* const kMakerWebAddress;

// The built-in footer pictures (212 x 192 and 82 x 71).
QImage FooterPictureLeft();
QImage FooterPictureRight();

// The grey of section bands and rules, the grey of the footer rule.
inline const QColor kBandGrey { 210, 210, 210 };
inline const QColor kFooterGrey { 150, 150, 150 };

} // namespace t6
