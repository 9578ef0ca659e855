#include "LumoStudioVault.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "LumoStudioViewModel.hpp"
#include "LumoVaultRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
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
                "Failed to save RAG index: " + vexaUserText(error, VexaLanguage::en), "rag");
            emit indexSaved(false);
        });
}

void LumoStudioVault::indexFolderOrFiles(std::vector<std::filesystem::path> items,
                                         std::optional<LumoRAGCollection> existing,
                                         std::optional<std::string> attachTo) {
    if (items.empty() || isIndexing_) return;
    const LumoSettings& settings = studio_.settingsRecord();
    setIndexing(true, LumoRAGIndexProgress{.totalFiles = static_cast<std::int64_t>(items.size()),
                                           .currentFileName = lumo_vault::itemName(items.front())});
    runCollectionID_ = existing ? std::optional<std::string>(existing->id) : std::nullopt;
    runCollectionDeleted_ = false;

    // Only the existing collection's chunks can be reused by the run.
    std::vector<LumoRAGChunk> reusable;
    if (existing) {
        for (const LumoRAGChunk& chunk : chunks_) {
            if (chunk.collectionID == existing->id) reusable.push_back(chunk);
        }
    }
    std::string name = lumo_vault::collectionName(items, existing);
    indexing_.start(
        [request = LumoRAGIndexRequest{.urls = std::move(items),
                                       .collectionName = std::move(name),
                                       .existingCollection = std::move(existing),
                                       .chunkChars = settings.ragChunkChars,
                                       .chunkOverlap = settings.ragChunkOverlap},
         reusable = std::move(reusable), engine = &studio_.ragEngine(),
         this](const VexaAsyncTask::Run& run) mutable {
            request.existingChunks = reusable;
            request.stop = run.stopToken();
            // Progress and the result share the owner's one queue, so no report lands after
            // the result has cleared the progress.
            request.onProgress = [this, &run](const LumoRAGIndexProgress& progress) {
                run.post([this, progress] {
                    if (isIndexing_) setIndexing(true, progress);
                });
            };
            return engine->indexURLs(request);
        },
        [this, attachTo](const LumoRAGIndexResult& result) { applyRAGIndexResult(result, attachTo); },
        [this](const std::exception_ptr& error) {
            studio_.logger().error("Indexing failed: " + vexaUserText(error, VexaLanguage::en),
                                   "rag");
            runCollectionID_.reset();
            setIndexing(false, std::nullopt);
        });
}

void LumoStudioVault::applyRAGIndexResult(const LumoRAGIndexResult& result,
                                          const std::optional<std::string>& attachTo) {
    const bool deletedMeanwhile = runCollectionDeleted_;
    runCollectionID_.reset();
    runCollectionDeleted_ = false;
    if (deletedMeanwhile) {
        setIndexing(false, std::nullopt);
        return;
    }
    const std::string& id = result.collection.id;
    mergeIndexResult(result.collection, result.chunks);
    setSelectedCollectionID(id);

    LumoStudioConversations& conversations = *studio_.conversations();
    const std::optional<std::string> target =
        attachTo ? attachTo : conversations.selectedConversationID();
    if (const LumoConversation* conversation =
            target ? conversations.find(*target) : nullptr;
        conversation != nullptr &&
        std::find(conversation->activeCollectionIDs.begin(),
                  conversation->activeCollectionIDs.end(),
                  id) == conversation->activeCollectionIDs.end()) {
        conversations.update(*target, [&](LumoConversation& changed) {
            changed.activeCollectionIDs.push_back(id);
        });
    }
    setIndexing(false, std::nullopt);
    studio_.gateway()->syncGatewayContext();
    const std::string report = lumo_vault::indexReport(result, studio_.language());
    studio_.showToast(report, false);
    studio_.logger().info(report, "rag");
}

void LumoStudioVault::indexPickedItems(const QList<QUrl>& items, bool forChat) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& item : items) {
        if (item.isLocalFile()) paths.emplace_back(item.toLocalFile().toStdString());
    }
    std::optional<std::string> attachTo;
    if (forChat) attachTo = std::exchange(chatAttachTarget_, std::nullopt);
    indexFolderOrFiles(std::move(paths), std::nullopt, std::move(attachTo));
}

void LumoStudioVault::openFolderPickerForRAG() {
    const VexaLanguage language = studio_.language();
    emit pickerRequested(
        false,
        QString::fromStdString(
            vexaText("Select Folders, Codebases, or PDFs for Offline RAG Vault",
                     "Çevrimdışı RAG Kasası için Klasör, Kod Tabanı veya PDF Seç", language)),
        QString::fromStdString(vexaText("Index Offline", "Çevrimdışı İndeksle", language)));
}

void LumoStudioVault::openFilePickerToAttachInChat() {
    chatAttachTarget_ = studio_.conversations()->selectedConversationID();
    const VexaLanguage language = studio_.language();
    emit pickerRequested(
        true,
        QString::fromStdString(
            vexaText("Attach Files, PDFs, or Folders to Ground This Chat",
                     "Bu Sohbeti Desteklemek için Dosya, PDF veya Klasör Ekle", language)),
        QString::fromStdString(vexaText("Attach & Index", "Ekle & İndeksle", language)));
}

void LumoStudioVault::reindexCollection(const QString& id) {
    const std::string wanted = id.toStdString();
    const auto found = std::find_if(
        collections_.begin(), collections_.end(),
        [&](const LumoRAGCollection& collection) { return collection.id == wanted; });
    if (found == collections_.end() || found->rootPaths.empty()) return;
    std::vector<std::filesystem::path> roots(found->rootPaths.begin(), found->rootPaths.end());
    indexFolderOrFiles(std::move(roots), *found);
}

void LumoStudioVault::deleteRAGCollection(const std::string& id) {
    if (runCollectionID_ == id) runCollectionDeleted_ = true;
    removeCollection(id);

    LumoStudioConversations& conversations = *studio_.conversations();
    std::vector<std::string> referring;
    for (const LumoConversation& conversation : conversations.all()) {
        if (std::find(conversation.activeCollectionIDs.begin(),
                      conversation.activeCollectionIDs.end(),
                      id) != conversation.activeCollectionIDs.end())
            referring.push_back(conversation.id);
    }
    for (const std::string& conversationID : referring) {
        conversations.update(conversationID, [&](LumoConversation& changed) {
            std::erase(changed.activeCollectionIDs, id);
        });
    }
    if (referring.empty()) studio_.persistConversations();

    if (selectedID_ == id) {
        setSelectedCollectionID(collections_.empty()
                                    ? std::nullopt
                                    : std::optional<std::string>(collections_.front().id));
    }
    studio_.gateway()->syncGatewayContext();
    studio_.showToast(vexaText("Removed RAG collection", "RAG koleksiyonu silindi",
                               studio_.language()),
                      false);
}

void LumoStudioVault::reloadRAGFromDisk() {
    reloadFromStore();
    if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
}

std::vector<LumoRAGChunk> LumoStudioVault::chunks(std::string_view documentID) const {
    std::vector<LumoRAGChunk> found;
    for (const LumoRAGChunk& chunk : chunks_) {
        if (chunk.documentID == documentID) found.push_back(chunk);
    }
    return found;
}

void LumoStudioVault::runRAGPlaygroundSearch() {
    const std::string_view query = vexa_unicode::trimmed(playgroundQuery_);
    if (query.empty()) {
        setPlaygroundResults({});
        return;
    }
    std::optional<std::set<std::string>> scope;
    if (selectedID_) scope = std::set<std::string>{*selectedID_};
    setPlaygroundResults(studio_.ragEngine().search(query, searchIndex_, scope,
                                                    studio_.settingsRecord().ragTopK));
}
