// The studio window's menu bar as QML draws it: the main menu's titles, and at each opening the
// entries of one menu as it shows them now (title, shortcut, enabled, hidden); a chosen entry
// or a pressed shortcut runs its item only when the item is still enabled at that moment.
// Made with the window by LumoStudioWindowController. Main thread only.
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
    Q_PROPERTY(QList<LumoMenuShortcut> shortcuts READ shortcuts CONSTANT)

public:
    // `isTextInputFocused` absent: the focused object accepts text input.
    explicit LumoStudioMenuBar(std::vector<VexaCustomMenu> menus,
                               std::function<bool()> isTextInputFocused = {},
                               QObject* parent = nullptr);

    QStringList titles() const { return titles_; }
    QList<LumoMenuShortcut> shortcuts() const { return shortcuts_; }

    // The entries of the menu at `path`: "2" is the third top-level menu, "2/4" the submenu at
    // its fifth entry. Titles and states are asked anew; a submenu's entries too. Unknown paths
    // give none.
    Q_INVOKABLE QList<LumoMenuEntry> entries(const QString& path);
    // Runs the item at `path` ("2/4/1") when it is enabled now.
    Q_INVOKABLE void trigger(const QString& path);

signals:
    void titlesChanged();

private:
    // The elements of the menu at `path`, as its last opening listed them.
    const std::vector<VexaMenuElement>* elementsAt(const std::vector<int>& path);
    const VexaMenuElement* elementAt(const std::vector<int>& path);
    void collectShortcuts(const std::vector<VexaMenuElement>& elements, const QString& path);
    void refreshTitles();
    bool textInputFocused() const;

    const std::vector<VexaCustomMenu> menus_;
    const std::function<bool()> isTextInputFocused_;
    // A submenu's elements as its last opening asked them, by path.
    std::map<std::vector<int>, std::vector<VexaMenuElement>> opened_;
    QStringList titles_;
    QList<LumoMenuShortcut> shortcuts_;
};
