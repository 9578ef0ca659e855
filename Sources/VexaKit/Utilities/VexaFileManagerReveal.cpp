#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Utilities/VexaGLibHandles.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"
#include "VexaKit/Utilities/VexaTaskGroup.hpp"

namespace vexa_file_manager {

namespace {

namespace fs = std::filesystem;

fs::path absoluteOrSame(const fs::path& path) {
    std::error_code error;
    auto absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// Known without GIO falling back to launching a bus of its own.
bool sessionBusIsConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return false;
    std::error_code error;
    return fs::is_socket(fs::path(runtime) / "bus", error);
}

// A connection of its own, opened from the current environment and closed afterwards, so a
// rarely used action keeps no bus connection alive.
bool showItemOverDBus(const fs::path& item) {
    if (!sessionBusIsConfigured()) return false;
    const VexaGLibLibrary* const glib = VexaGLibLibrary::sharedIfLoadable();
    if (glib == nullptr) return false;
    VexaGErrorSlot error;
    const VexaGString address(
        glib->dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!address) return false;
    const VexaGObject<GDBusConnection> bus(glib->dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    if (!bus) return false;
    const std::string uri = fileURI(item);
    const char* const uris[] = {uri.c_str(), nullptr};
    const VexaGVariant reply(glib->dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", glib->variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, error.out()));
    glib->dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return reply != nullptr;
}

// xdg-open started detached: it may stay until the window it opened closes, which counts as
// shown. False when it is missing, cannot start or fails within the wait.
bool openFolder(const fs::path& folder) {
    return vexa_url_opener::openTargetAwaitingVerdict(absoluteOrSame(folder).string());
}

struct InstalledReporter {
    std::mutex lock;
    FailureReporter reporter;
};

InstalledReporter& installedReporter() {
    static InstalledReporter installed;
    return installed;
}

// Called under the lock, so whoever removes the reporter knows no call of it is still running.
void reportFailure(const fs::path& shown) {
    InstalledReporter& installed = installedReporter();
    const std::lock_guard guard(installed.lock);
    if (installed.reporter) installed.reporter(shown);
}

// The reveals still asking the file manager; joined when the process ends, which waits at most
// for one call's time-out and the opener's verdict.
VexaTaskGroup& pendingReveals() {
    static VexaTaskGroup group;
    return group;
}

}  // namespace

std::string fileURI(const fs::path& path) {
    std::string uri = "file://";
    uri += vexaPercentEncoded(absoluteOrSame(path).string(), "-._~/");
    return uri;
}

void installFailureReporter(FailureReporter reporter) {
    InstalledReporter& installed = installedReporter();
    const std::lock_guard guard(installed.lock);
    installed.reporter = std::move(reporter);
}

void reveal(const std::optional<fs::path>& item, const fs::path& folder) {
    // The file manager may take seconds to answer; the caller is usually the interface thread.
    const bool started = pendingReveals().start([item, folder](std::stop_token) {
        if (item && showItemOverDBus(*item)) return;
        if (!openFolder(folder)) reportFailure(item.value_or(folder));
    });
    if (!started) reportFailure(item.value_or(folder));
}

bool revealExisting(const fs::path& path) {
    std::error_code error;
    // A dangling link counts as nothing there, as for any missing file.
    if (path.empty() || !fs::exists(path, error)) return false;
    reveal(path, path.parent_path());
    return true;
}

}  // namespace vexa_file_manager
