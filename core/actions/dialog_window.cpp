/*
 * Adapts a QDialog to the calls an action window needs. It runs the dialog modally and finds child
 * widgets by object name, doing nothing when a widget is missing.
 */
#include "core/actions/dialog_window.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QVariant>

namespace t6 {

int DialogActionWindow::ShowModal() { return dialog_->exec(); }

void DialogActionWindow::SetPatientLabel(const QString& text)
{
    if (auto* label = dialog_->findChild<QLabel*>(QStringLiteral("Patientname")))
        label->setText(text);
}

void DialogActionWindow::DisableOverlayBox()
{
    if (auto* box = dialog_->findChild<QAbstractButton*>(QStringLiteral("LMDCheckBox1"))) {
        box->setChecked(false);
        box->setEnabled(false);
    }
}

// Stored as the dynamic property "Tag" on the dialog.
void DialogActionWindow::SetTag(int tag) { dialog_->setProperty("Tag", tag); }

}  // namespace t6
