#include "measure/platform/measurement_dialog.h"

#include <QCloseEvent>

namespace t6 {

void MeasurementDialog::reject()
{
    close();
}

void MeasurementDialog::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::done(QDialog::Rejected);
    event->accept();
}

}  // namespace t6
