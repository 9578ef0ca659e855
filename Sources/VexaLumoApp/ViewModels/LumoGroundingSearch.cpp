#include "LumoGroundingSearch.hpp"

#include <utility>

namespace lumo_grounding {

void searchWhenBuilt(const Source& source, VexaAsyncTask& task, std::string query,
                     std::set<std::string> collections,
                     std::function<void(std::vector<LumoCitation>)> onHits,
                     std::function<void(const std::exception_ptr&)> onError) {
    const VexaAsyncTask::Generation generation = task.generation();
    source.whenBuilt([&source, &task, generation, query = std::move(query),
                      collections = std::move(collections), onHits = std::move(onHits),
                      onError = std::move(onError)] {
        if (!task.isCurrent(generation)) return;
        task.start(
            [index = source.searchIndex(), engine = &source.engine, query, collections,
             topK = source.settings.ragTopK](const VexaAsyncTask::Run&) {
                std::vector<LumoCitation> hits;
                if (index->size() > 0) hits = engine->search(query, *index, collections, topK);
                return hits;
            },
            onHits, onError);
    });
}

}  // namespace lumo_grounding
