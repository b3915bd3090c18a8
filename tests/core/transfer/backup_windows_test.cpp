// The backup, export and import windows on the offscreen platform against
// real embedded databases: button rules, the busy state during a run, the
// prompts and "Patient schließen" afterwards, the messages of failed runs,
// and an export and import driven through the windows' controls.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "backup_fixture.h"
#include "platform/common/left_behind.h"
#include "platform/common/path_text.h"
#include "core/transfer/work_folder.h"
#include "core/transfer/backup_windows.h"
#include "core/records/acquisition_state.h"
#include "cancel_at_step.h"
#include "lost_handler_probe.h"
#include "platform/common/threads.h"
#include "ui_tback_rest.h"
#include "ui_texportieren_form.h"
#include "ui_timportieren_form.h"
#include "platform/common/child_process.h"

using namespace t6;

namespace {

QStringList Rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

void Tick(QTreeWidget* list, int row)
{
    list->topLevelItem(row)->setCheckState(0, Qt::Checked);
}

} // namespace

class BackupWindowsTest : public BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        Seed();
        windows = std::make_unique<BackupWindows>(
            dm, state, nullptr, [] { return false; }, [this] { ++closed; });
    }
    void TearDown() override { windows.reset(); }

    AcquisitionState state;
    std::unique_ptr<BackupWindows> windows;
    int closed = 0;
};

TEST_F(BackupWindowsTest, BackupWindowButtonsFollowTheirEdits)
{
    TBack_Rest& w = *windows->BackRest;
    auto& ui = w.ui();
    w.show();
    EXPECT_FALSE(ui.rkGlassButton1->isEnabled());
    ui.LMDFileSaveEdit1->setText(tmp.file("ohne_endung"));
    EXPECT_TRUE(ui.rkGlassButton1->isEnabled());
    ui.LMDFileSaveEdit1->clear();
    EXPECT_FALSE(ui.rkGlassButton1->isEnabled());

    QFile text(tmp.file("text.bkp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dies ist keine Sicherung, sondern nur ein Text.");
    text.close();
    for (const QString& path : { tmp.file("fehlt.bkp"), tmp.file("text.bkp"), tmp.path() }) {
        ui.LMDFileOpenEdit1->setText(path);
        EXPECT_FALSE(ui.rkGlassButton2->isEnabled()) << path.toStdString();
    }
    // A backup to a name without extension writes exactly that name.
    ui.LMDFileSaveEdit1->setText(tmp.file("ohne_endung"));
    w.rkGlassButton1Click();
    EXPECT_TRUE(cab::IsCabinetFile(tmp.file("ohne_endung")));
    ui.LMDFileOpenEdit1->setText(tmp.file("ohne_endung"));
    EXPECT_TRUE(ui.rkGlassButton2->isEnabled());
    // The edits keep their text when the window is shown again.
    w.hide();
    w.show();
    EXPECT_EQ(ui.LMDFileSaveEdit1->text(), tmp.file("ohne_endung"));
    EXPECT_TRUE(ui.rkGlassButton1->isEnabled() && ui.rkGlassButton2->isEnabled());
}

TEST_F(BackupWindowsTest, BackupAndRestoreRunFromTheWindow)
{
    TBack_Rest& w = *windows->BackRest;
    auto& ui = w.ui();
    w.show();
    const QStringList before = t6test::Snapshot(db());
    ui.LMDFileSaveEdit1->setText(tmp.file("sicherung.bkp"));
    ui.LMDFileOpenEdit1->setText(tmp.file("fehlt.bkp"));

    // While the backup runs, the window shows its busy state.
    QString busyText;
    bool busyShown = false;
    QTimer::singleShot(0, [&] {
        busyText = ui.Label2->text();
        busyShown = ui.ProgressBar1->isVisible() && !ui.LMDFileSaveEdit1->isVisible()
            && !ui.LMDFileOpenEdit1->isEnabled() && !ui.rkGlassButton1->isEnabled() && w.Timer1.isActive();
    });
    w.rkGlassButton1Click();
    EXPECT_EQ(busyText, "Bitte warten, Sicherungsdatei wird erstellt.");
    EXPECT_TRUE(busyShown);
    EXPECT_EQ(ui.Label2->text(), "Geben Sie den Speicherort für die Datensicherung an:");
    EXPECT_TRUE(ui.LMDFileSaveEdit1->isVisible());
    EXPECT_FALSE(ui.ProgressBar1->isVisible());
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_EQ(closed, 1);
    // A backup that succeeded says where it is.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages[0].text, "Die Datensicherung wurde in „" + tmp.file("sicherung.bkp") + "“ gespeichert.");
    messages.messages.clear();

    // A second backup under the same name asks before it replaces the first.
    const QDateTime written = QFileInfo(tmp.file("sicherung.bkp")).lastModified();
    messages.queueAnswer(MessageAnswer::No);
    w.rkGlassButton1Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Confirmation);
    EXPECT_TRUE(messages.messages[0].text.contains("sicherung.bkp")) << messages.messages[0].text.toStdString();
    // Replacing a file is chosen on purpose: "Nein" is the default.
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(QFileInfo(tmp.file("sicherung.bkp")).lastModified(), written);
    messages.messages.clear();

    AddPatient("Nach", "Sicherung");
    ui.LMDFileOpenEdit1->setText(tmp.file("sicherung.bkp"));
    // "No" to the question changes nothing.
    messages.queueAnswer(MessageAnswer::No);
    w.rkGlassButton2Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Confirmation);
    // Replacing the database is chosen on purpose: "Nein" is the default.
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(closed, 1);
    EXPECT_NE(t6test::Snapshot(db()), before);

    // A restore that succeeded says that the database was replaced and the
    // loaded patient closed.
    state.CurrentPatient = 1;
    messages.queueAnswer(MessageAnswer::Yes);
    w.rkGlassButton2Click();
    EXPECT_EQ(t6test::Snapshot(db()), before);
    EXPECT_EQ(ui.Label4->text(), "Geben Sie den Speicherort der Datensicherung an, die Sie wiederherstellen möchten:");
    EXPECT_EQ(closed, 2);
    ASSERT_EQ(messages.messages.size(), 3u);
    EXPECT_EQ(messages.messages[2].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages[2].text, "Die Datenbank wurde durch die Datensicherung „" + tmp.file("sicherung.bkp")
            + "“ ersetzt; der geladene Patient wurde geschlossen.");
    messages.messages.clear();
    state.CurrentPatient = 0;

    // A failed restore says so after the window is idle again.
    QFile text(tmp.file("text.gbk"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("keine Sicherung");
    text.close();
    cab::WriteSingleMemberCabinet(tmp.file("falsch.bkp"), tmp.file("text.gbk"), "Tremora.gbk");
    ui.LMDFileOpenEdit1->setText(tmp.file("falsch.bkp"));
    messages.queueAnswer(MessageAnswer::Yes);
    w.rkGlassButton2Click();
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(messages.messages[1].text.contains("Wiederherstellung")) << messages.messages[1].text.toStdString();
    EXPECT_EQ(t6test::Snapshot(db()), before);
    EXPECT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(closed, 3);
}

TEST_F(BackupWindowsTest, ExportAndImportThroughTheWindows)
{
    TExportieren_Form& e = *windows->Exportieren;
    auto& eu = e.ui();
    e.show();
    EXPECT_EQ(Rows(eu.ListView1), (QStringList { "Jörg Müller", "Anna Weiß" }));
    EXPECT_EQ(eu.LMDComboBoxExt2->count(), 3); // empty item, "Reha", "Sport"
    EXPECT_EQ(eu.LMDComboBoxExt2->itemText(1), "Reha");
    EXPECT_EQ(eu.Label2->text(), "Geben Sie den Speicherort an:");

    // Searches compare with case; one search at a time; the group narrows.
    eu.LMDEdit1->setText("mül");
    EXPECT_TRUE(Rows(eu.ListView1).isEmpty());
    eu.LMDEdit1->setText("Mül");
    EXPECT_EQ(Rows(eu.ListView1), QStringList { "Jörg Müller" });
    eu.LMDEdit2->setText("1");
    EXPECT_TRUE(eu.LMDEdit1->text().isEmpty());
    EXPECT_EQ(Rows(eu.ListView1), (QStringList { "Jörg Müller", "Anna Weiß" }));
    eu.LMDComboBoxExt2->setCurrentIndex(2);
    EXPECT_EQ(Rows(eu.ListView1), QStringList { "Anna Weiß" });
    eu.LMDComboBoxExt2->setCurrentIndex(0);
    eu.LMDEdit2->clear();

    EXPECT_FALSE(eu.rkGlassButton1->isEnabled());
    Tick(eu.ListView1, 0);
    EXPECT_FALSE(eu.rkGlassButton1->isEnabled());
    // A file of that name is replaced only after "Ja".
    {
        QFile earlier(tmp.file("patienten.exp"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("frueherer Export");
    }
    eu.LMDFileSaveEdit1->setText(tmp.file("patienten.exp"));
    EXPECT_TRUE(eu.rkGlassButton1->isEnabled());
    messages.queueAnswer(MessageAnswer::No);
    e.rkGlassButton1Click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Confirmation);
    EXPECT_TRUE(messages.messages[0].text.contains(tmp.file("patienten.exp"))) << messages.messages[0].text.toStdString();
    EXPECT_EQ(QFileInfo(tmp.file("patienten.exp")).size(), qint64(strlen("frueherer Export")));
    messages.queueAnswer(MessageAnswer::Yes);
    e.rkGlassButton1Click();
    ASSERT_EQ(messages.messages.size(), 3u);
    EXPECT_EQ(messages.messages[2].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages[2].text,
        "Die Patienten- und Messdaten wurden in „" + tmp.file("patienten.exp") + "“ exportiert.");
    messages.messages.clear();
    EXPECT_TRUE(t6test::CabextractList(tmp.file("patienten.exp")).contains("Tremora_exp.gbk"));
    EXPECT_EQ(eu.Label2->text(), "Geben Sie den Speicherort an:");
    EXPECT_TRUE(eu.rkGlassButton1->isEnabled());

    TImportieren_Form& i = *windows->Importieren;
    auto& iu = i.ui();
    i.show();
    iu.LMDFileOpenEdit1->setText(tmp.file("patienten.exp"));
    ASSERT_TRUE(i.HasArchive());
    EXPECT_EQ(Rows(iu.ListView1), QStringList { "Jörg Müller" });
    EXPECT_EQ(iu.Label2->text(), "Geben Sie den Speicherort an:");
    EXPECT_FALSE(iu.rkGlassButton1->isEnabled());
    // A name that is no archive keeps the list of the archive read last.
    iu.LMDFileOpenEdit1->setText(tmp.file("nichts.exp"));
    EXPECT_EQ(Rows(iu.ListView1), QStringList { "Jörg Müller" });
    Tick(iu.ListView1, 0);
    EXPECT_TRUE(iu.rkGlassButton1->isEnabled());
    i.rkGlassButton1Click();
    // The window says how many of the ticked patients it took.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages[0].text, "Übernommen: 1 von 1 ausgewählten Patienten mit 2 Messungen.");
    messages.messages.clear();
    EXPECT_EQ(Count("select count(*) from PATIENTEN where NAME = 'Müller'"), 2);
    i.hide();
    EXPECT_FALSE(QFileInfo::exists(DbDir() + "Tremora_exp.gdb"));

    // A broken archive is reported and lists nothing.
    i.show();
    QFile text(tmp.file("text.gbk"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("kein Export");
    text.close();
    cab::WriteSingleMemberCabinet(tmp.file("falsch.exp"), tmp.file("text.gbk"), "Tremora_exp.gbk");
    iu.LMDFileOpenEdit1->setText(tmp.file("falsch.exp"));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
    EXPECT_FALSE(i.HasArchive());
    EXPECT_EQ(iu.ListView1->topLevelItemCount(), 0);
}

// In both patient lists the name column takes the room the other columns
// leave, so that a name shows whole; one that still does not fit ends with
// "…".
TEST_F(BackupWindowsTest, PatientListsGiveTheNamesTheirWidth)
{
    TExportieren_Form& e = *windows->Exportieren;
    TImportieren_Form& i = *windows->Importieren;
    for (QTreeWidget* list : { e.ui().ListView1, i.ui().ListView1 }) {
        QWidget* window = list->window();
        window->show();
        window->resize(window->minimumSize());
        QApplication::processEvents();
        SCOPED_TRACE(window->objectName().toStdString());
        const QHeaderView* header = list->header();
        const int name = header->sectionSize(0);
        for (int c = 1; c < list->columnCount(); ++c) {
            EXPECT_GT(name, header->sectionSize(c)) << c;
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(list->headerItem()->text(c)))
                << "the heading shows whole";
        }
        EXPECT_GE(name + 2, list->viewport()->width() - header->length() + name) << "no room is left unused";
        EXPECT_GT(name, list->fontMetrics().horizontalAdvance("Maximiliane Theodora Hohenzollern"));
        EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
        window->hide();
    }
    EXPECT_EQ(Rows(e.ui().ListView1), (QStringList { "Jörg Müller", "Anna Weiß" }));
}

TEST_F(BackupWindowsTest, TheWindowsSpeakEnglishAfterALanguageSwitch)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(T6_BINARY_DIR "/bin/translations/tremora6_en.qm")));
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents(); // the language change reaches the windows
    EXPECT_EQ(windows->BackRest->ui().rkGlassButton1->text(), "Back up data");
    EXPECT_EQ(windows->BackRest->ui().Label4->text(), "Enter the location of the backup that you want to restore:");
    EXPECT_EQ(windows->Exportieren->ui().ListView1->headerItem()->text(1), "Patient no.");
    EXPECT_EQ(windows->Importieren->ui().Label2->text(), "Enter the location:");
    EXPECT_EQ(windows->Importieren->windowTitle(), "Import data");
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::processEvents();
    EXPECT_EQ(windows->BackRest->ui().rkGlassButton1->text(), "Daten sichern");
}

// A backup, restore, export or import killed part-way leaves its work
// folder (with its marker) and maybe the work folder beside the archive
// that it recorded there; both go when the backup window opens again. What
// merely looks like a leftover stays: a user's folder ".cab-photos", files
// that a marker names (whatever their names), a work-folder name without a
// genuine marker, and links of such names, which are neither followed nor
// removed.
TEST_F(BackupWindowsTest, LeftoversOfKilledRunsGoWhenTheBackupWindowOpens)
{
    const QString outside = tmp.file("draussen");
    QDir().mkpath(outside);
    const auto touch = [](const QString& path, const QByteArray& content = "x") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    touch(outside + "/wichtig");
    const QString archives = tmp.file("sicherungen");
    QDir().mkpath(archives);
    const auto marker = [](const QStringList& files, const QStringList& recordedFolders = {}) {
        QByteArray m = QByteArray(kWorkMarkerHeader) + '\n';
        for (const QString& f : files)
            m += "file " + QFile::encodeName(f).toPercentEncoding() + '\n';
        for (const QString& f : recordedFolders)
            m += "folder " + QFile::encodeName(f).toPercentEncoding() + '\n';
        return m;
    };

    // Leftovers of the program's own, as a killed run leaves them.
    const QString own = DbDir() + kWorkFolderPrefix + "Ab12Cd";
    QDir().mkpath(own + "/.cab-Xy12Ab");
    touch(own + "/Kopie.gdb");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(own + "/.cab-Xy12Ab/link").constData()),
        0);
    touch(archives + "/.praxis.bkp.Q1w2E3");
    const QString beside = archives + "/" + kWorkFolderPrefix + "Bs12Cd";
    QDir().mkpath(beside);
    touch(beside + "/praxis.bkp");
    touch(beside + "/" + kWorkMarker, marker({}));
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/wichtig").constData(),
                  QFile::encodeName(archives + "/.praxis.bkp.Li1nk2").constData()),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(beside).constData(),
                  QFile::encodeName(archives + "/" + kWorkFolderPrefix + "Li2nk3").constData()),
        0);
    touch(own + "/" + kWorkMarker,
        marker({ archives + "/.praxis.bkp.Q1w2E3", archives + "/.praxis.bkp.Li1nk2", outside + "/wichtig" },
            { beside, archives + "/" + kWorkFolderPrefix + "Li2nk3", outside }));
    const QString ownTemp = folders.tempDir + kWorkFolderPrefix + "Tt34Uv";
    QDir().mkpath(ownTemp);
    touch(ownTemp + "/" + kWorkMarker, marker({}));

    // Names like them that are not the program's own.
    QDir().mkpath(DbDir() + ".cab-photos");
    touch(DbDir() + ".cab-photos/urlaub.jpg");
    QDir().mkpath(DbDir() + kWorkFolderPrefix + "Zz9yX8");
    touch(DbDir() + kWorkFolderPrefix + "Zz9yX8/foto.jpg");
    QDir().mkpath(DbDir() + kWorkFolderPrefix + "Qq1ww2");
    touch(DbDir() + kWorkFolderPrefix + "Qq1ww2/" + kWorkMarker, "meine Notizen\n");
    const QStringList stay { DbDir() + ".cab-photos/urlaub.jpg", DbDir() + kWorkFolderPrefix + "Zz9yX8/foto.jpg",
        DbDir() + kWorkFolderPrefix + "Qq1ww2/" + kWorkMarker, archives + "/.b1.cab.photos",
        archives + "/.praxis.bkp.abc", archives + "/.praxis.bkp.Z9z9z9", archives + "/praxis.bkp",
        DbDir() + "Tremora.gdb" };
    for (const QString& f : stay)
        if (!QFileInfo::exists(f))
            touch(f);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                  QFile::encodeName(DbDir() + kWorkFolderPrefix + "Li1nk2").constData()),
        0);

    TBack_Rest& w = *windows->BackRest;
    w.ui().LMDFileSaveEdit1->setText(archives + "/praxis.bkp");
    w.show();
    w.hide();

    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(ownTemp));
    EXPECT_FALSE(QFileInfo::exists(beside));
    EXPECT_TRUE(QFileInfo::exists(archives + "/.praxis.bkp.Q1w2E3"));
    EXPECT_TRUE(QFileInfo(archives + "/" + kWorkFolderPrefix + "Li2nk3").isSymLink());
    for (const QString& f : stay)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(DbDir() + kWorkFolderPrefix + "Li1nk2").isSymLink());
    EXPECT_TRUE(QFileInfo(archives + "/.praxis.bkp.Li1nk2").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/wichtig"));
    EXPECT_TRUE(dm.IBDatabase1.isConnected());
}

// "Abbrechen" of the wait window ends a restore at its next poll: the
// window is idle again, the database connected and unchanged, and an
// information (not a failure box) says so in the window that started it.
TEST_F(BackupWindowsTest, ARestoreCancelledFromItsWaitWindowLeavesTheDatabase)
{
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = t6test::Snapshot(db());
    TBack_Rest& w = *windows->BackRest;
    w.show();
    w.ui().LMDFileOpenEdit1->setText(archive);
    EXPECT_FALSE(w.ui().rkGlassButton3->isVisible());
    bool offered = false;
    QTimer::singleShot(0, &w, [&] {
        offered = w.ui().rkGlassButton3->isVisible() && w.ui().rkGlassButton3->isEnabled();
        w.ui().rkGlassButton3->click();
    });
    messages.queueAnswer(MessageAnswer::Yes);
    w.rkGlassButton2Click();
    EXPECT_TRUE(offered);
    ASSERT_EQ(messages.messages.size(), 2u);
    // The user's own decision, nothing changed: information, no failure.
    EXPECT_EQ(messages.messages[1].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages[1].text, "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(w.ui().rkGlassButton3->isVisible());
    EXPECT_TRUE(dm.IBDatabase1.isConnected());
    EXPECT_EQ(t6test::Snapshot(db()), before);
    WaitForWorkLeftBehind();
    EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
    w.hide();
}

// "Abbrechen" at each step of a restore that takes seconds ends the run
// soon, also where the run waits for work it cannot stop (the making of
// the reference databases, the check and activation of the copy, here
// held 3 s each as one long engine call would): that work is left to end
// on its own and removes its files then. The window keeps processing its
// events throughout (a timer of the test ticks).
TEST_F(BackupWindowsTest, AbbrechenEndsARestoreSoonAtEveryStepWhileTheWindowPaints)
{
    // Rows and recordings enough that restoring, checking and activating
    // take seconds.
    db().execute("execute block as declare i integer = 0; begin while (i < 20000) do begin "
                 "insert into PATIENTEN (COUNTER, NAME, VORNAME) values (gen_id(PATIENT_COUNTER, 1), "
                 "'Name ' || :i, 'Vorname'); i = i + 1; end end");
    dm.CommitRetaining();
    for (int i = 0; i < 60; ++i)
        AddRecording(p1, 100, 10000, t6test::Noise(400000, quint32(100 + i)));
    const QString archive = tmp.file("gross.bkp");
    RunBackup(dm, archive);
    AddPatient("Nach", "Sicherung");
    const QStringList before = t6test::Snapshot(db());
    TBack_Rest& w = *windows->BackRest;
    w.show();
    w.ui().LMDFileOpenEdit1->setText(archive);
    // A run must end within half the hold after the press (1.5 s, a bound
    // that a busy machine keeps too). Each hold comes before its work, so
    // a step is reached only once the works before it have waited theirs.
    constexpr int kHoldMs = 3000;
    SlowAsideWorkForTests(kHoldMs);

    // While the member is restored (the references are made meanwhile),
    // while the run waits for the references, during the check, and at
    // the last step before the replace.
    for (const char* at : { "restoring", "copied", "checked", "restored" }) {
        SCOPED_TRACE(at);
        t6test::CancelAtStep cancel(w, at);
        messages.queueAnswer(MessageAnswer::Yes);
        messages.messages.clear();
        w.rkGlassButton2Click();
        ASSERT_NO_FATAL_FAILURE(cancel.expectEndedSoon(kHoldMs));
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[1].text, "Die Wiederherstellung wurde abgebrochen; die Datenbank ist unverändert.");
        EXPECT_EQ(t6test::Snapshot(db()), before);
        EXPECT_FALSE(w.Running());
        EXPECT_TRUE(dm.IBDatabase1.isConnected());
        // What was left behind ends and takes its files with it.
        WaitForWorkLeftBehind();
        EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
    }
    SlowAsideWorkForTests(0);
    w.hide();
}

// On a busy machine (three busy loops per core, four writers that flush to
// the disk) "Abbrechen" at each step of a restore and of a backup ends the
// run within two seconds, and the window thread keeps turning its event
// loop meanwhile: no service call, count or packing whose time grows with
// the data or the load holds it.
TEST_F(BackupWindowsTest, AbbrechenEndsEveryRunWithinTwoSecondsOnABusyMachine)
{
    db().execute("execute block as declare i integer = 0; begin while (i < 1000) do begin "
                 "insert into PATIENTEN (COUNTER, NAME, VORNAME) values (gen_id(PATIENT_COUNTER, 1), "
                 "'Name ' || :i, 'Vorname'); i = i + 1; end end");
    dm.CommitRetaining();
    for (int i = 0; i < 6; ++i)
        AddRecording(p1, 100, 10000, t6test::Noise(400000, quint32(200 + i)));
    const QString archive = tmp.file("gross.bkp");
    RunBackup(dm, archive);
    AddPatient("Nach", "Sicherung");
    const QStringList before = t6test::Snapshot(db());
    const QString newArchive = tmp.file("neu.bkp");
    TBack_Rest& w = *windows->BackRest;
    w.show();
    w.ui().LMDFileOpenEdit1->setText(archive);
    w.ui().LMDFileSaveEdit1->setText(newArchive);
    t6test::CancelEachOnABusyMachine(w, messages,
        { { false, "" }, { false, "restoring" }, { false, "copied" }, { false, "extracted" },
            { false, "checked" }, { false, "restored" }, { true, "backing-up" }, { true, "backed-up" } },
        2000, 2000, [&] {
            EXPECT_TRUE(dm.IBDatabase1.isConnected());
            EXPECT_EQ(t6test::Snapshot(db()), before);
        });
    // What was left behind ends and takes its files with it; a cancelled
    // backup never takes the archive's name.
    WaitForWorkLeftBehind();
    EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
    EXPECT_EQ(t6test::WorkFoldersIn(tmp.path()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(newArchive));
    w.hide();
}

// The system refuses one thread of a run, each thread of the run in turn,
// for every run of the three windows: the run ends with one German box that
// names the refusal (or, for a helper that inflates beside the unpacking,
// goes through with fewer helpers) and what became of the data, and neither
// blames a step that never began nor names its work files; the window is
// idle again, the backup window's connection-lost handler is gone, and the
// next run works.
TEST_F(BackupWindowsTest, AThreadTheSystemRefusesEndsEveryRunInOneBoxWithTheWindowIdle)
{
    TBack_Rest& w = *windows->BackRest;
    TExportieren_Form& e = *windows->Exportieren;
    TImportieren_Form& i = *windows->Importieren;
    const QString backup = tmp.file("sicherung.bkp");
    const QString exported = tmp.file("patienten.exp");
    w.ui().LMDFileSaveEdit1->setText(backup);
    w.rkGlassButton1Click();
    const QStringList restored = t6test::Snapshot(db());
    e.show();
    Tick(e.ui().ListView1, 0);
    e.ui().LMDFileSaveEdit1->setText(exported);
    e.rkGlassButton1Click();
    i.show();
    i.ui().LMDFileOpenEdit1->setText(exported);
    ASSERT_TRUE(i.HasArchive());
    // Only the success lines of the backup and the export.
    for (const auto& m : messages.messages)
        ASSERT_EQ(m.kind, MessageKind::Information) << m.text.toStdString();
    messages.messages.clear();
    t6test::LostHandlerProbe probe;

    const struct {
        const char* run;
        const char* state; // what the box says of the data, where it says it
        std::function<void()> press;
        std::function<bool()> idle;
        std::function<bool()> wentThrough;
        std::function<bool()> unchanged;
    } runs[] = {
        { "backup", "Die Datenbank ist unverändert",
            [&] {
                QFile::remove(backup);
                w.rkGlassButton1Click();
            },
            [&] { return !w.Running() && w.ui().ProgressBar1->isHidden() && w.ui().rkGlassButton1->isEnabled(); },
            [&] { return cab::IsCabinetFile(backup); }, [&] { return true; } },
        { "restore", "In Gebrauch ist jetzt die Datenbank",
            [&] {
                w.ui().LMDFileOpenEdit1->setText(backup);
                if (t6test::Snapshot(db()) == restored)
                    AddPatient("Nach", "Sicherung");
                messages.queueAnswer(MessageAnswer::Yes);
                w.rkGlassButton2Click();
            },
            [&] { return !w.Running() && w.ui().ProgressBar2->isHidden() && w.ui().rkGlassButton2->isEnabled(); },
            [&] { return t6test::Snapshot(db()) == restored; },
            [&] { return t6test::Snapshot(db()) != restored && dm.IBDatabase1.isConnected(); } },
        { "export", nullptr,
            [&] {
                QFile::remove(exported);
                e.rkGlassButton1Click();
            },
            [&] { return e.ui().ProgressBar1->isHidden() && e.ui().rkGlassButton1->isEnabled(); },
            [&] { return cab::IsCabinetFile(exported); }, [&] { return true; } },
        { "import", "Es wurden keine Daten übernommen.",
            [&] { i.LMDFileOpenEdit1Browse(); },
            [&] { return i.ui().ProgressBar1->isHidden() && !i.ui().LMDFileOpenEdit1->isHidden(); },
            [&] { return i.HasArchive() && i.ui().ListView1->topLevelItemCount() == 1; },
            [&] { return !i.HasArchive() && i.ui().ListView1->topLevelItemCount() == 0; } },
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.run);
        const int startedBefore = ThreadsStartedForTests();
        r.press();
        const int threads = ThreadsStartedForTests() - startedBefore;
        EXPECT_TRUE(r.wentThrough());
        for (int k = 0; k <= threads; ++k) {
            SCOPED_TRACE(k);
            messages.messages.clear();
            FailThreadStartsForTests(1, k);
            r.press();
            FailThreadStartsForTests(0);
            EXPECT_TRUE(r.idle());
            EXPECT_TRUE(probe.installed()) << "the run's handler stayed installed";
            EXPECT_TRUE(dm.IBDatabase1.isConnected());
            std::vector<t6test::MessageRecorder::Entry> boxes;
            for (const auto& m : messages.messages)
                if (m.kind != MessageKind::Confirmation && m.kind != MessageKind::Information)
                    boxes.push_back(m);
            if (boxes.empty()) {
                EXPECT_TRUE(r.wentThrough());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString();
            EXPECT_EQ(boxes[0].kind, MessageKind::Error);
            EXPECT_TRUE(boxes[0].text.contains("Der Rechner kann keinen weiteren Thread starten"))
                << boxes[0].text.toStdString();
            EXPECT_FALSE(boxes[0].text.contains("nicht lesen")) << boxes[0].text.toStdString();
            // The step that could not begin did not fail: no word of a
            // database service failing, and no work file the user never chose.
            EXPECT_LE(boxes[0].text.count("fehlgeschlagen"), 1) << boxes[0].text.toStdString();
            for (const char* unsaid : { "Datenbankdienst", kWorkFolderPrefix, "Arbeitsdatei", "Tremora_exp",
                     "keine Datenbank geöffnet" }) {
                EXPECT_FALSE(boxes[0].text.contains(QString::fromUtf8(unsaid))) << boxes[0].text.toStdString();
            }
            if (r.state) {
                EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(r.state))) << boxes[0].text.toStdString();
            }
            EXPECT_TRUE(r.unchanged());
        }
        messages.messages.clear();
        r.press();
        EXPECT_TRUE(r.wentThrough());
    }
    // The exchange database of the last read goes with the import window.
    i.hide();
    EXPECT_EQ(t6test::WorkFoldersIn(DbDir()), QStringList());
}

// Another program that opens the database while a restore has it closed
// (a local backup keeps its connection: the service reads beside it): the
// box names it (as the system tells) and says that Tremora 6 is not
// connected and what to do. Once it has ended and the box is closed, the
// window connects again; while it still holds the database, a second box
// says that Tremora 6 stays without its database.
TEST_F(BackupWindowsTest, AProgramHoldingTheDatabaseIsNamedAndTheConnectionComesBack)
{
    TBack_Rest& w = *windows->BackRest;
    w.show();
    const QString archive = tmp.file("sicherung.bkp");
    ASSERT_NO_FATAL_FAILURE(CopySeededBackup(archive));
    AddPatient("Nach", "Sicherung");
    const QStringList before = t6test::Snapshot(db());
    w.ui().LMDFileSaveEdit1->setText(tmp.file("neu.bkp"));
    w.ui().LMDFileOpenEdit1->setText(archive);

    {
        for (const bool endsBeforeOk : { true, false }) {
            SCOPED_TRACE(endsBeforeOk ? "ended" : "kept open");
            t6::ChildProcess isql;
            qint64 pid = 0;
            w.step = [&](const char* step) {
                if (qstrcmp(step, "closed") == 0) {
                    t6test::HoldWithIsql(isql, tmp.file("isql-lock"), DbFile());
                    pid = isql.processId();
                }
            };
            std::vector<t6test::MessageRecorder::Entry> boxes;
            const MessageHandler recorder
                = SetMessageHandler([&](MessageKind kind, const QString& text, MessageButtons b) {
                      boxes.push_back({ kind, text, b });
                      if (kind == MessageKind::Confirmation)
                          return MessageAnswer::Yes;
                      // The user ends the other program, then presses OK.
                      if (endsBeforeOk && isql.state() != t6::ChildProcess::NotRunning) {
                          isql.closeWriteChannel();
                          isql.waitForFinished(120000);
                      }
                      return MessageAnswer::Ok;
                  });
            w.rkGlassButton2Click();
            SetMessageHandler(recorder);
            w.step = nullptr;
            const QString holder = QStringLiteral("isql-fb (Prozess %1)").arg(pid);

            std::vector<t6test::MessageRecorder::Entry> errors;
            for (const auto& m : boxes)
                if (m.kind == MessageKind::Error)
                    errors.push_back(m);
            ASSERT_EQ(errors.size(), endsBeforeOk ? 1u : 2u);
            const QString& said = errors[0].text;
            EXPECT_TRUE(said.contains(holder)) << said.toStdString();
            EXPECT_TRUE(said.contains("Tremora 6 ist jetzt nicht mit der Datenbank verbunden, solange " + holder
                + " sie geöffnet hält. Sobald Sie das Programm beendet haben, klicken Sie auf OK"))
                << said.toStdString();
            EXPECT_FALSE(said.contains("Werkzeug von Firebird")) << said.toStdString();
            EXPECT_FALSE(said.contains("keine Datenbank geöffnet")) << said.toStdString();
            EXPECT_FALSE(w.Running());
            if (endsBeforeOk) {
                EXPECT_TRUE(dm.IBDatabase1.isConnected());
            } else {
                EXPECT_TRUE(errors[1].text.startsWith("Tremora 6 ist weiterhin nicht mit der Datenbank " + t6::QuotedPath(DbFile())
                    + " verbunden, denn " + holder + " hält sie geöffnet."))
                    << errors[1].text.toStdString();
                EXPECT_FALSE(dm.IBDatabase1.isConnected());
                isql.closeWriteChannel();
                ASSERT_TRUE(isql.waitForFinished(120000));
                ReconnectDataModule(dm);
            }
            EXPECT_EQ(t6test::Snapshot(db()), before);
            EXPECT_FALSE(QFileInfo::exists(tmp.file("neu.bkp")));
        }
    }
}

// A backup or export to a place that cannot take the file says in German
// what is wrong with which folder, the system's words once after it, that
// the database is unchanged and no file written, and what to do; the
// database stays connected. A backup's box says that it closed the loaded
// patient.
TEST_F(BackupWindowsTest, AnArchiveThatCannotBeWrittenSaysWhatIsWrongWithTheFolder)
{
    QFile plain(tmp.file("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir().mkpath(tmp.file("gesperrt"));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("gesperrt")).constData(), 0555), 0);
    const struct {
        const char* name;
        QString file;
        QString reason;
        int err;
    } cases[] = {
        { "folder part is a file", "datei/sicherung",
            "Der Ordner „" + tmp.file("datei") + "“ ist kein Ordner, sondern eine Datei.", ENOTDIR },
        { "missing folder", "fehlt/sicherung", "Der Ordner „" + tmp.file("fehlt") + "“ existiert nicht.", ENOENT },
        { "no right to write", "gesperrt/sicherung", "Kein Schreibrecht für den Ordner „" + tmp.file("gesperrt") + "“.",
            EACCES },
    };
    TBack_Rest& w = *windows->BackRest;
    TExportieren_Form& e = *windows->Exportieren;
    w.show();
    e.show();
    Tick(e.ui().ListView1, 0);
    for (const auto& c : cases) {
        if (c.err == EACCES && ::geteuid() == 0)
            continue;
        for (const bool backup : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (backup ? ", backup" : ", export"));
            messages.messages.clear();
            const int closedBefore = closed;
            state.CurrentPatient = 1;
            const QString target = tmp.file(c.file) + (backup ? ".bkp" : ".exp");
            if (backup) {
                w.ui().LMDFileSaveEdit1->setText(target);
                w.rkGlassButton1Click();
            } else {
                e.ui().LMDFileSaveEdit1->setText(target);
                e.rkGlassButton1Click();
            }
            ASSERT_EQ(messages.messages.size(), 1u);
            const QString& said = messages.messages[0].text;
            EXPECT_EQ(messages.messages[0].kind, MessageKind::Error);
            EXPECT_TRUE(said.startsWith((backup ? "Die Datensicherung nach „" : "Der Export nach „") + target
                + "“ ist fehlgeschlagen.\nDie Datei „" + target + "“ kann nicht angelegt werden: " + c.reason
                + " (System: " + QString::fromLocal8Bit(std::strerror(c.err)) + ")"))
                << said.toStdString();
            EXPECT_EQ(said.count(QString::fromLocal8Bit(std::strerror(c.err))), 1) << said.toStdString();
            EXPECT_FALSE(said.contains(kWorkFolderPrefix)) << said.toStdString();
            EXPECT_TRUE(said.contains("Die Datenbank ist unverändert")) << said.toStdString();
            EXPECT_EQ(said.count(QuotedPath(target)), 3) << "what failed, the file, what was not written";
            EXPECT_TRUE(said.contains("erneut")) << said.toStdString();
            EXPECT_EQ(said.contains("Patient wurde geschlossen"), backup) << said.toStdString();
            EXPECT_EQ(closed, closedBefore + (backup ? 1 : 0));
            EXPECT_TRUE(dm.IBDatabase1.isConnected());
        }
    }
    ::chmod(QFile::encodeName(tmp.file("gesperrt")).constData(), 0755);
}
