// Retrieval collections of `LumoStudio.vault`: the collections and chunks in memory with the
// search index built from them, the vault's selection, indexing state and playground. Merges
// of indexing results land here; their saves run off the main thread under the data-folder
// lock that the command-line client also takes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoRecordListModel.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

class LumoStudioViewModel;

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
    Q_PROPERTY(LumoRecordListModel* ragCollections READ collectionRows CONSTANT)
    // LumoRAGIndexProgressItem while a run is under way, else undefined.
    Q_PROPERTY(QVariant ragIndexProgress READ ragIndexProgressValue NOTIFY indexingChanged)
    Q_PROPERTY(QList<LumoCitationItem> ragPlaygroundResults READ playgroundResultItems NOTIFY
                   playgroundResultsChanged)

public:
    // The retrieval files as read, with the search index built from them.
    struct Stored {
        std::vector<LumoRAGCollection> collections;
        std::vector<LumoRAGChunk> chunks;
        std::shared_ptr<const LumoRAGSearchIndex> searchIndex;
    };
    // Reads both files; on any thread.
    static Stored loadStored(LumoPersistenceStore& store);

    // Empty until takeStored.
    explicit LumoStudioVault(LumoStudioViewModel& studio);
    // What loadStored read, with the changes made meanwhile applied on top. The first collection
    // is selected unless one was meanwhile; a reload asked for meanwhile runs now.
    void takeStored(Stored stored);

    const std::vector<LumoRAGCollection>& ragCollections() const { return collections_; }
    const std::vector<LumoRAGChunk>& ragChunks() const { return chunks_; }
    // Built from ragChunks(); replaced after every change to them. Shared, so that searches on
    // other threads keep the one they started with and the gateway's contexts search it too.
    const LumoRAGSearchIndex& searchIndex() const { return *searchIndex_; }
    std::shared_ptr<const LumoRAGSearchIndex> sharedSearchIndex() const { return searchIndex_; }
    int collectionCount() const { return static_cast<int>(collections_.size()); }
    int chunkCount() const { return static_cast<int>(chunks_.size()); }

    // An indexing run's collection replaces the one with its id in place or goes first; its
    // chunks replace its earlier ones at the end. The change shows at once; then, off the main
    // thread and under the data-folder lock that the command-line client also takes, it is
    // applied to the retrieval files as they are at that moment and saved, so that what the
    // client saved meanwhile stays, and the merged files become the state shown.
    void mergeIndexResult(const LumoRAGCollection& collection,
                          const std::vector<LumoRAGChunk>& chunks);
    // Removes the collection and its chunks, saved like a merge.
    void removeCollection(const std::string& id);
    // Reads both files anew (after another program changed them); changes not saved yet stay
    // on top.
    void reloadFromStore();

    // Starts one indexing run off the main thread: into `existing`, or into a new collection
    // named after the items. Dropped while a run is active. Progress and the result come back
    // in order; the result is merged, selected, attached (to `attachTo`, else to the chat
    // selected when it arrives), saved, handed to the gateway and reported.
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
    std::vector<LumoRAGChunk> chunks(std::string_view documentID) const;
    // Searches the selected collection (all without one) for the trimmed playground query.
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

    LumoRecordListModel* collectionRows() { return &collectionRows_; }
    QVariant ragIndexProgressValue() const {
        return lumo_qt::optionalItem<LumoRAGIndexProgressItem>(progress_);
    }
    QList<LumoCitationItem> playgroundResultItems() const {
        return lumo_qt::items<LumoCitationItem>(playgroundResults_);
    }
    // The chunks of one document, in stored order, for the document's detail view.
    Q_INVOKABLE QList<LumoRAGChunkItem> chunksForDocument(const QString& documentID) const {
        return lumo_qt::items<LumoRAGChunkItem>(chunks(documentID.toStdString()));
    }

signals:
    void collectionsChanged();
    void selectedCollectionChanged();
    void indexingChanged();
    void playgroundQueryChanged();
    void playgroundResultsChanged();
    // A save of the retrieval files has finished (ok or logged as failed).
    void indexSaved(bool ok);
    // The views show a folder-and-file picker with these texts, then call indexPickedItems.
    void pickerRequested(bool forChat, const QString& title, const QString& acceptLabel);

private:
    using Change = std::function<void(LumoRAGIndex&)>;
    struct Merged;

    void apply(const Change& change);
    void saveMerged(std::vector<Change> changes);
    void dataChanged();
    void applyRAGIndexResult(const LumoRAGIndexResult& result,
                             const std::optional<std::string>& attachTo);

    LumoStudioViewModel& studio_;
    std::vector<LumoRAGCollection> collections_;
    std::vector<LumoRAGChunk> chunks_;
    std::shared_ptr<const LumoRAGSearchIndex> searchIndex_;
    std::optional<std::string> selectedID_;
    bool isIndexing_ = false;
    std::optional<LumoRAGIndexProgress> progress_;
    std::string playgroundQuery_;
    std::vector<LumoCitation> playgroundResults_;
    LumoRecordListModel collectionRows_{this};

    // Merges run one at a time in the order they were asked for, so the latest one holds all
    // earlier ones; only its result may replace the state shown.
    struct SaveQueue;
    std::shared_ptr<SaveQueue> saveQueue_;
    std::uint64_t changeCount_ = 0;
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
};
