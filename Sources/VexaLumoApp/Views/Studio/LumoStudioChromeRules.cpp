/*
 * Turns plain numbers, flags and a language into the strings, tones and fractions on show. The
 * functions keep no state and can be called in any order. Texts that differ by language go through
 * vexaText, English first and Turkish second. The budget fraction from memoryBar is meant as the
 * input of budgetMarkerX, which turns it into a position.
 */
#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"

namespace LumoStudioChromeRules {

std::vector<TabOption> tabOptions(VexaLanguage language) {
    return {
        {LumoStudioTab::chat, vexaText("Chat", "Sohbet", language),
         "bubble.left.and.bubble.right.fill", vexaText("Chat", "Sohbet", language)},
        {LumoStudioTab::ragVault, "RAG", "books.vertical.fill",
         vexaText("RAG Vault", "RAG Kasası", language)},
        {LumoStudioTab::modelsAndMemory, vexaText("Models", "Modeller", language), "cpu.fill",
         vexaText("Models & Memory", "Modeller & Bellek", language)},
        {LumoStudioTab::arena, "Arena", "bolt.horizontal.circle.fill",
         vexaText("Arena", "Arena", language)},
        {LumoStudioTab::mcpAndGateway, "MCP", "network.badge.shield.half.filled",
         vexaText("MCP & Gateway", "MCP & Ağ Geçidi", language)},
    };
}

std::string gatewayPortText(std::uint16_t port) { return ":" + std::to_string(port); }

std::string gatewayPillToolTip(std::uint16_t port, VexaLanguage language) {
    // Plain digits without a thousands separator, put into both sentences before one is chosen.
    const std::string digits = std::to_string(port);
    return vexaText("Loopback Suite AI Gateway is active on 127.0.0.1:" + digits,
                    "Yerel Suite AI Geçidi 127.0.0.1:" + digits + " portunda aktif", language);
}

std::string gatewayButtonText(bool isRunning, std::uint16_t port, VexaLanguage language) {
    return isRunning ? gatewayPortText(port) : vexaText("Gateway", "Geçit", language);
}

StatusPill reachabilityPill(bool endpointReachable, VexaLanguage language) {
    if (endpointReachable) return {vexaText("Online", "Bağlı", language), Tone::success};
    return {vexaText("Offline", "Kapalı", language), Tone::warning};
}

std::string budgetText(std::int64_t safeModelBudgetBytes, std::int64_t physicalTotalBytes) {
    return VexaByteFormatter::format(safeModelBudgetBytes) + " / " +
           VexaByteFormatter::format(physicalTotalBytes);
}

std::string knowledgeBaseCountsText(std::size_t collections, std::size_t chunks) {
    return "RAG: " + std::to_string(collections) + " · " + std::to_string(chunks) + " ch";
}

MemoryBar memoryBar(std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes,
                    std::int64_t safeModelBudgetBytes) {
    // Guards the divisions below: a total of 0 could give 0 / 0, and clamp passes a NaN through
    // unchanged.
    if (physicalTotalBytes < 1) return {0.02, 0.72};
    const auto total = static_cast<double>(physicalTotalBytes);
    const double used = static_cast<double>(physicalUsedBytes) / total;
    const double budget = static_cast<double>(safeModelBudgetBytes) / total;
    // With 16 GB in total, 4 used and 12 as budget, the result is 0.25 and 0.75. Nothing used
    // still gives 0.02, and a budget above the total stops at 0.98.
    return {std::clamp(used, 0.02, 1.0), std::clamp(budget, 0.05, 0.98)};
}

// On a bar 200 wide a fraction of 0.72 gives 144. On one 50 wide, 0.98 gives 49, which is pulled
// back to 48.
double budgetMarkerX(double width, double budgetFraction) {
    const double bar = std::max(width, 1.0);
    // On a bar narrower than 4 the two limits cross; the far one wins, as the layout's min/max.
    return std::min(std::max(bar * budgetFraction, 2.0), bar - 2.0);
}

}  // namespace LumoStudioChromeRules
