// The built-in suite tools of LocalMCPBridgeEngine: reports read from the suite's live status
// files, and commands handed to the file-search, mail and reading-list apps.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/System/VexaThermalState.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInToolReports.hpp"

namespace {

using Tool = VexaSuiteBuiltInTool;
using Kind = VexaSuiteCommandKind;
using App = VexaSuiteApp;

// Shared by the freshness check in executeSuiteToolAsync and by hardwareReport, so both judge a
// status by the same age limit.
constexpr double kPulseMaxAgeSeconds = 18;
constexpr double kCommandTimeoutSeconds = 45;
constexpr double kHardwareToolTimeoutSeconds = 10;

// Puts the tool's id where callTool puts the server tool's name, so built-in and server results
// have the same form.
LumoMCPToolResult toolResult(Tool tool, std::string output, bool isError) {
    return LumoMCPToolResult{std::string(id(tool)), std::move(output), isError};
}

VexaLiveTime now() { return std::chrono::system_clock::now(); }

std::string memoryReport(const VexaSuiteTelemetryBus& telemetryBus) {
    return vexa_suite_tool_reports::memoryStatus(telemetryBus.readVirtualMemorySummary(now()));
}

// Without a recent enough status from the monitor, the report is built from this machine's thermal
// state and processor count. A missing monitor is therefore no error, and callers return the
// report with isError unset.
std::string hardwareReport(const VexaSuiteTelemetryBus& telemetryBus) {
    if (const auto status = telemetryBus.readPulseStatus(now(), kPulseMaxAgeSeconds)) {
        return vexa_suite_tool_reports::hardwarePulse(*status);
    }
    return vexa_suite_tool_reports::hardwarePulseWithoutMonitor(vexaThermalState(),
                                                                vexaActiveProcessorCount());
}

// These texts are shared by the waiting and the non-waiting form, so a refusal reads the same from
// either.
constexpr std::string_view kEmptySearchQuery = "Please provide a search query.";
constexpr std::string_view kEmptyDraft = "Please provide a subject or draft body.";
constexpr std::string_view kInvalidURL = "Invalid URL. Only http:// or https:// URLs are allowed.";

std::string savedText(const std::string& url) { return "Saved " + url + " to VexaRead."; }

}  // namespace

// Success for a command means only that the bus took it; what the receiving app made of it is not
// known here. The switch has no default, so a compiler can warn when a new tool is not handled,
// and saveToRead leaves it for the code below, which returns on every path.
LumoMCPToolResult LocalMCPBridgeEngine::executeSuiteTool(
    VexaSuiteBuiltInTool tool, std::string_view rawInput, const VexaSuiteTelemetryBus& telemetryBus,
    const VexaSuiteCommandBus& commandBus) const {
    const std::string input(vexa_unicode::trimmed(rawInput));
    switch (tool) {
        case Tool::memoryStatus:
            return toolResult(tool, memoryReport(telemetryBus), false);
        case Tool::hardwarePulse:
            return toolResult(tool, hardwareReport(telemetryBus), false);
        case Tool::findFiles: {
            // Refused here, before the bus is used, so a blank query never reaches the search app.
            if (input.empty()) return toolResult(tool, std::string(kEmptySearchQuery), true);
            const bool dispatched =
                commandBus.send(Kind::findQuickSearch, App::vexaLumo, App::vexaFind, std::nullopt,
                                std::nullopt, input, false, false);
            if (dispatched)
                return toolResult(tool, "Dispatched query '" + input + "' to VexaFind.", false);
            return toolResult(tool, "VexaFind is not installed in ~/Applications or /Applications.",
                              true);
        }
        case Tool::composeMail: {
            if (input.empty()) return toolResult(tool, std::string(kEmptyDraft), true);
            // Sent as typed: "subject | body" is the mail app's to split.
            const bool dispatched = commandBus.send(Kind::mailCompose, App::vexaLumo, App::vexaMail,
                                                    std::nullopt, std::nullopt, input, true, true);
            if (dispatched) return toolResult(tool, "Draft sent to VexaMail composer.", false);
            return toolResult(tool, "VexaMail is not installed in ~/Applications or /Applications.",
                              true);
        }
        case Tool::saveToRead:
            break;
    }
    // Nothing is sent unless absoluteWebURL gives a value, and that value, not the typed text, is
    // both sent and shown in the answer.
    const auto url = vexa_suite_tool_reports::absoluteWebURL(input);
    if (!url) return toolResult(tool, std::string(kInvalidURL), true);
    const bool dispatched = commandBus.send(Kind::readSaveURL, App::vexaLumo, App::vexaRead,
                                            std::nullopt, std::nullopt, *url, true, false);
    if (dispatched) return toolResult(tool, savedText(*url), false);
    return toolResult(tool, "VexaRead is not installed in ~/Applications or /Applications.", true);
}

// Despite its name it returns only when the work is done. Searching and saving use the bus's
// execute() and report the outcome; the memory report and the mail draft go through
// executeSuiteTool. That method trims the input again, which changes nothing on text already
// trimmed.
LumoMCPToolResult LocalMCPBridgeEngine::executeSuiteToolAsync(
    VexaSuiteBuiltInTool tool, std::string_view rawInput, const VexaSuiteTelemetryBus& telemetryBus,
    const VexaSuiteCommandBus& commandBus) const {
    const std::string input(vexa_unicode::trimmed(rawInput));
    // The reports read files and the mail hand-off writes one and may start the mail app: none
    // of it needs the main thread, so the worker that called does it and never waits on views.
    const auto directly = [&] { return executeSuiteTool(tool, input, telemetryBus, commandBus); };
    switch (tool) {
        case Tool::memoryStatus:
        case Tool::composeMail:
            return directly();
        case Tool::hardwarePulse: {
            // The command-line tool is started only when no recent status exists. The status is
            // read again for the report, and should it become too old in between, hardwareReport
            // still answers with its report for a missing monitor.
            if (telemetryBus.readPulseStatus(now(), kPulseMaxAgeSeconds)) return directly();
            const auto cli = VexaSuiteCLIBridge::runRawCLI(App::reriDevev, {"--json"}, {},
                                                           kHardwareToolTimeoutSeconds);
            // The tool's own report, as it printed it.
            if (cli.succeeded && !cli.stdout.empty()) return toolResult(tool, cli.stdout, false);
            // Reached when the tool failed or printed nothing, so the user still gets a report
            // instead of an error.
            return directly();
        }
        case Tool::findFiles: {
            if (input.empty()) return toolResult(tool, std::string(kEmptySearchQuery), true);
            const auto sent = commandBus.execute(Kind::findQuickSearch, App::vexaLumo,
                                                 App::vexaFind, std::nullopt, std::nullopt, input,
                                                 false, false, {}, kCommandTimeoutSeconds);
            if (sent.succeeded) {
                // A search shows the printed output first and the summary only when there is none;
                // saving, below, uses the summary and ignores the output.
                return toolResult(tool, sent.stdout.empty() ? sent.summary : sent.stdout, false);
            }
            // A failed search shows the summary alone; anything it printed is dropped, and the
            // fixed text appears only when the summary is empty.
            return toolResult(
                tool, sent.summary.empty() ? "VexaFind CLI is not installed." : sent.summary, true);
        }
        case Tool::saveToRead:
            break;
    }
    const auto url = vexa_suite_tool_reports::absoluteWebURL(input);
    if (!url) return toolResult(tool, std::string(kInvalidURL), true);
    const auto sent =
        commandBus.execute(Kind::readSaveURL, App::vexaLumo, App::vexaRead, std::nullopt,
                           std::nullopt, *url, false, false, {}, kCommandTimeoutSeconds);
    if (sent.succeeded) {
        // Without a summary, the answer is the same sentence that the non-waiting form gives.
        return toolResult(tool, sent.summary.empty() ? savedText(*url) : sent.summary, false);
    }
    return toolResult(tool, sent.summary.empty() ? "VexaRead CLI is not installed." : sent.summary,
                      true);
}
