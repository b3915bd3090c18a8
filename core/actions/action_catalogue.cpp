/*
 * Builds the main window's action table once, along with the menu list, and offers lookup by name
 * and translation of captions. MakeCatalogue fills the rows in menu order through two helpers:
 * Item for plain entries and Launch for measurement launches carrying a LaunchSpec.
 * ActionCatalogue keeps the result in a function-local static, so the pointers FindAction returns
 * stay valid for the program's life. Captions are only marked here with QT_TRANSLATE_NOOP;
 * TranslatedCaption translates them when they are shown.
 */
#include "core/actions/action_catalogue.h"

#include <QCoreApplication>

namespace t6 {
namespace {

using V = VisibleRule;
using E = EnabledRule;
using M = ChannelMaskRule;

// Used as lastSlot, which the range includes, so a launch with firstSlot 0 empties slots 0 through
// 20.
constexpr int kAllSlots = 20;

// A plain row that is not checkable, always visible and enabled, and not a launch. Rows that need
// another rule are copied, changed in that field and then pushed.
ActionSpec Item(const char* name, const char* caption, MenuId menu, std::vector<const char*> windows = {},
                bool separatorBefore = false)
{
    return ActionSpec{name, caption, menu, separatorBefore, false, V::Always, E::Always, std::move(windows), false, {}};
}

// A launch row showing exactly one window, with isLaunch set and its LaunchSpec. It is never
// checkable, and its rules default to always enabled and visible.
ActionSpec Launch(const char* name, const char* caption, MenuId menu, const char* window, LaunchSpec launch,
                  E enabled = E::Always, V visible = V::Always, bool separatorBefore = false)
{
    return ActionSpec{name, caption, menu, separatorBefore, false, visible, enabled, {window}, true, launch};
}

std::vector<ActionSpec> MakeCatalogue()
{
    // Short aliases keep each row on one line. A row with N stands in no menu, and the builder
    // creates it only as a free action.
    const MenuId D = MenuId::Datei, P = MenuId::Patientendaten, Me = MenuId::Messungen,
                 Ei = MenuId::Einstellungen, Db = MenuId::Datenbank, H = MenuId::Hilfe, N = MenuId::None;
    std::vector<ActionSpec> c;

    // "&Datei"
    c.push_back(Item("Auswert", QT_TRANSLATE_NOOP("MainMenu", "&Auswertung"), D, {"TAuswert_Form"}));
    {
        ActionSpec a = Item("DSVG_Auswertung", QT_TRANSLATE_NOOP("MainMenu", "&DSVG-Auswertung"), D);
        a.visible = V::ExternalEval;
        c.push_back(a);
    }
    c.push_back(Item("Drucken", QT_TRANSLATE_NOOP("MainMenu", "&Drucken"), D, {"TDruckForm"}));
    c.push_back(Item("export_data", QT_TRANSLATE_NOOP("MainMenu", "&Rohdaten Exportieren"), D, {"TExportForm"}));
    c.push_back(Item("Beenden", QT_TRANSLATE_NOOP("MainMenu", "&Beenden"), D, {}, true));

    // "&Patientendaten"
    c.push_back(Item("OeffnePatient", QT_TRANSLATE_NOOP("MainMenu", "&Patient laden"), P));
    c.push_back(Item("NewPatient", QT_TRANSLATE_NOOP("MainMenu", "&Neuen Patient anlegen"), P));
    // Each row is copied by value, given PatientLoaded and pushed, so the three share one rule
    // without repeating it.
    for (ActionSpec a : {Item("EditPatient", QT_TRANSLATE_NOOP("MainMenu", "P&atientendaten ansehen / bearbeiten"), P),
                         Item("PrintPatient", QT_TRANSLATE_NOOP("MainMenu", "Pa&tientendaten drucken"), P),
                         Item("ClosePatient", QT_TRANSLATE_NOOP("MainMenu", "Pat&ient schließen"), P, {}, true)}) {
        a.enabled = E::PatientLoaded;
        c.push_back(a);
    }
    c.push_back(Item("Action12", QT_TRANSLATE_NOOP("MainMenu", "Pati&entengruppen verwalten"), P, {"TPat_Gruppen"},
                     true));

    // "&Messungen"
    const LaunchSpec two{0, 0, 1, true, true, true, M::Unchanged};  // slots 0 and 1, label, box, counters
    c.push_back(Launch("Stavolin_XY", QT_TRANSLATE_NOOP("MainMenu", "&2D-Messung"), Me, "TForm5",
                       {100, 0, kAllSlots, true, false, true, M::Unchanged}));
    c.push_back(Launch("Stavolin_XtYt", QT_TRANSLATE_NOOP("MainMenu", "Stav&olin XtYt"), Me, "TForm9",
                       {101, 0, 1, true, true, false, M::Unchanged}, E::Always, V::Never));
    c.push_back(Launch("Stavolin_StandSchrittMessung", QT_TRANSLATE_NOOP("MainMenu", "DS&VG-Messung"), Me, "TSSMForm",
                       {102, 0, kAllSlots, false, false, false, M::Unchanged}));
    c.push_back(Launch("Stavolin_StavoKybernetikTest", QT_TRANSLATE_NOOP("MainMenu", "S&tavoKybernetikTest"), Me,
                       "TForm11", {103, 0, kAllSlots, false, false, false, M::Unchanged}));
    // s starts as a copy of two, and only its type changes between rows. Sitzsystem_XY, for
    // example, ends up as {150, 0, 1, true, true, true, Unchanged}.
    LaunchSpec s = two;
    s.type = 120;
    c.push_back(Launch("Dovrana_XY", QT_TRANSLATE_NOOP("MainMenu", "Dovr&ana XY"), Me, "TDovraXYForm", s,
                       E::RadioModules, V::Always, true));
    s.type = 121;
    c.push_back(Launch("Dovrana_XtYt", QT_TRANSLATE_NOOP("MainMenu", "Dovra&na XtYt"), Me, "TDovraXtYtForm", s,
                       E::RadioModules));
    // Unlike the rows built from s, this row empties only slot 0, keeps the window's label and
    // applies the Trainer2 mask.
    c.push_back(Launch("Dovrana_2fach", QT_TRANSLATE_NOOP("MainMenu", "&Dovrana 2-fach"), Me, "TDovra2fachForm",
                       {122, 0, 0, false, true, false, M::Trainer2}, E::RadioModules));
    s.type = 150;
    c.push_back(Launch("Sitzsystem_XY", QT_TRANSLATE_NOOP("MainMenu", "Sit&zsystem XY"), Me, "TStuhlXYForm", s,
                       E::RadioModules, V::Always, true));
    s.type = 151;
    c.push_back(Launch("Sitzsystem_XtYt", QT_TRANSLATE_NOOP("MainMenu", "Sitzs&ystem XtYt"), Me, "TStuhlXtYtForm", s,
                       E::RadioModules));
    s.type = 152;
    c.push_back(Launch("Sitzsystem_seitlich", QT_TRANSLATE_NOOP("MainMenu", "Sitzsystem seit&lich"), Me,
                       "TStuhlSeitlichForm", s, E::RadioModules));
    s.type = 153;
    c.push_back(Launch("Sitzsystem_Kreise", QT_TRANSLATE_NOOP("MainMenu", "Sitzsystem &Kreise"), Me,
                       "TStuhlKreiseForm", s, E::RadioModules));
    // Unlike s, this row leaves the overlay box alone.
    c.push_back(Launch("Sitztacho", QT_TRANSLATE_NOOP("MainMenu", "&Sitztachometer"), Me, "TSitztachometerForm",
                       {154, 0, 1, true, false, true, M::Unchanged}, E::RadioModules));
    {
        // This is not a launch row, yet the radio modules switch it. It names two windows, so both
        // count for its enabling.
        ActionSpec a = Item("Koord_check", QT_TRANSLATE_NOOP("MainMenu", "Koo&rdinations-Check"), Me,
                            {"TKoord_Auswahl_Form", "TForm12"}, true);
        a.enabled = E::RadioModules;
        c.push_back(a);
    }

    // "&Einstellungen" (the language submenu follows its items)
    c.push_back(Item("Druckoptionen", QT_TRANSLATE_NOOP("MainMenu", "&Druckoptionen"), Ei, {"TDruckKopfzeile"}));
    c.push_back(Item("Einstellungen", QT_TRANSLATE_NOOP("MainMenu", "&Autostartschwelle"), Ei, {"TForm13"}));

    // "D&atenbank"
    {
        // This is the only checkable row. The builder copies its checked state from MainActions
        // after every change.
        ActionSpec a = Item("DatenbankFilter", QT_TRANSLATE_NOOP("MainMenu", "&Filter an/aus"), Db);
        a.checkable = true;
        c.push_back(a);
    }
    c.push_back(Item("Filterkriterien", QT_TRANSLATE_NOOP("MainMenu", "F&ilterkriterien"), Db, {"TDBFilterForm"}));
    c.push_back(Item("Backup", QT_TRANSLATE_NOOP("MainMenu", "&Sichern/Wiederherstellen"), Db, {"TBack_Rest"}, true));
    c.push_back(Item("data_export", QT_TRANSLATE_NOOP("MainMenu", "&Patienten- und Messdaten exportieren"), Db,
                     {"TExportieren_Form"}));
    c.push_back(Item("data_import", QT_TRANSLATE_NOOP("MainMenu", "P&atienten- und Messdaten importieren"), Db,
                     {"TImportieren_Form"}));
    {
        ActionSpec a = Item("reorg", QT_TRANSLATE_NOOP("MainMenu", "&Gelöschte Datensätze entgültig entfernen"), Db,
                            {}, true);
        a.visible = V::Recycler;
        c.push_back(a);
    }

    // "&Hilfe"
    c.push_back(Item("CheckUpdates", QT_TRANSLATE_NOOP("MainMenu", "&Tremora 6 aktualisieren"), H));
    c.push_back(Item("Action11", QT_TRANSLATE_NOOP("MainMenu", "&Informationen über Tremora 6"), H, {"TStartForm"}));
    {
        ActionSpec a = Item("Anleitung", QT_TRANSLATE_NOOP("MainMenu", "&Benutzerhandbuch"), H);
        a.visible = V::Manual;
        c.push_back(a);
    }

    // In no menu: the hidden multi-plot launches and the practice details,
    // which nothing executes.
    c.push_back(Launch("Stavolin_2fach", QT_TRANSLATE_NOOP("MainMenu", "2-fach-Messung"), N, "TFormStavo2",
                       {104, 0, 0, false, true, false, M::TwoPlot}, E::Always, V::Never));
    // Like the two-plot row, it empties slot 0 only and is never shown. It differs in its FourPlot
    // mask.
    c.push_back(Launch("Stavolin_4fach", QT_TRANSLATE_NOOP("MainMenu", "4-fach-Messung"), N, "TFormStavo4",
                       {105, 0, 0, false, true, false, M::FourPlot}, E::Always, V::Never));
    {
        ActionSpec a = Item("Personalisierung", QT_TRANSLATE_NOOP("MainMenu", "Personalisierung"), N, {"TForm4"});
        a.visible = V::Never;
        c.push_back(a);
    }
    return c;
}

}  // namespace

// The builder creates one QMenu per entry, in this order.
const std::vector<MenuSpec>& MenuCatalogue()
{
    static const std::vector<MenuSpec> menus{
        {MenuId::Datei, "menuDatei", QT_TRANSLATE_NOOP("MainMenu", "&Datei")},
        {MenuId::Patientendaten, "menuPatientendaten", QT_TRANSLATE_NOOP("MainMenu", "&Patientendaten")},
        {MenuId::Messungen, "menuMessungen", QT_TRANSLATE_NOOP("MainMenu", "&Messungen")},
        {MenuId::Einstellungen, "menuEinstellungen", QT_TRANSLATE_NOOP("MainMenu", "&Einstellungen")},
        {MenuId::Datenbank, "menuDatenbank", QT_TRANSLATE_NOOP("MainMenu", "D&atenbank")},
        {MenuId::Hilfe, "menuHilfe", QT_TRANSLATE_NOOP("MainMenu", "&Hilfe")},
    };
    return menus;
}

const std::vector<ActionSpec>& ActionCatalogue()
{
    // Built on the first call. Initialising a local static happens once, even across threads.
    static const std::vector<ActionSpec> catalogue = MakeCatalogue();
    return catalogue;
}

const ActionSpec* FindAction(const QString& name)
{
    // A linear scan in table order. If a name were listed twice, only the first row would ever be
    // found, and an unknown name gives nullptr.
    for (const ActionSpec& a : ActionCatalogue())
        if (name == QLatin1String(a.name))
            return &a;
    return nullptr;
}

// For "Stavolin_XY" this gives "Stavolin_XYExecute".
QString ActionSpec::handlerName() const { return QLatin1String(name) + QLatin1String("Execute"); }

const char* LanguageMenuCaption() { return QT_TRANSLATE_NOOP("MainMenu", "&Sprache"); }

// Index 2 gives "Sprache2", the object name the builder gives the third language item.
QString LanguageActionName(int index) { return QStringLiteral("Sprache%1").arg(index); }

// Looks the caption up in the MainMenu context. If no translation matches, Qt returns the German
// source text.
QString TranslatedCaption(const char* caption) { return QCoreApplication::translate(kMenuContext, caption); }

}  // namespace t6
