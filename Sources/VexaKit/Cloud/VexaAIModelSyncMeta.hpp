// What travels with the model catalog: where the catalog in use came from, the record of its
// last synchronisation (stored as "sync-meta.json" beside the cached catalog), the models found
// installed in the local runtimes, and the three together as one snapshot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class VexaAICatalogOrigin {
    // Downloaded from the catalog address.
    remote,
    // Read from the cache file with no readable sync record beside it.
    localCache,
    // The kit's default copy or the built-in empty document.
    bundled,
};

template <>
struct VexaRawValueTable<VexaAICatalogOrigin> {
    static constexpr std::array<std::pair<VexaAICatalogOrigin, std::string_view>, 3> entries{{
        {VexaAICatalogOrigin::remote, "remote"},
        {VexaAICatalogOrigin::localCache, "localCache"},
        {VexaAICatalogOrigin::bundled, "bundled"},
    }};
};

struct VexaAIModelSyncMeta {
    // The entity tag of the cached document, sent back as "If-None-Match".
    std::optional<std::string> etag;
    // ISO 8601 texts as the registry writes them; reading accepts any text.
    std::optional<std::string> lastSyncedAt;
    std::optional<std::string> lastCheckedAt;
    // The catalog address in force when the record was written.
    std::string sourceUrl;
    std::optional<std::string> catalogVersion;
    VexaAICatalogOrigin origin = VexaAICatalogOrigin::bundled;

    bool operator==(const VexaAIModelSyncMeta&) const = default;
};

// sourceUrl and origin are required; the four others may be missing or null and are left out
// when absent. An origin text other than the three raw values fails the record.
void to_json(Json& json, const VexaAIModelSyncMeta& meta);
void from_json(const Json& json, VexaAIModelSyncMeta& meta);

// A model found installed in the local Ollama or LM Studio runtime. Never stored.
struct VexaAIDiscoveredLocalModel {
    // "ollama/" + name or "lmstudio/" + id.
    std::string id;
    // "ollama" or "lmstudio".
    std::string providerId;
    std::string apiModelId;
    std::string displayName;
    std::optional<std::int64_t> sizeBytes;
    std::optional<VexaAIModelSpec> catalogMatch;

    bool operator==(const VexaAIDiscoveredLocalModel&) const = default;
};

struct VexaAIModelCatalogSnapshot {
    VexaAIModelCatalogDocument document;
    VexaAIModelSyncMeta meta;
    std::vector<VexaAIDiscoveredLocalModel> discoveredLocalModels;

    bool operator==(const VexaAIModelCatalogSnapshot&) const = default;
};
