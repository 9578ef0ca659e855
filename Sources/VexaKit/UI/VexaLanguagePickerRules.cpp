/*
 * Works out the texts, check marks and width of the language controls and applies a choice to the
 * shared preference. The item values that entries builds are the ones selection returns and choose
 * accepts, so the system code and the raw values must stay the same in all three. No state is kept
 * here: the follow-system flag belongs to the caller and comes in as an argument or goes out
 * through a callback.
 */
#include "VexaKit/UI/VexaLanguagePickerRules.hpp"

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace vexa_language_picker {

std::string systemMenuLabel(VexaLanguage language, VexaLanguage systemLanguage) {
    return vexaText("System Language", "Sistem Dili", language) + " (" +
           std::string(systemLanguage.nativeName()) + ")";
}

std::string title(const std::optional<std::string>& given, VexaLanguage language) {
    return given ? *given : vexaText("Language", "Dil", language);
}

std::vector<Entry> entries(VexaLanguage language, bool followingSystem,
                           VexaLanguage systemLanguage) {
    std::vector<Entry> list;
    list.push_back({std::string(VexaLanguage::systemPreferenceCode),
                    systemMenuLabel(language, systemLanguage), followingSystem});
    for (const VexaLanguage entry : VexaLanguage::sortedCases()) {
        list.push_back({std::string(entry.rawValue()), entry.displayName(),
                        !followingSystem && entry == language});
    }
    return list;
}

std::string selection(bool followingSystem, VexaLanguage language) {
    return followingSystem ? std::string(VexaLanguage::systemPreferenceCode)
                           : std::string(language.rawValue());
}

double heldWidth(double natural) {
    // A NaN (nothing laid out yet) is held at the floor.
    if (!(natural >= kMinimumWidth)) return kMinimumWidth;
    // With the limits 190 and 260, a natural width of 150 gives 190, 220 stays 220 and 400 gives
    // 260.
    return std::min(natural, kMaximumWidth);
}

bool choose(std::string_view value, const std::function<void(bool)>& setFollowingSystem,
            const std::function<void(VexaLanguage)>& onSelect) {
    if (value == VexaLanguage::systemPreferenceCode) {
        setFollowingSystem(true);
        VexaLanguage::applyFollowSystem([&] { onSelect(VexaLanguage::systemResolved()); });
        return true;
    }
    // The lookup comes before any write, so an unknown value leaves the preference and the flag as
    // they were.
    const auto language = VexaLanguage::fromRawValue(value);
    if (!language) return false;
    VexaLanguage::setCurrent(*language);
    setFollowingSystem(false);
    onSelect(*language);
    return true;
}

}  // namespace vexa_language_picker

VexaLayoutDirection layoutDirection(VexaLanguage language) {
    return language.isRTL() ? VexaLayoutDirection::rightToLeft : VexaLayoutDirection::leftToRight;
}
