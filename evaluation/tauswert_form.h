#pragma once
// TAuswert_Form ("Auswertung"): one stored measurement of the loaded
// patient with its facts, a thumbnail per trial, the means of the trial
// scores and a large target or time chart of the selected trials; prints
// the test result page. It stores nothing and never writes the live
// acquisition state's pipeline or stream slots: the loaded measurement and
// its replays are its own.
#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "evaluation/evaluation_charts.h"
#include "evaluation/evaluation_model.h"
#include "evaluation/result_page.h"

namespace Ui {
class TAuswert_Form;
}
class QWidget;

namespace t6 {

struct AcquisitionState;
class TDM1;
class RegistryStore;
class PictureList;

struct EvaluationServices {
    AcquisitionState* State = nullptr;
    TDM1* Data = nullptr;
    RegistryStore* Registry = nullptr; // "StavolinXYAxisConfig"
    const PictureList* Pictures = nullptr; // the main window's picture list
    // The main window's action "Patient laden" (sets PickedPatient, 0 when cancelled).
    std::function<void()> OeffnePatient;
    // The measurement picker with Tag 100 (sets SelectedMeasurement, 0 when cancelled).
    std::function<void()> PickMeasurement;
    // FillMessHeader of the main window, after closing.
    std::function<void()> AfterClose;
    // The progress view of the loaded device and procedure, with the
    // patient line; while it is empty the progress panel stays hidden.
    std::function<void(std::int32_t type, const QString& deviceName, const QString& patientLine)> OpenProgress;
};

class TAuswert_Form : public QDialog {
    Q_OBJECT
public:
    explicit TAuswert_Form(EvaluationServices services, QWidget* parent = nullptr);
    ~TAuswert_Form() override;

    Ui::TAuswert_Form& ui() { return *ui_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Handlers.
    void FormShow();
    void FormClose();
    void FormResize();
    void LMDLabel17Click(); // load ("Messung laden ...")
    void Vorschau1Click(int trial, bool shift);
    void TabControl1Change();
    void rkGlassButton2Click(); // "Drucken": returns through LastPrint()
    void LMDLabel5Click(); // progress link

    const LoadedMeasurement& Measurement() const { return measurement_; }
    const TrialSelection& Selection() const { return selection_; }
    const EvaluationMeans& Means() const { return means_; }
    int SelectedTrial() const { return selection_.SelectedTrial; }
    // The thumbnail of trial k (Vorschau1..20) or of the right column
    // (Vorschau21, 23, .., 39).
    QWidget* Thumbnail(int index) const;
    // The file of the last "Drucken" (empty after a failure).
    const QString& LastPrint() const { return lastPrint_; }

    // The result page of the loaded measurement as a document (page label
    // empty: not printed). Used by "Drucken" and the report header's "Test".
    ReportDocument ResultDocument(const QString& pageLabel, CanvasFactory& canvases, ResultScores* scores = nullptr);
    // Prints it alone and opens it; the file, or empty after a message.
    QString PrintResultPage();
    // Loads the stored row COUNTER `counter` of patient `patient` (as the
    // picker would) and prints its result page; the cybernetics test's
    // "Drucken". The file, or empty when the row is gone or after a message.
    QString PrintStoredResult(std::int32_t patient, std::int32_t counter);

    // The pictures drawn for the thumbnails and the large chart (tests).
    QImage RenderChart();
    QImage RenderThumbnail(int k);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResetEmpty();
    bool ReadRow(EvaluationRow& row, std::optional<EvaluationDevice>& device);
    void ShowFacts();
    void ApplyThumbnailLayout();
    void ShowMeans();
    void RepaintAll();
    ChartContext Context() const;
    PipelineConfig BaseConfig() const;
    void PaintThumbnailWidget(QWidget* w, int k);
    void PaintChartWidget();
    QRect ChartRect() const;

    std::unique_ptr<Ui::TAuswert_Form> ui_;
    EvaluationServices svc_;
    int tag_ = 0;
    LoadedMeasurement measurement_;
    TrialSelection selection_;
    EvaluationMeans means_;
    EvaluationFacts facts_;
    ChartPictures pictures_;
    TSKTDruck resultPage_;
    AxisConfig sensorConfig_ {};
    std::array<QWidget*, 40> thumbs_ {};
    QWidget* leftSpacer_ = nullptr; // Panel14
    QWidget* rightSpacer_ = nullptr; // Panel7
    QString lastPrint_;
    bool patientShown_ = false;
};

} // namespace t6
