#pragma once
// TSKTDruck, the test result page: the patient, the date, the device and
// the procedure, and one picture in which every trial of the loaded
// measurement is replayed and drawn as an X and a Y curve over time, with
// its stability, the means and the errors. Four layouts: A (type 100 with
// 1..4 trials), B (5..10), C (11 and more, two per row) and D (types 102 and
// 103, right leg right, left leg left). A trial without data has no score:
// it prints a dash and counts in no mean.
#include <QImage>
#include <QString>

#include <array>
#include <optional>

#include "evaluation/evaluation_charts.h"
#include "evaluation/evaluation_model.h"
#include "reports/canvas.h"
#include "reports/patient_pages.h"
#include "reports/report_document.h"
#include "reports/report_frame.h"

namespace t6 {

struct LabelTables;

struct ResultPageInput {
    const LoadedMeasurement* Measurement = nullptr;
    // Empty optionals: no patient row (or several), no measurement row.
    std::optional<PatientNameLine> PatientName; // Vorname and Name
    QString BirthText; // GEBURTSJAHR as text
    QString PageLabel; // empty: the page number is not printed
    TrialReplaySettings Settings; // EvaluationReplaySettings of the measurement
    bool Bezier = false;
    ChartPictures Pictures; // the strip pictures serve as backgrounds
    const LabelTables* Labels = nullptr; // LatchNames
};

// The patient line of the page from the patient's row: "Vorname Name"
// (none when both are empty) and the birth date.
void SetResultPatient(ResultPageInput& in, const PatientSheetData& patient);

// What the picture printed per trial (index 1..20; -1 = no score) and the means.
struct ResultScores {
    std::array<std::int32_t, kEvaluationMaxTrials + 1> Points {};
    std::optional<int> Mean, Right, Left;
};

// The picture's size in pixels for a picture item of w x h units.
inline QSize ResultBitmapSize(int w, int h)
{
    return QSize(3 * w + 1, 3 * h + 1);
}

// Draws the whole result picture for the measurement's kind on a white
// canvas (GenerateBackGrounds); other kinds leave it empty.
ResultScores GenerateBackGrounds(Canvas& canvas, const ResultPageInput& input);

// The type word: "2D-Messung", "DSVG", "StavoKybernetikTest" or empty.
QString ResultTypeWord(std::int32_t statisticsType);
// "ddddd | t Uhr": short date, " | ", short time, " Uhr".
QString ResultDateText(const QDateTime& datum);

class TSKTDruck {
public:
    // The header content for one print; a logo that does not decode gives
    // one message.
    HeaderContent Header(const CustomerHeader& header, const QString& logoPath, const QImage& builtinHeader);

    // The page; the picture is drawn through the canvas factory.
    ReportPage Page(const HeaderContent& header, const ResultPageInput& input, CanvasFactory& canvases,
        ResultScores* scores = nullptr) const;

    // The page as a document of its own (the result page's document settings).
    ReportDocument Document(const HeaderContent& header, const ResultPageInput& input, CanvasFactory& canvases,
        ResultScores* scores = nullptr) const;

private:
    LogoBox logo_;
};

} // namespace t6
