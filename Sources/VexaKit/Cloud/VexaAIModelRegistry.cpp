/*
 * Holds one pair of catalog document and sync record in memory, filled on first use from the cache
 * files or the default copy, and replaced when the catalog address answers. A sync takes a
 * snapshot of the pair and its generation under the lock, sends its request unlocked, then locks
 * again and stores its result only if the generation has not moved. Discovery reads the same pair
 * to match the models that local runtimes list. File, decoding and transport errors are turned
 * into empty values or a failure text on the way.
 */
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

constexpr std::string_view kUserAgent = "VexaKit-AICatalog/1.0";

// Missing and blank candidates both come back as absent, which lets resolvedCatalogURL fall
// through to its next source; a usable one comes back trimmed.
std::optional<std::string> nonBlank(std::optional<std::string_view> candidate) {
    if (!candidate) return std::nullopt;
    const std::string_view trimmed = vexa_unicode::trimmed(*candidate);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

bool isFetchableAddress(std::string_view address) {
    const auto url = VexaURL::parse(address);
    return url && url->isHTTPOrHTTPS();
}

// A missing file and an unreadable one look the same to the caller, which then goes on to its
// fallback.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    try {
        return vexa_files::readWholeFile(path);
    } catch (const VexaFileError&) {
        return std::nullopt;
    }
}

// Text can fail at two points: the parser hands back a discarded value, while decoding into the
// record throws. Both end as absent.
template <class Record>
std::optional<Record> decodeText(std::string_view text) {
    const Json json = vexa_json::parseOrDiscarded(text);
    if (json.is_discarded()) return std::nullopt;
    try {
        return vexa_json::decodeValue<Record>(json, "document");
    } catch (const VexaDecodingError&) {
        return std::nullopt;
    }
}

// Due when there is no readable last check, when it is at least `interval` seconds old, or when
// it lies further in the future than a clock may drift: such a stamp would otherwise hold every
// check back until the clock reaches it.
bool isCheckDue(const VexaAIModelSyncMeta& meta, std::int64_t ttlSeconds,
                vexa_json::SysSeconds now) {
    if (!meta.lastCheckedAt) return true;
    const auto checked = vexa_json::parseISO8601(*meta.lastCheckedAt);
    if (!checked) return true;
    const std::int64_t elapsed = (now - *checked).count();
    // A ttl of 60 gives an interval of 300 seconds, a ttl of 21600 stays 21600; zero or a negative
    // ttl also ends at 300.
    const std::int64_t interval =
        std::max(ttlSeconds, VexaAIModelRegistry::minimumCheckIntervalSeconds);
    // With a stamp 200 seconds ahead, elapsed is -200: not past this limit and below the interval,
    // so no check is due. At 301 seconds ahead the check is due at once.
    if (elapsed < -VexaAIModelRegistry::minimumCheckIntervalSeconds) return true;
    return elapsed >= interval;
}

// A JSON number as a 64-bit integer, fractions cut off; absent when it is no number or out of
// range.
std::optional<std::int64_t> integerValue(const Json& value) {
    if (value.is_number_float())
        return vexa_json::exactWholeNumber(Json(std::trunc(value.get<double>())));
    return vexa_json::exactWholeNumber(value);
}

// The elements of `object[key]` when that is an array of objects only.
std::optional<std::vector<Json>> objectList(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::nullopt;
    std::vector<Json> elements;
    for (const auto& element : *found) {
        // One element of another type rejects the whole list, whereas discovery skips just the
        // single entry when an object lacks its name or id.
        if (!element.is_object()) return std::nullopt;
        elements.push_back(element);
    }
    return elements;
}

// An empty string counts as absent, so discovery never builds an id that is only a prefix such as
// "ollama/".
std::optional<std::string> nonEmptyString(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    std::string text = found->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// The prefixed id is asked first, so a catalog entry for that runtime wins over one listed under
// the bare name.
std::optional<VexaAIModelSpec> catalogMatch(const VexaAIModelCatalogDocument& document,
                                            std::string_view prefix, const std::string& name) {
    if (auto match = document.model(std::string(prefix) + name)) return match;
    return document.model(name);
}

}  // namespace

std::string VexaAIModelRegistry::resolvedCatalogURL(std::optional<std::string_view> override) {
    if (auto address = nonBlank(override)) return std::move(*address);
    // The name is copied into a std::string because getenv needs a terminated string, which a
    // string_view does not promise.
    const char* environment = std::getenv(std::string(catalogURLEnvironmentVariable).c_str());
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    if (auto address =
            nonBlank(environment ? std::optional<std::string_view>(environment) : std::nullopt)) {
        return std::move(*address);
    }
    const auto stored = VexaUserDefaults::standard().string(catalogURLDefaultsKey);
    if (auto address = nonBlank(stored)) return std::move(*address);
    return std::string(defaultCatalogURL);
}

VexaAIModelCatalogDocument VexaAIModelRegistry::loadBundledFallback() {
    return loadFallback(vexa_resources::resourcePath(bundledCatalogResource));
}

VexaAIModelCatalogDocument VexaAIModelRegistry::loadFallback(
    const std::optional<std::filesystem::path>& resourceFile) {
    // No path, an unreadable file and undecodable text all fall through to the document built
    // below.
    if (resourceFile) {
        if (const auto contents = readFile(*resourceFile)) {
            if (auto document = decodeText<VexaAIModelCatalogDocument>(*contents)) {
                return std::move(*document);
            }
        }
    }
    VexaAIModelCatalogDocument document;
    document.schemaVersion = 1;
    document.catalogVersion = "fallback";
    document.updatedAt = vexa_json::formatISO8601(vexa_json::nowSeconds());
    // Six hours, the interval isCheckDue applies once a check has been recorded.
    document.ttlSeconds = 21600;
    document.source = std::string(defaultCatalogURL);
    return document;
}

VexaAIModelRegistry::VexaAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory,
                                         std::optional<std::string> remoteURLOverride,
                                         std::shared_ptr<const VexaHTTPTransport> session)
    : cacheDirectory_(cacheDirectory ? std::move(*cacheDirectory)
                                     : vexa_paths::dataHome() / "Trelvin" / "AI"),
      remoteURLOverride_(std::move(remoteURLOverride)),
      session_(session ? std::move(session)
                       : std::make_shared<const VexaHTTPTransport>(VexaHTTPTransportConfiguration{
                             .requestTimeout = catalogRequestTimeout,
                             .resourceTimeout = std::chrono::seconds(60)})),
      // Limits the whole exchange, not only a stall: a runtime that trickles is given up too.
      discoverySession_(VexaHTTPTransportConfiguration{.requestTimeout = discoveryRequestTimeout,
                                                       .resourceTimeout = discoveryRequestTimeout,
                                                       .maximumBufferedBytes = 16 * 1024 * 1024}) {}

std::filesystem::path VexaAIModelRegistry::modelsFileURL() const {
    return cacheDirectory_ / modelsFileName;
}

std::filesystem::path VexaAIModelRegistry::metaFileURL() const {
    return cacheDirectory_ / metaFileName;
}

VexaAIModelRegistry::Current VexaAIModelRegistry::loadCurrent() {
    // Held through the first load as well, so two early callers do not both read the files and
    // fill the pair.
    const std::lock_guard guard(lock_);
    return loadCurrentLocked();
}

// The caller must hold lock_. Filling the pair does not raise generation_, because a load is no
// newer result that should make a running sync stale.
VexaAIModelRegistry::Current VexaAIModelRegistry::loadCurrentLocked() {
    if (inMemoryDocument_ && inMemoryMeta_) return {*inMemoryDocument_, *inMemoryMeta_};

    std::optional<VexaAIModelSyncMeta> storedMeta;
    if (const auto contents = readFile(metaFileURL())) {
        storedMeta = decodeText<VexaAIModelSyncMeta>(*contents);
    }
    std::optional<VexaAIModelCatalogDocument> cached;
    if (const auto contents = readFile(modelsFileURL())) {
        cached = decodeText<VexaAIModelCatalogDocument>(*contents);
    }

    VexaAIModelSyncMeta meta;
    if (cached && !cached->models.empty()) {
        if (storedMeta) {
            meta = std::move(*storedMeta);
        } else {
            // Without a stored record there is no last check and no entity tag, so the next sync
            // is due and asks for the full document.
            meta.sourceUrl = resolvedCatalogURL(remoteURLOverride_);
            meta.catalogVersion = cached->catalogVersion;
            meta.origin = VexaAICatalogOrigin::localCache;
        }
    } else {
        // A sync record beside an unusable cache describes nothing that is shown.
        cached = loadBundledFallback();
        // The stored record is left out together with its entity tag. Sending that tag could bring
        // a 304 for a document this machine no longer has.
        meta.sourceUrl = resolvedCatalogURL(remoteURLOverride_);
        meta.catalogVersion = cached->catalogVersion;
        meta.origin = VexaAICatalogOrigin::bundled;
    }
    inMemoryDocument_ = std::move(*cached);
    inMemoryMeta_ = std::move(meta);
    return {*inMemoryDocument_, *inMemoryMeta_};
}

// The caller must hold lock_. The generation rises after a 304 too, although the document stays
// the same, because the record has changed.
void VexaAIModelRegistry::replaceLocked(VexaAIModelCatalogDocument document,
                                        VexaAIModelSyncMeta meta) {
    inMemoryDocument_ = std::move(document);
    inMemoryMeta_ = std::move(meta);
    ++generation_;
}

VexaAIModelRegistry::SyncResult VexaAIModelRegistry::syncIfNeeded(bool force,
                                                                  std::stop_token stop) {
    // A unique_lock, since it is released for the request and taken again to store the result.
    std::unique_lock guard(lock_);
    const Current current = loadCurrentLocked();
    // Read under the same lock as the snapshot, so the number belongs to exactly that pair.
    const std::uint64_t startGeneration = generation_;
    guard.unlock();

    // Hands back the snapshot from the start of the call and touches neither memory nor disk.
    const auto unchanged = [&](std::string failure) {
        return SyncResult{current.document, current.meta, false, false, std::move(failure)};
    };
    // Resolved once, so the address asked is also the one recorded, even if the environment or the
    // user default changes meanwhile.
    const std::string address = resolvedCatalogURL(remoteURLOverride_);
    if (!force && !isCheckDue(current.meta, current.document.ttlSeconds, vexa_json::nowSeconds())) {
        return unchanged({});
    }
    // Tested after the due check, so an unusable address is reported only when a request would
    // have been sent.
    if (!isFetchableAddress(address)) return unchanged("not an http or https address");

    VexaHTTPRequest request;
    request.url = address;
    // Set on the request too, as a transport handed to the constructor may be configured with
    // another timeout.
    request.timeout = catalogRequestTimeout;
    request.headers.add("Accept", "application/json");
    request.headers.add("User-Agent", std::string(kUserAgent));
    // A forced sync leaves the tag out, so the server has no condition to answer with 304 and
    // sends the whole document.
    if (!force && current.meta.etag && !current.meta.etag->empty()) {
        request.headers.add("If-None-Match", *current.meta.etag);
    }

    // Taken before sending: the recorded check time is when the question was asked, not when a
    // slow answer arrived.
    const vexa_json::SysSeconds now = vexa_json::nowSeconds();
    VexaHTTPResponse response;
    try {
        response = session_->send(request, stop);
    } catch (const VexaHTTPError& error) {
        // A stopped sync is no failure: whoever stopped it has gone.
        if (error.kind() == VexaHTTPError::Kind::cancelled) return unchanged({});
        return unchanged(error.detail().empty() ? error.localizedDescription(VexaLanguage::en)
                                                : error.detail());
    }

    // Another sync replaced the pair while this one waited: its result is the newer one, and the
    // address did answer.
    const auto staleResult = [&] {
        return SyncResult{*inMemoryDocument_, *inMemoryMeta_, false, true, {}};
    };

    // Handled before the success test, because 304 is outside the 2xx range and would be reported
    // there as a failure.
    if (response.statusCode == 304) {
        // Starts from the old record, so the entity tag, catalog version, origin and time of the
        // last download stay as they were.
        VexaAIModelSyncMeta meta = current.meta;
        meta.lastCheckedAt = vexa_json::formatISO8601(now);
        meta.sourceUrl = address;
        guard.lock();
        // If two syncs both start at generation 4, the first to finish makes it 5; the second
        // finds 5 instead of 4, writes nothing and returns the first one's pair.
        if (generation_ != startGeneration) return staleResult();
        // A failed write is passed over: memory still holds the new check time, and only a later
        // start of the program would see the older one.
        persistMeta(meta);
        replaceLocked(current.document, meta);
        return {current.document, std::move(meta), false, true, {}};
    }
    if (!response.isSuccess()) return unchanged("HTTP " + std::to_string(response.statusCode));

    auto document = decodeText<VexaAIModelCatalogDocument>(response.body);
    if (!document) return unchanged("the answer is not a catalog document");
    // Refused here because loadCurrentLocked would treat such a cache as none and fall back to the
    // default copy.
    if (document->models.empty()) return unchanged("the catalog lists no models");
    VexaAIModelSyncMeta meta;
    meta.etag = response.headers.value("ETag");
    if (!meta.etag) meta.etag = current.meta.etag;
    meta.lastSyncedAt = vexa_json::formatISO8601(now);
    // Both times start equal; a later 304 moves only the check time, so the gap between them shows
    // how long the document has stayed unchanged.
    meta.lastCheckedAt = meta.lastSyncedAt;
    meta.sourceUrl = address;
    meta.catalogVersion = document->catalogVersion;
    meta.origin = VexaAICatalogOrigin::remote;

    guard.lock();
    if (generation_ != startGeneration) return staleResult();
    // The record is written only beside the document it describes: a new entity tag next to
    // the old document would make the server answer 304 and keep the old one for good.
    if (persistAtomic(response.body, modelsFileURL())) persistMeta(meta);
    // Done even when the files could not be written, so this run uses the new document while the
    // next start reads what is on disk. The document is copied here because the return below moves
    // it away.
    replaceLocked(*document, meta);
    return {std::move(*document), std::move(meta), true, true, {}};
}

std::vector<VexaAIDiscoveredLocalModel> VexaAIModelRegistry::discoverLocalModels(
    std::string_view ollamaBaseURL, std::string_view lmStudioBaseURL, std::stop_token stop) {
    // loadCurrent releases the lock before returning, so no other call waits on the runtimes, and
    // both lists are matched against the same document.
    const VexaAIModelCatalogDocument document = loadCurrent().document;
    std::vector<VexaAIDiscoveredLocalModel> found;

    const std::string ollamaAddress =
        std::string(vexa_ascii::trimmedOfSlashes(ollamaBaseURL)) + "/api/tags";
    if (const auto answer = fetchJSON(ollamaAddress, stop)) {
        // A missing or malformed list becomes an empty one, so the loop does nothing and the other
        // runtime is still asked.
        for (const Json& entry : objectList(*answer, "models").value_or(std::vector<Json>{})) {
            const auto name = nonEmptyString(entry, "name");
            if (!name) continue;
            VexaAIDiscoveredLocalModel model;
            // The name "llama3:8b" gives the id "ollama/llama3:8b", which keeps it apart from the
            // same name in LM Studio, while apiModelId keeps the bare name.
            model.id = "ollama/" + *name;
            model.providerId = "ollama";
            model.apiModelId = *name;
            // The size is optional: a missing or unusable one leaves sizeBytes unset and the model
            // is still listed.
            if (const auto size = entry.find("size"); size != entry.end()) {
                model.sizeBytes = integerValue(*size);
            }
            model.catalogMatch = catalogMatch(document, "ollama/", *name);
            // A matched model takes the catalog's name; otherwise "llama3:8b" is shown as
            // "llama3:8b (Ollama)".
            model.displayName =
                model.catalogMatch ? model.catalogMatch->displayName : *name + " (Ollama)";
            found.push_back(std::move(model));
        }
    }

    // The base address used by the store already ends in "/v1", so this asks "/v1/models".
    const std::string lmStudioAddress =
        std::string(vexa_ascii::trimmedOfSlashes(lmStudioBaseURL)) + "/models";
    if (const auto answer = fetchJSON(lmStudioAddress, stop)) {
        for (const Json& entry : objectList(*answer, "data").value_or(std::vector<Json>{})) {
            const auto id = nonEmptyString(entry, "id");
            if (!id) continue;
            VexaAIDiscoveredLocalModel model;
            model.id = "lmstudio/" + *id;
            model.providerId = "lmstudio";
            model.apiModelId = *id;
            model.catalogMatch = catalogMatch(document, "lmstudio/", *id);
            model.displayName =
                model.catalogMatch ? model.catalogMatch->displayName : *id + " (LM Studio)";
            found.push_back(std::move(model));
        }
    }
    return found;
}

// Takes no lock and gives one answer, absent, for a bad address, a transport error or stop, a
// status outside 2xx and an unusable body. Discovery therefore needs no error handling of its own.
std::optional<Json> VexaAIModelRegistry::fetchJSON(const std::string& address,
                                                   const std::stop_token& stop) const {
    if (!isFetchableAddress(address)) return std::nullopt;
    VexaHTTPRequest request;
    request.url = address;
    request.timeout = discoveryRequestTimeout;
    try {
        const VexaHTTPResponse response = discoverySession_.send(request, stop);
        if (!response.isSuccess()) return std::nullopt;
        Json json = vexa_json::parseOrDiscarded(response.body);
        // Covers unparsable text as well, since a discarded value is not an object.
        if (!json.is_object()) return std::nullopt;
        return json;
    } catch (const VexaHTTPError&) {
        return std::nullopt;
    }
}

bool VexaAIModelRegistry::persistAtomic(std::string_view data,
                                        const std::filesystem::path& target) const {
    // atomicWriteFile creates the folder and writes "." + name + "." + UUID + ".tmp" beside the
    // target before renaming it into place; it removes the temporary file when a step fails.
    try {
        vexa_files::atomicWriteFile(target, data);
        // syncIfNeeded relies on this result: the sync record is written only after true came back
        // for the document.
        return true;
    } catch (const VexaFileError&) {
        return false;
    }
}

bool VexaAIModelRegistry::persistMeta(const VexaAIModelSyncMeta& meta) const {
    std::string text;
    try {
        // The whole text is made before any file is touched, so an encoding error leaves the old
        // record in place.
        text = vexa_json::dumpPretty(Json(meta));
    } catch (const VexaEncodingError&) {
        return false;
    }
    return persistAtomic(text, metaFileURL());
}
