#pragma once
// Tdrucken_sitztacho, the seat tachometer page: the recorded trace as a
// picture, the travelled distance per hour, per 8 hours and per year, the
// control pulses per hour, the mean pulse path and the score. The
// tachometer window prints it as a document of its own; the print dialog
// fills the same input for one page of its report.
#include <QDate>
#include <QImage>
#include <QString>

#include <array>
#include <optional>

#include "reports/report_document.h"

namespace t6 {

using TachoPagePatient = ReportPatient;

struct TachoPageInput {
    QImage Picture; // PRImage5: the tachometer picture (square)
    // PRText2: per hour, per 8 hours, per year, with their units.
    std::array<QString, 3> Distances;
    // PRText4: pulses per hour, mean pulse path with its unit, score.
    std::array<QString, 3> Results;
    // No patient loaded (CurrentPatient < 1): no name, the top line carries
    // only the date and the title.
    std::optional<TachoPagePatient> Patient;
    std::array<QString, 11> Practice; // the practice-details fields
    QImage BuiltinHeader; // picture 11 of the picture list
    QDate Today = QDate::currentDate();
};

// The picture item's place on the page (body units): the window draws its
// print picture for this size.
inline constexpr int kTachoPictureSide = 200;

// "date | Sitztachometer" or "date | Sitztachometer | Vorname Name | Nummer".
PatientNameLine TachoTopLine(const TachoPageInput& input);

ReportPage TachoPage(const TachoPageInput& input);
// The page as a document of its own (the patient report's document settings).
ReportDocument TachoDocument(const TachoPageInput& input);

} // namespace t6
