/*
 * Loads patient rows lazily. PatientListModel pulls batches of kBatch rows from its
 * PatientListSource when the view asks (canFetchMore/fetchMore) or when a caller needs a
 * particular row (fetchUpTo), and appends them to a deque. PatientListView wraps the model with
 * QTreeWidget-style item calls that return pointers into that deque. The pointers stay valid while
 * rows are only appended, until setSource clears the list. A database error while reading drops
 * the source and keeps the rows already read.
 */
#include "core/patients/patient_list_view.h"

#include <QCoreApplication>
#include <QHeaderView>

#include "platform/common/messages.h"
#include "platform/firebird/database.h"

namespace t6 {

QString PatientListItem::text(int column) const
{
    switch (column) {
    case 0:
        return row_.caption;
    case 1:
        return row_.number;
    case 2:
        return row_.lastAccess;
    default:
        return {};
    }
}

QVariant PatientListItem::data(int column, int role) const
{
    // The counter is available only through UserRole on column 0.
    if (role == Qt::UserRole)
        return column == 0 ? QVariant(row_.counter) : QVariant();
    if (role == Qt::DisplayRole)
        return text(column);
    return {};
}

PatientListModel::~PatientListModel() = default;

void PatientListModel::setSource(std::unique_ptr<PatientListSource> source)
{
    // The reset comes before the source is replaced, so views drop their indexes and the item
    // pointers of the old rows are not used again.
    beginResetModel();
    items_.clear();
    source_ = std::move(source);
    endResetModel();
    // The first batch is read at once. A null source makes canFetchMore false, so the list stays
    // empty.
    fetchMore({});
}

void PatientListModel::retranslate()
{
    // headerData translates on every call, so signalling the change is enough to show new texts.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int PatientListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

int PatientListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PatientListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(items_.size()))
        return {};
    const PatientListItem& item = items_[size_t(index.row())];
    if (role == Qt::DecorationRole)
        return index.column() == 0 ? QVariant(icon_) : QVariant();
    return item.data(index.column(), role);
}

QVariant PatientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The texts of the picker's form (its translations).
    switch (section) {
    case 0:
        return QCoreApplication::translate("TForm3", "Name");
    case 1:
        return QCoreApplication::translate("TForm3", "Patient Nr.");
    case 2:
        return QCoreApplication::translate("TForm3", "Letzter Zugriff");
    default:
        return {};
    }
}

bool PatientListModel::canFetchMore(const QModelIndex& parent) const
{
    // source_ becomes null after a read error or a null setSource, and that stops all further
    // fetching.
    return !parent.isValid() && source_ && !source_->atEnd();
}

void PatientListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<PatientListRow> rows;
    try {
        rows = source_->next(kBatch);
    } catch (const fb::DatabaseError& e) {
        // The list keeps what it has; no further reading.
        source_.reset();
        ShowError(e.text());
        return;
    }
    // An empty batch adds nothing, because an insert range with last below first would be invalid.
    if (rows.empty())
        return;
    const int first = int(items_.size());
    // With 200 rows held and a full batch, rows 200..399 are inserted.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (PatientListRow& r : rows)
        items_.emplace_back(std::move(r));
    endInsertRows();
}

void PatientListModel::fetchUpTo(int row)
{
    // -1 reads until nothing more can be fetched. Starting from 200 rows, row 450 takes two more
    // batches and ends at 600 rows.
    while ((row < 0 || int(items_.size()) <= row) && canFetchMore({}))
        fetchMore({});
}

const PatientListItem* PatientListModel::item(int row) const
{
    return row >= 0 && row < int(items_.size()) ? &items_[size_t(row)] : nullptr;
}

int PatientListModel::rowOf(const PatientListItem* item) const
{
    // Linear search by address. A pointer kept from before setSource gives -1.
    for (size_t i = 0; i < items_.size(); ++i)
        if (&items_[i] == item)
            return int(i);
    return -1;
}

PatientListView::PatientListView(QWidget* parent)
    : QTreeView(parent)
    , model_(this)
{
    setModel(&model_);
    setUniformRowHeights(true); // row heights need not be computed one by one
    setRootIsDecorated(false);
}

int PatientListView::topLevelItemCount()
{
    model_.fetchUpTo(-1);
    return model_.rowCount();
}

const PatientListItem* PatientListView::topLevelItem(int row)
{
    model_.fetchUpTo(row);
    return model_.item(row);
}

QList<const PatientListItem*> PatientListView::findItems(const QString& text, Qt::MatchFlags flags, int column)
{
    model_.fetchUpTo(-1);
    // MatchContains wins over MatchStartsWith. With neither flag set, the whole text must match.
    const Qt::CaseSensitivity cs = flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QList<const PatientListItem*> found;
    for (int r = 0; r < model_.rowCount(); ++r) {
        const PatientListItem* item = model_.item(r);
        const QString t = item->text(column);
        const bool match = flags.testFlag(Qt::MatchContains) ? t.contains(text, cs)
            : flags.testFlag(Qt::MatchStartsWith)            ? t.startsWith(text, cs)
                                                             : t.compare(text, cs) == 0;
        if (match)
            found << item;
    }
    return found;
}

void PatientListView::setCurrentItem(const PatientListItem* item)
{
    const int row = model_.rowOf(item);
    if (row >= 0)
        setCurrentIndex(model_.index(row, 0));
    else
        setCurrentIndex({});
}

const PatientListItem* PatientListView::currentItem() const
{
    // With no current index the row is -1, and item returns nullptr.
    return model_.item(currentIndex().row());
}

QList<const PatientListItem*> PatientListView::selectedItems() const
{
    QList<const PatientListItem*> items;
    // selectedRows gives one column-0 index per fully selected row.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (const PatientListItem* item = model_.item(index.row()))
            items << item;
    return items;
}

} // namespace t6
