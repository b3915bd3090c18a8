#pragma once
// TDruckForm ("Drucken"): the therapist chooses a patient, ticks any of the
// patient's stored measurements, chooses the report pages and presses
// "Drucken": one PDF document with the cover sheet, the medical page and a
// page per ticked measurement (evaluation/print_report.h composes it) is
// written and opened. While the window is open the chosen patient is
// CurrentPatient; the patient from before comes back when it closes.
#include <QDialog>
#include <QStandardItemModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/patients/measurement_tick_list.h"
#include "core/records/mess_header.h"
#include "evaluation/print_report.h"

namespace Ui {
class TDruckForm;
}

namespace t6 {

class PictureList;
class ReportWindows;
class TDM1;
struct AcquisitionState;

struct PrintDialogServices {
    AcquisitionState* State = nullptr;
    TDM1* Data = nullptr;
    const PictureList* Pictures = nullptr;
    // The report forms (pages 1 to 3) and what the pages read.
    ReportWindows* Reports = nullptr;
    // The main window's database filter switch.
    std::function<bool()> FilterOn;
    // The main window's Ladepatient once CurrentPatient is restored, at
    // every close, so that the patient dataset stands on the loaded patient
    // again (not on the one printed).
    std::function<void()> AfterClose;
    // The coordination page of a stored type-200 row; while empty a plain
    // page with the numbers is printed.
    CoordinationPageMaker Coordination;
};

class TDruckForm : public QDialog {
    Q_OBJECT
public:
    explicit TDruckForm(PrintDialogServices services, QWidget* parent = nullptr);
    ~TDruckForm() override;

    Ui::TDruckForm& ui() { return *ui_; }
    QStandardItemModel& PatientModel() { return patients_; }
    QStandardItemModel& MeasurementModel() { return list_->Model(); }
    const std::vector<TMessHeader>& PrintHeaders() const { return headers_; }
    int PrintHeaderCount() const { return int(headers_.size()); }
    std::int32_t SavedPatient() const { return savedPatient_; }
    // The coordination page maker (the program wires it after start).
    void SetCoordinationPage(CoordinationPageMaker maker) { svc_.Coordination = std::move(maker); }

    void LadePatientenDaten();
    // Selects the patient list's row (-1: none), as a click does.
    void SelectPatientRow(int row);
    void SetTicked(int entry, bool ticked);
    void CheckBox1Click(); // "Alle Messungen drucken"
    void UpdatePrintButton(); // the "Drucken" rule
    // "Drucken": the file written (empty after a message).
    QString LMDButton1Click();
    void LMDButton2Click(); // "Abbrechen"
    // The choice of the three page boxes.
    PrintPageChoice Pages() const;
    // Tests draw the pictures through recording canvases.
    void SetCanvasFactory(CanvasFactory* factory) { canvases_ = factory ? factory : &imageCanvases_; }
    const QString& LastPrint() const { return lastPrint_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void ListView1SelectItem();
    void FillMessHeader();
    void Ladepatient();
    void SetHeaders();
    PrintSources Sources();

    std::unique_ptr<Ui::TDruckForm> ui_;
    PrintDialogServices svc_;
    QStandardItemModel patients_;
    std::vector<TMessHeader> headers_;
    std::unique_ptr<MeasurementTickList> list_;
    TSKTDruck resultForm_;
    ImageCanvasFactory imageCanvases_;
    CanvasFactory* canvases_ = &imageCanvases_;
    QString patientCaption_;
    QString lastPrint_;
    std::int32_t savedPatient_ = 0;
    bool open_ = false;
};

} // namespace t6
