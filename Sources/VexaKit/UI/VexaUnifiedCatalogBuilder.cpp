/*
 * Merges three sources into one list of model rows: a small pinned table, the models discovered on
 * this machine and the catalogue document. buildSourcedRows() adds them in that order and shares
 * one set of seen keys between the passes, so an earlier source wins over a later one under the
 * same key. A discovered model with a catalogue match gets no row of its own; it marks the
 * catalogue row as installed instead. Unless the options turn it off, the list is then sorted by
 * priority and name. Finished rows answer filter and search queries through matches().
 */
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"

#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// The values here are the fallback for a pinned row: context window, vision and reasoning give way
// to the catalogue's when an entry is handed to pinnedRow(), while titles, tags and priority stay
// as written here.
struct PinnedModel {
    std::string_view apiModelId;
    std::string_view titleEn;
    std::string_view titleTr;
    bool isAutoRouter;
    std::int64_t contextWindow;
    bool vision;
    bool reasoning;
    std::string_view summaryEn;
    std::string_view summaryTr;
    std::array<std::string_view, 6> tags;
    // Number of slots in use, counted from the front. The array has a fixed size of six, so a
    // model with five tags leaves its last slot empty, and this count keeps that slot out of the
    // row.
    std::size_t tagCount;
    // Used as the sort priority as it stands. Values 0 to 2 keep these rows ahead of
    // installed-only rows, which start at 10.
    std::int64_t priority;
};

// A caller's own summaries are matched to these entries by index, so reordering or adding an entry
// calls for the same change there.
constexpr std::array<PinnedModel, 3> kPinnedModels{{
    {"trelvin-auto",
     "Trelvin Auto (Smart Cost Router)",
     "Trelvin Auto (Akıllı Maliyet Yönlendirici)",
     true,
     200000,
     true,
     true,
     "Automatically routes each prompt to the best price/quality model on your shared Trelvin "
     "Credits.",
     "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir.",
     {"trelvin", "auto", "router", "smart", "credits", "recommended"},
     6,
     0},
    {"trelvin-agent-pro",
     "Trelvin Agent Pro",
     "Trelvin Agent Pro",
     false,
     200000,
     true,
     true,
     "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.",
     "Karmaşık akıl yürütme, kodlama ve çok adımlı ajan görevleri için üst seviye yönetilen "
     "model.",
     {"trelvin", "agent", "pro", "coding", "vision", "tools"},
     6,
     1},
    {"trelvin-doc-fast",
     "Trelvin Doc Fast",
     "Trelvin Doc Fast",
     false,
     128000,
     true,
     false,
     "Ultra-fast, low-cost managed model tuned for summaries, translations, email drafts, and "
     "documents.",
     "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik "
     "yönetilen model.",
     {"trelvin", "fast", "doc", "summary", "cheap", ""},
     5,
     2},
}};

using vexa_unicode::lowercased;

// Both parts are lowercased, so "Ollama" with "Phi" and "ollama" with "phi" give the same key,
// "ollama:phi". The provider keeps equal model ids from different providers apart.
std::string modelKey(std::string_view providerId, std::string_view apiModelId) {
    return lowercased(providerId) + ":" + lowercased(apiModelId);
}

// The summary comes in as its own argument because the caller may replace the table's text; both
// languages arrive and one is chosen here.
VexaUnifiedModelRowItem pinnedRow(const PinnedModel& pinned,
                                  const std::optional<VexaAIModelSpec>& entry,
                                  const VexaUnifiedCatalogBuilder::PinnedSummary& summary,
                                  VexaLanguage language) {
    VexaUnifiedModelRowItem row;
    row.id = "trelvin/" + std::string(pinned.apiModelId);
    row.apiModelId = pinned.apiModelId;
    // Only the router's title has a Turkish form; the others are names.
    row.displayName = pinned.isAutoRouter ? vexaText(pinned.titleEn, pinned.titleTr, language)
                                          : std::string(pinned.titleEn);
    row.providerId = "trelvin";
    row.vendor = "Trelvin";
    row.isTrelvinManaged = true;
    row.isManagedAutoRouter = pinned.isAutoRouter;
    row.contextWindow = entry ? entry->contextWindow : pinned.contextWindow;
    // The router row is left without a price even when the catalogue has an entry for it; another
    // pinned model shows a price only if it has an entry.
    if (!pinned.isAutoRouter && entry) row.pricing = entry->pricing;
    row.ramFit = VexaAIRamFit::cloud;
    row.supportsVision = entry ? entry->capabilities.vision : pinned.vision;
    row.supportsReasoning = entry ? entry->capabilities.reasoning : pinned.reasoning;
    // The table has no column for tool support, so without a catalogue entry it is taken as
    // present.
    row.supportsTools = entry ? entry->capabilities.toolCalling : true;
    row.summaryText = vexaText(summary.en, summary.tr, language);
    row.tags.assign(pinned.tags.begin(), pinned.tags.begin() + pinned.tagCount);
    row.sortPriority = pinned.priority;
    return row;
}

// Builds the row for a discovered model that has no catalogue match. Facts the discovery does not
// bring, such as context window, price and RAM needs, stay at the row's defaults.
VexaUnifiedModelRowItem installedOnlyRow(const VexaAIDiscoveredLocalModel& model,
                                         std::size_t position, VexaLanguage language) {
    // An exact, case-sensitive comparison with two outcomes: any provider id other than "ollama"
    // is labelled LM Studio and gets no ollamaTag.
    const bool isOllama = model.providerId == "ollama";
    VexaUnifiedModelRowItem row;
    row.id = model.id;
    row.apiModelId = model.apiModelId;
    row.displayName = model.displayName;
    row.providerId = model.providerId;
    row.vendor = isOllama ? "Ollama" : "LM Studio";
    row.isLocal = true;
    row.isInstalledLocally = true;
    row.localSizeBytes = model.sizeBytes;
    // Set without a calculation: hostRamGB is not even passed in, unlike for catalogue rows.
    row.ramFit = VexaAIRamFit::comfortable;
    row.supportsTools = true;
    row.summaryText =
        vexaPlatformText(VexaPlatformText::installedLocallySummary, language, model.providerId);
    row.tags = {"local", "installed", model.providerId};
    // The position is the one in the whole discovered list, matched models included, so numbers
    // may have gaps: the fourth model gets 13 even if the first three were matched. From position
    // 10 on, the values reach the range used for installed catalogue models.
    row.sortPriority = vexaSaturatingAdd(10, static_cast<std::int64_t>(position));
    if (isOllama) row.ollamaTag = model.apiModelId;
    return row;
}

// `installed` may be null and then means that the model was not found on this machine. It decides
// the installed flag, the size on disk and the sort base; the other facts come from the catalogue.
VexaUnifiedModelRowItem catalogRow(const VexaAIModelSpec& model,
                                   const VexaAIDiscoveredLocalModel* installed, double hostRamGB,
                                   VexaLanguage language) {
    const bool isLocal = model.isLocal();
    VexaUnifiedModelRowItem row;
    row.id = model.id;
    row.apiModelId = model.apiModelId;
    row.displayName = model.displayName;
    row.providerId = model.providerId;
    row.vendor = model.vendor;
    row.isTrelvinManaged = vexa_ascii::equalsIgnoringCase(model.providerId, "trelvin");
    row.isLocal = isLocal;
    row.isInstalledLocally = installed != nullptr;
    row.contextWindow = model.contextWindow;
    row.pricing = model.pricing;
    if (model.localSpecs) {
        row.minRamGb = model.localSpecs->minRamGb;
        row.recommendedRamGb = model.localSpecs->recommendedRamGb;
        row.ollamaTag = model.localSpecs->ollamaTag;
    }
    if (installed != nullptr) row.localSizeBytes = installed->sizeBytes;
    row.ramFit = model.ramFit(hostRamGB);
    row.supportsVision = model.capabilities.vision;
    row.supportsReasoning = model.capabilities.reasoning;
    row.supportsTools = model.capabilities.toolCalling;
    row.summaryText = model.summary.resolved(language);
    // The family goes in as the first tag, which also makes it searchable through matches().
    row.tags.push_back(model.family);
    row.tags.insert(row.tags.end(), model.tags.begin(), model.tags.end());
    // Being installed is tested first, so it outranks being local. With a sortOrder of 5, an
    // installed model gets 25, a cloud model 105 and a local model that is not installed 205.
    const std::int64_t base = installed != nullptr ? 20 : isLocal ? 200 : 100;
    // A published sortOrder near the 64-bit limit stays at the limit instead of wrapping round.
    row.sortPriority = vexaSaturatingAdd(base, model.sortOrder);
    return row;
}

// Only `text` is lowercased here; the query has to arrive lowercased, or its capitals would never
// match. matches() does that once for all fields.
bool contains(std::string_view text, std::string_view query) {
    return lowercased(text).find(query) != std::string::npos;
}

}  // namespace

std::string title(VexaAIModelFilterCategory category, VexaLanguage language) {
    switch (category) {
        case VexaAIModelFilterCategory::all:
            return vexaText("All", "Tümü", language);
        case VexaAIModelFilterCategory::trelvin:
            return "Trelvin";
        case VexaAIModelFilterCategory::cloud:
            return vexaText("Cloud", "Bulut", language);
        case VexaAIModelFilterCategory::local:
            return vexaText("Local", "Yerel", language);
        case VexaAIModelFilterCategory::installed:
            return vexaText("Installed", "Yüklü", language);
        case VexaAIModelFilterCategory::reasoning:
            return vexaText("Reasoning", "Akıl Yürütme", language);
        case VexaAIModelFilterCategory::vision:
            return vexaText("Vision", "Görsel", language);
    }
    // Reached only for a value outside the listed categories. With no default case, the compiler
    // can warn when a new category has no title.
    return {};
}

// Each category looks at a single flag, so they overlap: an installed local model with vision
// passes under local, installed and vision alike. Cloud is simply the opposite of local.
bool admits(VexaAIModelFilterCategory category, const VexaAIModelFlags& flags) {
    switch (category) {
        case VexaAIModelFilterCategory::all:
            return true;
        case VexaAIModelFilterCategory::trelvin:
            return flags.isTrelvinManaged;
        case VexaAIModelFilterCategory::cloud:
            return !flags.isLocal;
        case VexaAIModelFilterCategory::local:
            return flags.isLocal;
        case VexaAIModelFilterCategory::installed:
            return flags.isInstalledLocally;
        case VexaAIModelFilterCategory::reasoning:
            return flags.supportsReasoning;
        case VexaAIModelFilterCategory::vision:
            return flags.supportsVision;
    }
    return false;
}

// Category and text must both agree. The query is searched as one piece, not word by word: "agent
// pro" finds "Trelvin Agent Pro", but "pro agent" does not.
bool VexaUnifiedModelRowItem::matches(VexaAIModelFilterCategory category,
                                      std::string_view query) const {
    if (!admits(category, {isTrelvinManaged, isLocal, isInstalledLocally, supportsReasoning,
                           supportsVision})) {
        return false;
    }
    // Trimming comes first, so a query of blanks alone counts as empty and leaves the category as
    // the only filter.
    const std::string needle = lowercased(vexa_unicode::trimmed(query));
    if (needle.empty()) return true;
    for (const std::string* field :
         {&displayName, &apiModelId, &vendor, &providerId, &summaryText}) {
        if (contains(*field, needle)) return true;
    }
    return std::any_of(tags.begin(), tags.end(),
                       [&needle](const std::string& tag) { return contains(tag, needle); });
}

namespace VexaUnifiedCatalogBuilder {

// Gives the size in units of 1024³ bytes: 4194304 pages of 4096 bytes give 16. A result of 0 means
// that the system did not report a usable figure.
double hostPhysicalMemoryGB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Both factors become double before they are multiplied, so the product cannot overflow a
    // long.
    return static_cast<double>(pages) * static_cast<double>(pageSize) / (1024.0 * 1024.0 * 1024.0);
}

// Measures this machine's memory on each call; the overload with hostRamGB takes the figure from
// the caller, which gives the same rows on any host.
std::vector<VexaUnifiedModelRowItem> buildRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language) {
    return buildRows(document, discoveredLocal, language, hostPhysicalMemoryGB());
}

std::vector<VexaUnifiedModelRowItem> buildRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language,
    double hostRamGB) {
    // Runs with the default options and then drops the link from each row to its catalogue model,
    // so the returned rows no longer point into the document.
    std::vector<SourcedRow> sourced =
        buildSourcedRows(document, discoveredLocal, language, hostRamGB, Options{});
    std::vector<VexaUnifiedModelRowItem> rows;
    rows.reserve(sourced.size());
    for (SourcedRow& item : sourced) rows.push_back(std::move(item.row));
    return rows;
}

// Rows from the catalogue pass carry a pointer into `document.models`, so the document must
// outlive the result and its model list must not change meanwhile. Pinned and installed-only rows
// are given no such pointer.
std::vector<SourcedRow> buildSourcedRows(
    const VexaAIModelCatalogDocument& document,
    const std::vector<VexaAIDiscoveredLocalModel>& discoveredLocal, VexaLanguage language,
    double hostRamGB, const Options& options) {
    std::vector<SourcedRow> rows;
    std::unordered_set<std::string> seen;

    for (std::size_t index = 0; index < kPinnedModels.size(); ++index) {
        const PinnedModel& pinned = kPinnedModels[index];
        const PinnedSummary summary = options.pinnedSummaries
                                          ? (*options.pinnedSummaries)[index]
                                          : PinnedSummary{pinned.summaryEn, pinned.summaryTr};
        const std::optional<VexaAIModelSpec> entry =
            options.pinnedRowsTakeCatalogFacts ? document.model(pinned.apiModelId) : std::nullopt;
        rows.push_back({pinnedRow(pinned, entry, summary, language)});
        // Pinned ids go into `seen` without a provider, while the later passes insert
        // "provider:model" keys. A discovered "ollama:trelvin-auto" is therefore not taken for the
        // pinned model "trelvin-auto".
        seen.insert(lowercased(pinned.apiModelId));
        // Adds the id in its prefixed form too, such as "trelvin/trelvin-auto", so that a
        // catalogue entry that writes its model id that way is also left out below.
        if (options.leavesOutPrefixedPinnedIds)
            seen.insert(lowercased("trelvin/" + std::string(pinned.apiModelId)));
    }

    // A later model replaces an earlier one under the same key.
    std::unordered_map<std::string, const VexaAIDiscoveredLocalModel*> byCatalogId;
    // Holds each discovered model under two keys, "provider:model" and the bare model id; the bare
    // one serves the search by Ollama tag. The pointers lead into discoveredLocal, which stays
    // unchanged during the call.
    std::unordered_map<std::string, const VexaAIDiscoveredLocalModel*> byProviderModel;
    for (const VexaAIDiscoveredLocalModel& model : discoveredLocal) {
        if (model.catalogMatch) byCatalogId[lowercased(model.catalogMatch->id)] = &model;
        byProviderModel[modelKey(model.providerId, model.apiModelId)] = &model;
        byProviderModel[lowercased(model.apiModelId)] = &model;
    }

    for (std::size_t position = 0; position < discoveredLocal.size(); ++position) {
        const VexaAIDiscoveredLocalModel& model = discoveredLocal[position];
        // A matched model is shown by its catalogue row, which finds it again through byCatalogId;
        // adding it here as well would list it twice.
        if (model.catalogMatch) continue;
        // The insert both tests and records the key. Of several discoveries under one key the
        // first gets the row, and a catalogue model with that key is skipped later.
        if (!seen.insert(modelKey(model.providerId, model.apiModelId)).second) continue;
        rows.push_back({installedOnlyRow(model, position, language)});
    }

    const auto find = [](const auto& index, const std::string& key) {
        const auto found = index.find(key);
        return found != index.end() ? found->second : nullptr;
    };
    for (const VexaAIModelSpec& model : document.models) {
        // Compares the bare id, the form in which pinned ids were recorded; the "provider:model"
        // test below would not recognize them.
        if (vexa_ascii::equalsIgnoringCase(model.providerId, "trelvin") &&
            seen.contains(lowercased(model.apiModelId))) {
            continue;
        }
        const std::string key = modelKey(model.providerId, model.apiModelId);
        if (!seen.insert(key).second) continue;
        // Tries the most exact link first: the recorded catalogue match, then provider and model
        // id, then the Ollama tag. The tag is looked up as a bare id, so that last step can find a
        // model from any provider.
        const VexaAIDiscoveredLocalModel* installed = find(byCatalogId, lowercased(model.id));
        if (installed == nullptr) installed = find(byProviderModel, key);
        if (installed == nullptr && model.localSpecs && model.localSpecs->ollamaTag)
            installed = find(byProviderModel, lowercased(*model.localSpecs->ollamaTag));
        rows.push_back({catalogRow(model, installed, hostRamGB, language), &model});
    }

    // Unsorted rows keep the order in which they were added: pinned, installed-only, then
    // catalogue order.
    if (!options.sortsByPriority) return rows;
    // Names decide only between equal priorities, such as two cloud models that both have
    // sortOrder 5 and so 105. If the names compare equal too, the stable sort keeps the order in
    // which the rows were added.
    std::stable_sort(rows.begin(), rows.end(), [](const SourcedRow& a, const SourcedRow& b) {
        if (a.row.sortPriority != b.row.sortPriority)
            return a.row.sortPriority < b.row.sortPriority;
        return vexa_unicode::compareLocalized(a.row.displayName, b.row.displayName, true) < 0;
    });
    return rows;
}

}  // namespace VexaUnifiedCatalogBuilder
