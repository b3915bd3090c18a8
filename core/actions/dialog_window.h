#pragma once
// A dialog as an entry of the window registry: ShowModal runs exec(); the
// launch preparation reaches the dialog's controls by their object names
// (the label "Patientname", the check box "LMDCheckBox1") and the Tag is
// kept as the dialog's property "Tag".
#include "core/actions/window_registry.h"

class QDialog;

namespace t6 {

class DialogActionWindow : public ActionWindow {
public:
    explicit DialogActionWindow(QDialog* dialog) : dialog_(dialog) {}
    int ShowModal() override;
    void SetPatientLabel(const QString& text) override;
    void DisableOverlayBox() override;
    void SetTag(int tag) override;

private:
    QDialog* dialog_;
};

}  // namespace t6
