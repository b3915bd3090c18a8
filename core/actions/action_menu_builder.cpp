/*
 * Turns the action catalogue into a live menu bar and keeps it in step with MainActions. The
 * constructor creates the menus and QActions, connects each one to Execute, and subscribes to
 * actionChanged and languageMarked. From then on, Sync pushes the enabled, visible and checked
 * state to each QAction and to any bound buttons. The language items form an exclusive group
 * rebuilt from the language pack, and a LanguageChange on the bar re-applies every caption.
 */
#include "core/actions/action_menu_builder.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "core/actions/action_catalogue.h"
#include "core/actions/main_actions.h"
#include "platform/common/colors.h"
#include "platform/i18n/language_pack.h"
#include "platform/media/picture_index.h"
#include "platform/media/picture_list.h"

namespace t6 {

ActionMenuBuilder::ActionMenuBuilder(QMenuBar* bar, MainActions& actions, const PictureList* pictures,
                                     QObject* owner)
    : QObject(owner), bar_(bar), model_(actions), pictures_(pictures), owner_(owner)
{
    bar_->clear();
    // The colour constant is in $BBGGRR order, so ColorFromBgr converts it before it enters the
    // style sheet.
    bar_->setStyleSheet(QStringLiteral("QMenuBar { background: %1; }").arg(ColorFromBgr(kMenuBarColor).name()));
    for (const MenuSpec& m : MenuCatalogue()) {
        auto* menu = new QMenu(bar_);
        menu->setObjectName(QLatin1String(m.objectName));
        bar_->addMenu(menu);
        menus_.insert(menu->objectName(), menu);
        // Scanning the whole catalogue for each menu keeps that menu's items in catalogue order. A
        // separator goes in just before each flagged item.
        for (const ActionSpec& spec : ActionCatalogue()) {
            if (spec.menu != m.id)
                continue;
            const QString name = QLatin1String(spec.name);
            auto* a = new QAction(owner_);
            a->setObjectName(name);
            a->setCheckable(spec.checkable);
            if (spec.separatorBefore)
                menu->addSeparator();
            menu->addAction(a);
            actions_.insert(name, a);
        }
        // Added after the menu's own items, so the language submenu closes "&Einstellungen".
        if (m.id == MenuId::Einstellungen) {
            languageMenu_ = new QMenu(bar_);
            languageMenu_->setObjectName(QLatin1String(kLanguageMenuName));
            menu->addMenu(languageMenu_);
        }
    }
    // The actions in no menu exist all the same (other windows and buttons
    // run them by name).
    for (const ActionSpec& spec : ActionCatalogue()) {
        const QString name = QLatin1String(spec.name);
        // Rows already placed under a menu are skipped. Only MenuId::None rows remain, and each
        // gets a QAction that sits in no menu.
        if (actions_.contains(name))
            continue;
        auto* a = new QAction(owner_);
        a->setObjectName(name);
        actions_.insert(name, a);
    }
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const QString name = it.key();
        connect(it.value(), &QAction::triggered, this, [this, name] {
            model_.Execute(name);
            // A check item toggles itself on a click: the action's state rules.
            Sync(name);
        });
        // Sets the initial state before any change signal arrives.
        Sync(name);
    }
    connect(&model_, &MainActions::actionChanged, this, &ActionMenuBuilder::Sync);
    connect(&model_, &MainActions::languageMarked, this, &ActionMenuBuilder::MarkLanguage);
    bar_->installEventFilter(this);
    BuildLanguageMenu();
    Retranslate();
}

void ActionMenuBuilder::BuildLanguageMenu()
{
    languageMenu_->clear();
    // Deleting the old group also deletes the language QActions parented to it, so a rebuild
    // leaves no stale items.
    delete languageGroup_;
    languageGroup_ = new QActionGroup(owner_);
    languageGroup_->setExclusive(true);
    const auto& languages = model_.Language().languages();
    for (int i = 0; i < int(languages.size()); ++i) {
        auto* a = new QAction(languages[std::size_t(i)].nativeName, languageGroup_);
        a->setObjectName(LanguageActionName(i));
        a->setCheckable(true);
        // Tag holds the list index, which MarkLanguage compares with the pack's current index.
        a->setProperty("Tag", i);
        connect(a, &QAction::triggered, this, [this, i] {
            model_.SpracheExecute(i);
            // Marks the index the pack reports after the switch, not i, so the mark follows the
            // language actually in use.
            MarkLanguage(model_.Language().currentIndex());
        });
        languageMenu_->addAction(a);
    }
    MarkLanguage(model_.Language().currentIndex());
}

void ActionMenuBuilder::MarkLanguage(int index)
{
    if (!languageGroup_)
        return;
    // Without a picture list, the current item is still checked but gets no icon.
    const QIcon marker = pictures_ ? QIcon(pictures_->pixmap(pic::LanguageMarker)) : QIcon();
    for (QAction* a : languageGroup_->actions()) {
        const bool current = a->property("Tag").toInt() == index;
        a->setChecked(current);
        a->setIcon(current ? marker : QIcon());
    }
}

void ActionMenuBuilder::BindButton(QAbstractButton* button, const QString& action)
{
    buttons_.insert(action, button);
    connect(button, &QAbstractButton::clicked, this, [this, action] { model_.Execute(action); });
    // Removes only this button's entry, so Sync never reaches a destroyed button.
    connect(button, &QObject::destroyed, this, [this, button, action] { buttons_.remove(action, button); });
    button->setEnabled(model_.IsEnabled(action));
}

void ActionMenuBuilder::Sync(const QString& name)
{
    // Buttons are updated even for names that have no QAction.
    for (QAbstractButton* b : buttons_.values(name))
        b->setEnabled(model_.IsEnabled(name));
    QAction* a = actions_.value(name);
    if (!a)
        return;
    a->setEnabled(model_.IsEnabled(name));
    a->setVisible(model_.IsVisible(name));
    // Only checkable actions take the model's checked state.
    if (a->isCheckable())
        a->setChecked(model_.IsChecked(name));
}

void ActionMenuBuilder::Retranslate()
{
    for (const MenuSpec& m : MenuCatalogue())
        if (QMenu* menu = menus_.value(QLatin1String(m.objectName)))
            menu->setTitle(TranslatedCaption(m.caption));
    if (languageMenu_)
        languageMenu_->setTitle(TranslatedCaption(LanguageMenuCaption()));
    for (const ActionSpec& spec : ActionCatalogue())
        if (QAction* a = actions_.value(QLatin1String(spec.name)))
            a->setText(TranslatedCaption(spec.caption));
}

bool ActionMenuBuilder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && event->type() == QEvent::LanguageChange)
        Retranslate();
    // The event is never swallowed, so the bar still handles it.
    return QObject::eventFilter(watched, event);
}

}  // namespace t6
