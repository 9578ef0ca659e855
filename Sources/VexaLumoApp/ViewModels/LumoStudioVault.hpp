// Retrieval collections of `LumoStudio.vault`: the collections and chunks in memory with the
// search index built from them, the vault's selection, indexing state and playground. Merges
// of indexing results land here; their saves run off the main thread, one at a time, under the
// data-folder lock that the command-line client also takes. The chunks, their search index and each
// document's chunks are rebuilt off the main thread after a change, one build at a time, and
// shown only once whole (LumoVaultChunks); the collections show a change at once.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoConversationAccess.hpp"
#include "LumoStudioAreaContext.hpp"
#include "LumoVaultChunks.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Services/LumoRAGStore.hpp"

class LumoDataFolderLock;
struct LumoRAGIndexRun;

class LumoStudioVault : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString selectedRAGCollectionID READ selectedCollectionIDValue WRITE
                   setSelectedCollectionID NOTIFY selectedCollectionChanged)
    Q_PROPERTY(bool isIndexingRAG READ isIndexingRAG NOTIFY indexingChanged)
    Q_PROPERTY(QString ragPlaygroundQuery READ playgroundQueryValue WRITE setPlaygroundQuery NOTIFY
                   playgroundQueryChanged)
    Q_PROPERTY(int collectionCount READ collectionCount NOTIFY collectionsChanged)
    Q_PROPERTY(int chunkCount READ chunkCount NOTIFY collectionsChanged)
    // Rows of LumoRAGCollectionItem, in stored order.
    Q_PROPERTY(VexaRecordListModel* ragCollections READ collectionRows CONSTANT)
    // LumoRAGIndexProgressItem while a run is under way, else undefined.
    Q_PROPERTY(QVariant ragIndexProgress READ ragIndexProgressValue NOTIFY indexingChanged)
    Q_PROPERTY(QList<LumoCitationItem> ragPlaygroundResults READ playgroundResultItems NOTIFY
                   playgroundResultsChanged)

public:
    // The retrieval files as read, with the chunks' search index built from them.
    struct Stored {
        std::vector<LumoRAGCollection> collections;
        std::shared_ptr<const LumoVaultChunks> chunks;
    };
    // Reads both files and builds the chunks' state; on any thread.
    static Stored loadStored(LumoRAGStore& rag);

    // Empty until takeStored. Indexed collections join `conversations`, and removed ones leave
    // them; `persistConversations` saves their list. `beforeBuilding` runs on the building
    // thread before each build of the chunks' state after a change (tests hold builds there).
    // The vault holds the whole `store`, not only its rag(): its saves take the data-folder lock,
    // and its index runs save through the store.
    LumoStudioVault(LumoStudioAreaContext context, LumoRAGStore& store,
                    const OfflineRAGEngine& ragEngine, LumoConversationAccess& conversations,
                    std::function<void()> persistConversations,
                    std::function<void()> beforeBuilding = {});
    // What loadStored read, with the changes made meanwhile applied on top. The first collection
    // is selected unless one was meanwhile; a reload asked for meanwhile runs now.
    void takeStored(Stored stored);

    // Every change shows here at once.
    const std::vector<LumoRAGCollection>& ragCollections() const { return collections_; }
    // The chunks as last built: a change reaches them (and chunkCount, chunks and
    // sharedSearchIndex) when its build is done, in the order the changes were made, and
    // collectionsChanged tells. Never waits.
    const std::vector<LumoRAGChunk>& ragChunks() const { return shown_->chunks(); }
    // Whether the chunks as last built hold every change made so far.
    bool chunksAreCurrent() const { return shownGeneration_ == requestedGeneration_; }
    // The search index of every change made so far: waits for the builds under way, so a
    // search issued right after a change (a chat's grounding) finds what it added.
    const LumoRAGSearchIndex& searchIndex();
    // Runs `step` on the main thread once the chunks as last built hold every change made so
    // far (sharedSearchIndex finds them then): at once when they do. Never waits.
    void whenBuilt(std::function<void()> step);
    // The index as last built, shared, so that searches on other threads keep the one they
    // started with; the gateway is handed each new one when it is built.
    std::shared_ptr<const LumoRAGSearchIndex> sharedSearchIndex() const {
        return shown_->searchIndex();
    }
    int collectionCount() const { return static_cast<int>(collections_.size()); }
    int chunkCount() const { return static_cast<int>(shown_->size()); }

    // An indexing run's collection replaces the one with its id in place or goes first; its
    // chunks replace its earlier ones at the end. The change shows at once; then, off the main
    // thread and under the data-folder lock that the command-line client also takes, it is
    // applied to the retrieval files as they are at that moment and saved, so that what the
    // client saved meanwhile stays, and shows too.
    void mergeIndexResult(const LumoRAGCollection& collection,
                          const std::vector<LumoRAGChunk>& chunks);
    // Removes the collection and its chunks, saved like a merge.
    void removeCollection(const std::string& id);
    // Reads both files anew (after another program changed them), off the main thread, once no
    // run or save is under way; changes not saved yet stay on top.
    void reloadFromStore();

    // Starts one indexing run off the main thread: into `existing`, or into a new collection
    // named after the items. Dropped while a run is active. The run saves its collection in its
    // turn among the saves. Progress and the result come back in order; the result is merged,
    // selected, attached (to `attachTo`, else to the chat selected when it arrives), handed to
    // the gateway and reported.
    void indexFolderOrFiles(std::vector<std::filesystem::path> items,
                            std::optional<LumoRAGCollection> existing = std::nullopt,
                            std::optional<std::string> attachTo = std::nullopt);
    // What a picker chose; `forChat`: the chat's attach picker, whose chat gets the collection.
    Q_INVOKABLE void indexPickedItems(const QList<QUrl>& items, bool forChat);
    // Ask the views for the picker (pickerRequested) in the settings' language.
    Q_INVOKABLE void openFolderPickerForRAG();
    Q_INVOKABLE void openFilePickerToAttachInChat();
    // Indexes the collection's root paths again into it; nothing without root paths.
    Q_INVOKABLE void reindexCollection(const QString& id);
    // Removes the collection, its chunks and every chat's reference to it; a run re-indexing it
    // is dropped when it ends, so the collection stays deleted.
    void deleteRAGCollection(const std::string& id);
    Q_INVOKABLE void deleteRAGCollection(const QString& id) {
        deleteRAGCollection(id.toStdString());
    }
    // Reads both files anew after another program changed them; nothing is saved or handed on.
    Q_INVOKABLE void reloadRAGFromDisk();
    // The document's chunks as last built, in stored order; no pass over every chunk.
    std::vector<LumoRAGChunk> chunks(std::string_view documentID) const {
        return shown_->chunksOf(documentID);
    }
    // The same without their term frequencies, which no view shows.
    std::vector<LumoRAGChunk> shownChunks(std::string_view documentID) const {
        return shown_->shownChunksOf(documentID);
    }
    // Searches the selected collection (all without one) for the trimmed playground query, off
    // the main thread once the changes made so far are built; the hits of the latest search
    // asked for are published (playgroundResultsChanged), never those of an earlier one.
    Q_INVOKABLE void runRAGPlaygroundSearch();

    const std::optional<std::string>& selectedCollectionID() const { return selectedID_; }
    void setSelectedCollectionID(std::optional<std::string> id);
    void setSelectedCollectionID(const QString& id);
    QString selectedCollectionIDValue() const;

    bool isIndexingRAG() const { return isIndexing_; }
    const std::optional<LumoRAGIndexProgress>& ragIndexProgress() const { return progress_; }
    // Both change together: a run in progress and its latest progress.
    void setIndexing(bool indexing, std::optional<LumoRAGIndexProgress> progress);

    const std::string& playgroundQuery() const { return playgroundQuery_; }
    void setPlaygroundQuery(const QString& query);
    QString playgroundQueryValue() const { return QString::fromStdString(playgroundQuery_); }
    const std::vector<LumoCitation>& playgroundResults() const { return playgroundResults_; }
    void setPlaygroundResults(std::vector<LumoCitation> results);

    VexaRecordListModel* collectionRows() { return &collectionRows_; }
    QVariant ragIndexProgressValue() const {
        return lumo_qt::optionalItem<LumoRAGIndexProgressItem>(progress_);
    }
    QList<LumoCitationItem> playgroundResultItems() const {
        return lumo_qt::items<LumoCitationItem>(playgroundResults_);
    }
    // The chunks of one document, in stored order, for the document's detail view.
    Q_INVOKABLE QList<LumoRAGChunkItem> chunksForDocument(const QString& documentID) const {
        return lumo_qt::items<LumoRAGChunkItem>(shownChunks(documentID.toStdString()));
    }

signals:
    // The collections changed, or a build brought the chunks up to date with them.
    void collectionsChanged();
    void selectedCollectionChanged();
    void indexingChanged();
    void playgroundQueryChanged();
    void playgroundResultsChanged();
    // A save of the retrieval files has finished (ok or logged as failed).
    void indexSaved(bool ok);
    // The views show a folder-and-file picker with these texts, then call indexPickedItems.
    void pickerRequested(bool forChat, const QString& title, const QString& acceptLabel);
    // Something the gateway's context is built from changed.
    void gatewayContextChanged();

private:
    // One change, in three parts: what it does to the collections, shown at once, to the whole
    // index, applied to the chunks by a build, and to the files, applied by a save.
    struct Change {
        std::function<void(std::vector<LumoRAGCollection>&)> onCollections;
        std::function<void(LumoRAGIndex&)> onIndex;
        std::function<void(LumoRAGStore&, const LumoDataFolderLock&)> onFiles;
    };
    // What a build applies: a change, or a whole new state (`replacement`, made on the
    // building thread: files read, say) that earlier steps do not reach.
    struct Step {
        std::optional<Change> change;
        std::function<LumoRAGIndex()> replacement;
    };
    struct Built;
    struct BuildHandOver;

    static Change mergeChange(const LumoRAGCollection& collection,
                              std::shared_ptr<const std::vector<LumoRAGChunk>> chunks);
    // mergeIndexResult with the chunks shared, not copied.
    void mergeShared(const LumoRAGCollection& collection,
                     std::shared_ptr<const std::vector<LumoRAGChunk>> chunks);
    // `saved`: the files hold it already.
    void apply(const Change& change, bool saved = false);
    void startIndexRun(LumoRAGIndexRequest request, std::shared_ptr<const LumoVaultChunks> chunks,
                       const std::optional<std::string>& attachTo);
    void applyRAGIndexRun(const std::shared_ptr<const LumoRAGIndexRun>& run,
                          const std::optional<std::string>& attachTo);

    // Saves: one at a time, in the order asked for. `start` runs on the main thread when its
    // turn comes and ends with takeSaved, takeSaveFailure or startNextSave once it is home.
    void queueSave(std::function<void()> start);
    void startNextSave();
    void saveChange(Change change);
    // `saved`: the collections as the save left the files.
    void takeSaved(const std::vector<LumoRAGCollection>& saved);
    void takeSaveFailure(const std::vector<Change>& changes, const std::exception_ptr& error);

    // Builds: one at a time, each from the state last shown with every step asked for since.
    void queueStep(Step step);
    void startBuild();
    void takeBuilt(const std::shared_ptr<Built>& built);
    // Frees a large state on another thread, not in the middle of the event loop.
    void releaseOffMainThread(std::shared_ptr<const void> state);

    const LumoStudioAreaContext context_;
    LumoRAGStore& store_;
    const OfflineRAGEngine& ragEngine_;
    LumoConversationAccess& conversations_;
    const std::function<void()> persistConversations_;
    std::vector<LumoRAGCollection> collections_;
    std::shared_ptr<const LumoVaultChunks> shown_;
    // The collections that the shown chunks were built with.
    std::shared_ptr<const std::vector<LumoRAGCollection>> shownCollections_;
    std::optional<std::string> selectedID_;
    bool isIndexing_ = false;
    std::optional<LumoRAGIndexProgress> progress_;
    std::string playgroundQuery_;
    std::vector<LumoCitation> playgroundResults_;
    VexaRecordListModel collectionRows_{this};

    // Every step asked for has the next generation; the shown state has the generation of the
    // last step built into it, and only a newer one may replace it.
    std::uint64_t requestedGeneration_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::vector<Step> pendingSteps_;
    // The build under way, if any: it hands its result over here as well as through the event
    // loop, so that searchIndex() can wait for it.
    std::shared_ptr<BuildHandOver> building_;
    std::vector<std::function<void()>> afterBuilt_;
    std::function<void()> beforeBuilding_;
    // Each playground search asked for has the next number; only the latest one's hits show.
    std::uint64_t searchRequest_ = 0;

    // The saves waiting for their turn, and whether one is under way.
    std::deque<std::function<void()>> saveJobs_;
    bool saving_ = false;
    // A reload asked for while a run or a save was under way, made when none is, and what runs
    // once the next reload is built.
    bool reloadAfterSaves_ = false;
    std::vector<std::function<void()>> afterReload_;
    // Changes whose save failed: the next save applies them again, and until one succeeds the
    // state shown is kept, since it holds them and the files do not.
    std::vector<Change> unsaved_;
    // Before takeStored: the changes made so far, for the stored data, and a reload asked for.
    bool holdsStored_ = false;
    std::vector<Change> changedBeforeStored_;
    bool reloadAfterStored_ = false;
    VexaAsyncTask saves_{this};

    // The collection the running run re-indexes, and whether it was deleted meanwhile.
    std::optional<std::string> runCollectionID_;
    bool runCollectionDeleted_ = false;
    // The chat whose Attach opened the picker.
    std::optional<std::string> chatAttachTarget_;
    // One run at a time; never cancelled by the studio, joined when the vault goes.
    VexaAsyncTask indexing_{this};
    VexaAsyncTask builds_{this};
    VexaAsyncTask searches_{this};
    VexaAsyncTask releases_{this};
};
