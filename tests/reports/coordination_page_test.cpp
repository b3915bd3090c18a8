// The coordination page printed through PrintToPdf and read back with
// pdftotext: captions, rows and points at their places, the total block
// moved up into row 4's place without the platform, the page of a stored
// record with its integer mean, and the pictograms of the pictogram list
// (placeholders when the list is missing or damaged).
#include "report_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include "core/records/measurement_record.h"
#include "platform/media/media_container.h"
#include "reports/coordination_page.h"
#include "reports/print_to_pdf.h"

using namespace t6;
using namespace rtest;

namespace {

CoordinationPageInput Filled(bool withPlatform)
{
    CoordinationPageInput in;
    in.Points = { "900", "850", "799", withPlatform ? "700" : "" };
    in.Total = withPlatform ? "812" : "850";
    in.WithPlatform = withPlatform;
    in.Patient = CoordinationPagePatient { "Jürgen", "Müller", "P-17" };
    in.Practice = { "Praxis Sitz", "", "Weg", "1", "", "", "", "", "", "", "www.p.de" };
    in.Today = QDate(2026, 12, 14);
    return in;
}

// The word of the line at body y whose right edge lies at body x (a
// right-aligned label).
QString RightAlignedAt(const std::vector<PdfWord>& words, double right, double y)
{
    for (const PdfWord& w : words)
        if (std::abs(w.y - BY(y)) < 3 && std::abs(w.right - BX(right)) < 2)
            return w.text;
    return QStringLiteral("<nothing ending at %1,%2>").arg(right).arg(y);
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(CoordinationPage, WithThePlatformFourRowsAndTheTotalBelowThem)
{
    t6test::TempDir tmp;
    QString pdf;
    ASSERT_NO_FATAL_FAILURE(PrintPrivately(CoordinationDocument(Filled(true)), tmp.path() + "/Kessmar/", &pdf));

    const auto words = Words(pdf);
    ExpectTextsAt(words,
        {
            { 0, 95, "14.12.2026 | Koordinations-Check | Jürgen Müller | P-17" },
            { 8, 186, "VELTRIX Koordinations-Check" },
            { 8, 213, "Ihr Ergebnis:" },
            { 8, 262, "Disziplin:" },
            { 272, 262, "Ihre Punktzahl:" },
            { 8, 298, "Twist:" },
            { 8, 354, "Hula Hoop:" },
            { 8, 410, "Konzentration:" },
            { 8, 466, "Balance im Stehen:" },
            { 8, 518, "Gesamt:" },
            { 0, 600, "Praxis Sitz | Weg 1" },
            { 0, 612, "www.p.de" },
        });
    // Points and total end at the right edge of their 40-unit boxes.
    EXPECT_EQ(RightAlignedAt(words, 312, 298), "900");
    EXPECT_EQ(RightAlignedAt(words, 312, 354), "850");
    EXPECT_EQ(RightAlignedAt(words, 312, 410), "799");
    EXPECT_EQ(RightAlignedAt(words, 312, 466), "700");
    EXPECT_EQ(RightAlignedAt(words, 312, 518), "812");
    for (const PdfWord& w : words)
        EXPECT_NE(w.text, "Seite") << "the page prints no page number";
    EXPECT_EQ(Info(pdf).value("Author"), "Tremora PDF Generator");
    EXPECT_EQ(Info(pdf).value("Creator"), "Tremora6");
}

TEST(CoordinationPage, WithoutThePlatformTheTotalTakesRowFoursPlace)
{
    t6test::TempDir tmp;
    OpenerSpy opener;
    CoordinationPageInput in = Filled(false);
    in.Patient.reset();
    const QString pdf = PrintToPdf(CoordinationDocument(in), tmp.path() + "/Kessmar/");
    ASSERT_FALSE(pdf.isEmpty());
    const auto words = Words(pdf);
    EXPECT_EQ(TextAt(words, 1, BX(0), BY(95)), "14.12.2026 | Koordinations-Check");
    EXPECT_EQ(TextAt(words, 1, BX(8), BY(462)), "Gesamt:");
    EXPECT_EQ(RightAlignedAt(words, 312, 462), "850");
    for (const PdfWord& w : words) {
        EXPECT_NE(w.text, "Balance") << "row 4 is not printed";
        EXPECT_FALSE(std::abs(w.y - BY(518)) < 3)
            << "nothing left at the total's place with the platform: " << w.text.toStdString();
    }
    // The rules of the total moved with it.
    const ReportPage page = CoordinationPage(in);
    int rules = 0;
    for (const ReportItem& item : page.Items())
        if (item.kind == ReportItem::Rect && item.box.height() == 1 && item.color == QColor(Qt::black))
            rules += item.box.top() == BY(456) || item.box.top() == BY(480);
    EXPECT_EQ(rules, 2);
}

// The print dialog's page of a stored record: the points as stored, their
// mean cut toward zero (the window would round), the platform row by the
// record's flag; a short record gives nothing.
TEST(CoordinationPage, PageOfAStoredRecord)
{
    CoordinationRecordContext context;
    context.Today = QDate(2026, 12, 14);
    const auto without = CoordinationPageInputFromRecord(
        EncodeCoordinationRecord(CoordinationRecord { 0, 900, 850, 799, 0 }), context);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->WithPlatform);
    EXPECT_EQ(without->Points, (std::array<QString, 4> { "900", "850", "799", "0" }));
    EXPECT_EQ(without->Total, "849");
    const auto with
        = CoordinationPageInputFromRecord(EncodeCoordinationRecord(CoordinationRecord { 1, 10, 10, 11, 0 }), context);
    ASSERT_TRUE(with);
    EXPECT_TRUE(with->WithPlatform);
    EXPECT_EQ(with->Total, "7");
    const auto three
        = CoordinationPageInputFromRecord(EncodeCoordinationRecord(CoordinationRecord { 0, 10, 10, 11, 0 }), context);
    EXPECT_EQ(three->Total, "10");
    QString error;
    EXPECT_FALSE(CoordinationPageInputFromRecord(QByteArray(16, '\0'), context, &error));
    EXPECT_TRUE(error.contains("20 Bytes")) << error.toStdString();
}

// The pictograms come from the list file in row order, white turned into
// the rows' grey; a missing or damaged list gives placeholders and the page
// still prints.
TEST(CoordinationPage, PictogramsAndPlaceholders)
{
    t6test::TempDir tmp;
    std::vector<QByteArray> entries;
    for (int i = 0; i < 4; ++i) {
        QImage p(80, 40, QImage::Format_RGB32);
        p.fill(Qt::white);
        QPainter(&p).fillRect(10, 10, 20 + 10 * i, 20, Qt::blue);
        entries.push_back(Png(p));
    }
    const QString good = tmp.file("Tremora.iml");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BuildMediaContainer(kPictogramListSignature, entries));
    }
    QString error;
    const std::array<QImage, 4> pictograms = LoadCoordinationPictograms(good, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (int i = 0; i < 4; ++i) {
        const QImage printed = CoordinationPictogram(pictograms[static_cast<std::size_t>(i)], 40, 14);
        EXPECT_EQ(printed.pixelColor(0, 0), QColor(223, 223, 223));
        EXPECT_EQ(printed.pixelColor(15, 15), QColor(Qt::blue));
        EXPECT_EQ(printed.pixelColor(31 + 10 * i, 15), QColor(223, 223, 223)) << i;
    }

    const QString damaged = tmp.file("damaged.iml");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BuildMediaContainer(kPictogramListSignature, entries).left(100));
    }
    for (const QString& path : { damaged, tmp.file("missing.iml") }) {
        error.clear();
        const std::array<QImage, 4> none = LoadCoordinationPictograms(path, &error);
        EXPECT_FALSE(error.isEmpty());
        for (const QImage& p : none)
            EXPECT_TRUE(p.isNull());
        CoordinationPageInput in = Filled(true);
        in.Pictograms = none;
        int pictures = 0;
        const ReportPage page = CoordinationPage(in);
        for (const ReportItem& item : page.Items())
            if (item.kind == ReportItem::Image && !item.picture.isNull()
                && item.picture.pixelColor(item.picture.width() / 2, item.picture.height() / 2)
                    == QColor(223, 223, 223))
                ++pictures;
        EXPECT_EQ(pictures, 4) << "four placeholders";
        OpenerSpy opener;
        EXPECT_FALSE(PrintToPdf(CoordinationDocument(in), tmp.path() + "/Kessmar/").isEmpty());
    }
}
