// The studio window's menu bar as QML draws it: the main menu's titles with their mnemonics,
// which menu is open, and at each opening the entries of one menu as it shows them now (title,
// shortcut, enabled, hidden); a chosen entry or a pressed shortcut runs its item only when the
// item is still enabled at that moment. Made with the window by LumoStudioWindowController.
// Main thread only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "LumoMenuBarState.hpp"
#include "VexaKit/Design/VexaMainMenuModel.hpp"

// One line of an open menu. `path` names it for trigger() and, for a submenu, for entries().
class LumoMenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(menuEntry)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString shortcut MEMBER shortcut)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool hidden MEMBER hidden)
    Q_PROPERTY(QString path MEMBER path)

public:
    QString kind;  // "item", "divider" or "submenu"
    QString title;
    QString shortcut;  // portable key text, "Ctrl+Shift+Z"; empty for none
    bool enabled = true;
    bool hidden = false;
    QString path;

    bool operator==(const LumoMenuEntry&) const = default;
};

// A key sequence of the menus and the item it runs.
class LumoMenuShortcut {
    Q_GADGET
    QML_VALUE_TYPE(menuShortcut)
    Q_PROPERTY(QString sequence MEMBER sequence)
    Q_PROPERTY(QString path MEMBER path)

public:
    QString sequence;
    QString path;

    bool operator==(const LumoMenuShortcut&) const = default;
};

class LumoStudioMenuBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio window controller")
    Q_PROPERTY(QStringList titles READ titles NOTIFY titlesChanged)
    // Per title: its mnemonic's key sequence ("Alt+F"), empty for none.
    Q_PROPERTY(QStringList mnemonicKeys READ mnemonicKeys NOTIFY titlesChanged)
    // Per title: the title as rich text with its mnemonic underlined, the rest escaped.
    Q_PROPERTY(QStringList mnemonicTitles READ mnemonicTitles NOTIFY titlesChanged)
    // While Alt is held: the titles show their mnemonics.
    Q_PROPERTY(bool showsMnemonics READ showsMnemonics NOTIFY showsMnemonicsChanged)
    // The index of the open menu, whose title is highlighted; -1 while none is.
    Q_PROPERTY(int openMenu READ openMenu NOTIFY openMenuChanged)
    Q_PROPERTY(QList<LumoMenuShortcut> shortcuts READ shortcuts CONSTANT)

public:
    // `isTextInputFocused` absent: the focused object accepts text input.
    explicit LumoStudioMenuBar(std::vector<VexaCustomMenu> menus,
                               std::function<bool()> isTextInputFocused = {},
                               QObject* parent = nullptr);

    QStringList titles() const { return titles_; }
    QStringList mnemonicKeys() const { return mnemonicKeys_; }
    QStringList mnemonicTitles() const { return mnemonicTitles_; }
    bool showsMnemonics() const { return showsMnemonics_; }
    void setShowsMnemonics(bool shows);
    int openMenu() const { return state_.open().value_or(-1); }
    QList<LumoMenuShortcut> shortcuts() const { return shortcuts_; }

    // What moves the open menu: a press on a title (opens it, or closes it when open), the
    // pointer on one (switches while a menu is open), a menu that closed by itself, left or
    // right from the open menu, a title's mnemonic.
    Q_INVOKABLE void pressTitle(int index);
    Q_INVOKABLE void hoverTitle(int index);
    Q_INVOKABLE void menuClosed(int index);
    Q_INVOKABLE void stepMenu(int delta);
    Q_INVOKABLE void openByMnemonic(int index);

    // The entries of the menu at `path`: "2" is the third top-level menu, "2/4" the submenu at
    // its fifth entry. Titles and states are asked anew; a submenu's entries too. Unknown paths
    // give none.
    Q_INVOKABLE QList<LumoMenuEntry> entries(const QString& path);
    // Runs the item at `path` ("2/4/1") when it is enabled now.
    Q_INVOKABLE void trigger(const QString& path);

signals:
    void titlesChanged();
    void showsMnemonicsChanged();
    void openMenuChanged();

private:
    // The elements of the menu at `path`, as its last opening listed them.
    const std::vector<VexaMenuElement>* elementsAt(const std::vector<int>& path);
    const VexaMenuElement* elementAt(const std::vector<int>& path);
    void collectShortcuts(const std::vector<VexaMenuElement>& elements, const QString& path);
    void refreshTitles();
    bool textInputFocused() const;
    // Runs `change` on the state and tells QML when the open menu moved.
    template <class Change>
    void moveOpenMenu(Change change);

    const std::vector<VexaCustomMenu> menus_;
    const std::function<bool()> isTextInputFocused_;
    // A submenu's elements as its last opening asked them, by path.
    std::map<std::vector<int>, std::vector<VexaMenuElement>> opened_;
    QStringList titles_;
    QStringList mnemonicKeys_;
    QStringList mnemonicTitles_;
    bool showsMnemonics_ = false;
    LumoMenuBarState state_;
    QList<LumoMenuShortcut> shortcuts_;
};
