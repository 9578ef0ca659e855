// The snapshot of the app's state that gateway requests are served from: the provider and
// model to answer with, sampling defaults and the retrieval data. The app builds a new one
// whenever its state changes and hands it to the gateway whole, to be shared by every request
// until the next.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

struct LumoGatewayRuntimeContext {
    LumoProviderKind provider = LumoProviderKind::ollama;
    std::string endpoint;
    std::optional<std::string> apiKey;
    // Used when a chat request names no model; reported by /health.
    std::string defaultModel;
    // Offered by the model list, in order.
    std::vector<std::string> availableModelNames;
    std::string systemPrompt;
    double temperature = 0;
    double topP = 0;
    std::int64_t maxTokens = 0;
    // Ground a chat request that names no collection in the active collections.
    bool injectActiveRAG = false;
    int ragTopK = 0;
    std::set<std::string> activeCollectionIDs;
    // What a request may name: only each collection's id and name are read, and the app hands
    // over no more.
    std::vector<LumoRAGCollection> collections;
    // The chunks as a search reads them, shared by the owner among the snapshots it hands over
    // while they stay the same: the app hands over its index rather than copy every chunk record
    // on its main thread. Absent: no retrieval data.
    std::shared_ptr<const LumoRAGQueryIndex> searchIndex;

    bool operator==(const LumoGatewayRuntimeContext&) const = default;
};
