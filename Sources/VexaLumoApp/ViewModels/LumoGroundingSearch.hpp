// How a send (the chat's, Quick Ask's) finds its grounding without the main thread waiting for
// an index build: the search runs as a worker step of the sender's task once the vault holds
// every change made so far, so it still finds what was indexed a moment ago.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace lumo_grounding {

// What a search reads of the vault and the settings; the studio wires it to its vault.
struct Source {
    // Runs `step` once the vault holds every change made so far.
    std::function<void(std::function<void()> step)> whenBuilt;
    std::function<std::shared_ptr<const LumoRAGQueryIndex>()> searchIndex;
    const OfflineRAGEngine& engine;
    const LumoSettings& settings;
    // Where the knowledge base is read anew when the index's files let it down, and who is told
    // then, on the main thread (the vault).
    LumoRAGStore& store;
    std::function<void(const lumo_rag_search::Unreadable&)> onUnreadable;
};

// Returns at once. `onHits` or `onError` runs on the main thread, unless `task` was cancelled
// (a stop or a newer send) or is gone meanwhile, which drops the search. The step the vault keeps
// meanwhile holds a copy of `source`; what that refers to (the vault, the engine, the store and
// the settings) outlives the task.
void searchWhenBuilt(const Source& source, VexaAsyncTask& task, std::string query,
                     std::set<std::string> collections,
                     std::function<void(std::vector<LumoCitation>)> onHits,
                     std::function<void(const std::exception_ptr&)> onError);

}  // namespace lumo_grounding
