/*
 * Three dialogs over the local database: a backup/restore window, an export window and an import
 * window, plus BackupWindows, which builds all three and gives the export and import windows one
 * shared exchange database (dm2). Each window works the same way. A click sets running_ and locks
 * the controls, then hands a long call to RunCatching with hooks whose poll processes pending
 * messages so the window keeps painting. Afterwards it restores the controls and shows one error
 * or information box. While running_ is set, reject() ignores closing. In the backup/restore
 * window a cancel reaches the run only through the poll built in Hooks(). The import window first
 * reads an archive into dm2 (hasArchive_), lists its patients and then merges the checked ones.
 */
#include "core/transfer/backup_windows.h"

#include "ui_tback_rest.h"
#include "ui_texportieren_form.h"
#include "ui_timportieren_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QSignalBlocker>

#include <atomic>

#include "core/data/lost_answer.h"
#include "core/data/tdm1.h"
#include "core/queries/query_builder.h"
#include "core/records/acquisition_state.h"
#include "core/transfer/half_restore.h"
#include "core/transfer/kept_reference.h"
#include "platform/cabinet/cabinet.h"
#include "platform/common/messages.h"
#include "platform/common/numbers.h"
#include "platform/common/path_text.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/search_edits.h"

namespace t6 {

namespace {

// Translates at the moment of the call, so texts marked with QT_TRANSLATE_NOOP and passed along as
// plain char pointers (RunBusy's `done` texts) appear in the language set when they are shown.
QString Tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

void AddSearchGlyph(QLineEdit* edit, const PictureList* pictures)
{
    // Without a picture list, or without the glyph in it, the edit simply stays without an icon.
    if (pictures && pictures->has(pic::SearchGlyph))
        edit->addAction(QIcon(pictures->pixmap(pic::SearchGlyph)), QLineEdit::TrailingPosition);
}

QIcon PatientIcon(const PictureList* pictures)
{
    // An empty icon when the glyph is missing, so rows are then added without one.
    return pictures && pictures->has(pic::PatientIcon) ? QIcon(pictures->pixmap(pic::PatientIcon)) : QIcon();
}

// The patient lists give the name column the room the window has; the
// number and "Letzter Zugriff" take what their texts need. A name that still
// does not fit ends with "…" and shows whole as its tool tip.
void GiveNamesTheirWidth(QTreeWidget* list)
{
    QHeaderView* header = list->header();
    // With the last section not stretching, the single stretching column is the name column (0);
    // the others size to their texts.
    header->setStretchLastSection(false);
    // No column gets narrower than ten wide letters in the list's font, so a cut name still shows
    // its beginning.
    header->setMinimumSectionSize(list->fontMetrics().horizontalAdvance(QStringLiteral("Mmmmmmmmmm")));
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < list->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    list->setTextElideMode(Qt::ElideRight);
    ShowCutTextsAsToolTips(*list);
}

// Collects the counters stored under Qt::UserRole of the checked top-level rows, in list order. An
// empty result keeps the run buttons disabled (CheckButton).
std::vector<std::int32_t> Checked(const QTreeWidget* list)
{
    std::vector<std::int32_t> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out.push_back(item->data(0, Qt::UserRole).toInt());
    }
    return out;
}

QTreeWidgetItem* AddRow(QTreeWidget* list, const QStringList& texts, std::int32_t counter, const QIcon& icon)
{
    // The item inserts itself into the list, which owns it; the list's clear() deletes it.
    auto* item = new QTreeWidgetItem(list, texts);
    // The patient's counter, read back by Checked.
    item->setData(0, Qt::UserRole, counter);
    item->setIcon(0, icon);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Both hooks only process pending messages, so the window keeps painting; this poll has no cancel
// of its own and `step` stays empty. The export and the import's reading run with these hooks.
RunHooks PollingHooks()
{
    RunHooks hooks;
    hooks.poll = ProcessPendingMessages;
    hooks.progress = [](std::int64_t, std::int64_t) { ProcessPendingMessages(); };
    return hooks;
}

// Runs one run of a window; returns the text of its failure (empty when it
// went through). The run's own errors say what happened; anything else that
// leaves it (a thread the system refused, a database error not turned into
// a run's error) is said in the same box, so that the window is unlocked
// whatever happened.
QString RunCatching(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        // Every std::exception, a RunError or anything else, becomes the box's text through
        // RunFailureText. An exception not derived from std::exception is not caught here.
        return RunFailureText(e);
    }
    return QString();
}

// An existing file is replaced only after the user has agreed. The file
// dialog does not ask itself, so that a name chosen there and a typed one
// are asked about once, when the run starts.
bool MayReplace(const QString& archive)
{
    const QFileInfo file(archive);
    // A missing name, or a folder, goes on without a question; only an existing file is asked
    // about, with No as the default.
    if (!file.exists() || file.isDir())
        return true;
    return AskYesNoDefaultNo(Tr("BackupWindows", "Die Datei „%1“ gibt es bereits. Möchten Sie sie ersetzen?")
                        .arg(QDir::toNativeSeparators(archive)));
}

} // namespace

FileAsker DefaultFileAsker()
{
    // Returns the first chosen file, or an empty text when the dialog was cancelled, which each
    // caller takes as "leave the field as it is".
    return [](QWidget* parent, bool save, const QString& filter, const QString& suffix) {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts any name; opening only an existing file. The default suffix is added to a
        // name typed without one.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(suffix);
        // Overwriting is asked about by MayReplace when the run starts, not here, so the question
        // comes only once.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
}

// ---------------------------------------------------------------------------
// TBack_Rest

TBack_Rest::TBack_Rest(TDM1& dm, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TBack_Rest>())
    , dm_(dm)
{
    ui_->setupUi(this);
    askFile = DefaultFileAsker();
    ui_->ProgressBar1->hide();
    ui_->ProgressBar2->hide();
    ui_->LMDFileSaveEdit1->setMinimumWidth(700);
    ui_->LMDFileOpenEdit1->setMinimumWidth(630);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    // Every 100 ms Timer1Timer steps the busy bar of the current run.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ui_->LMDFileSaveEdit1, &QLineEdit::textChanged, this, [this] { LMDFileSaveEdit1Change(); });
    connect(ui_->LMDFileOpenEdit1, &QLineEdit::textChanged, this, [this] { LMDFileOpenEdit1Change(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->rkGlassButton2, &QPushButton::clicked, this, [this] { rkGlassButton2Click(); });
    // The cancel button appears only while a run is going (RunBusy shows it, Finish hides it).
    ui_->rkGlassButton3->hide();
    connect(ui_->rkGlassButton3, &QPushButton::clicked, this, [this] { rkGlassButton3Click(); });
    connect(ui_->LMDFileSaveEdit1Browse, &QToolButton::clicked, this, [this] {
        const QString file
            = askFile(this, true, Tr("TBack_Rest", "Sicherungsdatei (*.bkp);;Alle Dateien (*)"), QStringLiteral("bkp"));
        if (!file.isEmpty())
            ui_->LMDFileSaveEdit1->setText(file);
    });
    connect(ui_->LMDFileOpenEdit1Browse, &QToolButton::clicked, this, [this] {
        const QString file = askFile(
            this, false, Tr("TBack_Rest", "Sicherungsdateien (*.bkp);;Alle Dateien (*)"), QStringLiteral("bkp"));
        if (!file.isEmpty())
            ui_->LMDFileOpenEdit1->setText(file);
    });
}

TBack_Rest::~TBack_Rest() = default;

QString TBack_Rest::SavePrompt() const
{
    return Tr("TBack_Rest", "Geben Sie den Speicherort für die Datensicherung an:");
}

QString TBack_Rest::OpenPrompt() const
{
    return Tr("TBack_Rest", "Geben Sie den Speicherort der Datensicherung an, die Sie wiederherstellen möchten:");
}

void TBack_Rest::LMDFileSaveEdit1Change()
{
    // The backup button needs an idle window and a name; whether the file already exists is asked
    // only at start.
    ui_->rkGlassButton1->setEnabled(!running_ && !ui_->LMDFileSaveEdit1->text().isEmpty());
}

void TBack_Rest::LMDFileOpenEdit1Change()
{
    const QString file = ui_->LMDFileOpenEdit1->text();
    // The restore button also needs a file that cab::IsCabinetFile accepts, so a non-archive
    // cannot be chosen for a restore.
    ui_->rkGlassButton2->setEnabled(!running_ && !file.isEmpty() && cab::IsCabinetFile(file));
}

void TBack_Rest::Timer1Timer()
{
    QProgressBar* bar = backupFlag_ ? ui_->ProgressBar1 : ui_->ProgressBar2;
    // A busy bar: stepping it keeps the animation running.
    bar->setValue(bar->value() + 1);
}

void TBack_Rest::rkGlassButton1Click()
{
    // The run's poll processes pending messages, so a click can arrive while a run is going;
    // running_ turns it away.
    if (running_)
        return;
    const QString archive = ui_->LMDFileSaveEdit1->text();
    if (archive.isEmpty() || !MayReplace(archive))
        return;
    RunBusy(true, archive, QT_TRANSLATE_NOOP("TBack_Rest", "Die Datensicherung wurde in „%1“ gespeichert."),
        QT_TRANSLATE_NOOP("TBack_Rest",
            "Die Datensicherung wurde in „%1“ gespeichert; der geladene Patient wurde geschlossen."),
        [this, &archive](const RunHooks& hooks) { RunBackup(dm_, archive, hooks); });
}

void TBack_Rest::rkGlassButton2Click()
{
    if (running_)
        return;
    const QString archive = ui_->LMDFileOpenEdit1->text();
    // A name that no longer exists is ignored without a box.
    if (archive.isEmpty() || !QFileInfo::exists(archive))
        return;
    if (!AskYesNoDefaultNo(Tr("TBack_Rest",
            "Patienten- und Messdaten werden von den gesicherten Daten ersetzt. Möchten Sie fortfahren?")))
        return;
    RunBusy(false, archive,
        QT_TRANSLATE_NOOP("TBack_Rest", "Die Datenbank wurde durch die Datensicherung „%1“ ersetzt."),
        QT_TRANSLATE_NOOP("TBack_Rest",
            "Die Datenbank wurde durch die Datensicherung „%1“ ersetzt; der geladene Patient wurde geschlossen."),
        [this, &archive](const RunHooks& hooks) { RunRestore(dm_, archive, hooks); });
}

void TBack_Rest::rkGlassButton3Click()
{
    // Outside a run there is nothing to cancel.
    if (!running_)
        return;
    // Only noted here; the poll built in Hooks throws at its next call. The button is disabled so
    // a second click does nothing more.
    cancelAsked_ = true;
    ui_->rkGlassButton3->setEnabled(false);
    (backupFlag_ ? ui_->Label2 : ui_->Label4)->setText(Tr("TBack_Rest", "Bitte warten, der Vorgang wird abgebrochen."));
}

// The one place where a cancel reaches a run: the poll throws RunCancelled,
// which the service runs pass on as they pass on an error of their own.
RunHooks TBack_Rest::Hooks()
{
    // Progress still only keeps the window painting, and the window's `step` member is passed on
    // unchanged.
    RunHooks hooks = PollingHooks();
    hooks.step = step;
    hooks.poll = [this] {
        ProcessPendingMessages();
        // Checked after the messages were processed, so a click on "Abbrechen" handled in this
        // same call is taken at once.
        if (cancelAsked_)
            throw RunCancelled(backupFlag_ ? Tr("TBack_Rest", "Die Datensicherung wurde abgebrochen.")
                                           : Tr("TBack_Rest", "Die Wiederherstellung wurde abgebrochen."));
    };
    return hooks;
}

// One run of backup or restore: the run's own file field gives way to its
// busy bar, every other control is locked, the bar steps while the run
// polls, and an error is shown once the window is idle again. A run that
// went through names its archive: `done`, or `doneAndClosed` when a patient
// was loaded (the run closes it).
void TBack_Rest::RunBusy(bool backup, const QString& archive, const char* done, const char* doneAndClosed,
    const std::function<void(const RunHooks&)>& run)
{
    // Read before the run, because Finish closes the loaded patient; an unset patientLoaded counts
    // as no patient.
    const bool patientWasLoaded = patientLoaded && patientLoaded();
    running_ = true;
    cancelAsked_ = false;
    // Tells the timer, the cancel button and the language change which bar and label belong to
    // this run.
    backupFlag_ = backup;
    QLineEdit* const ownEdit = backup ? ui_->LMDFileSaveEdit1 : ui_->LMDFileOpenEdit1;
    QWidget* const ownBrowse = backup ? static_cast<QWidget*>(ui_->LMDFileSaveEdit1Browse) : ui_->LMDFileOpenEdit1Browse;
    QLineEdit* const otherEdit = backup ? ui_->LMDFileOpenEdit1 : ui_->LMDFileSaveEdit1;
    QWidget* const otherBrowse = backup ? static_cast<QWidget*>(ui_->LMDFileOpenEdit1Browse) : ui_->LMDFileSaveEdit1Browse;
    // The run's own field and browse button give way to its bar; the other field stays visible but
    // disabled.
    ownEdit->hide();
    ownBrowse->hide();
    (backup ? ui_->ProgressBar1 : ui_->ProgressBar2)->show();
    ui_->rkGlassButton1->setEnabled(false);
    ui_->rkGlassButton2->setEnabled(false);
    otherEdit->setEnabled(false);
    otherBrowse->setEnabled(false);
    if (backup)
        ui_->Label2->setText(Tr("TBack_Rest", "Bitte warten, Sicherungsdatei wird erstellt."));
    else
        ui_->Label4->setText(Tr("TBack_Rest", "Bitte warten, Datenbank wird wiederhergestellt."));
    ui_->rkGlassButton3->setEnabled(true);
    ui_->rkGlassButton3->show();
    Timer1.start();
    // Lets the locked window paint before the run takes this thread.
    ProcessPendingMessages();

    // A connection lost during the run is reported by the run, here in its
    // own window, with what became of the database; the program's own
    // handling of a lost connection follows once the user has read it.
    std::atomic<bool> lost { false };
    // Once any report said a change was pending, this stays true for the hand-over to the
    // program's handler.
    std::atomic<bool> changePending { false };
    fb::ConnectionLostHandler programs;
    QString error;
    QString cancelled;
    {
        // Installed only for the run: while it lives, a lost connection is merely recorded.
        // Leaving the block restores the previous handler, before any box is shown.
        const fb::ConnectionLostHandlerScope ownHandler([&](bool pending) {
            lost = true;
            changePending = changePending || pending;
        });
        // The program's own handler, called afterwards where the data module stayed disconnected.
        programs = ownHandler.previous();
        error = RunCatching([&] {
            try {
                run(Hooks());
            } catch (const RunCancelled& e) {
                // Nothing changed: the user's own decision, said as such.
                if (!e.saysState())
                    throw;
                cancelled = e.text();
            }
        });
    }
    // Unlocks the window before any box appears, so the boxes show over an idle window.
    Finish();
    // Finish closed the loaded patient; a backup's box says so as its
    // success box does.
    QString closed;
    // Only a backup adds this note to its error or cancel box; a restore's texts get no such line
    // here.
    if (backup && patientWasLoaded)
        closed = QStringLiteral("\n\n")
            + Tr("TBack_Rest", "Der geladene Patient wurde geschlossen; laden Sie ihn über „Patient laden“ wieder.");
    if (!error.isEmpty())
        ShowError(error + closed);
    if (!cancelled.isEmpty())
        ShowInfo(cancelled + closed);
    // A local database that another program took while the run had it
    // closed: the box said so; once it is closed the program connects
    // again, or says why it still cannot.
    const QString stillNotConnected = ReconnectAfterRun(dm_);
    if (!stillNotConnected.isEmpty())
        ShowError(stillNotConnected);
    // A server that stopped answering leaves the data module disconnected:
    // the program's own handling of a lost connection takes over.
    if ((lost || dm_.Connection().isRemote()) && !dm_.IBDatabase1.isConnected() && programs)
        programs(changePending);
    if (error.isEmpty() && cancelled.isEmpty()) {
        // The marked text is translated only now. For example, with a loaded patient and the
        // archive "C:/x/a.bkp" the box says the backup was saved in „C:\x\a.bkp“ and the patient
        // was closed.
        QString text = Tr("TBack_Rest", patientWasLoaded ? doneAndClosed : done).arg(QDir::toNativeSeparators(archive));
        // A restore on a server: what the practice had before it (what other
        // workstations saved meanwhile included) lies there as the
        // server's backup.
        if (!backup && dm_.Connection().isRemote())
            text += QLatin1Char(' ')
                + Tr("TBack_Rest",
                    "Die Datenbank, wie sie vor der Wiederherstellung war (mit allem, was andere Arbeitsplätze bis "
                    "dahin gespeichert haben), liegt auf dem Server als Sicherung %1.")
                      .arg(QuotedPath(ServerFilesFor(dm_.Connection()).safetyBackup));
        ShowInfo(text);
    }
}

void TBack_Rest::Finish()
{
    // Every control comes back visible and enabled, whichever run it was.
    Timer1.stop();
    ui_->rkGlassButton3->hide();
    ui_->ProgressBar1->hide();
    ui_->ProgressBar2->hide();
    ui_->LMDFileSaveEdit1->show();
    ui_->LMDFileSaveEdit1Browse->show();
    ui_->LMDFileOpenEdit1->show();
    ui_->LMDFileOpenEdit1Browse->show();
    ui_->LMDFileSaveEdit1->setEnabled(true);
    ui_->LMDFileSaveEdit1Browse->setEnabled(true);
    ui_->LMDFileOpenEdit1->setEnabled(true);
    ui_->LMDFileOpenEdit1Browse->setEnabled(true);
    ui_->Label2->setText(SavePrompt());
    ui_->Label4->setText(OpenPrompt());
    // Cleared before the two checks below, which enable the buttons only when running_ is false.
    running_ = false;
    LMDFileSaveEdit1Change();
    LMDFileOpenEdit1Change();
    // The run connected the data module again; no patient of the replaced
    // or reloaded data stays open.
    if (closePatient)
        closePatient();
}

void TBack_Rest::showEvent(QShowEvent* event)
{
    // A backup or restore that was killed part-way leaves its work files.
    RemoveLeftovers(dm_);
    LMDFileSaveEdit1Change();
    LMDFileOpenEdit1Change();
    QDialog::showEvent(event);
}

void TBack_Rest::reject()
{
    // Escape or the close button do nothing during a run, since the run still owns the window's
    // controls.
    if (!running_)
        QDialog::reject();
}

void TBack_Rest::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // retranslateUi sets the labels to the form's texts, so a running run's wait text is set
        // again in the new language.
        if (running_)
            (backupFlag_ ? ui_->Label2 : ui_->Label4)
                ->setText(backupFlag_ ? Tr("TBack_Rest", "Bitte warten, Sicherungsdatei wird erstellt.")
                                      : Tr("TBack_Rest", "Bitte warten, Datenbank wird wiederhergestellt."));
    }
    QDialog::changeEvent(event);
}

// ---------------------------------------------------------------------------
// TExportieren_Form

TExportieren_Form::TExportieren_Form(TDM1& dm, Tdm2& dm2, AcquisitionState& state, const PictureList* pictures,
    std::function<bool()> filterOn, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TExportieren_Form>())
    , dm_(dm)
    , dm2_(dm2)
    , state_(state)
    , pictures_(pictures)
    , filterOn_(std::move(filterOn))
{
    ui_->setupUi(this);
    askFile = DefaultFileAsker();
    setMinimumSize(850, 370);
    ui_->ProgressBar1->hide();
    // Both windows with patient lists share the same column layout.
    GiveNamesTheirWidth(ui_->ListView1);
    AddSearchGlyph(ui_->LMDEdit1, pictures_);
    AddSearchGlyph(ui_->LMDEdit2, pictures_);
    ConnectExclusiveSearchEdits(ui_->LMDEdit1, ui_->LMDEdit2, [this] { LadePatientenDaten(); });
    connect(ui_->LMDComboBoxExt2, &QComboBox::currentIndexChanged, this, [this] { LadePatientenDaten(); });
    connect(ui_->ListView1, &QTreeWidget::itemChanged, this, [this] { CheckButton(); });
    connect(ui_->LMDFileSaveEdit1, &QLineEdit::textChanged, this, [this] { CheckButton(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->LMDFileSaveEdit1Browse, &QToolButton::clicked, this, [this] {
        const QString file = askFile(
            this, true, Tr("TExportieren_Form", "Sicherungsdatei (*.exp);;Alle Dateien (*)"), QStringLiteral("exp"));
        if (!file.isEmpty())
            ui_->LMDFileSaveEdit1->setText(file);
    });
}

TExportieren_Form::~TExportieren_Form() = default;

void TExportieren_Form::showEvent(QShowEvent* event)
{
    {
        // Blocked so that clearing the searches and refilling the groups does not start a reload
        // for each change; one reload follows below.
        const QSignalBlocker b1(ui_->LMDEdit1);
        const QSignalBlocker b2(ui_->LMDEdit2);
        const QSignalBlocker b3(ui_->LMDComboBoxExt2);
        ui_->LMDEdit1->clear();
        ui_->LMDEdit2->clear();
        ui_->LMDFileSaveEdit1->clear();
        ui_->ListView1->clear();
        state_.PickedPatient = 0;
        ui_->Label2->setText(Tr("TExportieren_Form", "Geben Sie den Speicherort an:"));
        ui_->LMDComboBoxExt2->clear();
        // The first entry, with data 0, stands for "no group".
        ui_->LMDComboBoxExt2->addItem(QString(), 0);
        try {
            // Only groups with Counter > 0 are offered, by name. A failing query shows its box,
            // and the window opens with just the empty entry.
            dm_.Gruppen.setSql(QStringLiteral("Select * from Gruppen where Counter > 0 order by Name"));
            dm_.Gruppen.open();
            for (dm_.Gruppen.first(); !dm_.Gruppen.eof(); dm_.Gruppen.next())
                ui_->LMDComboBoxExt2->addItem(dm_.Gruppen.field(QStringLiteral("NAME")).toString(),
                    dm_.Gruppen.field(QStringLiteral("COUNTER")).toInt());
        } catch (const fb::DatabaseError& e) {
            ShowError(e.text());
        }
        // Nothing is selected. LadePatientenDaten adds a group condition only for an index above
        // 0, so -1 and the empty entry both mean all groups.
        ui_->LMDComboBoxExt2->setCurrentIndex(-1);
    }
    LadePatientenDaten();
    CheckButton();
    QDialog::showEvent(event);
}

void TExportieren_Form::LadePatientenDaten()
{
    ConditionList lines;
    const QString name = ui_->LMDEdit1->text();
    const QString number = ui_->LMDEdit2->text();
    // The texts go to the database as typed: the search compares with case.
    if (!name.isEmpty()) {
        const QString pattern = QStringLiteral("%") + name + QStringLiteral("%");
        lines.add(QStringLiteral("((Name like ?) or (Vorname like ?))"), { pattern, pattern });
    }
    if (!number.isEmpty())
        lines.add(QString(lines.isEmpty() ? "" : "and ") + QStringLiteral("(Nummer like ?)"),
            { QStringLiteral("%") + number + QStringLiteral("%") });
    if (ui_->LMDComboBoxExt2->currentIndex() > 0) {
        const int group = ui_->LMDComboBoxExt2->currentData().toInt();
        QStringList groupSlots;
        QVariantList params;
        // A patient has ten group slots, Gruppe1 to Gruppe10; the chosen group is bound to each,
        // and any one slot holding it lets the patient through.
        for (int i = 1; i <= 10; ++i) {
            groupSlots << QStringLiteral("(Gruppe%1 = ?)").arg(i);
            params << group;
        }
        lines.add(QString(lines.isEmpty() ? "" : "and ") + QStringLiteral("(") + groupSlots.join(QStringLiteral(" or "))
                + QStringLiteral(")"),
            params);
    }
    ui_->ListView1->clear();
    // Keeps AddRow's itemChanged signals from calling CheckButton once per row; it is called once
    // at the end.
    const QSignalBlocker block(ui_->ListView1);
    try {
        dm_.Patienten.close();
        ApplyQuery(dm_.Patienten,
            FillSQLForPatienten(state_.FilterCriteria, filterOn_ && filterOn_(), lines, QStringLiteral("Name")));
        dm_.Patienten.open();
        const QIcon icon = PatientIcon(pictures_);
        for (dm_.Patienten.first(); !dm_.Patienten.eof(); dm_.Patienten.next()) {
            const QVariant last = dm_.Patienten.field(QStringLiteral("LETZTER_ZUGRIFF"));
            AddRow(ui_->ListView1,
                { QStringLiteral("%1 %2").arg(dm_.Patienten.field(QStringLiteral("VORNAME")).toString(),
                      dm_.Patienten.field(QStringLiteral("NAME")).toString()),
                    dm_.Patienten.field(QStringLiteral("NUMMER")).toString(),
                    last.isNull() ? QString() : FormatDate(last.toDateTime().date()) },
                dm_.Patienten.field(QStringLiteral("COUNTER")).toInt(), icon);
        }
        // Leaves the data module's dataset on its first row after the walk to its end.
        dm_.Patienten.first();
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    CheckButton();
}

std::vector<std::int32_t> TExportieren_Form::CheckedPatients() const
{
    return Checked(ui_->ListView1);
}

void TExportieren_Form::CheckButton()
{
    // Exporting needs an idle window, at least one checked patient and a file name.
    ui_->rkGlassButton1->setEnabled(
        !running_ && !CheckedPatients().empty() && !ui_->LMDFileSaveEdit1->text().isEmpty());
}

void TExportieren_Form::rkGlassButton1Click()
{
    if (running_)
        return;
    const std::vector<std::int32_t> patients = CheckedPatients();
    const QString archive = ui_->LMDFileSaveEdit1->text();
    // A declined replacement leaves the window as it is, without a box.
    if (patients.empty() || archive.isEmpty() || !MayReplace(archive))
        return;
    running_ = true;
    ui_->LMDFileSaveEdit1->hide();
    ui_->LMDFileSaveEdit1Browse->hide();
    ui_->ProgressBar1->show();
    ui_->rkGlassButton1->setEnabled(false);
    ui_->Label2->setText(Tr("TExportieren_Form", "Bitte warten, Daten werden exportiert."));
    // Lets the locked window paint before the export takes this thread; this window offers no
    // cancel.
    ProcessPendingMessages();

    const QString error = RunCatching([&] { RunExport(dm_, dm2_, patients, archive, PollingHooks()); });
    // Unlocked before the box, as in the backup window.
    running_ = false;
    ui_->LMDFileSaveEdit1->show();
    ui_->LMDFileSaveEdit1Browse->show();
    ui_->ProgressBar1->hide();
    CheckButton();
    ui_->Label2->setText(Tr("TExportieren_Form", "Geben Sie den Speicherort an:"));
    if (!error.isEmpty())
        ShowError(error);
    else
        ShowInfo(Tr("TExportieren_Form", "Die Patienten- und Messdaten wurden in „%1“ exportiert.")
                     .arg(QDir::toNativeSeparators(archive)));
}

void TExportieren_Form::reject()
{
    if (!running_)
        QDialog::reject();
}

void TExportieren_Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        ui_->Label2->setText(running_ ? Tr("TExportieren_Form", "Bitte warten, Daten werden exportiert.")
                                      : Tr("TExportieren_Form", "Geben Sie den Speicherort an:"));
    }
    QDialog::changeEvent(event);
}

// ---------------------------------------------------------------------------
// TImportieren_Form

TImportieren_Form::TImportieren_Form(
    TDM1& dm, Tdm2& dm2, AcquisitionState& state, const PictureList* pictures, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TImportieren_Form>())
    , dm_(dm)
    , dm2_(dm2)
    , state_(state)
    , pictures_(pictures)
{
    ui_->setupUi(this);
    askFile = DefaultFileAsker();
    setMinimumSize(850, 370);
    ui_->ProgressBar1->hide();
    GiveNamesTheirWidth(ui_->ListView1);
    AddSearchGlyph(ui_->LMDEdit1, pictures_);
    AddSearchGlyph(ui_->LMDEdit2, pictures_);
    ConnectExclusiveSearchEdits(ui_->LMDEdit1, ui_->LMDEdit2, [this] { LadePatientenDaten(); });
    connect(ui_->ListView1, &QTreeWidget::itemChanged, this, [this] { CheckButton(); });
    // Every change of the file field tries to read the archive at once; a name that
    // cab::IsCabinetFile does not accept, such as one still being typed, is passed over.
    connect(ui_->LMDFileOpenEdit1, &QLineEdit::textChanged, this, [this] { LMDFileOpenEdit1Browse(); });
    connect(ui_->rkGlassButton1, &QPushButton::clicked, this, [this] { rkGlassButton1Click(); });
    connect(ui_->LMDFileOpenEdit1Browse, &QToolButton::clicked, this, [this] {
        const QString file = askFile(
            this, false, Tr("TImportieren_Form", "Sicherungsdateien (*.exp);;Alle Dateien (*)"), QStringLiteral("exp"));
        if (file.isEmpty())
            return;
        // The same file chosen again would not change the text, so no signal would come; it is
        // read again directly.
        if (file == ui_->LMDFileOpenEdit1->text())
            LMDFileOpenEdit1Browse();
        else
            ui_->LMDFileOpenEdit1->setText(file);
    });
}

TImportieren_Form::~TImportieren_Form() = default;

void TImportieren_Form::showEvent(QShowEvent* event)
{
    {
        // Blocked so that clearing the file field does not start a read of an empty name.
        const QSignalBlocker b1(ui_->LMDEdit1);
        const QSignalBlocker b2(ui_->LMDEdit2);
        const QSignalBlocker b3(ui_->LMDFileOpenEdit1);
        ui_->LMDEdit1->clear();
        ui_->LMDEdit2->clear();
        ui_->LMDFileOpenEdit1->clear();
    }
    state_.PickedPatient = 0;
    ui_->Label2->setText(Tr("TImportieren_Form", "Geben Sie den Speicherort an:"));
    ui_->ListView1->clear();
    // Without a read archive the list stays empty and the import cannot start.
    hasArchive_ = false;
    CheckButton();
    QDialog::showEvent(event);
}

void TImportieren_Form::hideEvent(QHideEvent* event)
{
    // The exchange database of the last read is not needed any more.
    if (!running_) {
        // Not during a run, whose files are still in use.
        dm2_.RemoveWorkFiles();
        hasArchive_ = false;
    }
    QDialog::hideEvent(event);
}

void TImportieren_Form::ShowBusy(bool busy, const QString& text)
{
    // The bar takes the place of the file field and its browse button while busy.
    ui_->LMDFileOpenEdit1->setVisible(!busy);
    ui_->LMDFileOpenEdit1Browse->setVisible(!busy);
    ui_->ProgressBar1->setVisible(busy);
    ui_->Label2->setText(text);
}

void TImportieren_Form::LMDFileOpenEdit1Browse()
{
    if (running_)
        return;
    const QString archive = ui_->LMDFileOpenEdit1->text();
    if (archive.isEmpty() || !cab::IsCabinetFile(archive))
        return;
    running_ = true;
    ui_->rkGlassButton1->setEnabled(false);
    ShowBusy(true, Tr("TImportieren_Form", "Bitte warten, Daten werden eingelesen."));
    ProcessPendingMessages();

    const QString error = RunCatching([&] { ReadExchangeArchive(dm2_, archive, PollingHooks()); });
    // Patients are listed only after a read that went through; a failed one leaves the list empty.
    hasArchive_ = error.isEmpty();
    running_ = false;
    // Filled while dm2 is still connected from the read; it is disconnected right after.
    LadePatientenDaten();
    dm2_.Disconnect();
    ShowBusy(false, Tr("TImportieren_Form", "Geben Sie den Speicherort an:"));
    CheckButton();
    if (!error.isEmpty())
        ShowError(error);
}

void TImportieren_Form::LadePatientenDaten()
{
    ui_->ListView1->clear();
    // Clearing first means a failed or missing read leaves no rows of an earlier archive.
    if (!hasArchive_) {
        CheckButton();
        return;
    }
    const QSignalBlocker block(ui_->ListView1);
    try {
        const QIcon icon = PatientIcon(pictures_);
        // The two search texts are passed as typed and filter the archive's patients.
        for (const ExchangePatient& p : ListExchangePatients(dm2_, ui_->LMDEdit1->text(), ui_->LMDEdit2->text()))
            AddRow(ui_->ListView1, { p.caption, p.number }, p.counter, icon);
    } catch (const fb::DatabaseError& e) {
        ShowError(e.text());
    }
    CheckButton();
}

std::vector<std::int32_t> TImportieren_Form::CheckedPatients() const
{
    return Checked(ui_->ListView1);
}

void TImportieren_Form::CheckButton()
{
    // Tests the file field, not hasArchive_; the click handler checks hasArchive_ and ignores the
    // click without a read archive.
    ui_->rkGlassButton1->setEnabled(
        !running_ && !CheckedPatients().empty() && !ui_->LMDFileOpenEdit1->text().isEmpty());
}

void TImportieren_Form::rkGlassButton1Click()
{
    if (running_)
        return;
    const std::vector<std::int32_t> patients = CheckedPatients();
    if (patients.empty() || !hasArchive_)
        return;
    running_ = true;
    ui_->rkGlassButton1->setEnabled(false);
    ShowBusy(true, Tr("TImportieren_Form", "Bitte warten, Daten werden importiert."));
    ProcessPendingMessages();

    MergeResult taken;
    // A lost connection that the merge could not mend is the program's to
    // handle (it may end the program) once this window has said which
    // patients were taken.
    LostConnectionScope handOverAfterTheBox;
    // `taken` keeps its defaults when the merge throws; the error box is shown then and `taken` is
    // not used.
    const QString error = RunCatching([&] { taken = MergeExchangePatients(dm_, dm2_, patients); });
    running_ = false;
    ShowBusy(false, Tr("TImportieren_Form", "Geben Sie den Speicherort an:"));
    CheckButton();
    dm2_.Disconnect();
    if (!error.isEmpty())
        ShowError(error);
    else if (!taken.notice.isEmpty())
        ShowInfo(taken.notice + QLatin1Char('\n') + ImportSummary(taken, int(patients.size())));
    else
        ShowInfo(ImportSummary(taken, int(patients.size())));
    // Only after the box does the program's handling of a lost connection get its turn.
    handOverAfterTheBox.HandOver();
}

QString ImportSummary(const MergeResult& taken, int chosen)
{
    // The plural text has %3 filled first with the count of measurements, while "%1" and "%2" are
    // put back as placeholders for the next two arg calls. For example, 3 of 5 patients with 7
    // measurements reads "Übernommen: 3 von 5 ausgewählten Patienten mit 7 Messungen."; 0
    // measurements also takes the plural text.
    QString text = (taken.measurements == 1
                           ? Tr("TImportieren_Form", "Übernommen: %1 von %2 ausgewählten Patienten mit einer Messung.")
                           : Tr("TImportieren_Form", "Übernommen: %1 von %2 ausgewählten Patienten mit %3 Messungen.")
                                 .arg(QStringLiteral("%1"), QStringLiteral("%2"), QString::number(taken.measurements)))
                       .arg(taken.patients)
                       .arg(chosen);
    // Measurements that belong to no patient of the file are reported only for a count of one or
    // more.
    if (taken.measurementsWithoutPatient == 1)
        text += QLatin1Char('\n')
            + Tr("TImportieren_Form",
                "Eine Messung der Exportdatei gehört zu keinem Patienten der Datei; sie wurde nicht übernommen.");
    else if (taken.measurementsWithoutPatient > 1)
        text += QLatin1Char('\n')
            + Tr("TImportieren_Form",
                "%1 Messungen der Exportdatei gehören zu keinem Patienten der Datei; sie wurden nicht übernommen.")
                  .arg(taken.measurementsWithoutPatient);
    return text;
}

void TImportieren_Form::reject()
{
    if (!running_)
        QDialog::reject();
}

void TImportieren_Form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        // While a run is going, the label keeps whatever retranslateUi set.
        if (!running_)
            ui_->Label2->setText(Tr("TImportieren_Form", "Geben Sie den Speicherort an:"));
    }
    QDialog::changeEvent(event);
}

// ---------------------------------------------------------------------------

BackupWindows::BackupWindows(TDM1& dm, AcquisitionState& state, const PictureList* pictures,
    std::function<bool()> filterOn, std::function<void()> closePatient, QWidget* parent)
    // The exchange database is a file of this workstation: beside a local
    // database, in the private temporary folder when the database is on a
    // server (a workstation then has no database folder of its own).
    : dm2(dm.Connection().isRemote() ? dm.Folders().tempDir : dm.Folders().databaseDir)
{
    // The exchange database uses the same login as the data module.
    dm2.SetLogin(dm.Connection());
    dm2.SetKeptReferenceFolder(KeptReferenceFolder(dm.Folders()));
    BackRest = std::make_unique<TBack_Rest>(dm, parent);
    // Called by Finish after every backup or restore.
    BackRest->closePatient = std::move(closePatient);
    // The lambda holds `state` by reference, so the acquisition state must outlive these windows;
    // a patient counts as loaded for a CurrentPatient above 0.
    BackRest->patientLoaded = [&state] { return state.CurrentPatient > 0; };
    // Export and import share dm2, so the import's hideEvent removes the work files of the one
    // exchange database.
    Exportieren = std::make_unique<TExportieren_Form>(dm, dm2, state, pictures, std::move(filterOn), parent);
    Importieren = std::make_unique<TImportieren_Form>(dm, dm2, state, pictures, parent);
}

BackupWindows::~BackupWindows() = default;

} // namespace t6
