#pragma once
// TExportForm, "Exportieren" (menu "Rohdaten Exportieren"): the user picks
// a patient, ticks measurements and writes each as a CSV file of samples
// into the export folder (core/transfer/raw_export.h does the work). While
// the window is open the chosen patient is CurrentPatient; the patient from
// before comes back when it closes.
#include <QDialog>
#include <QStandardItemModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/patients/measurement_tick_list.h"
#include "core/transfer/raw_export.h"
#include "core/records/mess_header.h"

namespace Ui {
class TExportForm;
}

namespace t6 {

class PictureList;
class PatientWindowsHost;
class TDM1;
struct AcquisitionState;

class TExportForm : public QDialog {
    Q_OBJECT
public:
    TExportForm(TDM1& dm, AcquisitionState& state, const PictureList& pictures, PatientWindowsHost& host,
        QWidget* parent = nullptr);
    ~TExportForm() override;

    Ui::TExportForm& ui() { return *ui_; }
    QStandardItemModel& PatientModel() { return patients_; }
    QStandardItemModel& MeasurementModel() { return list_->Model(); }
    const std::vector<TMessHeader>& ExportMessHeaders() const { return headers_; }

    // The folder dialog; returns the chosen folder or an empty text when the
    // user cancels. Tests replace it.
    std::function<QString(const QString& start)> chooseFolder;
    // Called when the export folder changed (the program writes it to the
    // settings at once).
    std::function<void()> exportPathChanged;

    void LadePatientenDaten();
    // Selects the patient list's row (-1: none), as a click does.
    void SelectPatientRow(int row);
    // Ticks or unticks entry i of the list.
    void SetTicked(int entry, bool ticked);
    void CheckBox1Click();
    void LMDEdit3CustomButtons0Click(); // folder dialog
    void LMDEdit3Exit(); // the edited folder becomes export_path
    void LMDButton1Click(); // "Exportieren"
    void LMDButton2Click(); // "Abbrechen"

    std::int32_t PatientBeforeShow() const { return patientBefore_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    void ListView1SelectItem();
    void FillMessHeader();
    void Ladepatient();
    void UpdateExportButton();
    void SetHeaders();

    std::unique_ptr<Ui::TExportForm> ui_;
    TDM1& dm_;
    AcquisitionState& state_;
    const PictureList& pictures_;
    PatientWindowsHost& host_;
    QStandardItemModel patients_;
    std::vector<TMessHeader> headers_;
    std::unique_ptr<MeasurementTickList> list_;
    PatientNames names_;
    QString patientCaption_;
    std::int32_t patientBefore_ = 0;
    bool open_ = false;
};

} // namespace t6
