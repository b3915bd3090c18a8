#pragma once
// TDBFilterForm, "Datenbankfilter": edits the filter criteria, stores them
// in section "DBFilter" and switches the filter on.
#include <QDialog>

#include <functional>
#include <memory>

#include "core/settings/db_filter.h"

namespace Ui {
class TDBFilterForm;
}

namespace t6 {

class RegistryStore;
class TDM1;
struct AcquisitionState;

class TDBFilterForm : public QDialog {
    Q_OBJECT
public:
    TDBFilterForm(TDM1& dm, AcquisitionState& state, RegistryStore& registry, QWidget* parent = nullptr);
    ~TDBFilterForm() override;

    Ui::TDBFilterForm& ui() { return *ui_; }

    // Runs the main window's "Filter an/aus" so that the filter is on.
    std::function<void()> switchFilterOn;

    // Loads the controls from state.FilterCriteria (done when shown).
    void LoadControls();
    // The criteria the controls show (group slots from the checked list).
    TDBFilter ControlsToCriteria() const;

    void rkGlassButton3Click(); // "Anwenden"
    void rkGlassButton1Click(); // "Abbrechen"
    void rkGlassButton2Click(); // "Zurücksetzen"

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TDBFilterForm> ui_;
    TDM1& dm_;
    AcquisitionState& state_;
    RegistryStore& registry_;
};

} // namespace t6
