#include "LumoGroundingSearch.hpp"

#include <utility>

namespace lumo_grounding {

void searchWhenBuilt(const Source& source, VexaAsyncTask& task, std::string query,
                     std::set<std::string> collections,
                     std::function<void(std::vector<LumoCitation>)> onHits,
                     std::function<void(const std::exception_ptr&)> onError) {
    // The vault keeps the step until it is built: bound to the task, it does nothing once the
    // task is cancelled or gone, and it holds its own copy of what it reads of the source.
    source.whenBuilt(task.bound([source, &task, query = std::move(query),
                                 collections = std::move(collections), onHits = std::move(onHits),
                                 onError = std::move(onError)] {
        task.start(
            [index = source.searchIndex(), engine = &source.engine, store = &source.store, query,
             collections, topK = source.settings.ragTopK](const VexaAsyncTask::Run&) {
                lumo_rag_search::Answer answer;
                if (index->size() > 0) {
                    answer = lumo_rag_search::search(*store, *engine, *index, query, collections,
                                                     topK,
                                                     lumo_rag_search::sharedViewReadAnew(*store));
                }
                return answer;
            },
            [onUnreadable = source.onUnreadable, onHits](lumo_rag_search::Answer answer) {
                if (answer.unreadable && onUnreadable) onUnreadable(*answer.unreadable);
                onHits(std::move(answer.hits));
            },
            onError);
    }));
}

}  // namespace lumo_grounding
