#pragma once
// The windows of the "Datenbank" menu that move whole data: the backup
// window TBack_Rest, the export window TExportieren_Form and the import
// window TImportieren_Form, with the exchange data module they share.
#include <QDialog>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/transfer/exchange.h"
#include "platform/ui/pending_messages.h"

namespace Ui {
class TBack_Rest;
class TExportieren_Form;
class TImportieren_Form;
} // namespace Ui

class QLineEdit;
class QTreeWidget;

namespace t6 {

class PictureList;
class TDM1;
struct AcquisitionState;

// Asks for a file name with the file dialog (save or open, Qt filter,
// default suffix added by the dialog only); empty when cancelled. Tests
// replace it.
using FileAsker = std::function<QString(QWidget* parent, bool save, const QString& filter, const QString& suffix)>;
FileAsker DefaultFileAsker();

class TBack_Rest : public QDialog {
    Q_OBJECT
public:
    explicit TBack_Rest(TDM1& dm, QWidget* parent = nullptr);
    ~TBack_Rest() override;

    Ui::TBack_Rest& ui() { return *ui_; }

    // The main window's "Patient schließen" (runs only while enabled).
    std::function<void()> closePatient;
    // Whether a patient is loaded (the message after a restore says that it
    // was closed).
    std::function<bool()> patientLoaded;
    FileAsker askFile;
    // The named points of the runs (RunHooks::step), for tests.
    std::function<void(const char* step)> step;

    void LMDFileSaveEdit1Change();
    void LMDFileOpenEdit1Change();
    void rkGlassButton1Click(); // "Daten sichern"
    void rkGlassButton2Click(); // "Daten wiederherstellen"
    void Timer1Timer();
    // "Abbrechen" of the wait: the run ends at its next poll (see Hooks).
    void rkGlassButton3Click();
    bool Running() const { return running_; }

    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    void RunBusy(bool backup, const QString& archive, const char* done, const char* doneAndClosed,
        const std::function<void(const RunHooks&)>& run);
    // What the runs of this window report to: the wait keeps the window
    // painting, and a cancel asked for ends the run at its next poll.
    RunHooks Hooks();
    void Finish();
    QString SavePrompt() const;
    QString OpenPrompt() const;

    std::unique_ptr<Ui::TBack_Rest> ui_;
    TDM1& dm_;
    bool backupFlag_ = true;
    bool running_ = false;
    bool cancelAsked_ = false;
};

class TExportieren_Form : public QDialog {
    Q_OBJECT
public:
    TExportieren_Form(TDM1& dm, Tdm2& dm2, AcquisitionState& state, const PictureList* pictures,
        std::function<bool()> filterOn, QWidget* parent = nullptr);
    ~TExportieren_Form() override;

    Ui::TExportieren_Form& ui() { return *ui_; }
    FileAsker askFile;

    void LadePatientenDaten();
    void CheckButton();
    void rkGlassButton1Click(); // "Exportieren"
    // The counters of the checked rows, top to bottom.
    std::vector<std::int32_t> CheckedPatients() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TExportieren_Form> ui_;
    TDM1& dm_;
    Tdm2& dm2_;
    AcquisitionState& state_;
    const PictureList* pictures_;
    std::function<bool()> filterOn_;
    bool running_ = false;
};

// What the import window says after a merge: how many of the chosen
// patients and how many measurements were taken, and how many measurements
// of the archive it left out because their patient is not in it.
QString ImportSummary(const MergeResult& taken, int chosen);

class TImportieren_Form : public QDialog {
    Q_OBJECT
public:
    TImportieren_Form(
        TDM1& dm, Tdm2& dm2, AcquisitionState& state, const PictureList* pictures, QWidget* parent = nullptr);
    ~TImportieren_Form() override;

    Ui::TImportieren_Form& ui() { return *ui_; }
    FileAsker askFile;

    void LMDFileOpenEdit1Browse(); // reads the archive the edit names
    void LadePatientenDaten();
    void CheckButton();
    void rkGlassButton1Click(); // "Importieren"
    std::vector<std::int32_t> CheckedPatients() const;
    // True while the list shows the patients of an archive read.
    bool HasArchive() const { return hasArchive_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    void ShowBusy(bool busy, const QString& text);

    std::unique_ptr<Ui::TImportieren_Form> ui_;
    TDM1& dm_;
    Tdm2& dm2_;
    AcquisitionState& state_;
    const PictureList* pictures_;
    bool running_ = false;
    bool hasArchive_ = false;
};

// The three windows and the exchange data module, created once at start.
struct BackupWindows {
    BackupWindows(TDM1& dm, AcquisitionState& state, const PictureList* pictures, std::function<bool()> filterOn,
        std::function<void()> closePatient, QWidget* parent = nullptr);
    ~BackupWindows();
    Tdm2 dm2;
    std::unique_ptr<TBack_Rest> BackRest;
    std::unique_ptr<TExportieren_Form> Exportieren;
    std::unique_ptr<TImportieren_Form> Importieren;
};

} // namespace t6
