/*
 * Turns the main menu's description into what a drawn menu bar needs: titles with mnemonics, the
 * open menu, entries on request and a list of shortcuts. Menus and items are addressed by
 * slash-separated index paths, which entries() hands out and trigger() resolves again. Listed
 * submenus are kept in opened_, so a pick is looked up in the list that was shown, until entries()
 * is asked for that submenu or one above it again. Title, pointer and key events go through the
 * state object, and a signal follows only when the open menu changes.
 */
#include "LumoStudioMenuBar.hpp"

#include "VexaKit/UI/VexaMainMenuBuilder.hpp"

namespace {

// "0/2/1" becomes {0, 2, 1}. One bad or negative part rejects the whole path, and so does an empty
// text, which splits into a single empty part that is no number.
std::optional<std::vector<int>> parsePath(const QString& text) {
    std::vector<int> path;
    for (const QString& part : text.split(QLatin1Char('/'))) {
        bool ok = false;
        const int index = part.toInt(&ok);
        if (!ok || index < 0) return std::nullopt;
        path.push_back(index);
    }
    return path;
}

QString joined(const QString& path, std::size_t index) {
    const QString last = QString::number(index);
    return path.isEmpty() ? last : path + QLatin1Char('/') + last;
}

// Where each title's mnemonic is: its first letter that no earlier title has taken, since the
// main menu's titles mark none ("Dosya" takes the D, so "Düzen" gets its ü). -1 for a title
// without a free letter.
QList<int> mnemonicPositions(const QStringList& titles) {
    QList<int> positions;
    QStringList taken;
    for (const QString& title : titles) {
        int position = -1;
        for (int i = 0; i < title.size() && position < 0; ++i) {
            // Case-folded, so a letter taken as a capital also counts as taken in lower case.
            const QString letter = title.mid(i, 1).toCaseFolded();
            if (title.at(i).isLetter() && !taken.contains(letter)) {
                position = i;
                taken.append(letter);
            }
        }
        positions.append(position);
    }
    return positions;
}

}  // namespace

LumoStudioMenuBar::LumoStudioMenuBar(std::vector<VexaCustomMenu> menus,
                                     std::function<bool()> isTextInputFocused, QObject* parent)
    : QObject(parent),
      menus_(std::move(menus)),
      isTextInputFocused_(std::move(isTextInputFocused)),
      state_(static_cast<int>(menus_.size())) {
    refreshTitles();
    // Submenus are listed here only to find their keys; these lists do not go into opened_, so
    // trigger() lists a submenu itself if it has not been opened by then.
    for (std::size_t i = 0; i < menus_.size(); ++i)
        collectShortcuts(menus_[i].elements, joined({}, i));
}

void LumoStudioMenuBar::refreshTitles() {
    QStringList titles;
    for (const VexaCustomMenu& menu : menus_)
        titles.append(menu.title ? QString::fromStdString(menu.title()) : QString());
    // Lets entries() call this at every opening: the mnemonics are rebuilt and the signal sent
    // only when a title has changed.
    if (titles == titles_) return;
    titles_ = titles;
    mnemonicKeys_.clear();
    mnemonicTitles_.clear();
    const QList<int> positions = mnemonicPositions(titles_);
    for (int i = 0; i < titles_.size(); ++i) {
        const QString& title = titles_.at(i);
        const int at = positions.at(i);
        if (at < 0) {
            mnemonicKeys_.append(QString());
            // Escaped because these strings carry markup; a plain "&" or "<" in a title would
            // otherwise be read as part of it.
            mnemonicTitles_.append(title.toHtmlEscaped());
            continue;
        }
        // "Düzen" with its mnemonic at position 1 gives the key "Alt+Ü" and the text
        // "D<u>ü</u>zen".
        mnemonicKeys_.append(QStringLiteral("Alt+") + title.mid(at, 1).toUpper());
        mnemonicTitles_.append(title.left(at).toHtmlEscaped() + QStringLiteral("<u>") +
                               title.mid(at, 1).toHtmlEscaped() + QStringLiteral("</u>") +
                               title.mid(at + 1).toHtmlEscaped());
    }
    emit titlesChanged();
}

void LumoStudioMenuBar::setShowsMnemonics(bool shows) {
    if (shows == showsMnemonics_) return;
    showsMnemonics_ = shows;
    emit showsMnemonicsChanged();
}

// Compares the open menu before and after the change, so events without effect stay silent. When
// the pointer moves from menu 0 to menu 1, the later close of menu 0 changes nothing and sends no
// signal.
template <class Change>
void LumoStudioMenuBar::moveOpenMenu(Change change) {
    const int before = openMenu();
    change(state_);
    if (openMenu() != before) emit openMenuChanged();
}

void LumoStudioMenuBar::pressTitle(int index) {
    moveOpenMenu([index](LumoMenuBarState& state) { state.press(index); });
}

void LumoStudioMenuBar::hoverTitle(int index) {
    moveOpenMenu([index](LumoMenuBarState& state) { state.hover(index); });
}

void LumoStudioMenuBar::menuClosed(int index) {
    moveOpenMenu([index](LumoMenuBarState& state) { state.closed(index); });
}

void LumoStudioMenuBar::stepMenu(int delta) {
    moveOpenMenu([delta](LumoMenuBarState& state) { state.step(delta); });
}

void LumoStudioMenuBar::openByMnemonic(int index) {
    moveOpenMenu([index](LumoMenuBarState& state) { state.mnemonic(index); });
}

// Shortcuts work while their menu is closed, as a menu bar's do: every item with a key, in the
// menus and in their submenus as first listed.
void LumoStudioMenuBar::collectShortcuts(const std::vector<VexaMenuElement>& elements,
                                         const QString& path) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const VexaMenuElement& element = elements[i];
        if (element.kind == VexaMenuElement::Kind::submenu && element.items) {
            collectShortcuts(element.items(), joined(path, i));
        } else if (element.kind == VexaMenuElement::Kind::item && !element.keyEquivalent.empty()) {
            // Stores the item's path rather than the item, so its state and action are looked up
            // when the shortcut fires.
            shortcuts_.append(
                {QString::fromStdString(vexaShortcutText(element.keyEquivalent, element.modifiers)),
                 joined(path, i)});
        }
    }
}

bool LumoStudioMenuBar::textInputFocused() const {
    return isTextInputFocused_ ? isTextInputFocused_()
                               : VexaMainMenuBuilder::focusedObjectTakesText();
}

// Works in turn with elementAt: a submenu's list needs its element, which needs the parent's list.
// Each round shortens the path by one, so {0, 2, 1} goes back to {0, 2} and then {0}, a top-level
// menu read straight from menus_. Null means that the path leads to no list.
const std::vector<VexaMenuElement>* LumoStudioMenuBar::elementsAt(const std::vector<int>& path) {
    if (path.empty() || static_cast<std::size_t>(path.front()) >= menus_.size()) return nullptr;
    if (path.size() == 1) return &menus_[static_cast<std::size_t>(path.front())].elements;
    if (auto opened = opened_.find(path); opened != opened_.end()) return &opened->second;
    const VexaMenuElement* submenu = elementAt(path);
    if (submenu == nullptr || submenu->kind != VexaMenuElement::Kind::submenu || !submenu->items)
        return nullptr;
    // Storing the list gives the returned pointer something to point into after this call; it
    // holds until entries() erases that list.
    return &(opened_[path] = submenu->items());
}

const VexaMenuElement* LumoStudioMenuBar::elementAt(const std::vector<int>& path) {
    // A single index names a whole menu, which is not an element of any list.
    if (path.size() < 2) return nullptr;
    const std::vector<int> parent(path.begin(), path.end() - 1);
    const std::vector<VexaMenuElement>* elements = elementsAt(parent);
    const auto index = static_cast<std::size_t>(path.back());
    return elements != nullptr && index < elements->size() ? &(*elements)[index] : nullptr;
}

QList<LumoMenuEntry> LumoStudioMenuBar::entries(const QString& pathText) {
    const auto path = parsePath(pathText);
    if (!path) return {};
    refreshTitles();
    // A submenu lists its entries anew at every opening; so do the submenus under it.
    if (path->size() > 1) {
        // Keys sort by their indexes in turn, so a path and everything under it stand together.
        // Opening {0, 2} erases {0, 2} and {0, 2, 1} and stops at {0, 3}. The size check keeps
        // std::equal from reading past a shorter key.
        const auto from = opened_.lower_bound(*path);
        auto to = from;
        while (to != opened_.end() && to->first.size() >= path->size() &&
               std::equal(path->begin(), path->end(), to->first.begin()))
            ++to;
        opened_.erase(from, to);
    }
    const std::vector<VexaMenuElement>* elements = elementsAt(*path);
    if (elements == nullptr) return {};
    // Read once, so that all entries of this listing are judged by the same focus.
    const bool focused = textInputFocused();
    QList<LumoMenuEntry> result;
    for (std::size_t i = 0; i < elements->size(); ++i) {
        const VexaMenuElement& element = (*elements)[i];
        LumoMenuEntry entry;
        entry.path = joined(pathText, i);
        switch (element.kind) {
            case VexaMenuElement::Kind::divider:
                entry.kind = QStringLiteral("divider");
                entry.hidden = element.isHidden && element.isHidden();
                break;
            case VexaMenuElement::Kind::submenu:
                entry.kind = QStringLiteral("submenu");
                entry.title = element.title ? QString::fromStdString(element.title()) : QString();
                break;
            case VexaMenuElement::Kind::item: {
                const VexaMenuItemState state = vexaMenuItemState(element, focused);
                entry.kind = QStringLiteral("item");
                entry.title = QString::fromStdString(state.title);
                entry.enabled = state.enabled;
                entry.hidden = state.hidden;
                entry.shortcut = QString::fromStdString(
                    vexaShortcutText(element.keyEquivalent, element.modifiers));
                break;
            }
        }
        // Hidden entries are added too, only flagged, so each entry's place in the result matches
        // the index in its path.
        result.append(entry);
    }
    return result;
}

void LumoStudioMenuBar::trigger(const QString& pathText) {
    const auto path = parsePath(pathText);
    if (!path) return;
    const VexaMenuElement* element = elementAt(*path);
    if (element == nullptr || element->kind != VexaMenuElement::Kind::item) return;
    // A shortcut can fire long after the menu was last opened: check the item as the menu would
    // show it now.
    const VexaMenuElement item = *element;
    if (!vexaMenuItemState(item, textInputFocused()).enabled) return;
    // Runs from the copy, so the function stays alive even if the action leads to entries()
    // erasing the list that element points into.
    if (item.action) item.action();
}
