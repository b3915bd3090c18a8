// The page frame and the patient pages built from their data, without a
// database: header, footers, sensory aids, and page 2 drawn on recording
// canvases.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/patients/pain_map.h"
#include "platform/i18n/string_table.h"
#include "report_fixture.h"
#include "reports/patient_pages.h"
#include "test_support.h"

using namespace t6;
using rtest::PainRecord;

namespace {

// Scans the page's items in order and returns the first Label whose text matches exactly, or
// nullptr if none does. Tests use the result both as a yes/no check and to read the label's box.
// The pointer points into the page, so it is valid only while that page lives.
const ReportItem* LabelWithText(const ReportPage& page, const QString& text)
{
    for (const ReportItem& i : page.Items())
        if (i.kind == ReportItem::Label && i.text == text)
            return &i;
    return nullptr;
}

// Builds the environment the pages need without a database. Label texts come from LoadLabelTexts,
// the body figure is a plain white picture, and today is fixed, so the date that opens each top
// line is known in advance.
ReportEnvironment Env()
{
    ReportEnvironment env;
    const LabelTexts t = LoadLabelTexts();
    // The 19 body site names match the 19 body map points whose labels the page 2 test counts.
    for (int i = 0; i < 19; ++i)
        env.labels.BodySiteNames[size_t(i)] = t.bodySiteNames.value(i);
    // The six intake time names fill the six slots of each p.intake row. The page 2 test expects
    // slots 0 and 3 to print as "morgens | abends" and slot 5 as "bei Bedarf".
    for (int i = 0; i < 6; ++i)
        env.labels.IntakeTimeNames[size_t(i)] = t.intakeTimeNames.value(i);
    // Only the figure's size matters to these tests, so a blank white picture is enough.
    env.bodyFigure = QImage(170, 340, QImage::Format_RGB32);
    env.bodyFigure.fill(Qt::white);
    env.today = QDate(2026, 5, 4);
    return env;
}

} // namespace

// LogoBoxSize keeps the logo's aspect ratio inside a 147 x 63 box. For 300 x 100 the width limit
// applies, giving 147 x 49. For 700 x 300 both limits meet, since 147 * 300 / 700 = 63. For 81 x
// 126 the height limit applies and 63 * 81 / 126 = 40.5 is cut to 40.
TEST(ReportHeader, LogoBoxKeepsTheLogoShape)
{
    struct Case {
        int w, h;
        QSizeF box;
    } cases[]
        = { { 300, 100, { 147, 49 } }, { 100, 100, { 63, 63 } }, { 700, 300, { 147, 63 } }, { 81, 126, { 40, 63 } } };
    for (const Case& k : cases)
        EXPECT_EQ(LogoBoxSize(k.w, k.h), k.box) << k.w << "x" << k.h;
}

// keep is one LogoBox shared by all three ResolveHeader calls. The "gone" case depends on the box
// and picture that the successful load before it stored there.
TEST(ReportHeader, BuiltInPictureLogoAndBrokenLogo)
{
    t6test::TempDir dir;
    QImage builtin(445, 92, QImage::Format_RGB32);
    builtin.fill(Qt::blue);
    CustomerHeader lines;
    LogoBox keep;

    // Nothing set: the built-in picture fills the header panel.
    HeaderContent h = ResolveHeader(lines, {}, builtin, keep, nullptr);
    // With no logo path and no message pointer, the built-in picture is used at its own 445 x 92
    // size from the origin.
    EXPECT_EQ(h.logo.box, QRectF(0, 0, 445, 92));
    EXPECT_EQ(h.logo.picture, builtin);

    // A logo of 300 x 100 moves the box to 33, 32 at 147 x 49.
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The logo goes to disk because ResolveHeader takes a file path and loads it itself.
    ASSERT_TRUE(logo.save(dir.file("logo.bmp")));
    QString message;
    h = ResolveHeader(lines, dir.file("logo.bmp"), builtin, keep, &message);
    // The 147 x 49 size is LogoBoxSize(300, 100) from the test above, placed at 33, 32.
    EXPECT_EQ(h.logo.box, QRectF(33, 32, 147, 49));
    EXPECT_FALSE(h.logo.picture.isNull());
    EXPECT_TRUE(message.isEmpty());

    // A logo that has gone leaves the box as the last print had it.
    lines.SetLine(0, "Praxis");
    // The missing file falls back to what keep holds, and the customer's header lines still pass
    // through to h.lines.
    h = ResolveHeader(lines, dir.file("gone.bmp"), builtin, keep, &message);
    EXPECT_EQ(h.logo.box, QRectF(33, 32, 147, 49));
    EXPECT_FALSE(h.logo.picture.isNull());
    EXPECT_EQ(h.lines[0], "Praxis");

    // A file that does not decode prints no logo and says so.
    QFile bad(dir.file("bad.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bytes begin with the BMP signature, so the file looks like a bitmap but cannot be
    // decoded.
    bad.write("BM not a bitmap");
    bad.close();
    h = ResolveHeader(lines, dir.file("bad.bmp"), builtin, keep, &message);
    EXPECT_TRUE(h.logo.picture.isNull());
    // The message must name the file that failed, and the failing message is printed if the check
    // fails.
    EXPECT_TRUE(message.contains("bad.bmp")) << message.toStdString();
}

TEST(ReportFooter, PracticeLinesFromTheDialogFields)
{
    // LMDEdit1 .. LMDEdit11: institution, name, street, number, postcode,
    // town, country, telephone, fax, e-mail, web address.
    struct Case {
        std::array<QString, 11> f;
        QString line1, line2;
    } cases[] = {
        { { "Praxis Sonne", "Dr. A", "Ringweg", "4", "12345", "Ulm", "DE", "0731 1", "0731 2", "a@b.de", "www.b.de" },
            "Praxis Sonne | Ringweg 4 | 12345 Ulm | Tel.:0731 1 | Fax:0731 2", "E-Mail: a@b.de | www.b.de" },
        { { "", "Dr. A", "Ringweg", "4", "12345", "Ulm", "", "", "", "", "www.b.de" }, "", "www.b.de" },
        { { "Praxis", "", "", "7", "", "Ulm", "", "", "", "x@y.de", "" }, "Praxis 7", "E-Mail: x@y.de" },
    };
    for (const Case& k : cases) {
        const auto lines = PracticeFooterLines(k.f);
        EXPECT_EQ(lines[0], k.line1);
        EXPECT_EQ(lines[1], k.line2);
    }
}

TEST(PatientPage1, SensoryAidLines)
{
    struct Case {
        std::array<int, 7> aids;
        QString free, line1, line2;
    } cases[] = {
        { { 1, 0, 1, 1, 0, 0, 1 }, "Brille", "Sehhilfe links, Schuheinlage links und rechts", "Aufbißbehelf, Brille" },
        { { 0, 0, 0, 0, 0, 0, 1 }, "", "Aufbißbehelf", "" },
        { { 0, 1, 0, 0, 1, 1, 0 }, "", "Sehhilfe rechts, Hörhilfe links und rechts", "" },
        { { 2, 2, 0, 0, 0, 0, 2 }, "", "", "" }, // only 1 counts as set
    };
    for (const Case& k : cases) {
        // The last case uses 2 in the flags that are 1 in the other cases, and it prints nothing.
        const auto lines = SensoryAidLines(k.aids, k.free);
        EXPECT_EQ(lines[0], k.line1);
        EXPECT_EQ(lines[1], k.line2);
    }
}

TEST(PatientPage2, BodyMapPainValueDiagnosesAndIntakeTimes)
{
    PatientReportForm form;
    const ReportEnvironment env = Env();
    PatientSheetData p;
    p.vorname = "Jürgen";
    p.name = "Müller";
    p.nummer = "17";
    // The record's points count from 1: points 1, 16 and 19 are later expected lime at
    // BodyMapPoints indexes 0, 15 and 18. The pain value is 7.
    p.schmerzskala = PainRecord({ 1, 16, 19 }, 7);
    // The empty second diagnosis prints nothing, yet "3. C" keeps its number, so numbering follows
    // the position in the list. The sixth entry is expected absent, so only five positions print.
    p.diagnosen = { "A", "", "C", "D", "E", "F" };
    // The second medication is empty, so its intake flags in p.intake[1] must not print ("morgens
    // | mittags" is checked absent).
    p.medikation = { "Ibuprofen", "", "Tee" };
    p.intake[0] = { 1, 0, 0, 1, 0, 0 }; // morgens, abends
    p.intake[1] = { 1, 1, 0, 0, 0, 0 }; // an empty medication line prints no times
    p.intake[2] = { 0, 0, 0, 0, 0, 1 };
    PainMapState pain;
    RecordingCanvasFactory canvases;
    // Page2 writes the printed patient's values into pain and draws the body map on a canvas it
    // gets from canvases, so both can be inspected afterwards.
    const ReportPage page = form.Page2({}, p, pain, env, canvases, "Seite 2/2");

    EXPECT_TRUE(LabelWithText(page, "04.05.2026 | Jürgen Müller | 17"));
    const ReportItem* painLine = LabelWithText(page, Str("Schmerzintensität") + " (0-10): 7");
    ASSERT_TRUE(painLine);
    EXPECT_EQ(painLine->box.topLeft(), QPointF(33 + 12, 1 + 288));
    for (const char* t : { "1. A", "3. C", "4. D", "5. E", "1. Ibuprofen", "morgens | abends", "3. Tee", "bei Bedarf" })
        EXPECT_TRUE(LabelWithText(page, t)) << t;
    EXPECT_FALSE(LabelWithText(page, "6. F"));
    EXPECT_FALSE(LabelWithText(page, "morgens | mittags"));
    EXPECT_EQ(LabelWithText(page, "3. C")->box.topLeft(), QPointF(33 + 146, 1 + 215));

    // The body map: 19 squares with their labels, lime squares on exactly
    // the selected points 1, 16 and 19.
    ASSERT_EQ(canvases.logs.size(), 1u);
    const auto& ops = canvases.logs[0];
    std::vector<QPoint> lime;
    int texts = 0;
    for (const CanvasOp& op : ops) {
        // A lime square is a solid rectangle filled with pure green. Its centre is compared with
        // the point's coordinates.
        if (op.kind == CanvasOp::Rect && op.brushStyle == BrushStyle::Solid && op.brush == QColor(0, 255, 0))
            lime.push_back(op.rect.center());
        if (op.kind == CanvasOp::Text) {
            ++texts;
            // Every text drawn on the body map is bold.
            EXPECT_TRUE(op.font.bold);
        }
    }
    const auto& pts = BodyMapPoints();
    // The lime centres must appear in point order 1, 16, 19, which is the order the squares are
    // drawn in.
    EXPECT_EQ(
        lime, (std::vector<QPoint> { { pts[0].x, pts[0].y }, { pts[15].x, pts[15].y }, { pts[18].x, pts[18].y } }));
    // All 19 labels are drawn whether a point is selected or not.
    EXPECT_EQ(texts, 19);
    // Point 1 (HWS) has its label below: centred, 7 below the point.
    const CanvasOp* hws = nullptr;
    for (const CanvasOp& op : ops)
        if (op.kind == CanvasOp::Text && op.text == Str("HWS"))
            hws = &op;
    ASSERT_TRUE(hws);
    EXPECT_EQ(hws->rect.top(), pts[0].y + 7);
    // Centring uses integer halving: left = x - width / 2.
    EXPECT_EQ(hws->rect.left(), pts[0].x - hws->rect.width() / 2);
    // The shared state keeps the printed patient's values.
    EXPECT_EQ(pain.PainValue, 7);
    EXPECT_EQ(pain.BodyMapSelection[15], 1);
}

// The form and the PainMapState are reused across three prints. A missing or short record must
// reset both the pain value and the selection instead of keeping the first patient's values.
TEST(PatientPage2, RecordMissingOrShortLeavesNothingOfTheLastPatient)
{
    PatientReportForm form;
    const ReportEnvironment env = Env();
    PainMapState pain;
    RecordingCanvasFactory canvases;
    PatientSheetData with;
    with.schmerzskala = PainRecord({ 2, 3, 17 }, 9);
    form.Page2({}, with, pain, env, canvases, {});

    PatientSheetData without; // no record
    PatientSheetData shortRecord;
    // left(10) keeps only the part of the record that holds points 1 to 10. Point 5 survives, but
    // the pain value is lost, so the line must read 0 with one square filled.
    shortRecord.schmerzskala = PainRecord({ 5 }, 4).left(10); // points 1..10 only
    for (const PatientSheetData* p : { &without, &shortRecord }) {
        const ReportPage page = form.Page2({}, *p, pain, env, canvases, {});
        EXPECT_TRUE(LabelWithText(page, Str("Schmerzintensität") + " (0-10): 0"));
        int lime = 0;
        for (const CanvasOp& op : canvases.logs.back())
            lime += op.kind == CanvasOp::Rect && op.brushStyle == BrushStyle::Solid ? 1 : 0;
        EXPECT_EQ(lime, p == &without ? 0 : 1);
    }
}

// Page3 takes a type number. 152 selects TypeNames150[2], since 152 - 150 = 2. For 104 the type
// field of the top line stays empty between its separators.
TEST(PatientPage3, TypeNameMeasurementLineAndPracticeFooter)
{
    PatientReportForm form;
    ReportEnvironment env = Env();
    env.labels.TypeNames150[2] = "Sitzsystem seitlich";
    // Only institution, street and web address are set. Without a number the street stands alone,
    // giving "Praxis | Weg" and a second line holding just the web address.
    env.practice = { "Praxis", "", "Weg", "", "", "", "", "", "", "", "www.p.de" };
    PatientSheetData p;
    p.vorname = "A";
    p.name = "B";
    p.nummer = "3";
    const QDateTime when(QDate(2026, 1, 2), QTime(9, 8, 7));
    ReportPage page = form.Page3({}, p, 152, when, {}, env, {});
    EXPECT_TRUE(LabelWithText(page, "04.05.2026 | Sitzsystem seitlich | A B | 3"));
    // The measurement time prints as day.month.year, then a separator, then hours:minutes:seconds
    // with leading zeros.
    EXPECT_TRUE(LabelWithText(page, "02.01.2026 | 09:08:07"));
    EXPECT_TRUE(LabelWithText(page, "Praxis | Weg"));
    EXPECT_TRUE(LabelWithText(page, "www.p.de"));
    page = form.Page3({}, p, 104, when, {}, env, {});
    EXPECT_TRUE(LabelWithText(page, "04.05.2026 |  | A B | 3"));
}
