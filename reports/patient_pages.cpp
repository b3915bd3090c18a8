/*
 * Lays out the patient report. ReadPatientSheet copies the current patients row into a
 * PatientSheetData, and the PatientReportForm pages place that data at fixed coordinates on
 * ReportPages. PatientSheetDocument resolves the header once, reads the groups and builds pages 1
 * and 2. Page3 is built separately by its callers for a measurement result. Page2 writes the pain
 * record into the caller's PainMapState and renders the body map through a CanvasFactory. The
 * small helpers format the aids, group names and page numbers that the pages print.
 */
#include "reports/patient_pages.h"

#include "core/data/dataset.h"
#include "core/data/tdm1.h"
#include "core/queries/patient_view.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/i18n/string_table.h"

namespace t6 {
namespace {

// A NULL column becomes an empty string instead of whatever toString would give.
QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Used for size and weight; a NULL column also gives an empty string here.
QString Whole(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The space is always inserted, so two empty parts still give a single space.
QString Join(const QString& a, const QString& b)
{
    return a + QLatin1Char(' ') + b;
}

// "Sehhilfe links und rechts", "Sehhilfe links", "Sehhilfe rechts" or
// nothing; a flag counts only when it is 1.
QString SidedAid(const char* word, int left, int right)
{
    // Only the value 1 sets a side; 0, 2 or any other value count as not set.
    const bool l = left == 1, r = right == 1;
    if (!l && !r)
        return {};
    // Example: left 1 and right 1 give "Sehhilfe links und rechts"; left 0 and right 1 give
    // "Sehhilfe rechts".
    QStringList parts { ReportText(word) };
    if (l)
        parts << ReportText(QT_TRANSLATE_NOOP("Report", "links"));
    if (l && r)
        parts << ReportText(QT_TRANSLATE_NOOP("Report", "und"));
    if (r)
        parts << ReportText(QT_TRANSLATE_NOOP("Report", "rechts"));
    return parts.join(QLatin1Char(' '));
}

// A full-width grey band, 19 high, with its caption 2 points below the band's top.
void SectionBand(ReportPage& page, double y, const QString& caption)
{
    page.Fill(0, y, 397, 19, kBandGrey);
    page.Label(4, y + 2, 380, 15, caption, 12);
}

} // namespace

PatientSheetData ReadPatientSheet(Dataset& patients)
{
    PatientSheetData d;
    Dataset& p = patients;
    // Each column is read by name from the dataset's current row.
    const auto f = [&p](const char* column) { return p.field(QString::fromLatin1(column)); };
    d.nummer = Text(f("NUMMER"));
    d.vorname = Text(f("VORNAME"));
    d.name = Text(f("NAME"));
    d.strasse = Text(f("STRASSE"));
    d.hausnummer = Text(f("HAUSNUMMER"));
    d.plz = Text(f("PLZ"));
    d.ort = Text(f("ORT"));
    d.geschlecht = Text(f("GESCHLECHT"));
    const QVariant birth = f("GEBURTSJAHR");
    // The birth column is tried as a date-time first, then as a plain date. NULL leaves the date
    // invalid, so page 1 prints it empty.
    if (!birth.isNull()) {
        const QDateTime dt = birth.toDateTime();
        d.geburtsdatum = dt.isValid() ? dt.date() : birth.toDate();
    }
    d.groesse = Whole(f("GROESSE"));
    d.gewicht = Whole(f("GEWICHT"));
    d.haendigkeit = f("HAENDIGKEIT").toInt();
    d.privat = f("GESETZLICH_PRIVAT").toInt() != 0;
    d.krankenversicherung = Text(f("KRANKENVERSICHERUNG"));
    d.vnummer = Text(f("VNUMMER"));
    d.svnummer = Text(f("SVNUMMER"));
    d.groups = ReadGroupSlots(p);
    // This order fixes the indices that SensoryAidLines reads: 0/1 Sehhilfe, 2/3 Schuheinlage, 4/5
    // Hörhilfe, 6 Aufbißbehelf.
    const char* aids[] = { "SEHHILFE_LINKS", "SEHHILFE_RECHTS", "SCHUHEINLAGE_LINKS", "SCHUHEINLAGE_RECHTS",
        "HOERHILFE_LINKS", "HOERHILFE_RECHTS", "AUFBISSBEHELF" };
    for (size_t i = 0; i < d.aids.size(); ++i)
        d.aids[i] = f(aids[i]).toInt();
    d.sensorischeHilfen = Text(f("SENSORISCHE_HILFEN"));
    d.schmerzskala = f("SCHMERZSKALA").toByteArray();
    d.diagnosen = DecodeTextList(f("DIAGNOSEN").toByteArray());
    d.medikation = DecodeTextList(f("BEHANDLUNGSVERLAUF").toByteArray());
    d.abschlussbericht = DecodeTextList(f("ABSCHLUSSBERICHT").toByteArray());
    // Medication n and time t are both 1-based for IntakeColumn and stored 0-based in the array.
    for (int n = 1; n <= 5; ++n)
        for (int t = 1; t <= 6; ++t)
            d.intake[size_t(n - 1)][size_t(t - 1)] = p.field(IntakeColumn(n, t)).toInt();
    return d;
}

std::array<QString, 2> SensoryAidLines(const std::array<int, 7>& aids, const QString& freeText)
{
    QStringList entries;
    const QString entryList[] = {
        SidedAid(QT_TRANSLATE_NOOP("Report", "Sehhilfe"), aids[0], aids[1]),
        SidedAid(QT_TRANSLATE_NOOP("Report", "Schuheinlage"), aids[2], aids[3]),
        SidedAid(QT_TRANSLATE_NOOP("Report", "Hörhilfe"), aids[4], aids[5]),
        aids[6] == 1 ? ReportText(QT_TRANSLATE_NOOP("Report", "Aufbißbehelf")) : QString(),
        freeText,
    };
    for (const QString& e : entryList)
        if (!e.isEmpty())
            entries << e;
    // With two entries or fewer, mid(2) is empty, so the second line is an empty string.
    return { entries.mid(0, 2).join(QStringLiteral(", ")), entries.mid(2).join(QStringLiteral(", ")) };
}

// Names follow the order of `groups`, and a group is listed when its counter appears in any slot.
QString GroupNames(const GroupSlots& memberOf, const std::vector<GroupEntry>& groups)
{
    QStringList names;
    for (const GroupEntry& g : groups)
        if (std::find(memberOf.begin(), memberOf.end(), g.counter) != memberOf.end())
            names << g.name;
    return names.join(QStringLiteral(", "));
}

// The first two "%d" markers are replaced in turn. If a translated text has fewer markers, the
// extra numbers are dropped. Example: 2 and 3 give "Seite 2/3".
QString PageNumberLabel(int page, int pages)
{
    QString text = Str("Seite %d/%d");
    for (int value : { page, pages }) {
        const int at = text.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

PatientNameLine PatientTopLine(const QDate& today, const PatientSheetData& p)
{
    return { p.vorname, p.name, FormatDate(today) + QStringLiteral(" | "), QStringLiteral(" | ") + p.nummer };
}

QImage DrawReportBodyMap(
    CanvasFactory& canvases, const QImage& figure, const PainMapState& state, const std::array<QString, 19>& labels)
{
    std::unique_ptr<Canvas> c = canvases.Create(figure);
    const auto& points = BodyMapPoints();
    for (int i = 0; i < kBodyPointCount; ++i) {
        const BodyMapPoint& pt = points[size_t(i)];
        const int x = pt.x, y = pt.y;
        // Pen, brush and font are reset for every point because a selected point's fill leaves a
        // solid green brush behind, and the next outline must be drawn with a clear brush.
        c->SetPen(Qt::black, 1, PenStyle::Solid);
        c->SetBrush(Qt::white, BrushStyle::Clear);
        CanvasFont font = c->Font();
        font.bold = true;
        c->SetFont(font);
        const bool hover = state.BodyMapHover[size_t(i)] != 0;
        // A hovered point gets a 20-wide box, an 11-point label gap and a 12-wide fill; otherwise
        // the box is 12 wide, the gap 7 and the fill 6.
        const int half = hover ? 10 : 6;
        const int g = hover ? 11 : 7;
        const int s = hover ? 6 : 3;
        c->Rectangle(x - half, y - half, x + half, y + half);
        const QString& t = labels[size_t(i)];
        const int w = c->TextWidth(t);
        const int h = c->TextHeight(t);
        // Labels above or below are centred horizontally on the point, and labels at the sides are
        // centred vertically, each g away from the centre.
        switch (pt.side) {
        case LabelSide::Above:
            c->TextOut(x - w / 2, y - h - g, t);
            break;
        case LabelSide::Below:
            c->TextOut(x - w / 2, y + g, t);
            break;
        case LabelSide::Left:
            c->TextOut(x - w - g, y - h / 2, t);
            break;
        case LabelSide::Right:
            c->TextOut(x + g, y - h / 2, t);
            break;
        }
        if (state.BodyMapSelection[size_t(i)]) {
            c->SetBrush(QColor(0, 255, 0), BrushStyle::Solid);
            c->Rectangle(x - s, y - s, x + s, y + s);
        }
    }
    return canvases.Finish(*c);
}

// ResolveHeader may update logo_. Any message it returns is shown once for this call.
HeaderContent PatientReportForm::Header(const ReportEnvironment& env)
{
    QString message;
    HeaderContent h = ResolveHeader(env.header, env.logoPath, env.builtinHeader, logo_, &message);
    if (!message.isEmpty())
        ShowError(message);
    return h;
}

ReportPage PatientReportForm::Page1(const HeaderContent& header, const PatientSheetData& p,
    const std::vector<GroupEntry>& groups, const ReportEnvironment& env, const QString& pageLabel) const
{
    ReportPage page;
    AddHeader(page, header);
    AddTopLine(page, PatientTopLine(env.today, p), pageLabel);

    page.Fill(0, 126, 397, 109, kBandGrey);
    page.Label(18, 186, 360, 30, ReportText(QT_TRANSLATE_NOOP("Report", "Messprotokoll")), 24, false, 2);

    const auto caption
        = [&page](double x, double y, const char* text) { page.Label(x, y, 80, 12, ReportText(text), 8); };
    caption(10, 264, QT_TRANSLATE_NOOP("Report", "Patient-Nr.:"));
    caption(10, 282, QT_TRANSLATE_NOOP("Report", "Vorname, Name:"));
    caption(10, 318, QT_TRANSLATE_NOOP("Report", "Straße, Nr.:"));
    caption(10, 336, QT_TRANSLATE_NOOP("Report", "PLZ, Ort:"));
    // The left column's values stay clear of the right column's captions.
    page.Label(90, 264, 140, 12, p.nummer, 8);
    page.LastItem().fitBox = true;
    // Room for the name on two lines down to the street's row.
    page.Name(90, 280, 140, 34, { p.vorname, p.name, {}, {} }, 11);
    page.Label(90, 318, 140, 12, Join(p.strasse, p.hausnummer), 8);
    page.LastItem().fitBox = true;
    page.Label(90, 336, 140, 12, Join(p.plz, p.ort), 8);
    page.LastItem().fitBox = true;

    caption(234, 264, QT_TRANSLATE_NOOP("Report", "Geschlecht:"));
    caption(234, 282, QT_TRANSLATE_NOOP("Report", "Geburtsdatum:"));
    caption(234, 300, QT_TRANSLATE_NOOP("Report", "Größe:"));
    caption(234, 318, QT_TRANSLATE_NOOP("Report", "Gewicht:"));
    caption(234, 336, QT_TRANSLATE_NOOP("Report", "BMI:"));
    page.Label(308, 264, 80, 12, p.geschlecht, 8);
    page.Label(308, 282, 80, 12, p.geburtsdatum.isValid() ? FormatDate(p.geburtsdatum) : QString(), 8);
    page.Label(308, 300, 80, 12, p.groesse + QStringLiteral(" cm"), 8);
    page.Label(308, 318, 80, 12, p.gewicht + QStringLiteral(" kg"), 8);
    page.Label(308, 336, 80, 12, BmiText(p.groesse, p.gewicht, env.locale), 8);

    // Four thin grey rules separate the address, group, insurance, aids and handedness blocks.
    for (double y : { 365.0, 395.0, 465.0, 510.0 })
        page.Fill(0, y, 397, 1, kBandGrey);

    caption(10, 376, QT_TRANSLATE_NOOP("Report", "Gruppe/n:"));
    page.Label(90, 376, 287, 12, GroupNames(p.groups, groups), 8);

    page.Label(10, 405, 130, 12, ReportText(QT_TRANSLATE_NOOP("Report", "Krankenversicherung:")), 8);
    page.Label(10, 423, 130, 12, ReportText(QT_TRANSLATE_NOOP("Report", "Versicherungs-Nr.:")), 8);
    page.Label(10, 441, 130, 12, ReportText(QT_TRANSLATE_NOOP("Report", "Sozialversicherungsnummer:")), 8);
    const QString kind = p.privat ? ReportText(QT_TRANSLATE_NOOP("Report", "privat"))
                                  : ReportText(QT_TRANSLATE_NOOP("Report", "gesetzlich"));
    page.Label(146, 405, 230, 12, kind + QStringLiteral(", ") + p.krankenversicherung, 8);
    page.Label(146, 423, 230, 12, p.vnummer, 8);
    page.Label(146, 441, 230, 12, p.svnummer, 8);

    caption(10, 475, QT_TRANSLATE_NOOP("Report", "Sensorische Hilfen:"));
    const auto aids = SensoryAidLines(p.aids, p.sensorischeHilfen);
    page.Label(90, 475, 223, 12, aids[0], 8);
    page.Label(90, 489, 223, 12, aids[1], 8);

    caption(10, 520, QT_TRANSLATE_NOOP("Report", "Händigkeit:"));
    // haendigkeit is 1-based into env.handedness: with the default list, 1 prints "rechts" and 2
    // prints "links". Zero or less, or an index past the list, prints nothing.
    const QString hand = p.haendigkeit < 1 ? QString() : env.handedness.value(p.haendigkeit - 1);
    page.Label(90, 520, 140, 12, hand, 8);

    AddProductFooter(page);
    return page;
}

ReportPage PatientReportForm::Page2(const HeaderContent& header, const PatientSheetData& p, PainMapState& pain,
    const ReportEnvironment& env, CanvasFactory& canvases, const QString& pageLabel) const
{
    ReportPage page;
    AddHeader(page, header);
    AddTopLine(page, PatientTopLine(env.today, p), pageLabel);

    SectionBand(page, 126, ReportText(QT_TRANSLATE_NOOP("Report", "Diagnosen:")));
    SectionBand(page, 324, ReportText(QT_TRANSLATE_NOOP("Report", "Medikation:")));
    SectionBand(page, 446, ReportText(QT_TRANSLATE_NOOP("Report", "Anmerkungen / Dokumentation:")));

    // A missing or short record leaves nothing of an earlier patient.
    ReadPainMap(pain, p.schmerzskala);
    // The map is drawn after ReadPainMap, so it shows this patient's selections.
    page.Picture(12, 150, 85, 134, DrawReportBodyMap(canvases, env.bodyFigure, pain, env.labels.BodySiteNames), true);
    page.Label(12, 288, 130, 13, QStringLiteral("%1 (0-10): %2").arg(Str("Schmerzintensität")).arg(pain.PainValue), 9);

    // Five fixed rows 21 points apart; diagnoses beyond five are not printed. An empty entry
    // leaves its row blank but keeps the numbering of the rows after it.
    const double diagY[] = { 173, 194, 215, 236, 257 };
    for (int k = 1; k <= 5; ++k) {
        const QString line = k <= p.diagnosen.size() ? p.diagnosen[k - 1] : QString();
        page.Label(
            146, diagY[k - 1], 200, 13, line.isEmpty() ? QString() : QStringLiteral("%1. %2").arg(k).arg(line), 9);
    }
    const double rowY[] = { 364, 376, 389, 402, 415 };
    for (int k = 1; k <= 5; ++k) {
        const QString line = k <= p.medikation.size() ? p.medikation[k - 1] : QString();
        QString medi, times;
        if (!line.isEmpty()) {
            medi = QStringLiteral("%1. %2").arg(k).arg(line);
            QStringList names;
            // Only intake flags equal to 1 name a time. The names are joined with " | " beside
            // their medication.
            for (int t = 0; t < 6; ++t)
                if (p.intake[size_t(k - 1)][size_t(t)] == 1)
                    names << env.labels.IntakeTimeNames[size_t(t)];
            times = names.join(QStringLiteral(" | "));
        }
        page.Label(18, rowY[k - 1], 125, 13, medi, 9);
        page.Label(146, rowY[k - 1], 235, 13, times, 9);
    }
    // The final report lines are joined with line breaks into one text box.
    page.Text(12, 470, 379, 125, p.abschlussbericht.join(QLatin1Char('\n')), 10, 10);

    AddProductFooter(page);
    return page;
}

ReportPage PatientReportForm::Page3(const HeaderContent& header, const PatientSheetData& p, std::int32_t printedType,
    const QDateTime& loadedDate, const QImage& resultPicture, const ReportEnvironment& env,
    const QString& pageLabel, const QString& durationNote) const
{
    ReportPage page;
    AddHeader(page, header);
    // The list's title of the kind, so that the two- and four-plot kinds are
    // named too.
    TMessHeader kind;
    // Only Typ is set; MeasurementTitle derives the printed type name from it.
    kind.Typ = printedType;
    const QString typeName = MeasurementTitle(kind, env.labels, false);
    AddTopLine(page,
        { p.vorname, p.name, QStringLiteral("%1 | %2 | ").arg(FormatDate(env.today), typeName),
            QStringLiteral(" | ") + p.nummer },
        pageLabel);
    SectionBand(page, 126, ReportText(QT_TRANSLATE_NOOP("Report", "Messergebnis:")));
    page.Label(0, 161, 300, 14,
        FormatDate(loadedDate.date()) + QStringLiteral(" | ") + loadedDate.time().toString(QStringLiteral("hh:mm:ss")),
        10);
    // A null picture leaves the area empty. The duration note sits at 174, between the date line
    // at 161 and the picture at 186.
    if (!resultPicture.isNull())
        page.Picture(0, 186, 397, 403, resultPicture);
    if (!durationNote.isEmpty())
        page.Label(0, 174, 381, 12, durationNote, 9);
    // The result page ends with the practice footer rather than the product footer.
    AddPracticeFooter(page, env.practice);
    return page;
}

ReportDocument PatientSheetDocument(
    PatientReportForm& form, TDM1& dm, PainMapState& pain, const ReportEnvironment& env, CanvasFactory& canvases)
{
    ReportDocument doc;
    doc.settings = PatientReportSettings();
    PatientSheetData data;
    // Without an active, non-empty patients dataset, data keeps its defaults and both pages print
    // empty fields.
    if (dm.Patienten.active() && !dm.Patienten.isEmpty())
        data = ReadPatientSheet(dm.Patienten);
    const std::vector<GroupEntry> groups = ListGroups(dm);
    // The header is resolved once for both pages, so a logo message appears at most once per
    // document.
    const HeaderContent header = form.Header(env);
    const auto pageLabel = [](int n, int of) { return PageNumberLabel(n, of); };
    doc.pages.push_back(form.Page1(header, data, groups, env, pageLabel(1, 2)));
    doc.pages.push_back(form.Page2(header, data, pain, env, canvases, pageLabel(2, 2)));
    return doc;
}

} // namespace t6
