// What the offload progress banner shows for one progress record of the suite's RAM app: the
// accent by state and pressure, the step badge, the share done, the bytes moved, the detail line,
// which button it offers and the four phase pills.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"

enum class VexaOffloadPillState { done, active, pending };
enum class VexaOffloadBannerButton { none, cancel, close };

struct VexaOffloadPhasePill {
    std::string title;
    std::string symbol;
    VexaColor tint;
    VexaColor fill;
    bool semibold = false;
    VexaOffloadPillState state = VexaOffloadPillState::pending;
    bool operator==(const VexaOffloadPhasePill&) const = default;
};

struct VexaOffloadBannerPresentation {
    VexaColor accent;
    // While the run goes on: an activity indicator instead of the finished seal.
    bool showsActivity = false;
    std::string badge;
    std::string phaseTitle;
    // "<moved> / <target>" while running towards a target above 0.
    std::optional<std::string> byteFigures;
    std::string percentText;
    // The share done within 0 to 1, for the bar.
    double fraction = 0;
    // Absent when the text in the banner's language is empty.
    std::optional<std::string> detail;
    VexaOffloadBannerButton button = VexaOffloadBannerButton::none;
    std::string cancelTitle;
    // "Close" / "Kapat": names the icon-only close button.
    std::string closeTitle;
    // The four phases; none in the compact banner.
    std::vector<VexaOffloadPhasePill> pills;
    bool operator==(const VexaOffloadBannerPresentation&) const = default;
};

namespace vexa_offload_banner {

// The bar's fill is at least this wide whenever some share is done.
inline constexpr double kMinimumFill = 6;

// `hasCancel` and `hasDismiss`: whether the host handles Cancel and the close button.
VexaOffloadBannerPresentation present(const RodeDOZOffloadLiveProgress& progress,
                                      VexaLanguage language, bool compact, bool hasCancel,
                                      bool hasDismiss);

}  // namespace vexa_offload_banner
