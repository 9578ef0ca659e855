// What the kit's two language controls show and do: the language picker of a settings sheet and
// the compact language menu of a header. Both list the follow-system choice, then the 37
// languages by English name, and run the same selection steps on the shared preference. Also the
// reading direction that a language gives a view tree.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace vexa_language_picker {

// One menu item: "system" or a language's raw value, its text, and whether it carries the check
// mark of the menu button.
struct Entry {
    std::string value;
    std::string title;
    bool checked = false;
    bool operator==(const Entry&) const = default;
};

// "System Language (<native name of systemLanguage>)" in `language`.
std::string systemMenuLabel(VexaLanguage language, VexaLanguage systemLanguage);
// The title a caller gave, else "Language" / "Dil" in `language`.
std::string title(const std::optional<std::string>& given, VexaLanguage language);

// The system item, then every language of VexaLanguage::sortedCases() with its display name.
// While following the system only the system item is checked, else the item of `language`.
std::vector<Entry> entries(VexaLanguage language, bool followingSystem,
                           VexaLanguage systemLanguage);
// The picker's selection: "system" while following the system, else the language's raw value.
std::string selection(bool followingSystem, VexaLanguage language);

// The width a title-less picker is held to, in points.
inline constexpr double kMinimumWidth = 190;
inline constexpr double kMaximumWidth = 260;
double heldWidth(double natural);

// The selection steps; false for a value that is neither "system" nor a raw value, which changes
// nothing. "system": sets the follow-system flag, follows the system (stored "system", one change
// notice), then tells `onSelect` the system's language with the persistence guard raised, so a
// callback that sets the language keeps the stored "system". A language: stores it (one notice),
// clears the flag, then tells `onSelect`.
bool choose(std::string_view value, const std::function<void(bool)>& setFollowingSystem,
            const std::function<void(VexaLanguage)>& onSelect);

}  // namespace vexa_language_picker

// The reading direction of a view tree in a language: right to left for the languages whose
// isRTL is true (Arabic, Persian, Hebrew), left to right for the others.
enum class VexaLayoutDirection { leftToRight, rightToLeft };
VexaLayoutDirection layoutDirection(VexaLanguage language);
