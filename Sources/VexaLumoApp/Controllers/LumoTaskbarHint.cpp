/*
 * Sets or clears the skip-taskbar state of an X11 window in one of two ways, depending on whether
 * the window is visible. A visible window's state is changed by a message to the window manager;
 * otherwise the property is rewritten directly, keeping the other states in it.
 */
#include "LumoTaskbarHint.hpp"

#include <QGuiApplication>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

void lumoSetSkipTaskbar(QWindow& window, bool skip) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return;
    Display* display = x11->display();
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const auto id = static_cast<::Window>(window.winId());

    // Once a window is mapped its state belongs to the window manager, which listens for such
    // requests on the root window.
    if (window.isVisible()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long>(skipTaskbar);
        event.xclient.data.l[3] = 1;  // a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
        return;
    }

    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Xlib hands back format 32 data as an array of longs whatever their size, so it can be read
    // as Atoms.
    if (XGetWindowProperty(display, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        const auto* existing = reinterpret_cast<const Atom*>(data);
        atoms.assign(existing, existing + count);
    }
    if (data != nullptr) XFree(data);
    // Removed in both cases, so that setting the hint twice leaves a single entry.
    atoms.erase(std::remove(atoms.begin(), atoms.end(), skipTaskbar), atoms.end());
    if (skip) atoms.push_back(skipTaskbar);
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
    // Xlib buffers requests; without the flush this one could wait until later traffic.
    XFlush(display);
}
