// The vault's chunks and search index, built off the main thread after each change: the answers
// are those of the chunks as stored, a search while a build is under way gets the answers of a
// finished state, a deletion during a build stays, and an older build never replaces a newer
// state. Builds are held at the hook the studio offers, on the building thread.
#include <QScopeGuard>
#include <QSignalSpy>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

// A hit without its id, which is made anew for every search.
struct Hit {
    std::string title, path, location, excerpt;
    // Compared exactly, with no tolerance. That holds because both sides of a comparison come from
    // the same engine over the same chunks; a different order of summing could already break it.
    double score;
    bool operator==(const Hit&) const = default;
};

// Keeps the order of the citations, so comparing two lists compares the ranking as well.
std::vector<Hit> hitsOf(const std::vector<LumoCitation>& citations) {
    std::vector<Hit> hits;
    for (const LumoCitation& citation : citations) {
        hits.push_back({citation.documentTitle, citation.filePath, citation.lineOrPage,
                        citation.excerpt, citation.score});
    }
    return hits;
}

std::vector<std::string> namesOf(const std::vector<LumoRAGCollection>& collections) {
    std::vector<std::string> names;
    for (const LumoRAGCollection& collection : collections) names.push_back(collection.name);
    return names;
}

// Compares the vault with two independent sources: the files in the store, and the engine run
// directly over them. The gate decides when a build may go on, which lets a test put a change, a
// search or a deletion in the middle of one.
class LumoStudioVaultBuildTest : public LumoStudioViewModelTest {
protected:
    void SetUp() override {
        LumoStudioViewModelTest::SetUp();
        // The same four that storedAnswer() passes to the engine. If only one of them changed, the
        // lists would differ in length wherever more hits exist.
        saveSettings([](LumoSettings& settings) { settings.ragTopK = 4; });
    }

    // Builds the studio by hand to pass in the gate's hook, then waits for its data, so that the
    // initial load does not mix with the changes a test makes.
    std::unique_ptr<LumoStudioViewModel> makeStudioWithGate() {
        auto studio = std::make_unique<LumoStudioViewModel>(
            LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                             .telemetryBus = bus_,
                                             .logger = &logger_,
                                             .testHookBeforeBuildingRAGIndex = gate_.hook()});
        waitForData(*studio);
        return studio;
    }

    // A collection indexed by the real engine from a folder of files; `existing` makes it a
    // re-run of that collection.
    LumoRAGIndexResult indexed(std::string_view name,
                               const std::vector<std::pair<std::string, std::string>>& files,
                               const std::optional<LumoRAGCollection>& existing = std::nullopt) {
        const std::filesystem::path folder = data_.path() / "sources" / name;
        // The folder is emptied first, so a second run under the same name sees exactly the files
        // given now, and a file left out counts as removed.
        std::filesystem::remove_all(folder);
        for (const auto& [file, text] : files) vexa_test::writeFile(folder / file, text);
        // The engine is called directly and on this thread, so a closed gate does not hold it. The
        // result reaches the vault only when a test merges it.
        return OfflineRAGEngine().indexURLs({.urls = {folder},
                                             .collectionName = std::string(name),
                                             .existingCollection = existing,
                                             .chunkChars = 120,
                                             .chunkOverlap = 20});
    }

    // The playground's hits for `query`, once they are in.
    static std::vector<Hit> playground(LumoStudioVault& vault, std::string_view query) {
        // The spy is made before the search starts, so a quick answer is not missed, and it is new
        // for each call, so signals of earlier searches do not count.
        QSignalSpy published(&vault, &LumoStudioVault::playgroundResultsChanged);
        // The length is passed along because a string_view need not end in a null character.
        vault.setPlaygroundQuery(QString::fromUtf8(query.data(), static_cast<int>(query.size())));
        vault.runRAGPlaygroundSearch();
        // A failed EXPECT lets the function go on and return; the ASSERT forms can only be used in
        // functions that return void.
        EXPECT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, vexa_test::kGuiWaitMs))
            << "no hits came in for " << query;
        return hitsOf(vault.playgroundResults());
    }

    // What the vault answered before its builds moved off the main thread: the engine over an
    // index built from the chunks as stored.
    std::vector<Hit> storedAnswer(std::string_view query,
                                  const std::optional<std::string>& collection) {
        // Read from disk each time, so the expected answer owes nothing to what the vault holds in
        // memory.
        const LumoRAGIndex files = store().rag().loadRAGIndex();
        const LumoRAGSearchIndex index = LumoRAGSearchIndex::fromChunks(files.chunks);
        std::optional<std::set<std::string>> scope;
        // No scope means every collection; otherwise the search is limited to the one named.
        if (collection) scope = std::set<std::string>{*collection};
        return hitsOf(OfflineRAGEngine().search(query, index, scope, 4));
    }

    // Waiting this way keeps the event loop running, which work finished on another thread needs
    // to be delivered to this one.
    static void waitForBuilds(const LumoStudioVault& vault) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return vault.chunksAreCurrent(); }, vexa_test::kGuiWaitMs))
            << "the vault's chunks were never built";
    }

    // Every save asked for is done and every build after it too.
    static void settle(const LumoStudioVault& vault, const QSignalSpy& saved, int saves) {
        // `saves` is the total since the spy was made, not the number of new ones: a test that has
        // settled at 2 passes 3 next. The builds are waited for second because the end of a save
        // can itself lead to a new build.
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.count() >= saves; }, vexa_test::kGuiWaitMs))
            << "the saves never finished";
        waitForBuilds(vault);
    }

    const std::vector<std::pair<std::string, std::string>> garden_{
        {"roses.md", "Roses need pruning in early spring. Prune roses above an outward bud."},
        {"tomatoes.txt", "Tomatoes want sun and steady water. Pinch tomato side shoots weekly."},
        {"compost.md", "Compost turns kitchen scraps into soil. Turn the compost heap monthly."},
    };
    const std::vector<std::pair<std::string, std::string>> harbour_{
        {"tides.md", "Ships leave the harbour at high tide. Pilots guide large ships in."},
        {"knots.txt", "A bowline knot makes a fixed loop. Sailors tie knots on the harbour wall."},
    };
    // Belongs to the fixture and so outlives the studios, which are locals of the tests: the hook
    // stays valid for as long as a building thread may call it.
    lumo_studio_test::BuildGate gate_;
};

// Takes one vault through adding, adding, replacing and deleting, and after each step compares its
// collections, chunks, answers and per-document lists with the files. No expected hits are written
// out, so the texts can change without touching the checks.
TEST_F(LumoStudioVaultBuildTest, AnswersAfterEachChangeAreThoseOfTheChunksAsStored) {
    const auto studio = makeStudioWithGate();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult garden = indexed("Garden", garden_);
    const LumoRAGIndexResult harbour = indexed("Harbour", harbour_);
    // Rewrites Garden's source folder: new text for the roses, the compost as before, the tomatoes
    // gone. The first result is unaffected, as it already holds its chunks. Passing the old
    // collection makes the merge a replacement instead of a second Garden.
    const LumoRAGIndexResult regrown =
        indexed("Garden", {{"roses.md", "Roses climb a trellis. Tie roses loosely."}, garden_[2]},
                garden.collection);

    struct Change {
        std::string name;
        std::function<void()> make;
    };
    // The changes are only described here and run in this order by the loop. The order matters:
    // the third replaces what the first added, and the last needs the second.
    const Change changes[] = {
        {"garden indexed",
         [&] { lumo_vault_test::mergeIndexResult(vault, garden.collection, garden.chunks); }},
        {"harbour indexed",
         [&] { lumo_vault_test::mergeIndexResult(vault, harbour.collection, harbour.chunks); }},
        {"garden indexed again",
         [&] { lumo_vault_test::mergeIndexResult(vault, regrown.collection, regrown.chunks); }},
        {"harbour deleted", [&] { vault.deleteRAGCollection(harbour.collection.id); }},
    };
    // Besides plain words these cover several terms at once, surrounding spaces with a capital, a
    // word found in no file and a very common one. An empty answer is compared like any other.
    const std::string queries[] = {
        "roses",  "prune roses", "harbour ships", "knots", "compost soil turn", "  Tomatoes  ",
        "zzzzzz", "the"};
    const std::optional<std::string> scopes[] = {std::nullopt, garden.collection.id};
    int saves = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // Each change brings one save, so the rounds wait for totals of 1, 2, 3 and 4.
        settle(vault, saved, ++saves);
        const LumoRAGIndex files = store().rag().loadRAGIndex();
        EXPECT_EQ(vault.ragCollections(), files.collections);
        EXPECT_EQ(lumo_vault_test::ragChunkRecords(vault), files.chunks);
        EXPECT_EQ(vault.chunkCount(), static_cast<int>(files.chunks.size()));
        for (const std::optional<std::string>& scope : scopes) {
            // The selection stays on the vault until it is replaced, and it has to be set before
            // the search. Each round starts with no selection, which clears the one left by the
            // round before.
            vault.setSelectedCollectionID(scope);
            for (const std::string& query : queries) {
                SCOPED_TRACE(query + (scope ? " in garden" : " everywhere"));
                EXPECT_EQ(playground(vault, query), storedAnswer(query, scope));
            }
        }
        // Each document's chunks, in stored order.
        for (const LumoRAGCollection& collection : files.collections) {
            for (const LumoRAGDocument& document : collection.documents) {
                std::vector<LumoRAGChunk> stored;
                // Picked from the full list in its own order, so the comparison also fails if the
                // vault returns the right chunks in the wrong order.
                for (const LumoRAGChunk& chunk : files.chunks) {
                    if (chunk.documentID == document.id) stored.push_back(chunk);
                }
                EXPECT_EQ(lumo_vault_test::documentChunkRecords(vault, document.id), stored)
                    << document.fileName;
                EXPECT_EQ(vault.chunksForDocument(QString::fromStdString(document.id)).size(),
                          static_cast<qsizetype>(stored.size()));
            }
        }
    }
    EXPECT_TRUE(lumo_vault_test::documentChunkRecords(vault, "no-such-document").empty());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errorLines().empty()) << errorLines().front();
}

TEST_F(LumoStudioVaultBuildTest, ASearchDuringABuildGetsTheAnswersOfTheFinishedState) {
    const auto studio = makeStudioWithGate();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult garden = indexed("Garden", garden_);
    lumo_vault_test::mergeIndexResult(vault, garden.collection, garden.chunks);
    settle(vault, saved, 1);
    // A copy of the finished state, which the vault must go on showing while the next build is
    // held.
    const std::vector<LumoRAGChunk> before = lumo_vault_test::ragChunkRecords(vault);
    vault.setSelectedCollectionID(std::nullopt);
    // One word from each collection. With only Garden stored the hits come from the roses; once
    // Harbour is in, the same query has to find more. An empty list here would make the later
    // comparison with it worthless, hence the ASSERT.
    const std::vector<Hit> oldHits = playground(vault, "roses harbour");
    ASSERT_FALSE(oldHits.empty());

    gate_.close();
    // Reopens the gate on every way out, including a failed ASSERT. It is declared after the
    // studio and so runs before the studio is destroyed, which keeps the teardown from meeting a
    // build still held at the gate.
    const auto reopen = qScopeGuard([&] { gate_.open(); });
    const LumoRAGIndexResult harbour = indexed("Harbour", harbour_);
    lumo_vault_test::mergeIndexResult(vault, harbour.collection, harbour.chunks);
    // The collections show it at once; the chunks and what is searched stay whole as they were.
    EXPECT_EQ(namesOf(vault.ragCollections()), (std::vector<std::string>{"Harbour", "Garden"}));
    EXPECT_FALSE(vault.chunksAreCurrent());
    EXPECT_EQ(lumo_vault_test::ragChunkRecords(vault), before);
    // The index has to stay in step with the chunks: one that was ahead of them could return hits
    // whose chunks are not there yet.
    EXPECT_EQ(vault.sharedSearchIndex()->size(), before.size());

    // playground() cannot be used here, since it waits for a signal that does not come while the
    // gate is closed.
    QSignalSpy published(&vault, &LumoStudioVault::playgroundResultsChanged);
    vault.setPlaygroundQuery("roses harbour");
    vault.runRAGPlaygroundSearch();
    // Gives anything already queued the chance to be delivered, so a hasty answer would show up in
    // the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(hitsOf(vault.playgroundResults()), oldHits);

    gate_.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() > 0; }, vexa_test::kGuiWaitMs));
    // The search is answered once, from the finished state, with no interim answer before it.
    EXPECT_EQ(published.count(), 1);
    settle(vault, saved, 2);
    const std::vector<Hit> newHits = hitsOf(vault.playgroundResults());
    EXPECT_EQ(newHits, storedAnswer("roses harbour", std::nullopt));
    // Guards against both sides agreeing on stale data: a harbour document can only be found after
    // the new build.
    EXPECT_TRUE(std::any_of(newHits.begin(), newHits.end(),
                            [](const Hit& hit) { return hit.title == "tides.md"; }));
}

TEST_F(LumoStudioVaultBuildTest, ADeleteDuringABuildStaysDeleted) {
    struct Case {
        std::string name;
        // Starts the build that the deletion meets; the collection is stored and shown.
        std::function<void(LumoStudioVault&, const LumoRAGIndexResult&)> build;
    };
    const Case cases[] = {
        {"its own merge",
         [](LumoStudioVault& vault, const LumoRAGIndexResult& harbour) {
             lumo_vault_test::mergeIndexResult(vault, harbour.collection, harbour.chunks);
         }},
        {"a reload of the files",
         [](LumoStudioVault& vault, const LumoRAGIndexResult&) { vault.reloadRAGFromDisk(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data folder. The studio of the previous case is already
        // gone, as it is local to the loop's body.
        std::filesystem::remove_all(dataFolder());
        saveSettings();
        const auto studio = makeStudioWithGate();
        LumoStudioVault& vault = *studio->vault();
        QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
        const LumoRAGIndexResult garden = indexed("Garden", garden_);
        const LumoRAGIndexResult harbour = indexed("Harbour", harbour_);
        lumo_vault_test::mergeIndexResult(vault, garden.collection, garden.chunks);
        lumo_vault_test::mergeIndexResult(vault, harbour.collection, harbour.chunks);
        settle(vault, saved, 2);
        const std::string chat = studio->conversations()->selectedConversationID().value();
        // The chat refers to the collection too, and the deletion has to clear that reference, as
        // checked at the end.
        studio->conversations()->update(chat, [&](LumoConversation& conversation) {
            conversation.activeCollectionIDs = {harbour.collection.id};
        });

        // The command-line client holds the data folder meanwhile: the deletion's save waits,
        // so whatever the build reads from the files still holds the collection.
        std::optional<LumoDataFolderLock> client(std::in_place, dataFolder());
        gate_.close();
        {
            // The inner block ends after the deletion, so the gate opens only then: the held build
            // goes on with a state that still includes Harbour, while the lock is still taken.
            const auto reopen = qScopeGuard([&] { gate_.open(); });
            c.build(vault, harbour);
            // Makes sure the deletion really meets an unfinished build; otherwise the case would
            // test a plain deletion.
            EXPECT_FALSE(vault.chunksAreCurrent());
            vault.deleteRAGCollection(harbour.collection.id);
            EXPECT_EQ(namesOf(vault.ragCollections()), std::vector<std::string>{"Garden"});
        }
        // Not even for a moment does it come back.
        bool cameBack = false;
        // The final state would not reveal a collection that came back and went again, so each
        // change signal is checked and one bad moment is remembered. After the deletion exactly
        // one collection may be listed.
        const QMetaObject::Connection watch = QObject::connect(
            &vault, &LumoStudioVault::collectionsChanged, &vault,
            [&] { cameBack = cameBack || namesOf(vault.ragCollections()).size() != 1; });
        // The connected lambda refers to cameBack, while the vault lives longer than it. Declared
        // after the variable, this guard disconnects before the variable goes.
        const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
        // The deletion's state is made once its save is home, after the client's.
        client.reset();
        // Two saves were counted while setting up, so this waits for at least one more.
        settle(vault, saved, 3);
        // Whatever comes in later, the collection stays gone.
        QTest::qWait(200);
        EXPECT_EQ(namesOf(vault.ragCollections()), std::vector<std::string>{"Garden"});
        EXPECT_FALSE(cameBack);
        const std::vector<LumoRAGChunk> records = lumo_vault_test::ragChunkRecords(vault);
        // Checked by id and then by count: no chunk of Harbour is left, and none of Garden's was
        // lost with it.
        EXPECT_TRUE(std::none_of(records.begin(), records.end(), [&](const LumoRAGChunk& chunk) {
            return chunk.collectionID == harbour.collection.id;
        }));
        EXPECT_EQ(records.size(), garden.chunks.size());
        vault.setSelectedCollectionID(std::nullopt);
        // These words occur only in Harbour's files, so any hit would be a leftover. The check
        // after it asks the index itself, apart from what the playground has published.
        EXPECT_TRUE(playground(vault, "harbour ships knots").empty());
        EXPECT_TRUE(OfflineRAGEngine()
                        .search("harbour ships knots", *vault.sharedSearchIndex(), std::nullopt, 4)
                        .empty());
        EXPECT_EQ(namesOf(store().rag().loadRAGCollections()), std::vector<std::string>{"Garden"});
        EXPECT_TRUE(studio->conversations()->find(chat)->activeCollectionIDs.empty());
    }
}

TEST_F(LumoStudioVaultBuildTest, AnOlderBuildNeverReplacesANewerState) {
    const auto studio = makeStudioWithGate();
    LumoStudioVault& vault = *studio->vault();
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    const LumoRAGIndexResult garden = indexed("Garden", garden_);
    const LumoRAGIndexResult harbour = indexed("Harbour", harbour_);
    // The chunk counts shown, in the order they were shown.
    std::vector<int> shown;
    // Connected before the first merge, so the list holds the count at each change signal from the
    // start.
    QObject::connect(&vault, &LumoStudioVault::collectionsChanged, &vault,
                     [&] { shown.push_back(vault.chunkCount()); });

    gate_.close();
    const auto reopen = qScopeGuard([&] { gate_.open(); });
    // Both merges are made while the gate is closed, so the build for Garden alone is already out
    // of date when it may go on. Until then no chunks are shown, hence the count of 0.
    lumo_vault_test::mergeIndexResult(vault, garden.collection, garden.chunks);
    lumo_vault_test::mergeIndexResult(vault, harbour.collection, harbour.chunks);
    EXPECT_EQ(vault.chunkCount(), 0);
    gate_.open();
    const int both = static_cast<int>(garden.chunks.size() + harbour.chunks.size());
    waitForBuilds(vault);
    EXPECT_EQ(vault.sharedSearchIndex()->size(), static_cast<std::size_t>(both));
    EXPECT_EQ(vault.chunkCount(), both);
    settle(vault, saved, 2);
    // Leaves time for a late result of the older build to arrive and do its damage before the
    // final checks.
    QTest::qWait(200);
    EXPECT_EQ(vault.chunkCount(), both);
    // A matching count could hide the wrong chunks, so the contents and their order are compared
    // with the files as well.
    EXPECT_EQ(lumo_vault_test::ragChunkRecords(vault), store().rag().loadRAGIndex().chunks);
    ASSERT_FALSE(shown.empty());
    // The older state has fewer chunks than the newer, so a step back shows as a falling count.
    // With 3 and 2 chunks, for instance, 0, 0, 5 would pass and 5, 3 would fail; repeats are
    // allowed.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), both);
    EXPECT_TRUE(errorLines().empty()) << errorLines().front();
}

}  // namespace
