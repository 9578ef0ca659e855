// What the studio window's header and the tray popover show, as plain functions of the view
// model's state: the workspace tabs, the gateway texts, the reachability pill, the memory bar's
// fractions and the popover's counts. The QML adapter calls them; tables test them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioTab.hpp"

namespace LumoStudioChromeRules {

struct TabOption {
    LumoStudioTab value;
    std::string title;
    std::string symbolName;
    std::string helpText;
    bool operator==(const TabOption&) const = default;
};

// The five workspaces in the tab control's order. "RAG", "Arena" and "MCP" read the same in
// every language.
std::vector<TabOption> tabOptions(VexaLanguage language);

// ":11439": the port the running gateway is bound to.
std::string gatewayPortText(std::uint16_t port);
std::string gatewayPillToolTip(std::uint16_t port, VexaLanguage language);
// The popover's gateway button: the bound port while the gateway runs, else its name.
std::string gatewayButtonText(bool isRunning, std::uint16_t port, VexaLanguage language);

using Tone = VexaTone;
struct StatusPill {
    std::string text;
    Tone tone;
    bool operator==(const StatusPill&) const = default;
};
// The popover's word for the selected runtime answering or not.
StatusPill reachabilityPill(bool endpointReachable, VexaLanguage language);

// "8.59 GB / 17.18 GB": the safe model budget over the physical memory.
std::string budgetText(std::int64_t safeModelBudgetBytes, std::int64_t physicalTotalBytes);
// "RAG: 2 · 340 ch", the same in every language.
std::string knowledgeBaseCountsText(std::size_t collections, std::size_t chunks);

// The memory bar's two fractions of its width. Without a known total the bar shows a sliver
// used and a typical budget.
struct MemoryBar {
    double usedFraction;
    double budgetFraction;
    bool operator==(const MemoryBar&) const = default;
};
MemoryBar memoryBar(std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes,
                    std::int64_t safeModelBudgetBytes);
// Where the dashed budget marker stands on a bar `width` wide: never within 2 of either end.
double budgetMarkerX(double width, double budgetFraction);

// How many conversations the popover lists.
inline constexpr int kRecentChatCount = 4;

}  // namespace LumoStudioChromeRules
