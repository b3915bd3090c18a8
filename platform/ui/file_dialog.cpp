/*
 * Sets up Qt's own file dialog for the program and asks through it for a file to open.
 * PrepareFileDialog switches off the native dialog, puts ProgramDates between the file system
 * model and the views so that the date column shows FormatDateTime text, and sizes the detail
 * view's columns. AskFileToOpen builds a dialog, prepares it and runs it modally.
 */
#include "platform/ui/file_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "platform/common/numbers.h"

namespace t6 {
namespace {

// Column of the modification date in the file system model.
constexpr int kDateColumn = 3;

// Shows the file system model's dates in the program's date format.
class ProgramDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the displayed date is replaced; every other role and column passes through
        // unchanged.
        if (role == Qt::DisplayRole && index.column() == kDateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return FormatDateTime(files->lastModified(mapToSource(index)));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void PrepareFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramDates(&dialog));
    dialog.resize(860, 500);
    // The detail view is looked up by its object name; if none is found, the columns keep Qt's
    // defaults.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        // The name column takes the room left after the other columns have fitted their contents.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QString AskFileToOpen(QWidget* parent, const QString& caption, const QString& filter)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dialog);
    // Cancelled, or accepted with no file selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace t6
