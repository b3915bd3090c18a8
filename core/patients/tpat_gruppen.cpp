/*
 * Dialog for the patient groups: FillListView reads ListGroups, stores each group's counter in its
 * item, enables Add only below kMaxGroups and leaves Delete off until exactly one item is
 * selected. Add asks for a name through the replaceable askName, hands it to AddGroup and turns
 * each result into a message or a reload. Delete counts the group's members, asks for confirmation
 * only when there are any, deletes, reloads and reports the counter through groupDeleted. The list
 * is rebuilt on every show.
 */
#include "core/patients/tpat_gruppen.h"

#include "ui_tpat_gruppen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>

#include "core/data/keys.h"
#include "core/data/tdm1.h"
#include "core/patients/groups.h"
#include "core/patients/patient_record.h"
#include "platform/common/messages.h"
#include "platform/firebird/database.h"

namespace t6 {

TPat_Gruppen::TPat_Gruppen(TDM1& dm, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TPat_Gruppen>())
    , dm_(dm)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(300, 480);
    ui_->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui_->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    // The default name prompt is set here; a caller or test may replace askName after
    // construction.
    askName = [this] { return AskNameInBox(); };
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(ui_->ListView1, &QTreeWidget::itemSelectionChanged, this,
        [this] { ui_->BitBtn2->setEnabled(ui_->ListView1->selectedItems().size() == 1); });
}

TPat_Gruppen::~TPat_Gruppen() = default;

std::optional<QString> TPat_Gruppen::AskNameInBox()
{
    QInputDialog box(this);
    box.setWindowTitle(QCoreApplication::translate("TPat_Gruppen", "Gruppennamen vergeben"));
    box.setLabelText(QCoreApplication::translate("TPat_Gruppen", "Name:"));
    box.setTextValue(QString()); // creates the text edit
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setMaxLength(GroupNameWidth());
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text comes back untrimmed; BitBtn1Click rejects blank names, and AddGroup gets the text
    // as typed.
    return box.textValue();
}

void TPat_Gruppen::FillListView()
{
    std::vector<GroupEntry> groups;
    // On a database error the list is cleared and shown empty, and Add is enabled because 0 is
    // below kMaxGroups.
    try {
        groups = ListGroups(dm_);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    ui_->ListView1->clear();
    for (const GroupEntry& g : groups) {
        auto* item = new QTreeWidgetItem(ui_->ListView1, QStringList { g.name });
        item->setData(0, Qt::UserRole, g.counter);
    }
    // With kMaxGroups groups listed Add is disabled; with one fewer it is enabled.
    ui_->BitBtn1->setEnabled(int(groups.size()) < kMaxGroups);
    ui_->BitBtn2->setEnabled(false);
}

void TPat_Gruppen::BitBtn1Click()
{
    const std::optional<QString> name = askName ? askName() : std::nullopt;
    // Cancel and whitespace-only names return before the database is touched.
    if (!name || name->trimmed().isEmpty())
        return;
    // Delete stays off whatever the outcome; after Rejected or TooLong the list keeps its
    // selection, but Delete is re-enabled only when the selection changes.
    ui_->BitBtn2->setEnabled(false);
    switch (AddGroup(dm_, *name)) {
    case AddGroupResult::Added:
        FillListView();
        break;
    case AddGroupResult::Rejected:
        ShowError(QCoreApplication::translate(
            "TPat_Gruppen", "Entragen misslungen. Bitte verwenden Sie eindeutige Gruppennamen!"));
        break;
    case AddGroupResult::NoKeyLeft:
        ShowError(KeysExhaustedText(QLatin1String(kGroupCounter)));
        break;
    case AddGroupResult::TooLong:
        ShowError(QCoreApplication::translate("TPat_Gruppen", "Der Gruppenname darf höchstens %1 Zeichen lang sein.")
                      .arg(GroupNameWidth()));
        break;
    // The reload makes the Add button follow the count now in the table.
    case AddGroupResult::TooMany:
        ShowError(
            QCoreApplication::translate("TPat_Gruppen", "Es können höchstens %1 Patientengruppen angelegt werden.")
                .arg(kMaxGroups));
        FillListView();
        break;
    // No message: blank names were already filtered out above.
    case AddGroupResult::Empty:
        break;
    }
}

void TPat_Gruppen::BitBtn2Click()
{
    const auto items = ui_->ListView1->selectedItems();
    if (items.size() != 1)
        return;
    // The group counter that FillListView stored in the item.
    const int counter = items[0]->data(0, Qt::UserRole).toInt();
    bool deleted = false;
    try {
        // A group nobody belongs to goes at once; one with members only after
        // the user has been told how many patients lose it.
        const int members = CountGroupMembers(dm_, counter);
        if (members > 0) {
            const QString name = items[0]->text(0);
            // One member picks the singular text; 3 members give "gehören 3 Patienten".
            const QString question = members == 1
                ? QCoreApplication::translate("TPat_Gruppen",
                      "Der Gruppe „%1“ gehört 1 Patient an. Die Gruppe wirklich löschen? Der Patient bleibt "
                      "erhalten und gehört danach dieser Gruppe nicht mehr an.")
                      .arg(name)
                : QCoreApplication::translate("TPat_Gruppen",
                      "Der Gruppe „%1“ gehören %2 Patienten an. Die Gruppe wirklich löschen? Die Patienten "
                      "bleiben erhalten und gehören danach dieser Gruppe nicht mehr an.")
                      .arg(name)
                      .arg(members);
            // Declining returns before any reload or notification.
            if (!AskYesNoDefaultNo(question))
                return;
        }
        deleted = DeleteGroup(dm_, counter);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    FillListView();
    if (deleted && groupDeleted)
        groupDeleted(counter);
}

void TPat_Gruppen::showEvent(QShowEvent* event)
{
    FillListView();
    QDialog::showEvent(event);
}

void TPat_Gruppen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

} // namespace t6
