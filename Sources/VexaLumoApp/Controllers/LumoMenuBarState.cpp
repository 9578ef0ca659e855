#include "LumoMenuBarState.hpp"

void LumoMenuBarState::press(int index) {
    if (!valid(index)) return;
    if (open_ == index)
        open_.reset();
    else
        open_ = index;
}

void LumoMenuBarState::hover(int index) {
    if (open_ && valid(index)) open_ = index;
}

void LumoMenuBarState::closed(int index) {
    // A menu that closes because another one opened leaves that one open.
    if (open_ == index) open_.reset();
}

void LumoMenuBarState::step(int delta) {
    if (!open_ || count_ == 0) return;
    open_ = ((*open_ + delta) % count_ + count_) % count_;
}

void LumoMenuBarState::mnemonic(int index) {
    if (valid(index)) open_ = index;
}
