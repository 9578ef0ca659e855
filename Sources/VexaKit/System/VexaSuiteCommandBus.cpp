/*
 * Passes commands between sibling apps through one file slot per target in a private folder, with
 * the target's command-line tool or a launch as the other routes. Sending starts in execute or
 * send, which check the process id, build an envelope and split by kind; window kinds share
 * deliverWindowCommand. On the receiving side the listener and consumePendingCommand both empty
 * the slot through consumeFrom, while peekPendingCommand only looks. The slot must be written
 * before the notification is posted or the app is started, because the receiver answers either one
 * by reading the folder.
 */
#include "VexaKit/System/VexaSuiteCommandBus.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace fs = std::filesystem;

// Const once the bus has built it, so the listener's callbacks can read it without a lock.
struct VexaSuiteCommandBus::State {
    fs::path commandsDirectory;
    std::optional<VexaSuiteAppLocations> locations;
};

namespace {

// A command file is a small JSON object; anything larger is not one.
constexpr std::size_t kLargestCommandFile = 1 << 20;

// Sender and receiver both take the name from here, so a change moves both ends at once but no
// longer matches apps built with the old name.
std::string slotName(VexaSuiteApp app) { return appID(app) + "-cmd.json"; }

std::string text(std::string_view en, std::string_view tr) {
    return vexaText(en, tr, VexaLanguage::current());
}

// The queue folder is the user's own: a real folder (not a link), owned by this user, which only
// the user can enter. A looser folder of the user's is tightened; any other is not used.
bool ensurePrivateFolder(const fs::path& folder) {
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder fails the directory test below instead
    // of passing as its target.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // The mask also covers the set-id and sticky bits: 0755 and 01700 are both reset to 0700, and
    // a folder already at 0700 needs no call.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

// A command slot may be placed by anyone who can write the folder: this user's files only, and
// never through a link.
std::optional<std::string> readCommandFile(const fs::path& path) {
    return vexa_files::readSmallRegularFile(path, kLargestCommandFile,
                                            {.followLinks = false, .ownedByCurrentUser = true});
}

// Decoded, addressed to `app` and stamped within maxAgeSeconds of now (a NaN fails).
std::optional<VexaSuiteCommandEnvelope> acceptedCommand(const std::string& contents,
                                                        VexaSuiteApp app, VexaLiveTime now,
                                                        double maxAgeSeconds) {
    VexaSuiteCommandEnvelope envelope;
    // The parser and from_json both report bad input by throwing, so broken JSON, a missing key
    // and an unknown kind all end as "no command".
    try {
        envelope = vexa_json::parse(contents).get<VexaSuiteCommandEnvelope>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The slot's name is not proof of the target: a file put into another app's slot is dropped
    // here.
    if (envelope.targetApp != app) return std::nullopt;
    const VexaLiveTime stamped = envelope.timestamp;
    // The test is a negated <= because a plain > would let a NaN through. With a limit of 25, a
    // stamp 25 s old or 10 s ahead passes and one 26 s old does not.
    if (!(std::fabs((stamped - now).count()) <= maxAgeSeconds)) return std::nullopt;
    return envelope;
}

// Checks the folder, renames the slot, reads the renamed file, deletes it and only then judges the
// contents, so a stale or malformed command is gone after one take. When two takers race, the
// rename succeeds for one and the other finds no slot.
std::optional<VexaSuiteCommandEnvelope> consumeFrom(const fs::path& commandsDirectory,
                                                    VexaSuiteApp app, VexaLiveTime now,
                                                    double maxAgeSeconds) {
    if (!ensurePrivateFolder(commandsDirectory)) return std::nullopt;
    // Renamed before it is read: a command written after the rename lands in the emptied slot
    // and waits for the next take instead of being removed unread.
    const fs::path slot = commandsDirectory / slotName(app);
    // The UUID keeps two takes from sharing a name, and staying in the same folder keeps the
    // rename within one file system, where it is atomic.
    const fs::path taken =
        commandsDirectory / ("." + slotName(app) + ".taken-" + vexa_json::makeUUID());
    // An empty slot ends here too; it is the ordinary case, not an error.
    if (::rename(slot.c_str(), taken.c_str()) != 0) return std::nullopt;
    // The outcome is looked at only after the unlink, so a file that was refused is removed as
    // well. For a link, unlink removes the link and not what it points to.
    const auto contents = readCommandFile(taken);
    ::unlink(taken.c_str());
    if (!contents) return std::nullopt;
    return acceptedCommand(*contents, app, now, maxAgeSeconds);
}

// The single answer for each way deliverWindowCommand can fail, a failed slot write or start
// included, so the text does not tell those causes apart.
VexaSuiteCommandResult unavailableWindowResult(VexaSuiteApp target) {
    const std::string app(id(target));
    return {false,
            1,
            {},
            app + " is not installed or unavailable.",
            VexaSuiteCommandTransport::unavailable(),
            text(app + " is not installed.", app + " kurulu değil.")};
}

// Success here means handed on, not carried out: no reply from the target is awaited. The
// transport records which route was taken.
VexaSuiteCommandResult dispatchedResult(const VexaSuiteCommandEnvelope& envelope,
                                        VexaSuiteCommandTransport transport) {
    const std::string app(id(envelope.targetApp));
    return {true,
            0,
            {},
            {},
            std::move(transport),
            text("Dispatched " + std::string(toRaw(envelope.kind)) + " to " + app + ".",
                 app + " uygulamasına iletildi.")};
}

}  // namespace

// A function-local static is initialised once even when several threads make the first call
// together.
VexaSuiteCommandBus& VexaSuiteCommandBus::shared() {
    static VexaSuiteCommandBus bus;
    return bus;
}

// "Commands" is appended to a given base as well: a base of /tmp/a queues in /tmp/a/Commands, so
// callers pass the parent folder.
VexaSuiteCommandBus::VexaSuiteCommandBus(std::optional<fs::path> baseDirectory,
                                         std::optional<VexaSuiteAppLocations> locations)
    : state_(std::make_shared<const State>(State{
          (baseDirectory ? *baseDirectory : vexa_paths::dataHome() / "Trelvin" / "SuiteTelemetry") /
              "Commands",
          std::move(locations)})) {}

const fs::path& VexaSuiteCommandBus::commandsDirectory() const { return state_->commandsDirectory; }

std::string VexaSuiteCommandBus::notificationName(VexaSuiteApp app) {
    return "com.trelvin.suite.command." + appID(app);
}

// Callers fetch the locations once per delivery and pass them along, so the running check, the
// installed check and the launch look in the same places.
VexaSuiteAppLocations VexaSuiteCommandBus::currentLocations() const {
    return state_->locations ? *state_->locations : VexaSuiteAppLocations::current();
}

bool VexaSuiteCommandBus::enqueue(const VexaSuiteCommandEnvelope& envelope) const {
    try {
        vexa_files::createFolders(state_->commandsDirectory, fs::perms(0700));
        // Checked after creation because the folder may have existed before, with looser
        // permissions or as a link.
        if (!ensurePrivateFolder(state_->commandsDirectory)) return false;
        // Encoded before the slot is touched, so a command that cannot be encoded leaves the
        // waiting one in place.
        const std::string bytes = vexa_json::dumpCompact(Json(envelope));
        vexa_files::atomicWriteFile(state_->commandsDirectory / slotName(envelope.targetApp),
                                    bytes);
        return true;
    } catch (const VexaFileError&) {
        return false;
    } catch (const VexaEncodingError&) {
        return false;
    }
}

// The age limit counts from this stamp, not from the file write: a launched app whose first
// pick-up comes more than 25 s later refuses the command.
VexaSuiteCommandEnvelope VexaSuiteCommandBus::makeEnvelope(
    VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
    std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
    std::optional<std::string> payload) const {
    return {vexa_json::makeUUID(), vexa_json::nowSeconds(), from, to, kind, targetPID,
            std::move(targetName), std::move(payload)};
}

// Seeing the target running settles the route: if the slot write then fails, the launch route is
// not tried.
VexaSuiteCommandResult VexaSuiteCommandBus::deliverWindowCommand(
    const VexaSuiteCommandEnvelope& envelope, bool launchIfNeeded, bool bringToFront) const {
    const VexaSuiteApp target = envelope.targetApp;
    const bool activate =
        bringToFront && executionStyle(envelope.kind) == VexaSuiteCommandExecutionStyle::openUI;
    const auto locations = currentLocations();
    if (isRunning(target, locations)) {
        if (!enqueue(envelope)) return unavailableWindowResult(target);
        // Posted only after the write, since a listener reads the slot as soon as it hears this
        // and could otherwise find it empty.
        VexaDistributedNotificationCenter::defaultCenter().post(notificationName(target));
        // The result is ignored because the command is already delivered; this call only asks for
        // the app to come forward.
        if (activate) launch(target, locations);
        return dispatchedResult(envelope, VexaSuiteCommandTransport::liveDaemonSilentIPC());
    }
    // Tested before the write, so no command is queued for an app that may not or cannot be
    // started.
    if (!launchIfNeeded || !isInstalled(target, locations)) return unavailableWindowResult(target);
    // Written before the launch so that the new process finds it at its start-up pick-up. No
    // notification is posted on this route, as the target was not running to hear one.
    if (!enqueue(envelope)) return unavailableWindowResult(target);
    if (!installedURL(target, locations)) return unavailableWindowResult(target);
    // Starting an app here reports whether its program ran, so a start that failed is not
    // reported as dispatched. A started app comes up in front as the window manager decides.
    if (!launch(target, locations)) return unavailableWindowResult(target);
    return dispatchedResult(envelope, VexaSuiteCommandTransport::guiLaunch());
}

// Works down the routes and returns at the first verdict. The second field of its own refusals is
// 2 for a bad process id, 127 for no tool and no running target, and 1 for a failed write; a
// tool's result is returned as it came.
VexaSuiteCommandResult VexaSuiteCommandBus::execute(
    VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
    std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
    std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront,
    const std::vector<std::string>& extraCLISearchDirectories, double timeoutSeconds,
    std::stop_token stop) const {
    // No id at all passes, and 2 is the lowest accepted. To kill(), 0 and negative values address
    // process groups, and 1 is the init process.
    if (targetPID && *targetPID <= 1) {
        return {false,
                2,
                {},
                "Invalid target PID.",
                VexaSuiteCommandTransport::unavailable(),
                text("Invalid target process ID.", "Geçersiz hedef süreç kimliği.")};
    }
    // targetName and payload are moved from here, so later code must read them from the envelope.
    const auto envelope =
        makeEnvelope(kind, from, to, targetPID, std::move(targetName), std::move(payload));
    const std::string app(id(to));

    if (!isHeadlessFeature(kind))
        return deliverWindowCommand(envelope, launchIfNeeded, bringToFront);

    // A tool that ran is the answer, success or not; no other way follows it.
    if (auto result = VexaSuiteCLIBridge::runCLI(envelope, extraCLISearchDirectories,
                                                 timeoutSeconds, std::move(stop))) {
        return std::move(*result);
    }
    // Reached only when no tool ran. A headless kind never launches its target, so a file is
    // written only for one that is running to take it.
    if (!isRunning(to, currentLocations())) {
        return {false,
                127,
                {},
                app + " CLI is unavailable and " + app + " is not running.",
                VexaSuiteCommandTransport::unavailable(),
                text(app + " CLI not found and app is not running in background.",
                     app + " CLI bulunamadı ve arka planda çalışmıyor.")};
    }
    // The result names the silent route although it failed, which tells the caller how far the
    // command got.
    if (!enqueue(envelope)) {
        return {false,
                1,
                {},
                "Failed to enqueue silent IPC command.",
                VexaSuiteCommandTransport::liveDaemonSilentIPC(),
                text("Failed to send command to " + app + ".",
                     app + " uygulamasına komut gönderilemedi.")};
    }
    VexaDistributedNotificationCenter::defaultCenter().post(notificationName(to));
    return {true,
            0,
            {},
            {},
            VexaSuiteCommandTransport::liveDaemonSilentIPC(),
            text("Sent " + std::string(toRaw(kind)) + " silently to running " + app + ".",
                 app + " arka plan işlemine sessizce iletildi.")};
}

// Routes like execute but answers with a bool. The tool runs later on another thread, so the
// choice between tool and file has to be made before its outcome is known.
bool VexaSuiteCommandBus::send(VexaSuiteCommandKind kind, VexaSuiteApp from, VexaSuiteApp to,
                               std::optional<std::int32_t> targetPID,
                               std::optional<std::string> targetName,
                               std::optional<std::string> payload, bool launchIfNeeded,
                               bool bringToFront) const {
    if (targetPID && *targetPID <= 1) return false;
    const auto envelope =
        makeEnvelope(kind, from, to, targetPID, std::move(targetName), std::move(payload));
    if (!isHeadlessFeature(kind))
        return deliverWindowCommand(envelope, launchIfNeeded, bringToFront).succeeded;

    // Both must hold before the file route is given up: the kind has a tool invocation and the
    // tool is found.
    if (VexaSuiteCLIBridge::invocation(envelope) && cliExecutableURL(to)) {
        // The envelope is captured by copy because this function returns before the tool ends. The
        // tool's own result is dropped, so the return value says nothing about it.
        return tasks_->start([envelope](std::stop_token stop) {
            VexaSuiteCLIBridge::runCLI(envelope, {}, kSendTimeoutSeconds, stop);
        });
    }
    // The order matters: enqueue has a lasting effect and must not run for a target that is not
    // running.
    if (isRunning(to, currentLocations()) && enqueue(envelope)) {
        VexaDistributedNotificationCenter::defaultCenter().post(notificationName(to));
        return true;
    }
    return false;
}

// Repeated peeks return the same command until it is taken, replaced or too old. The folder check
// can still tighten the folder's permissions.
std::optional<VexaSuiteCommandEnvelope> VexaSuiteCommandBus::peekPendingCommand(
    VexaSuiteApp app, VexaLiveTime now, double maxAgeSeconds) const {
    if (!ensurePrivateFolder(state_->commandsDirectory)) return std::nullopt;
    const auto contents = readCommandFile(state_->commandsDirectory / slotName(app));
    if (!contents) return std::nullopt;
    return acceptedCommand(*contents, app, now, maxAgeSeconds);
}

std::optional<VexaSuiteCommandEnvelope> VexaSuiteCommandBus::consumePendingCommand(
    VexaSuiteApp app, VexaLiveTime now, double maxAgeSeconds) const {
    return consumeFrom(state_->commandsDirectory, app, now, maxAgeSeconds);
}

// Two triggers, the notification and one delayed pick-up, share the same take. Each empties the
// slot by renaming, so one command is not handed out twice. The token covers only the
// notification; the pick-up belongs to the bus's task group.
VexaDistributedNotificationCenter::ObserverToken VexaSuiteCommandBus::startListening(
    VexaSuiteApp app, std::function<void(const VexaSuiteCommandEnvelope&)> handler) const {
    // Runs on the main queue; a bus that is gone by then takes nothing.
    const auto take = [state = std::weak_ptr<const State>(state_), app,
                       handler = std::move(handler)] {
        // Holding the lock's result keeps the state alive through the handler, even if the bus is
        // destroyed meanwhile.
        const auto alive = state.lock();
        if (!alive) return;
        const VexaLiveTime now = std::chrono::system_clock::now();
        if (const auto command =
                consumeFrom(alive->commandsDirectory, app, now, kListenerMaxAgeSeconds)) {
            handler(*command);
        }
    };
    // Registered before the delayed pick-up is started: if this throws, no background task is left
    // behind.
    const auto token = VexaDistributedNotificationCenter::defaultCenter().addObserver(
        notificationName(app), [take](const std::optional<std::string>&) { take(); });
    // Picks up a command written before this app listened, as a launched target's is.
    tasks_->start([take](std::stop_token stop) {
        // A sleep that a stop request can cut short. Nothing notifies the condition and its
        // predicate stays false, so only the 350 ms or a stop ends the wait, and destroying the
        // bus need not sit out the rest.
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock guard(lock);
        wake.wait_for(guard, stop, kStartupPickUpDelay, [] { return false; });
        // Posted rather than called here, so the handler does not run on this background thread.
        if (!stop.stop_requested()) vexa_main_queue::post(take);
    });
    return token;
}

// Static and free of bus state, so destroying a bus does not end the observation; removing the
// token does. The notice's text is dropped, and the handler must find out itself what changed.
VexaDistributedNotificationCenter::ObserverToken VexaSuiteCommandBus::observeDataChanged(
    VexaSuiteApp app, std::function<void()> handler) {
    return VexaDistributedNotificationCenter::defaultCenter().addObserver(
        VexaSuiteCLIBridge::dataChangedNotificationName(app),
        [handler = std::move(handler)](const std::optional<std::string>&) { handler(); });
}
