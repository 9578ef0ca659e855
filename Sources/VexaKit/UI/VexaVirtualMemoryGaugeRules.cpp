/*
 * Derives the texts, colours and buttons of a virtual-memory card from one memory summary, keeping
 * no state between calls. present() settles the status colour first, reuses it for the virtual
 * gauge and takes the tiles from a local helper. buttons() decides separately which commands are
 * offered, since that also depends on what is installed. Once a command has run,
 * commandOutcomeMessage() picks the text to report.
 */
#include "VexaKit/UI/VexaVirtualMemoryGaugeRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"

namespace vexa_memory_gauge {

namespace {

std::string size(std::int64_t bytes) { return VexaByteFormatter::format(bytes); }

// The separator goes in once the text has content, so "A" and "B" give "A, B" and an empty list
// gives an empty string, which nonEmpty() then turns into an absent detail.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The order of the tests is the precedence: critical pressure hides an active expansion, which in
// turn hides swap use. The level must match "critical" exactly, and a single used byte of swap is
// enough for cyan.
VexaColor statusColorOf(const VexaVirtualMemorySummary& summary) {
    if (summary.pressureLevel == "critical") return VexaGlassTokens::danger;
    if (summary.isRodeDOZVirtualExpansionActive()) return VexaSuiteTints::ramViolet;
    if (summary.swapUsedBytes >= 1) return VexaSuiteTints::pulseCyan;
    return VexaGlassTokens::success;
}

std::vector<VexaMemoryTile> tiles(const VexaVirtualMemorySummary& s, VexaLanguage language) {
    const std::string off = vexaText("Off", "Kapalı", language);
    std::vector<VexaMemoryTile> list;

    std::string swapLabel = vexaPlatformText(VexaPlatformText::vmSwapTileLabel, language);
    // Three swap files add " (3)" to the label; with none the label stays bare.
    if (s.swapFileCount >= 1) swapLabel += fmt::format(" ({})", s.swapFileCount);
    std::optional<std::string> swapDetail;
    // The percentage and encryption note need some swap to describe, so a total of 0 leaves the
    // tile without a detail line.
    if (s.swapTotalBytes >= 1) {
        swapDetail = vexa_suite_format::percentText(s.swapUsedPercent()) + " • " +
                     (s.swapEncrypted ? "AES-XTS" : "Plain");
    }
    // Unlike the two tiles after it, this one shows its sizes even when nothing is in use; only
    // the colour is subdued.
    list.push_back(
        {swapLabel, size(s.swapUsedBytes) + " / " + size(s.swapTotalBytes), swapDetail,
         s.swapUsedBytes < 1 ? VexaGlassTokens::textSecondary : VexaSuiteTints::pulseCyan});

    // The pools' and sparse disks' names show even when none is counted, if the summary has any.
    list.push_back(
        {vexaText("mmap Disk Pools", "Disk Bellek Havuzu", language),
         s.activeDiskPoolCount < 1
             ? off
             : size(s.diskPoolActualDiskBytes) + " / " + size(s.diskPoolVirtualBytes),
         nonEmpty(joined(s.diskPoolNames)),
         s.activeDiskPoolCount < 1 ? VexaGlassTokens::textMuted : VexaSuiteTints::ramViolet});
    // The mounted count, not the byte figures, chooses between "Off" and the sizes, so a mounted
    // disk that occupies 0 bytes still shows its sizes.
    list.push_back(
        {vexaPlatformText(VexaPlatformText::vmSparseDiskTileLabel, language),
         s.mountedSparseDiskCount < 1
             ? off
             : size(s.sparseDiskActualBytes) + " / " + size(s.sparseDiskVirtualBytes),
         nonEmpty(joined(s.sparseDiskNames)),
         s.mountedSparseDiskCount < 1 ? VexaGlassTokens::textMuted : VexaSuiteTints::emerald});

    std::optional<std::string> ramDetail;
    // Reclaimed memory takes the single detail line ahead of the RAM disk names, which appear only
    // when nothing was reclaimed.
    if (s.reclaimedFromFrozenBytes >= 1) {
        ramDetail = "↓ " + size(s.reclaimedFromFrozenBytes);
    } else {
        ramDetail = nonEmpty(joined(s.ramDiskNames));
    }
    // A mounted RAM disk takes the value over from the frozen count. With one disk and two frozen
    // apps the tile shows the disk's size; with no disk it shows "2 frozen". Either one alone is
    // enough for the warning colour, and with neither the tile reads "0 frozen" in the muted
    // colour.
    list.push_back(
        {vexaText("RAM-Disk / Frozen", "RAM-Disk / Donuk", language),
         s.mountedRAMDiskCount < 1
             ? fmt::format("{} ", s.frozenAppCount) + vexaText("frozen", "donuk", language)
             : size(s.ramDiskTotalBytes),
         ramDetail,
         s.mountedRAMDiskCount > 0 || s.frozenAppCount > 0 ? VexaGlassTokens::warning
                                                           : VexaGlassTokens::textMuted});
    return list;
}

}  // namespace

VexaVirtualMemoryGaugePresentation present(const VexaVirtualMemorySummary& s, VexaLanguage language,
                                           VexaColor accent) {
    VexaVirtualMemoryGaugePresentation shown;
    shown.vmActive = s.isAnyVirtualMemoryActive();
    shown.statusColor = statusColorOf(s);
    shown.title =
        vexaText("Virtual Memory & RodeDOZ Pools", "Sanal Bellek & RodeDOZ Havuzları", language);
    shown.statusBadge = shown.vmActive ? vexaText("ACTIVE", "AÇIK", language)
                                       : vexaText("STANDBY", "HAZIR", language);
    shown.showsLiveBadge = s.isRodeDOZRunning;

    const std::int64_t virtualCapacity = s.totalVirtualAllocatedBytes();
    // The same threshold governs the badge here and the virtual gauge's text below, so the standby
    // text and the effective badge don't appear together.
    if (virtualCapacity >= 1) {
        shown.effectiveBadge = vexaText("Effective: ", "Efektif: ", language) +
                               size(s.totalEffectiveMemoryCapacityBytes());
    }

    // Percentages run to 100 but the gauge's fraction to 1, so 62.5 becomes 0.625; the undivided
    // figure goes into the text.
    const double physical = s.physicalUsedPercent();
    shown.gauges.push_back({vexaText("Physical RAM", "Fiziksel RAM", language),
                            size(s.physicalUsedBytes) + " / " + size(s.physicalTotalBytes) + " (" +
                                vexa_suite_format::percentText(physical) + ")",
                            physical / 100, accent});
    // This gauge is tinted with the status colour, so that must be set before this point; under
    // critical pressure the bar takes the danger colour while the physical one keeps the accent.
    const double virtualShare = s.virtualUsedPercent();
    shown.gauges.push_back({vexaText("Virtual RAM Area (Swap + RodeDOZ)",
                                     "Sanal RAM Alanı (Swap + RodeDOZ)", language),
                            virtualCapacity < 1
                                ? vexaText("0 B (Standby)", "0 B (Boşta)", language)
                                : size(s.totalVirtualUsedBytes()) + " / " + size(virtualCapacity) +
                                      " (" + vexa_suite_format::percentText(virtualShare) + ")",
                            virtualShare / 100, shown.statusColor});
    shown.tiles = tiles(s, language);
    return shown;
}

// The list is in the order added. The first flag gates everything, including Disk Lab, so a caller
// must pass it as true for an installed app, whether or not the tool is there.
std::vector<VexaMemoryCardButton> buttons(const VexaVirtualMemorySummary& summary,
                                          VexaLanguage language, bool ramAppHasToolOrInstall,
                                          bool ramAppInstalled) {
    std::vector<VexaMemoryCardButton> list;
    if (!ramAppHasToolOrInstall) return list;
    list.push_back({VexaSuiteCommandKind::ramSmartOffload,
                    vexaText("Smart Offload", "Akıllı RAM Aç", language), "bolt.fill", true});
    // The title carries the count, "Thaw (3)" for three frozen apps, so the list has to be rebuilt
    // whenever the summary changes.
    if (summary.frozenAppCount >= 1) {
        list.push_back({VexaSuiteCommandKind::ramThawAll,
                        vexaText(fmt::format("Thaw ({})", summary.frozenAppCount),
                                 fmt::format("Uyandır ({})", summary.frozenAppCount), language),
                        "sun.max.fill", false});
    }
    if (ramAppInstalled) {
        list.push_back({VexaSuiteCommandKind::ramOpenDiskLab,
                        vexaText("Disk Lab", "Disk Lab", language),
                        "externaldrive.badge.timemachine", false});
    }
    return list;
}

std::string commandOutcomeMessage(VexaSuiteCommandKind kind, const VexaSuiteCommandResult& result,
                                  VexaLanguage language) {
    // Failure is tested before emptiness, so a failed command with an empty summary can't fall
    // through to a success text.
    if (!result.succeeded) return result.summary;
    if (!result.summary.empty()) return result.summary;
    if (kind == VexaSuiteCommandKind::ramThawAll) {
        return vexaText("Thawed all frozen apps via RodeDOZ CLI",
                        "RodeDOZ CLI ile donuk uygulamalar uyandırıldı", language);
    }
    // Any kind other than thaw ends here, so callers should pass only the two kinds these texts
    // describe.
    return vexaText("Completed RodeDOZ Smart RAM Offload", "RodeDOZ Akıllı RAM Açma tamamlandı",
                    language);
}

}  // namespace vexa_memory_gauge
