// System-wide notifications by name between the suite's processes (command, data-changed,
// telemetry and hover notices), carried as one D-Bus session-bus signal. The command bus, the
// command-line bridge and the telemetry bus post and observe through the default center.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

// Observing needs a session bus; without one this is what observers are told.
class VexaDistributedNotificationError : public VexaLocalizedError {
public:
    // `detail` says why the bus cannot be used; it is English and reaches only logs.
    explicit VexaDistributedNotificationError(std::string detail);

    const std::string& detail() const { return detail_; }

    using VexaLocalizedError::localizedDescription;
    std::string localizedDescription(VexaLanguage language) const override;

private:
    std::string detail_;
};

// Each notice is the signal Posted(s name, s object) on interface
// com.trelvin.DistributedNotifications at path /com/trelvin/DistributedNotifications, sent to
// every process on the session bus, this one included. An empty object text stands for "no
// object", so an object is never the empty text.
class VexaDistributedNotificationCenter {
public:
    using ObserverToken = std::uint64_t;
    // Receives the notice's object, absent when it carried none.
    using Handler = std::function<void(const std::optional<std::string>& object)>;

    static constexpr std::string_view kInterface = "com.trelvin.DistributedNotifications";
    static constexpr std::string_view kObjectPath = "/com/trelvin/DistributedNotifications";
    static constexpr std::string_view kSignalName = "Posted";

    // The process's center, created on first use.
    static VexaDistributedNotificationCenter& defaultCenter();

    ~VexaDistributedNotificationCenter();
    VexaDistributedNotificationCenter(const VexaDistributedNotificationCenter&) = delete;
    VexaDistributedNotificationCenter& operator=(const VexaDistributedNotificationCenter&) = delete;

    // Sends the notice at once and flushes it to the bus, so a process that exits right after
    // still delivers it. Without a session bus (or with a name or object that is not UTF-8) it
    // does nothing.
    void post(std::string_view name, std::optional<std::string_view> object = std::nullopt);

    // Calls `handler` through the main queue for every notice named `name` from any process,
    // until the token is removed. Throws VexaDistributedNotificationError when there is no
    // session bus to listen on.
    ObserverToken addObserver(std::string name, Handler handler);
    // After it returns the handler is not called again, not even for notices already queued.
    void removeObserver(ObserverToken token);

private:
    VexaDistributedNotificationCenter();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
