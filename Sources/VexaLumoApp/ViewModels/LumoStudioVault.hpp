// Retrieval collections of `LumoStudio.vault`: the collections in memory and the chunks read
// where the files lie (LumoVaultChunks), the vault's selection, indexing state and playground.
// Every change (an indexing run, a deletion) shows in the collections at once, and is saved off
// the main thread, one save at a time, under the data-folder lock that the command-line client
// also takes, as the client saves: the other collections' records copied as stored. The chunks
// follow once the save is home and its files are mapped: never a half-made state. Files another
// program replaces in the data folder (the client's saves, a restore renaming a copy into
// place) are read anew, told by the folder's watch (LumoVaultFolderWatch) on the GUI thread.
//
// Threads. The vault is a QObject of the GUI thread: every member function is called there, and
// every data member is read and written there alone. Work off it runs on the VexaAsyncTask
// workers the vault owns (saves_ for saves and reloads, indexing_ for a run, searches_,
// documentTables_, releases_), each on what it was handed: the changes and a state by value, the
// store by pointer (it outlives the workers). What a worker makes comes back through its task
// to the GUI thread, which drops a result older than the task's current run.
// - A run's progress crosses to the GUI thread in LatestProgress, under its own mutex, one post
//   at a time.
// - A state of the chunks (LumoVaultChunks) is never changed once made: a worker makes the next
//   one whole, and the GUI thread swaps shown_. Readers elsewhere (a search's worker, a chat's
//   grounding, the gateway, handed it in its context) hold a shared reference of their own, so
//   the state they began with stays mapped and valid while a newer one is shown. The vault hands
//   its own reference to a replaced state to releases_, so that its files are unmapped off the
//   GUI thread once the last holder lets go.
// - A state's table of document chunks is made once, by whichever thread asks first
//   (std::call_once); documentTables_ makes it ahead once a view wants it.
// - The store's loads may run on several of these threads at once; its saves run only on saves_
//   and indexing_, one at a time in the order of saveJobs_, under the data-folder lock that the
//   command-line client takes too.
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
#include "LumoVaultFolderWatch.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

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
    // The retrieval files as read: the collections, the chunks' view of the files, and the
    // files' stamps as the read found them.
    struct Stored {
        std::vector<LumoRAGCollection> collections;
        std::shared_ptr<const LumoVaultChunks> chunks;
        LumoVaultFileStamps stamps;
    };
    // Reads the collections and maps the chunks' view; on any thread.
    static Stored loadStored(LumoRAGStore& rag);

    // Empty until takeStored. Indexed collections join `conversations`, and removed ones leave
    // them; `persistConversations` saves their list. `testHookBeforeBuilding` runs on the saving
    // thread before each new state of the chunks is made (tests hold them there).
    // `store` is the knowledge base's store, which the view model owns and which outlives the
    // vault: its saves take the data-folder lock on the store's folder, and its index runs read
    // the stored chunks and save through it.
    LumoStudioVault(LumoStudioAreaContext context, LumoRAGStore& store,
                    const OfflineRAGEngine& ragEngine, LumoConversationAccess& conversations,
                    std::function<void()> persistConversations,
                    std::function<void()> testHookBeforeBuilding = {});
    // What loadStored read, with the changes made meanwhile applied on top. The first collection
    // is selected unless one was meanwhile; a reload asked for meanwhile runs now.
    void takeStored(Stored stored);

    // Every change shows here at once.
    const std::vector<LumoRAGCollection>& ragCollections() const { return collections_; }
    // Whether the chunks as last made hold every change made so far: a change reaches them (and
    // chunkCount and sharedSearchIndex) once its save is home, in the order the changes were
    // made, and collectionsChanged tells.
    bool chunksAreCurrent() const { return shownGeneration_ == requestedGeneration_; }
    // A view lists documents (the RAG tab is open): from now on each state shown has its table
    // of every document's chunks made off the main thread, so that a view's first look-up (the
    // inspector's) does not make it; the shown one's now.
    void wantDocumentTable();
    // Runs `step` on the main thread once the chunks as last made hold every change made so
    // far (sharedSearchIndex finds them then), so that a search issued right after a change (a
    // chat's grounding) finds what it added: at once when they do. Never waits.
    void whenBuilt(std::function<void()> step);
    // Frees a large state, when there is one, on another thread, not in the middle of the event
    // loop, and gives back to the system what it and whatever else was freed since held.
    void releaseOffMainThread(std::shared_ptr<const void> state);
    // The index as last made, shared, so that searches on other threads keep the one they
    // started with; the gateway is handed each new one when it is made.
    std::shared_ptr<const LumoRAGQueryIndex> sharedSearchIndex() const {
        return shown_->searchIndex();
    }
    int collectionCount() const { return static_cast<int>(collections_.size()); }
    int chunkCount() const { return static_cast<int>(shown_->size()); }

    // Removes the collection and its chunks. The change shows at once; then, off the main
    // thread and under the data-folder lock that the command-line client also takes, it is
    // applied to the retrieval files as they are at that moment and saved, so that what the
    // client saved meanwhile stays, and shows too.
    void removeCollection(const std::string& id);
    // Reads both files anew (after another program changed them), off the main thread, once no
    // run or save is under way and no other writer holds the data-folder lock; changes not saved
    // yet stay on top.
    void reloadFromStore();
    // The data folder changed: the files are read anew when another program replaced one of
    // them (a restore by a rename, the client's save), once no run or save is under way; not for
    // the vault's own saves, nor for the other data files.
    void checkFolder();

    // Starts one indexing run off the main thread: into `existing`, or into a new collection
    // named after the items. Dropped while a run is active. The run reuses the stored chunks of
    // `existing` and saves its collection in its turn among the saves, as the command-line
    // client does. Progress and the result come back in order; the result is shown, selected,
    // attached (to `attachTo`, else to the chat selected when it arrives), handed to the
    // gateway and reported once saved. A run whose save failed is not kept, and only the
    // failure is told: its chunks are gone with the save.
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
    // The document's chunk records as last made, in stored order, without their term
    // frequencies, which no view shows; no pass over every record. Files that no longer read as
    // the state describes them give none: that is told, and they are read anew
    // (takeUnreadable).
    std::vector<LumoRAGChunk> shownChunks(std::string_view documentID);
    // What a read of the state shown, or of one a search held, met: it is logged, the cache it
    // read is passed over from now on, and the files are read anew. Once for each state. What
    // the files then do not give is the store's load problem, which the studio's notice tells.
    void takeUnreadable(const lumo_rag_search::Unreadable& unreadable);
    // Searches the selected collection (all without one) for the trimmed playground query, off
    // the main thread once the changes made so far are made; the hits of the latest search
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
    Q_INVOKABLE QList<LumoRAGChunkItem> chunksForDocument(const QString& documentID) {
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
    // Tests make and read states through it that the app never does (a merge whose save the
    // vault makes, every record read whole): Tests/Support/LumoStudioVaultTestAccess.hpp.
    friend struct LumoStudioVaultTestAccess;

    // One change, in three parts: what it does to the collections, shown at once, to the files,
    // applied by a save, and to the whole knowledge base in memory, which only a state made after
    // a failed save holds.
    struct Change {
        std::uint64_t generation = 0;
        std::function<void(std::vector<LumoRAGCollection>&)> onCollections;
        std::function<void(LumoRAGStore&, const LumoDataFolderLock&)> onFiles;
        std::function<void(LumoRAGIndex&)> onIndex;
    };
    // What a save, a run or a reload left: the collections as the files hold them (absent when
    // it failed), the chunks' new state, made on its thread, and the stamps of the files both
    // were read from (absent when the save failed).
    struct Outcome {
        std::optional<std::vector<LumoRAGCollection>> collections;
        std::shared_ptr<const LumoVaultChunks> chunks;
        std::exception_ptr error;
        std::shared_ptr<const LumoRAGIndexRun> run;
        std::optional<LumoVaultFileStamps> stamps;
    };

    // Applies the change to the collections at once and queues its save; with `saved`, the
    // state made from files that hold it already, shown with it instead.
    void apply(Change change, std::shared_ptr<const LumoVaultChunks> saved = nullptr);
    void startIndexRun(LumoRAGIndexRequest request, const std::optional<std::string>& attachTo);
    void applyRAGIndexRun(const Outcome& outcome, const std::optional<std::string>& attachTo);

    // Saves: one at a time, in the order asked for. `start` runs on the main thread when its
    // turn comes and ends with startNextSave once it is home.
    void queueSave(std::function<void()> start);
    void startNextSave();
    void saveChange(std::optional<Change> change);
    // On the saving thread: the chunks' state after `changes` were saved (or failed to be), as
    // the files and, after a failure, the changes make it.
    static std::shared_ptr<const LumoVaultChunks> stateAfter(LumoRAGStore& store,
                                                             const std::vector<Change>& changes,
                                                             bool saved);
    void takeSaved(const Outcome& outcome);
    void takeSaveFailure(const std::exception_ptr& error);
    // Shows the chunks' new state, made after every change that is home.
    void show(std::shared_ptr<const LumoVaultChunks> chunks);
    // The collections as the files hold them, with the changes not home yet on top.
    void showFiled(std::vector<LumoRAGCollection> collections);
    // Makes the shown state's table of document chunks on another thread, once it is wanted.
    void prepareShownDocumentTable();
    // What `read` reads of the state shown; none, and told, when its files let it down.
    std::vector<LumoRAGChunk> readShown(
        const std::function<std::vector<LumoRAGChunk>(const LumoVaultChunks&)>& read);

    const LumoStudioAreaContext context_;
    LumoRAGStore& store_;
    const OfflineRAGEngine& ragEngine_;
    LumoConversationAccess& conversations_;
    const std::function<void()> persistConversations_;
    std::vector<LumoRAGCollection> collections_;
    std::shared_ptr<const LumoVaultChunks> shown_;
    std::optional<std::string> selectedID_;
    bool isIndexing_ = false;
    std::optional<LumoRAGIndexProgress> progress_;
    std::string playgroundQuery_;
    std::vector<LumoCitation> playgroundResults_;
    VexaRecordListModel collectionRows_{this};

    // Every change and reload asked for has the next generation; the state shown has the
    // generation of the last one it was made for.
    std::uint64_t requestedGeneration_ = 0;
    std::uint64_t shownGeneration_ = 0;
    // A state made by a save or a reload has been shown: the one read at start is older.
    bool shownSinceStart_ = false;
    std::vector<std::function<void()>> afterBuilt_;
    std::function<void()> testHookBeforeBuilding_;
    // Each playground search asked for has the next number; only the latest one's hits show.
    std::uint64_t searchRequest_ = 0;

    // The saves waiting for their turn, and whether one is under way.
    std::deque<std::function<void()>> saveJobs_;
    bool saving_ = false;
    // The changes shown whose save is not home yet, oldest first: a state read from the files
    // meanwhile gets them on top.
    std::deque<Change> notHome_;
    // A reload asked for while a run or a save was under way, made when none is, and what runs
    // once the next reload is made.
    bool reloadAfterSaves_ = false;
    std::vector<std::function<void()>> afterReload_;
    // Changes whose save failed: the next save applies them again, and until one succeeds the
    // state shown holds them in memory, since the files do not.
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
    // The files as the collections and the state shown were last read or saved from; a change
    // of the folder that leaves them so is none of another program's. A check asked for while a
    // run or a save is under way waits until none is, when their stamps are in.
    LumoVaultFileStamps filed_;
    bool checkAfterSaves_ = false;
    LumoVaultFolderWatch folderWatch_;

    // One run at a time; never cancelled by the studio, joined when the vault goes.
    VexaAsyncTask indexing_{this};
    VexaAsyncTask searches_{this};
    VexaAsyncTask releases_{this};
    bool documentTableWanted_ = false;
    VexaAsyncTask documentTables_{this};
    // Each state shown has the next number; the one whose reads failed last is told once and
    // read anew once. Named by number, not by its index's address, which a later state's index
    // may take once the failed one is freed.
    std::uint64_t shownState_ = 0;
    std::optional<std::uint64_t> unreadableState_;
};
