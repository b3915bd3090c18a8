#pragma once
// TDruckKopfzeile ("Einstellungen"): the report header's four lines and logo.
// It edits CustomerHeaderData and ProgramSettings.Kundenlogo in place.
// "Abbrechen" restores what they held when the window was shown; "OK" and
// the close box keep them, and the program writes them to the settings at
// once (the hook `confirmed`). "Test" prints a page with the header as it
// stands.
#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class TDruckKopfzeile;
}
class QLineEdit;

namespace t6 {

struct AcquisitionState;
class PictureList;

class TDruckKopfzeile : public QDialog {
    Q_OBJECT
public:
    TDruckKopfzeile(AcquisitionState& state, const PictureList* pictures, QWidget* parent = nullptr);
    ~TDruckKopfzeile() override;

    Ui::TDruckKopfzeile& ui() { return *ui_; }

    void FormCreate();
    void FormShow();
    void FormResize();
    void LMDEditExit(int line); // LMDEdit1Exit .. LMDEdit4Exit (line 1..4)
    void LMDButton1Click(); // "OK"
    void rkGlassButton2Click(); // "Abbrechen"
    void rkGlassButton3Click(); // "Bild auswählen ..."
    void rkGlassButton5Click(); // "Löschen"
    void rkGlassButton4Click(); // "Test"

    QLineEdit* Edit(int line) const; // 1..4

    // The test print (wired by the program) and the picture dialog (tests
    // answer it; empty: the file dialog). The chooser returns the chosen
    // file's full path, or an empty text when cancelled.
    std::function<void()> testPrint;
    // Runs when the window closes keeping its lines and logo (not after
    // "Abbrechen"): the program writes them to the settings.
    std::function<void()> confirmed;
    std::function<QString()> chooseLogoFile;

    const std::array<QString, 4>& HeaderLineBackup() const { return headerLineBackup_; }
    const QString& LogoPathBackup() const { return logoPathBackup_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The line being edited is taken over before a button acts.
    void TakeOverFocusedEdit();
    void ShowLogo(const QString& path);

    std::unique_ptr<Ui::TDruckKopfzeile> ui_;
    AcquisitionState& state_;
    std::array<QString, 4> headerLineBackup_;
    QString logoPathBackup_;
    bool layingOut_ = false;
    bool restored_ = false; // "Abbrechen" put the backups back
};

} // namespace t6
