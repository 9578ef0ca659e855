// A search of the knowledge base that a damaged cache, or a file another program changed under
// the index searched, never fails or misleads: where the index's reads fail
// (LumoRAGSearchIndex::DecodeError), its cache is distrusted and the search is answered from the
// knowledge base read anew, from rag-chunks.json where the cache cannot be used. The command-line
// client's search and the app's (playground, grounding, gateway) take that one step.
#pragma once

#include <functional>
#include <memory>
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

// How a holder reads the knowledge base anew once the reads of `failed` let its search down.
using ReadAnew =
    std::function<std::shared_ptr<const LumoRAGQueryIndex>(const LumoRAGQueryIndex& failed)>;

// The step a search takes where the reads of its index fail, as OfflineRAGEngine::search calls
// it: the index's cache distrusted, `told` told what was met (on the searching thread), then the
// knowledge base read anew by `readAnew`.
OfflineRAGEngine::ReadAnew distrustThenReadAnew(LumoRAGStore& store, ReadAnew readAnew,
                                                std::function<void(const Unreadable&)> told);

// How the app's holders of a view read it anew: one read between all that meet the same damage
// (LumoRAGStore::readViewAnew).
ReadAnew sharedViewReadAnew(LumoRAGStore& store);

struct Answer {
    std::vector<LumoCitation> hits;
    // What the index searched first met, when the hits come from the knowledge base read anew.
    std::optional<Unreadable> unreadable;
};

// The search over `index`, and over `readAnew`'s index when its reads fail; throws DecodeError
// when that fails too.
Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, const LumoRAGQueryIndex& index,
              std::string_view query, const std::optional<std::set<std::string>>& collectionIDs,
              int topK, const ReadAnew& readAnew);

// The same over the knowledge base as a single search reads it (the command-line client).
Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, std::string_view query,
              const std::optional<std::set<std::string>>& collectionIDs, int topK);

}  // namespace lumo_rag_search
