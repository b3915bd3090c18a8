#pragma once
// The evaluation window as the program reaches it: the menu action
// "Auswert" (Tag 0: it asks for patient and measurement), the main window's
// tile click (Tag 1: the tile's measurement of the current patient) and the
// report header settings' "Test" print of the result page.
#include <memory>

#include "core/actions/window_registry.h"
#include "core/actions/main_logic.h"
#include "evaluation/tauswert_form.h"

namespace t6 {

class EvaluationWindows : public ActionWindow, public EvaluationWindowLink {
public:
    explicit EvaluationWindows(EvaluationServices services, QWidget* parent = nullptr);
    ~EvaluationWindows() override;

    // ActionWindow ("TAuswert_Form").
    int ShowModal() override;
    void SetTag(int tag) override { form_->SetTag(tag); }
    // EvaluationWindowLink: loads SelectedMeasurement of CurrentPatient
    // without asking, sets the patient line and shows the window.
    void ShowMeasurement(const QString& patientName) override;

    // The result page of whatever measurement the evaluation holds, with
    // the report header as it stands (the report header settings' "Test").
    QString TestPrint() { return form_->PrintResultPage(); }

    TAuswert_Form& Form() { return *form_; }

private:
    std::unique_ptr<TAuswert_Form> form_;
};

} // namespace t6
