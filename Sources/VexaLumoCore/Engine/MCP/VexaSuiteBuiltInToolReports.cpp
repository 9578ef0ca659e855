/*
 * Turns figures that are handed in as arguments into plain text reports, and decides whether a
 * typed text is a usable web address. Each report builds a list of labelled lines and passes it to
 * one shared joiner, so all of them break lines the same way. The address check works on views of
 * its input, narrowing them from scheme to host, and returns either nothing or an encoded copy of
 * the whole text.
 */
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInToolReports.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"

namespace vexa_suite_tool_reports {

namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        // The break goes in front of a line, so the text never gains a final one. The test looks
        // at the text so far, not at the position: an empty first line leaves no trace.
        if (!text.empty()) text.push_back('\n');
        text += line;
    }
    return text;
}

// Plain range tests do not depend on the locale and accept any char value, so the bytes of a
// non-ASCII letter simply fail.
bool isASCIIAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string memoryStatus(const VexaVirtualMemorySummary& summary) {
    const auto budget = UnifiedMemoryFitEngine::computeSafeModelBudgetBytes(
        summary.physicalTotalBytes, summary.pressureLevel);
    // Stays 0 when the total is unknown, which avoids a division by zero. The clamp covers figures
    // that disagree: 6 of 16 gives 37.5, while 20 of 16 gives 100.0, although the line still
    // prints both amounts as received.
    double percent = 0;
    if (summary.physicalTotalBytes >= 1) {
        percent = std::clamp(static_cast<double>(summary.physicalUsedBytes) /
                                 static_cast<double>(summary.physicalTotalBytes) * 100.0,
                             0.0, 100.0);
    }
    // The figures may come from another process: the sum stops at the 64-bit limit.
    const auto pools = vexaSaturatingAdd(
        vexaSaturatingAdd(summary.diskPoolVirtualBytes, summary.sparseDiskVirtualBytes),
        summary.ramDiskTotalBytes);
    using VexaByteFormatter::format;
    return joinedLines({
        "Physical RAM: " + format(summary.physicalUsedBytes) + " / " +
            format(summary.physicalTotalBytes) + " (" + fmt::format("{:.1f}%", percent) + ")",
        "Compressed: " + format(summary.compressedBytes),
        "Swap: " + format(summary.swapUsedBytes) + " / " + format(summary.swapTotalBytes),
        "Pressure: " + summary.pressureLevel,
        std::string("RodeDOZ Active: ") + (summary.isRodeDOZRunning ? "Yes" : "No"),
        "Virtual Pools: " + format(pools),
        "Safe Local LLM Budget: " + format(budget),
    });
}

std::string hardwarePulse(const ReriDevevLiveStatus& status) {
    std::vector<std::string> lines{
        fmt::format("CPU Load: {:.1f}%", status.cpuTotalPercent),
        fmt::format("GPU Load: {:.1f}%", status.gpuTotalPercent),
        fmt::format("Memory Used: {:.1f}%", status.memoryUsedPercent),
        "Thermal State: " + status.thermalState,
        fmt::format("Health Score: {}/100", status.healthScore),
    };
    // Optional readings are left out when absent instead of being shown as zero. The tests ask for
    // presence, not value, so a fan that reports 0 still gets its line.
    if (const auto temperature = status.headlineTempCelsius()) {
        lines.push_back(fmt::format("Temperature: {:.1f} °C", *temperature));
    }
    if (status.fanMaxRPM) lines.push_back(fmt::format("Fan Max RPM: {}", *status.fanMaxRPM));
    if (status.systemWatts) {
        lines.push_back(fmt::format("System Power: {:.1f} W", *status.systemWatts));
    }
    return joinedLines(lines);
}

std::string hardwarePulseWithoutMonitor(std::string_view thermalState, int activeCores) {
    // Names the platform the figure really comes from.
    return joinedLines({"ReriDevev is not currently broadcasting live SMC sensors.",
                        "Linux Thermal State: " + std::string(thermalState),
                        fmt::format("Active Cores: {}", activeCores)});
}

std::optional<std::string> absoluteWebURL(std::string_view text) {
    const auto colon = text.find(':');
    // The order matters: an empty text has no colon, so front() is never called on it. A leading
    // space also fails here, because the text is not trimmed.
    if (colon == std::string_view::npos || colon == 0 || !isASCIIAlpha(text.front())) {
        return std::nullopt;
    }
    std::string scheme;
    for (const char c : text.substr(0, colon)) {
        if (!isASCIIAlpha(c) && !isASCIIDigit(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
        // The lower-case copy serves only the comparison below; the returned text keeps the scheme
        // as typed.
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const auto rest = text.substr(colon + 1);
    // The reading list needs an address to fetch: "http:article" names no host.
    if (!rest.starts_with("//")) return std::nullopt;
    // The host part ends at the first "/", "?" or "#". Without one, npos minus 2 is still a huge
    // count, which substr cuts to the end. For "//me@host:80/a" the search finds 12, so 10
    // characters remain: "me@host:80". The next steps drop "me@" and then ":80".
    auto host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    // A last colon with "]" after it lies inside a bracketed IPv6 address and is no port: "[::1]"
    // stays whole, while "[::1]:80" loses ":80".
    if (const auto portColon = host.rfind(':');
        portColon != std::string_view::npos &&
        host.find(']', portColon) == std::string_view::npos) {
        host = host.substr(0, portColon);
    }
    if (host.empty()) return std::nullopt;

    // Characters a URL holds stay as they are (so an escape already made stays one).
    return vexaPercentEncoded(text, "-._~:/?#[]@!$&'()*+,;=%");
}

}  // namespace vexa_suite_tool_reports
