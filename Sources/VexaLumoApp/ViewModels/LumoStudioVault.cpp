#include "LumoStudioVault.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "LumoVaultRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexRun.hpp"

// What one build made: the state with every step up to `generation`.
struct LumoStudioVault::Built {
    std::uint64_t generation = 0;
    std::shared_ptr<const LumoVaultChunks> chunks;
    std::shared_ptr<const std::vector<LumoRAGCollection>> collections;
    // A whole new state was among the steps: the collections shown follow these.
    bool replaced = false;
};

// Where the build under way leaves its result (none when it failed) for searchIndex(), which
// may wait for it on the main thread rather than for its delivery through the event loop.
struct LumoStudioVault::BuildHandOver {
    explicit BuildHandOver(std::uint64_t generation) : generation(generation) {}

    const std::uint64_t generation;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::shared_ptr<Built> built;

    void finish(std::shared_ptr<Built> result) {
        {
            const std::lock_guard guard(lock);
            built = std::move(result);
            done = true;
        }
        finished.notify_all();
    }
    std::shared_ptr<Built> wait() {
        std::unique_lock guard(lock);
        finished.wait(guard, [&] { return done; });
        return built;
    }
};

namespace {

// The state after `steps`, from the state last shown. A step that brings a whole new state
// makes every step before it moot; chunks that come out as they were keep their built state.
template <class Step, class Built>
std::shared_ptr<Built> buildState(const std::vector<Step>& steps, std::uint64_t generation,
                                  const std::shared_ptr<const LumoVaultChunks>& base,
                                  const std::vector<LumoRAGCollection>& baseCollections) {
    auto built = std::make_shared<Built>();
    built->generation = generation;
    const auto lastReplacement = std::find_if(steps.rbegin(), steps.rend(), [](const Step& step) {
        return static_cast<bool>(step.replacement);
    });
    auto next = steps.begin();
    LumoRAGIndex index;
    if (lastReplacement != steps.rend()) {
        next = lastReplacement.base();
        index = (next - 1)->replacement();
        built->replaced = true;
    } else {
        index = LumoRAGIndex{baseCollections, base->chunks()};
    }
    for (; next != steps.end(); ++next) next->change->onIndex(index);
    if (index.chunks == base->chunks()) {
        built->chunks = base;
    } else {
        built->chunks = std::make_shared<const LumoVaultChunks>(std::move(index.chunks));
    }
    built->collections =
        std::make_shared<const std::vector<LumoRAGCollection>>(std::move(index.collections));
    return built;
}

// The collection in place of the one with its id, else first: the collections' share of
// LumoRAGIndex::replaceCollection.
void replaceListed(std::vector<LumoRAGCollection>& collections,
                   const LumoRAGCollection& collection) {
    const auto stored = std::find_if(collections.begin(), collections.end(),
                                     [&](const auto& each) { return each.id == collection.id; });
    if (stored != collections.end()) {
        *stored = collection;
    } else {
        collections.insert(collections.begin(), collection);
    }
}

void eraseListed(std::vector<LumoRAGCollection>& collections, const std::string& id) {
    std::erase_if(collections,
                  [&](const LumoRAGCollection& collection) { return collection.id == id; });
}

}  // namespace

LumoStudioVault::Stored LumoStudioVault::loadStored(LumoRAGStore& rag) {
    Stored stored{rag.loadRAGCollections(), nullptr};
    stored.chunks = std::make_shared<const LumoVaultChunks>(rag.loadRAGChunks());
    return stored;
}

LumoStudioVault::LumoStudioVault(LumoStudioAreaContext context, LumoRAGStore& store,
                                 const OfflineRAGEngine& ragEngine,
                                 LumoConversationAccess& conversations,
                                 std::function<void()> persistConversations,
                                 std::function<void()> beforeBuilding)
    : QObject(&context.owner),
      context_(std::move(context)),
      store_(store),
      ragEngine_(ragEngine),
      conversations_(conversations),
      persistConversations_(std::move(persistConversations)),
      shown_(std::make_shared<const LumoVaultChunks>()),
      shownCollections_(std::make_shared<const std::vector<LumoRAGCollection>>()),
      beforeBuilding_(std::move(beforeBuilding)) {
    const auto showCollections = [this] {
        collectionRows_.show<LumoRAGCollectionItem>(collections_);
    };
    showCollections();
    connect(this, &LumoStudioVault::collectionsChanged, this, showCollections);
}

void LumoStudioVault::takeStored(Stored stored) {
    holdsStored_ = true;
    collections_ = stored.collections;
    if (changedBeforeStored_.empty() && !building_ && pendingSteps_.empty()) {
        // Built on the reading thread already.
        shownGeneration_ = ++requestedGeneration_;
        releaseOffMainThread(std::exchange(shown_, std::move(stored.chunks)));
        shownCollections_ =
            std::make_shared<const std::vector<LumoRAGCollection>>(std::move(stored.collections));
    } else {
        // Their saves change the files as they are then, so they are on disk or will be; here
        // they are applied to what was read before them.
        const std::vector<Change> changes = std::exchange(changedBeforeStored_, {});
        for (const Change& change : changes) change.onCollections(collections_);
        queueStep(
            {.replacement = [read = std::make_shared<const Stored>(std::move(stored)), changes] {
                LumoRAGIndex index{read->collections, read->chunks->chunks()};
                for (const Change& change : changes) change.onIndex(index);
                return index;
            }});
    }
    emit collectionsChanged();
    if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
    if (std::exchange(reloadAfterStored_, false)) reloadFromStore();
}

void LumoStudioVault::mergeIndexResult(const LumoRAGCollection& collection,
                                       const std::vector<LumoRAGChunk>& chunks) {
    mergeShared(collection, std::make_shared<const std::vector<LumoRAGChunk>>(chunks));
}

LumoStudioVault::Change LumoStudioVault::mergeChange(
    const LumoRAGCollection& collection, std::shared_ptr<const std::vector<LumoRAGChunk>> chunks) {
    return {.onCollections =
                [collection](std::vector<LumoRAGCollection>& collections) {
                    replaceListed(collections, collection);
                },
            .onIndex = [collection, chunks](
                           LumoRAGIndex& index) { index.replaceCollection(collection, *chunks); },
            // Only this collection's records are written anew; the others are copied as stored.
            .onFiles =
                [collection, chunks](LumoRAGStore& rag, const LumoDataFolderLock& lock) {
                    rag.replaceRAGCollection(collection, *chunks, {}, lock);
                }};
}

void LumoStudioVault::mergeShared(const LumoRAGCollection& collection,
                                  std::shared_ptr<const std::vector<LumoRAGChunk>> chunks) {
    apply(mergeChange(collection, std::move(chunks)));
}

void LumoStudioVault::removeCollection(const std::string& id) {
    const bool known =
        std::any_of(collections_.begin(), collections_.end(),
                    [&](const LumoRAGCollection& collection) { return collection.id == id; });
    if (!known) return;
    const auto removeFrom = [id](LumoRAGIndex& index) {
        eraseListed(index.collections, id);
        std::erase_if(index.chunks,
                      [&](const LumoRAGChunk& chunk) { return chunk.collectionID == id; });
    };
    apply({.onCollections =
               [id](std::vector<LumoRAGCollection>& collections) { eraseListed(collections, id); },
           .onIndex = removeFrom,
           // The other collections' records are copied as stored, not read back whole.
           .onFiles = [id](LumoRAGStore& rag,
                           const LumoDataFolderLock& lock) { rag.removeRAGCollection(id, lock); }});
}

void LumoStudioVault::reloadFromStore() {
    // The files are being read already; read again once that is in, since they changed since.
    if (!holdsStored_) {
        reloadAfterStored_ = true;
        return;
    }
    // Under a run or a save the files may hold a collection not home yet, or lack a change still
    // queued: read them once every one is in, so no reload rebuilds the cards under a run.
    if (isIndexing_ || saving_) {
        reloadAfterSaves_ = true;
        return;
    }
    queueStep({.replacement = [rag = &store_, changes = unsaved_] {
        LumoRAGIndex index{rag->loadRAGCollections(), rag->loadRAGChunks()};
        for (const Change& change : changes) change.onIndex(index);
        return index;
    }});
    for (std::function<void()>& step : std::exchange(afterReload_, {})) whenBuilt(std::move(step));
}

void LumoStudioVault::apply(const Change& change, bool saved) {
    if (!holdsStored_) changedBeforeStored_.push_back(change);
    change.onCollections(collections_);
    queueStep({.change = change});
    emit collectionsChanged();
    if (!saved) saveChange(change);
}

void LumoStudioVault::queueSave(std::function<void()> start) {
    saveJobs_.push_back(std::move(start));
    if (!saving_) startNextSave();
}

void LumoStudioVault::startNextSave() {
    saving_ = !saveJobs_.empty();
    if (!saving_) {
        if (std::exchange(reloadAfterSaves_, false)) reloadFromStore();
        return;
    }
    const std::function<void()> start = std::move(saveJobs_.front());
    saveJobs_.pop_front();
    start();
}

void LumoStudioVault::saveChange(Change change) {
    queueSave([this, change = std::move(change)] {
        std::vector<Change> changes = std::exchange(unsaved_, {});
        changes.push_back(change);
        saves_.start(
            [changes, store = &store_](const VexaAsyncTask::Run&) {
                // The lock may wait for the command-line client's own save, hence off the main
                // thread. Each change meets the files as they are under it, so whatever the
                // client saved stays.
                const LumoDataFolderLock lock(store->baseDirectory());
                for (const Change& each : changes) each.onFiles(*store, lock);
                return store->loadRAGCollections();
            },
            [this](const std::vector<LumoRAGCollection>& saved) { takeSaved(saved); },
            [this, changes](const std::exception_ptr& error) { takeSaveFailure(changes, error); });
    });
}

void LumoStudioVault::takeSaved(const std::vector<LumoRAGCollection>& saved) {
    // The state shown holds what was saved; only what another program saved meanwhile, which
    // the files list and the studio does not, is read in.
    if (unsaved_.empty() && saveJobs_.empty() && saved != collections_) reloadFromStore();
    emit indexSaved(true);
    startNextSave();
}

void LumoStudioVault::takeSaveFailure(const std::vector<Change>& changes,
                                      const std::exception_ptr& error) {
    unsaved_.insert(unsaved_.begin(), changes.begin(), changes.end());
    context_.logger.error("Failed to save RAG index: " + vexaUserText(error, VexaLanguage::en),
                          "rag");
    // The run's report said it was indexed: say that it is not kept.
    const VexaLanguage language = context_.language();
    context_.showToast(
        vexaText("Failed to save RAG index: ", "RAG indeksi kaydedilemedi: ", language) +
            vexaUserText(error, language),
        true);
    emit indexSaved(false);
    startNextSave();
}

void LumoStudioVault::queueStep(Step step) {
    // A whole new state makes the steps before it moot for the build (buildState skips them),
    // but they stay here: until it is built, the collections shown keep them.
    pendingSteps_.push_back(std::move(step));
    ++requestedGeneration_;
    startBuild();
}

void LumoStudioVault::startBuild() {
    if (building_ || pendingSteps_.empty()) return;
    building_ = std::make_shared<BuildHandOver>(requestedGeneration_);
    builds_.start(
        [steps = std::exchange(pendingSteps_, {}), handOver = building_, base = shown_,
         baseCollections = shownCollections_, before = beforeBuilding_](const VexaAsyncTask::Run&) {
            try {
                if (before) before();
                auto built =
                    buildState<Step, Built>(steps, handOver->generation, base, *baseCollections);
                handOver->finish(built);
                return built;
            } catch (...) {
                handOver->finish(nullptr);
                throw;
            }
        },
        [this](const std::shared_ptr<Built>& built) { takeBuilt(built); },
        [this, handOver = building_](const std::exception_ptr& error) {
            if (building_ != handOver) return;
            context_.logger.error(
                "Failed to update the RAG index: " + vexaUserText(error, VexaLanguage::en), "rag");
            // The changes stay shown in the collections; the chunks keep their last state.
            building_.reset();
            shownGeneration_ = handOver->generation;
            startBuild();
            if (chunksAreCurrent())
                for (const auto& step : std::exchange(afterBuilt_, {})) step();
        });
}

void LumoStudioVault::takeBuilt(const std::shared_ptr<Built>& built) {
    if (building_ && building_->generation == built->generation) building_.reset();
    // A result taken already (searchIndex() waited for it) comes in again through the event
    // loop: never over the newer state shown since.
    if (built->generation > shownGeneration_) {
        shownGeneration_ = built->generation;
        std::shared_ptr<const LumoVaultChunks> before = std::exchange(shown_, built->chunks);
        built->chunks.reset();
        shownCollections_ = std::move(built->collections);
        bool changed = before != shown_;
        if (built->replaced) {
            std::vector<LumoRAGCollection> collections = *shownCollections_;
            for (const Step& step : pendingSteps_) {
                if (step.change) step.change->onCollections(collections);
            }
            if (collections != collections_) {
                collections_ = std::move(collections);
                changed = true;
            }
        }
        if (changed) {
            emit collectionsChanged();
            // The gateway lets go of the old search index here: held until then, it is freed
            // on another thread, not in the middle of the event loop.
            emit gatewayContextChanged();
        }
        if (before != shown_) releaseOffMainThread(std::move(before));
    } else if (built->chunks) {
        releaseOffMainThread(std::move(built->chunks));
    }
    startBuild();
    if (chunksAreCurrent()) {
        for (const auto& step : std::exchange(afterBuilt_, {})) step();
    }
}

const LumoRAGSearchIndex& LumoStudioVault::searchIndex() {
    while (building_) {
        const std::shared_ptr<BuildHandOver> handOver = building_;
        if (const std::shared_ptr<Built> built = handOver->wait()) {
            takeBuilt(built);
        } else {
            // Failed: its error, on its way through the event loop, says why.
            break;
        }
    }
    return *shown_->searchIndex();
}

void LumoStudioVault::whenBuilt(std::function<void()> step) {
    if (chunksAreCurrent()) {
        step();
    } else {
        afterBuilt_.push_back(std::move(step));
    }
}

void LumoStudioVault::releaseOffMainThread(std::shared_ptr<const void> state) {
    if (!state) return;
    releases_.start(
        [state = std::move(state)](const VexaAsyncTask::Run&) mutable { state.reset(); }, [] {},
        [](const std::exception_ptr&) {});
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

void LumoStudioVault::indexFolderOrFiles(std::vector<std::filesystem::path> items,
                                         std::optional<LumoRAGCollection> existing,
                                         std::optional<std::string> attachTo) {
    if (items.empty() || isIndexing_) return;
    const LumoSettings& settings = context_.settings;
    setIndexing(true, LumoRAGIndexProgress{.totalFiles = static_cast<std::int64_t>(items.size()),
                                           .currentFileName = lumo_vault::itemName(items.front())});
    runCollectionID_ = existing ? std::optional<std::string>(existing->id) : std::nullopt;
    runCollectionDeleted_ = false;

    std::string name = lumo_vault::collectionName(items, existing);
    LumoRAGIndexRequest request{.urls = std::move(items),
                                .collectionName = std::move(name),
                                .existingCollection = std::move(existing),
                                .chunkChars = settings.ragChunkChars,
                                .chunkOverlap = settings.ragChunkOverlap};
    // The existing collection's chunks are reused by the run: it starts once they are built.
    // The run saves its collection itself, so it takes its turn among the saves.
    whenBuilt([this, request = std::move(request), attachTo] {
        queueSave([this, request, attachTo, chunks = shown_] {
            if (runCollectionDeleted_) {
                // Deleted before its turn: there is nothing left to index into.
                runCollectionID_.reset();
                runCollectionDeleted_ = false;
                setIndexing(false, std::nullopt);
                startNextSave();
                return;
            }
            startIndexRun(request, chunks, attachTo);
        });
    });
}

void LumoStudioVault::startIndexRun(LumoRAGIndexRequest request,
                                    std::shared_ptr<const LumoVaultChunks> chunks,
                                    const std::optional<std::string>& attachTo) {
    indexing_.start(
        [request = std::move(request), chunks = std::move(chunks), store = &store_,
         this](const VexaAsyncTask::Run& run) mutable {
            // Only the existing collection's chunks can be reused by the run.
            std::vector<LumoRAGChunk> reusable;
            if (request.existingCollection) {
                for (const LumoRAGChunk& chunk : chunks->chunks()) {
                    if (chunk.collectionID == request.existingCollection->id)
                        reusable.push_back(chunk);
                }
            }
            chunks.reset();
            request.existingChunks = reusable;
            request.stop = run.stopToken();
            // Progress and the result share the owner's one queue, so no report lands
            // after the result has cleared the progress.
            request.onProgress = [this, &run](const LumoRAGIndexProgress& progress) {
                run.post([this, progress] {
                    if (isIndexing_) setIndexing(true, progress);
                });
            };
            // The studio shows the run's chunks, so they are kept beside the records saved.
            return std::make_shared<const LumoRAGIndexRun>(
                indexAndSaveRAGCollection(*store, std::move(request), {.keepsChunks = true}));
        },
        [this, attachTo](const std::shared_ptr<const LumoRAGIndexRun>& run) {
            applyRAGIndexRun(run, attachTo);
        },
        [this](const std::exception_ptr& error) {
            context_.logger.error("Indexing failed: " + vexaUserText(error, VexaLanguage::en),
                                  "rag");
            runCollectionID_.reset();
            setIndexing(false, std::nullopt);
            startNextSave();
        });
}

void LumoStudioVault::applyRAGIndexRun(const std::shared_ptr<const LumoRAGIndexRun>& run,
                                       const std::optional<std::string>& attachTo) {
    const bool deletedMeanwhile = runCollectionDeleted_;
    runCollectionID_.reset();
    runCollectionDeleted_ = false;
    if (deletedMeanwhile) {
        // The deletion's save comes next and takes the collection out of the files again.
        setIndexing(false, std::nullopt);
        startNextSave();
        return;
    }
    const LumoRAGIndexResult& result = run->result;
    const std::string& id = result.collection.id;
    // The chunks stay where the run left them: the build reads them there.
    const Change change = mergeChange(
        result.collection, std::shared_ptr<const std::vector<LumoRAGChunk>>(run, &result.chunks));
    apply(change, true);
    setSelectedCollectionID(id);

    LumoConversationAccess& conversations = conversations_;
    const std::optional<std::string> target =
        attachTo ? attachTo : conversations.selectedConversationID();
    if (const LumoConversation* conversation = target ? conversations.find(*target) : nullptr;
        conversation != nullptr && std::find(conversation->activeCollectionIDs.begin(),
                                             conversation->activeCollectionIDs.end(),
                                             id) == conversation->activeCollectionIDs.end()) {
        conversations.update(
            *target, [&](LumoConversation& changed) { changed.activeCollectionIDs.push_back(id); });
    }
    setIndexing(false, std::nullopt);
    emit gatewayContextChanged();
    const std::string report = lumo_vault::indexReport(result, context_.language());
    context_.showToast(report, false);
    context_.logger.info(report, "rag");
    if (!result.leftOut.empty()) {
        context_.logger.info(
            leftOutReport(result.collection.name, result.leftOut, context_.language()), "rag");
    }
    if (run->saveError) {
        takeSaveFailure({change}, run->saveError);
    } else {
        takeSaved(run->savedCollections);
    }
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
    const VexaLanguage language = context_.language();
    emit pickerRequested(
        false,
        QString::fromStdString(
            vexaText("Select Folders, Codebases, or PDFs for Offline RAG Vault",
                     "Çevrimdışı RAG Kasası için Klasör, Kod Tabanı veya PDF Seç", language)),
        QString::fromStdString(vexaText("Index Offline", "Çevrimdışı İndeksle", language)));
}

void LumoStudioVault::openFilePickerToAttachInChat() {
    chatAttachTarget_ = conversations_.selectedConversationID();
    const VexaLanguage language = context_.language();
    emit pickerRequested(
        true,
        QString::fromStdString(vexaText("Attach Files, PDFs, or Folders to Ground This Chat",
                                        "Bu Sohbeti Desteklemek için Dosya, PDF veya Klasör Ekle",
                                        language)),
        QString::fromStdString(vexaText("Attach & Index", "Ekle & İndeksle", language)));
}

void LumoStudioVault::reindexCollection(const QString& id) {
    const std::string wanted = id.toStdString();
    const auto found =
        std::find_if(collections_.begin(), collections_.end(),
                     [&](const LumoRAGCollection& collection) { return collection.id == wanted; });
    if (found == collections_.end() || found->rootPaths.empty()) return;
    std::vector<std::filesystem::path> roots(found->rootPaths.begin(), found->rootPaths.end());
    indexFolderOrFiles(std::move(roots), *found);
}

void LumoStudioVault::deleteRAGCollection(const std::string& id) {
    if (runCollectionID_ == id) runCollectionDeleted_ = true;
    removeCollection(id);

    LumoConversationAccess& conversations = conversations_;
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
    if (referring.empty()) persistConversations_();

    if (selectedID_ == id) {
        setSelectedCollectionID(collections_.empty()
                                    ? std::nullopt
                                    : std::optional<std::string>(collections_.front().id));
    }
    emit gatewayContextChanged();
    context_.showToast(
        vexaText("Removed RAG collection", "RAG koleksiyonu silindi", context_.language()), false);
}

void LumoStudioVault::reloadRAGFromDisk() {
    // After what the reload reads is built, however long the reload waits for its turn.
    afterReload_.push_back([this] {
        if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
    });
    reloadFromStore();
}

void LumoStudioVault::runRAGPlaygroundSearch() {
    const std::uint64_t request = ++searchRequest_;
    const std::string_view query = vexa_unicode::trimmed(playgroundQuery_);
    if (query.empty()) {
        searches_.cancel();
        setPlaygroundResults({});
        return;
    }
    std::optional<std::set<std::string>> scope;
    if (selectedID_) scope = std::set<std::string>{*selectedID_};
    // After the changes made so far are built: a search never meets a half-built index, and
    // finds what was just indexed.
    whenBuilt([this, request, query = std::string(query), scope = std::move(scope),
               topK = context_.settings.ragTopK] {
        if (request != searchRequest_) return;
        searches_.cancel();
        searches_.start(
            [index = shown_->searchIndex(), engine = &ragEngine_, query, scope, topK](
                const VexaAsyncTask::Run&) { return engine->search(query, *index, scope, topK); },
            [this, request](const std::vector<LumoCitation>& hits) {
                // Only the latest search's hits show.
                if (request == searchRequest_) setPlaygroundResults(hits);
            },
            [this](const std::exception_ptr& error) {
                context_.logger.error("RAG search failed: " + vexaUserText(error, VexaLanguage::en),
                                      "rag");
            });
    });
}
