// Model-catalog documents for tests, built entry by entry, and the scripted catalog server of
// Tests/Fakes with its answers. Shared by the catalog record, registry and store tests.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_catalog_test {

// The arguments come English first although the object lists Turkish first. Both keys are written
// even when `tr` is left out, in which case it is an empty string and not a missing key.
inline Json localizedText(std::string en, std::string tr = "") {
    return Json{{"tr", std::move(tr)}, {"en", std::move(en)}};
}

// Every flag is present and false, so a test turns on just the one it is about, by assigning to
// that key of the result.
inline Json capabilities() {
    Json flags = Json::object();
    for (const char* key :
         {"toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
          "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch", "computerUse",
          "codeExecution", "pdfInput", "audioInput", "audioOutput"}) {
        flags[key] = false;
    }
    return flags;
}

// The names follow from the id: "acme" gives the name "Name acme" and the short name "acme". The
// base URL ends in a slash and both paths begin with one, so plain concatenation would give
// "/v1//chat/completions"; code that joins them has to cope with that.
inline Json providerJSON(const std::string& id) {
    return Json{{"id", id},
                {"name", "Name " + id},
                {"shortName", id},
                {"deployment", "cloud"},
                {"apiFormat", "openai-compatible"},
                {"defaultBaseUrl", "https://api.example.test/v1/"},
                {"chatPath", "/chat/completions"},
                {"modelsPath", "/models"},
                {"authType", "bearer"},
                {"authHeader", "Authorization"},
                {"requiresApiKey", true},
                {"apiKeyPrefix", "sk-"},
                {"website", "https://example.test"},
                {"apiKeyUrl", "https://example.test/keys"},
                {"docsUrl", "https://example.test/docs"},
                {"status", "active"},
                {"accentColor", "#336699"},
                {"sortOrder", 1},
                {"description", localizedText("A provider", "Bir sağlayıcı")}};
}

// A model entry with every required key and none of the optional ones.
inline Json modelJSON(const std::string& id, const std::string& providerId = "acme") {
    // An id of "m1" gives the API id "m1-api" and the display name "Model m1". The token limits
    // are ordered, 1024 by default within 4096 of output within a window of 8192. In `modalities`
    // the braces around "text" make a one-element array, while the lists of key and value pairs
    // make objects.
    return Json{{"id", id},
                {"providerId", providerId},
                {"apiModelId", id + "-api"},
                {"aliases", Json::array()},
                {"displayName", "Model " + id},
                {"family", "family"},
                {"vendor", "vendor"},
                {"tier", "small"},
                {"deployment", "cloud"},
                {"status", "active"},
                {"contextWindow", 8192},
                {"maxOutputTokens", 4096},
                {"defaultMaxOutputTokens", 1024},
                {"defaultTemperature", 0.7},
                {"supportsTemperature", true},
                {"usesMaxCompletionTokens", false},
                {"modalities", {{"input", {"text"}}, {"output", {"text"}}}},
                {"capabilities", capabilities()},
                {"reasoningEffortLevels", Json::array()},
                {"recommendedFor", Json::array()},
                {"tags", Json::array()},
                {"sortOrder", 1},
                {"summary", localizedText("Summary", "Özet")},
                {"strengths", {{"tr", Json::array()}, {"en", Json::array()}}},
                {"limitations", {{"tr", Json::array()}, {"en", Json::array()}}}};
}

// Puts the entries in as given, without checking that each model's `providerId` names one of the
// providers, so a test can also build a document that does not fit together. The default lifetime
// of 21600 seconds is six hours.
inline Json documentJSON(std::vector<Json> providers, std::vector<Json> models,
                         const std::string& catalogVersion = "2025.06.1",
                         std::int64_t ttlSeconds = 21600) {
    return Json{{"schemaVersion", 1},
                {"catalogVersion", catalogVersion},
                {"updatedAt", "2025-06-01T00:00:00Z"},
                {"ttlSeconds", ttlSeconds},
                {"source", "https://trelvin.example/api/v1/ai/models.json"},
                {"providers", std::move(providers)},
                {"models", std::move(models)}};
}

// A served document as the server writes it: pretty-printed with a trailing line feed, so a
// re-encoded copy could never pass for the received bytes.
inline std::string catalogBody(const std::string& catalogVersion, std::int64_t ttlSeconds = 21600) {
    // The model's id carries the version, "2025.06.1" giving "m-2025.06.1", so a test can tell
    // from the models alone which served document is in use. Its provider is "acme", the default
    // of `modelJSON`, so the two entries match.
    return documentJSON({providerJSON("acme")}, {modelJSON("m-" + catalogVersion)}, catalogVersion,
                        ttlSeconds)
               .dump(3) +
           "\n";
}

// Both the server's config and `catalogURL` take the path from here, which keeps the address asked
// for and the one served the same.
inline constexpr const char* kCatalogPath = "/api/v1/ai/models.json";

// The scripted catalog server playing `answers` (see fake_catalog_server.py).
inline std::unique_ptr<vexa_test::FakePeer> catalogServer(const Json& answers) {
    // This folder lasts only until the function returns. FakePeer's constructor waits for the
    // script to print its port, so the script must have read the config before it prints that
    // line.
    vexa_test::TemporaryDirectory folder;
    const auto config = folder.path() / "config.json";
    vexa_test::writeFile(config, Json{{"path", kCatalogPath}, {"answers", answers}}.dump());
    return std::make_unique<vexa_test::FakePeer>(
        "fake_catalog_server.py", std::vector<std::string>{"--config", config.string()});
}

inline std::string catalogURL(const vexa_test::FakePeer& peer) {
    return peer.baseURL() + kCatalogPath;
}

// Answers discovery from a list the test sets instead of the fixed runtime addresses, and
// counts the calls. With `scripted` set, loading and syncing give that catalog and ask no
// server; otherwise they are the registry's own.
class ScriptedDiscoveryRegistry : public VexaAIModelRegistry {
public:
    using VexaAIModelRegistry::VexaAIModelRegistry;

    Current loadCurrent() override {
        return scripted ? *scripted : VexaAIModelRegistry::loadCurrent();
    }
    SyncResult syncIfNeeded(bool force, std::stop_token stop) override {
        // `force` and `stop` matter only on this path; a scripted catalog is returned the same way
        // whatever they are.
        if (!scripted) return VexaAIModelRegistry::syncIfNeeded(force, stop);
        return {scripted->document, scripted->meta, false, false, {}};
    }
    std::vector<VexaAIDiscoveredLocalModel> discoverLocalModels(std::string_view ollamaBaseURL,
                                                                std::string_view lmStudioBaseURL,
                                                                std::stop_token) override {
        // The count goes up before the addresses are stored, so a test on another thread should
        // read them after the call has returned, not as soon as the count changes.
        ++discoveries;
        lastOllamaURL = ollamaBaseURL;
        lastLMStudioURL = lmStudioBaseURL;
        // Returned as a copy, whichever addresses were asked for, so the same list answers every
        // call until the test changes it.
        return installed;
    }

    std::optional<Current> scripted;
    std::vector<VexaAIDiscoveredLocalModel> installed;
    std::atomic<int> discoveries = 0;
    std::string lastOllamaURL;
    std::string lastLMStudioURL;
};

}  // namespace vexa_catalog_test
