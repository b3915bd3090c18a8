// The menu bar built from the catalogue (offscreen widgets) and the
// language switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "actions_fixture.h"
#include "core/actions/action_menu_builder.h"
#include "core/actions/dialog_window.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_list.h"

namespace {

using t6test::ActionsFixture;

// One line per item: "caption|objectName", "-" for a separator, hidden items
// end in " (hidden)".
QStringList Items(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << "-";
            continue;
        }
        QString line = a->text() + "|" + (a->menu() ? a->menu()->objectName() : a->objectName());
        if (!a->isVisible())
            line += " (hidden)";
        out << line;
    }
    return out;
}

struct MenuFixture : ActionsFixture {
    explicit MenuFixture(const QString& folder = QString()) : ActionsFixture(folder)
    {
        builder = new t6::ActionMenuBuilder(window.menuBar(), *actions, &pictures, &window);
    }
    QMainWindow window;
    t6::PictureList pictures;
    t6::ActionMenuBuilder* builder = nullptr;
};

// The expected captions keep their '&' accelerator markers, and each top-level entry is identified
// by the objectName of its submenu rather than by its text.
TEST(MenuBar, CaptionsAcceleratorsAndOrder)
{
    MenuFixture f;
    QStringList titles;
    // Every entry on the bar is dereferenced as a submenu here, so each action the builder puts on
    // the bar is expected to carry a menu.
    for (QAction* a : f.window.menuBar()->actions())
        titles << a->text() + "|" + a->menu()->objectName();
    EXPECT_EQ(titles, (QStringList{"&Datei|menuDatei", "&Patientendaten|menuPatientendaten",
                                   "&Messungen|menuMessungen", "&Einstellungen|menuEinstellungen",
                                   "D&atenbank|menuDatenbank", "&Hilfe|menuHilfe"}));

    // Hidden items stay in their menus in place, marked " (hidden)" by Items, so these lists also
    // pin down the position an item takes once it is shown.
    EXPECT_EQ(Items(f.builder->Menu("menuDatei")),
              (QStringList{"&Auswertung|Auswert", "&DSVG-Auswertung|DSVG_Auswertung (hidden)", "&Drucken|Drucken",
                           "&Rohdaten Exportieren|export_data", "-", "&Beenden|Beenden"}));
    EXPECT_EQ(Items(f.builder->Menu("menuPatientendaten")),
              (QStringList{"&Patient laden|OeffnePatient", "&Neuen Patient anlegen|NewPatient",
                           "P&atientendaten ansehen / bearbeiten|EditPatient",
                           "Pa&tientendaten drucken|PrintPatient", "-", "Pat&ient schließen|ClosePatient", "-",
                           "Pati&entengruppen verwalten|Action12"}));
    EXPECT_EQ(Items(f.builder->Menu("menuMessungen")),
              (QStringList{"&2D-Messung|Stavolin_XY", "Stav&olin XtYt|Stavolin_XtYt (hidden)",
                           "DS&VG-Messung|Stavolin_StandSchrittMessung",
                           "S&tavoKybernetikTest|Stavolin_StavoKybernetikTest", "-", "Dovr&ana XY|Dovrana_XY",
                           "Dovra&na XtYt|Dovrana_XtYt", "&Dovrana 2-fach|Dovrana_2fach", "-",
                           "Sit&zsystem XY|Sitzsystem_XY", "Sitzs&ystem XtYt|Sitzsystem_XtYt",
                           "Sitzsystem seit&lich|Sitzsystem_seitlich", "Sitzsystem &Kreise|Sitzsystem_Kreise",
                           "&Sitztachometer|Sitztacho", "-", "Koo&rdinations-Check|Koord_check"}));
    EXPECT_EQ(Items(f.builder->Menu("menuEinstellungen")),
              (QStringList{"&Druckoptionen|Druckoptionen", "&Autostartschwelle|Einstellungen",
                           "&Sprache|menuSprache"}));
    EXPECT_EQ(Items(f.builder->Menu("menuDatenbank")),
              (QStringList{"&Filter an/aus|DatenbankFilter", "F&ilterkriterien|Filterkriterien", "-",
                           "&Sichern/Wiederherstellen|Backup",
                           "&Patienten- und Messdaten exportieren|data_export",
                           "P&atienten- und Messdaten importieren|data_import", "-",
                           "&Gelöschte Datensätze entgültig entfernen|reorg (hidden)"}));
    EXPECT_EQ(Items(f.builder->Menu("menuHilfe")),
              (QStringList{"&Tremora 6 aktualisieren|CheckUpdates", "&Informationen über Tremora 6|Action11",
                           "&Benutzerhandbuch|Anleitung (hidden)"}));

    // The filter is a check item, unchecked at start.
    QAction* filter = f.builder->Action("DatenbankFilter");
    EXPECT_TRUE(filter->isCheckable());
    EXPECT_FALSE(filter->isChecked());
    // The actions in no menu exist under their names, hidden.
    for (const char* name : {"Stavolin_2fach", "Stavolin_4fach", "Personalisierung"}) {
        // findChild searches the window's whole object tree, so these actions must be children of
        // the window even though no menu lists them.
        QAction* a = f.window.findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isVisible()) << name;
    }
}

TEST(MenuBar, LanguageItemsAreRadioItemsWithTheirIndexAsTag)
{
    MenuFixture f;
    // The language submenu is found through the window's object tree; the settings menu above
    // lists it as its last item.
    const QStringList items = Items(f.window.findChild<QMenu*>("menuSprache"));
    EXPECT_EQ(items, (QStringList{"Deutsch|Sprache0", "English|Sprache1"}));
    QActionGroup* group = f.builder->LanguageGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    for (QAction* a : group->actions())
        EXPECT_EQ(a->property("Tag").toInt(), a->objectName().mid(7).toInt());
    // The builder's lookup by name and the window's tree must yield the same object, so there is
    // one action per name.
    EXPECT_TRUE(f.builder->Action("Stavolin_XY") == f.window.findChild<QAction*>("Stavolin_XY"));
}

TEST(MenuBar, ItemsMirrorTheActionsAndRunThem)
{
    MenuFixture f;
    // The groups item starts disabled because no window function is registered under its form name
    // yet.
    QAction* groups = f.builder->Action("Action12");
    EXPECT_FALSE(groups->isEnabled());
    int shown = 0;
    // The comma expression counts the call and returns 1 to the registry; registering alone must
    // be enough to enable the item, with no further call.
    f.actions->Windows().RegisterFunction("TPat_Gruppen", [&shown] { return ++shown, 1; });
    EXPECT_TRUE(groups->isEnabled());
    groups->trigger();
    EXPECT_EQ(shown, 1);

    // Device link and patient state reach the items.
    f.actions->SetDeviceEnabled("Sitztacho", false);
    f.RegisterAll({"TSitztachometerForm"});
    EXPECT_FALSE(f.builder->Action("Sitztacho")->isEnabled());
    // Closing a patient stays disabled until the actions hear that a patient is loaded.
    EXPECT_FALSE(f.builder->Action("ClosePatient")->isEnabled());
    f.actions->SetPatientLoaded(true);
    EXPECT_TRUE(f.builder->Action("ClosePatient")->isEnabled());
    f.actions->SetVisible("reorg", true);
    EXPECT_TRUE(f.builder->Action("reorg")->isVisible());
    f.actions->SetFilterChecked(true);
    EXPECT_TRUE(f.builder->Action("DatenbankFilter")->isChecked());

    // Triggering an item runs the launch with the prepared state.
    f.state.MeasurementType = 0;
    // Triggering a disabled QAction does not emit triggered, so the launch does not run; the type
    // staying 0 shows that.
    f.builder->Action("Sitztacho")->trigger();  // disabled: ignored
    EXPECT_EQ(f.state.MeasurementType, 0);
    f.RegisterAll({"TForm5"});
    // The launch first writes its measurement type into the shared state and then shows the
    // registered window once; the test checks both effects.
    f.builder->Action("Stavolin_XY")->trigger();
    EXPECT_EQ(f.state.MeasurementType, 100);
    EXPECT_EQ(f.windows["TForm5"].shown, 1);
}

TEST(MenuBar, LaunchButtonsFollowTheirAction)
{
    MenuFixture f;
    QPushButton button("Sitztachometer");
    // Binding ties the button to the named action: its enabled state follows the action's, and a
    // click runs the same launch as the menu item.
    f.builder->BindButton(&button, "Sitztacho");
    EXPECT_FALSE(button.isEnabled());  // no window yet
    f.RegisterAll({"TSitztachometerForm"});
    EXPECT_TRUE(button.isEnabled());
    button.click();
    // The click ran the same launch as the menu item, which writes 154 into the shared state.
    EXPECT_EQ(f.state.MeasurementType, 154);
    f.actions->SetDeviceEnabled("Sitztacho", false);
    // Switching the device off afterwards reaches the button without any call on the button
    // itself.
    EXPECT_FALSE(button.isEnabled());
}

TEST(DialogWindow, LaunchPreparesTheDialogByControlNamesAndShowsItModally)
{
    ActionsFixture f;
    QDialog dialog;
    // The controls are found by objectName only, so the label's initial text and the box's checked
    // state are there to be overwritten by the launch.
    auto* label = new QLabel("alt", &dialog);
    label->setObjectName("Patientname");
    auto* box = new QCheckBox(&dialog);
    box->setObjectName("LMDCheckBox1");
    box->setChecked(true);
    // The wrapper makes a plain QDialog usable as a window in the registry.
    t6::DialogActionWindow window(&dialog);
    f.actions->Windows().Register("TDovraXYForm", &window);
    bool wasModal = false;
    // A zero-delay single shot only fires once an event loop runs, which here is the modal loop
    // Execute enters; it records that the dialog is modal and visible and then closes it with
    // result 3 so Execute can return.
    QTimer::singleShot(0, &dialog, [&] {
        wasModal = dialog.isModal() && dialog.isVisible();
        dialog.done(3);
    });
    EXPECT_TRUE(f.actions->Execute("Dovrana_XY"));
    EXPECT_TRUE(wasModal);
    // The launch filled the label with the fixture's patient name, matched through the label's
    // objectName.
    EXPECT_EQ(label->text(), "Erika Muster");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    // SetTag writes the dialog's dynamic "Tag" property, the same property the language items
    // carry.
    window.SetTag(0);
    EXPECT_EQ(dialog.property("Tag").toInt(), 0);
}

TEST(LanguageSwitch, ChangesTextsReloadsSoundsMovesTheMarkerAndClosesThePatient)
{
    // A program folder with the English sound list only: the switch to
    // English must load it, the switch back must look for the German one.
    t6test::TempDir program;
    // Only the English list is copied into the program folder, so a German list is missing on
    // purpose.
    ASSERT_TRUE(QFile::copy(t6test::kProgramBin + "/Tremora.wvl.English", program.file("Tremora.wvl.English")));
    MenuFixture f(program.path());
    QString error;
    // The pictures must be loaded before the language menu is built again, since the checks below
    // expect an icon on the checked language only.
    ASSERT_TRUE(f.pictures.load(t6test::kProgramBin + "/Tremora.pnl", &error)) << error.toStdString();
    f.builder->BuildLanguageMenu();
    // A patient is loaded so the test can see that the switch closes it.
    f.state.CurrentPatient = 3;
    f.actions->SetPatientLoaded(true);
    QAction* german = f.window.findChild<QAction*>("Sprache0");
    QAction* english = f.window.findChild<QAction*>("Sprache1");
    ASSERT_TRUE(german && english);
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(german->icon().isNull());
    EXPECT_TRUE(english->icon().isNull());
    // The sound list starts empty, so any count after the switch comes from the English file
    // loaded by it.
    ASSERT_EQ(f.sounds.count(), 0);

    english->trigger();

    // The fixture's language index moves to 1 and all captions, including those of hidden items
    // and the language menu itself, are retranslated.
    EXPECT_EQ(f.language.currentIndex(), 1);
    EXPECT_EQ(f.builder->Menu("menuDatei")->title(), "&File");
    EXPECT_EQ(f.builder->Action("Stavolin_XY")->text(), "&2D measurement");
    EXPECT_EQ(f.builder->Action("reorg")->text(), "&Remove deleted records for good");
    EXPECT_EQ(f.window.findChild<QMenu*>("menuSprache")->title(), "&Language");
    EXPECT_GT(f.sounds.count(), 0);
    EXPECT_TRUE(f.messages.messages.empty());
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(english->icon().isNull());
    EXPECT_TRUE(german->icon().isNull());
    // The switch closes the patient: the current patient goes back to 0, the host's patient loader
    // is called once, and Close is disabled again.
    EXPECT_EQ(f.state.CurrentPatient, 0);
    EXPECT_EQ(f.host.ladepatient, 1);
    EXPECT_FALSE(f.builder->Action("ClosePatient")->isEnabled());
    EXPECT_EQ(f.host.languageSwitched, 1);
    // The question of the purge follows the language too.
    EXPECT_TRUE(t6::ReorgQuestion(1, 1).startsWith("All deleted records (1 ")) << t6::ReorgQuestion(1, 1).toStdString();

    // Back to German: its sound list is missing here, so the player is
    // emptied and the user told; the texts are German again.
    german->trigger();
    EXPECT_EQ(f.builder->Menu("menuDatei")->title(), "&Datei");
    EXPECT_EQ(f.sounds.count(), 0);
    ASSERT_EQ(f.messages.messages.size(), 1u);
    EXPECT_EQ(f.messages.messages[0].kind, t6::MessageKind::Warning);
    EXPECT_TRUE(german->isChecked());
    EXPECT_EQ(f.host.languageSwitched, 2);
}

TEST(LanguageSwitch, UnknownIndexChangesNothing)
{
    MenuFixture f;
    f.state.CurrentPatient = 3;
    f.actions->SetPatientLoaded(true);
    // Index 7 matches no language item, so the language, the loaded patient and the host's switch
    // counter must all stay as they were.
    f.actions->SpracheExecute(7);
    EXPECT_EQ(f.language.currentIndex(), 0);
    EXPECT_EQ(f.state.CurrentPatient, 3);
    EXPECT_EQ(f.host.languageSwitched, 0);
}

}  // namespace
