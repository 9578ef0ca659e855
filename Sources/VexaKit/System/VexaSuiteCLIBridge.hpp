// Reaches a sibling app through its command-line tool: finds the tool, maps the command kinds
// that have a command line to its arguments, runs it with a time-out and words a one-line
// summary. Also names and posts the data-changed notice. Used by the command bus, the built-in
// suite tools, the command-line client and the kit's quick actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteCommandEnvelope.hpp"

// One command turned into a command line. The app is fixed by the kind, not by the command's
// target.
struct VexaSuiteCLIInvocation {
    VexaSuiteApp targetApp = VexaSuiteApp::vexaLumo;
    // After the program name, in order.
    std::vector<std::string> arguments;

    bool operator==(const VexaSuiteCLIInvocation&) const = default;
};

// How a command reached its target, or that it did not.
struct VexaSuiteCommandTransport {
    enum class Kind { cli, liveDaemonSilentIPC, guiLaunch, unavailable };

    Kind kind = Kind::unavailable;
    // For cli: the file name of the tool that ran; empty otherwise.
    std::string binaryName;

    static VexaSuiteCommandTransport cli(std::string binaryName) {
        return {Kind::cli, std::move(binaryName)};
    }
    static VexaSuiteCommandTransport liveDaemonSilentIPC() {
        return {Kind::liveDaemonSilentIPC, {}};
    }
    static VexaSuiteCommandTransport guiLaunch() { return {Kind::guiLaunch, {}}; }
    static VexaSuiteCommandTransport unavailable() { return {Kind::unavailable, {}}; }

    bool operator==(const VexaSuiteCommandTransport&) const = default;
};

// The outcome of one delivery attempt; never written to a file.
struct VexaSuiteCommandResult {
    bool succeeded = false;
    // A tool's exit status; -1 when it could not start or was stopped; the bridge's and the
    // bus's own outcomes use 0, 1, 2 and 127.
    std::int32_t exitCode = 0;
    // A tool's output trimmed at both ends; empty when no tool ran.
    std::string stdout;
    // A tool's trimmed standard error, or an English diagnostic of the bridge or the bus.
    std::string stderr;
    VexaSuiteCommandTransport transport;
    // One line for the user, from the tool's output or in the current interface language.
    std::string summary;

    bool operator==(const VexaSuiteCommandResult&) const = default;
};

// The app's tool: the first executable file among each extra folder (as passed) + each name,
// then ~/.local/bin + each name, then VexaBinaryLocator's search for each name in order. Nothing
// is cached.
std::optional<std::filesystem::path> cliExecutableURL(
    VexaSuiteApp app, const std::vector<std::string>& extraSearchDirectories = {});
bool isCLIAvailable(VexaSuiteApp app);

namespace VexaSuiteCLIBridge {

// Waits this long at least, whatever time-out is asked for.
constexpr double kMinimumTimeoutSeconds = 1;

// "com.trelvin.suite.datachanged." + app id.
std::string dataChangedNotificationName(VexaSuiteApp app);
// Tells a running app that the data it keeps on disk changed; without a session bus, nothing.
void postDataChanged(VexaSuiteApp app);

// The command line of the 25 kinds that have one; payload and target name count only when
// something is left after trimming. Nothing for every other kind or when an argument is missing.
std::optional<VexaSuiteCLIInvocation> invocation(const VexaSuiteCommandEnvelope& envelope);

// Runs the command's tool and waits for it; nothing when the kind has no command line or the
// tool is missing. A stop request ends the tool as the time-out would. Never throws.
std::optional<VexaSuiteCommandResult> runCLI(const VexaSuiteCommandEnvelope& envelope,
                                             const std::vector<std::string>& extraSearchDirectories,
                                             double timeoutSeconds, std::stop_token stop = {});

// Runs the app's tool with the given arguments and waits for it; exit code 127 when the app has
// no tool. Never throws.
VexaSuiteCommandResult runRawCLI(VexaSuiteApp app, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraSearchDirectories,
                                 double timeoutSeconds);

// The tool's one-line summary from its trimmed outputs: the JSON object's "summary", "message"
// or "error" text; else the first non-blank line of standard error (on failure) or standard
// output; else "<tool> completed." or "<tool> exited with code N.".
std::string extractSummary(std::string_view stdout, std::string_view stderr,
                           std::string_view binaryName, std::int32_t exitCode);

}  // namespace VexaSuiteCLIBridge
