/*
 * Edits the database filter criteria in a dialog. Each time the dialog is shown, LoadControls
 * fills the controls from state.FilterCriteria. "Anwenden" checks the height and weight bounds and
 * the four date fields, then builds a TDBFilter with ControlsToCriteria. It stores that filter in
 * the registry and in the state before calling switchFilterOn, so the main window's filter runs on
 * the new criteria. "Abbrechen" only rejects, so edits that were not applied are replaced by the
 * stored criteria the next time the dialog opens.
 */
#include "core/patients/tdbfilterform.h"

#include "ui_tdbfilterform.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/data/tdm1.h"
#include "core/patients/date_field.h"
#include "core/patients/filter_settings.h"
#include "core/patients/patient_record.h"
#include "core/records/acquisition_state.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/firebird/database.h"

namespace t6 {

namespace {

// Turns a stored day number into a date for a picker. A value that does not convert to a valid
// date shows as today.
QDate DayOf(double delphiDate)
{
    const QDateTime dt = FromDelphiDateTime(delphiDate);
    return dt.isValid() ? dt.date() : QDate::currentDate();
}

// The reverse of DayOf: the date at midnight as a day number, so a bound never carries a time of
// day.
double DayNumber(const QDate& date)
{
    return ToDelphiDateTime(QDateTime(date, QTime(0, 0)));
}

} // namespace

TDBFilterForm::TDBFilterForm(TDM1& dm, AcquisitionState& state, RegistryStore& registry, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TDBFilterForm>())
    , dm_(dm)
    , state_(state)
    , registry_(registry)
{
    // The heading is made bold at 1.3 times the font size the form gives it.
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont heading = ui_->HeadingLabel->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    ui_->HeadingLabel->setFont(heading);
    // A bound is always a date: an emptied field is refused like a wrong one.
    for (DateField* d : { ui_->DateTimePicker1, ui_->DateTimePicker2, ui_->DateTimePicker3, ui_->DateTimePicker4 })
        d->setEmptyAllowed(false);
    // Each date picker is in force only while its check box is checked.
    const std::pair<QCheckBox*, DateField*> pickers[]
        = { { ui_->CheckGebVon, ui_->DateTimePicker3 }, { ui_->CheckGebBis, ui_->DateTimePicker4 },
              { ui_->CheckDatumVon, ui_->DateTimePicker1 }, { ui_->CheckDatumBis, ui_->DateTimePicker2 } };
    // The picker is copied into a plain local so the lambda captures a pointer and not a
    // structured binding.
    for (const auto& [box, picker] : pickers) {
        DateField* p = picker;
        connect(box, &QCheckBox::toggled, p, [p](bool on) { p->setEnabled(on); });
    }
    // "links"/"rechts" and "ohne" of an aid exclude each other.
    const std::tuple<QCheckBox*, QCheckBox*, QCheckBox*> aids[]
        = { { ui_->LMDCheckBox1, ui_->LMDCheckBox2, ui_->LMDCheckBox7 },
              { ui_->LMDCheckBox3, ui_->LMDCheckBox4, ui_->LMDCheckBox8 },
              { ui_->LMDCheckBox5, ui_->LMDCheckBox6, ui_->LMDCheckBox9 } };
    // The exclusion is wired to clicked, not toggled, so only a user's click clears the partner
    // boxes. LoadControls can therefore set both sides from stored criteria without one setChecked
    // undoing another.
    for (const auto& [left, right, none] : aids) {
        QCheckBox* l = left;
        QCheckBox* r = right;
        QCheckBox* n = none;
        connect(l, &QCheckBox::clicked, this, [n](bool on) {
            if (on)
                n->setChecked(false);
        });
        connect(r, &QCheckBox::clicked, this, [n](bool on) {
            if (on)
                n->setChecked(false);
        });
        connect(n, &QCheckBox::clicked, this, [l, r](bool on) {
            if (on) {
                l->setChecked(false);
                r->setChecked(false);
            }
        });
    }
    // Aufbissbehelf and its "ohne" box exclude each other in the same way.
    connect(ui_->LMDCheckBox10, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            ui_->LMDCheckBox11->setChecked(false);
    });
    connect(ui_->LMDCheckBox11, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            ui_->LMDCheckBox10->setChecked(false);
    });
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { rkGlassButton3Click(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    // No button is auto-default, so pressing Enter in a field does not press one of them.
    for (QPushButton* b : { ui_->rkGlassButton1, ui_->rkGlassButton2, ui_->rkGlassButton3 })
        b->setAutoDefault(false);
}

TDBFilterForm::~TDBFilterForm() = default;

void TDBFilterForm::LoadControls()
{
    const TDBFilter& f = state_.FilterCriteria;
    ui_->DateTimePicker3->setDate(DayOf(f.Geb_von));
    ui_->DateTimePicker4->setDate(DayOf(f.Geb_bis));
    ui_->CheckGebVon->setChecked(f.Geb_von_aktiv);
    ui_->CheckGebBis->setChecked(f.Geb_bis_aktiv);
    ui_->DateTimePicker1->setDate(DayOf(f.Datum_von));
    ui_->DateTimePicker2->setDate(DayOf(f.Datum_bis));
    ui_->CheckDatumVon->setChecked(f.Datum1_Aktiv);
    ui_->CheckDatumBis->setChecked(f.Datum2_Aktiv);
    // setChecked sends toggled only when the state changes, so the signal is sent again by hand.
    // This makes each picker's enabled state match its box even when the box was already in that
    // state.
    for (QCheckBox* box : { ui_->CheckGebVon, ui_->CheckGebBis, ui_->CheckDatumVon, ui_->CheckDatumBis })
        emit box->toggled(box->isChecked());
    ui_->LMDEdit3->setText(f.Groesse_von);
    ui_->LMDEdit4->setText(f.Groesse_bis);
    ui_->LMDEdit5->setText(f.Gewicht_von);
    ui_->LMDEdit6->setText(f.Gewicht_bis);
    // An index outside the combo's items, for example a stored value from a longer list, falls
    // back to the first item.
    auto index = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0); };
    index(ui_->LMDEdit7, f.KV);
    index(ui_->LMDComboBoxExt1, f.Geschlecht);
    index(ui_->LMDComboBoxExt2, f.Haendigkeit);
    ui_->LMDCheckBox1->setChecked(f.Sehhilfe_links);
    ui_->LMDCheckBox2->setChecked(f.Sehhilfe_rechts);
    ui_->LMDCheckBox7->setChecked(f.Sehhilfe_ohne);
    ui_->LMDCheckBox3->setChecked(f.Schuheinlagen_links);
    ui_->LMDCheckBox4->setChecked(f.Schuheinlagen_rechts);
    ui_->LMDCheckBox8->setChecked(f.Schuheinlagen_ohne);
    ui_->LMDCheckBox5->setChecked(f.Hoerhilfen_links);
    ui_->LMDCheckBox6->setChecked(f.Hoerhilfen_rechts);
    ui_->LMDCheckBox9->setChecked(f.Hoerhilfen_ohne);
    ui_->LMDCheckBox10->setChecked(f.Aufbissbehelf);
    ui_->LMDCheckBox11->setChecked(f.Aufbissbehelf_ohne);

    // If listing the groups fails, the error is shown and the list stays empty and hidden, as it
    // does when no group exists.
    std::vector<GroupEntry> groups;
    try {
        groups = ListGroups(dm_);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    const bool any = !groups.empty();
    ui_->CheckListBox1->setVisible(any);
    ui_->LMDLabel11->setVisible(any);
    ui_->CheckListBox1->clear();
    for (const GroupEntry& g : groups) {
        auto* item = new QListWidgetItem(g.name, ui_->CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, g.counter);
        // Slots 1 to 10 of f.Gruppen are compared with the group's counter; a match in any of them
        // checks the item.
        bool chosen = false;
        for (int slot = 1; slot <= 10; ++slot)
            chosen = chosen || f.Gruppen[size_t(slot)] == g.counter;
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
}

TDBFilter TDBFilterForm::ControlsToCriteria() const
{
    // The copy keeps every field the controls do not show at its current value.
    TDBFilter f = state_.FilterCriteria;
    f.Geb_von = DayNumber(ui_->DateTimePicker3->date());
    f.Geb_bis = DayNumber(ui_->DateTimePicker4->date());
    f.Geb_von_aktiv = ui_->CheckGebVon->isChecked();
    f.Geb_bis_aktiv = ui_->CheckGebBis->isChecked();
    f.Datum_von = DayNumber(ui_->DateTimePicker1->date());
    f.Datum_bis = DayNumber(ui_->DateTimePicker2->date());
    f.Datum1_Aktiv = ui_->CheckDatumVon->isChecked();
    f.Datum2_Aktiv = ui_->CheckDatumBis->isChecked();
    // An entry NormalizeBound refuses becomes an empty bound here; rkGlassButton3Click refuses
    // such entries before this is reached.
    f.Groesse_von = NormalizeBound(ui_->LMDEdit3->text()).value_or(QString());
    f.Groesse_bis = NormalizeBound(ui_->LMDEdit4->text()).value_or(QString());
    f.Gewicht_von = NormalizeBound(ui_->LMDEdit5->text()).value_or(QString());
    f.Gewicht_bis = NormalizeBound(ui_->LMDEdit6->text()).value_or(QString());
    // A combo with no selection (index -1) is stored as 0.
    f.KV = std::max(0, ui_->LMDEdit7->currentIndex());
    f.Geschlecht = std::max(0, ui_->LMDComboBoxExt1->currentIndex());
    f.Haendigkeit = std::max(0, ui_->LMDComboBoxExt2->currentIndex());
    f.Sehhilfe_links = ui_->LMDCheckBox1->isChecked();
    f.Sehhilfe_rechts = ui_->LMDCheckBox2->isChecked();
    f.Sehhilfe_ohne = ui_->LMDCheckBox7->isChecked();
    f.Schuheinlagen_links = ui_->LMDCheckBox3->isChecked();
    f.Schuheinlagen_rechts = ui_->LMDCheckBox4->isChecked();
    f.Schuheinlagen_ohne = ui_->LMDCheckBox8->isChecked();
    f.Hoerhilfen_links = ui_->LMDCheckBox5->isChecked();
    f.Hoerhilfen_rechts = ui_->LMDCheckBox6->isChecked();
    f.Hoerhilfen_ohne = ui_->LMDCheckBox9->isChecked();
    f.Aufbissbehelf = ui_->LMDCheckBox10->isChecked();
    f.Aufbissbehelf_ohne = ui_->LMDCheckBox11->isChecked();
    std::vector<GroupEntry> groups;
    std::vector<bool> checked;
    // isHidden and not isVisible: a list hidden by LoadControls because no group exists yields no
    // entries, while a list of a dialog not yet on screen is still read.
    if (!ui_->CheckListBox1->isHidden()) {
        for (int i = 0; i < ui_->CheckListBox1->count(); ++i) {
            const QListWidgetItem* item = ui_->CheckListBox1->item(i);
            groups.push_back({ item->data(Qt::UserRole).toInt(), item->text() });
            checked.push_back(item->checkState() == Qt::Checked);
        }
    }
    // With the list hidden, the slots are built from two empty vectors.
    f.Gruppen = GroupSlotsFromList(groups, checked);
    return f;
}

void TDBFilterForm::rkGlassButton3Click()
{
    // Heights and weights are whole numbers (or empty); anything else is
    // refused here instead of failing every patient list later.
    const std::pair<QLineEdit*, const char*> bounds[]
        = { { ui_->LMDEdit3, QT_TRANSLATE_NOOP("TDBFilterForm", "Körpergröße") },
              { ui_->LMDEdit4, QT_TRANSLATE_NOOP("TDBFilterForm", "Körpergröße") },
              { ui_->LMDEdit5, QT_TRANSLATE_NOOP("TDBFilterForm", "Körpergewicht") },
              { ui_->LMDEdit6, QT_TRANSLATE_NOOP("TDBFilterForm", "Körpergewicht") } };
    for (const auto& [edit, what] : bounds) {
        // The first refused bound stops the apply, with its text selected so it can be typed over.
        if (!NormalizeBound(edit->text())) {
            ShowMessage(MessageKind::Warning,
                QCoreApplication::translate(
                    "TDBFilterForm", "%1: Bitte geben Sie eine ganze Zahl ein (oder lassen Sie das Feld leer).")
                    .arg(QCoreApplication::translate("TDBFilterForm", what)));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    for (DateField* d : { ui_->DateTimePicker3, ui_->DateTimePicker4, ui_->DateTimePicker1, ui_->DateTimePicker2 }) {
        // takeText lets the field take or refuse its typed text, and a refused date stops the
        // apply with focus on that field.
        if (!d->takeText()) {
            d->setFocus();
            return;
        }
    }
    const TDBFilter f = ControlsToCriteria();
    // The registry is written before the state, and both before switchFilterOn, which reads the
    // criteria from the state.
    StoreFilterCriteria(registry_, f);
    state_.FilterCriteria = f;
    if (switchFilterOn) {
        try {
            // A database error while switching the filter on is shown, but the criteria stay
            // stored and the dialog still closes.
            switchFilterOn();
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
        }
    }
    accept();
}

void TDBFilterForm::rkGlassButton1Click()
{
    reject();
}

void TDBFilterForm::rkGlassButton2Click()
{
    // The four dates become today and their boxes are unchecked, which disables the pickers
    // through the toggled connections.
    const QDate today = QDate::currentDate();
    for (DateField* d : { ui_->DateTimePicker1, ui_->DateTimePicker2, ui_->DateTimePicker3, ui_->DateTimePicker4 })
        d->setDate(today);
    for (QCheckBox* b : { ui_->CheckGebVon, ui_->CheckGebBis, ui_->CheckDatumVon, ui_->CheckDatumBis })
        b->setChecked(false);
    for (QLineEdit* e : { ui_->LMDEdit3, ui_->LMDEdit4, ui_->LMDEdit5, ui_->LMDEdit6 })
        e->clear();
    ui_->LMDEdit7->setCurrentIndex(0);
    ui_->LMDComboBoxExt1->setCurrentIndex(0);
    ui_->LMDComboBoxExt2->setCurrentIndex(0);
    // Only the left and right boxes of the three aids are unchecked here.
    for (QCheckBox* b : { ui_->LMDCheckBox1, ui_->LMDCheckBox2, ui_->LMDCheckBox3, ui_->LMDCheckBox4, ui_->LMDCheckBox5,
             ui_->LMDCheckBox6 })
        b->setChecked(false);
}

void TDBFilterForm::showEvent(QShowEvent* event)
{
    // Loading on every show discards whatever an earlier, cancelled session left in the controls.
    LoadControls();
    QDialog::showEvent(event);
}

void TDBFilterForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui_->retranslateUi(this);
    QDialog::changeEvent(event);
}

} // namespace t6
