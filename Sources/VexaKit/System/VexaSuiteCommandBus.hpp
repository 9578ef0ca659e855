// Delivers one suite command from this app to a sibling (through the sibling's command-line
// tool, a one-slot command file announced by a notification, or a launch) and receives the
// commands and data-changed notices addressed to this app. Used by the app shell, the built-in
// suite tools and the kit's quick actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/System/VexaSuiteCommandEnvelope.hpp"
#include "VexaKit/System/VexaSuiteCommandKind.hpp"
#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaTaskGroup.hpp"

class VexaSuiteCommandBus {
public:
    // How recent a command must be for the listener to hand it on.
    static constexpr double kListenerMaxAgeSeconds = 25;
    // The listener's one pick-up of a command written before it listened.
    static constexpr std::chrono::milliseconds kStartupPickUpDelay{350};
    static constexpr double kSendTimeoutSeconds = 45;

    // The process's bus over the default folder, made on first use and never released.
    static VexaSuiteCommandBus& shared();

    // The queue folder is baseDirectory + "Commands", by default
    // $XDG_DATA_HOME/Trelvin/SuiteTelemetry/Commands. `locations` (absent: read anew at each
    // use) is where the running and installed checks and launches look. Creates nothing on disk.
    explicit VexaSuiteCommandBus(std::optional<std::filesystem::path> baseDirectory = std::nullopt,
                                 std::optional<VexaSuiteAppLocations> locations = std::nullopt);

    const std::filesystem::path& commandsDirectory() const;

    // "com.trelvin.suite.command." + app id.
    static std::string notificationName(VexaSuiteApp app);

    // Writes the command into its target's slot (app id + "-cmd.json"), replacing any waiting
    // one, atomically, in a folder only the user can enter. False when that failed.
    bool enqueue(const VexaSuiteCommandEnvelope& envelope) const;

    // Headless kinds: the tool first, else the file and a notification to the running target;
    // never a launch. Window kinds: the file and a notification to the running target, else the
    // file and a launch when allowed; only an open-UI kind comes to the front. Blocks while a
    // tool runs, so callers keep it off the main thread; everything runs on the caller's thread,
    // which never waits for the main thread. A stop request ends a running tool as the time-out
    // would. Never throws.
    VexaSuiteCommandResult execute(VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
                                   std::optional<std::int32_t> targetPID,
                                   std::optional<std::string> targetName,
                                   std::optional<std::string> payload, bool launchIfNeeded,
                                   bool bringToFront,
                                   const std::vector<std::string>& extraCLISearchDirectories = {},
                                   double timeoutSeconds = kSendTimeoutSeconds,
                                   std::stop_token stop = {}) const;

    // Fire and forget, on the caller's thread. A headless kind with a tool runs it on a thread
    // of this bus with a 45-second time-out and returns true at once; destroying the bus stops
    // that tool and waits for the thread. True when the command was handed on.
    bool send(VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
              std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
              std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) const;

    // The app's waiting command when it is addressed to the app and stamped within maxAgeSeconds
    // of now (either side); the file stays.
    std::optional<VexaSuiteCommandEnvelope> peekPendingCommand(VexaSuiteApp app, VexaLiveTime now,
                                                               double maxAgeSeconds) const;
    // The same, but the slot is emptied whatever the command holds. The file is taken by renaming
    // it first, so a command written meanwhile waits for the next take.
    std::optional<VexaSuiteCommandEnvelope> consumePendingCommand(VexaSuiteApp app,
                                                                  VexaLiveTime now,
                                                                  double maxAgeSeconds) const;

    // On each command notification for `app`, and once 0.35 s after this call (unless the bus is
    // destroyed first), takes the waiting command and hands it to `handler` on the main queue
    // when it is addressed to `app` and at most 25 s from now. Remove the token from the default
    // distributed notification center to stop. Throws VexaDistributedNotificationError when there
    // is no session bus.
    VexaDistributedNotificationCenter::ObserverToken startListening(
        VexaSuiteApp app, std::function<void(const VexaSuiteCommandEnvelope&)> handler) const;

    // Calls `handler` on the main queue on each data-changed notice for `app`. Throws
    // VexaDistributedNotificationError when there is no session bus.
    static VexaDistributedNotificationCenter::ObserverToken observeDataChanged(
        VexaSuiteApp app, std::function<void()> handler);

private:
    struct State;

    VexaSuiteAppLocations currentLocations() const;
    VexaSuiteCommandEnvelope makeEnvelope(VexaSuiteCommandKind kind, VexaSuiteApp from,
                                          VexaSuiteApp to, std::optional<std::int32_t> targetPID,
                                          std::optional<std::string> targetName,
                                          std::optional<std::string> payload) const;
    // Step "window kind" of execute and send; returns the dispatched or unavailable result.
    VexaSuiteCommandResult deliverWindowCommand(const VexaSuiteCommandEnvelope& envelope,
                                                bool launchIfNeeded, bool bringToFront) const;

    // Shared with the listener's callbacks, which hold it weakly: a bus that is gone takes
    // nothing.
    std::shared_ptr<const State> state_;
    // The background tool runs and the listener's first pick-up; declared last, so they are
    // stopped and joined before anything else of the bus goes.
    std::shared_ptr<VexaTaskGroup> tasks_ = std::make_shared<VexaTaskGroup>();
};
