#pragma once
// The patient picker's list as a model and a view: the model reads the
// patients from a PatientListSource in batches as the view scrolls towards
// them (canFetchMore/fetchMore), so that a list of 100,000 patients opens
// with the rows of its first screen. The view offers the few item calls of
// a QTreeWidget that callers use (items are rows of the model).
#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>

#include <deque>
#include <memory>

#include "core/patients/patient_search.h"

namespace t6 {

// One listed patient: caption, number, last access and the counter (as
// Qt::UserRole of column 0).
class PatientListItem {
public:
    explicit PatientListItem(PatientListRow row)
        : row_(std::move(row))
    {
    }
    QString text(int column) const;
    QVariant data(int column, int role) const;
    const PatientListRow& row() const { return row_; }

private:
    PatientListRow row_;
};

class PatientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows read at a time: a few screens of the list.
    static constexpr int kBatch = 200;

    using QAbstractTableModel::QAbstractTableModel;
    ~PatientListModel() override;

    // A new list: drops the old rows and reads the first batch. A null
    // source gives an empty list.
    void setSource(std::unique_ptr<PatientListSource> source);
    void setIcon(const QIcon& icon) { icon_ = icon; }
    // The header texts in the current language.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reads until the list holds row `row` (or the list ends); -1: to the end.
    void fetchUpTo(int row);
    const PatientListItem* item(int row) const;
    int rowOf(const PatientListItem* item) const;

private:
    std::unique_ptr<PatientListSource> source_;
    std::deque<PatientListItem> items_; // stable addresses for item pointers
    QIcon icon_;
};

class PatientListView : public QTreeView {
    Q_OBJECT
public:
    explicit PatientListView(QWidget* parent = nullptr);

    PatientListModel& listModel() { return model_; }

    // The item calls of QTreeWidget. Those that look at the whole list read
    // it to its end.
    int topLevelItemCount();
    const PatientListItem* topLevelItem(int row);
    QList<const PatientListItem*> findItems(const QString& text, Qt::MatchFlags flags, int column = 0);
    void setCurrentItem(const PatientListItem* item);
    const PatientListItem* currentItem() const;
    QList<const PatientListItem*> selectedItems() const;

private:
    PatientListModel model_;
};

} // namespace t6
