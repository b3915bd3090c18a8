/*
 * Shows and edits one patient row of dm_.Patienten while that row is open for editing or
 * inserting. FillPatData copies the row into the controls. After that, leaving a control (a
 * FocusOut caught by the event filter) or clicking a box writes its column straight into the row
 * through WriteField, which does nothing while the row is not open. The pain value and the body
 * map are held in painMap_ and written together as SCHMERZSKALA. Saving, cancelling and deleting
 * end the dialog with kSaved, kCancelled or kDeleted. Cancelling throws away the row edit,
 * including every field already written.
 */
#include "core/patients/tform2.h"

#include "ui_tform2.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <optional>

#include "core/data/tdm1.h"
#include "core/patients/patient_record.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/common/rounding.h"
#include "platform/firebird/database.h"
#include "platform/i18n/string_table.h"
#include "platform/media/picture_list.h"

namespace t6 {

namespace {

// Pairs a line edit of the generated form, as a pointer to member, with the column it shows.
// kTextColumns drives the length limits, loading, clearing and writing of those edits.
struct TextColumn {
    QLineEdit* Ui::TForm2::*edit;
    const char* column;
};

const TextColumn kTextColumns[] = {
    { &Ui::TForm2::LMDEdit1, "VORNAME" },
    { &Ui::TForm2::LMDEdit2, "NAME" },
    { &Ui::TForm2::LMDEdit3, "STRASSE" },
    { &Ui::TForm2::LMDEdit4, "HAUSNUMMER" },
    { &Ui::TForm2::LMDEdit5, "PLZ" },
    { &Ui::TForm2::LMDEdit6, "ORT" },
    { &Ui::TForm2::LMDEdit11, "TELEFON_VORWAHL" },
    { &Ui::TForm2::LMDEdit12, "TELEFON_RUFNUMMER" },
    { &Ui::TForm2::LMDEdit13, "KRANKENVERSICHERUNG" },
    { &Ui::TForm2::LMDEdit14, "SENSORISCHE_HILFEN" },
    { &Ui::TForm2::LMDEdit15, "VNUMMER" },
    { &Ui::TForm2::LMDEdit17, "SVNUMMER" },
};

// Pairs an aid check box with a column that stores 1 for checked and 0 for unchecked.
struct AidColumn {
    QCheckBox* Ui::TForm2::*box;
    const char* column;
};

const AidColumn kAidColumns[] = {
    { &Ui::TForm2::LMDCheckBox1, "SEHHILFE_LINKS" },
    { &Ui::TForm2::LMDCheckBox2, "SEHHILFE_RECHTS" },
    { &Ui::TForm2::LMDCheckBox3, "SCHUHEINLAGE_LINKS" },
    { &Ui::TForm2::LMDCheckBox4, "SCHUHEINLAGE_RECHTS" },
    { &Ui::TForm2::LMDCheckBox5, "HOERHILFE_LINKS" },
    { &Ui::TForm2::LMDCheckBox6, "HOERHILFE_RECHTS" },
    { &Ui::TForm2::LMDCheckBox7, "AUFBISSBEHELF" },
};

// A NULL column reads as an empty string.
QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Scales a length laid out for 96 dpi to the widget's logical dpi. For example, 40 at 144 dpi is
// 40 × 144 / 96 = 60. A dpi that is not positive counts as 96.
int Scaled(const QWidget* w, int value)
{
    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
    return int(RoundEven(value * dpi / 96.0));
}

} // namespace

TForm2::TForm2(TDM1& dm, const PictureList& pictures, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TForm2>())
    , dm_(dm)
    , pictures_(pictures)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_->PatientIcon->setPixmap(pictures_.pixmap(pic::PatientIcon));
    ui_->ClearIcon->setPixmap(pictures_.pixmap(pic::ClearInputs));
    ui_->DeleteIcon->setPixmap(pictures_.pixmap(pic::DeletePatient));
    bodyFigure_ = pictures_.image(pic::BodyFigure);
    // Without the body picture, a white 170×340 image stands in, so Image2 still gets a size and
    // the map can be drawn.
    if (bodyFigure_.isNull()) {
        bodyFigure_ = QImage(170, 340, QImage::Format_ARGB32_Premultiplied);
        bodyFigure_.fill(Qt::white);
    }
    ui_->Image2->setFixedSize(bodyFigure_.size());
    ui_->Image2->setMouseTracking(true);

    // The edits of text columns take no more than the column stores.
    for (const TextColumn& c : kTextColumns)
        (ui_.get()->*c.edit)->setMaxLength(PatientTextWidth(QString::fromLatin1(c.column)));
    ui_->LMDEdit7->setMaxLength(PatientTextWidth(QStringLiteral("NUMMER")));

    // Leaving a control writes its column.
    QList<QWidget*> leaving;
    for (const TextColumn& c : kTextColumns)
        leaving << (ui_.get()->*c.edit);
    // These controls are written on leaving through the event filter. The birth date is handled
    // separately through DateField::left.
    leaving << ui_->LMDEdit7 << ui_->LMDEdit9 << ui_->LMDEdit10 << ui_->LMDComboBoxExt1
            << ui_->LMDComboBoxExt2 << ui_->CheckListBox1 << ui_->Memo3 << ui_->Diag1 << ui_->Diag2 << ui_->Diag3
            << ui_->Diag4 << ui_->Diag5 << ui_->Medi1 << ui_->Medi2 << ui_->Medi3 << ui_->Medi4 << ui_->Medi5;
    for (QWidget* w : leaving)
        w->installEventFilter(this);
    // The birth date is read once the field itself has taken (or refused)
    // its text; nobody is born after today.
    ui_->DateTimePicker1->setFutureAllowed(false);
    connect(ui_->DateTimePicker1, &DateField::left, this, [this] { ControlExit(ui_->DateTimePicker1); });

    // Clicks write at once.
    for (const AidColumn& a : kAidColumns) {
        QCheckBox* box = ui_.get()->*a.box;
        const QString column = QString::fromLatin1(a.column);
        connect(box, &QCheckBox::clicked, this, [this, column](bool checked) { WriteField(column, checked ? 1 : 0); });
    }
    // Both radio buttons share one handler, so GESETZLICH_PRIVAT is 0 when LMDRadioButton11 is
    // checked and 1 otherwise, whichever was clicked.
    connect(ui_->LMDRadioButton11, &QRadioButton::clicked, this,
        [this] { WriteField(QStringLiteral("GESETZLICH_PRIVAT"), ui_->LMDRadioButton11->isChecked() ? 0 : 1); });
    connect(ui_->LMDRadioButton12, &QRadioButton::clicked, this,
        [this] { WriteField(QStringLiteral("GESETZLICH_PRIVAT"), ui_->LMDRadioButton11->isChecked() ? 0 : 1); });
    // The 5×6 grid of intake boxes is named CB<n><t>, and each gets the tag 10·n+t, so CB23 has
    // tag 23, which IntakeColumnForTag turns into its column.
    for (int n = 1; n <= 5; ++n)
        for (int t = 1; t <= 6; ++t) {
            auto* box = findChild<QCheckBox*>(QStringLiteral("CB%1%2").arg(n).arg(t));
            const int tag = 10 * n + t;
            box->setProperty("Tag", tag);
            connect(box, &QCheckBox::clicked, this,
                [this, tag](bool checked) { WriteField(IntakeColumnForTag(tag), checked ? 1 : 0); });
        }

    // Pain scale.
    painGroup_ = new QButtonGroup(this);
    // Buttons 0 to 10 are the pain values, and each button's id in the group equals its value.
    for (int k = 0; k <= 10; ++k) {
        auto* b = findChild<QRadioButton*>(QStringLiteral("LMDRadioButton%1").arg(k));
        b->setProperty("Tag", k);
        painGroup_->addButton(b, k);
        connect(b, &QRadioButton::clicked, this, [this, k] { PainButtonClick(k); });
    }
    ui_->PainPanel->installEventFilter(this);
    ui_->GradientBar->installEventFilter(this);
    // The bar is lowered so the buttons and labels placed over it stay visible.
    ui_->GradientBar->lower();
    ui_->Image2->installEventFilter(this);

    // Links.
    for (QLabel* l : { ui_->LMDLabel63, ui_->ClearIcon, ui_->LMDLabel31, ui_->DeleteIcon }) {
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
    }
    SetLinkHover(ui_->LMDLabel63, false);
    SetLinkHover(ui_->LMDLabel31, false);

    connect(ui_->LMDEdit10, &QLineEdit::textChanged, this, [this] { UpdateBmi(); });
    connect(ui_->LMDEdit9, &QLineEdit::textChanged, this, [this] { UpdateBmi(); });
    connect(ui_->LMDButton1, &QPushButton::clicked, this, [this] { LMDButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { LMDButton2Click(); });
    connect(ui_->LMDButton3, &QPushButton::clicked, this, [this] { LMDButton3Click(); });
    ui_->LMDButton1->setAutoDefault(false);
    ui_->rkGlassButton2->setAutoDefault(false);
    ui_->LMDButton3->setAutoDefault(false);

    // Draws the empty map and the BMI text before any patient is loaded.
    UpdateImage();
    UpdateBmi();
}

TForm2::~TForm2() = default;

bool TForm2::RowOpen() const
{
    const auto s = dm_.Patienten.state();
    // Only a row in Edit or Insert state takes writes.
    return s == Dataset::State::Edit || s == Dataset::State::Insert;
}

void TForm2::WriteField(const QString& column, const QVariant& value)
{
    // Writes are silently skipped while no row is open, and for an empty column name. A database
    // error is shown and the write is lost.
    if (!RowOpen() || column.isEmpty())
        return;
    try {
        dm_.Patienten.setField(column, value);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

void TForm2::WritePainMap()
{
    // The whole map and pain value are written as one encoded value on every change.
    if (RowOpen())
        WriteField(QStringLiteral("SCHMERZSKALA"), EncodePainMap(painMap_));
}

void TForm2::SetDeleteAndPrintEnabled(bool enabled)
{
    // Kept so showEvent can apply the print state again once a sheet printer may have been wired.
    deleteAndPrintEnabled_ = enabled;
    ui_->LMDLabel31->setEnabled(enabled);
    ui_->DeleteIcon->setEnabled(enabled);
    // Printing needs the report pages; until they are wired it stays off.
    ui_->rkGlassButton2->setEnabled(enabled && PrintAvailable());
}

void TForm2::FillGroupList(bool checkFromRow)
{
    std::vector<GroupEntry> groups;
    GroupSlots groupSlots {};
    try {
        groups = ListGroups(dm_);
        // Memberships are read only from an active dataset that is either open for writing or on a
        // row. Otherwise every group is listed unchecked.
        if (checkFromRow && dm_.Patienten.active() && (RowOpen() || dm_.Patienten.recNo() >= 0))
            groupSlots = ReadGroupSlots(dm_.Patienten);
    } catch (const fb::DatabaseError& e) {
        // A failure shows the error and lists whatever had been read before it.
        ShowError(e.text());
    }
    const bool any = !groups.empty();
    ui_->CheckListBox1->setVisible(any);
    ui_->LMDLabel34->setVisible(any);
    ui_->CheckListBox1->clear();
    for (const GroupEntry& g : groups) {
        auto* item = new QListWidgetItem(g.name, ui_->CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, g.counter);
        // A group is checked when its counter is in any slot of the row.
        const bool member = std::find(groupSlots.begin(), groupSlots.end(), g.counter) != groupSlots.end();
        item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
    }
}

void TForm2::FillPatData()
{
    Dataset& p = dm_.Patienten;
    try {
        for (const TextColumn& c : kTextColumns)
            (ui_.get()->*c.edit)->setText(Text(p.field(QString::fromLatin1(c.column))));
        ui_->LMDEdit7->setText(Text(p.field(QStringLiteral("NUMMER"))));
        const QVariant birth = p.field(QStringLiteral("GEBURTSJAHR"));
        // A birth date never written shows as no date.
        ui_->DateTimePicker1->setOptionalDate(
            birth.isNull() ? std::nullopt : std::optional<QDate>(birth.toDateTime().date()));
        // HAENDIGKEIT is stored from 1 up and the combo counts from 0. A NULL or 0 therefore gives
        // index -1, which means no selection, and ControlExit writes index+1 back.
        ui_->LMDComboBoxExt2->setCurrentIndex(p.field(QStringLiteral("HAENDIGKEIT")).toInt() - 1);
        for (const AidColumn& a : kAidColumns)
            (ui_.get()->*a.box)->setChecked(p.field(QString::fromLatin1(a.column)).toInt() == 1);
        // Any value other than 0 selects private (LMDRadioButton12). NULL reads as 0, which is
        // statutory.
        const bool privat = p.field(QStringLiteral("GESETZLICH_PRIVAT")).toInt() != 0;
        (privat ? ui_->LMDRadioButton12 : ui_->LMDRadioButton11)->setChecked(true);
        FillGroupList(true);
        const QVariant height = p.field(QStringLiteral("GROESSE"));
        const QVariant weight = p.field(QStringLiteral("GEWICHT"));
        ui_->LMDEdit10->setText(height.isNull() ? QString() : QString::number(height.toInt()));
        ui_->LMDEdit9->setText(weight.isNull() ? QString() : QString::number(weight.toInt()));
        // Loading a patient drops the red mark an invalid height or weight may have left from the
        // patient before.
        ui_->LMDEdit10->setStyleSheet(QString());
        ui_->LMDEdit9->setStyleSheet(QString());
        for (int n = 1; n <= 5; ++n)
            for (int t = 1; t <= 6; ++t)
                findChild<QCheckBox*>(QStringLiteral("CB%1%2").arg(n).arg(t))
                    ->setChecked(p.field(IntakeColumn(n, t)).toInt() == 1);
        QStringList sexItems { ui_->LMDComboBoxExt1->itemText(0), ui_->LMDComboBoxExt1->itemText(1) };
        ui_->LMDComboBoxExt1->setCurrentIndex(SexIndexOfStored(Text(p.field(QStringLiteral("GESCHLECHT"))), sexItems));

        // Pain scale and body map.
        ReadPainMap(painMap_, p.field(QStringLiteral("SCHMERZSKALA")).toByteArray());
        // An exclusive group does not let its checked button be unchecked. Exclusivity is
        // therefore lifted while buttons 1 to 10 are cleared, and then set again.
        painGroup_->setExclusive(false);
        for (int k = 1; k <= 10; ++k)
            painGroup_->button(k)->setChecked(false);
        painGroup_->setExclusive(true);
        UpdateImage();
        // A pain value outside 1..10 leaves every button from 1 to 10 unchecked.
        if (painMap_.PainValue >= 1 && painMap_.PainValue <= 10)
            painGroup_->button(painMap_.PainValue)->setChecked(true);

        QLineEdit* diag[] = { ui_->Diag1, ui_->Diag2, ui_->Diag3, ui_->Diag4, ui_->Diag5 };
        QLineEdit* medi[] = { ui_->Medi1, ui_->Medi2, ui_->Medi3, ui_->Medi4, ui_->Medi5 };
        const QStringList d = DecodeTextList(p.field(QStringLiteral("DIAGNOSEN")).toByteArray());
        const QStringList m = DecodeTextList(p.field(QStringLiteral("BEHANDLUNGSVERLAUF")).toByteArray());
        // The first five stored lines fill the five fields, fields without a line are emptied, and
        // lines past the fifth are not shown.
        for (int i = 0; i < 5; ++i) {
            diag[i]->setText(i < d.size() ? d[i] : QString());
            medi[i]->setText(i < m.size() ? m[i] : QString());
        }
        ui_->Memo3->setPlainText(
            DecodeTextList(p.field(QStringLiteral("ABSCHLUSSBERICHT")).toByteArray()).join(QLatin1Char('\n')));
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
}

void TForm2::LMDLabel63Click()
{
    // Every control, so that nothing of the patient shown before can be
    // written into the next one by leaving a control.
    for (const TextColumn& c : kTextColumns)
        (ui_.get()->*c.edit)->clear();
    // Clearing changes only the controls, not the row. Columns are written only when a control is
    // left.
    for (QLineEdit* e : { ui_->LMDEdit7, ui_->LMDEdit9, ui_->LMDEdit10, ui_->Diag1, ui_->Diag2, ui_->Diag3, ui_->Diag4,
             ui_->Diag5, ui_->Medi1, ui_->Medi2, ui_->Medi3, ui_->Medi4, ui_->Medi5 })
        e->clear();
    ui_->LMDEdit9->setStyleSheet(QString());
    ui_->LMDEdit10->setStyleSheet(QString());
    ui_->DateTimePicker1->clearDate();
    // Index -1 leaves both combos with no selection.
    ui_->LMDComboBoxExt1->setCurrentIndex(-1);
    ui_->LMDComboBoxExt2->setCurrentIndex(-1);
    for (const AidColumn& a : kAidColumns)
        (ui_.get()->*a.box)->setChecked(false);
    ui_->LMDRadioButton11->setChecked(true); // what a row without the column reads as
    for (int i = 0; i < ui_->CheckListBox1->count(); ++i)
        ui_->CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    for (int n = 1; n <= 5; ++n)
        for (int t = 1; t <= 6; ++t)
            findChild<QCheckBox*>(QStringLiteral("CB%1%2").arg(n).arg(t))->setChecked(false);
    ui_->Memo3->clear();
    ResetPainMap(painMap_);
    UpdateImage();
    // As in FillPatData, exclusivity is lifted so that the checked pain button can be cleared.
    painGroup_->setExclusive(false);
    for (int k = 1; k <= 10; ++k)
        painGroup_->button(k)->setChecked(false);
    painGroup_->setExclusive(true);
}

void TForm2::ControlExit(QWidget* control)
{
    if (!RowOpen())
        return;
    for (const TextColumn& c : kTextColumns) {
        QLineEdit* e = ui_.get()->*c.edit;
        if (control == e) {
            const QString column = QString::fromLatin1(c.column);
            // The text is cut to what the column holds before it is written.
            WriteField(column, CutToColumn(column, e->text()));
            return;
        }
    }
    if (control == ui_->LMDEdit7) {
        try {
            // The check is told whether the row is new. When the number had to be adjusted, the
            // user is told, and the adjusted number is written.
            const NumberCheck check
                = CheckPatientNumber(dm_, ui_->LMDEdit7->text(), dm_.Patienten.state() == Dataset::State::Insert);
            if (check.adjusted)
                ShowError(Str("Patient-Nr existiert bereits. Eintrag wurde angepasst."));
            // The field shows the number as it is stored (adjusted, without
            // blanks around it, or empty).
            if (ui_->LMDEdit7->text() != check.number)
                ui_->LMDEdit7->setText(check.number);
            // An empty number is stored as NULL.
            WriteField(QStringLiteral("NUMMER"), check.number.isEmpty() ? QVariant() : QVariant(check.number));
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
        }
    } else if (control == ui_->DateTimePicker1) {
        // No date stays NULL, so that no birth-date range of the filter takes
        // the patient in.
        const std::optional<QDate> birth = ui_->DateTimePicker1->optionalDate();
        WriteField(QStringLiteral("GEBURTSJAHR"), birth ? QVariant(QDateTime(*birth, QTime(0, 0))) : QVariant());
    } else if (control == ui_->LMDComboBoxExt1) {
        WriteField(QStringLiteral("GESCHLECHT"), SexStoredValue(ui_->LMDComboBoxExt1->currentIndex()));
    } else if (control == ui_->LMDComboBoxExt2) {
        WriteField(QStringLiteral("HAENDIGKEIT"), ui_->LMDComboBoxExt2->currentIndex() + 1);
    } else if (control == ui_->LMDEdit10) {
        HeightWeightExit(ui_->LMDEdit10, QStringLiteral("GROESSE"));
    } else if (control == ui_->LMDEdit9) {
        HeightWeightExit(ui_->LMDEdit9, QStringLiteral("GEWICHT"));
    } else if (control == ui_->CheckListBox1) {
        try {
            // Only the slots that changed are written. For example, if slot 0 went from 0 to a
            // group's counter, only GRUPPE1 is set; slot s becomes column GRUPPE<s+1>.
            GroupSlots groupSlots = ReadGroupSlots(dm_.Patienten);
            const GroupSlots before = groupSlots;
            for (int i = 0; i < ui_->CheckListBox1->count(); ++i) {
                const QListWidgetItem* item = ui_->CheckListBox1->item(i);
                SetGroupMembership(groupSlots, item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
            }
            for (int s = 0; s < kGroupSlots; ++s)
                if (groupSlots[size_t(s)] != before[size_t(s)])
                    WriteField(QStringLiteral("GRUPPE%1").arg(s + 1), groupSlots[size_t(s)]);
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
        }
    } else if (control == ui_->Memo3) {
        const QString text = ui_->Memo3->toPlainText();
        // An empty memo is stored as an empty list rather than as one empty line.
        WriteField(QStringLiteral("ABSCHLUSSBERICHT"),
            EncodeTextList(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'))));
    } else {
        QLineEdit* diag[] = { ui_->Diag1, ui_->Diag2, ui_->Diag3, ui_->Diag4, ui_->Diag5 };
        QLineEdit* medi[] = { ui_->Medi1, ui_->Medi2, ui_->Medi3, ui_->Medi4, ui_->Medi5 };
        // The list that contains the left field is written as a whole, empty fields included, so
        // every line keeps its position.
        for (auto* list : { diag, medi }) {
            if (std::find(list, list + 5, control) == list + 5)
                continue;
            QStringList lines;
            for (int i = 0; i < 5; ++i)
                lines << list[i]->text();
            WriteField(list == diag ? QStringLiteral("DIAGNOSEN") : QStringLiteral("BEHANDLUNGSVERLAUF"),
                EncodeTextList(lines));
        }
    }
}

void TForm2::HeightWeightExit(QLineEdit* edit, const QString& column)
{
    // A whole number is written and its red mark removed. An emptied field only loses the mark and
    // writes nothing, so the column keeps the value it had.
    const auto value = ParseWholeNumber(edit->text());
    if (value) {
        WriteField(column, *value);
        edit->setStyleSheet(QString());
        return;
    }
    if (edit->text().isEmpty()) {
        edit->setStyleSheet(QString());
        return;
    }
    // Other text is marked red and not written. Focus is set back on the next event-loop pass,
    // because setting it inside the focus change in progress would not last.
    edit->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128);"));
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
}

void TForm2::UpdateBmi()
{
    // Called on every edit of height or weight, so the BMI label follows the typing.
    ui_->LMDLabel13->setText(BmiText(ui_->LMDEdit10->text(), ui_->LMDEdit9->text(), TextLocale()));
}

void TForm2::LMDButton1Click()
{
    // A birth date just refused stays in its field to be corrected.
    if (!ui_->DateTimePicker1->showsHeldDate())
        return;
    // A window with no open row just closes as saved.
    if (RowOpen()) {
        QString message;
        try {
            if (!SavePatientRow(dm_, &message)) {
                ShowError(message);
                return; // the row is open for writing again
            }
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
            return; // the row stays open for writing
        }
        // The connection broke and the row was found stored.
        if (!message.isEmpty())
            ShowInfo(message);
    }
    // Saving either stored the row or found it stored, so the dialog ends as saved.
    done(kSaved);
}

void TForm2::LMDButton2Click()
{
    // Without a wired sheet printer the button does nothing; SetDeleteAndPrintEnabled and
    // showEvent keep it disabled in that case.
    if (printSheet_)
        printSheet_();
}

void TForm2::LMDButton3Click()
{
    // Cancelling the dataset edit throws away every field already written by leaving controls or
    // clicking boxes.
    if (RowOpen())
        dm_.Patienten.cancel();
    done(kCancelled);
}

void TForm2::reject()
{
    // Escape and closing the window take the same path as "Abbrechen", so the row edit is never
    // left open.
    LMDButton3Click();
}

void TForm2::LMDLabel31Click()
{
    // The default answer is No.
    if (!AskYesNoDefaultNo(Str("Den Patienten wirklich löschen? Alle Messungen zum Patienten werden gelöscht")))
        return;
    try {
        // The patient is deleted by the COUNTER of the current row. On a database error the dialog
        // stays open.
        const int counter = dm_.Patienten.field(QStringLiteral("COUNTER")).toInt();
        DeletePatientWithMeasurements(dm_, counter);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
        return;
    }
    done(kDeleted);
}

void TForm2::PainButtonClick(int value)
{
    painMap_.PainValue = value;
    WritePainMap();
}

void TForm2::Image2MouseDown(int x, int y)
{
    // The map is redrawn only when the press changed it, but the map is written after every press;
    // WritePainMap does nothing while no row is open.
    if (PressBodyMap(painMap_, x, y))
        UpdateImage();
    WritePainMap();
}

void TForm2::Image2MouseMove(int x, int y)
{
    // Moving redraws only when the hovered site changes, and nothing is written.
    if (UpdateHover(painMap_, x, y))
        UpdateImage();
}

void TForm2::UpdateImage()
{
    // The site names come from the current label texts, so a redraw after a language change shows
    // them translated.
    ui_->Image2->setPixmap(QPixmap::fromImage(DrawBodyMap(bodyFigure_, painMap_, LoadLabelTexts().bodySiteNames)));
}

void TForm2::SetLinkHover(QLabel* link, bool hover)
{
    QPalette pal = link->palette();
    // Links are blue and turn red under the mouse, and the icon next to each link switches to its
    // hover picture.
    pal.setColor(QPalette::WindowText, hover ? Qt::red : Qt::blue);
    link->setPalette(pal);
    if (link == ui_->LMDLabel63)
        ui_->ClearIcon->setPixmap(pictures_.pixmap(hover ? pic::ClearInputsHover : pic::ClearInputs));
    else if (link == ui_->LMDLabel31)
        ui_->DeleteIcon->setPixmap(pictures_.pixmap(hover ? pic::DeletePatientHover : pic::DeletePatient));
}

void TForm2::LayoutPainPanel()
{
    QWidget* panel = ui_->PainPanel;
    QLabel* caption = ui_->LMDLabel37;
    caption->adjustSize();
    // The caption sits at x 10, centred on the scaled height 40.
    caption->move(10, Scaled(this, 40) - caption->height() / 2);
    const int barLeft = caption->x() + caption->width() + 5;
    // The bar runs from 5 past the caption to 10 before the panel's right edge, and is never
    // narrower than 50.
    const int barWidth = std::max(50, panel->width() - 10 - barLeft);
    ui_->GradientBar->setGeometry(barLeft, Scaled(this, 29), barWidth, Scaled(this, 22));
    auto* first = painGroup_->button(0);
    const int bw = first->sizeHint().width();
    // Eleven buttons are spaced over the bar minus 10 at each end and one button width. For
    // example, a bar 320 wide with 20-wide buttons gives s = 28, so button k sits at
    // barLeft+10+28k and button 10 ends at barLeft+310.
    const double s = (barWidth - bw - 20) / 10.0;
    for (int k = 0; k <= 10; ++k) {
        QAbstractButton* b = painGroup_->button(k);
        b->resize(b->sizeHint());
        b->move(barLeft + 10 + int(RoundEven(k * s)), Scaled(this, 20) - b->height() / 2);
        auto* l = findChild<QLabel*>(QStringLiteral("LMDLabel%1").arg(19 + k));
        l->adjustSize();
        // LMDLabel19 to LMDLabel29 are centred under buttons 0 to 10 at the caption's height.
        // Labels and buttons are raised above the bar.
        l->move(barLeft + 10 + int(RoundEven(k * s - l->width() / 2.0 + bw / 2.0)), Scaled(this, 40) - l->height() / 2);
        l->raise();
        b->raise();
    }
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        if (auto* w = qobject_cast<QWidget*>(watched))
            ControlExit(w);
        break;
    case QEvent::Resize:
        if (watched == ui_->PainPanel)
            LayoutPainPanel();
        break;
    case QEvent::Paint:
        if (watched == ui_->GradientBar) {
            QPainter p(ui_->GradientBar);
            QLinearGradient g(0, 0, ui_->GradientBar->width(), 0);
            g.setColorAt(0, QColor(255, 255, 0));
            g.setColorAt(1, QColor(255, 0, 0));
            p.fillRect(ui_->GradientBar->rect(), g);
            // The bar is painted as a yellow-to-red gradient, and the event is consumed so the
            // widget's own painting does not cover it.
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched == ui_->Image2) {
            const auto* m = static_cast<QMouseEvent*>(event);
            Image2MouseMove(int(m->position().x()), int(m->position().y()));
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == ui_->Image2) {
            const auto* m = static_cast<QMouseEvent*>(event);
            Image2MouseDown(int(m->position().x()), int(m->position().y()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == ui_->LMDLabel63 || watched == ui_->ClearIcon) {
            LMDLabel63Click();
            return true;
        }
        // While deleting is disabled, the delete link neither reacts to clicks nor lights up.
        if ((watched == ui_->LMDLabel31 || watched == ui_->DeleteIcon) && ui_->LMDLabel31->isEnabled()) {
            LMDLabel31Click();
            return true;
        }
        break;
    case QEvent::Enter:
    case QEvent::Leave: {
        const bool hover = event->type() == QEvent::Enter;
        if (watched == ui_->LMDLabel63 || watched == ui_->ClearIcon)
            SetLinkHover(ui_->LMDLabel63, hover);
        else if ((watched == ui_->LMDLabel31 || watched == ui_->DeleteIcon) && ui_->LMDLabel31->isEnabled())
            SetLinkHover(ui_->LMDLabel31, hover);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing opens on the first page.
    ui_->PageControl1->setCurrentIndex(0);
    // The print button is set again here because a sheet printer may have been wired since the
    // last SetDeleteAndPrintEnabled.
    ui_->rkGlassButton2->setEnabled(deleteAndPrintEnabled_ && PrintAvailable());
    // The panel is laid out once the dialog is shown and its sizes are known.
    LayoutPainPanel();
}

void TForm2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the combo selections and the title, so they are saved first and set
        // again afterwards.
        const int sex = ui_->LMDComboBoxExt1->currentIndex();
        const int hand = ui_->LMDComboBoxExt2->currentIndex();
        const QString title = windowTitle();
        ui_->retranslateUi(this);
        setWindowTitle(title); // the caller's caption
        ui_->LMDComboBoxExt1->setCurrentIndex(sex);
        ui_->LMDComboBoxExt2->setCurrentIndex(hand);
        // The map's site names and the pain labels change with the language, so the image is
        // redrawn and the panel is laid out again for the new text widths.
        UpdateImage();
        LayoutPainPanel();
    }
    QDialog::changeEvent(event);
}

} // namespace t6
