// What the settings sheet's model catalog card computes: the rows (three pinned gateway models,
// then the published catalog's models without duplicates), the six filters and the search, the
// active-row test, the provider kind, model and endpoint a row activates, and the card's texts.
// Plain functions; the card's QML adapter calls them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsRules.hpp"
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

enum class LumoCentralCatalogFilter { all, trelvin, cloud, local, reasoning, vision };

template <>
struct VexaRawValueTable<LumoCentralCatalogFilter> {
    static constexpr std::array<std::pair<LumoCentralCatalogFilter, std::string_view>, 6> entries{{
        {LumoCentralCatalogFilter::all, "all"},
        {LumoCentralCatalogFilter::trelvin, "trelvin"},
        {LumoCentralCatalogFilter::cloud, "cloud"},
        {LumoCentralCatalogFilter::local, "local"},
        {LumoCentralCatalogFilter::reasoning, "reasoning"},
        {LumoCentralCatalogFilter::vision, "vision"},
    }};
};

namespace lumo_catalog {

// The chip text; "Trelvin" in every language.
std::string title(LumoCentralCatalogFilter filter, VexaLanguage language);

// A row of the kit's list as the card builds it, with the whole catalog entry it shows: absent
// for the pinned rows.
struct CatalogRow : VexaUnifiedModelRowItem {
    std::optional<VexaAIModelSpec> spec;
    bool operator==(const CatalogRow&) const = default;
};

// The pinned rows, then the document's models in its order: a managed model under a pinned API
// model id and a second model with the same provider and API model id (ignoring case) are left
// out. Installed local models never become rows.
std::vector<CatalogRow> buildRows(const VexaAIModelCatalogDocument& document,
                                  VexaLanguage language);
bool passes(const CatalogRow& row, LumoCentralCatalogFilter filter);
// The rows that pass the filter and whose name, API model id, vendor, provider id or summary
// holds the query (trimmed, lower-cased) in any letter case; a blank query keeps every row.
std::vector<CatalogRow> filteredRows(const std::vector<CatalogRow>& rows,
                                     LumoCentralCatalogFilter filter, std::string_view query);

// The selected model in any letter case equals the row's API model id, id or Ollama tag.
bool isActiveRow(const CatalogRow& row, std::string_view selectedModel);

// What a click hands to the view model's selectProviderAndModel.
struct Activation {
    LumoProviderKind kind = LumoProviderKind::trelvinCredits;
    std::string model;
    std::optional<std::string> endpointOverride;
    bool operator==(const Activation&) const = default;
};
Activation activation(const CatalogRow& row, LumoProviderKind selectedProvider,
                      const VexaAIModelCatalogDocument& document);

// "200K ctx" for 200000 tokens (whole thousands); absent below 1000.
std::optional<std::string> contextBadge(std::int64_t contextWindow);
// Beside the name: "Auto Router" for "trelvin-auto" exactly, "Local" for local rows.
std::vector<vexa_ai_settings::Badge> nameBadges(const CatalogRow& row, VexaLanguage language);
// After the API model id: context, "Reasoning", "Vision".
std::vector<vexa_ai_settings::Badge> detailBadges(const CatalogRow& row, VexaLanguage language);

// After a forced sync the catalog address answered: N counts the catalog's own models.
std::string syncToast(std::size_t catalogModelCount, VexaLanguage language);
// After a forced sync that did not reach the catalog address: the cached catalog stays.
std::string syncFailedToast(VexaLanguage language);

struct Texts {
    std::string title;
    std::string syncButton;
    std::string searchPlaceholder;
    std::string emptyList;
    std::string filterChips;
    std::string switchModel;
    std::string cancel;
    bool operator==(const Texts&) const = default;
};
Texts texts(VexaLanguage language);

}  // namespace lumo_catalog
