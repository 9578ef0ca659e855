/*
 * Turns a command envelope into arguments for one tool, finds that tool's executable, runs it and
 * reduces its output to a result with a short summary. runCLI goes through these steps in order
 * and stops with nothing at the first that cannot be done, so an absent result means that no tool
 * was run, whereas a tool that ran and failed gives a result. runRawCLI skips the mapping and
 * joins at the search for the tool. Both end in runExecutable, which pairs the run with a timer
 * thread. Nothing is kept between calls, so a newly installed tool is found by the next one.
 */
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace fs = std::filesystem;
using Kind = VexaSuiteCommandKind;

namespace {

// Far beyond any real wait, and still within the clocks' range.
constexpr double kLongestTimeoutSeconds = 1e9;

bool isExecutableFile(const fs::path& path) {
    // The error code keeps a missing or unreadable path from throwing; it just counts as no match.
    // The regular-file test is needed because folders usually carry the execute bit too and would
    // pass access() alone.
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Trimmed of white space and line breaks; absent when nothing is left.
std::optional<std::string> presentText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto trimmed = vexa_unicode::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Builds the argument list and remembers whether a text taken from the command would be read as
// an option by the tool.
class ArgumentList {
public:
    // Takes words written in this source, so options such as "--json" pass without the leading "-"
    // check that given() makes.
    ArgumentList& fixed(std::initializer_list<std::string_view> arguments) {
        for (const auto argument : arguments) arguments_.emplace_back(argument);
        return *this;
    }
    ArgumentList& given(const std::string& argument) {
        // The flag is only remembered here so that the call chain can go on; invocation() acts on
        // it. It is never reset, so one such text voids the whole list, whatever is added after
        // it.
        if (argument.starts_with('-')) optionLike_ = true;
        arguments_.push_back(argument);
        return *this;
    }

    std::optional<VexaSuiteCLIInvocation> invocation(VexaSuiteApp app) {
        // A leading "-" would change what the tool does; such a command travels as a file.
        if (optionLike_) return std::nullopt;
        // Moves the arguments out, so a list can be turned into an invocation only once.
        return VexaSuiteCLIInvocation{app, std::move(arguments_)};
    }

private:
    std::vector<std::string> arguments_;
    bool optionLike_ = false;
};

// Expects name and payload already trimmed, with blank text passed as absent: the branches test
// only for presence. Nothing is returned when a required value is missing, when a given text
// starts with "-", or when the kind has no branch of its own.
std::optional<VexaSuiteCLIInvocation> commandLine(Kind kind, const std::optional<std::int32_t>& pid,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& payload) {
    // Process 1 is the init process, and 0 or a negative number addresses process groups in
    // kill(), so only 2 and above count as a target. The text made from it is all digits and can
    // never trip the leading "-" check.
    const bool usablePID = pid && *pid >= 2;
    const auto pidText = usablePID ? std::to_string(*pid) : std::string();
    switch (kind) {
        case Kind::ramSmartOffload:
            return ArgumentList()
                .fixed({"offload", "--mode", "gentle", "--json"})
                .invocation(VexaSuiteApp::rodeDOZ);
        case Kind::ramBalancedOffload:
            return ArgumentList()
                .fixed({"offload", "--mode", "balanced", "--json"})
                .invocation(VexaSuiteApp::rodeDOZ);
        case Kind::ramThawAll:
            return ArgumentList()
                .fixed({"thaw", "--all", "--json"})
                .invocation(VexaSuiteApp::rodeDOZ);
        case Kind::ramFreezePID: {
            if (!usablePID) return std::nullopt;
            ArgumentList arguments;
            arguments.fixed({"freeze"}).given(pidText).fixed({"--json"});
            // The name is optional, but it is still checked: process 4321 with the name "-bash"
            // gives no command line at all, not one without "--name".
            if (name) arguments.fixed({"--name"}).given(*name);
            return arguments.invocation(VexaSuiteApp::rodeDOZ);
        }
        case Kind::killAllFrozen:
            return ArgumentList()
                .fixed({"kill-frozen", "--json"})
                .invocation(VexaSuiteApp::vexaKill);
        case Kind::killProcessTree: {
            // The process id wins, then the name, then the payload. With process id 1, name "node"
            // and payload "x", the id is not usable and the target is "node".
            const auto target = usablePID ? std::optional<std::string>(pidText)
                                : name    ? name
                                          : payload;
            if (!target) return std::nullopt;
            return ArgumentList()
                .fixed({"kill-tree"})
                .given(*target)
                .fixed({"--json"})
                .invocation(VexaSuiteApp::vexaKill);
        }
        case Kind::findQuickSearch: {
            // Here the payload comes before the name, the reverse of killProcessTree.
            const auto query = payload ? payload : name;
            if (!query) return std::nullopt;
            return ArgumentList()
                .fixed({"search"})
                .given(*query)
                .fixed({"--limit", "25", "--json"})
                .invocation(VexaSuiteApp::vexaFind);
        }
        case Kind::readSaveURL: {
            // A missing payload is not an error for this kind: the tool is told to take the
            // clipboard instead, and a name given alongside is then left out.
            if (!payload) {
                return ArgumentList()
                    .fixed({"save", "--clipboard", "--json"})
                    .invocation(VexaSuiteApp::vexaRead);
            }
            ArgumentList arguments;
            arguments.fixed({"save"}).given(*payload).fixed({"--json"});
            if (name) arguments.fixed({"--title"}).given(*name);
            return arguments.invocation(VexaSuiteApp::vexaRead);
        }
        // Two kinds share one branch because they differ only in the first word; a kind added to
        // it needs its own word in the choice below.
        case Kind::lumoAskPrompt:
        case Kind::lumoIndexFolder:
            if (!payload) return std::nullopt;
            return ArgumentList()
                .fixed({kind == Kind::lumoAskPrompt ? "ask" : "index"})
                .given(*payload)
                .fixed({"--json"})
                .invocation(VexaSuiteApp::vexaLumo);
        case Kind::serveParkFolder:
            if (!payload) return std::nullopt;
            return ArgumentList().fixed({"park"}).given(*payload).invocation(
                VexaSuiteApp::vexaServe);
        case Kind::serveToggleTLS:
            // Without a payload the word "all" stands in for the single target.
            if (!payload) {
                return ArgumentList().fixed({"secure", "all"}).invocation(VexaSuiteApp::vexaServe);
            }
            return ArgumentList()
                .fixed({"secure"})
                .given(*payload)
                .invocation(VexaSuiteApp::vexaServe);
        case Kind::containerRefresh:
            return ArgumentList()
                .fixed({"status", "--json"})
                .invocation(VexaSuiteApp::vexaContainer);
        case Kind::containerStartAll:
            return ArgumentList()
                .fixed({"start-all", "--json"})
                .invocation(VexaSuiteApp::vexaContainer);
        case Kind::containerStopAll:
            return ArgumentList()
                .fixed({"stop-all", "--json"})
                .invocation(VexaSuiteApp::vexaContainer);
        case Kind::containerPruneDangling:
            return ArgumentList()
                .fixed({"prune", "--json"})
                .invocation(VexaSuiteApp::vexaContainer);
        case Kind::diskRefreshDrives:
            return ArgumentList().fixed({"list", "--json"}).invocation(VexaSuiteApp::vexaDisk);
        case Kind::diskEjectAllExternal:
            return ArgumentList().fixed({"eject-all", "--json"}).invocation(VexaSuiteApp::vexaDisk);
        case Kind::rescueScanSnapshots:
            // Without a payload the root folder "/" is the one passed.
            if (!payload) {
                return ArgumentList()
                    .fixed({"snapshot", "/", "--json"})
                    .invocation(VexaSuiteApp::vexaRescue);
            }
            return ArgumentList()
                .fixed({"snapshot"})
                .given(*payload)
                .fixed({"--json"})
                .invocation(VexaSuiteApp::vexaRescue);
        case Kind::vpnSwitchTopology:
        case Kind::vpnImportURI:
            if (!payload) return std::nullopt;
            return ArgumentList()
                .fixed({kind == Kind::vpnSwitchTopology ? "mode" : "import"})
                .given(*payload)
                .invocation(VexaSuiteApp::vexaVPN);
        case Kind::backupRunAll:
            return ArgumentList().fixed({"run", "--all"}).invocation(VexaSuiteApp::vexaBackup);
        case Kind::backupRunPlan: {
            // Either field may name the plan, the payload first. With neither, the arguments are
            // the same as for backupRunAll.
            const auto plan = payload ? payload : name;
            if (!plan)
                return ArgumentList().fixed({"run", "--all"}).invocation(VexaSuiteApp::vexaBackup);
            return ArgumentList().fixed({"run"}).given(*plan).invocation(VexaSuiteApp::vexaBackup);
        }
        case Kind::taskCompleteTask:
            if (!payload) return std::nullopt;
            return ArgumentList().fixed({"done"}).given(*payload).invocation(
                VexaSuiteApp::vexaTask);
        case Kind::taskRefreshFromFocus:
            return ArgumentList().fixed({"status", "--json"}).invocation(VexaSuiteApp::vexaTask);
        default:
            return std::nullopt;
    }
}

// Line breaks of the summary rule: LF, CR, CR LF, VT, FF, NEL, LS and PS.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    // The pieces are views into the text passed in, so they must not outlive it. For "a\r\n\nb"
    // the first cut stores "a", the second finds an empty piece and drops it, and the rest gives
    // "b".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    // Stores what lies between the last break and this one, then moves both positions past the
    // break, whose length in bytes the caller gives.
    const auto cut = [&](std::size_t breakLength) {
        if (at > start) lines.push_back(text.substr(start, at - start));
        at += breakLength;
        start = at;
    };
    while (at < text.size()) {
        const auto rest = text.substr(at);
        if (rest.starts_with("\r\n")) {
            cut(2);
        } else if (rest[0] == '\n' || rest[0] == '\r' || rest[0] == '\v' || rest[0] == '\f') {
            cut(1);
        } else if (rest.starts_with("\xC2\x85")) {
            // The multi-byte breaks are compared as UTF-8 bytes. Stepping one byte at a time
            // cannot match inside another character of valid UTF-8, since C2 and E2 occur there
            // only as first bytes.
            cut(2);
        } else if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            cut(3);
        } else {
            ++at;
        }
    }
    // The last line often has no break after it and would otherwise be lost.
    if (at > start) lines.push_back(text.substr(start, at - start));
    return lines;
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here: with no first character to keep, the length computed below would
    // be meaningless.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Stops the tool once the time-out passes, unless the run ends first.
VexaSuiteCommandResult runExecutable(const fs::path& executable,
                                     const std::vector<std::string>& arguments,
                                     double timeoutSeconds, std::stop_token stop = {}) {
    const std::string binaryName = executable.filename().string();
    // Shared by the timer, which triggers it, and the runner, which receives it through the
    // options.
    const auto cancellation = std::make_shared<VexaProcessCancellation>();
    // A NaN is not ≥ the minimum and waits the minimum too.
    const double wait = std::min(timeoutSeconds >= VexaSuiteCLIBridge::kMinimumTimeoutSeconds
                                     ? timeoutSeconds
                                     : VexaSuiteCLIBridge::kMinimumTimeoutSeconds,
                                 kLongestTimeoutSeconds);

    // The mutex and condition must stay declared before the timer: locals are destroyed in reverse
    // order, so the thread is joined while both still exist.
    std::mutex lock;
    std::condition_variable_any wake;
    std::jthread timer([&](std::stop_token stop) {
        std::unique_lock guard(lock);
        // The predicate is always false, so a spurious wake-up does not end the wait; only the
        // time-out or the timer's own stop request does. Asked for 0.2 seconds it waits 1; asked
        // for infinity, 1e9.
        wake.wait_for(guard, stop, std::chrono::duration<double>(wait), [] { return false; });
        // The token tested is the thread's own, which hides the caller's of the same name. A
        // requested stop means the run is over and there is nothing to cancel.
        if (!stop.stop_requested()) cancellation->cancel();
    });

    VexaProcessOptions options;
    // The summary is read from the output parsed as one JSON text, and a JSON object cut short
    // would not parse.
    options.captureFullStdout = true;
    options.cancellation = cancellation;
    // The caller's stop request reaches the runner by this separate way, independent of the timer.
    options.stopToken = std::move(stop);
    try {
        const auto run = VexaProcessRunner::run(executable, arguments, options);
        // Wakes the timer early, so joining it on return does not last until the time-out.
        timer.request_stop();
        VexaSuiteCommandResult result;
        result.exitCode = run.exitCode;
        result.succeeded = run.exitCode == 0;
        result.stdout = std::string(vexa_unicode::trimmed(run.stdoutString()));
        result.stderr = std::string(vexa_unicode::trimmed(run.stderrString()));
        result.transport = VexaSuiteCommandTransport::cli(binaryName);
        // Reads the trimmed texts stored just above, so both must be set first.
        result.summary = VexaSuiteCLIBridge::extractSummary(result.stdout, result.stderr,
                                                            binaryName, result.exitCode);
        return result;
    } catch (const std::exception& error) {
        // A tool that cannot start: the system's own reason.
        timer.request_stop();
        const auto description = vexaUserText(error);
        return {false,      -1, {}, description, VexaSuiteCommandTransport::cli(binaryName),
                description};
    }
}

}  // namespace

std::optional<fs::path> cliExecutableURL(VexaSuiteApp app,
                                         const std::vector<std::string>& extraSearchDirectories) {
    const auto names = cliBinaryNames(app);
    // The folder outranks the name: with folders x, y and names a, b the order is x/a, x/b, y/a,
    // y/b.
    for (const auto& folder : extraSearchDirectories) {
        for (const auto& name : names) {
            const auto candidate = fs::path(folder) / name;
            if (isExecutableFile(candidate)) return candidate;
        }
    }
    // Linux apps have no bundle with helper folders; the user's own tool folder comes next.
    const auto userTools = vexa_paths::homeDirectory() / ".local" / "bin";
    for (const auto& name : names) {
        if (isExecutableFile(userTools / name)) return userTools / name;
    }
    for (const auto& name : names) {
        // From here the name outranks the place: the first name is looked up fully before the
        // second is tried.
        if (auto found = VexaBinaryLocator::locate(name)) return found;
    }
    return std::nullopt;
}

// Makes the full search on the file system at each call.
bool isCLIAvailable(VexaSuiteApp app) { return cliExecutableURL(app).has_value(); }

namespace VexaSuiteCLIBridge {

std::string dataChangedNotificationName(VexaSuiteApp app) {
    // For rodeDOZ this gives "com.trelvin.suite.datachanged.rodedoz".
    return "com.trelvin.suite.datachanged." + appID(app);
}

void postDataChanged(VexaSuiteApp app) {
    VexaDistributedNotificationCenter::defaultCenter().post(dataChangedNotificationName(app));
}

std::optional<VexaSuiteCLIInvocation> invocation(const VexaSuiteCommandEnvelope& envelope) {
    // Trimming here lets a payload of only spaces count as absent, so a search then falls back to
    // the target name.
    return commandLine(envelope.kind, envelope.targetPID, presentText(envelope.targetName),
                       presentText(envelope.payload));
}

std::optional<VexaSuiteCommandResult> runCLI(const VexaSuiteCommandEnvelope& envelope,
                                             const std::vector<std::string>& extraSearchDirectories,
                                             double timeoutSeconds, std::stop_token stop) {
    const auto commandLine = invocation(envelope);
    if (!commandLine) return std::nullopt;
    // The app comes from the mapped command line, not from the envelope, because the kind decides
    // which tool understands the arguments.
    const auto tool = cliExecutableURL(commandLine->targetApp, extraSearchDirectories);
    if (!tool) return std::nullopt;
    return runExecutable(*tool, commandLine->arguments, timeoutSeconds, std::move(stop));
}

VexaSuiteCommandResult runRawCLI(VexaSuiteApp app, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraSearchDirectories,
                                 double timeoutSeconds) {
    // The arguments go to the tool as the caller wrote them, options included. A missing tool
    // gives a filled-in result here, unlike in runCLI, with 127, the shell's usual status for a
    // command not found.
    const auto tool = cliExecutableURL(app, extraSearchDirectories);
    if (!tool) {
        const std::string raw(id(app));
        return {false,
                127,
                {},
                raw + " CLI binary not found.",
                VexaSuiteCommandTransport::unavailable(),
                vexaText(raw + " CLI is not installed.", raw + " CLI aracı kurulu değil.",
                         VexaLanguage::current())};
    }
    return runExecutable(*tool, arguments, timeoutSeconds);
}

std::string extractSummary(std::string_view stdout, std::string_view stderr,
                           std::string_view binaryName, std::int32_t exitCode) {
    const Json parsed = vexa_json::parseOrDiscarded(stdout);
    if (parsed.is_object()) {
        // The order of the keys decides, whatever the exit code, and an empty or non-text value is
        // passed over: {"message": "", "error": "disk full"} gives "disk full".
        for (const char* key : {"summary", "message", "error"}) {
            const auto found = parsed.find(key);
            if (found != parsed.end() && found->is_string() &&
                !found->get_ref<const std::string&>().empty()) {
                return found->get<std::string>();
            }
        }
    }
    // Standard error is used only when the tool failed and wrote to it. With exit code 2, no error
    // output and "bad path" on standard output, the summary is "bad path".
    const std::string_view source = exitCode != 0 && !stderr.empty() ? stderr : stdout;
    for (const auto line : nonEmptyLines(source)) {
        if (!trimmedSpacesAndTabs(line).empty()) return std::string(vexa_unicode::trimmed(line));
    }
    if (exitCode != 0) return fmt::format("{} exited with code {}.", binaryName, exitCode);
    return fmt::format("{} completed.", binaryName);
}

}  // namespace VexaSuiteCLIBridge
