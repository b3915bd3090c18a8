#pragma once
// TPat_Gruppen, "Patientengruppen verwalten": lists, adds and deletes the
// patient groups (at most ten).
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TPat_Gruppen;
}

namespace t6 {

class TDM1;

class TPat_Gruppen : public QDialog {
    Q_OBJECT
public:
    explicit TPat_Gruppen(TDM1& dm, QWidget* parent = nullptr);
    ~TPat_Gruppen() override;

    Ui::TPat_Gruppen& ui() { return *ui_; }

    // Asks for a new group's name; nothing when cancelled. The default shows
    // an input box "Gruppennamen vergeben" / "Name:"; tests answer instead.
    std::function<std::optional<QString>()> askName;
    // That input box; its edit takes no more characters than the table
    // stores of a group name.
    std::optional<QString> AskNameInBox();
    // Told the counter of each group deleted.
    std::function<void(int counter)> groupDeleted;

    void FillListView();
    void BitBtn1Click(); // "Hinzufügen"
    void BitBtn2Click(); // "Löschen"

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TPat_Gruppen> ui_;
    TDM1& dm_;
};

} // namespace t6
