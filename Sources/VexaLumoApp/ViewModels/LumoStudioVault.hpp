// Retrieval collections of `LumoStudio.vault`: the collections and chunks in memory with the
// search index built from them, the vault's selection, indexing state and playground. Merges
// of indexing results land here; their saves run off the main thread under the data-folder
// lock that the command-line client also takes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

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

public:
    // Loads collections and chunks; the first collection is selected.
    explicit LumoStudioVault(LumoStudioViewModel& studio);

    const std::vector<LumoRAGCollection>& ragCollections() const { return collections_; }
    const std::vector<LumoRAGChunk>& ragChunks() const { return chunks_; }
    // Built from ragChunks(); rebuilt after every change to them.
    const LumoRAGSearchIndex& searchIndex() const { return searchIndex_; }
    int collectionCount() const { return static_cast<int>(collections_.size()); }
    int chunkCount() const { return static_cast<int>(chunks_.size()); }

    // An indexing run's collection replaces the one with its id in place or goes first; its
    // chunks replace its earlier ones at the end. Then the index is rebuilt and both retrieval
    // files are saved off the main thread, under the data-folder lock.
    void mergeIndexResult(const LumoRAGCollection& collection,
                          const std::vector<LumoRAGChunk>& chunks);
    // Removes the collection and its chunks, saved like a merge.
    void removeCollection(const std::string& id);
    // Reads both files anew (after another program changed them).
    void reloadFromStore();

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

signals:
    void collectionsChanged();
    void selectedCollectionChanged();
    void indexingChanged();
    void playgroundQueryChanged();
    void playgroundResultsChanged();
    // A save of the retrieval files has finished (ok or logged as failed).
    void indexSaved(bool ok);

private:
    void dataChanged();
    void saveIndex();

    LumoStudioViewModel& studio_;
    std::vector<LumoRAGCollection> collections_;
    std::vector<LumoRAGChunk> chunks_;
    LumoRAGSearchIndex searchIndex_;
    std::optional<std::string> selectedID_;
    bool isIndexing_ = false;
    std::optional<LumoRAGIndexProgress> progress_;
    std::string playgroundQuery_;
    std::vector<LumoCitation> playgroundResults_;

    // Each save carries the state at its request; one that finds a newer save requested once it
    // holds the lock leaves the writing to that one.
    std::shared_ptr<std::atomic<std::uint64_t>> latestSave_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    VexaAsyncTask saves_{this};
};
