#pragma once
// TEntwicklung_Auswahl_Form ("Messungen"), the progress picker: device and
// procedure of the progress chart, the patient's measurements of both in
// eight rows, and the selection of 2..20 of them. Building the list scores
// every stored trial (progress_model.h); the list is the picker's own, so
// the main window's measurement list and the evaluation window's loaded
// measurement stay as they are.
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "evaluation/progress_model.h"

namespace Ui {
class TEntwicklung_Auswahl_Form;
}
class QCheckBox;
class QFrame;
class QLabel;

namespace t6 {

struct AcquisitionState;
class TDM1;
class PictureList;

struct ProgressServices {
    AcquisitionState* State = nullptr;
    TDM1* Data = nullptr;
    const PictureList* Pictures = nullptr; // the main window's picture list
    // The main window's database filter is switched on.
    std::function<bool()> FilterOn;
};

class TEntwicklung_Auswahl_Form : public QDialog {
    Q_OBJECT
public:
    explicit TEntwicklung_Auswahl_Form(ProgressServices services, QWidget* parent = nullptr);
    ~TEntwicklung_Auswahl_Form() override;

    Ui::TEntwicklung_Auswahl_Form& ui() { return *ui_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    // The evaluation window's patient line, shown as the patient's name.
    void SetPatientLine(const QString& text) { patientLine_ = text; }

    // Handlers.
    void FormShow(); // device list, procedure list, measurement list
    void FormResize();
    void LMDComboBoxExt1Change(); // device chosen
    void LMDComboBoxExt2Change(); // procedure chosen
    void CheckBox31Click(int row); // row box 1..8
    void LMDLabel21Click(int row); // row label 1..8: toggles the box
    void CheckBox1Click(); // "Alle Messungen auswählen"
    void LMDScrollBar1Scroll(int position);
    void LMDButton1Click(); // "Auswählen"

    void FillMessHeader();
    void Ladepatient();

    const ProgressList& List() const { return list_; }
    QCheckBox* RowBox(int row) const;
    QLabel* RowLabel(int row) const;
    QFrame* RowPanel(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ProgressProcedure> CurrentProcedure() const;
    void ShowRows(bool scrolled);
    void UpdateSelectionState();

    std::unique_ptr<Ui::TEntwicklung_Auswahl_Form> ui_;
    ProgressServices svc_;
    int tag_ = 0;
    QString patientLine_;
    ProgressList list_;
    std::vector<ProgressProcedure> procedures_;
    std::optional<ProgressDeviceRow> device_;
    bool filling_ = false; // the lists are being filled: their change handlers wait
};

} // namespace t6
