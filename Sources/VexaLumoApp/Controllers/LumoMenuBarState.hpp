// Which menu of the studio window's menu bar is open, as presses, the pointer, keys and the
// menus' own closing move it; the open menu's title is the one drawn highlighted. Plain rules,
// no Qt: LumoStudioMenuBar feeds them and publishes the open menu.
#pragma once

#include <optional>

class LumoMenuBarState {
public:
    explicit LumoMenuBarState(int count) : count_(count) {}

    std::optional<int> open() const { return open_; }

    // A press on a title: opens its menu, or closes it when it is the one open.
    void press(int index);
    // The pointer on a title: while another menu is open, this title's opens instead.
    void hover(int index);
    // The menu at `index` closed by itself (Escape, a pick, a press elsewhere).
    void closed(int index);
    // Left (-1) or right (+1) from an open menu: its neighbour, round the ends.
    void step(int delta);
    // A mnemonic's key: the menu it belongs to opens.
    void mnemonic(int index);

private:
    bool valid(int index) const { return index >= 0 && index < count_; }

    int count_;
    std::optional<int> open_;
};
