#include "LumoStudioVault.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "LumoStudioViewModel.hpp"
#include "LumoVaultRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"

namespace {

std::shared_ptr<const LumoRAGSearchIndex> searchIndexOf(const std::vector<LumoRAGChunk>& chunks) {
    return std::make_shared<const LumoRAGSearchIndex>(LumoRAGSearchIndex::fromChunks(chunks));
}

}  // namespace

// Hands out turns in the order the merges were asked for.
struct LumoStudioVault::SaveQueue {
    std::mutex lock;
    std::condition_variable turnChanged;
    std::uint64_t nextTurn = 1;

    void waitFor(std::uint64_t turn) {
        std::unique_lock guard(lock);
        turnChanged.wait(guard, [&] { return nextTurn == turn; });
    }
    void finish() {
        {
            const std::lock_guard guard(lock);
            ++nextTurn;
        }
        turnChanged.notify_all();
    }
};

// The files as one merge left them, with the index built from them; absent when they hold
// exactly what the app shows.
struct LumoStudioVault::Merged {
    std::uint64_t change = 0;
    std::shared_ptr<const LumoRAGIndex> files;
    std::shared_ptr<const LumoRAGSearchIndex> searchIndex;
};

LumoStudioVault::Stored LumoStudioVault::loadStored(LumoPersistenceStore& store) {
    Stored stored{store.loadRAGCollections(), store.loadRAGChunks(), nullptr};
    stored.searchIndex = searchIndexOf(stored.chunks);
    return stored;
}

LumoStudioVault::LumoStudioVault(LumoStudioViewModel& studio)
    : QObject(&studio),
      studio_(studio),
      searchIndex_(searchIndexOf({})),
      saveQueue_(std::make_shared<SaveQueue>()) {
    const auto showCollections = [this] {
        collectionRows_.show<LumoRAGCollectionItem>(collections_);
    };
    showCollections();
    connect(this, &LumoStudioVault::collectionsChanged, this, showCollections);
}

void LumoStudioVault::takeStored(Stored stored) {
    holdsStored_ = true;
    collections_ = std::move(stored.collections);
    chunks_ = std::move(stored.chunks);
    if (changedBeforeStored_.empty()) {
        searchIndex_ = std::move(stored.searchIndex);
        emit collectionsChanged();
    } else {
        // Their saves read the files afresh, so they are on disk or will be; here they are
        // applied to what was read before them.
        LumoRAGIndex index{std::move(collections_), std::move(chunks_)};
        for (const Change& change : std::exchange(changedBeforeStored_, {})) change(index);
        collections_ = std::move(index.collections);
        chunks_ = std::move(index.chunks);
        dataChanged();
    }
    if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
    if (std::exchange(reloadAfterStored_, false)) reloadFromStore();
}

void LumoStudioVault::mergeIndexResult(const LumoRAGCollection& collection,
                                       const std::vector<LumoRAGChunk>& chunks) {
    apply(
        [collection, chunks](LumoRAGIndex& index) { index.replaceCollection(collection, chunks); });
}

void LumoStudioVault::removeCollection(const std::string& id) {
    const bool known =
        std::any_of(collections_.begin(), collections_.end(),
                    [&](const LumoRAGCollection& collection) { return collection.id == id; });
    if (!known) return;
    apply([id](LumoRAGIndex& index) {
        std::erase_if(index.collections,
                      [&](const LumoRAGCollection& collection) { return collection.id == id; });
        std::erase_if(index.chunks,
                      [&](const LumoRAGChunk& chunk) { return chunk.collectionID == id; });
    });
}

void LumoStudioVault::reloadFromStore() {
    // The files are being read already; read again once that is in, since they changed since.
    if (!holdsStored_) {
        reloadAfterStored_ = true;
        return;
    }
    LumoRAGIndex index{studio_.store().loadRAGCollections(), studio_.store().loadRAGChunks()};
    for (const Change& change : unsaved_) change(index);
    collections_ = std::move(index.collections);
    chunks_ = std::move(index.chunks);
    dataChanged();
}

void LumoStudioVault::apply(const Change& change) {
    if (!holdsStored_) changedBeforeStored_.push_back(change);
    LumoRAGIndex index{std::move(collections_), std::move(chunks_)};
    change(index);
    collections_ = std::move(index.collections);
    chunks_ = std::move(index.chunks);
    dataChanged();
    std::vector<Change> changes = std::exchange(unsaved_, {});
    changes.push_back(change);
    saveMerged(std::move(changes));
}

void LumoStudioVault::saveMerged(std::vector<Change> changes) {
    const std::uint64_t turn = ++changeCount_;
    saves_.start(
        [changes, turn, queue = saveQueue_, store = &studio_.store(),
         shown = LumoRAGIndex{collections_, chunks_}](const VexaAsyncTask::Run&) {
            queue->waitFor(turn);
            const struct Finish {
                SaveQueue& queue;
                ~Finish() { queue.finish(); }
            } finish{*queue};
            // The lock may wait for the command-line client's own merge, hence off the main
            // thread. The files are read again under it, so whatever the client saved stays.
            const LumoDataFolderLock lock(store->baseDirectory());
            LumoRAGIndex files = store->loadRAGIndex();
            for (const Change& change : changes) change(files);
            store->saveRAGIndex(files, lock);
            Merged merged{.change = turn};
            if (files != shown) {
                merged.searchIndex = searchIndexOf(files.chunks);
                merged.files = std::make_shared<const LumoRAGIndex>(std::move(files));
            }
            return merged;
        },
        [this](const Merged& merged) {
            if (merged.files && unsaved_.empty() && merged.change == changeCount_) {
                collections_ = merged.files->collections;
                chunks_ = merged.files->chunks;
                searchIndex_ = merged.searchIndex;
                emit collectionsChanged();
            }
            emit indexSaved(true);
        },
        [this, changes](const std::exception_ptr& error) {
            unsaved_.insert(unsaved_.begin(), changes.begin(), changes.end());
            studio_.logger().error(
                "Failed to save RAG index: " + vexaUserText(error, VexaLanguage::en), "rag");
            // The run's report said it was indexed: say that it is not kept.
            const VexaLanguage language = studio_.language();
            studio_.showToast(
                vexaText("Failed to save RAG index: ", "RAG indeksi kaydedilemedi: ", language) +
                    vexaUserText(error, language),
                true);
            emit indexSaved(false);
        });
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
    searchIndex_ = searchIndexOf(chunks_);
    emit collectionsChanged();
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
    setPlaygroundResults(studio_.ragEngine().search(query, *searchIndex_, scope,
                                                    studio_.settingsRecord().ragTopK));
}
