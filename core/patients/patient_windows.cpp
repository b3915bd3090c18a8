#include "core/patients/patient_windows.h"

#include <QCoreApplication>

#include "core/data/tdm1.h"
#include "core/patients/filter_settings.h"
#include "core/queries/query_builder.h"
#include "core/patients/tdbfilterform.h"
#include "core/patients/tform2.h"
#include "core/patients/tform3.h"
#include "core/patients/tpat_gruppen.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"

namespace t6 {

PatientWindows::PatientWindows(TDM1& dm, AcquisitionState& state, const PictureList& pictures, RegistryStore& registry,
    PatientWindowsHost& host, QWidget* parent)
    : dm_(dm)
    , state_(state)
    , host_(host)
{
    form2_ = std::make_unique<TForm2>(dm, pictures, parent);
    form3_ = std::make_unique<TForm3>(dm, state, pictures, host, parent);
    groups_ = std::make_unique<TPat_Gruppen>(dm, parent);
    filter_ = std::make_unique<TDBFilterForm>(dm, state, registry, parent);
    form3_->editPatient = [this] { EditPatient(); };
    form3_->printPatient = [this] { PrintPatient(); };
    form3_->newPatient = [this] { NewPatientFromPicker(); };
    form3_->printAvailable = [this] { return PrintAvailable(); };
    filter_->switchFilterOn = [this] { host_.SwitchFilterOn(); };
    groups_->groupDeleted = [this, &registry](int counter) { DropDeletedGroup(registry, counter); };
}

void PatientWindows::DropDeletedGroup(RegistryStore& registry, int counter)
{
    // The filter no longer narrows the lists by a group that is gone, and
    // the stored criteria say the same for the next start.
    if (!DropGroupFromFilter(state_.FilterCriteria, counter))
        return;
    StoreFilterCriteria(registry, state_.FilterCriteria);
    if (!host_.FilterOn())
        return;
    try {
        ApplyQuery(dm_.Patienten, FillSQLForPatienten(state_.FilterCriteria, true));
        dm_.Patienten.open();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    host_.ShowCurrentPatient();
}

PatientWindows::~PatientWindows() = default;

int PatientWindows::NewPatient()
{
    return RunNewPatient(true);
}

int PatientWindows::NewPatientFromPicker()
{
    return RunNewPatient(false);
}

int PatientWindows::RunNewPatient(bool fromMainWindow)
{
    TForm2& w = *form2_;
    w.SetDeleteAndPrintEnabled(false);
    w.setWindowTitle(Str("Neuen Patient anlegen"));
    int counter = 0;
    try {
        Dataset& p = dm_.Patienten;
        if (p.state() == Dataset::State::Edit || p.state() == Dataset::State::Insert)
            p.cancel();
        if (!p.active())
            p.open();
        // The new row goes to the end of the dataset. It is not moved to its
        // last row first: that would read every patient of the list (the
        // whole table when no patient is loaded) only to stand on a row that
        // the new patient replaces at once.
        p.append();
        counter = p.field(QStringLiteral("COUNTER")).toInt();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return TForm2::kCancelled;
    }
    // Both paths start from empty controls: no birth date until the user
    // sets one, and the groups as they stand now, none of them checked.
    w.LMDLabel63Click();
    w.FillGroupList(false);
    const int result = w.exec();
    if (!fromMainWindow)
        return result;
    if (result == TForm2::kSaved) {
        state_.CurrentPatient = counter;
        host_.ShowCurrentPatient();
    } else if (result == TForm2::kDeleted) {
        state_.CurrentPatient = 0;
        host_.ShowCurrentPatient();
    }
    return result;
}

int PatientWindows::EditPatient()
{
    TForm2& w = *form2_;
    const int counter = state_.CurrentPatient;
    if (counter < 1)
        return TForm2::kCancelled;
    try {
        // The loaded patient's own row, also when the filter excludes it.
        Dataset& p = dm_.Patienten;
        if (p.state() == Dataset::State::Edit || p.state() == Dataset::State::Insert)
            p.cancel();
        p.setSql(QStringLiteral("Select * from Patienten where Counter = :COUNTER"));
        p.setParam(QStringLiteral("COUNTER"), counter);
        p.open();
        if (p.isEmpty()) {
            ShowError(QCoreApplication::translate("Patienten", "Der Patient ist nicht mehr in der Datenbank."));
            state_.CurrentPatient = 0;
            host_.ShowCurrentPatient();
            return TForm2::kCancelled;
        }
        w.SetDeleteAndPrintEnabled(true);
        w.setWindowTitle(Str("Patientendaten"));
        w.FillPatData();
        p.edit();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return TForm2::kCancelled;
    }
    const int result = w.exec();
    if (result == TForm2::kDeleted) {
        state_.CurrentPatient = 0;
        host_.ShowCurrentPatient();
    }
    return result;
}

void PatientWindows::OeffnePatient()
{
    form3_->exec();
    host_.ShowCurrentPatient();
}

void PatientWindows::ManageGroups()
{
    groups_->exec();
}

void PatientWindows::FilterCriteria()
{
    filter_->exec();
}

void PatientWindows::PrintPatient()
{
    form2_->LMDButton2Click();
}

bool PatientWindows::PrintAvailable() const
{
    return form2_->PrintAvailable();
}

void PatientWindows::SetSheetPrinter(std::function<void()> printer)
{
    form2_->SetSheetPrinter(std::move(printer));
}

} // namespace t6
