#pragma once
// Tdrucken_Koord, the coordination page: one row per exercise with its
// title, its pictogram and its points, and the total. The check window
// prints it as a document of its own; the print dialog prints it as one
// page of its report from a stored coordination record.
#include <QByteArrayView>
#include <QDate>
#include <QImage>
#include <QString>

#include <array>
#include <optional>

#include "reports/report_document.h"

namespace t6 {

using CoordinationPagePatient = ReportPatient;

struct CoordinationPageInput {
    // PRLabel10..PRLabel13: lateral, circles, seat XY, platform XY, printed
    // as given (an empty text prints an empty field).
    std::array<QString, 4> Points;
    QString Total; // PRLabel9
    // With the platform row; without it the total block moves up into its
    // place.
    bool WithPlatform = true;
    // No patient loaded (CurrentPatient < 1): the top line carries only the
    // date and the title.
    std::optional<CoordinationPagePatient> Patient;
    std::array<QString, 11> Practice; // the practice-details fields
    QImage BuiltinHeader; // picture 11 of the picture list
    // The four pictures of "Tremora.iml" for rows 1..4; a null picture
    // (missing or damaged list) prints a placeholder.
    std::array<QImage, 4> Pictograms;
    QDate Today = QDate::currentDate();
};

// "date | Koordinations-Check" or "date | Koordinations-Check | Vorname Name | Nummer".
PatientNameLine CoordinationTopLine(const CoordinationPageInput& input);

// A row's pictogram as printed: white pixels take the rows' background
// colour; a null picture gives a placeholder of w x h (a framed empty box).
QImage CoordinationPictogram(const QImage& picture, int w, int h);

ReportPage CoordinationPage(const CoordinationPageInput& input);
// The page as a document of its own (the patient report's document settings).
ReportDocument CoordinationDocument(const CoordinationPageInput& input);

// The four pictograms from the pictogram list file; the entries stay null
// when the file is missing or damaged (*error then holds a German text).
std::array<QImage, 4> LoadCoordinationPictograms(const QString& path, QString* error = nullptr);

// What the print dialog needs of a stored coordination measurement besides
// its DATEN bytes.
struct CoordinationRecordContext {
    std::optional<CoordinationPagePatient> Patient;
    std::array<QString, 11> Practice;
    QImage BuiltinHeader;
    std::array<QImage, 4> Pictograms;
    QDate Today = QDate::currentDate();
};

// The page of a stored type-200 row: the four points as decimal integers,
// the total as their integer mean ((sum of four) div 4 with the platform,
// (sum of three) div 3 without), the platform row when the record's flag
// is 1. A record that does not read gives nothing and a German *error.
std::optional<CoordinationPageInput> CoordinationPageInputFromRecord(
    QByteArrayView daten, const CoordinationRecordContext& context, QString* error = nullptr);

} // namespace t6
