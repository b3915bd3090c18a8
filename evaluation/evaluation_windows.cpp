/*
 * Wraps TAuswert_Form as the program's evaluation window.
 */
#include "evaluation/evaluation_windows.h"

#include <QLabel>

#include "ui_tauswert_form.h"

namespace t6 {

EvaluationWindows::EvaluationWindows(EvaluationServices services, QWidget* parent)
    : form_(std::make_unique<TAuswert_Form>(std::move(services), parent))
{
}

EvaluationWindows::~EvaluationWindows() = default;

int EvaluationWindows::ShowModal()
{
    form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
    return form_->exec();
}

// The tag is set before LMDLabel17Click runs, the patient line is written afterwards, and the
// window then opens maximized and modal.
void EvaluationWindows::ShowMeasurement(const QString& patientName)
{
    form_->SetTag(1);
    form_->LMDLabel17Click();
    form_->ui().LMDLabel16->setText(patientName);
    ShowModal();
}

} // namespace t6
