/*
 * Checks the text table at compile time, then serves its rows by name or by id, with vexaText
 * choosing the wording.
 */
#include "VexaKit/Localization/VexaPlatformText.hpp"

#include "VexaKit/Localization/VexaLocalization.hpp"

// The rows are indexed by their id; a row out of place would show another text.
static_assert([] {
    for (std::size_t index = 0; index < kVexaPlatformTexts.size(); ++index) {
        if (static_cast<std::size_t>(kVexaPlatformTexts[index].id) != index) return false;
    }
    return true;
}());
// The loop above cannot notice rows missing at the end. The last id is 50, so 51 rows are
// required; an id added after vaultIndexingLine must be named here instead.
static_assert(kVexaPlatformTexts.size() ==
              static_cast<std::size_t>(VexaPlatformText::vaultIndexingLine) + 1);

std::optional<VexaPlatformText> vexaPlatformTextNamed(std::string_view name) {
    for (const VexaPlatformTextRow& row : kVexaPlatformTexts) {
        if (row.name == name) return row.id;
    }
    return std::nullopt;
}

std::string vexaPlatformText(VexaPlatformText id, VexaLanguage language) {
    const VexaPlatformTextRow& row = vexaPlatformTextRow(id);
    return vexaText(row.en, row.tr, language);
}
