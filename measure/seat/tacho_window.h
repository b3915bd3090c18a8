#pragma once
// TSitztachometerForm (154), the seat tachometer: the seat XY drawing with
// the evaluation choice "Konzentration" / "Bewegungsgewinn" in place of the
// zoom, the travelled distance and control pulses projected per hour, per
// 8 hours and per year, and "Drucken" of the tachometer page.
#include <QImage>

#include "measure/seat/seat_window.h"
#include "measure/seat/tacho_logic.h"
#include "reports/tacho_page.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace t6 {

// The print picture's geometry (pixels, three times the picture item).
struct TachoPrintGeometry {
    int PlotHeight = 0, PlotWidth = 0;
    int PictureHeight = 0, PictureWidth = 0;
    int PictureOffsetX = 0, PictureOffsetY = 0;
};
// The geometry for a picture item of w x h units.
TachoPrintGeometry TachoPrintGeometryFor(int w, int h);

class TSitztachometerForm : public SeatXYWindow {
    Q_OBJECT
public:
    explicit TSitztachometerForm(const SeatServices& services, QWidget* parent = nullptr);

    void PaintValues() override;
    void FormResize() override;

    // "Drucken": the page as a document of its own through PrintToPdf;
    // the file's path, or empty when it could not be written.
    QString rkGlassButton1Click();
    // The page's content as the window shows it now.
    TachoPageInput PageInput();
    // The print picture for a picture item of w x h units: frame, template,
    // axes and the recorded trial (slot 0).
    QImage GenerateBackBufferForPrint(int w, int h);

    int TachoZoom = kTachoZoomConcentration;
    TachoPrintGeometry Print;

    // Controls beside the skeleton's (names as designed).
    struct Controls {
        QWidget* Panel1 = nullptr;
        QLabel* LMDLabel2 = nullptr; // "Auswertung von:"
        QRadioButton* LMDRadioButton3 = nullptr; // "Konzentration"
        QRadioButton* LMDRadioButton4 = nullptr; // "Bewegungsgewinn"
        QWidget* Values = nullptr;
        QLabel *LMDLabel13 = nullptr, *LMDLabel4 = nullptr, *LMDLabel5 = nullptr, *LMDLabel6 = nullptr;
        QLabel *LMDLabel10 = nullptr, *LMDLabel11 = nullptr, *LMDLabel12 = nullptr, *LMDLabel14 = nullptr;
        QLabel *LMDLabel7 = nullptr, *LMDLabel8 = nullptr, *LMDLabel9 = nullptr;
        QLabel *LMDLabel15 = nullptr, *LMDLabel17 = nullptr, *LMDLabel18 = nullptr;
        QPushButton* rkGlassButton1 = nullptr; // "Drucken"
    };
    Controls tacho;

protected:
    int ZoomValue() const override { return TachoZoom; }
    void TrialDisplay(const PipelineState& pipeline) override;
    void AfterShow() override;
    void BeforeStart() override;
    void AfterStop() override;
    void AfterWrap() override;
    void changeEvent(QEvent* event) override;

private:
    void ShowFigures(const TachoTexts& texts);
    void Retranslate();
};

} // namespace t6
