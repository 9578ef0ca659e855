// A search of the knowledge base that a damaged cache, or a file another program changed under
// the index searched, never fails or misleads: where the index's reads fail
// (LumoRAGSearchIndex::DecodeError), its cache is distrusted and the search is answered from the
// knowledge base read anew, from rag-chunks.json where the cache cannot be used. The command-line
// client's search and the app's (playground, grounding, gateway) go through it.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

namespace lumo_rag_search {

// Why an index could not be read, and whether the chunks file itself let it down (changed, cut
// short or unreadable under it) rather than only its cache.
struct Unreadable {
    std::string reason;
    bool chunksFileChanged = false;
};

// What a reader met in `index`, as `error` told it: the cache it reads is distrusted.
Unreadable distrust(LumoRAGStore& store, const LumoRAGQueryIndex& index,
                    const LumoRAGSearchIndex::DecodeError& error);

struct Answer {
    std::vector<LumoCitation> hits;
    // What the index searched first met, when the hits come from the knowledge base read anew.
    std::optional<Unreadable> unreadable;
};

// The search over `index`, and over `readAnew()` when its reads fail; throws DecodeError when
// that fails too.
Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, const LumoRAGQueryIndex& index,
              std::string_view query, const std::optional<std::set<std::string>>& collectionIDs,
              int topK, const std::function<LumoRAGQueryIndex()>& readAnew);

// The same over the knowledge base as a single search reads it (the command-line client).
Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, std::string_view query,
              const std::optional<std::set<std::string>>& collectionIDs, int topK);

}  // namespace lumo_rag_search
