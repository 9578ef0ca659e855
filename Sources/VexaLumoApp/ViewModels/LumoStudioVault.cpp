#include "LumoStudioVault.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "LumoVaultRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaHeap.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexRun.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

// The latest progress of a run, handed from its worker to the main thread: a report while one
// waits to be shown takes its place instead of queueing behind it.
class LatestProgress {
public:
    // Whether the caller is to post a step that takes it.
    bool put(const LumoRAGIndexProgress& progress) {
        const std::lock_guard<std::mutex> hold(lock_);
        latest_ = progress;
        return !std::exchange(waiting_, true);
    }
    LumoRAGIndexProgress take() {
        const std::lock_guard<std::mutex> hold(lock_);
        waiting_ = false;
        return latest_;
    }

private:
    std::mutex lock_;
    LumoRAGIndexProgress latest_;
    bool waiting_ = false;
};

void eraseListed(std::vector<LumoRAGCollection>& collections, const std::string& id) {
    std::erase_if(collections,
                  [&](const LumoRAGCollection& collection) { return collection.id == id; });
}

// The files' stamps once no other writer is saving them: another program's save (the client's)
// renames the chunks file, the collections and the cache one after another under the
// data-folder lock, and a read between them would meet a cache of the old chunks and parse the
// whole chunks file. Without a folder there is nothing to wait for; a lock that cannot be taken
// (its file taken over, or held on and on) leaves the files read as they are.
LumoVaultFileStamps stampsOnceSaved(const std::filesystem::path& folder) {
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing)) return LumoVaultFileStamps::of(folder);
    try {
        const LumoDataFolderLock lock(folder);
        return LumoVaultFileStamps::of(folder);
    } catch (const VexaFileError&) {
        return LumoVaultFileStamps::of(folder);
    }
}

}  // namespace

LumoStudioVault::Stored LumoStudioVault::loadStored(LumoRAGStore& rag) {
    const LumoVaultFileStamps before = LumoVaultFileStamps::of(rag.baseDirectory());
    Stored stored{rag.loadRAGCollections(), LumoVaultChunks::load(rag), {}};
    stored.stamps = LumoVaultFileStamps::read(before, LumoVaultFileStamps::of(rag.baseDirectory()));
    return stored;
}

LumoStudioVault::LumoStudioVault(LumoStudioAreaContext context, LumoRAGStore& store,
                                 const OfflineRAGEngine& ragEngine,
                                 LumoConversationAccess& conversations,
                                 std::function<void()> persistConversations,
                                 std::function<void()> testHookBeforeBuilding)
    : QObject(&context.owner),
      context_(std::move(context)),
      store_(store),
      ragEngine_(ragEngine),
      conversations_(conversations),
      persistConversations_(std::move(persistConversations)),
      shown_(std::make_shared<const LumoVaultChunks>()),
      testHookBeforeBuilding_(std::move(testHookBeforeBuilding)),
      folderWatch_(store.baseDirectory(), [this] { checkFolder(); }) {
    const auto showCollections = [this] {
        collectionRows_.show<LumoRAGCollectionItem>(collections_);
    };
    showCollections();
    connect(this, &LumoStudioVault::collectionsChanged, this, showCollections);
}

void LumoStudioVault::takeStored(Stored stored) {
    holdsStored_ = true;
    // Their saves change the files as they are then, so they are on disk or will be; here they
    // are applied to what was read before them.
    collections_ = std::move(stored.collections);
    for (const Change& change : std::exchange(changedBeforeStored_, {})) {
        change.onCollections(collections_);
    }
    // A save home meanwhile made a newer state; one under way makes it later.
    if (!shownSinceStart_) {
        ++shownState_;
        filed_ = stored.stamps;
        releaseOffMainThread(std::exchange(shown_, std::move(stored.chunks)));
        emit gatewayContextChanged();
    } else {
        releaseOffMainThread(std::move(stored.chunks));
    }
    emit collectionsChanged();
    if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
    if (std::exchange(reloadAfterStored_, false)) reloadFromStore();
    // Changes of the folder while the files were being read are compared with what they read.
    if (std::exchange(checkAfterSaves_, false)) checkFolder();
}

void LumoStudioVault::removeCollection(const std::string& id) {
    const bool known =
        std::any_of(collections_.begin(), collections_.end(),
                    [&](const LumoRAGCollection& collection) { return collection.id == id; });
    if (!known) return;
    apply({.onCollections =
               [id](std::vector<LumoRAGCollection>& collections) { eraseListed(collections, id); },
           // The other collections' records are copied as stored, not read back whole.
           .onFiles = [id](LumoRAGStore& rag,
                           const LumoDataFolderLock& lock) { rag.removeRAGCollection(id, lock); },
           .onIndex =
               [id](LumoRAGIndex& index) {
                   eraseListed(index.collections, id);
                   std::erase_if(index.chunks, [&](const LumoRAGChunk& chunk) {
                       return chunk.collectionID == id;
                   });
               }});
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
    ++requestedGeneration_;
    queueSave([this] {
        saves_.start(
            [store = &store_, changes = unsaved_,
             before = testHookBeforeBuilding_](const VexaAsyncTask::Run&) {
                const std::filesystem::path& folder = store->baseDirectory();
                const LumoVaultFileStamps stamps = stampsOnceSaved(folder);
                Outcome outcome;
                outcome.collections = store->loadRAGCollections();
                if (before) before();
                outcome.chunks = stateAfter(*store, changes, changes.empty());
                outcome.stamps = LumoVaultFileStamps::read(stamps, LumoVaultFileStamps::of(folder));
                return outcome;
            },
            [this](const Outcome& outcome) {
                filed_ = *outcome.stamps;
                std::vector<LumoRAGCollection> collections = *outcome.collections;
                for (const Change& change : unsaved_) change.onCollections(collections);
                showFiled(std::move(collections));
                show(outcome.chunks);
                for (std::function<void()>& step : std::exchange(afterReload_, {})) {
                    whenBuilt(std::move(step));
                }
                startNextSave();
            },
            [this](const std::exception_ptr& error) {
                context_.logger.error(
                    "Failed to read the RAG index: " + vexaUserText(error, VexaLanguage::en),
                    "rag");
                show(shown_);
                startNextSave();
            });
    });
}

void LumoStudioVault::apply(Change change, std::shared_ptr<const LumoVaultChunks> saved) {
    change.generation = ++requestedGeneration_;
    if (!holdsStored_) changedBeforeStored_.push_back(change);
    change.onCollections(collections_);
    if (saved) {
        // Shown with the change, and told once.
        show(std::move(saved));
        return;
    }
    emit collectionsChanged();
    notHome_.push_back(change);
    saveChange(std::move(change));
}

void LumoStudioVault::queueSave(std::function<void()> start) {
    saveJobs_.push_back(std::move(start));
    if (!saving_) startNextSave();
}

void LumoStudioVault::startNextSave() {
    saving_ = !saveJobs_.empty();
    if (!saving_) {
        if (std::exchange(reloadAfterSaves_, false)) {
            reloadFromStore();
        } else if (std::exchange(checkAfterSaves_, false)) {
            checkFolder();
        }
        return;
    }
    const std::function<void()> start = std::move(saveJobs_.front());
    saveJobs_.pop_front();
    start();
}

std::shared_ptr<const LumoVaultChunks> LumoStudioVault::stateAfter(
    LumoRAGStore& store, const std::vector<Change>& changes, bool saved) {
    if (saved) return LumoVaultChunks::load(store);
    // The files lack the changes: the knowledge base with them is held in memory until a save
    // gets them home.
    LumoRAGIndex index = store.loadRAGIndex();
    for (const Change& change : changes) change.onIndex(index);
    return std::make_shared<const LumoVaultChunks>(std::move(index.chunks));
}

void LumoStudioVault::saveChange(std::optional<Change> change) {
    queueSave([this, change = std::move(change)] {
        std::vector<Change> changes = unsaved_;
        if (change) changes.push_back(*change);
        const bool carriesChange = change.has_value();
        saves_.start(
            [changes, store = &store_,
             before = testHookBeforeBuilding_](const VexaAsyncTask::Run&) {
                Outcome outcome;
                try {
                    // The lock may wait for the command-line client's own save, hence off the
                    // main thread. Each change meets the files as they are under it, so whatever
                    // the client saved stays.
                    const LumoDataFolderLock lock(store->baseDirectory());
                    for (const Change& each : changes) each.onFiles(*store, lock);
                    outcome.collections = store->loadRAGCollections();
                    outcome.stamps = LumoVaultFileStamps::of(store->baseDirectory());
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                // What the save built to write the files is freed by now: given back, or the
                // app would stay at the save's peak while it sits in the tray.
                vexa_heap::giveBackFreed();
                if (before) before();
                outcome.chunks = stateAfter(*store, changes, !outcome.error);
                if (outcome.stamps) {
                    outcome.stamps = LumoVaultFileStamps::read(
                        *outcome.stamps, LumoVaultFileStamps::of(store->baseDirectory()));
                }
                return outcome;
            },
            [this, changes, carriesChange](const Outcome& outcome) {
                if (carriesChange) notHome_.pop_front();
                if (outcome.error) {
                    unsaved_ = changes;
                    show(outcome.chunks);
                    takeSaveFailure(outcome.error);
                    return;
                }
                unsaved_.clear();
                show(outcome.chunks);
                takeSaved(outcome);
            },
            [this, carriesChange](const std::exception_ptr& error) {
                // Only making the state can throw here, after the save: the files hold the
                // changes, and the next state made reads them.
                if (carriesChange) notHome_.pop_front();
                unsaved_.clear();
                show(shown_);
                context_.logger.error(
                    "Failed to read the RAG index: " + vexaUserText(error, VexaLanguage::en),
                    "rag");
                emit indexSaved(true);
                startNextSave();
            });
    });
}

void LumoStudioVault::takeSaved(const Outcome& outcome) {
    if (outcome.stamps) filed_ = *outcome.stamps;
    // Made by the first save, the folder is watched from now on.
    folderWatch_.watchWhatIsThere();
    // The state shown holds what was saved; what another program saved meanwhile, which the
    // files list and the studio does not, shows too.
    if (outcome.collections && *outcome.collections != collections_) {
        showFiled(*outcome.collections);
    }
    emit indexSaved(true);
    startNextSave();
}

void LumoStudioVault::showFiled(std::vector<LumoRAGCollection> collections) {
    for (const Change& change : notHome_) change.onCollections(collections);
    if (collections == collections_) return;
    collections_ = std::move(collections);
    emit collectionsChanged();
}

void LumoStudioVault::takeSaveFailure(const std::exception_ptr& error) {
    context_.logger.error("Failed to save RAG index: " + vexaUserText(error, VexaLanguage::en),
                          "rag");
    const VexaLanguage language = context_.language();
    context_.showToast(
        vexaText("Failed to save RAG index: ", "RAG indeksi kaydedilemedi: ", language) +
            vexaUserText(error, language),
        true);
    emit indexSaved(false);
    startNextSave();
}

void LumoStudioVault::show(std::shared_ptr<const LumoVaultChunks> chunks) {
    shownSinceStart_ = true;
    // Made after every change home, and so for each change made before the oldest one that is
    // still on its way.
    shownGeneration_ = notHome_.empty() ? requestedGeneration_ : notHome_.front().generation - 1;
    std::shared_ptr<const LumoVaultChunks> before = std::exchange(shown_, std::move(chunks));
    if (before != shown_) {
        ++shownState_;
        emit collectionsChanged();
        // The gateway lets go of the old search index here: held until then, it is freed on
        // another thread, not in the middle of the event loop.
        emit gatewayContextChanged();
        releaseOffMainThread(std::move(before));
        prepareShownDocumentTable();
    }
    if (chunksAreCurrent()) {
        for (const auto& step : std::exchange(afterBuilt_, {})) step();
    }
}

void LumoStudioVault::whenBuilt(std::function<void()> step) {
    if (chunksAreCurrent()) {
        step();
    } else {
        afterBuilt_.push_back(std::move(step));
    }
}

void LumoStudioVault::releaseOffMainThread(std::shared_ptr<const void> state) {
    releases_.start(
        [state = std::move(state)](const VexaAsyncTask::Run&) mutable {
            state.reset();
            // What it held (a document table of every chunk, say) is given back: otherwise each
            // re-index would leave the app a table larger for as long as it runs.
            vexa_heap::giveBackFreed();
        },
        [] {}, [](const std::exception_ptr&) {});
}

void LumoStudioVault::wantDocumentTable() {
    if (std::exchange(documentTableWanted_, true)) return;
    prepareShownDocumentTable();
}

void LumoStudioVault::prepareShownDocumentTable() {
    // After the state is shown, not before: a run's report waits for nothing it does not need.
    if (!documentTableWanted_ || shown_->hasDocumentTable()) return;
    documentTables_.start(
        [state = shown_](const VexaAsyncTask::Run&) { state->prepareDocumentTable(); }, [] {},
        // Met again, and told, by the view that looks one up.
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
    // The run saves its collection itself, so it takes its turn among the saves.
    queueSave([this, request = std::move(request), attachTo] {
        if (runCollectionDeleted_) {
            // Deleted before its turn: there is nothing left to index into.
            runCollectionID_.reset();
            runCollectionDeleted_ = false;
            setIndexing(false, std::nullopt);
            startNextSave();
            return;
        }
        startIndexRun(request, attachTo);
    });
}

void LumoStudioVault::startIndexRun(LumoRAGIndexRequest request,
                                    const std::optional<std::string>& attachTo) {
    indexing_.start(
        [request = std::move(request), store = &store_, before = testHookBeforeBuilding_,
         this](const VexaAsyncTask::Run& run) mutable {
            // The stored chunks of the collection re-indexed are reused where they lie, as the
            // command-line client reuses them; a new collection's run copies the stored records
            // ahead.
            const std::optional<std::string> existingID =
                request.existingCollection
                    ? std::optional<std::string>(request.existingCollection->id)
                    : std::nullopt;
            LumoRAGReusedChunks reused = readRAGChunksToReuse(
                *store,
                [&](const LumoRAGCollection& collection) { return collection.id == existingID; });
            if (reused.existing) request.existingCollection = std::move(reused.existing);
            LumoRAGIndexSave save;
            std::move(reused).handTo(request, save);
            std::optional<LumoVaultFileStamps> saved;
            save.whileSavedUnderLock = [&saved, store] {
                saved = LumoVaultFileStamps::of(store->baseDirectory());
            };
            request.stop = run.stopToken();
            // Progress and the result share the owner's one queue, so no report lands
            // after the result has cleared the progress. A run reports every file, thousands
            // in a fraction of a second when they are unchanged: only the latest is shown, one
            // post at a time, or the main thread would still be working through them when the
            // result comes.
            auto latest = std::make_shared<LatestProgress>();
            request.onProgress = [this, &run, latest](const LumoRAGIndexProgress& progress) {
                if (!latest->put(progress)) return;
                run.post([this, latest] {
                    const LumoRAGIndexProgress shown = latest->take();
                    if (isIndexing_) setIndexing(true, shown);
                });
            };
            Outcome outcome;
            outcome.run = std::make_shared<const LumoRAGIndexRun>(
                indexAndSaveRAGCollection(*store, std::move(request), std::move(save)));
            if (!outcome.run->saveError) {
                outcome.collections = outcome.run->savedCollections;
                if (before) before();
                outcome.chunks = LumoVaultChunks::load(*store);
                outcome.stamps = LumoVaultFileStamps::read(
                    *saved, LumoVaultFileStamps::of(store->baseDirectory()));
            }
            return outcome;
        },
        [this, attachTo](const Outcome& outcome) { applyRAGIndexRun(outcome, attachTo); },
        [this](const std::exception_ptr& error) {
            context_.logger.error("Indexing failed: " + vexaUserText(error, VexaLanguage::en),
                                  "rag");
            runCollectionID_.reset();
            setIndexing(false, std::nullopt);
            startNextSave();
        });
}

void LumoStudioVault::applyRAGIndexRun(const Outcome& outcome,
                                       const std::optional<std::string>& attachTo) {
    const bool deletedMeanwhile = runCollectionDeleted_;
    runCollectionID_.reset();
    runCollectionDeleted_ = false;
    if (deletedMeanwhile) {
        // The deletion's save comes next and takes the collection out of the files again.
        setIndexing(false, std::nullopt);
        releaseOffMainThread(outcome.chunks);
        startNextSave();
        return;
    }
    const LumoRAGIndexRun& run = *outcome.run;
    const LumoRAGIndexResult& result = run.result;
    const std::string& id = result.collection.id;
    if (run.saveError) {
        // Its chunks went with the save: the files are as they were, and so is what shows. Only
        // the failure is told, as nothing of the run is kept to report.
        setIndexing(false, std::nullopt);
        takeSaveFailure(run.saveError);
        // No state is let go here, which would give back what the run built: that is done
        // alone, once the report is out, as trimming a large knowledge base's heaps takes a
        // while. Every other way on lets a state go.
        releaseOffMainThread(nullptr);
        return;
    }
    // Attached first: the new state then tells the gateway of both at once.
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
    apply({.onCollections =
               [collection = result.collection](std::vector<LumoRAGCollection>& collections) {
                   lumo_vault::replaceListed(collections, collection);
               }},
          outcome.chunks);
    setSelectedCollectionID(id);
    setIndexing(false, std::nullopt);
    // Reported once its save is home.
    const std::string report = lumo_vault::indexReport(result, run.chunkCount, context_.language());
    context_.showToast(report, false);
    context_.logger.info(report, "rag");
    if (!result.leftOut.empty()) {
        context_.logger.info(
            leftOutReport(result.collection.name, result.leftOut, context_.language()), "rag");
    }
    // Changes whose save failed earlier go home with the next save.
    if (!unsaved_.empty()) saveChange(std::nullopt);
    takeSaved(outcome);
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

void LumoStudioVault::checkFolder() {
    // A run or a save under way notes the files as it leaves them: compared once it is in.
    if (!holdsStored_ || isIndexing_ || saving_) {
        checkAfterSaves_ = true;
        return;
    }
    folderWatch_.watchWhatIsThere();
    if (LumoVaultFileStamps::of(store_.baseDirectory()) == filed_) return;
    context_.logger.info(
        "The knowledge base's files changed in the data folder; they are read again", "rag");
    reloadRAGFromDisk();
}

void LumoStudioVault::reloadRAGFromDisk() {
    // After what the reload reads is built, however long the reload waits for its turn.
    afterReload_.push_back([this] {
        if (!selectedID_ && !collections_.empty()) setSelectedCollectionID(collections_.front().id);
    });
    reloadFromStore();
}

std::vector<LumoRAGChunk> LumoStudioVault::readShown(
    const std::function<std::vector<LumoRAGChunk>(const LumoVaultChunks&)>& read) {
    const std::shared_ptr<const LumoVaultChunks> shown = shown_;
    try {
        return read(*shown);
    } catch (const LumoRAGSearchIndex::DecodeError& error) {
        takeUnreadable(lumo_rag_search::distrust(store_, *shown->searchIndex(), error));
        return {};
    }
}

std::vector<LumoRAGChunk> LumoStudioVault::shownChunks(std::string_view documentID) {
    return readShown([&](const LumoVaultChunks& shown) { return shown.shownChunksOf(documentID); });
}

void LumoStudioVault::takeUnreadable(const lumo_rag_search::Unreadable& unreadable) {
    // Every failed read of the same state says the same; the state read anew is another.
    if (unreadableState_ == shownState_) return;
    unreadableState_ = shownState_;
    context_.logger.warn(
        std::string(unreadable.chunksFileChanged
                        ? "Another program changed rag-chunks.json while it was read ("
                        : "The knowledge base could not be read (") +
            unreadable.reason + "); it is read again from its files",
        "rag");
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
            [index = shown_->searchIndex(), engine = &ragEngine_, store = &store_, query, scope,
             topK](const VexaAsyncTask::Run&) {
                // Files that let the state down answer read anew, here and for the views.
                return lumo_rag_search::search(*store, *engine, *index, query, scope, topK,
                                               lumo_rag_search::sharedViewReadAnew(*store));
            },
            [this, request](const lumo_rag_search::Answer& answer) {
                if (answer.unreadable) takeUnreadable(*answer.unreadable);
                // Only the latest search's hits show.
                if (request == searchRequest_) setPlaygroundResults(answer.hits);
            },
            [this](const std::exception_ptr& error) {
                context_.logger.error("RAG search failed: " + vexaUserText(error, VexaLanguage::en),
                                      "rag");
                const VexaLanguage language = context_.language();
                context_.showToast(
                    vexaText("RAG search failed: ", "RAG araması başarısız oldu: ", language) +
                        vexaUserText(error, language),
                    true);
            });
    });
}
