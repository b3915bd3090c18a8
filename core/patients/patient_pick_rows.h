#pragma once
// The patient list of the dialogs that pick a patient and tick its
// measurements (export, print): column 0 the caption with the patient icon
// and the counter as kPatientCounterRole, column 1 the number.
#include <QIcon>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <vector>

#include "core/patients/patient_search.h"

class QWidget;

namespace t6 {

constexpr int kPatientCounterRole = Qt::UserRole;

// The rows in place of the model's rows; the selection model sends no
// signals meanwhile.
void FillPatientRows(QStandardItemModel& model, QItemSelectionModel& selection, const std::vector<PatientListRow>& rows,
    const QIcon& icon);

// Selects the model's row (-1 or out of range: none), as a click does.
void SelectPatientRow(QItemSelectionModel& selection, const QStandardItemModel& model, int row);

// width x height at 96 dpi, scaled with the primary screen's resolution.
void ResizeAtScreenScale(QWidget& window, int width, int height);

} // namespace t6
