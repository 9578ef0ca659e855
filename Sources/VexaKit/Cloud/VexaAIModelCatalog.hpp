// The centrally published model catalog: providers and models with limits, capabilities, prices
// and the facts for running a model locally, read strictly (one bad entry fails the document).
// The catalog registry caches it; the catalog store and the AI settings views query it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

// One text in Turkish and English; both keys are required, either form may be empty.
struct VexaAILocalizedText {
    std::string tr;
    std::string en;

    // Turkish asks for the Turkish form, every other language for the English one; an empty
    // form gives way to the other. No language pack is consulted.
    std::string resolved(VexaLanguage language) const;

    bool operator==(const VexaAILocalizedText&) const = default;
};

struct VexaAILocalizedList {
    std::vector<std::string> tr;
    std::vector<std::string> en;

    // As VexaAILocalizedText::resolved, a list with no items counting as empty.
    std::vector<std::string> resolved(VexaLanguage language) const;

    bool operator==(const VexaAILocalizedList&) const = default;
};

struct VexaAIProviderSpec {
    std::string id;
    std::string name;
    std::string shortName;
    // "local" in any letter case for a runtime on this machine.
    std::string deployment;
    std::string apiFormat;
    std::string defaultBaseUrl;
    std::string chatPath;
    std::string modelsPath;
    std::string authType;
    std::string authHeader;
    bool requiresApiKey = false;
    std::string apiKeyPrefix;
    std::string website;
    std::string apiKeyUrl;
    std::string docsUrl;
    std::string status;
    std::string accentColor;
    std::int64_t sortOrder = 0;
    VexaAILocalizedText description;

    // deployment lower-cased equals "local"; nothing is trimmed.
    bool isLocal() const;

    bool operator==(const VexaAIProviderSpec&) const = default;
};

struct VexaAIModelModalities {
    std::vector<std::string> input;
    std::vector<std::string> output;

    bool operator==(const VexaAIModelModalities&) const = default;
};

struct VexaAIModelCapabilities {
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;

    bool operator==(const VexaAIModelCapabilities&) const = default;
};

// Prices per one million tokens, all in `currency`.
struct VexaAIModelPricing {
    std::string currency;
    std::optional<double> inputPer1M;
    std::optional<double> outputPer1M;
    std::optional<double> cachedInputPer1M;
    std::optional<double> cacheWritePer1M;
    std::optional<double> batchInputPer1M;
    std::optional<double> batchOutputPer1M;
    bool freeTierAvailable = false;

    // Input and output prices each absent or 0; the other prices and the free tier play no part.
    bool isFree() const;

    bool operator==(const VexaAIModelPricing&) const = default;
};

struct VexaAIModelPerformance {
    std::string speedTier;
    std::optional<std::int64_t> tokensPerSecEstimate;
    std::optional<std::int64_t> ttftMsEstimate;
    std::optional<std::int64_t> qualityScore;
    std::optional<std::int64_t> codingScore;
    std::optional<std::int64_t> agenticScore;
    std::optional<std::int64_t> visionScore;
    std::optional<std::int64_t> reasoningScore;

    bool operator==(const VexaAIModelPerformance&) const = default;
};

struct VexaAILocalModelSpecs {
    std::optional<double> parameterSizeB;
    std::optional<double> activeParametersB;
    std::optional<std::string> architecture;
    std::optional<std::string> quantizationDefault;
    std::optional<std::vector<std::string>> quantizations;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<double> diskSizeGb;
    std::optional<std::int64_t> kvCacheMbPer4k;
    std::optional<bool> appleSiliconOptimized;
    std::optional<std::string> ollamaTag;
    std::optional<std::string> lmStudioId;
    std::optional<std::string> mlxRepo;
    std::optional<std::string> huggingFaceRepo;

    bool operator==(const VexaAILocalModelSpecs&) const = default;
};

// How a model fits this machine's memory. Not part of the document.
enum class VexaAIRamFit { comfortable, tight, exceeds, cloud };

template <>
struct VexaRawValueTable<VexaAIRamFit> {
    static constexpr std::array<std::pair<VexaAIRamFit, std::string_view>, 4> entries{{
        {VexaAIRamFit::comfortable, "comfortable"},
        {VexaAIRamFit::tight, "tight"},
        {VexaAIRamFit::exceeds, "exceeds"},
        {VexaAIRamFit::cloud, "cloud"},
    }};
};

struct VexaAIModelSpec {
    std::string id;
    std::string providerId;
    std::string apiModelId;
    std::vector<std::string> aliases;
    std::string displayName;
    std::string family;
    std::string vendor;
    std::string tier;
    // "local" in any letter case for a model that runs on this machine.
    std::string deployment;
    std::string status;
    std::optional<std::string> releaseDate;
    std::optional<std::string> knowledgeCutoff;
    std::optional<std::string> license;
    std::int64_t contextWindow = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t defaultMaxOutputTokens = 0;
    double defaultTemperature = 0;
    bool supportsTemperature = false;
    bool usesMaxCompletionTokens = false;
    VexaAIModelModalities modalities;
    VexaAIModelCapabilities capabilities;
    std::vector<std::string> reasoningEffortLevels;
    std::optional<VexaAIModelPricing> pricing;
    std::optional<VexaAIModelPerformance> performance;
    std::optional<VexaAILocalModelSpecs> localSpecs;
    std::vector<std::string> recommendedFor;
    std::vector<std::string> tags;
    std::int64_t sortOrder = 0;
    VexaAILocalizedText summary;
    VexaAILocalizedList strengths;
    VexaAILocalizedList limitations;

    bool isLocal() const;

    // `hostRamGB` in the unit of minRamGb (physical bytes / 2^30). Cloud for a model that is not
    // local or has no local specs; otherwise comfortable from the recommended figure (1.5 times
    // the minimum when absent, the minimum being 8 when absent), tight from the minimum.
    VexaAIRamFit ramFit(double hostRamGB) const;

    bool operator==(const VexaAIModelSpec&) const = default;
};

struct VexaAIModelCatalogDocument {
    std::int64_t schemaVersion = 0;
    std::string catalogVersion;
    // As the publisher writes it; not interpreted.
    std::string updatedAt;
    std::int64_t ttlSeconds = 0;
    std::string source;
    std::vector<VexaAIProviderSpec> providers;
    std::vector<VexaAIModelSpec> models;

    // The first provider whose id equals `id` ignoring case; `id` is not trimmed.
    std::optional<VexaAIProviderSpec> provider(std::string_view id) const;

    // The first model whose id, else API model id, else one of its aliases equals the argument
    // trimmed of white space and lower-cased (the entry's texts lower-cased, not trimmed).
    std::optional<VexaAIModelSpec> model(std::string_view idOrAlias) const;

    // The models, in publication order, that pass every active filter: provider and deployment
    // ignoring case, the recommendedFor label exactly; an absent or empty text is no filter.
    // (Named apart from the `models` list it filters.)
    std::vector<VexaAIModelSpec> filteredModels(std::optional<std::string_view> providerId,
                                                std::optional<std::string_view> deployment,
                                                std::optional<std::string_view> recommendedFor,
                                                bool requiringToolCalling,
                                                bool requiringVision) const;

    bool operator==(const VexaAIModelCatalogDocument&) const = default;
};

// Strict coding: a missing required key, a null in a required field or a value of another JSON
// type fails the record and so the whole document; optional keys may be missing or null and
// are left out when written. Integers accept whole numbers only (8192.0 yes, 8192.5 no).
void to_json(Json& json, const VexaAILocalizedText& text);
void from_json(const Json& json, VexaAILocalizedText& text);
void to_json(Json& json, const VexaAILocalizedList& list);
void from_json(const Json& json, VexaAILocalizedList& list);
void to_json(Json& json, const VexaAIProviderSpec& provider);
void from_json(const Json& json, VexaAIProviderSpec& provider);
void to_json(Json& json, const VexaAIModelModalities& modalities);
void from_json(const Json& json, VexaAIModelModalities& modalities);
void to_json(Json& json, const VexaAIModelCapabilities& capabilities);
void from_json(const Json& json, VexaAIModelCapabilities& capabilities);
void to_json(Json& json, const VexaAIModelPricing& pricing);
void from_json(const Json& json, VexaAIModelPricing& pricing);
void to_json(Json& json, const VexaAIModelPerformance& performance);
void from_json(const Json& json, VexaAIModelPerformance& performance);
void to_json(Json& json, const VexaAILocalModelSpecs& specs);
void from_json(const Json& json, VexaAILocalModelSpecs& specs);
void to_json(Json& json, const VexaAIModelSpec& model);
void from_json(const Json& json, VexaAIModelSpec& model);
void to_json(Json& json, const VexaAIModelCatalogDocument& document);
void from_json(const Json& json, VexaAIModelCatalogDocument& document);
