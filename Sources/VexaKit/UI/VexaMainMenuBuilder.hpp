// Builds a QMenuBar from the main-menu model and keeps it current: each menu refreshes its
// title and its items' titles, visibility and enabled states when it is about to open, a
// submenu is rebuilt from its callback at every opening, and a triggered item runs its
// callback when it is still enabled at that moment.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

#include "VexaKit/Design/VexaMainMenuModel.hpp"

class QAction;
class QMenu;
class QMenuBar;

class VexaMainMenuBuilder : public QObject {
    Q_OBJECT

public:
    // `isTextInputFocused` absent: the focused object accepts text input.
    explicit VexaMainMenuBuilder(std::function<bool()> isTextInputFocused = {},
                                 QObject* parent = nullptr);

    // Appends one menu per model entry to `bar`.
    void populate(QMenuBar* bar, const std::vector<VexaCustomMenu>& menus);

    // Runs the refresh that opening `menu` runs.
    void refresh(QMenu* menu);

    std::size_t bindingCount() const { return bindings_.size() + hiddenChecks_.size(); }

    // Whether the keyboard focus is in something that takes text.
    static bool focusedObjectTakesText();

    // Minimises, restores, raises and closes this process's windows, quits, and sends the Edit
    // commands to the focused object as their standard keys; opens the web feedback form. When
    // no browser opens it, that is logged and `showError` gets the text to show the user (the
    // menu has no place of its own for it), with the address to copy, on the main thread.
    static VexaMenuPlatform qtPlatform(const std::string& appName,
                                       std::function<VexaLanguage()> language,
                                       std::function<void(const QString&)> showError = {});

private:
    QMenu* addMenu(QMenu* menu, const std::function<std::string()>& title);
    void appendElements(QMenu* menu, const std::vector<VexaMenuElement>& elements);
    void unregister(QMenu* menu);
    void forgetWhenDestroyed(QAction* action);
    void trigger(QAction* action);
    bool textInputFocused() const;

    std::function<bool()> isTextInputFocused_;
    std::unordered_map<QAction*, VexaMenuElement> bindings_;
    std::unordered_map<QAction*, std::function<bool()>> hiddenChecks_;
    std::unordered_map<QMenu*, std::function<std::string()>> menuTitles_;
    std::unordered_map<QMenu*, std::function<std::vector<VexaMenuElement>()>> dynamicMenus_;
};
