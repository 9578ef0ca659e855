// Keeps this machine's copy of the model catalog: the cache on disk, the kit's default copy as
// fallback, refreshes from the catalog address by entity tag and time-to-live, and the models
// installed in the local Ollama and LM Studio runtimes. The catalog store is its one caller; the
// app makes one at start-up and hands it to the store.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"

// Public calls run one at a time on the registry's lock, which is never held across a network
// request: two overlapping syncs may both ask the server. No call ever reports an error; every
// failure leaves the current catalog in place.
class VexaAIModelRegistry {
public:
    static constexpr std::string_view defaultCatalogURL =
        "https://trelvin.example/api/v1/ai/models.json";
    static constexpr std::string_view catalogURLDefaultsKey = "com.trelvin.aiModelsURL";
    static constexpr std::string_view catalogURLEnvironmentVariable = "TRELVIN_AI_MODELS_URL";
    // The kit's default catalog among the program's resources.
    static constexpr std::string_view bundledCatalogResource = "ai-models-default.json";
    static constexpr std::string_view modelsFileName = "models.json";
    static constexpr std::string_view metaFileName = "sync-meta.json";
    // Fewest seconds between two checks of the catalog address, whatever the document says.
    static constexpr std::int64_t minimumCheckIntervalSeconds = 300;
    static constexpr std::chrono::milliseconds catalogRequestTimeout{8000};
    static constexpr std::chrono::milliseconds discoveryRequestTimeout{1400};

    struct Current {
        VexaAIModelCatalogDocument document;
        VexaAIModelSyncMeta meta;
    };
    struct SyncResult {
        VexaAIModelCatalogDocument document;
        VexaAIModelSyncMeta meta;
        // True only when a newly downloaded document was accepted.
        bool updated = false;
        // The catalog address answered (304 or an accepted document), so lastCheckedAt moved:
        // the catalog in use is known to be current.
        bool checked = false;
        // Why a sync that was due or forced kept the catalog, in English for a log ("HTTP 503",
        // a transport's reason); empty when none was due or the address answered. The registry
        // reports no failures itself: its callers decide whether and where to say it.
        std::string failure;
    };

    // The catalog address: the first of the override, $TRELVIN_AI_MODELS_URL and the standard
    // user default "com.trelvin.aiModelsURL" that is not blank once trimmed of white space,
    // else defaultCatalogURL. Read anew on every call; not checked to be a URL.
    static std::string resolvedCatalogURL(std::optional<std::string_view> override = std::nullopt);

    // The kit's default copy decoded from the resources, else the built-in empty document
    // (catalogVersion "fallback"). Writes nothing; never fails.
    static VexaAIModelCatalogDocument loadBundledFallback();
    // The same from a given file: the file's document when it reads and decodes, else the
    // built-in empty document with `updatedAt` = now.
    static VexaAIModelCatalogDocument loadFallback(
        const std::optional<std::filesystem::path>& resourceFile);

    // Without a folder: $XDG_DATA_HOME/Trelvin/AI. Without a transport the registry makes its
    // own. Nothing is read or created here.
    explicit VexaAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                 std::optional<std::string> remoteURLOverride = std::nullopt,
                                 std::shared_ptr<const VexaHTTPTransport> session = nullptr);
    virtual ~VexaAIModelRegistry() = default;
    VexaAIModelRegistry(const VexaAIModelRegistry&) = delete;
    VexaAIModelRegistry& operator=(const VexaAIModelRegistry&) = delete;

    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
    const std::optional<std::string>& remoteURLOverride() const { return remoteURLOverride_; }
    std::filesystem::path modelsFileURL() const;
    std::filesystem::path metaFileURL() const;

    // The catalog in memory; on first use the cache (with its sync record, or a new one of
    // origin localCache), else the default copy (origin bundled). A cache without models
    // counts as none. Never re-reads the disk once filled.
    virtual Current loadCurrent();

    // Asks the catalog address when forced, or when the last check is older than the larger of
    // the document's ttlSeconds and 300 seconds (or unreadable, or more than 300 seconds in the
    // future). A 304 moves only lastCheckedAt; a 2xx document with models replaces the cache
    // byte for byte. A stop, like any failure, leaves everything as it was.
    virtual SyncResult syncIfNeeded(bool force, std::stop_token stop = {});

    // Ollama's "/api/tags" models, then LM Studio's "/models", each runtime asked one after the
    // other for at most 1.4 seconds; a runtime that fails adds nothing. Entries are matched
    // against the catalog by "ollama/" + name or "lmstudio/" + id, then by the bare name.
    virtual std::vector<VexaAIDiscoveredLocalModel> discoverLocalModels(
        std::string_view ollamaBaseURL, std::string_view lmStudioBaseURL,
        std::stop_token stop = {});

private:
    Current loadCurrentLocked();
    // Holds a new pair in memory and marks earlier syncs still in flight as stale.
    void replaceLocked(VexaAIModelCatalogDocument document, VexaAIModelSyncMeta meta);
    // Writes through ".<name>.<UUID>.tmp" in the cache folder; false when the file is unchanged.
    bool persistAtomic(std::string_view data, const std::filesystem::path& target) const;
    bool persistMeta(const VexaAIModelSyncMeta& meta) const;
    std::optional<Json> fetchJSON(const std::string& address, const std::stop_token& stop) const;

    const std::filesystem::path cacheDirectory_;
    const std::optional<std::string> remoteURLOverride_;
    const std::shared_ptr<const VexaHTTPTransport> session_;
    const VexaHTTPTransport discoverySession_;

    std::mutex lock_;
    std::optional<VexaAIModelCatalogDocument> inMemoryDocument_;
    std::optional<VexaAIModelSyncMeta> inMemoryMeta_;
    // Counts replacements of the pair, so a sync that started before another one finished
    // does not overwrite the newer result with its older view.
    std::uint64_t generation_ = 0;
};
