#pragma once
// The main window's actions as data: every action's name, menu caption with
// its accelerator, menu and position, separators, visibility and enabled
// rules, the window it shows and the name of its handler. The menu bar is
// built from this table and MainActions runs the handlers; both read the
// same rows, so the menu and the logic cannot drift apart.
//
// Captions are German source texts of the translation context "MainMenu".
#include <QString>

#include <cstdint>
#include <vector>

namespace t6 {

// Translation context of the menu captions.
inline constexpr char kMenuContext[] = "MainMenu";

enum class MenuId { None, Datei, Patientendaten, Messungen, Einstellungen, Datenbank, Hilfe };

// One menu of the menu bar, in bar order.
struct MenuSpec {
    MenuId id;
    const char* objectName;  // "menuDatei", ...
    const char* caption;     // "&Datei" (MainMenu context)
};

// The menus in bar order.
const std::vector<MenuSpec>& MenuCatalogue();

// Whether an action may run, beyond the device link's own switch.
enum class EnabledRule {
    Always,         // enabled unless the device link disabled it
    PatientLoaded,  // only while a patient is loaded
    RadioModules,   // switched by the device link by the kinds of radio module
};

// Where an action's visibility comes from.
enum class VisibleRule {
    Always,
    Never,          // the hidden launch actions: their items are never shown
    Recycler,       // "reorg": while the recycler tables hold rows
    ExternalEval,   // "DSVG_Auswertung": stored stance/step rows and the program beside us
    Manual,         // "Anleitung": while the manual file exists
};

// How a launch action prepares the shared state and its window.
enum class ChannelMaskRule {
    Unchanged,
    TwoPlot,   // only when ActiveChannels is 0: n >= 2 gives 3, n = 1 gives 1
    FourPlot,  // n >= 4 gives 15, n 1..3 the first n sensors, n = 0 leaves it
    Trainer2,  // n >= 1 gives 1, n = 0 leaves it
};

struct LaunchSpec {
    std::int32_t type = 0;     // MeasurementType
    int firstSlot = 0;         // slots firstSlot..lastSlot of DataStreams and HeaderStreams are emptied
    int lastSlot = 0;
    bool label = false;        // the window's Patientname takes the main window's
    bool box = false;          // LMDCheckBox1 unchecked and disabled
    bool counters = false;     // QuadrantCounters set to 0
    ChannelMaskRule mask = ChannelMaskRule::Unchanged;
};

struct ActionSpec {
    const char* name;     // object name of the action, e.g. "Stavolin_XY"
    const char* caption;  // menu caption with accelerator (MainMenu context)
    MenuId menu;          // MenuId::None: in no menu
    bool separatorBefore; // a separator stands before the item
    bool checkable;       // shown as a check item ("Filter an/aus")
    VisibleRule visible;
    EnabledRule enabled;
    // Windows the action shows, by class name; the action stays disabled
    // until each of them is registered. Empty: none (or reached through the
    // main window itself).
    std::vector<const char*> windows;
    bool isLaunch;  // a measurement launch action (launch holds its rules)
    LaunchSpec launch;

    // "<name>Execute".
    QString handlerName() const;
};

// Every action of the main window: the menu items in menu order, then the
// actions that stand in no menu.
const std::vector<ActionSpec>& ActionCatalogue();

// The row of an action, or nullptr.
const ActionSpec* FindAction(const QString& name);

// Object name and handler of the language items of "&Sprache".
QString LanguageActionName(int index);          // "Sprache<index>"
inline constexpr char kLanguageHandler[] = "SpracheExecute";
// The language submenu under "&Einstellungen".
inline constexpr char kLanguageMenuName[] = "menuSprache";
// "&Sprache" (MainMenu context).
const char* LanguageMenuCaption();

// Colour of the menu bar ($BBGGRR).
inline constexpr std::uint32_t kMenuBarColor = 380659;

// The caption in the current language.
QString TranslatedCaption(const char* caption);

}  // namespace t6
