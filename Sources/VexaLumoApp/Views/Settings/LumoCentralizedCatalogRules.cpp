/*
 * Turns a model catalog document into the rows, badges and provider switch of a settings card.
 * buildRows takes the kit's sourced rows and joins each with its catalog entry; filteredRows
 * narrows that list with passes and a text search. isActiveRow compares a row with the selected
 * model, and activation picks the provider, model and endpoint for a row. No state is kept between
 * calls, so the rows have to be built again when the document or the language changes.
 */
#include "LumoCentralizedCatalogRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_catalog {

namespace {

using vexa_ai_settings::Badge;
using vexa_ai_settings::Tone;
using vexa_unicode::lowercased;

std::string t(std::string_view en, std::string_view tr, VexaLanguage language) {
    return vexaText(en, tr, language);
}

// The card's own wording of the managed rows; they keep their pinned facts, and the catalog's
// models keep the document's order.
constexpr VexaUnifiedCatalogBuilder::Options kCardRows{
    .pinnedSummaries = {{{
        {"Automatically routes each prompt to the best price/quality model on your shared Trelvin "
         "Credits.",
         "Her istemi ortak Trelvin Kredinizle en verimli fiyat/kalite modeline otomatik "
         "yönlendirir."},
        {"High-capability managed model for complex reasoning, coding, and multi-step workflows.",
         "Karmaşık akıl yürütme, kodlama ve çok adımlı iş akışları için üst seviye yönetilen "
         "model."},
        {"Ultra-fast, economical managed model for summaries, translations, and document "
         "workflows.",
         "Özetleme, çeviri ve belge iş akışları için çok hızlı ve ekonomik yönetilen model."},
    }}},
    .pinnedRowsTakeCatalogFacts = false,
    .leavesOutPrefixedPinnedIds = false,
    .sortsByPriority = false,
};

// The entry is copied into spec, so the row's spec does not depend on the document once the row is
// built. A null entry leaves spec empty, and readers such as localFact have to allow for that.
CatalogRow cardRow(const VexaUnifiedCatalogBuilder::SourcedRow& sourced) {
    CatalogRow row{sourced.row};
    if (sourced.catalogEntry != nullptr) row.spec = *sourced.catalogEntry;
    return row;
}

// The kit's chip of the same name: the card's filters are the same but for `installed`.
static_assert([] {
    // Each filter's raw text must also name a kit category, because category dereferences the
    // lookup without a check. A new filter with no counterpart in the kit stops the build here
    // instead of giving an empty optional at run time.
    for (const LumoCentralCatalogFilter filter : allCases<LumoCentralCatalogFilter>()) {
        if (!fromRaw<VexaAIModelFilterCategory>(toRaw(filter))) return false;
    }
    return true;
}());
// The two enums are matched by raw text and not by position, so their cases may stand in different
// orders.
VexaAIModelFilterCategory category(LumoCentralCatalogFilter filter) {
    return *fromRaw<VexaAIModelFilterCategory>(toRaw(filter));
}

// Lower-cases the text but not the query: callers pass a query that is already lower-cased, as
// filteredRows does. An empty query is found in any text.
bool contains(std::string_view text, std::string_view query) {
    return lowercased(text).find(query) != std::string::npos;
}

// A field of the entry's local facts, when the entry has them.
std::optional<std::string> localFact(const CatalogRow& row,
                                     std::optional<std::string> VexaAILocalModelSpecs::*fact) {
    // The catalog entry and the local specs inside it can each be missing. Both cases give
    // nullopt, as does a field that is itself unset, so a caller needs just one value_or for its
    // fallback.
    if (!row.spec || !row.spec->localSpecs) return std::nullopt;
    return (*row.spec->localSpecs).*fact;
}

}  // namespace

std::string title(LumoCentralCatalogFilter filter, VexaLanguage language) {
    return ::title(category(filter), language);
}

std::vector<CatalogRow> buildRows(const VexaAIModelCatalogDocument& document,
                                  VexaLanguage language) {
    // Installed models stay out of the card's rows, and it shows no memory fit.
    const std::vector<VexaUnifiedCatalogBuilder::SourcedRow> sourced =
        VexaUnifiedCatalogBuilder::buildSourcedRows(document, {}, language, 0, kCardRows);
    std::vector<CatalogRow> rows;
    rows.reserve(sourced.size());
    for (const VexaUnifiedCatalogBuilder::SourcedRow& item : sourced) rows.push_back(cardRow(item));
    return rows;
}

// The flags go to the kit by position, so a change of their order there must be followed here. The
// constant false stands where a row would say that it is installed, which no row of this card is.
bool passes(const CatalogRow& row, LumoCentralCatalogFilter filter) {
    return admits(category(filter), {row.isTrelvinManaged, row.isLocal, false,
                                     row.supportsReasoning, row.supportsVision});
}

std::vector<CatalogRow> filteredRows(const std::vector<CatalogRow>& rows,
                                     LumoCentralCatalogFilter filter, std::string_view query) {
    // Prepared once for all rows, in the form contains expects. "  GPT " becomes "gpt"; a query of
    // blanks becomes empty and switches the text test off.
    const std::string needle = lowercased(vexa_unicode::trimmed(query));
    std::vector<CatalogRow> shown;
    for (const CatalogRow& row : rows) {
        if (!passes(row, filter)) continue;
        // A row is dropped when all five fields miss, so one hit keeps it. The fields are searched
        // one by one and the query as a single piece: words split between vendor and name do not
        // match.
        if (!needle.empty() && !contains(row.displayName, needle) &&
            !contains(row.apiModelId, needle) && !contains(row.vendor, needle) &&
            !contains(row.providerId, needle) && !contains(row.summaryText, needle)) {
            continue;
        }
        shown.push_back(row);
    }
    return shown;
}

bool isActiveRow(const CatalogRow& row, std::string_view selectedModel) {
    const std::string model = lowercased(selectedModel);
    // activation can hand over the API model id, the row id or the Ollama tag as the model, so all
    // three are compared. A row without a tag skips that last comparison.
    return model == lowercased(row.apiModelId) || model == lowercased(row.id) ||
           (row.ollamaTag && model == lowercased(*row.ollamaTag));
}

Activation activation(const CatalogRow& row, LumoProviderKind selectedProvider,
                      const VexaAIModelCatalogDocument& document) {
    // The order of the branches decides: a row marked both managed and local activates as managed.
    // The selected provider and the document matter only to rows that are neither.
    if (row.isTrelvinManaged) return {LumoProviderKind::trelvinCredits, row.apiModelId, {}};
    if (row.isLocal) {
        const std::string provider = lowercased(row.providerId);
        // The provider id is compared lower-cased, so "MLXServer" reaches the MLX branch. Each
        // local branch prefers the runtime's own name for the model and falls back to the API
        // model id.
        if (provider == "ollama")
            return {LumoProviderKind::ollama, row.ollamaTag.value_or(row.apiModelId), {}};
        if (provider == "mlx" || provider == "mlxserver") {
            return {LumoProviderKind::mlxServer,
                    localFact(row, &VexaAILocalModelSpecs::mlxRepo).value_or(row.apiModelId),
                    {}};
        }
        // A local row with any other provider id ends up here, so LM Studio is the default among
        // the local runtimes.
        return {LumoProviderKind::lmStudio,
                localFact(row, &VexaAILocalModelSpecs::lmStudioId).value_or(row.apiModelId),
                {}};
    }
    // With credits already selected a cloud row keeps that provider, and the model is named by the
    // row id; the managed branch above uses the API model id instead.
    if (selectedProvider == LumoProviderKind::trelvinCredits)
        return {LumoProviderKind::trelvinCredits, row.id, {}};
    std::optional<std::string> endpoint;
    // The endpoint stays absent when the document has no such provider or its format is a
    // different one. The row then still activates as openAICompatible, without an override.
    if (const auto spec = document.provider(row.providerId);
        spec && spec->apiFormat == "openai-compatible") {
        endpoint = spec->defaultBaseUrl;
    }
    return {LumoProviderKind::openAICompatible, row.apiModelId, endpoint};
}

std::optional<std::string> contextBadge(std::int64_t contextWindow) {
    // Keeps out zero, negative and small values, which would otherwise read "0K ctx". The division
    // drops the remainder, so 131072 gives "131K ctx" and 1999 gives "1K ctx".
    if (contextWindow < 1000) return std::nullopt;
    return std::to_string(contextWindow / 1000) + "K ctx";
}

std::vector<Badge> nameBadges(const CatalogRow& row, VexaLanguage language) {
    std::vector<Badge> badges;
    if (row.apiModelId == "trelvin-auto")
        badges.push_back({t("Auto Router", "Akıllı Yönlendirici", language), Tone::accent});
    if (row.isLocal) badges.push_back({t("Local", "Yerel", language), Tone::success});
    return badges;
}

std::vector<Badge> detailBadges(const CatalogRow& row, VexaLanguage language) {
    std::vector<Badge> badges;
    if (auto context = contextBadge(row.contextWindow))
        badges.push_back({std::move(*context), Tone::secondary});
    if (row.supportsReasoning)
        badges.push_back({t("Reasoning", "Akıl Yürütme", language), Tone::accent});
    if (row.supportsVision) badges.push_back({t("Vision", "Görsel", language), Tone::secondary});
    return badges;
}

std::string syncToast(std::size_t catalogModelCount, VexaLanguage language) {
    const std::string count = std::to_string(catalogModelCount);
    return t("Synced centralized AI model catalog (" + count + " models)",
             "Merkezi AI model kataloğu güncellendi (" + count + " model)", language);
}

std::string syncFailedToast(VexaLanguage language) {
    return t("Could not reach the AI model catalog; the catalog shown was kept.",
             "AI model kataloğuna ulaşılamadı; gösterilen katalog korundu.", language);
}

// Designated initializers have to follow the declaration order of Texts. A member left out here
// would become an empty string without an error.
Texts texts(VexaLanguage language) {
    return {
        .title = t("Centralized Trelvin AI Model Catalog", "Merkezi Trelvin AI Model Kataloğu",
                   language),
        .syncButton = t("Sync Catalog", "Kataloğu Güncelle", language),
        .searchPlaceholder =
            t("Search catalog (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)",
              "Katalogda ara (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)", language),
        .emptyList = t("No catalog models match this filter.",
                       "Bu filtreyle eşleşen model bulunamadı.", language),
        .filterChips = t("Catalog filter", "Katalog filtresi", language),
        .switchModel = t("Switch", "Geç", language),
        .cancel = t("Cancel", "Vazgeç", language),
    };
}

}  // namespace lumo_catalog
