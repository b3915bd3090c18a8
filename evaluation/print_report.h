#pragma once
// The print dialog's report without widgets: the chosen patient's list of
// measurements, the rule of "Drucken", the page plan with its numbers and
// the one document of the cover sheet, the medical page and one page per
// ticked measurement by its type: the test result page (100, 103), the
// coordination page (200, through the page maker the program wires), the
// seat tachometer page (154, filled from a replay) or page 3 with a result
// picture (every other type). Every measurement page is computed from the
// stored row at print time; nothing is written anywhere.
#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/records/mess_header.h"
#include "evaluation/evaluation_model.h"
#include "evaluation/result_page.h"
#include "evaluation/result_picture.h"
#include "reports/patient_pages.h"
#include "reports/tacho_page.h"

namespace t6 {

class TDM1;
struct TDBFilter;

// The page boxes "Deckblatt", "Diagnosen, Medikation, Dokumentation" and
// "Messergebnisse".
struct PrintPageChoice {
    bool Cover = true;
    bool Medical = true;
    bool Results = true;
};

// "Drucken" can be pressed when a patient is chosen in the dialog and at
// least one page would be printed.
bool PrintEnabled(bool patientChosen, const PrintPageChoice& pages, int checkedMeasurements);

// Number of ticked entries.
int CheckedCount(const std::vector<TMessHeader>& headers);

struct PlannedPage {
    enum Kind { Cover, Medical, Measurement };
    Kind kind = Cover;
    int entry = -1; // index into the headers (Measurement)
    int number = 0; // place in the document, 1-based
    int total = 0;
    // The coordination and tachometer pages carry no number; their place
    // counts all the same.
    bool numbered = true;
};
// The pages in document order: cover, medical page, then the ticked
// measurements in list order (newest first).
std::vector<PlannedPage> PlanReport(const PrintPageChoice& pages, const std::vector<TMessHeader>& headers);
// False for the kinds whose page shows no number (200, 154).
bool PageShowsNumber(std::int32_t typ);

// The chosen patient's measurements, newest first, without stance/step
// measurements (102), the filter's date range applied while filterOn.
// Database errors propagate as fb::DatabaseError.
std::vector<TMessHeader> LoadPrintHeaders(TDM1& dm, const TDBFilter& criteria, bool filterOn, std::int32_t patient);

// A stored row by its COUNTER (a bound value), with its device; nullopt
// when the row is gone. patient > 0 also requires the row to belong to that
// patient. Database errors propagate.
struct StoredRow {
    EvaluationRow Row;
    std::optional<EvaluationDevice> Device;
};
std::optional<StoredRow> ReadStoredRow(TDM1& dm, std::int32_t counter, std::int32_t patient = 0);

// The coordination page's numbers of a stored record: the four points
// (lateral, circles, seat XY, platform XY) and their mean with integer
// division, over four with the platform, over the first three without.
struct CoordinationPrintValues {
    std::array<int, 4> Points {};
    int Mean = 0;
    bool WithPlatform = false;
};
CoordinationPrintValues CoordinationValues(const CoordinationRecord& record);

// What the coordination page is made from: the stored type-200 row, the
// numbers read from it, the patient and the report's surroundings.
struct CoordinationPageRequest {
    const EvaluationRow* Row = nullptr;
    CoordinationPrintValues Values;
    const PatientSheetData* Patient = nullptr;
    const ReportEnvironment* Environment = nullptr;
};
using CoordinationPageMaker = std::function<ReportPage(const CoordinationPageRequest&)>;
// The page printed while no maker is wired: the top line and the numbers.
ReportPage PlainCoordinationPage(const CoordinationPageRequest& request);

// The tachometer page's text blocks from the picture's replay: distance per
// hour, per 8 hours and per year over the whole seconds at rateHz; pulses
// per hour, mean pulse path and the score. A replay under one second gives
// 0.0 rather than infinite rates.
struct TachoPrintTexts {
    std::array<QString, 3> Distances;
    std::array<QString, 3> Results;
};
TachoPrintTexts TachoPageTexts(const ResultPictureFacts& facts, int rateHz);

// Everything the composition reads besides the rows.
struct PrintSources {
    TDM1* Data = nullptr;
    ReportEnvironment Environment;
    PatientReportForm* Drucken = nullptr; // pages 1 to 3
    TSKTDruck* ResultForm = nullptr; // the test result page
    CanvasFactory* Canvases = nullptr;
    PipelineConfig Base; // the program's smoothing, filter and threshold
    bool Bezier = false;
    TachoFactors Tacho;
    // The messdauer settings of the X(t)/Y(t) windows (101, 121, 151).
    int TickSeconds101 = 10, TickSeconds121 = 10, TickSeconds151 = 10;
    ResultPicturePictures Pictures;
    ChartPictures Charts;
    CoordinationPageMaker Coordination;
};

// The picture item of page 3 (PRImage5), in report units.
inline constexpr int kResultPictureWidth = 397;
inline constexpr int kResultPictureHeight = 403;

// The document for the chosen patient. A ticked row that has gone or whose
// record does not read gets no page; *problems gets one German line for it
// naming its date, kind and the reason. The page numbers count the pages
// printed.
ReportDocument ComposeReport(const PrintSources& sources, const PrintPageChoice& pages,
    const std::vector<TMessHeader>& headers, std::int32_t patient, QStringList* problems = nullptr);

} // namespace t6
