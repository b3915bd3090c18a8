#include "measure/platform/measurement_dialog.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "platform/ui/no_default_buttons.h"

namespace t6 {

void MeasurementDialog::setVisible(bool visible)
{
    // Before QDialog picks a default button of its own at show; the
    // windows' buttons all exist by then, those made in code as well.
    if (visible)
        ClearDefaultButtons(*this);
    QDialog::setVisible(visible);
}

void MeasurementDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void MeasurementDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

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
