// Long names and header lines stay inside the page: every page kind printed
// with a 50-character surname (the column's size) and four full header
// lines, read back with pdftotext -bbox.
#include "report_fixture.h"


#include "reports/coordination_page.h"
#include "reports/patient_pages.h"
#include "reports/tacho_page.h"

using namespace t6;
using namespace rtest;

namespace {

// 50 characters, wide ones, as a surname column holds at most.
const QString kLongName = QString("Wolkenmeyer-Mühlhausen-Wittgenstein-WWWWWWWWWWWWWW").left(50);
const QString kLongFirst = QStringLiteral("Maximiliane");

} // namespace

class LongTexts : public ReportDbTest { };

TEST_F(LongTexts, EveryPageKindKeepsALongNameInsideThePage)
{
    t6test::TempDir out;
    const QString folder = out.path() + "/Kessmar/";
    OpenerSpy opener;

    TachoPageInput tacho;
    tacho.Distances = { "5.4 m", "43.1 m", "15.7 km" };
    tacho.Results = { "281", "1.7 mm", "734" };
    tacho.Patient = TachoPagePatient { kLongFirst, kLongName, "NR-1234567890" };
    tacho.Today = QDate(2026, 12, 14);
    ExpectWordsInsideThePage(PrintToPdf(TachoDocument(tacho), folder), "tachometer page", "Wolkenmeyer");
    // The name keeps its place and size where it fits: a short one is untouched.
    {
        const QStringList labels = TachoPage(tacho).LabelTexts();
        EXPECT_TRUE(labels.contains(kLongFirst + " " + kLongName)) << "the text itself is kept; the drawing fits it";
    }

    CoordinationPageInput koord;
    koord.Points = { "900", "850", "799", "700" };
    koord.Total = "812";
    koord.Patient = CoordinationPagePatient { kLongFirst, kLongName, "NR-1234567890" };
    koord.Today = QDate(2026, 12, 14);
    ExpectWordsInsideThePage(PrintToPdf(CoordinationDocument(koord), folder), "coordination page", "Wolkenmeyer");

    // The patient sheet with the customer header's four lines at their
    // full 35 characters, and page 3 of the patient report.
    for (int line = 0; line < 4; ++line)
        state.CustomerHeaderData.SetLine(line, QString(35, QChar('W')));
    const int patient = AddPatient({ { "NAME", kLongName }, { "VORNAME", kLongFirst }, { "NUMMER", "NR-1234567890" },
        { "STRASSE", QString(50, QChar('M')) }, { "HAUSNUMMER", "12a" } });
    OpenPatient(patient);
    const QString sheet = reports->PrintPatientSheet();
    ASSERT_FALSE(sheet.isEmpty());
    ExpectWordsInsideThePage(sheet, "patient sheet", "Wolkenmeyer");
    // The name on page 1 stays clear of the right column's captions at 234.
    for (const PdfWord& w : Words(sheet))
        if (w.page == 1 && std::abs(w.y - BY(280)) < 3 && w.x < BX(200)) {
            EXPECT_LT(w.right, BX(234)) << w.text.toStdString();
        }

    PatientReportForm& form = reports->Drucken();
    const ReportEnvironment env = reports->Environment();
    const HeaderContent header = form.Header(env);
    dm.Patienten.first();
    const PatientSheetData p = ReadPatientSheet(dm.Patienten);
    ReportDocument page3;
    page3.settings = PatientReportSettings();
    page3.pages.push_back(form.Page3(header, p, 150, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QImage(), env,
        PageNumberLabel(12, 12)));
    ExpectWordsInsideThePage(PrintToPdf(page3, folder), "page 3", "Wolkenmeyer");
}

// Long first names and surnames on every page that names the patient: the
// surname always stands whole, the first names are shortened first, and
// nothing leaves the name's box.
TEST_F(LongTexts, TheSurnameStandsWholeOnEveryPage)
{
    t6test::TempDir out;
    const QString folder = out.path() + "/Kessmar/";
    OpenerSpy opener;
    int nr = 0;
    for (const LongNameCase& c : LongNameCases()) {
        const QString nummer = QStringLiteral("NR-%1").arg(++nr);
        TachoPageInput tacho;
        tacho.Patient = TachoPagePatient { c.first, c.surname, nummer };
        tacho.Today = QDate(2026, 12, 14);
        const auto tachoWords = Words(PrintToPdf(TachoDocument(tacho), folder));
        ExpectNameWhole(tachoWords, 1, QRectF(BX(135), BY(462), 194, 23), c, "", "tachometer page");
        ExpectNameWhole(tachoWords, 1, QRectF(BX(0), BY(95), 381, 13), c, " | " + nummer, "tachometer top line");

        CoordinationPageInput koord;
        koord.Patient = CoordinationPagePatient { c.first, c.surname, nummer };
        koord.Today = QDate(2026, 12, 14);
        ExpectNameWhole(Words(PrintToPdf(CoordinationDocument(koord), folder)), 1, QRectF(BX(0), BY(95), 381, 13), c,
            " | " + nummer, "coordination top line");

        OpenPatient(AddPatient({ { "NAME", c.surname }, { "VORNAME", c.first }, { "NUMMER", nummer } }));
        const auto sheet = Words(reports->PrintPatientSheet());
        ExpectNameWhole(sheet, 1, QRectF(BX(90), BY(280), 140, 34), c, "", "cover page");
        for (int page : { 1, 2 })
            ExpectNameWhole(sheet, page, QRectF(BX(0), BY(95), 330, 14), c, " | " + nummer, "patient sheet top line");
    }
}

// The first names are shortened from the last one: each becomes its initial,
// a hyphenated name keeps its hyphen.
TEST(FirstNameForms, ShortenTheLastFirstNameFirst)
{
    const struct {
        QString first;
        QStringList forms;
    } cases[] = {
        { "Anna Lena Maria", { "Anna Lena Maria", "Anna Lena M.", "Anna L. M.", "A. L. M." } },
        { "Anna-Lena", { "Anna-Lena", "A.-L." } },
        { "Jo", { "Jo", "J." } },
        { "", { "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstNameForms(c.first), c.forms) << c.first.toStdString();
}
