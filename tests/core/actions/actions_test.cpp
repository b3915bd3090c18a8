// Patient actions, the actions that show a window, the external stance/step
// evaluation and the manual.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include "actions_fixture.h"
#include "platform/shell/shell.h"

namespace {

using t6test::ActionsFixture;

TEST(PatientActions, EnabledOnlyWhileAPatientIsLoaded)
{
    // Refresh reads the host's print availability. Setting printAvailable first means that only
    // the missing patient can keep PrintPatient disabled here.
    ActionsFixture f;
    f.host.printAvailable = true;
    f.actions->Refresh();
    for (const char* name : {"EditPatient", "PrintPatient", "ClosePatient"}) {
        EXPECT_FALSE(f.actions->IsEnabled(name)) << name;
        EXPECT_FALSE(f.actions->Execute(name)) << name;
    }
    // A refused Execute must not reach the host, so none of its edit, print or reload counters
    // moved.
    EXPECT_EQ(f.host.editPatient + f.host.printPatient + f.host.ladepatient, 0);
    for (const char* name : {"OeffnePatient", "NewPatient"})
        EXPECT_TRUE(f.actions->IsEnabled(name)) << name;

    // Loading a patient is the only thing that changed since the checks above, and it enables all
    // three actions.
    f.actions->SetPatientLoaded(true);
    for (const char* name : {"EditPatient", "PrintPatient", "ClosePatient"})
        EXPECT_TRUE(f.actions->IsEnabled(name)) << name;
}

TEST(PatientActions, PrintNeedsThePatientSheet)
{
    ActionsFixture f;
    f.actions->SetPatientLoaded(true);
    // printAvailable is still false at this point, so a loaded patient alone leaves PrintPatient
    // disabled.
    EXPECT_FALSE(f.actions->IsEnabled("PrintPatient"));
    f.host.printAvailable = true;
    // Refresh picks up the host's new availability, so PrintPatient becomes enabled and executes
    // once.
    f.actions->Refresh();
    EXPECT_TRUE(f.actions->Execute("PrintPatient"));
    EXPECT_EQ(f.host.printPatient, 1);
}

TEST(PatientActions, ClosePatientEmptiesTheMainWindow)
{
    ActionsFixture f;
    // A nonzero CurrentPatient stands for a loaded patient. ClosePatient must set it back to 0,
    // reset the link colour and reload the main window once.
    f.state.CurrentPatient = 7;
    f.actions->SetPatientLoaded(true);
    EXPECT_TRUE(f.actions->Execute("ClosePatient"));
    EXPECT_EQ(f.state.CurrentPatient, 0);
    EXPECT_EQ(f.host.linkReset, 1);
    EXPECT_EQ(f.host.ladepatient, 1);
    EXPECT_FALSE(f.actions->IsEnabled("ClosePatient"));
    EXPECT_FALSE(f.actions->IsEnabled("EditPatient"));
}

TEST(PatientActions, PickerLoadsThePatientAndEnablesTheActions)
{
    ActionsFixture f;
    // The recording picker writes pickerChoice into CurrentPatient. Twelve counts as a loaded
    // patient, so ClosePatient becomes enabled.
    f.host.pickerChoice = 12;
    EXPECT_TRUE(f.actions->Execute("OeffnePatient"));
    EXPECT_EQ(f.host.picker, 1);
    EXPECT_TRUE(f.actions->IsEnabled("ClosePatient"));
    // Cancelled picker without a patient: still nothing loaded.
    ActionsFixture g;
    // pickerChoice stays 0, so CurrentPatient stays 0 and the patient actions stay off. NewPatient
    // still works without a patient.
    g.actions->Execute("OeffnePatient");
    EXPECT_FALSE(g.actions->IsEnabled("ClosePatient"));
    EXPECT_TRUE(g.actions->Execute("NewPatient"));
    EXPECT_EQ(g.host.newPatient, 1);
}

// The actions that only show another window, once it is registered.
TEST(WindowActions, ShowTheirWindowOnceRegistered)
{
    // Each action name is paired with the window kind it shows. A fresh fixture per case keeps
    // registrations from leaking between cases.
    const std::pair<const char*, const char*> cases[] = {
        {"Drucken", "TDruckForm"},          {"Druckoptionen", "TDruckKopfzeile"},
        {"Einstellungen", "TForm13"},       {"export_data", "TExportForm"},
        {"Action12", "TPat_Gruppen"},       {"Filterkriterien", "TDBFilterForm"},
        {"Backup", "TBack_Rest"},           {"data_export", "TExportieren_Form"},
        {"data_import", "TImportieren_Form"}, {"Action11", "TStartForm"},
        {"Auswert", "TAuswert_Form"},
    };
    for (const auto& [action, window] : cases) {
        SCOPED_TRACE(action);
        ActionsFixture f;
        // Before its window is registered, the action is disabled and Execute returns false.
        EXPECT_FALSE(f.actions->IsEnabled(action));
        EXPECT_FALSE(f.actions->Execute(action));
        auto& w = f.RegisterAll({window});
        // The tag is preset to 5 so that any action that leaves the tag alone keeps 5. Only
        // Auswert writes 0.
        w[window].tag = 5;
        EXPECT_TRUE(f.actions->Execute(action));
        EXPECT_EQ(w[window].shown, 1);
        // The evaluation window asks for the measurement itself (Tag 0).
        EXPECT_EQ(w[window].tag, QLatin1String(action) == QLatin1String("Auswert") ? 0 : 5);
    }
}

TEST(WindowActions, FunctionRegistrationAndBeenden)
{
    ActionsFixture f;
    int groups = 0;
    // A registered function stands in for a window, so Action12 runs the callable instead of
    // showing a window.
    f.actions->Windows().RegisterFunction("TPat_Gruppen", [&groups] { return ++groups, 1; });
    EXPECT_TRUE(f.actions->Execute("Action12"));
    EXPECT_EQ(groups, 1);
    // Beenden only asks the host to close the main window.
    EXPECT_TRUE(f.actions->Execute("Beenden"));
    EXPECT_EQ(f.host.closed, 1);
    // Nothing executes the practice details; their item is never shown.
    EXPECT_FALSE(f.actions->IsVisible("Personalisierung"));
}

TEST(WindowActions, UpdateCheckWithoutServerTellsTheUserAndKeepsRunning)
{
    ActionsFixture f;
    EXPECT_TRUE(f.actions->Execute("CheckUpdates"));
    // The check runs from the event loop; its message follows.
    QElapsedTimer clock;
    clock.start();
    // The reply arrives asynchronously, so the loop runs events in 50 ms slices for up to 10 s
    // until a message is recorded. The test then expects exactly one message and the main window
    // still open.
    while (f.messages.messages.empty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.host.closed, 0);
}

struct StartRecorder {
    int calls = 0;
    QString program;
    QStringList args;
    QString dir;
    t6::ProgramStarter starter()
    {
        // Replaces the real process start: it counts calls, keeps the last program, argument list
        // and working folder, and always reports success.
        return [this](const QString& p, const QStringList& a, const QString& d) {
            ++calls;
            program = p;
            args = a;
            dir = d;
            return true;
        };
    }
};

TEST(ExternalEvaluation, StartsTheProgramBesideUsWithAnArgumentList)
{
    ActionsFixture f;
    StartRecorder rec;
    f.actions->SetProgramStarter(rec.starter());
    // Missing program: nothing is started and nothing is said.
    f.state.ExternalEvalParams = QStringLiteral("-exercise 42");
    // No file of that name exists in the fixture folder yet. Execute still returns true, but
    // nothing is started and no message is shown.
    EXPECT_TRUE(f.actions->Execute("DSVG_Auswertung"));
    EXPECT_EQ(rec.calls, 0);
    EXPECT_TRUE(f.messages.messages.empty());

    QFile program(f.tmp.file("DSVG_Auswertung"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // The file gets owner execute permission before the next run.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

    // From a tile or the stance/step window.
    EXPECT_TRUE(f.actions->Execute("DSVG_Auswertung"));
    EXPECT_EQ(rec.calls, 1);
    EXPECT_EQ(rec.program, f.tmp.file("DSVG_Auswertung"));
    // ExternalEvalParams is split at the space, so "-exercise 42" becomes the two arguments
    // "-exercise" and "42".
    EXPECT_EQ(rec.args, (QStringList{"-exercise", "42"}));
    // Canonical paths are compared so that a temp folder reached through a symlink still compares
    // equal.
    EXPECT_EQ(QDir(rec.dir).canonicalPath(), QDir(f.tmp.path()).canonicalPath());
    // From the menu: no parameters at all.
    f.state.ExternalEvalParams.clear();
    EXPECT_TRUE(f.actions->Execute("DSVG_Auswertung"));
    // Cleared parameters give an empty argument list, not a list holding one empty string.
    EXPECT_EQ(rec.args, QStringList());
    // Hidden is not disabled: the tile click still runs it.
    EXPECT_FALSE(f.actions->IsVisible("DSVG_Auswertung"));
    f.actions->SetVisible("DSVG_Auswertung", true);
    EXPECT_TRUE(f.actions->IsVisible("DSVG_Auswertung"));
}

TEST(Manual, VisibleWhileTheFileExistsAndOpenedWithTheDesktop)
{
    ActionsFixture f;
    QUrl opened;
    // SetDocumentOpener returns the opener it replaces. It is restored below so later tests get
    // the original back.
    const t6::DocumentOpener previous = t6::SetDocumentOpener([&opened](const QUrl& u) {
        opened = u;
        return true;
    });
    // No manual file exists yet, so UpdateAnleitung hides the action.
    f.actions->UpdateAnleitung();
    EXPECT_FALSE(f.actions->IsVisible("Anleitung"));
    // ManualPath gets the folder with a trailing slash. mkpath creates any subfolder the path
    // needs before the file is written.
    const QString manual = t6::ManualPath(f.folder + "/", "Benutzerhandbuch");
    QDir().mkpath(QFileInfo(manual).path());
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    f.actions->UpdateAnleitung();
    // Visibility is re-evaluated only by UpdateAnleitung, which now finds the file.
    EXPECT_TRUE(f.actions->IsVisible("Anleitung"));
    EXPECT_TRUE(f.actions->Execute("Anleitung"));
    EXPECT_EQ(QFileInfo(opened.toLocalFile()).canonicalFilePath(), QFileInfo(manual).canonicalFilePath());
    EXPECT_TRUE(f.messages.messages.empty());

    // Without a PDF program the manual gives the message that printing gives;
    // it lies beside the program, so nothing is said of its removal.
    t6::SetDocumentOpener([](const QUrl&) { return false; });
    // The opener now fails. Execute still returns true, and exactly one Error message equal to
    // NoPdfViewerMessage(manual) is recorded.
    EXPECT_TRUE(f.actions->Execute("Anleitung"));
    t6::SetDocumentOpener(previous);
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.messages.messages[0].kind, t6::MessageKind::Error);
    EXPECT_EQ(f.messages.messages[0].text, t6::NoPdfViewerMessage(manual));
    EXPECT_TRUE(f.messages.messages[0].text.contains("kein Programm"));
}

TEST(Visibility, HiddenLaunchActionsNeverShow)
{
    ActionsFixture f;
    for (const char* name : {"Stavolin_XtYt", "Stavolin_2fach", "Stavolin_4fach"}) {
        // SetVisible(true) has no effect on these three launch actions. Stavolin_XY stays visible
        // and reorg hidden.
        f.actions->SetVisible(name, true);
        EXPECT_FALSE(f.actions->IsVisible(name)) << name;
    }
    EXPECT_FALSE(f.actions->IsVisible("reorg"));
    EXPECT_TRUE(f.actions->IsVisible("Stavolin_XY"));
}

}  // namespace
