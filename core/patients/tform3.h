#pragma once
// TForm3, the patient picker "Patient laden": finds a patient by name or
// number among the patients that pass the database filter and loads it.
// Every way out leaves the main window showing name and tiles of one and the
// same patient.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TForm3;
}

namespace t6 {

class PictureList;
class PatientWindowsHost;
class TDM1;
struct AcquisitionState;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3(TDM1& dm, AcquisitionState& state, const PictureList& pictures, PatientWindowsHost& host,
        QWidget* parent = nullptr);
    ~TForm3() override;

    Ui::TForm3& ui() { return *ui_; }

    // The patient window's paths, wired by PatientWindows.
    std::function<void()> editPatient;
    std::function<void()> printPatient;
    std::function<void()> newPatient;
    std::function<bool()> printAvailable;

    void LadePatientenDaten();
    void rkGlassButton1Click(); // "Patient Laden"
    void rkGlassButton2Click(); // "Abbrechen"
    void LMDLabel3Click(); // "Patientendaten ansehen / bearbeiten"
    void LMDLabel4Click(); // "Patientendaten drucken"
    void LMDLabel1Click(); // "Neuen Patient anlegen"

    std::int32_t PatientBeforePicker() const { return patientBefore_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SelectionChanged();
    void SetLinkColor(QWidget* link, bool hover);
    void ShowPatient(std::int32_t counter);

    std::unique_ptr<Ui::TForm3> ui_;
    TDM1& dm_;
    AcquisitionState& state_;
    const PictureList& pictures_;
    PatientWindowsHost& host_;
    std::int32_t patientBefore_ = 0;
    bool filling_ = false;
};

} // namespace t6
