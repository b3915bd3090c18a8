/*
 * Helpers for a patient picker built on QStandardItemModel. One fills the two-column model from
 * rows and stores each counter on its name item, one selects a row, and one sizes a window for the
 * screen's DPI.
 */
#include "core/patients/patient_pick_rows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>

namespace t6 {

void FillPatientRows(QStandardItemModel& model, QItemSelectionModel& selection, const std::vector<PatientListRow>& rows,
    const QIcon& icon)
{
    // Blocking the selection signals keeps listeners from reacting to the selection while the rows
    // are removed.
    const QSignalBlocker block(&selection);
    model.removeRows(0, model.rowCount());
    for (const PatientListRow& r : rows) {
        auto* name = new QStandardItem(icon, r.caption);
        name->setData(int(r.counter), kPatientCounterRole);
        model.appendRow({ name, new QStandardItem(r.number) });
    }
}

void SelectPatientRow(QItemSelectionModel& selection, const QStandardItemModel& model, int row)
{
    if (row < 0 || row >= model.rowCount())
        selection.clearSelection();
    else
        selection.select(model.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResizeAtScreenScale(QWidget& window, int width, int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Scales relative to 96 dpi: at 144 dpi, 400x300 becomes 600x450. Without a primary screen the
    // scale is 1.
    const double scale = screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
    window.resize(int(width * scale), int(height * scale));
}

} // namespace t6
