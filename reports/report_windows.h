#pragma once
// The report windows and print entry points that the program creates once at
// start: the patient report form (pages 1 to 3) and the report header
// settings. The patient window's "Drucken", the action "PrintPatient" and the
// pickers call PrintPatientSheet.
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "reports/canvas.h"
#include "reports/patient_pages.h"
#include "reports/tdruckkopfzeile.h"

class QWidget;

namespace t6 {

struct AcquisitionState;
class PictureList;
class TDM1;

struct ReportSources {
    AcquisitionState* state = nullptr;
    TDM1* dm = nullptr;
    const PictureList* pictures = nullptr;
    // The practice-details dialog's field texts (LMDEdit1 .. LMDEdit11).
    std::function<std::array<QString, 11>()> practiceFields;
    // The patient window's body-map state and figure.
    PainMapState* painMap = nullptr;
    std::function<QImage()> bodyFigure;
};

class ReportWindows {
public:
    explicit ReportWindows(ReportSources sources, QWidget* parent = nullptr);
    ~ReportWindows();

    // Pages 1 and 2 of the patient on the current row of DM1.Patienten,
    // through PrintToPdf. Returns the file written (empty on failure, after
    // a message). Database errors are shown and print nothing.
    QString PrintPatientSheet();

    // What the pages read besides the row, as it stands now.
    ReportEnvironment Environment() const;

    PatientReportForm& Drucken() { return drucken_; }
    TDruckKopfzeile& DruckKopfzeile() { return *druckKopfzeile_; }
    // Tests draw the pictures through recording canvases.
    void SetCanvasFactory(CanvasFactory* factory) { canvases_ = factory ? factory : &imageCanvases_; }

private:
    ReportSources src_;
    PatientReportForm drucken_;
    ImageCanvasFactory imageCanvases_;
    CanvasFactory* canvases_ = &imageCanvases_;
    std::unique_ptr<TDruckKopfzeile> druckKopfzeile_;
};

} // namespace t6
