/*
 * Turns one offload progress record into the finished texts, colours, button choice and pills of
 * the banner, in the language asked for. present() works from its arguments alone and keeps no
 * state, so equal inputs give equal presentations. It settles the accent first because the active
 * pill is drawn in it, then fills in the texts, and builds the pills last, only for the full-size
 * banner.
 */
#include "VexaKit/UI/VexaOffloadProgressBannerRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"

namespace vexa_offload_banner {

namespace {

// The order of the checks matters: a completed summary is shown as a success even if its last
// pressure was "critical". A pressure text other than the two tested here falls through to violet.
VexaColor accentOf(const RodeDOZOffloadLiveProgress& progress) {
    if (progress.isCompletedSummary) return VexaGlassTokens::success;
    if (progress.livePressure == "critical") return VexaGlassTokens::danger;
    if (progress.livePressure == "warning") return VexaGlassTokens::warning;
    return VexaSuiteTints::ramViolet;
}

// The record keeps its share within 0 to 1; one decoded from elsewhere is held there too.
double heldFraction(double fraction) {
    // NaN has to be caught before the clamp: it compares false with both bounds, so std::clamp
    // would hand it back and it would reach the bar and the percent text.
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

struct Phase {
    const char* en;
    const char* tr;
};
// Kept in step order, since present() reads entry index - 1 for step index. Its loop runs to a
// literal 4, so the table and the loop have to change together.
constexpr Phase kPhases[] = {{"1. Measure RAM", "1. Bellek Ölçümü"},
                             {"2. Freeze Idle Apps", "2. Pasifleri Dondur"},
                             {"3. Swap Wave", "3. Swap Dalgası"},
                             {"4. Release & Verify", "4. İade & Sonuç"}};

VexaOffloadPhasePill pill(std::int64_t index, const Phase& phase,
                          const RodeDOZOffloadLiveProgress& progress, VexaColor accent,
                          VexaLanguage language) {
    // Steps count from 1. Running at stepIndex 3, pills 1 and 2 are done, 3 is active and 4 is
    // pending; a completed summary marks all four done.
    const bool done = progress.isCompletedSummary || index < progress.stepIndex;
    const bool active = progress.isRunning && index == progress.stepIndex;
    VexaOffloadPhasePill pill;
    pill.title = vexaText(phase.en, phase.tr, language);
    if (done) {
        pill.state = VexaOffloadPillState::done;
        pill.symbol = "checkmark.circle.fill";
        pill.tint = VexaGlassTokens::success;
        // Both flags hold only for a record that is a completed summary and still running; done
        // wins then, but the pill at stepIndex keeps the stronger fill.
        pill.fill = vexa_suite_format::faded(pill.tint, active ? 0.22 : 0.14);
        pill.semibold = true;
    } else if (active) {
        pill.state = VexaOffloadPillState::active;
        pill.symbol = "bolt.circle.fill";
        pill.tint = accent;
        pill.fill = vexa_suite_format::faded(pill.tint, 0.22);
        pill.semibold = true;
    } else {
        // Also reached by the current step of a run that has stopped without a summary: at
        // stepIndex 2, pill 1 is done and 2 to 4 are pending.
        pill.state = VexaOffloadPillState::pending;
        pill.symbol = "circle";
        pill.tint = VexaGlassTokens::textMuted;
        pill.fill = vexa_suite_format::faded(pill.tint, 0.06);
    }
    return pill;
}

}  // namespace

VexaOffloadBannerPresentation present(const RodeDOZOffloadLiveProgress& progress,
                                      VexaLanguage language, bool compact, bool hasCancel,
                                      bool hasDismiss) {
    VexaOffloadBannerPresentation shown;
    shown.accent = accentOf(progress);
    shown.showsActivity = progress.isRunning;
    shown.badge = progress.isCompletedSummary
                      ? vexaText("DONE", "TAMAMLANDI", language)
                      : vexaText(fmt::format("STEP {}/{}", progress.stepIndex, progress.totalSteps),
                                 fmt::format("ADIM {}/{}", progress.stepIndex, progress.totalSteps),
                                 language);
    shown.phaseTitle = vexaText(progress.phaseTitleEN, progress.phaseTitleTR, language);
    if (progress.isRunning && progress.targetBytes > 0) {
        shown.byteFigures = VexaByteFormatter::format(progress.allocatedBytes) + " / " +
                            VexaByteFormatter::format(progress.targetBytes);
    }
    shown.fraction = heldFraction(progress.fractionCompleted);
    // Made from the held share, so text and bar agree: a recorded 1.7 fills the bar and is
    // formatted as 100.
    shown.percentText = vexa_suite_format::percentText(shown.fraction * 100);
    std::string detail = vexaText(progress.detailEN, progress.detailTR, language);
    if (!detail.empty()) shown.detail = std::move(detail);
    // The run's state picks the button and the host's flag decides whether it appears, so a
    // running record without a cancel handler gets none, even when hasDismiss is set.
    if (progress.isRunning && hasCancel) {
        shown.button = VexaOffloadBannerButton::cancel;
    } else if (!progress.isRunning && hasDismiss) {
        shown.button = VexaOffloadBannerButton::close;
    }
    shown.cancelTitle = vexaText("Cancel", "İptal", language);
    shown.closeTitle = vexaText("Close", "Kapat", language);
    if (!compact) {
        for (std::int64_t index = 1; index <= 4; ++index) {
            shown.pills.push_back(
                pill(index, kPhases[index - 1], progress, shown.accent, language));
        }
    }
    return shown;
}

}  // namespace vexa_offload_banner
