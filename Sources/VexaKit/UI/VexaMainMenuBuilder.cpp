/*
 * Turns a menu model into Qt menus and keeps maps from actions and menus to the callbacks behind
 * them. populate builds the tree through addMenu and appendElements, which register the entries;
 * aboutToShow leads to refresh, which reads the callbacks again, and triggered leads to trigger,
 * which checks the item before running it. The maps are keyed by raw pointers, so an entry must go
 * when its object does: the destroyed handlers and unregister see to that. qtPlatform separately
 * supplies the standard commands, which act on this process's windows and its focused object.
 */
#include "VexaKit/UI/VexaMainMenuBuilder.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include "VexaKit/Design/VexaFeedbackWork.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"

namespace {

// A lone "&" would mark the next letter as the mnemonic and vanish.
QString menuText(const std::string& title) {
    // "Cut & Paste" becomes "Cut && Paste", which Qt draws with one ampersand.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QKeySequence::StandardKey standardKey(VexaStandardMenuAction action) {
    switch (action) {
        case VexaStandardMenuAction::undo:
            return QKeySequence::Undo;
        case VexaStandardMenuAction::redo:
            return QKeySequence::Redo;
        case VexaStandardMenuAction::cut:
            return QKeySequence::Cut;
        case VexaStandardMenuAction::copy:
            return QKeySequence::Copy;
        case VexaStandardMenuAction::paste:
            return QKeySequence::Paste;
        case VexaStandardMenuAction::selectAll:
            return QKeySequence::SelectAll;
        default:
            return QKeySequence::UnknownKey;
    }
}

// The Edit commands reach the focused text field as the keys it already answers.
void sendStandardKey(QKeySequence::StandardKey key) {
    QObject* target = QGuiApplication::focusObject();
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (target == nullptr || bindings.isEmpty()) return;
    // Only the first chord of the first binding is sent; a platform may list several, such as
    // Ctrl+C and Ctrl+Insert for Copy.
    const QKeyCombination combination = bindings.constFirst()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void performStandard(VexaStandardMenuAction action) {
    QWindow* focus = QGuiApplication::focusWindow();
    switch (action) {
        case VexaStandardMenuAction::hide:
            // showMinimized also makes a window visible, so windows that are already hidden are
            // left out.
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible()) window->showMinimized();
            return;
        case VexaStandardMenuAction::showAll:
            // Maximized and full-screen windows are left as they are, since showNormal would take
            // them out of that state.
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->windowState() == Qt::WindowMinimized) window->showNormal();
            return;
        case VexaStandardMenuAction::bringAllToFront:
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible()) window->raise();
            return;
        case VexaStandardMenuAction::quit:
            QCoreApplication::quit();
            return;
        case VexaStandardMenuAction::minimize:
            if (focus != nullptr) focus->showMinimized();
            return;
        case VexaStandardMenuAction::closeWindow:
            if (focus != nullptr) focus->close();
            return;
        case VexaStandardMenuAction::hideOthers:
            return;
        default:
            sendStandardKey(standardKey(action));
            return;
    }
}

bool canPerformStandard(VexaStandardMenuAction action) {
    switch (action) {
        // A Linux desktop gives no program a say over other programs' windows.
        case VexaStandardMenuAction::hideOthers:
            return false;
        case VexaStandardMenuAction::hide:
        case VexaStandardMenuAction::showAll:
        case VexaStandardMenuAction::bringAllToFront:
        case VexaStandardMenuAction::quit:
            return true;
        case VexaStandardMenuAction::minimize:
        case VexaStandardMenuAction::closeWindow:
            return QGuiApplication::focusWindow() != nullptr;
        default:
            return QGuiApplication::focusObject() != nullptr;
    }
}

}  // namespace

VexaMainMenuBuilder::VexaMainMenuBuilder(std::function<bool()> isTextInputFocused, QObject* parent)
    : QObject(parent), isTextInputFocused_(std::move(isTextInputFocused)) {}

bool VexaMainMenuBuilder::focusedObjectTakesText() {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr) return false;
    // Asks the object through an input method query, which text fields answer with true for
    // ImEnabled. An object that does not handle the query leaves the value invalid, and toBool
    // turns that into false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool VexaMainMenuBuilder::textInputFocused() const {
    return isTextInputFocused_ ? isTextInputFocused_() : focusedObjectTakesText();
}

VexaMenuPlatform VexaMainMenuBuilder::qtPlatform(const std::string& appName,
                                                 std::function<VexaLanguage()> language,
                                                 std::function<void(const QString&)> showError) {
    VexaMenuPlatform platform;
    platform.isTextInputFocused = &VexaMainMenuBuilder::focusedObjectTakesText;
    platform.perform = &performStandard;
    platform.canPerform = &canPerformStandard;
    // The lambda holds its own name and callbacks, so it does not depend on this call's arguments.
    // The language is asked for at each use, so the form gets the one in effect at that moment.
    platform.sendFeedback = [appName, language = std::move(language),
                             showError = std::move(showError)] {
        vexaOpenFeedbackForm({.appName = appName,
                              .version = VexaAppVersion::current(),
                              .kind = VexaFeedbackKind::feature,
                              .language = language()},
                             QCoreApplication::instance(), showError);
    };
    return platform;
}

void VexaMainMenuBuilder::populate(QMenuBar* bar, const std::vector<VexaCustomMenu>& menus) {
    for (const auto& custom : menus) {
        // The bar is passed as parent because QMenuBar::addMenu does not take ownership of the
        // menu.
        QMenu* menu = addMenu(new QMenu(bar), custom.title);
        appendElements(menu, custom.elements);
        bar->addMenu(menu);
    }
}

QMenu* VexaMainMenuBuilder::addMenu(QMenu* menu, const std::function<std::string()>& title) {
    menu->setTitle(menuText(title()));
    menuTitles_[menu] = title;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { refresh(menu); });
    // By the time destroyed is emitted the QMenu part is gone, so the handler uses the pointer
    // only as a map key and does not look into the menu.
    connect(menu, &QObject::destroyed, this, [this, menu] {
        menuTitles_.erase(menu);
        dynamicMenus_.erase(menu);
    });
    return menu;
}

// A menu that goes away with its actions must not leave entries that a later action at the
// same address would pick up.
void VexaMainMenuBuilder::forgetWhenDestroyed(QAction* action) {
    // Erasing a missing key does nothing, so this may run after unregister has already dropped the
    // entry.
    connect(action, &QObject::destroyed, this, [this, action] {
        bindings_.erase(action);
        hiddenChecks_.erase(action);
    });
}

// Adds the elements in order and registers what refresh and trigger look up: items by their whole
// element, dividers only when they have a visibility callback, submenus by their title and item
// callbacks. A submenu is filled at once by recursion, so the nesting must be finite.
void VexaMainMenuBuilder::appendElements(QMenu* menu,
                                         const std::vector<VexaMenuElement>& elements) {
    for (const auto& element : elements) {
        switch (element.kind) {
            case VexaMenuElement::Kind::item: {
                auto* action = new QAction(menuText(element.title()), menu);
                action->setShortcut(
                    QKeySequence::fromString(QString::fromStdString(vexaShortcutText(
                                                 element.keyEquivalent, element.modifiers)),
                                             QKeySequence::PortableText));
                if (element.isHidden) action->setVisible(!element.isHidden());
                connect(action, &QAction::triggered, this, [this, action] { trigger(action); });
                forgetWhenDestroyed(action);
                bindings_[action] = element;
                menu->addAction(action);
                break;
            }
            case VexaMenuElement::Kind::divider: {
                QAction* separator = menu->addSeparator();
                if (element.isHidden) {
                    forgetWhenDestroyed(separator);
                    separator->setVisible(!element.isHidden());
                    hiddenChecks_[separator] = element.isHidden;
                }
                break;
            }
            case VexaMenuElement::Kind::submenu: {
                QMenu* submenu = addMenu(new QMenu(menu), element.title);
                // Storing the callback marks the submenu as one that refresh rebuilds. The top
                // menus from populate are not in this map, so their existing actions are updated
                // in place.
                dynamicMenus_[submenu] = element.items;
                appendElements(submenu, element.items());
                menu->addMenu(submenu);
                break;
            }
        }
    }
}

// Drops the entries of everything below a menu, at every depth, but keeps the menu's own title and
// item callbacks, which refresh still needs to rebuild it.
void VexaMainMenuBuilder::unregister(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        bindings_.erase(action);
        hiddenChecks_.erase(action);
        if (QMenu* submenu = action->menu()) {
            unregister(submenu);
            menuTitles_.erase(submenu);
            dynamicMenus_.erase(submenu);
        }
    }
}

void VexaMainMenuBuilder::refresh(QMenu* menu) {
    if (auto title = menuTitles_.find(menu); title != menuTitles_.end())
        menu->setTitle(menuText(title->second()));
    if (auto dynamic = dynamicMenus_.find(menu); dynamic != dynamicMenus_.end()) {
        unregister(menu);
        // clear() deletes the menu's own actions but not the submenus they opened.
        QList<QMenu*> oldSubmenus;
        // The submenus are collected before clear, which removes the actions that lead to them.
        // The parent test leaves out a menu that belongs to another object.
        for (QAction* action : menu->actions())
            if (QMenu* submenu = action->menu(); submenu != nullptr && submenu->parent() == menu)
                oldSubmenus.append(submenu);
        menu->clear();
        qDeleteAll(oldSubmenus);
        // Erasing other entries from an unordered_map leaves this iterator valid, so it survives
        // unregister and the deletions above. The callback returns its vector before
        // appendElements starts to insert, which may rehash the map and invalidate the iterator.
        appendElements(menu, dynamic->second());
        return;
    }
    // Read once, so that all items of this opening are judged by the same answer.
    const bool focused = textInputFocused();
    for (QAction* action : menu->actions()) {
        if (auto binding = bindings_.find(action); binding != bindings_.end()) {
            const VexaMenuItemState state = vexaMenuItemState(binding->second, focused);
            action->setText(menuText(state.title));
            action->setVisible(!state.hidden);
            action->setEnabled(state.enabled);
        } else if (auto check = hiddenChecks_.find(action); check != hiddenChecks_.end()) {
            action->setVisible(!check->second());
        } else if (QMenu* submenu = action->menu()) {
            // The submenu's own refresh runs only when it opens, by which time its title has
            // already been seen in this menu.
            if (auto title = menuTitles_.find(submenu); title != menuTitles_.end())
                submenu->setTitle(menuText(title->second()));
        }
    }
}

void VexaMainMenuBuilder::trigger(QAction* action) {
    const auto binding = bindings_.find(action);
    if (binding == bindings_.end()) return;
    // A shortcut can fire long after the menu was last opened: check the item again, as the
    // menu would show it now.
    const VexaMenuElement element = binding->second;
    if (!vexaMenuItemState(element, textInputFocused()).enabled) return;
    // The element is a copy, so its callback stays alive even if it causes a rebuild that erases
    // the binding.
    if (element.action) element.action();
}
