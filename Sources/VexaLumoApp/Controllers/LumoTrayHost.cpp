#include "LumoTrayHost.hpp"

#include <fmt/format.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <string>
// Last: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// Qt takes the D-Bus protocol only when the watcher says a host (the panel's view of the items)
// is registered, which may come a moment after the watcher itself.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(kLumoStatusNotifierWatcher).value())
        return false;
    QDBusInterface watcher(kLumoStatusNotifierWatcher, kLumoStatusNotifierWatcherPath,
                           kLumoStatusNotifierWatcher, bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool xembedTrayManagerRunning() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return false;
    Display* display = x11->display();
    const std::string selection = fmt::format("_NET_SYSTEM_TRAY_S{}", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

}  // namespace

bool lumoTrayHostRunning() { return statusNotifierHostRegistered() || xembedTrayManagerRunning(); }
