#pragma once
// MainActions: what every action of the main window does. The menu bar,
// the launch buttons, the patient links and other windows all run an action
// through Execute(name) (or its handler <name>Execute), which does nothing
// while the action is disabled.
//
// The actions reach the main window through MainActionsHost and the windows
// they show through the WindowRegistry; an action whose window is not
// registered is disabled. Enabled, visible and checked states live here;
// the menu bar mirrors them (actionChanged).
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>

#include "core/actions/action_catalogue.h"
#include "core/actions/window_registry.h"
#include "core/actions/main_logic.h"
#include "core/update/update_check.h"

namespace t6 {

class LanguagePack;
class SoundPlayer;
class TDM1;
struct AcquisitionState;

// What the actions need of the main window.
class MainActionsHost {
public:
    virtual ~MainActionsHost() = default;
    // The text of the main window's Patientname label.
    virtual QString PatientNameText() const = 0;
    // Shows CurrentPatient in the main window (Ladepatient); the host then
    // reports the patient state through MainActions::SetPatientLoaded.
    virtual void Ladepatient() = 0;
    // The link "Patient schließen" back to its normal colour (it is disabled
    // while the mouse may still be over it).
    virtual void ResetCloseLinkColor() {}
    // The patient picker; afterwards the main window shows CurrentPatient.
    virtual void OeffnePatient() = 0;
    // The patient window for a new patient / the loaded patient; each
    // handles its modal result (loads or closes the patient). Returns it.
    virtual int NewPatient() = 0;
    virtual int EditPatient() = 0;
    // The patient sheet of the current patients row, when a printer for it
    // exists (PrintPatientAvailable).
    virtual void PrintPatient() {}
    virtual bool PrintPatientAvailable() const { return false; }
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow() = 0;
    // What the update check needs (server address, temporary folder,
    // version, splash).
    virtual UpdateCheckContext UpdateContext() const { return {}; }
    // After a language switch: the label tables (ReloadStrRes) and the
    // layout of the windows whose captions change length.
    virtual void LanguageSwitched() {}
};

// Number of sensors the USB base station reports (radio + wired).
int BaseStationSensorCount(const AcquisitionState& state);

// The channel mask a launch sets, from the current mask and the sensor
// count n.
std::uint8_t LaunchChannelMask(ChannelMaskRule rule, std::uint8_t current, int n);

// A launch action's effect on the shared state: MeasurementType, emptied
// stream slots (they stay allocated), QuadrantCounters, ActiveChannels.
void ApplyLaunch(AcquisitionState& state, const LaunchSpec& launch);

// The purge question for the two recycler counts.
QString ReorgQuestion(int patientCount, int measurementCount);

class MainActions : public QObject {
    Q_OBJECT
public:
    // programFolder holds the manual and the external evaluation program.
    MainActions(AcquisitionState& state, TDM1& dm, MainActionsHost& host, LanguagePack& language,
                SoundPlayer& sounds, const QString& programFolder, QObject* parent = nullptr);
    ~MainActions() override;

    WindowRegistry& Windows() { return windows_; }
    const QString& ProgramFolder() const { return programFolder_; }
    LanguagePack& Language() { return language_; }

    // Runs the action's handler when the action exists and is enabled;
    // returns whether it ran.
    bool Execute(const QString& name);

    bool IsEnabled(const QString& name) const;
    bool IsVisible(const QString& name) const;
    bool IsChecked(const QString& name) const;

    // The database filter's on/off state (check mark of "Filter an/aus").
    bool FilterOn() const { return IsChecked(QStringLiteral("DatenbankFilter")); }
    // Sets the check mark without running the action (the filter dialog
    // unchecks it before it runs the action).
    void SetFilterChecked(bool checked);

    // Inputs of the enabled and visible rules.
    // The device link's switch of an action (seat and trainer actions).
    void SetDeviceEnabled(const QString& name, bool enabled);
    // Ladepatient: whether a patient is loaded.
    void SetPatientLoaded(bool loaded);
    bool PatientLoaded() const { return patientLoaded_; }
    // DSVG_Auswertung and reorg (start-up and the data module).
    void SetVisible(const QString& name, bool visible);
    // Anleitung: visible while the manual of the current language exists.
    void UpdateAnleitung();
    // DSVG_Auswertung: visible when a stance/step measurement is stored and
    // the program lies beside us (start-up). Database errors propagate.
    void UpdateDsvgAuswertung();
    // Recomputes every enabled state (after the host's print availability
    // changed, for example).
    void Refresh();

    // Replaces the program start of DSVG_Auswertung (tests record it).
    void SetProgramStarter(ProgramStarter starter) { starter_ = std::move(starter); }

    // Handlers (each runs only while its action is enabled).
    void AuswertExecute() { Execute(QStringLiteral("Auswert")); }
    void DSVG_AuswertungExecute() { Execute(QStringLiteral("DSVG_Auswertung")); }
    void DruckenExecute() { Execute(QStringLiteral("Drucken")); }
    void export_dataExecute() { Execute(QStringLiteral("export_data")); }
    void BeendenExecute() { Execute(QStringLiteral("Beenden")); }
    void OeffnePatientExecute() { Execute(QStringLiteral("OeffnePatient")); }
    void NewPatientExecute() { Execute(QStringLiteral("NewPatient")); }
    void EditPatientExecute() { Execute(QStringLiteral("EditPatient")); }
    void PrintPatientExecute() { Execute(QStringLiteral("PrintPatient")); }
    void ClosePatientExecute() { Execute(QStringLiteral("ClosePatient")); }
    void Action12Execute() { Execute(QStringLiteral("Action12")); }
    void Stavolin_XYExecute() { Execute(QStringLiteral("Stavolin_XY")); }
    void Stavolin_XtYtExecute() { Execute(QStringLiteral("Stavolin_XtYt")); }
    void Stavolin_StandSchrittMessungExecute() { Execute(QStringLiteral("Stavolin_StandSchrittMessung")); }
    void Stavolin_StavoKybernetikTestExecute() { Execute(QStringLiteral("Stavolin_StavoKybernetikTest")); }
    void Stavolin_2fachExecute() { Execute(QStringLiteral("Stavolin_2fach")); }
    void Stavolin_4fachExecute() { Execute(QStringLiteral("Stavolin_4fach")); }
    void Dovrana_XYExecute() { Execute(QStringLiteral("Dovrana_XY")); }
    void Dovrana_XtYtExecute() { Execute(QStringLiteral("Dovrana_XtYt")); }
    void Dovrana_2fachExecute() { Execute(QStringLiteral("Dovrana_2fach")); }
    void Sitzsystem_XYExecute() { Execute(QStringLiteral("Sitzsystem_XY")); }
    void Sitzsystem_XtYtExecute() { Execute(QStringLiteral("Sitzsystem_XtYt")); }
    void Sitzsystem_seitlichExecute() { Execute(QStringLiteral("Sitzsystem_seitlich")); }
    void Sitzsystem_KreiseExecute() { Execute(QStringLiteral("Sitzsystem_Kreise")); }
    void SitztachoExecute() { Execute(QStringLiteral("Sitztacho")); }
    void Koord_checkExecute() { Execute(QStringLiteral("Koord_check")); }
    void DruckoptionenExecute() { Execute(QStringLiteral("Druckoptionen")); }
    void EinstellungenExecute() { Execute(QStringLiteral("Einstellungen")); }
    void DatenbankFilterExecute() { Execute(QStringLiteral("DatenbankFilter")); }
    void FilterkriterienExecute() { Execute(QStringLiteral("Filterkriterien")); }
    void BackupExecute() { Execute(QStringLiteral("Backup")); }
    void data_exportExecute() { Execute(QStringLiteral("data_export")); }
    void data_importExecute() { Execute(QStringLiteral("data_import")); }
    void reorgExecute() { Execute(QStringLiteral("reorg")); }
    void CheckUpdatesExecute() { Execute(QStringLiteral("CheckUpdates")); }
    void Action11Execute() { Execute(QStringLiteral("Action11")); }
    void AnleitungExecute() { Execute(QStringLiteral("Anleitung")); }
    // The language items: tag = index in the language pack's list. An index
    // outside the list changes nothing.
    void SpracheExecute(int tag);

Q_SIGNALS:
    // The enabled, visible or checked state of an action changed.
    void actionChanged(const QString& name);
    // The language items' marker moved to this index.
    void languageMarked(int index);

private:
    struct ActionState {
        bool deviceEnabled = true;
        bool visible = true;
        bool checked = false;
        bool enabled = true;  // the result of the rules
    };

    bool ComputeEnabled(const ActionSpec& spec, const ActionState& st) const;
    void Recompute(const QString& name);
    void Run(const ActionSpec& spec);
    void RunLaunch(const ActionSpec& spec);
    int ShowWindow(const char* kind);
    void RunKoordCheck();
    void RunClosePatient();
    void RunDatenbankFilter();
    void RunReorg();
    void RunDsvgAuswertung();
    void RunAnleitung();
    void RunCheckUpdates();
    void ReloadSounds();

    AcquisitionState& state_;
    TDM1& dm_;
    MainActionsHost& host_;
    LanguagePack& language_;
    SoundPlayer& sounds_;
    QString programFolder_;
    WindowRegistry windows_;
    ProgramStarter starter_;
    std::map<QString, ActionState> states_;
    bool patientLoaded_ = false;
};

}  // namespace t6
