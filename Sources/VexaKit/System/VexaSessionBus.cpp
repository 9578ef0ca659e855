/*
 * Decides whether a session bus can be reached without starting one, then hands out GIO's shared
 * connection to it. The configuration check comes before GIO is loaded, and each failure handled
 * on the way ends in a null handle with an optional reason text; on success that text is left
 * untouched.
 */
#include "VexaKit/System/VexaSessionBus.hpp"

#include <cstdlib>
#include <filesystem>

#include "VexaKit/Localization/VexaPlainError.hpp"

namespace vexa_session_bus {

bool isConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder counts, so a relative one is never looked up from the
    // working folder.
    if (runtime == nullptr || runtime[0] != '/') return false;
    std::error_code error;
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

VexaGObject<GDBusConnection> connection(std::string* failure) {
    if (!isConfigured()) {
        if (failure) *failure = "no session bus address is set";
        return nullptr;
    }
    const VexaGLibLibrary* glib = nullptr;
    try {
        glib = &VexaGLibLibrary::shared();
    } catch (const VexaPlainError& error) {
        if (failure) *failure = error.what();
        return nullptr;
    }
    VexaGErrorSlot error;
    VexaGObject<GDBusConnection> bus(glib->bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) {
        if (failure) *failure = error ? error.get()->message : "the session bus cannot be reached";
        return nullptr;
    }
    // The shared connection would otherwise end this process when the bus goes away.
    glib->dbus_connection_set_exit_on_close(bus.get(), FALSE);
    return bus;
}

}  // namespace vexa_session_bus
