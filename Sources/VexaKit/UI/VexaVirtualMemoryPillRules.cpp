/*
 * Turns a memory summary and a language into what a header pill shows. Everything is derived from
 * the two arguments, with no state kept here between calls.
 */
#include "VexaKit/UI/VexaVirtualMemoryPillRules.hpp"

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

VexaVirtualMemoryPillPresentation presentVirtualMemoryPill(const VexaVirtualMemorySummary& summary,
                                                           VexaLanguage language) {
    VexaVirtualMemoryPillPresentation shown;
    // Read once, because the tint and the symbol both depend on it: critical pressure with active
    // pools gives the danger tint but still the drive symbol.
    shown.poolActive = summary.isRodeDOZVirtualExpansionActive();
    // Pressure words are compared exactly: a critical pressure outranks pools in use, which
    // outrank a warning.
    if (summary.pressureLevel == "critical") {
        shown.tint = VexaGlassTokens::danger;
    } else if (shown.poolActive) {
        shown.tint = VexaSuiteTints::ramViolet;
    } else if (summary.pressureLevel == "warning") {
        shown.tint = VexaGlassTokens::warning;
    } else {
        shown.tint = VexaSuiteTints::pulseCyan;
    }
    shown.symbol = shown.poolActive ? "externaldrive.badge.timemachine" : "memorychip";
    const std::string badge = summary.compactBadgeText();
    // In English an empty badge gives "VM ON", and the badge "Swap 1.50 GB" gives "VM: Swap 1.50
    // GB".
    shown.title = vexaText("VM", "Sanal Bellek", language) + (badge.empty() ? " ON" : ": " + badge);
    shown.tooltip = vexaText("Virtual Memory active — click to open RodeDOZ",
                             "Sanal Bellek aktif — RodeDOZ ile yönetmek için tıklayın", language);
    return shown;
}
