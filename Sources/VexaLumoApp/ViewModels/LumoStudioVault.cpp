#include "LumoStudioVault.hpp"

#include <algorithm>

#include "LumoStudioViewModel.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"

LumoStudioVault::LumoStudioVault(LumoStudioViewModel& studio) : QObject(&studio), studio_(studio) {
    collections_ = studio_.store().loadRAGCollections();
    chunks_ = studio_.store().loadRAGChunks();
    searchIndex_ = LumoRAGSearchIndex::fromChunks(chunks_);
    if (!collections_.empty()) selectedID_ = collections_.front().id;
}

void LumoStudioVault::mergeIndexResult(const LumoRAGCollection& collection,
                                       const std::vector<LumoRAGChunk>& chunks) {
    LumoRAGIndex index{std::move(collections_), std::move(chunks_)};
    index.replaceCollection(collection, chunks);
    collections_ = std::move(index.collections);
    chunks_ = std::move(index.chunks);
    dataChanged();
    saveIndex();
}

void LumoStudioVault::removeCollection(const std::string& id) {
    const auto removed = std::erase_if(
        collections_, [&](const LumoRAGCollection& collection) { return collection.id == id; });
    std::erase_if(chunks_, [&](const LumoRAGChunk& chunk) { return chunk.collectionID == id; });
    if (removed == 0) return;
    dataChanged();
    saveIndex();
}

void LumoStudioVault::reloadFromStore() {
    collections_ = studio_.store().loadRAGCollections();
    chunks_ = studio_.store().loadRAGChunks();
    dataChanged();
}

void LumoStudioVault::setSelectedCollectionID(std::optional<std::string> id) {
    if (id == selectedID_) return;
    selectedID_ = std::move(id);
    emit selectedCollectionChanged();
}

void LumoStudioVault::setSelectedCollectionID(const QString& id) {
    setSelectedCollectionID(id.isEmpty() ? std::nullopt
                                         : std::optional<std::string>(id.toStdString()));
}

QString LumoStudioVault::selectedCollectionIDValue() const {
    return selectedID_ ? QString::fromStdString(*selectedID_) : QString();
}

void LumoStudioVault::setIndexing(bool indexing, std::optional<LumoRAGIndexProgress> progress) {
    if (indexing == isIndexing_ && progress == progress_) return;
    isIndexing_ = indexing;
    progress_ = std::move(progress);
    emit indexingChanged();
}

void LumoStudioVault::setPlaygroundQuery(const QString& query) {
    std::string text = query.toStdString();
    if (text == playgroundQuery_) return;
    playgroundQuery_ = std::move(text);
    emit playgroundQueryChanged();
}

void LumoStudioVault::setPlaygroundResults(std::vector<LumoCitation> results) {
    playgroundResults_ = std::move(results);
    emit playgroundResultsChanged();
}

void LumoStudioVault::dataChanged() {
    searchIndex_ = LumoRAGSearchIndex::fromChunks(chunks_);
    emit collectionsChanged();
}

void LumoStudioVault::saveIndex() {
    const std::uint64_t request = ++*latestSave_;
    saves_.start(
        [index = LumoRAGIndex{collections_, chunks_}, request, latest = latestSave_,
         store = &studio_.store()](const VexaAsyncTask::Run&) {
            // The lock may wait for the command-line client's own save, hence off the main
            // thread.
            const LumoDataFolderLock lock(store->baseDirectory());
            if (latest->load() != request) return false;
            store->saveRAGIndex(index, lock);
            return true;
        },
        [this](bool saved) {
            if (saved) emit indexSaved(true);
        },
        [this](const std::exception_ptr& error) {
            studio_.logger().error(
                "Failed to save retrieval data: " + vexaUserText(error, VexaLanguage::en),
                "storage");
            emit indexSaved(false);
        });
}
