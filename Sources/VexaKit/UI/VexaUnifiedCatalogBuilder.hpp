// The rows of the model lists: the maker's three managed models, the models found installed in
// the local runtimes and the published catalog's models, merged into one list in display order,
// with the filter chips and the search rule that narrow it. The unified AI settings card and the
// settings sheet's catalog card both build their rows here, each with its own options.
// Pure functions over their arguments (and the machine's memory size); nothing is kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

// The filter chips above the list, in chip order.
enum class VexaAIModelFilterCategory { all, trelvin, cloud, local, installed, reasoning, vision };

template <>
struct VexaRawValueTable<VexaAIModelFilterCategory> {
    static constexpr std::array<std::pair<VexaAIModelFilterCategory, std::string_view>, 7> entries{{
        {VexaAIModelFilterCategory::all, "all"},
        {VexaAIModelFilterCategory::trelvin, "trelvin"},
        {VexaAIModelFilterCategory::cloud, "cloud"},
        {VexaAIModelFilterCategory::local, "local"},
        {VexaAIModelFilterCategory::installed, "installed"},
        {VexaAIModelFilterCategory::reasoning, "reasoning"},
        {VexaAIModelFilterCategory::vision, "vision"},
    }};
};

// The chip title; "Trelvin" is the maker's brand word in every language.
std::string title(VexaAIModelFilterCategory category, VexaLanguage language);

// The chip's test of a row's flags, before any search.
struct VexaAIModelFlags {
    bool isTrelvinManaged = false;
    bool isLocal = false;
    bool isInstalledLocally = false;
    bool supportsReasoning = false;
    bool supportsVision = false;
};
bool admits(VexaAIModelFilterCategory category, const VexaAIModelFlags& flags);

struct VexaUnifiedModelRowItem {
    std::string id;
    // The model name sent to the runtime or gateway.
    std::string apiModelId;
    std::string displayName;
    // "trelvin" for the managed models, "ollama" or "lmstudio" for installed ones.
    std::string providerId;
    std::string vendor;
    bool isTrelvinManaged = false;
    // The automatic price/quality router ("trelvin-auto" only).
    bool isManagedAutoRouter = false;
    bool isLocal = false;
    bool isInstalledLocally = false;
    // Tokens; 0 when none is given.
    std::int64_t contextWindow = 0;
    std::optional<VexaAIModelPricing> pricing;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<std::int64_t> localSizeBytes;
    VexaAIRamFit ramFit = VexaAIRamFit::cloud;
    bool supportsVision = false;
    bool supportsReasoning = false;
    bool supportsTools = false;
    std::string summaryText;
    // Search words.
    std::vector<std::string> tags;
    // First sort key, ascending.
    std::int64_t sortPriority = 0;
    std::optional<std::string> ollamaTag;

    // Whether the row is listed under `category` for the typed `query`: the category first, then
    // the query trimmed and lower-cased as one substring of the lower-cased name, API model id,
    // vendor, provider id, summary or a tag. A blank query admits every row of the category.
    bool matches(VexaAIModelFilterCategory category, std::string_view query) const;

    bool operator==(const VexaUnifiedModelRowItem&) const = default;
};

namespace VexaUnifiedCatalogBuilder {

// A managed row's summary in both languages.
struct PinnedSummary {
    std::string_view en;
    std::string_view tr;
};

// What the lists built from these rows do differently; the defaults are the unified AI settings
// card's.
struct Options {
    // The three managed rows' summaries, in their order; absent: the unified card's own.
    std::optional<std::array<PinnedSummary, 3>> pinnedSummaries;
    // A managed catalog entry under a pinned API model id gives that row its context window,
    // capabilities and (but for the router) price; false: the pinned facts stay.
    bool pinnedRowsTakeCatalogFacts = true;
    // A managed catalog entry whose API model id is "trelvin/" and a pinned id is left out too.
    bool leavesOutPrefixedPinnedIds = true;
    // Sorted as buildRows says; false: the managed rows, the installed-only rows, then the
    // catalog's in the document's order.
    bool sortsByPriority = true;
};

// A row and the catalog entry it shows: null for the managed and the installed-only rows, else
// an entry of the document, which must outlive it.
struct SourcedRow {
    VexaUnifiedModelRowItem row;
    const VexaAIModelSpec* catalogEntry = nullptr;
};

// The rows buildRows gives, as `options` shape them.
std::vector<SourcedRow> buildSourcedRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language,
    double hostRamGB, const Options& options);

// The three managed rows first (priorities 0 to 2), then installed models the catalog lacks
// (10 + their position among the discovered models), then catalog models: 20 + sortOrder when
// installed, 100 + sortOrder in the cloud, 200 + sortOrder when local and not installed.
// Duplicates by provider and API model id (ignoring case) keep the first. Sorted by priority,
// then by title (localized, case-insensitive, in the process's locale), stably. `hostRamGB` is
// this machine's physical memory in GiB; the overload without it reads the machine's.
std::vector<VexaUnifiedModelRowItem> buildRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language);
std::vector<VexaUnifiedModelRowItem> buildRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language,
    double hostRamGB);

// This machine's physical memory in GiB (bytes / 2^30); 0 when the system does not say.
double hostPhysicalMemoryGB();

}  // namespace VexaUnifiedCatalogBuilder
