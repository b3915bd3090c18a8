#pragma once
// The patient windows and the main-window actions that open them. The main
// window owns one PatientWindows and wires its menu and links to the entry
// points below; the windows reach the main window only through
// PatientWindowsHost.
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace t6 {

class PictureList;
class RegistryStore;
class TDM1;
class TDBFilterForm;
class TForm2;
class TForm3;
class TPat_Gruppen;
struct AcquisitionState;

// What the patient windows need of the main window.
class PatientWindowsHost {
public:
    virtual ~PatientWindowsHost() = default;
    // The check of the action "Filter an/aus".
    virtual bool FilterOn() const { return false; }
    // Rebuild the measurement list of state.CurrentPatient (FillMessHeader)
    // and show that patient in the main window (Ladepatient), so that the
    // name and the tiles always belong to the same patient.
    virtual void ShowCurrentPatient() { }
    // "Anwenden" of the filter dialog: uncheck "Filter an/aus" and run it
    // (switches the filter on, rebuilds the patients query, closes the
    // loaded patient).
    virtual void SwitchFilterOn() { }
};

class PatientWindows {
public:
    PatientWindows(TDM1& dm, AcquisitionState& state, const PictureList& pictures, RegistryStore& registry,
        PatientWindowsHost& host, QWidget* parent = nullptr);
    ~PatientWindows();

    // "Neuen Patient anlegen" of the main window: every control empty, no
    // birth date, the groups listed unchecked. Result 1 loads the new
    // patient, 6 closes it.
    int NewPatient();
    // "Patientendaten ansehen / bearbeiten" for state.CurrentPatient. Result
    // 6 (deleted) closes the patient.
    int EditPatient();
    // "Patient laden": the picker. Afterwards the main window shows
    // state.CurrentPatient (Ladepatient).
    void OeffnePatient();
    // "Patientengruppen verwalten".
    void ManageGroups();
    // "Filterkriterien".
    void FilterCriteria();
    // "Patientendaten drucken": the patient sheet of the current patients
    // row. Does nothing while no sheet printer is wired (the report pages
    // come with the reports); PrintAvailable() tells the menu.
    void PrintPatient();
    bool PrintAvailable() const;
    // The report pages wire the patient sheet here once they exist.
    void SetSheetPrinter(std::function<void()> printer);

    TForm2& PatientWindow() { return *form2_; }
    TForm3& Picker() { return *form3_; }
    TPat_Gruppen& Groups() { return *groups_; }
    TDBFilterForm& Filter() { return *filter_; }

    // The new-patient path of the picker: the same empty window;
    // CurrentPatient stays.
    int NewPatientFromPicker();

private:
    int RunNewPatient(bool fromMainWindow);
    void DropDeletedGroup(RegistryStore& registry, int counter);

    TDM1& dm_;
    AcquisitionState& state_;
    PatientWindowsHost& host_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TPat_Gruppen> groups_;
    std::unique_ptr<TDBFilterForm> filter_;
};

} // namespace t6
