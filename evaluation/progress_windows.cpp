#include "evaluation/progress_windows.h"

#include "core/records/acquisition_state.h"

namespace t6 {

ProgressWindows::ProgressWindows(ProgressServices services, QWidget* parent)
    : svc_(services)
    , picker_(std::make_unique<TEntwicklung_Auswahl_Form>(services, parent))
    , form_(std::make_unique<TEntwicklung_Form>(services, *picker_, parent))
{
}

ProgressWindows::~ProgressWindows() = default;

void ProgressWindows::Open(std::int32_t type, const QString& deviceName, const QString& patientLine)
{
    AcquisitionState& st = *svc_.State;
    st.ProgressType = type;
    st.ProgressDeviceName = deviceName;
    picker_->SetPatientLine(patientLine);
    picker_->SetTag(1);
    picker_->FormShow();
    form_->exec();
}

} // namespace t6
