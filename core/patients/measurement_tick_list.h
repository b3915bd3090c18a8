#pragma once
// The list of a patient's measurements in which the user ticks those to
// export or print: one row per entry (title with device, date), light grey
// on every second row, the tick in the title column. A click on a row or the
// space bar on the current row toggles its tick. The entries (with their
// Checked flags) belong to the window; the list shows them.
#include <QObject>
#include <QStandardItemModel>

#include <functional>
#include <vector>

#include "core/records/label_tables.h"
#include "core/records/mess_header.h"

class QTreeView;

namespace t6 {

class MeasurementTickList : public QObject {
    Q_OBJECT
public:
    // Shows the entries in view; the window keeps them alive.
    MeasurementTickList(QTreeView& view, std::vector<TMessHeader>& entries, QObject* parent = nullptr);

    QStandardItemModel& Model() { return model_; }
    // The column headers in the current language.
    void SetHeaders();
    // One row per entry, ticks as the entries' flags.
    void Fill(const LabelTables& labels);
    void Clear();
    // The ticks as the entries' flags.
    void ShowTicks();
    // Ticks or unticks entry i; then `ticked` runs.
    void SetTicked(int entry, bool ticked);
    // Every entry ticked or unticked; then `ticked` runs.
    void SetAll(bool ticked);

    // After every change of a tick.
    std::function<void()> ticked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Toggle(int row);

    QTreeView& view_;
    std::vector<TMessHeader>& entries_;
    QStandardItemModel model_;
};

} // namespace t6
