// The D-Bus session bus connection shared by the kit's desktop services (distributed
// notifications, app activation). Include from source files only: it brings in GIO.
#pragma once

#include <gio/gio.h>

#include <string>

#include "VexaKit/Utilities/VexaGLibHandles.hpp"

namespace vexa_session_bus {

// A session bus address is known ($DBUS_SESSION_BUS_ADDRESS, or the socket
// $XDG_RUNTIME_DIR/bus), so connecting never makes GIO start a bus daemon of its own. Read anew
// at every call.
bool isConfigured();

// A reference to the process's shared session-bus connection, which does not end the process
// when the bus goes away; null when no bus is configured or it cannot be reached, with the
// reason in `failure` when one is asked for. GIO is loaded only for a configured bus, and a GIO
// that cannot be loaded counts as a bus that cannot be reached.
VexaGObject<GDBusConnection> connection(std::string* failure = nullptr);

}  // namespace vexa_session_bus
