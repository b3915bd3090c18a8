#pragma once
// The measurement picker "Messung laden": lists the loaded patient's stored
// measurements (of the current kind with Tag 0, of every kind the evaluation
// shows with Tag 100), searches them by the date as shown, and hands the
// chosen counter back in SelectedMeasurement (0 when nothing was chosen).
//
// Caller protocol: load a patient (CurrentPatient > 0), set MeasurementType
// for Tag 0, setTag(), exec(); afterwards read State().SelectedMeasurement.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "core/queries/measurement_list.h"

namespace Ui {
class TForm6;
}

namespace t6 {

class PictureList;
class TDM1;
struct AcquisitionState;

class TForm6 : public QDialog {
    Q_OBJECT

public:
    TForm6(TDM1& dm, AcquisitionState& state, QWidget* parent = nullptr);
    ~TForm6() override;

    // 0: measurements of MeasurementType; 100: all the evaluation shows.
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }

    // Whether the main window's "Filter an/aus" is checked (off when unset).
    void setFilterSource(std::function<bool()> filterOn) { filterOn_ = std::move(filterOn); }
    // The main window's picture list (patient icon 17, search button 53,
    // row picture 33). Without it the window shows no pictures.
    void setPictures(const PictureList* pictures);
    // The main window's EditPatient handler and the patient window's print
    // operation, wired by the program. "Patientendaten drucken" is enabled
    // only while printAvailable says that the patient sheet can be printed.
    std::function<void()> editPatient;
    std::function<void()> printPatient;
    std::function<bool()> printAvailable;

    Ui::TForm6* ui() const { return ui_.get(); }
    // The rows of the last listing, as shown.
    const std::vector<PickerRow>& rows() const { return rows_; }

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormResize();
    void LadeMessDaten();
    void LMDEdit1Change();
    void LMDButton1Click();
    void ListView1DblClick();
    void LMDButton2Click();
    void LMDLabel3Click();
    void LMDLabel4Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkColor(QWidget* link, bool hover);

    std::unique_ptr<Ui::TForm6> ui_;
    TDM1& dm_;
    AcquisitionState& state_;
    int tag_ = 0;
    std::function<bool()> filterOn_;
    const PictureList* pictures_ = nullptr;
    std::vector<PickerRow> rows_;
};

}  // namespace t6
