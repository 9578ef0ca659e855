/*
 * Answers lookups, filters and memory-fit questions over a decoded model catalog, and converts the
 * catalog's records to and from JSON. Decoding starts at the document and descends through the
 * provider and model lists into their nested records, and encoding mirrors that path key for key.
 * The queries read only what decoding stored: they change nothing, hand out copies and let
 * publication order decide between competing entries. Nothing is indexed, so a query walks its
 * list. The helpers in the unnamed namespaces keep one rule in one place for the several functions
 * that rely on it.
 */
#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"

#include <algorithm>

#include "VexaKit/Utilities/VexaUnicode.hpp"

using vexa_json::optional;
using vexa_json::putOptional;
using vexa_json::required;
using vexa_json::requireObject;

namespace {

// Serves both strings and lists, because empty() is all it asks of a form. For Turkish with tr ""
// and en "Fast" it gives "Fast"; when both forms are empty the result is empty too. It returns a
// reference to one of its arguments, which the resolved() methods turn into a copy by returning by
// value.
template <class Form>
const Form& preferredForm(const Form& tr, const Form& en, VexaLanguage language) {
    if (language == VexaLanguage::tr) return tr.empty() ? en : tr;
    return en.empty() ? tr : en;
}

// One test for providers and models, so that both read their deployment text alike. "LOCAL"
// matches; "local " with a trailing space does not.
bool isLocalDeployment(std::string_view deployment) {
    return vexa_unicode::lowercased(deployment) == "local";
}

// The presence test must come before the dereference. filteredModels in turn reads a filter's
// value only after this has returned true. A text of one space is not empty and so counts as a
// filter.
bool isActiveFilter(const std::optional<std::string_view>& filter) {
    return filter && !filter->empty();
}

}  // namespace

std::string VexaAILocalizedText::resolved(VexaLanguage language) const {
    return preferredForm(tr, en, language);
}

std::vector<std::string> VexaAILocalizedList::resolved(VexaLanguage language) const {
    return preferredForm(tr, en, language);
}

bool VexaAIProviderSpec::isLocal() const { return isLocalDeployment(deployment); }

// An absent price counts as 0, so a record with no prices at all reads as free. Input 0 with
// output 0.5 is not free, while a record whose only non-zero price is batchInputPer1M is.
bool VexaAIModelPricing::isFree() const {
    return inputPer1M.value_or(0) == 0 && outputPer1M.value_or(0) == 0;
}

bool VexaAIModelSpec::isLocal() const { return isLocalDeployment(deployment); }

VexaAIRamFit VexaAIModelSpec::ramFit(double hostRamGB) const {
    // This also guards the dereferences below. A model deployed elsewhere stays cloud even if it
    // carries local specs.
    if (!isLocal() || !localSpecs) return VexaAIRamFit::cloud;
    // With a minimum of 16 and no recommended figure, the comfortable threshold is 1.5 * 16 = 24:
    // a host with 24 is comfortable, one with 16 is tight and one with 15.9 exceeds. With neither
    // figure given, the thresholds are 8 and 12.
    const double minimum = localSpecs->minRamGb.value_or(8);
    const double recommended = localSpecs->recommendedRamGb.value_or(1.5 * minimum);
    // The recommended figure is tested first because a host that meets it normally meets the
    // minimum too, and the other order would report such a host as tight. Both bounds are
    // inclusive.
    if (hostRamGB >= recommended) return VexaAIRamFit::comfortable;
    if (hostRamGB >= minimum) return VexaAIRamFit::tight;
    return VexaAIRamFit::exceeds;
}

// Ids are not checked for uniqueness when the document is read, so with two equal ids the earlier
// provider hides the later one. An unknown id gives nullopt.
std::optional<VexaAIProviderSpec> VexaAIModelCatalogDocument::provider(std::string_view id) const {
    for (const auto& candidate : providers) {
        if (vexa_unicode::equalsIgnoringCase(candidate.id, id)) return candidate;
    }
    return std::nullopt;
}

std::optional<VexaAIModelSpec> VexaAIModelCatalogDocument::model(std::string_view idOrAlias) const {
    // The argument is normalized once, ahead of the walk, so "  GPT-X " and "gpt-x" ask for the
    // same entry.
    const std::string key = vexa_unicode::lowercased(vexa_unicode::trimmed(idOrAlias));
    // Without this exit a blank argument would match the first model that has an empty id, API
    // model id or alias.
    if (key.empty()) return std::nullopt;
    // The three kinds of name are alternatives within one entry, not three passes over the list.
    // Position therefore beats kind: if the first model has the alias "fast" and the second has
    // the id "fast", the first is returned.
    const auto matches = [&](const VexaAIModelSpec& candidate) {
        return vexa_unicode::lowercased(candidate.id) == key ||
               vexa_unicode::lowercased(candidate.apiModelId) == key ||
               std::any_of(candidate.aliases.begin(), candidate.aliases.end(),
                           [&](const std::string& alias) {
                               return vexa_unicode::lowercased(alias) == key;
                           });
    };
    for (const auto& candidate : models) {
        if (matches(candidate)) return candidate;
    }
    return std::nullopt;
}

// Each filter can only drop a model, so the filters combine as "and", and with none active the
// result is a copy of the whole list. sortOrder is not applied here; a caller that wants that
// order must sort the result itself.
std::vector<VexaAIModelSpec> VexaAIModelCatalogDocument::filteredModels(
    std::optional<std::string_view> providerId, std::optional<std::string_view> deployment,
    std::optional<std::string_view> recommendedFor, bool requiringToolCalling,
    bool requiringVision) const {
    std::vector<VexaAIModelSpec> selected;
    for (const auto& candidate : models) {
        if (isActiveFilter(providerId) &&
            !vexa_unicode::equalsIgnoringCase(candidate.providerId, *providerId)) {
            continue;
        }
        if (isActiveFilter(deployment) &&
            !vexa_unicode::equalsIgnoringCase(candidate.deployment, *deployment)) {
            continue;
        }
        // Unlike the two filters above, this one compares exact text: "Coding" does not find a
        // model labelled "coding". A model with no labels is dropped whenever the filter is
        // active.
        if (isActiveFilter(recommendedFor) &&
            std::find(candidate.recommendedFor.begin(), candidate.recommendedFor.end(),
                      *recommendedFor) == candidate.recommendedFor.end()) {
            continue;
        }
        // False means "do not care", not "without": models that have the capability stay in the
        // result either way.
        if (requiringToolCalling && !candidate.capabilities.toolCalling) continue;
        if (requiringVision && !candidate.capabilities.vision) continue;
        selected.push_back(candidate);
    }
    return selected;
}

void to_json(Json& json, const VexaAILocalizedText& text) {
    json = Json{{"tr", text.tr}, {"en", text.en}};
}

// Fields are assigned as they are read, here and in the other readers, so a failure part-way
// leaves the target half filled. Such a target must be dropped, not used.
void from_json(const Json& json, VexaAILocalizedText& text) {
    requireObject(json, "localized text");
    text.tr = required<std::string>(json, "tr");
    text.en = required<std::string>(json, "en");
}

void to_json(Json& json, const VexaAILocalizedList& list) {
    json = Json{{"tr", list.tr}, {"en", list.en}};
}

// The two lists are read independently and their lengths are not compared, so item 2 in Turkish
// need not be the counterpart of item 2 in English.
void from_json(const Json& json, VexaAILocalizedList& list) {
    requireObject(json, "localized list");
    list.tr = required<std::vector<std::string>>(json, "tr");
    list.en = required<std::vector<std::string>>(json, "en");
}

// The key spellings must stay the same as in from_json below. That reader requires each of these
// keys, so one renamed on this side only would make a written catalog unreadable.
void to_json(Json& json, const VexaAIProviderSpec& provider) {
    json = Json{
        {"id", provider.id},
        {"name", provider.name},
        {"shortName", provider.shortName},
        {"deployment", provider.deployment},
        {"apiFormat", provider.apiFormat},
        {"defaultBaseUrl", provider.defaultBaseUrl},
        {"chatPath", provider.chatPath},
        {"modelsPath", provider.modelsPath},
        {"authType", provider.authType},
        {"authHeader", provider.authHeader},
        {"requiresApiKey", provider.requiresApiKey},
        {"apiKeyPrefix", provider.apiKeyPrefix},
        {"website", provider.website},
        {"apiKeyUrl", provider.apiKeyUrl},
        {"docsUrl", provider.docsUrl},
        {"status", provider.status},
        {"accentColor", provider.accentColor},
        {"sortOrder", provider.sortOrder},
        {"description", provider.description},
    };
}

// A field added with required() makes documents written before it fail to load, a catalog saved
// earlier included. optional() is the way to add one without that effect.
void from_json(const Json& json, VexaAIProviderSpec& provider) {
    requireObject(json, "provider");
    provider.id = required<std::string>(json, "id");
    provider.name = required<std::string>(json, "name");
    provider.shortName = required<std::string>(json, "shortName");
    provider.deployment = required<std::string>(json, "deployment");
    provider.apiFormat = required<std::string>(json, "apiFormat");
    provider.defaultBaseUrl = required<std::string>(json, "defaultBaseUrl");
    provider.chatPath = required<std::string>(json, "chatPath");
    provider.modelsPath = required<std::string>(json, "modelsPath");
    provider.authType = required<std::string>(json, "authType");
    provider.authHeader = required<std::string>(json, "authHeader");
    provider.requiresApiKey = required<bool>(json, "requiresApiKey");
    provider.apiKeyPrefix = required<std::string>(json, "apiKeyPrefix");
    provider.website = required<std::string>(json, "website");
    provider.apiKeyUrl = required<std::string>(json, "apiKeyUrl");
    provider.docsUrl = required<std::string>(json, "docsUrl");
    provider.status = required<std::string>(json, "status");
    provider.accentColor = required<std::string>(json, "accentColor");
    provider.sortOrder = required<std::int64_t>(json, "sortOrder");
    // A nested record goes through its own from_json, so a description lacking "en" fails the
    // provider that holds it.
    provider.description = required<VexaAILocalizedText>(json, "description");
}

void to_json(Json& json, const VexaAIModelModalities& modalities) {
    json = Json{{"input", modalities.input}, {"output", modalities.output}};
}

// The entries are kept as free text and are not checked against a list of known names. An empty
// list is accepted, a missing one is not.
void from_json(const Json& json, VexaAIModelModalities& modalities) {
    requireObject(json, "modalities");
    modalities.input = required<std::vector<std::string>>(json, "input");
    modalities.output = required<std::vector<std::string>>(json, "output");
}

namespace {

// The capability flags with their keys, in the document's order.
constexpr std::array<std::pair<std::string_view, bool VexaAIModelCapabilities::*>, 15>
    kCapabilityFlags{{
        {"toolCalling", &VexaAIModelCapabilities::toolCalling},
        {"parallelToolCalling", &VexaAIModelCapabilities::parallelToolCalling},
        {"vision", &VexaAIModelCapabilities::vision},
        {"reasoning", &VexaAIModelCapabilities::reasoning},
        {"structuredOutputs", &VexaAIModelCapabilities::structuredOutputs},
        {"jsonMode", &VexaAIModelCapabilities::jsonMode},
        {"streaming", &VexaAIModelCapabilities::streaming},
        {"systemPrompt", &VexaAIModelCapabilities::systemPrompt},
        {"promptCaching", &VexaAIModelCapabilities::promptCaching},
        {"webSearch", &VexaAIModelCapabilities::webSearch},
        {"computerUse", &VexaAIModelCapabilities::computerUse},
        {"codeExecution", &VexaAIModelCapabilities::codeExecution},
        {"pdfInput", &VexaAIModelCapabilities::pdfInput},
        {"audioInput", &VexaAIModelCapabilities::audioInput},
        {"audioOutput", &VexaAIModelCapabilities::audioOutput},
    }};

}  // namespace

// Reader and writer both walk kCapabilityFlags, which ties each key to its member through a member
// pointer. A new capability needs the struct member, a table row and a larger array size; a member
// without a row would be neither written nor read and would keep its default of false.
void to_json(Json& json, const VexaAIModelCapabilities& capabilities) {
    // Replaces whatever the caller's value held, so no older keys survive beside the flags.
    json = Json::object();
    for (const auto& [key, flag] : kCapabilityFlags) json[std::string(key)] = capabilities.*flag;
}

void from_json(const Json& json, VexaAIModelCapabilities& capabilities) {
    requireObject(json, "capabilities");
    // Each flag must be present. A document that leaves out "webSearch" is rejected, not read as
    // false.
    for (const auto& [key, flag] : kCapabilityFlags) capabilities.*flag = required<bool>(json, key);
}

// Currency and the free-tier flag are written in every case; a price is written only when set.
// That keeps a price of 0 distinct from an unknown one across a write and a read, although isFree
// treats them alike.
void to_json(Json& json, const VexaAIModelPricing& pricing) {
    json = Json{{"currency", pricing.currency}, {"freeTierAvailable", pricing.freeTierAvailable}};
    putOptional(json, "inputPer1M", pricing.inputPer1M);
    putOptional(json, "outputPer1M", pricing.outputPer1M);
    putOptional(json, "cachedInputPer1M", pricing.cachedInputPer1M);
    putOptional(json, "cacheWritePer1M", pricing.cacheWritePer1M);
    putOptional(json, "batchInputPer1M", pricing.batchInputPer1M);
    putOptional(json, "batchOutputPer1M", pricing.batchOutputPer1M);
}

void from_json(const Json& json, VexaAIModelPricing& pricing) {
    requireObject(json, "pricing");
    pricing.currency = required<std::string>(json, "currency");
    // A missing or null price assigns an empty optional, which also clears any value the target
    // held before.
    pricing.inputPer1M = optional<double>(json, "inputPer1M");
    pricing.outputPer1M = optional<double>(json, "outputPer1M");
    pricing.cachedInputPer1M = optional<double>(json, "cachedInputPer1M");
    pricing.cacheWritePer1M = optional<double>(json, "cacheWritePer1M");
    pricing.batchInputPer1M = optional<double>(json, "batchInputPer1M");
    pricing.batchOutputPer1M = optional<double>(json, "batchOutputPer1M");
    pricing.freeTierAvailable = required<bool>(json, "freeTierAvailable");
}

void to_json(Json& json, const VexaAIModelPerformance& performance) {
    json = Json{{"speedTier", performance.speedTier}};
    putOptional(json, "tokensPerSecEstimate", performance.tokensPerSecEstimate);
    putOptional(json, "ttftMsEstimate", performance.ttftMsEstimate);
    putOptional(json, "qualityScore", performance.qualityScore);
    putOptional(json, "codingScore", performance.codingScore);
    putOptional(json, "agenticScore", performance.agenticScore);
    putOptional(json, "visionScore", performance.visionScore);
    putOptional(json, "reasoningScore", performance.reasoningScore);
}

void from_json(const Json& json, VexaAIModelPerformance& performance) {
    requireObject(json, "performance");
    performance.speedTier = required<std::string>(json, "speedTier");
    // Optional covers absence only: a present value must still be a whole number. An estimate of
    // 42.5 fails the document, while 42.0 is read as 42.
    performance.tokensPerSecEstimate = optional<std::int64_t>(json, "tokensPerSecEstimate");
    performance.ttftMsEstimate = optional<std::int64_t>(json, "ttftMsEstimate");
    performance.qualityScore = optional<std::int64_t>(json, "qualityScore");
    performance.codingScore = optional<std::int64_t>(json, "codingScore");
    performance.agenticScore = optional<std::int64_t>(json, "agenticScore");
    performance.visionScore = optional<std::int64_t>(json, "visionScore");
    performance.reasoningScore = optional<std::int64_t>(json, "reasoningScore");
}

void to_json(Json& json, const VexaAILocalModelSpecs& specs) {
    // No key of this record is required, so it may have nothing to write. Starting from an object
    // makes that case come out as {}, which the requireObject check in from_json accepts; a null
    // would not pass as a record.
    json = Json::object();
    putOptional(json, "parameterSizeB", specs.parameterSizeB);
    putOptional(json, "activeParametersB", specs.activeParametersB);
    putOptional(json, "architecture", specs.architecture);
    putOptional(json, "quantizationDefault", specs.quantizationDefault);
    // An absent list and an empty one stay distinct: the first writes no key, the second writes
    // [].
    putOptional(json, "quantizations", specs.quantizations);
    putOptional(json, "minRamGb", specs.minRamGb);
    putOptional(json, "recommendedRamGb", specs.recommendedRamGb);
    putOptional(json, "diskSizeGb", specs.diskSizeGb);
    putOptional(json, "kvCacheMbPer4k", specs.kvCacheMbPer4k);
    putOptional(json, "appleSiliconOptimized", specs.appleSiliconOptimized);
    putOptional(json, "ollamaTag", specs.ollamaTag);
    putOptional(json, "lmStudioId", specs.lmStudioId);
    putOptional(json, "mlxRepo", specs.mlxRepo);
    putOptional(json, "huggingFaceRepo", specs.huggingFaceRepo);
}

// An empty object is a valid record with nothing set. It still differs from having no record: a
// local model with {} is rated by ramFit against the fallback figures 8 and 12, while one without
// localSpecs is rated cloud.
void from_json(const Json& json, VexaAILocalModelSpecs& specs) {
    requireObject(json, "localSpecs");
    specs.parameterSizeB = optional<double>(json, "parameterSizeB");
    specs.activeParametersB = optional<double>(json, "activeParametersB");
    specs.architecture = optional<std::string>(json, "architecture");
    specs.quantizationDefault = optional<std::string>(json, "quantizationDefault");
    specs.quantizations = optional<std::vector<std::string>>(json, "quantizations");
    specs.minRamGb = optional<double>(json, "minRamGb");
    specs.recommendedRamGb = optional<double>(json, "recommendedRamGb");
    specs.diskSizeGb = optional<double>(json, "diskSizeGb");
    specs.kvCacheMbPer4k = optional<std::int64_t>(json, "kvCacheMbPer4k");
    specs.appleSiliconOptimized = optional<bool>(json, "appleSiliconOptimized");
    specs.ollamaTag = optional<std::string>(json, "ollamaTag");
    specs.lmStudioId = optional<std::string>(json, "lmStudioId");
    specs.mlxRepo = optional<std::string>(json, "mlxRepo");
    specs.huggingFaceRepo = optional<std::string>(json, "huggingFaceRepo");
}

void to_json(Json& json, const VexaAIModelSpec& model) {
    json = Json{
        {"id", model.id},
        {"providerId", model.providerId},
        {"apiModelId", model.apiModelId},
        {"aliases", model.aliases},
        {"displayName", model.displayName},
        {"family", model.family},
        {"vendor", model.vendor},
        {"tier", model.tier},
        {"deployment", model.deployment},
        {"status", model.status},
        {"contextWindow", model.contextWindow},
        {"maxOutputTokens", model.maxOutputTokens},
        {"defaultMaxOutputTokens", model.defaultMaxOutputTokens},
        {"defaultTemperature", model.defaultTemperature},
        {"supportsTemperature", model.supportsTemperature},
        {"usesMaxCompletionTokens", model.usesMaxCompletionTokens},
        {"modalities", model.modalities},
        {"capabilities", model.capabilities},
        {"reasoningEffortLevels", model.reasoningEffortLevels},
        {"recommendedFor", model.recommendedFor},
        {"tags", model.tags},
        {"sortOrder", model.sortOrder},
        {"summary", model.summary},
        {"strengths", model.strengths},
        {"limitations", model.limitations},
    };
    // These follow the braced list because an entry in that list is written unconditionally,
    // whereas putOptional can leave its key out.
    putOptional(json, "releaseDate", model.releaseDate);
    putOptional(json, "knowledgeCutoff", model.knowledgeCutoff);
    putOptional(json, "license", model.license);
    putOptional(json, "pricing", model.pricing);
    putOptional(json, "performance", model.performance);
    putOptional(json, "localSpecs", model.localSpecs);
}

// Values are taken over as published, with no cross-checks between fields; for instance,
// defaultMaxOutputTokens is not compared with maxOutputTokens.
void from_json(const Json& json, VexaAIModelSpec& model) {
    requireObject(json, "model");
    model.id = required<std::string>(json, "id");
    model.providerId = required<std::string>(json, "providerId");
    model.apiModelId = required<std::string>(json, "apiModelId");
    // A model without aliases must still publish an empty list, since a missing key fails the
    // read. The same holds for the other required lists here.
    model.aliases = required<std::vector<std::string>>(json, "aliases");
    model.displayName = required<std::string>(json, "displayName");
    model.family = required<std::string>(json, "family");
    model.vendor = required<std::string>(json, "vendor");
    model.tier = required<std::string>(json, "tier");
    model.deployment = required<std::string>(json, "deployment");
    model.status = required<std::string>(json, "status");
    model.releaseDate = optional<std::string>(json, "releaseDate");
    model.knowledgeCutoff = optional<std::string>(json, "knowledgeCutoff");
    model.license = optional<std::string>(json, "license");
    model.contextWindow = required<std::int64_t>(json, "contextWindow");
    model.maxOutputTokens = required<std::int64_t>(json, "maxOutputTokens");
    model.defaultMaxOutputTokens = required<std::int64_t>(json, "defaultMaxOutputTokens");
    model.defaultTemperature = required<double>(json, "defaultTemperature");
    model.supportsTemperature = required<bool>(json, "supportsTemperature");
    model.usesMaxCompletionTokens = required<bool>(json, "usesMaxCompletionTokens");
    model.modalities = required<VexaAIModelModalities>(json, "modalities");
    model.capabilities = required<VexaAIModelCapabilities>(json, "capabilities");
    model.reasoningEffortLevels = required<std::vector<std::string>>(json, "reasoningEffortLevels");
    // The record as a whole may be missing, but one that is present must be complete: a pricing
    // object without "currency" fails the model and, with it, the document.
    model.pricing = optional<VexaAIModelPricing>(json, "pricing");
    model.performance = optional<VexaAIModelPerformance>(json, "performance");
    model.localSpecs = optional<VexaAILocalModelSpecs>(json, "localSpecs");
    model.recommendedFor = required<std::vector<std::string>>(json, "recommendedFor");
    model.tags = required<std::vector<std::string>>(json, "tags");
    model.sortOrder = required<std::int64_t>(json, "sortOrder");
    model.summary = required<VexaAILocalizedText>(json, "summary");
    model.strengths = required<VexaAILocalizedList>(json, "strengths");
    model.limitations = required<VexaAILocalizedList>(json, "limitations");
}

// Both lists are written in their stored order. That order carries meaning, because provider() and
// model() return the first match and filteredModels() keeps it.
void to_json(Json& json, const VexaAIModelCatalogDocument& document) {
    json = Json{
        {"schemaVersion", document.schemaVersion},
        {"catalogVersion", document.catalogVersion},
        {"updatedAt", document.updatedAt},
        {"ttlSeconds", document.ttlSeconds},
        {"source", document.source},
        {"providers", document.providers},
        {"models", document.models},
    };
}

void from_json(const Json& json, VexaAIModelCatalogDocument& document) {
    requireObject(json, "catalog document");
    // The version is stored, not compared with a supported one. A document of another version is
    // accepted as long as its required keys and value types fit the readers here.
    document.schemaVersion = required<std::int64_t>(json, "schemaVersion");
    document.catalogVersion = required<std::string>(json, "catalogVersion");
    document.updatedAt = required<std::string>(json, "updatedAt");
    document.ttlSeconds = required<std::int64_t>(json, "ttlSeconds");
    document.source = required<std::string>(json, "source");
    document.providers = required<std::vector<VexaAIProviderSpec>>(json, "providers");
    // A model's providerId is not checked against the providers read just above. Code that goes
    // from a model to its provider must therefore handle nullopt from provider().
    document.models = required<std::vector<VexaAIModelSpec>>(json, "models");
}
