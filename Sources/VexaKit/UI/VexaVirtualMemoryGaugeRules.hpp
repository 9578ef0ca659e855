// What the virtual-memory gauge card shows for a memory summary: its status colour and badges,
// the physical and virtual gauges, the four figure tiles, which command buttons it offers and
// what a command reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/System/VexaSuiteCommandKind.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

struct VexaMemoryGauge {
    std::string title;
    std::string valueText;
    // 0 to 100 percent as 0 to 1.
    double fraction = 0;
    VexaColor tint;
    bool operator==(const VexaMemoryGauge&) const = default;
};

struct VexaMemoryTile {
    std::string label;
    std::string value;
    // Absent or empty: no detail line.
    std::optional<std::string> detail;
    VexaColor valueColor;
    bool operator==(const VexaMemoryTile&) const = default;
};

struct VexaMemoryCardButton {
    VexaSuiteCommandKind kind = VexaSuiteCommandKind::ramSmartOffload;
    std::string title;
    std::string symbol;
    bool isActive = false;
    bool operator==(const VexaMemoryCardButton&) const = default;
};

struct VexaVirtualMemoryGaugePresentation {
    // Pools, sparse disks, RAM disks or swap are in use.
    bool vmActive = false;
    VexaColor statusColor;
    std::string title;
    std::string statusBadge;
    bool showsLiveBadge = false;
    // "Effective: 10.00 GB" when there is virtual capacity.
    std::optional<std::string> effectiveBadge;
    std::vector<VexaMemoryGauge> gauges;
    std::vector<VexaMemoryTile> tiles;
    bool operator==(const VexaVirtualMemoryGaugePresentation&) const = default;
};

namespace vexa_memory_gauge {

// The gauge bar's fill is at least this wide whenever the fraction is above 0.
inline constexpr double kMinimumFill = 4;
// "RodeDOZ Live", the same in every language.
inline constexpr std::string_view kLiveBadge = "RodeDOZ Live";

VexaVirtualMemoryGaugePresentation present(const VexaVirtualMemorySummary& summary,
                                           VexaLanguage language, VexaColor accent);

// The header's buttons: none unless the RAM app has its tool or is installed; then Smart
// Offload, Thaw with at least one frozen app, and Disk Lab while the RAM app is installed.
std::vector<VexaMemoryCardButton> buttons(const VexaVirtualMemorySummary& summary,
                                          VexaLanguage language, bool ramAppHasToolOrInstall,
                                          bool ramAppInstalled);

// What a Smart Offload or Thaw command reports: a success's summary, else the button's own
// success text; a failure's summary as it came, also when empty.
std::string commandOutcomeMessage(VexaSuiteCommandKind kind, const VexaSuiteCommandResult& result,
                                  VexaLanguage language);

}  // namespace vexa_memory_gauge
