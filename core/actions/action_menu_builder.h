#pragma once
// Builds the main window's menu bar from the action catalogue: one QAction
// per action (object name = action name, caption with its accelerator),
// separators, the check item "Filter an/aus" and the radio items of the
// language menu. Each QAction runs MainActions::Execute and mirrors the
// action's enabled, visible and checked state; the captions follow a
// language switch.
#include <QHash>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace t6 {

class MainActions;
class PictureList;

class ActionMenuBuilder : public QObject {
    Q_OBJECT
public:
    // Empties bar and fills it. The QActions are children of owner (the main
    // window), so that they can be found by name there. pictures (may be
    // null) gives the language marker, picture 9.
    ActionMenuBuilder(QMenuBar* bar, MainActions& actions, const PictureList* pictures, QObject* owner);

    QAction* Action(const QString& name) const { return actions_.value(name); }
    QMenu* Menu(const QString& objectName) const { return menus_.value(objectName); }
    QActionGroup* LanguageGroup() const { return languageGroup_; }

    // A launch button or link of the main window bound to an action: a
    // click runs it, and the button is enabled exactly while the action is.
    void BindButton(QAbstractButton* button, const QString& action);

    // Rebuilds the language items from the language pack's list (start-up
    // step of the main window), marking the current language.
    void BuildLanguageMenu();
    // Captions in the current language (also done on LanguageChange).
    void Retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Sync(const QString& name);
    void MarkLanguage(int index);

    QMenuBar* bar_;
    MainActions& model_;
    const PictureList* pictures_;
    QObject* owner_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QMultiHash<QString, QAbstractButton*> buttons_;
    QMenu* languageMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
};

}  // namespace t6
