// The studio's retrieval data: where an indexing run's collection and chunks land, the search
// index that follows them, and the saves that merge into the files under the data-folder lock
// the command-line client also takes.
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoRAGRecordSearch.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaKit/System/VexaHeap.hpp"
#include "VexaKit/Utilities/VexaAddressSanitizer.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

class LumoStudioVaultTest : public LumoStudioViewModelTest {
protected:
    // A collection indexed by the real engine from one file holding `text`; `existing` makes
    // it a re-run of that collection.
    LumoRAGIndexResult indexed(std::string_view name, std::string_view text,
                               const std::optional<LumoRAGCollection>& existing = std::nullopt) {
        return OfflineRAGEngine().indexURLs({.urls = {sourceFolder(name, text)},
                                             .collectionName = std::string(name),
                                             .existingCollection = existing});
    }

    // A folder named `name` holding one file with `text`.
    std::filesystem::path sourceFolder(std::string_view name, std::string_view text) {
        const std::filesystem::path folder = data_.path() / "sources" / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "notes.txt") << text;
        return folder;
    }

    static std::vector<std::string> collectionNames(const std::vector<LumoRAGCollection>& list) {
        std::vector<std::string> names;
        for (const LumoRAGCollection& collection : list) names.push_back(collection.name);
        return names;
    }

    // Once every change made so far is saved and its files mapped.
    static std::vector<std::string> hits(LumoStudioVault& vault, std::string_view query) {
        waitForBuilds(vault);
        std::vector<std::string> titles;
        for (const LumoCitation& citation :
             OfflineRAGEngine().search(query, *vault.sharedSearchIndex(), std::nullopt, 5))
            titles.push_back(citation.excerpt);
        return titles;
    }

    // Two collections saved: "Removed" first, then "Kept".
    std::pair<LumoRAGIndexResult, LumoRAGIndexResult> storeKeptAndRemoved() {
        LumoRAGIndexResult kept = indexed("Kept", "the walrus sleeps on ice floes");
        LumoRAGIndexResult removed = indexed("Removed", "a kettle of hawks circles the ridge");
        std::vector<LumoRAGChunk> chunks = kept.chunks;
        chunks.insert(chunks.end(), removed.chunks.begin(), removed.chunks.end());
        store().rag().saveRAGIndex({{removed.collection, kept.collection}, chunks},
                                   LumoDataFolderLock(dataFolder()));
        return {std::move(kept), std::move(removed)};
    }

    static void waitForSaves(QSignalSpy& saved, int count) {
        VEXA_TRY_COMPARE(saved.count(), count, vexa_test::kGuiWaitMs);
    }

    // The chunks are built off the main thread after each change.
    static void waitForBuilds(const LumoStudioVault& vault) {
        VEXA_TRY_VERIFY(vault.chunksAreCurrent(), vexa_test::kGuiWaitMs);
    }

    // The playground's hits for `query` over every collection (a reload selects the first), as
    // the RAG tab's search finds them: their excerpts.
    static std::vector<std::string> playgroundExcerpts(LumoStudioVault& vault, const char* query) {
        vault.setSelectedCollectionID(std::nullopt);
        QSignalSpy results(&vault, &LumoStudioVault::playgroundResultsChanged);
        vault.setPlaygroundQuery(query);
        vault.runRAGPlaygroundSearch();
        EXPECT_TRUE(results.wait(vexa_test::kGuiWaitMs) || !results.isEmpty());
        std::vector<std::string> excerpts;
        for (const LumoCitation& hit : vault.playgroundResults()) excerpts.push_back(hit.excerpt);
        return excerpts;
    }

    // Puts `contents` in the file's place by a rename, as a restore from a backup or a sync
    // tool does: written beside it under another name first.
    static void putByRename(const std::filesystem::path& file, std::string_view contents) {
        const std::filesystem::path staged = file.string() + ".restored";
        vexa_test::writeFile(staged, contents);
        std::filesystem::rename(staged, file);
    }

    // How often the studio read the knowledge base again for a change of its folder.
    int folderReloads() const {
        const std::vector<std::string> lines = logLines();
        return static_cast<int>(std::count(
            lines.begin(), lines.end(),
            "rag: The knowledge base's files changed in the data folder; they are read again"));
    }
};

TEST_F(LumoStudioVaultTest, RunsLandFirstOrInPlaceAndTheSearchIndexFollows) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);

    const LumoRAGIndexResult alpha = indexed("Alpha", "the walrus sleeps on ice floes");
    lumo_vault_test::mergeIndexResult(vault, alpha.collection, alpha.chunks);
    const LumoRAGIndexResult beta = indexed("Beta", "a kettle of hawks circles the ridge");
    lumo_vault_test::mergeIndexResult(vault, beta.collection, beta.chunks);
    EXPECT_EQ(collectionNames(vault.ragCollections()), (std::vector<std::string>{"Beta", "Alpha"}));
    EXPECT_EQ(vault.collectionRows()->get(0).value<LumoRAGCollectionItem>().name(), "Beta");
    EXPECT_EQ(hits(vault, "walrus").size(), 1u);

    // A re-run keeps the collection's place; its chunks move to the end.
    const LumoRAGIndexResult again =
        indexed("Alpha", "the narwhal dives under the ice", alpha.collection);
    lumo_vault_test::mergeIndexResult(vault, again.collection, again.chunks);
    EXPECT_EQ(collectionNames(vault.ragCollections()), (std::vector<std::string>{"Beta", "Alpha"}));
    waitForBuilds(vault);
    EXPECT_EQ(lumo_vault_test::ragChunkRecords(vault).back().collectionID, alpha.collection.id);
    EXPECT_TRUE(hits(vault, "walrus").empty());
    EXPECT_EQ(hits(vault, "narwhal").size(), 1u);
    const QList<LumoRAGChunkItem> documentChunks =
        vault.chunksForDocument(QString::fromStdString(again.collection.documents.front().id));
    ASSERT_EQ(documentChunks.size(), 1);
    EXPECT_TRUE(documentChunks.front().content().contains("narwhal"));

    waitForSaves(saved, 3);
    waitForBuilds(vault);
    for (const QList<QVariant>& signal : saved) EXPECT_TRUE(signal.front().toBool());
    const LumoRAGIndex files = store().rag().loadRAGIndex();
    EXPECT_EQ(files.collections, vault.ragCollections());
    EXPECT_EQ(files.chunks, lumo_vault_test::ragChunkRecords(vault));

    vault.removeCollection(beta.collection.id);
    EXPECT_EQ(collectionNames(vault.ragCollections()), (std::vector<std::string>{"Alpha"}));
    EXPECT_TRUE(hits(vault, "hawks").empty());
    waitForSaves(saved, 4);
    EXPECT_EQ(collectionNames(store().rag().loadRAGCollections()),
              (std::vector<std::string>{"Alpha"}));
}

TEST_F(LumoStudioVaultTest,
       OnceDocumentsAreListedEachStateShownGetsItsDocumentTableOffTheMainThread) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    const LumoRAGIndexResult alpha = indexed("Alpha", "the walrus sleeps on ice floes");
    lumo_vault_test::mergeIndexResult(vault, alpha.collection, alpha.chunks);
    waitForBuilds(vault);
    // Nothing looked a document up: nothing made its table.
    EXPECT_FALSE(lumo_vault_test::hasDocumentTable(vault));

    // The state shown gets it on a worker, and so does each state a save makes, once shown.
    vault.wantDocumentTable();
    VEXA_TRY_VERIFY(lumo_vault_test::hasDocumentTable(vault), vexa_test::kGuiWaitMs);
    const LumoRAGIndexResult beta = indexed("Beta", "a kettle of hawks circles the ridge");
    lumo_vault_test::mergeIndexResult(vault, beta.collection, beta.chunks);
    waitForBuilds(vault);
    VEXA_TRY_VERIFY(lumo_vault_test::hasDocumentTable(vault), vexa_test::kGuiWaitMs);
    const QList<LumoRAGChunkItem> betaChunks =
        vault.chunksForDocument(QString::fromStdString(beta.collection.documents.front().id));
    ASSERT_EQ(betaChunks.size(), 1);
    EXPECT_TRUE(betaChunks.front().content().contains("hawks"));
    vault.removeCollection(alpha.collection.id);
    waitForBuilds(vault);
    VEXA_TRY_VERIFY(lumo_vault_test::hasDocumentTable(vault), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(
        vault.chunksForDocument(QString::fromStdString(alpha.collection.documents.front().id))
            .isEmpty());
}

TEST_F(LumoStudioVaultTest, ASaveWaitsForTheLockAndKeepsWhatTheClientSavedMeanwhile) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult app = indexed("FromApp", "the walrus sleeps on ice floes");
    const LumoRAGIndexResult client = indexed("FromClient", "a kettle of hawks circles the ridge");
    {
        // The command-line client's merge, holding the lock while the app's run finishes.
        const LumoDataFolderLock lock(dataFolder());
        lumo_vault_test::mergeIndexResult(vault, app.collection, app.chunks);
        QTest::qWait(300);
        EXPECT_EQ(saved.count(), 0);
        LumoPersistenceStore clientStore(dataFolder());
        LumoRAGIndex files = clientStore.rag().loadRAGIndex();
        files.replaceCollection(client.collection, client.chunks);
        clientStore.rag().saveRAGIndex(files, lock);
    }
    waitForSaves(saved, 1);
    waitForBuilds(vault);
    EXPECT_TRUE(saved.front().front().toBool());
    EXPECT_EQ(collectionNames(store().rag().loadRAGCollections()),
              (std::vector<std::string>{"FromApp", "FromClient"}));
    // The merged files are what the studio shows and searches from then on.
    EXPECT_EQ(collectionNames(vault.ragCollections()),
              (std::vector<std::string>{"FromApp", "FromClient"}));
    EXPECT_EQ(hits(vault, "hawks").size(), 1u);
    EXPECT_EQ(hits(vault, "walrus").size(), 1u);
}

TEST_F(LumoStudioVaultTest, AFailedSaveIsLoggedAndKeepsTheRunShown) {
    // A folder where the chunks file belongs: the store cannot replace it.
    std::filesystem::create_directories(dataFile("rag-chunks.json"));
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult run = indexed("Kept", "the walrus sleeps on ice floes");
    lumo_vault_test::mergeIndexResult(vault, run.collection, run.chunks);
    waitForSaves(saved, 1);
    EXPECT_FALSE(saved.front().front().toBool());
    EXPECT_EQ(collectionNames(vault.ragCollections()), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(hits(vault, "walrus").size(), 1u);
    const auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("rag: Failed to save RAG index: ")) << lines[0];

    // The next save that goes through writes the failed run too.
    std::filesystem::remove(dataFile("rag-chunks.json"));
    const LumoRAGIndexResult next = indexed("Next", "a kettle of hawks circles the ridge");
    lumo_vault_test::mergeIndexResult(vault, next.collection, next.chunks);
    waitForSaves(saved, 2);
    EXPECT_TRUE(saved.back().front().toBool());
    EXPECT_EQ(collectionNames(vault.ragCollections()), (std::vector<std::string>{"Next", "Kept"}));
    EXPECT_EQ(collectionNames(store().rag().loadRAGCollections()),
              (std::vector<std::string>{"Next", "Kept"}));
}

// Counts what the store reads of the chunks file whole, while it lives.
class WholeChunksReads {
public:
    explicit WholeChunksReads(LumoRAGStore& store) : store_(store) { store_.setObserver(counter_); }
    ~WholeChunksReads() { store_.setObserver(nullptr); }
    int count() const { return counter_->count; }

private:
    struct Counter final : LumoRAGStoreObserver {
        void wholeChunksRead() override { ++count; }
        std::atomic<int> count = 0;
    };
    LumoRAGStore& store_;
    const std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
};

// A folder indexed from the RAG tab is saved as the command-line client saves: its collection
// replaces its place in the files, which are not read back whole to save what the studio holds,
// and the studio shows what it held.
TEST_F(LumoStudioVaultTest, IndexingAFolderSavesWithoutReadingTheKnowledgeBaseBack) {
    const LumoRAGIndexResult stored = indexed("Stored", "the walrus sleeps on ice floes");
    store().rag().saveRAGIndex({{stored.collection}, stored.chunks},
                               LumoDataFolderLock(dataFolder()));
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    ASSERT_EQ(collectionNames(vault.ragCollections()), std::vector<std::string>{"Stored"});
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const std::filesystem::path folder =
        sourceFolder("Picked", "a kettle of hawks circles the ridge");

    const WholeChunksReads reads(LumoStudioTestAccess::store(*studio).rag());
    vault.indexFolderOrFiles({folder});
    waitForSaves(saved, 1);
    waitForBuilds(vault);
    EXPECT_EQ(reads.count(), 0);
    EXPECT_TRUE(saved.front().front().toBool());
    EXPECT_EQ(collectionNames(vault.ragCollections()),
              (std::vector<std::string>{"Picked", "Stored"}));
    EXPECT_EQ(hits(vault, "hawks").size(), 1u);
    EXPECT_EQ(hits(vault, "walrus").size(), 1u);
    const LumoRAGIndex files = store().rag().loadRAGIndex();
    EXPECT_EQ(files.collections, vault.ragCollections());
    EXPECT_EQ(files.chunks, lumo_vault_test::ragChunkRecords(vault));
}

// Deleting a collection saves as the command-line client saves: the other collections' records
// are copied as stored (here written compact, as another program may), not read back into
// records and written again.
TEST_F(LumoStudioVaultTest, DeletingACollectionCopiesTheOtherRecordsAsStored) {
    const auto [kept, removed] = storeKeptAndRemoved();
    std::vector<LumoRAGChunk> chunks = kept.chunks;
    chunks.insert(chunks.end(), removed.chunks.begin(), removed.chunks.end());
    vexa_test::writeFile(dataFile("rag-chunks.json"), Json(chunks).dump());
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    ASSERT_EQ(collectionNames(vault.ragCollections()),
              (std::vector<std::string>{"Removed", "Kept"}));
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);

    vault.deleteRAGCollection(removed.collection.id);
    waitForSaves(saved, 1);
    waitForBuilds(vault);
    EXPECT_TRUE(saved.front().front().toBool());
    const std::string text = vexa_test::readFile(dataFile("rag-chunks.json"));
    for (const LumoRAGChunk& chunk : kept.chunks) {
        EXPECT_NE(text.find(Json(chunk).dump()), std::string::npos);
    }
    EXPECT_EQ(collectionNames(vault.ragCollections()), std::vector<std::string>{"Kept"});
    EXPECT_TRUE(hits(vault, "hawks").empty());
    EXPECT_EQ(hits(vault, "walrus").size(), 1u);
    const LumoRAGIndex files = store().rag().loadRAGIndex();
    EXPECT_EQ(files.collections, vault.ragCollections());
    EXPECT_EQ(files.chunks, lumo_vault_test::ragChunkRecords(vault));
}

// The search index a change replaces is freed off the main thread: the gateway, which lets go of
// it when it is handed the new one, is not left holding it last.
TEST_F(LumoStudioVaultTest, AReplacedSearchIndexOutlivesTheGatewaysHoldOnIt) {
    const auto [kept, removed] = storeKeptAndRemoved();
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    const std::weak_ptr<const LumoRAGQueryIndex> old = vault.sharedSearchIndex();
    const void* const oldAddress = old.lock().get();
    bool handedOver = false;
    bool heldThen = false;
    // A release started before the gateway lets go runs on a thread of its own: it is given the
    // time to let go first, as it may on a busy machine.
    QObject::connect(&vault, &LumoStudioVault::collectionsChanged, [&] {
        if (vault.sharedSearchIndex().get() == oldAddress) return;
        const long holds = old.use_count();
        for (int waited = 0; waited < 50 && old.use_count() >= holds; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Connected after the gateway: runs once the gateway has the new index.
    QObject::connect(&vault, &LumoStudioVault::gatewayContextChanged, [&] {
        if (handedOver || vault.sharedSearchIndex().get() == oldAddress) return;
        handedOver = true;
        heldThen = !old.expired();
    });

    vault.deleteRAGCollection(removed.collection.id);
    waitForBuilds(vault);
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(heldThen);
    VEXA_TRY_VERIFY(old.expired(), vexa_test::kGuiWaitMs);
}

// Another program's save, told while a run is under way, is read once the run is home: read in
// the middle, the files may already hold the run's collection before its result, and the cards
// would be rebuilt under the run.
TEST_F(LumoStudioVaultTest, AReloadAskedForDuringARunWaitsUntilTheRunIsHome) {
    const LumoRAGIndexResult stored = indexed("Stored", "the walrus sleeps on ice floes");
    store().rag().saveRAGIndex({{stored.collection}, stored.chunks},
                               LumoDataFolderLock(dataFolder()));
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult client = indexed("FromClient", "a kettle of hawks circles the ridge");
    {
        // The run's save waits for the lock that the command-line client holds while it saves
        // and tells the studio.
        const LumoDataFolderLock lock(dataFolder());
        vault.indexFolderOrFiles({sourceFolder("Picked", "the narwhal dives under the ice")});
        LumoPersistenceStore clientStore(dataFolder());
        LumoRAGIndex files = clientStore.rag().loadRAGIndex();
        files.replaceCollection(client.collection, client.chunks);
        clientStore.rag().saveRAGIndex(files, lock);
        vault.reloadRAGFromDisk();
        waitForBuilds(vault);
        EXPECT_TRUE(vault.isIndexingRAG());
        EXPECT_EQ(collectionNames(vault.ragCollections()), std::vector<std::string>{"Stored"});
    }
    waitForSaves(saved, 1);
    EXPECT_TRUE(saved.front().front().toBool());
    VEXA_TRY_COMPARE(collectionNames(vault.ragCollections()),
                     (std::vector<std::string>{"Picked", "FromClient", "Stored"}),
                     vexa_test::kGuiWaitMs);
    waitForBuilds(vault);
    EXPECT_EQ(hits(vault, "narwhal").size(), 1u);
    EXPECT_EQ(hits(vault, "hawks").size(), 1u);
    const LumoRAGIndex files = store().rag().loadRAGIndex();
    EXPECT_EQ(files.collections, vault.ragCollections());
    EXPECT_EQ(files.chunks, lumo_vault_test::ragChunkRecords(vault));
}

// Another program truncates or rewrites the mapped files under the running studio, after a first
// search and look-up: the studio lives, the inspector's look-up shows nothing from the wrong
// place, the playground answers as the chunks file now does, a chunks file that no longer loads
// is told in the notice, and once the files are sound again the answers are as before.
TEST_F(LumoStudioVaultTest, FilesChangedUnderTheStudioAreToldAndReadAgain) {
    namespace fs = std::filesystem;
    struct Case {
        const char* tag;
        const char* file;
        std::function<void(const fs::path& file)> change;
        // What is left of the chunks file no longer loads.
        bool noticed;
    };
    const auto cutTo = [](double share) {
        return [share](const fs::path& file) {
            fs::resize_file(file, static_cast<std::size_t>(fs::file_size(file) * share));
        };
    };
    const Case cases[] = {
        {"the cache emptied", ".rag-index", cutTo(0), false},
        {"the cache cut to half", ".rag-index", cutTo(0.5), false},
        {"the cache written over with other bytes", ".rag-index",
         [](const fs::path& file) {
             vexa_test::writeFile(file, std::string(fs::file_size(file), '\x5A'));
         },
         false},
        {"the chunks file emptied", "rag-chunks.json", cutTo(0), true},
        {"the chunks file cut to half", "rag-chunks.json", cutTo(0.5), true},
        {"the chunks file written again 7 bytes further on", "rag-chunks.json",
         [](const fs::path& file) {
             vexa_test::writeFile(file, "       " + vexa_test::readFile(file));
         },
         false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        const auto [kept, removed] = storeKeptAndRemoved();
        const std::string documentID = kept.collection.documents.front().id;
        const std::string sound = vexa_test::readFile(dataFile(item.file));
        const auto studio = makeStudio();
        LumoStudioVault& vault = *studio->vault();
        waitForBuilds(vault);
        const auto search = [&](const char* query) { return playgroundExcerpts(vault, query); };
        const auto asTheFilesAnswer = [&](const char* query) {
            std::vector<std::string> excerpts;
            for (const LumoCitation& hit :
                 lumoRAGRecordSearch(query, store().rag().loadRAGIndex().chunks, std::nullopt, 5))
                excerpts.push_back(hit.excerpt);
            return excerpts;
        };
        // The RAG tab's first search and the inspector's first look-up.
        const std::vector<std::string> before = search("walrus");
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(vault.shownChunks(documentID).size(), 1u);

        item.change(dataFile(item.file));
        for (const LumoRAGChunk& chunk : vault.shownChunks(documentID)) {
            EXPECT_NE(chunk.content.find("walrus"), std::string::npos) << chunk.content;
        }
        EXPECT_EQ(search("walrus ice"), asTheFilesAnswer("walrus ice"));
        // Read again from the files as they now are.
        const auto storedOfDocument = [&] {
            const std::vector<LumoRAGChunk> chunks = store().rag().loadRAGIndex().chunks;
            return static_cast<std::size_t>(std::count_if(
                chunks.begin(), chunks.end(),
                [&](const LumoRAGChunk& chunk) { return chunk.documentID == documentID; }));
        };
        VEXA_TRY_VERIFY(
            vault.chunksAreCurrent() && vault.shownChunks(documentID).size() == storedOfDocument(),
            vexa_test::kGuiWaitMs);
        bool noticed = false;
        for (const LumoDataFileNotice& notice : studio->dataNotices()->shown()) {
            noticed |= notice.file.filename() == "rag-chunks.json" &&
                       notice.kind == LumoDataFileNotice::Kind::unreadable;
        }
        EXPECT_EQ(noticed, item.noticed);

        // Sound again, as the client's notice of a change tells the studio.
        vexa_test::writeFile(dataFile(item.file), sound);
        vault.reloadRAGFromDisk();
        waitForBuilds(vault);
        VEXA_TRY_COMPARE(search("walrus"), before, vexa_test::kGuiWaitMs);
        VEXA_TRY_COMPARE(vault.shownChunks(documentID).size(), 1u, vexa_test::kGuiWaitMs);
    }
}

// Each state whose files let it down is told once, and a state shown after it is another one,
// even where it reads an index at the same address (as one made where a freed one lay does).
TEST_F(LumoStudioVaultTest, EachStateThatCannotBeReadIsToldOnce) {
    storeKeptAndRemoved();
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    const auto told = [&] {
        const std::vector<std::string> lines = logLines(VexaLogLevel::warn);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("rag: The knowledge base could not be read (bad posting)");
        });
    };
    const lumo_rag_search::Unreadable unreadable{.reason = "bad posting"};
    const std::shared_ptr<const LumoRAGQueryIndex> first = vault.sharedSearchIndex();

    vault.takeUnreadable(unreadable);
    vault.takeUnreadable(unreadable);
    EXPECT_EQ(told(), 1);
    // Read anew, the state shown is another.
    waitForBuilds(vault);
    ASSERT_NE(vault.sharedSearchIndex(), first);

    LumoStudioVaultTestAccess::showStateOver(vault, first);
    vault.takeUnreadable(unreadable);
    vault.takeUnreadable(unreadable);
    EXPECT_EQ(told(), 2);
    waitForBuilds(vault);
}

// Files another program replaced in the data folder (the command-line client's save, several
// files renamed into place under the lock; a restore renaming a copy into place) are read again
// with nothing telling the studio, once for each; the studio's own saves, runs and deletions are
// never read again for the changes they made to the folder.
TEST_F(LumoStudioVaultTest, FilesAnotherProgramReplacedAreReadAgainAndTheStudiosOwnAreNot) {
    storeKeptAndRemoved();
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    waitForBuilds(vault);
    // A check of the folder finds the files as the studio last read or saved them.
    const auto checkReadsNothing = [&](const char* after, int reloads) {
        SCOPED_TRACE(after);
        waitForBuilds(vault);
        vault.checkFolder();
        EXPECT_TRUE(vault.chunksAreCurrent());
        EXPECT_EQ(folderReloads(), reloads);
    };
    checkReadsNothing("the start", 0);

    const LumoRAGIndexResult own = indexed("Own", "a heron wades through the reeds");
    lumo_vault_test::mergeIndexResult(vault, own.collection, own.chunks);
    waitForSaves(saved, 1);
    checkReadsNothing("a save", 0);
    vault.indexFolderOrFiles({sourceFolder("Run", "otters slide down the muddy bank")});
    waitForSaves(saved, 2);
    checkReadsNothing("a run", 0);
    vault.deleteRAGCollection(own.collection.id);
    waitForSaves(saved, 3);
    checkReadsNothing("a deletion", 0);

    const LumoRAGIndexResult client = indexed("FromClient", "a lynx prowls the birch wood");
    {
        LumoPersistenceStore clientStore(dataFolder());
        const LumoDataFolderLock lock(dataFolder());
        LumoRAGIndex files = clientStore.rag().loadRAGIndex();
        files.replaceCollection(client.collection, client.chunks);
        clientStore.rag().saveRAGIndex(files, lock);
    }
    VEXA_TRY_VERIFY(
        !vault.ragCollections().empty() && vault.ragCollections().front().name == "FromClient",
        vexa_test::kGuiWaitMs);
    EXPECT_EQ(hits(vault, "lynx").size(), 1u);
    checkReadsNothing("the client's save, read again", 1);

    Json listed = Json::parse(vexa_test::readFile(dataFile("rag-collections.json")));
    listed[0]["name"] = "Restored";
    putByRename(dataFile("rag-collections.json"), vexa_json::dumpPretty(listed));
    VEXA_TRY_VERIFY(vault.ragCollections().front().name == "Restored", vexa_test::kGuiWaitMs);
    EXPECT_EQ(hits(vault, "lynx").size(), 1u);
    checkReadsNothing("the restored collections, read again", 2);
}

// rag-chunks.json damaged under the studio, then a good copy put back, with nothing telling the
// studio: its chunks show and are found again, and the lasting notice of the file that could not
// be read goes, to come back when it breaks again. Damaged where it lies (128 random bytes written
// into it), the damage is met by a search, and the copy renamed into place; damaged by a rename,
// the damage is read at once, and the copy written over it in place, as `cp` does.
TEST_F(LumoStudioVaultTest, AChunksFileRestoredIsShownAgainAndItsNoticeGoes) {
    storeKeptAndRemoved();
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    waitForBuilds(vault);
    const int chunkCount = vault.chunkCount();
    ASSERT_EQ(chunkCount, 2);
    const std::vector<std::string> before = playgroundExcerpts(vault, "walrus");
    ASSERT_EQ(before.size(), 1u);
    const auto noticed = [&] {
        const std::vector<LumoDataFileNotice>& shown = studio->dataNotices()->shown();
        return std::any_of(shown.begin(), shown.end(), [](const LumoDataFileNotice& notice) {
            return notice.kind == LumoDataFileNotice::Kind::unreadable &&
                   notice.file.filename() == "rag-chunks.json";
        });
    };
    const std::filesystem::path chunks = dataFile("rag-chunks.json");
    const std::string sound = vexa_test::readFile(chunks);

    using Put = std::function<void(const std::filesystem::path&, std::string_view)>;
    struct Case {
        const char* tag;
        Put damage;
        bool searchMeetsIt;
        Put restore;
    };
    const Case cases[] = {
        {"damaged in place, restored by a rename", vexa_test::writeFile, true, putByRename},
        {"damaged by a rename, restored in place", putByRename, false, vexa_test::writeFile},
    };
    for (std::uint32_t number = 0; number < std::size(cases); ++number) {
        const Case& item = cases[number];
        SCOPED_TRACE(item.tag);
        std::string damaged = sound;
        std::mt19937 random(number);
        for (std::size_t i = 0; i < 128; ++i) {
            damaged[damaged.size() / 3 + i] = static_cast<char>(random() & 0xFF);
        }
        item.damage(chunks, damaged);
        if (item.searchMeetsIt) {
            EXPECT_TRUE(playgroundExcerpts(vault, "walrus").empty());
        }
        VEXA_TRY_VERIFY(vault.chunksAreCurrent() && vault.chunkCount() == 0 && noticed(),
                        vexa_test::kGuiWaitMs);
        // Once the studio holds the files as they are, nothing is left for it to read again:
        // only the restore tells.
        VEXA_TRY_VERIFY(LumoStudioVaultTestAccess::holdsTheFilesAsTheyAre(vault),
                        vexa_test::kGuiWaitMs);

        item.restore(chunks, sound);
        VEXA_TRY_VERIFY(vault.chunksAreCurrent() && vault.chunkCount() == chunkCount,
                        vexa_test::kGuiWaitMs);
        EXPECT_FALSE(noticed());
        EXPECT_FALSE(studio->dataNotices()->isShown());
        EXPECT_EQ(playgroundExcerpts(vault, "walrus"), before);
    }
}

// This process's resident anonymous memory (its heaps, above all), in bytes.
std::uint64_t residentAnonymousBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("RssAnon:")) return std::stoull(line.substr(8)) * 1024;
    }
    return 0;
}

// A run that changes one file of the oldest collection saves every stored record copied and a
// new cache assembled from every stored posting, where an unchanged one leaves the files as they
// are. Once it is home and the state it replaced is let go, the heap is as large as after the
// unchanged run, with the app's heap settings: nothing the save keeps (the collections the next
// load reads back) lies among what it freed, and the free end of the workers' heap goes back.
TEST_F(LumoStudioVaultTest, AChangedRunOfTheOldestCollectionGivesBackWhatItsSaveUsed) {
    if (kVexaAddressSanitizer || kVexaThreadSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
    vexa_heap::setUpForLongRun();
    const std::filesystem::path sources = data_.path() / "sources";
    std::mt19937 random(85);
    const auto words = [&](int count) {
        std::string text;
        for (int w = 0; w < count; ++w) text += "w" + std::to_string(random() % 40'000) + ' ';
        return text;
    };
    // The oldest collection: many small documents, each listed in the collections a save keeps.
    for (int i = 0; i < 3000; ++i) {
        vexa_test::writeFile(sources / "oldest" / ("note-" + std::to_string(i) + ".txt"),
                             words(20));
    }
    // After it, a larger one of many terms, whose postings the save reads and writes again.
    for (int i = 0; i < 1500; ++i) {
        vexa_test::writeFile(sources / "larger" / ("page-" + std::to_string(i) + ".txt"),
                             words(1500));
    }
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    // The heap once the run is home, the state it replaced is freed and what was freed is given
    // back, as the release worker gives it back.
    const auto heapAfter = [&](const std::function<void()>& start) {
        const std::weak_ptr<const LumoRAGQueryIndex> replaced = vault.sharedSearchIndex();
        start();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !vault.isIndexingRAG() && vault.chunksAreCurrent() &&
                       LumoStudioVaultTestAccess::holdsTheFilesAsTheyAre(vault) &&
                       replaced.expired();
            },
            vexa_test::kGuiWaitMs));
        vexa_heap::giveBackFreed();
        return residentAnonymousBytes();
    };
    heapAfter([&] { vault.indexFolderOrFiles({sources / "oldest"}); });
    const QString oldest = QString::fromStdString(vault.ragCollections().front().id);
    heapAfter([&] { vault.indexFolderOrFiles({sources / "larger"}); });
    const std::uint64_t unchanged = heapAfter([&] { vault.reindexCollection(oldest); });
    EXPECT_NE(studio->toastMessageValue().toString().indexOf("0 updated, 3000 unchanged"), -1);

    std::ofstream(sources / "oldest" / "note-7.txt", std::ios::app) << "the tide turns";
    const std::uint64_t changed = heapAfter([&] { vault.reindexCollection(oldest); });
    EXPECT_NE(studio->toastMessageValue().toString().indexOf("1 updated, 2999 unchanged"), -1);
    // Before, the collections kept for the next load were copied among the save's blocks, and
    // each of their thousands of pieces kept a page resident: 10 MiB more here.
    EXPECT_LT(changed, unchanged + (5u << 20))
        << "resident heap after the unchanged run " << unchanged / 1024 << " KiB, after the "
        << "changed run " << changed / 1024 << " KiB";
}

}  // namespace
