// The seat tachometer page printed through PrintToPdf and read back with
// pdftotext: fixed captions, the caller's values and the patient lines at
// their places, the practice footer, no page number and no customer header.
#include "report_fixture.h"

#include <QFileInfo>

#include "platform/common/numbers.h"
#include "reports/print_to_pdf.h"
#include "reports/tacho_page.h"

using namespace t6;
using namespace rtest;

namespace {

TachoPageInput Filled()
{
    TachoPageInput in;
    in.Picture = QImage(601, 601, QImage::Format_RGB32);
    in.Picture.fill(Qt::white);
    // Distances and results are ready-made strings and must come out in the PDF exactly as given.
    in.Distances = { "5.4 m", "43.1 m", "15.7 km" };
    in.Results = { "281", "1.7 mm", "734" };
    in.Patient = TachoPagePatient { "Jürgen", "Müller", "P-17" };
    in.Practice = { "Praxis Sitz", "", "Weg", "1", "", "", "", "", "", "", "www.p.de" };
    in.Today = QDate(2026, 12, 14);
    return in;
}

} // namespace

TEST(TachoPage, PrintedValuesAndCaptionsAtTheirPlaces)
{
    t6test::TempDir tmp;
    QString pdf;
    // The PDF is written into a fresh folder under the temp directory, and its file name must
    // start with "~tmp".
    ASSERT_NO_FATAL_FAILURE(PrintPrivately(TachoDocument(Filled()), tmp.path() + "/Kessmar/", &pdf));
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith("~tmp"));

    const auto words = Words(pdf);
    // Positions are those pdftotext reports. Captions sit at x 16 or 144 and values at x 207, and
    // the rows of a block are 14 apart (490, 504, 518).
    ExpectTextsAt(words,
        {
            { 0, 95, "14.12.2026 | Sitztachometer | Jürgen Müller | P-17" },
            { 8, 186, "VELTRIX Sitztachometer" },
            { 8, 213, "Ihr Ergebnis:" },
            { 16, 462, "Name:" },
            { 135, 462, "Jürgen Müller" },
            { 16, 490, "Zurückgelegter Weg" },
            { 144, 490, "- pro Std.:" },
            { 144, 504, "- pro 8 Std.:" },
            { 144, 518, "- pro Jahr:" },
            { 207, 490, "5.4 m" },
            { 207, 504, "43.1 m" },
            { 207, 518, "15.7 km" },
            { 16, 545, "Steuerimpulse pro Std.:" },
            { 16, 559, "Durchschnittl. Impulsweg:" },
            { 16, 573, "Konzentrationsfaktor (max. 1000):" },
            { 207, 545, "281" },
            { 207, 559, "1.7 mm" },
            { 207, 573, "734" },
            { 0, 600, "Praxis Sitz | Weg 1" },
            { 0, 612, "www.p.de" },
        });
    // No word anywhere on the page may be "Seite".
    for (const PdfWord& w : words)
        EXPECT_NE(w.text, "Seite") << "the page prints no page number";
    EXPECT_EQ(Info(pdf).value("Author"), "Tremora PDF Generator");
}

TEST(TachoPage, WithoutPatientTheTopLineHasDateAndTitleOnly)
{
    TachoPageInput in = Filled();
    // Without a patient the top line keeps only date and title, and the name label disappears from
    // the page.
    in.Patient.reset();
    EXPECT_EQ(TachoTopLine(in).Text(), "14.12.2026 | Sitztachometer");
    const QStringList labels = TachoPage(in).LabelTexts();
    EXPECT_TRUE(labels.contains("14.12.2026 | Sitztachometer"));
    EXPECT_FALSE(labels.contains("Jürgen Müller"));
}
