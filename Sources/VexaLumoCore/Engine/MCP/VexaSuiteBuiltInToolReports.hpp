// The texts and checks of the built-in suite tools that do not depend on where their figures
// come from: the memory and hardware reports and the reading-list address check. Used by
// LocalMCPBridgeEngine's suite tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/System/VexaSuiteMonitorLiveRecords.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

namespace vexa_suite_tool_reports {

// Seven lines: physical RAM with its share, compressed, swap, pressure, whether the memory app is
// live, its virtual pools and the safe budget for one local model.
std::string memoryStatus(const VexaVirtualMemorySummary& summary);

// Loads, thermal state and health, then temperature, fan and power when the monitor has them.
std::string hardwarePulse(const ReriDevevLiveStatus& status);

// What the system itself tells when the hardware monitor publishes nothing.
std::string hardwarePulseWithoutMonitor(std::string_view thermalState, int activeCores);

// The absolute text of an http or https address (scheme in any letter case) that names a host,
// with the characters a URL cannot hold percent-encoded; nothing for anything else.
std::optional<std::string> absoluteWebURL(std::string_view text);

}  // namespace vexa_suite_tool_reports
