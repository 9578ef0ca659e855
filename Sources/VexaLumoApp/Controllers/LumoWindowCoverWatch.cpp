/*
 * Asks the X server for visibility events on one window and turns each into a yes or no for a
 * callback. start() does the asking and installs the watch as an application-wide native event
 * filter; the filter then picks its own window's events out of everything the application
 * receives, and the destructor takes it out again.
 */
#include "LumoWindowCoverWatch.hpp"

#include <X11/Xlib.h>
#include <xcb/xproto.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

LumoWindowCoverWatch::LumoWindowCoverWatch(unsigned long windowId,
                                           std::function<void(bool)> onChange)
    : windowId_(windowId), onChange_(std::move(onChange)) {}

LumoWindowCoverWatch::~LumoWindowCoverWatch() {
    // The application object may already be gone when the watch is destroyed, and then there is no
    // filter list to leave.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

std::unique_ptr<LumoWindowCoverWatch> LumoWindowCoverWatch::start(
    QWindow& window, std::function<void(bool)> onChange) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return nullptr;
    Display* display = x11->display();
    const auto id = static_cast<::Window>(window.winId());
    XWindowAttributes attributes{};
    // Zero is Xlib's failure status: without the current mask there is nothing to add to, so no
    // watch is made.
    if (XGetWindowAttributes(display, id, &attributes) == 0) return nullptr;
    // The app's own connection, so the mask is Qt's: added to, never replaced.
    XSelectInput(display, id, attributes.your_event_mask | VisibilityChangeMask);
    // Xlib only buffers the request; the flush sends it now instead of with some later call.
    XFlush(display);
    std::unique_ptr<LumoWindowCoverWatch> watch(new LumoWindowCoverWatch(id, std::move(onChange)));
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

bool LumoWindowCoverWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent, so 0x8f and 0x0f both compare as type 15,
    // VisibilityNotify.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != windowId_) return false;
    // A partly covered window reports false, just like an uncovered one.
    onChange_(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return false;  // Qt has no use for it, but other filters may
}
