#pragma once
// The program's own file dialog for choosing a file to open: the caption it
// is given, columns wide enough for what they show, and the modification
// dates written as the program writes dates (dd.MM.yyyy hh:mm) whatever
// language the system runs in.
#include <QString>

class QFileDialog;
class QWidget;

namespace t6 {

// Sets up a dialog (Qt's own, not the desktop's, so that the settings take
// hold): its size, the column widths and the date column.
void PrepareFileDialog(QFileDialog& dialog);

// Asks for an existing file; empty when the dialog is cancelled.
QString AskFileToOpen(QWidget* parent, const QString& caption, const QString& filter);

}  // namespace t6
