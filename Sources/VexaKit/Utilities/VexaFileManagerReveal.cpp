#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "VexaKit/Utilities/VexaGLibHandles.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"

extern char** environ;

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
    VexaGErrorSlot error;
    const VexaGString address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!address) return false;
    const VexaGObject<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    if (!bus) return false;
    const std::string uri = fileURI(item);
    const char* const uris[] = {uri.c_str(), nullptr};
    const VexaGVariant reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, error.out()));
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return reply != nullptr;
}

// Starts `arguments[0]` from PATH with /dev/null as its standard streams, no other inherited
// descriptor and default signal handling, and reaps it.
void runAndReap(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The process ignores SIGPIPE and threads may block signals; the child starts clean.
    sigset_t defaults;
    sigset_t emptyMask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string fileURI(const fs::path& path) {
    std::string uri = "file://";
    uri += vexaPercentEncoded(absoluteOrSame(path).string(), "-._~/");
    return uri;
}

void reveal(const std::optional<fs::path>& item, const fs::path& folder) {
    // The file manager may take seconds to answer, and xdg-open may stay until the window
    // closes; the caller is usually the interface thread.
    try {
        std::thread([item, folder] {
            if (item && showItemOverDBus(*item)) return;
            runAndReap({"xdg-open", absoluteOrSame(folder).string()});
        }).detach();
    } catch (const std::system_error&) {
        // No thread available: showing the log is a convenience, so it is skipped.
    }
}

}  // namespace vexa_file_manager
