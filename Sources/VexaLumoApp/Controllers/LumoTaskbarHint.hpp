// Keeps a window out of the taskbar (the hidden Dock icon of the settings) through the X11
// window-manager hint _NET_WM_STATE_SKIP_TASKBAR. Window managers that honour it drop the
// entry; elsewhere (Wayland, offscreen) nothing happens.
#pragma once

class QWindow;

// Before the first show the hint is merged into the window's state property, which Qt keeps
// when it maps the window; on a shown window the window manager is asked to change it.
void lumoSetSkipTaskbar(QWindow& window, bool skip);
