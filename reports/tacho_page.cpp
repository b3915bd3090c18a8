/*
 * Lays out the seat tachometer page from a filled TachoPageInput. The page has the shared
 * patient-page head with its title, the square trace picture, the name row, and two three-row
 * blocks of labels beside values, each block closed by a grey rule. The practice footer lines come
 * last. TachoDocument wraps this single page in the patient report's document settings.
 */
#include "reports/tacho_page.h"

#include <QStringList>

#include "platform/common/numbers.h"
#include "platform/i18n/string_table.h"
#include "reports/report_frame.h"

namespace t6 {

namespace {

// Always joins all three entries, empty ones included, so that each label row stays level with its
// value row.
QString Lines(const std::array<QString, 3>& lines)
{
    return QStringList { lines[0], lines[1], lines[2] }.join(QLatin1Char('\n'));
}

} // namespace

PatientNameLine TachoTopLine(const TachoPageInput& input)
{
    return PatientPageTopLine(input.Today, Str("Sitztachometer"), input.Patient);
}

ReportPage TachoPage(const TachoPageInput& input)
{
    ReportPage page;
    // The title goes through ReportText in the "Report" context; the top line takes its title from
    // Str.
    AddPatientPageHead(page, input.BuiltinHeader, TachoTopLine(input),
        ReportText(QT_TRANSLATE_NOOP("Report", "VELTRIX Sitztachometer")));
    // A null picture leaves the area empty; when a picture is present it is placed at
    // kTachoPictureSide, the size the window renders for.
    if (!input.Picture.isNull())
        page.Picture(16, 248, kTachoPictureSide, kTachoPictureSide, input.Picture);
    page.Label(16, 462, 81, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Name:")), 10);
    // The "Name:" label is printed either way; the name itself appears only when a patient is
    // given.
    if (input.Patient)
        page.Name(135, 462, 194, 23, { input.Patient->Vorname, input.Patient->Name, {}, {} }, 15);
    page.Fill(0, 485, 381, 1, QColor(128, 128, 128));
    page.Label(16, 490, 105, 23, ReportText(QT_TRANSLATE_NOOP("Report", "Zurückgelegter Weg")), 10);
    // The labels at x 144 and the values at x 207 share y 490, height 46 and the same font
    // arguments, so their three lines pair up.
    page.Text(144, 490, 57, 46,
        Lines({ ReportText(QT_TRANSLATE_NOOP("Report", "- pro Std.:")),
            ReportText(QT_TRANSLATE_NOOP("Report", "- pro 8 Std.:")),
            ReportText(QT_TRANSLATE_NOOP("Report", "- pro Jahr:")) }),
        10, 14);
    page.Text(207, 490, 57, 46, Lines(input.Distances), 10, 14);
    page.Fill(0, 538, 381, 1, QColor(128, 128, 128));
    page.Text(16, 545, 169, 46,
        Lines({ ReportText(QT_TRANSLATE_NOOP("Report", "Steuerimpulse pro Std.:")),
            ReportText(QT_TRANSLATE_NOOP("Report", "Durchschnittl. Impulsweg:")),
            ReportText(QT_TRANSLATE_NOOP("Report", "Konzentrationsfaktor (max. 1000):")) }),
        10, 14);
    page.Text(207, 545, 57, 46, Lines(input.Results), 10, 14);
    // Practice footer: rule and two lines, no pictures, no page number.
    page.Fill(0, 590, 381, 1, kFooterGrey);
    AddPracticeFooterLines(page, input.Practice);
    return page;
}

ReportDocument TachoDocument(const TachoPageInput& input)
{
    return PatientReportDocument(TachoPage(input));
}

} // namespace t6
