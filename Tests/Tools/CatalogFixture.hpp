// The model catalog the screenshot programs show: the kit's default catalog, never synced, and
// two models installed in the local Ollama runtime (one the catalog knows, one it does not).
#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"

class FixtureCatalogRegistry : public VexaAIModelRegistry {
public:
    FixtureCatalogRegistry() : current_{loadBundledFallback(), {}} {
        current_.meta.sourceUrl = std::string(defaultCatalogURL);
    }

    Current loadCurrent() override { return current_; }
    SyncResult syncIfNeeded(bool, std::stop_token) override {
        return {current_.document, current_.meta, false, false, {}};
    }
    std::vector<VexaAIDiscoveredLocalModel> discoverLocalModels(std::string_view, std::string_view,
                                                                std::stop_token) override {
        VexaAIDiscoveredLocalModel known{
            "ollama/qwen3:8b", "ollama",      "qwen3:8b",
            "qwen3:8b",        5'200'000'000, current_.document.model("ollama/qwen3:8b")};
        if (known.catalogMatch) known.displayName = known.catalogMatch->displayName;
        VexaAIDiscoveredLocalModel unknown{"ollama/mistral:7b",   "ollama",      "mistral:7b",
                                           "mistral:7b (Ollama)", 4'100'000'000, std::nullopt};
        return {known, unknown};
    }

private:
    Current current_;
};
