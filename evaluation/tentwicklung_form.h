#pragma once
// TEntwicklung_Form ("Entwicklung"), the progress window: the chart of the
// measurements flagged in the progress picker with its legend switches,
// the summary line, the link back to the picker and "Drucken", which writes
// the progress page (TEntwicklungDruck) as a PDF.
#include <QDialog>

#include <memory>

#include "evaluation/progress_chart.h"
#include "evaluation/progress_page.h"
#include "evaluation/tentwicklung_auswahl_form.h"

namespace Ui {
class TEntwicklung_Form;
}

namespace t6 {

class TEntwicklung_Form : public QDialog {
    Q_OBJECT
public:
    TEntwicklung_Form(ProgressServices services, TEntwicklung_Auswahl_Form& picker, QWidget* parent = nullptr);
    ~TEntwicklung_Form() override;

    Ui::TEntwicklung_Form& ui() { return *ui_; }

    // Handlers.
    void FormShow();
    void LMDLabel17Click(); // "Messung wählen ..."
    void PaintBox2MouseDown(QPoint at);
    void PaintBox2MouseMove(QPoint at);
    void rkGlassButton1Click(); // "Drucken"
    void updateLabel10();

    // The chart and the legend as drawn on screen (tests, screenshots).
    QImage RenderChart();
    QImage RenderLegend();
    const ProgressLegend& Legend() const { return legend_; }
    // The progress page of the current list (with the report header as it stands).
    ReportDocument PageDocument(CanvasFactory& canvases);
    // The file of the last "Drucken" (empty after a failure).
    const QString& LastPrint() const { return lastPrint_; }
    // A close for a selection outside 2..20 is waiting for the event loop.
    bool ClosePending() const { return closePending_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int32_t Type() const;
    void RequestClose();
    void DrawChart(Canvas& c);
    void DrawLegend(Canvas& c);

    std::unique_ptr<Ui::TEntwicklung_Form> ui_;
    ProgressServices svc_;
    TEntwicklung_Auswahl_Form& picker_;
    ProgressLegend legend_;
    LogoBox logo_;
    QString lastPrint_;
    bool closePending_ = false;
};

} // namespace t6
