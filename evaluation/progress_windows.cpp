/*
 * Owns the picker and the progress window and creates both on first access. The form is built with
 * a reference to the picker, so the picker must exist first. Open writes the kind and device into
 * the shared acquisition state, has the picker build its list, then runs the progress window
 * modally.
 */
#include "evaluation/progress_windows.h"

#include "core/records/acquisition_state.h"

namespace t6 {

ProgressWindows::ProgressWindows(ProgressServices services, QWidget* parent)
    : svc_(std::move(services))
    , parent_(parent)
{
}

ProgressWindows::~ProgressWindows() = default;

void ProgressWindows::Make()
{
    // Repeat calls are no-ops, so both windows are created exactly once.
    if (picker_)
        return;
    picker_ = std::make_unique<TEntwicklung_Auswahl_Form>(svc_, parent_);
    // The form takes a reference to the picker, so it is made second. Since form_ is declared
    // after picker_, it is also destroyed first.
    form_ = std::make_unique<TEntwicklung_Form>(svc_, *picker_, parent_);
}

TEntwicklung_Auswahl_Form& ProgressWindows::Picker()
{
    Make();
    return *picker_;
}

TEntwicklung_Form& ProgressWindows::Form()
{
    Make();
    return *form_;
}

void ProgressWindows::Open(std::int32_t type, const QString& deviceName, const QString& patientLine)
{
    Make();
    AcquisitionState& st = *svc_.State;
    // The state is written before the picker's FormShow is called.
    st.ProgressType = type;
    st.ProgressDeviceName = deviceName;
    picker_->SetPatientLine(patientLine);
    picker_->SetTag(1);
    picker_->FormShow();
    form_->exec();
}

} // namespace t6
