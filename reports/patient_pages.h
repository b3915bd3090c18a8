#pragma once
// The patient report form: page 1 (patient sheet "Messprotokoll"), page 2
// (diagnoses, medication, notes, body map and pain value) and the frame of
// page 3 (a result page whose picture the print dialog fills).
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "core/patients/pain_map.h"
#include "core/patients/patient_record.h"
#include "core/records/label_tables.h"
#include "core/settings/binary_records.h"
#include "reports/canvas.h"
#include "reports/report_document.h"
#include "reports/report_frame.h"

namespace t6 {

class Dataset;
class TDM1;

// The columns of a PATIENTEN row that the patient pages print.
struct PatientSheetData {
    QString nummer, vorname, name, strasse, hausnummer, plz, ort, geschlecht;
    QDate geburtsdatum; // invalid: empty or unreadable
    QString groesse, gewicht; // whole numbers as text (empty when NULL)
    int haendigkeit = 0;
    bool privat = false;
    QString krankenversicherung, vnummer, svnummer;
    GroupSlots groups {};
    // sehhilfe_links, sehhilfe_rechts, schuheinlage_links,
    // schuheinlage_rechts, hoerhilfe_links, hoerhilfe_rechts, aufbissbehelf.
    std::array<int, 7> aids {};
    QString sensorischeHilfen;
    QByteArray schmerzskala;
    QStringList diagnosen, medikation, abschlussbericht;
    std::array<std::array<int, 6>, 5> intake {}; // [medication 1..5][morgens .. bedarf]
};

// Reads the current row of the patients dataset (database errors
// propagate as fb::DatabaseError).
PatientSheetData ReadPatientSheet(Dataset& patients);

// What the pages read besides the row.
struct ReportEnvironment {
    CustomerHeader header;
    QString logoPath;
    QImage builtinHeader; // picture 11 of the picture list
    std::array<QString, 11> practice; // the practice-details fields
    LabelTables labels; // IntakeTimeNames, BodySiteNames, type names
    QStringList handedness { QStringLiteral("rechts"), QStringLiteral("links") };
    QDate today = QDate::currentDate();
    QLocale locale; // decimal texts (the BMI)
    QImage bodyFigure; // the patient window's body figure
};

// The two sensory-aid lines of page 1.
std::array<QString, 2> SensoryAidLines(const std::array<int, 7>& aids, const QString& freeText);
// The names of the patient's groups among `groups` (by name), joined by ", ".
QString GroupNames(const GroupSlots& memberOf, const std::vector<GroupEntry>& groups);
// The string-table text "Seite %d/%d" with the two numbers.
QString PageNumberLabel(int page, int pages);
// "%s | %s %s | %s": date, Vorname, Name, Nummer.
PatientNameLine PatientTopLine(const QDate& today, const PatientSheetData& p);

// Draws the body map onto a copy of the figure through the canvas factory
// (bold labels, squares 12 or 20 wide, selections filled lime).
QImage DrawReportBodyMap(
    CanvasFactory& canvases, const QImage& figure, const PainMapState& state, const std::array<QString, 19>& labels);

// The patient report form. It lives as long as the program: its logo box
// keeps the last loaded logo between prints.
class PatientReportForm {
public:
    // Header content for one document; a logo that does not decode gives
    // one message per document (shown through t6::ShowMessage).
    HeaderContent Header(const ReportEnvironment& env);

    ReportPage Page1(const HeaderContent& header, const PatientSheetData& p, const std::vector<GroupEntry>& groups,
        const ReportEnvironment& env, const QString& pageLabel) const;
    // Resets the body-map selections and the pain value, then reads the
    // row's pain record into `pain` as far as it holds it; pain keeps the
    // printed patient's values afterwards.
    ReportPage Page2(const HeaderContent& header, const PatientSheetData& p, PainMapState& pain,
        const ReportEnvironment& env, CanvasFactory& canvases, const QString& pageLabel) const;
    // Page 3: type name, measurement date, practice footer and the result
    // picture (may be null); `durationNote`, when given, is printed as text
    // above the picture (the measuring time of a trial that ended early).
    ReportPage Page3(const HeaderContent& header, const PatientSheetData& p, std::int32_t printedType,
        const QDateTime& loadedDate, const QImage& resultPicture, const ReportEnvironment& env,
        const QString& pageLabel, const QString& durationNote = QString()) const;

    const LogoBox& Logo() const { return logo_; }

private:
    LogoBox logo_;
};

// Pages 1 and 2 of the patient on the current row of dm.Patienten, with the
// page labels "Seite 1/2" and "Seite 2/2" (re-queries the groups dataset).
ReportDocument PatientSheetDocument(
    PatientReportForm& form, TDM1& dm, PainMapState& pain, const ReportEnvironment& env, CanvasFactory& canvases);

} // namespace t6
