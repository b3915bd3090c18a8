/*
 * Shows the window's measurement entries as rows of a two-column model and keeps the title
 * column's check box in step with each entry's Checked flag. The entries vector is held by
 * reference, so the flags live there and not in the model. Fill builds the rows, ShowTicks copies
 * the flags onto the check states, and SetTicked, SetAll and Toggle change the flags, redraw the
 * ticks and then call the ticked callback. Both a click and the space bar end in Toggle.
 */
#include "core/patients/measurement_tick_list.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QTreeView>

#include "core/queries/patient_view.h"
#include "platform/common/numbers.h"

namespace t6 {

namespace {

// The entry index stored on each title item. Toggle and ShowTicks read it back and range-check it
// against entries_, which can change size after Fill.
constexpr int kEntryRole = Qt::UserRole + 1;

QString ListText(const char* german)
{
    return QCoreApplication::translate("MeasurementTickList", german);
}

} // namespace

MeasurementTickList::MeasurementTickList(QTreeView& view, std::vector<TMessHeader>& entries, QObject* parent)
    : QObject(parent)
    , view_(view)
    , entries_(entries)
{
    view_.setModel(&model_);
    SetHeaders();
    // Any column of the row reaches Toggle, because only index.row() is used.
    connect(&view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { Toggle(index.row()); });
    // Lets eventFilter see the space bar before the view handles it.
    view_.installEventFilter(this);
}

void MeasurementTickList::SetHeaders()
{
    model_.setHorizontalHeaderLabels({ ListText(QT_TRANSLATE_NOOP("MeasurementTickList", "Messung")),
        ListText(QT_TRANSLATE_NOOP("MeasurementTickList", "Datum")) });
}

void MeasurementTickList::Clear()
{
    model_.removeRows(0, model_.rowCount());
}

void MeasurementTickList::Fill(const LabelTables& labels)
{
    Clear();
    for (int i = 0; i < int(entries_.size()); ++i) {
        const TMessHeader& h = entries_[size_t(i)];
        const QDateTime when = FromDelphiDateTime(h.Datum);
        auto* title = new QStandardItem(MeasurementTitle(h, labels, true));
        title->setData(i, kEntryRole);
        // Without Qt::ItemIsUserCheckable the view never flips the check itself, so a click
        // toggles exactly once, through Toggle.
        title->setFlags(Qt::ItemIsEnabled); // the row's click toggles the tick
        auto* date
            = new QStandardItem(ListText(QT_TRANSLATE_NOOP("MeasurementTickList", "Datum: %1 %2"))
                                    .arg(FormatDate(when.date()), when.time().toString(QStringLiteral("HH:mm:ss"))));
        date->setFlags(Qt::ItemIsEnabled);
        // Even rows are white and odd rows light grey, so row 0 is white and row 1 is grey.
        const QBrush background(i % 2 == 0 ? QColor(Qt::white) : QColor(0xEE, 0xEE, 0xEE));
        title->setBackground(background);
        date->setBackground(background);
        model_.appendRow({ title, date });
    }
    // Check states are set only here, from the flags, after all rows exist.
    ShowTicks();
}

void MeasurementTickList::ShowTicks()
{
    for (int row = 0; row < model_.rowCount(); ++row) {
        QStandardItem* item = model_.item(row, 0);
        const int entry = item->data(kEntryRole).toInt();
        // An index outside entries_ shows as unticked.
        const bool on = entry >= 0 && entry < int(entries_.size()) && entries_[size_t(entry)].Checked;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void MeasurementTickList::SetTicked(int entry, bool on)
{
    if (entry < 0 || entry >= int(entries_.size()))
        return;
    entries_[size_t(entry)].Checked = on;
    ShowTicks();
    // ticked stays an empty std::function until the window assigns it, and calling it empty would
    // throw.
    if (ticked)
        ticked();
}

void MeasurementTickList::SetAll(bool on)
{
    for (TMessHeader& h : entries_)
        h.Checked = on;
    ShowTicks();
    if (ticked)
        ticked();
}

void MeasurementTickList::Toggle(int row)
{
    if (row < 0 || row >= model_.rowCount())
        return;
    const int entry = model_.index(row, 0).data(kEntryRole).toInt();
    if (entry >= 0 && entry < int(entries_.size()))
        SetTicked(entry, !entries_[size_t(entry)].Checked);
}

bool MeasurementTickList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = view_.currentIndex();
        if (current.isValid())
            Toggle(current.row());
        // Space is consumed even without a current index, so the view never handles it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace t6
