// Retrieval collections in the studio on real files: an indexing run's name, report, progress,
// merge and attach; a deletion during a re-index; requests during a run; the playground; an
// index URL over a damaged retrieval file.
#include <QSignalSpy>
#include <QUrlQuery>
#include <map>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "Support/VexaFileDamageCases.hpp"
#include "VexaLumoApp/ViewModels/LumoVaultRules.hpp"

namespace {

using namespace lumo_studio_test;

// These rules are plain functions over paths and records, so the test needs no studio, event loop
// or data folder.
TEST(LumoVaultRules, CollectionNamesAndReports) {
    struct Case {
        std::vector<std::filesystem::path> items;
        std::string want;
    };
    // The name comes from the last part of the first item's path, and the other items are only
    // counted: three items give "docs +2", as 3 - 1 = 2. The second case matters because
    // std::filesystem::path::filename() is empty for a path that ends in a slash.
    const Case cases[] = {
        {{"/home/u/docs"}, "docs"},
        {{"/home/u/docs/"}, "docs"},
        {{"/home/u/docs", "/tmp/a.txt", "/tmp/b.pdf"}, "docs +2"},
        {{"/tmp/a.txt", "/tmp/b.txt"}, "a.txt +1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo_vault::collectionName(c.items, std::nullopt), c.want);
    // A collection that exists already keeps its name whatever is picked; by the cases above, the
    // two paths alone would give "x +1".
    LumoRAGCollection existing;
    existing.name = "Kept";
    EXPECT_EQ(lumo_vault::collectionName({"/x", "/y"}, existing), "Kept");

    LumoRAGIndexResult result;
    result.collection.name = "docs";
    result.indexedFileCount = 2;
    result.skippedUnchangedCount = 5;
    // The report takes its chunk number from the size of this vector, so 40 empty chunks are
    // enough.
    result.chunks.resize(40);
    EXPECT_EQ(lumo_vault::indexReport(result, VexaLanguage::en),
              "Indexed 'docs': 2 updated, 5 unchanged, 40 chunks");
    EXPECT_EQ(lumo_vault::indexReport(result, VexaLanguage::tr),
              "'docs' indekslendi: 2 güncel, 5 değişmedi, 40 parça");
}

// Gives each test six notes in docs_ and two loose files beside it, so a run over docs_ alone
// takes 6 files, and one over docs_, a.md and b.txt takes 8. No studio is made here: each test
// makes its own, and can first add sources.
class LumoStudioVaultFlowTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        saveSettings();
        docs_ = files_.path() / "docs";
        // Each note is one short paragraph and ends up as one chunk, which is why a run over docs_
        // is expected to report 6 files and 6 chunks.
        for (int i = 0; i < 6; ++i) {
            vexa_test::writeFile(docs_ / ("note" + std::to_string(i) + ".txt"),
                                 "Paragraph about orchids number " + std::to_string(i) + ".");
        }
        vexa_test::writeFile(files_.path() / "a.md", "# Alpha\nAzure lagoons.");
        vexa_test::writeFile(files_.path() / "b.txt", "Basalt columns.");
    }

    // Waits only for the run flag to fall. The chunks shown may lag behind it, so a test that
    // reads them waits for chunksAreCurrent() as well.
    static void waitForRun(LumoStudioViewModel& studio) {
        VEXA_TRY_VERIFY(!studio.vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    }

    vexa_test::TemporaryDirectory files_;
    std::filesystem::path docs_;
};

TEST_F(LumoStudioVaultFlowTest, AFolderAndTwoFilesBecomeOneAttachedCollection) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    std::vector<LumoRAGIndexProgress> progress;
    // The values are copied as they are told, because the vault holds no progress once the run is
    // over. The check keeps a signal that comes without progress from reading an empty optional.
    QObject::connect(&vault, &LumoStudioVault::indexingChanged, [&] {
        if (vault.ragIndexProgress()) progress.push_back(*vault.ragIndexProgress());
    });
    vault.indexFolderOrFiles({docs_, files_.path() / "a.md", files_.path() / "b.txt"});
    // The event loop has not run since the call, so the run flag and the first progress have to be
    // set inside indexFolderOrFiles() itself.
    ASSERT_TRUE(vault.isIndexingRAG());
    ASSERT_FALSE(progress.empty());
    // Progress starts from the picked items, not the files in them: docs_, a.md and b.txt make 3,
    // while the report further down counts 6 + 2 = 8 files.
    EXPECT_EQ(progress.front().totalFiles, 3);
    EXPECT_EQ(progress.front().currentFileName, "docs");
    // A second request while the run is active has no effect at all.
    vault.indexFolderOrFiles({files_.path() / "b.txt"});
    waitForRun(*studio);
    // Leaves time for a second run to show itself, had the request been queued instead of dropped:
    // it would add a collection, and the size check below would find 2.
    QTest::qWait(100);

    EXPECT_FALSE(vault.ragIndexProgress());
    // The expected report is built from chunkCount(), so the chunks have to be current before it
    // is read.
    VEXA_TRY_VERIFY(vault.chunksAreCurrent(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(vault.ragCollections().size(), 1u);
    // A copy: the list may be replaced while the event loop runs.
    const LumoRAGCollection collection = vault.ragCollections().front();
    EXPECT_EQ(collection.name, "docs +2");
    EXPECT_EQ(vault.selectedCollectionID(), collection.id);
    const std::string report = "Indexed 'docs +2': 8 updated, 0 unchanged, " +
                               std::to_string(vault.chunkCount()) + " chunks";
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), report);
    EXPECT_FALSE(studio->toastIsError());
    EXPECT_TRUE(logged("rag: " + report));
    EXPECT_EQ(studio->conversations()->selectedConversation()->activeCollectionIDs,
              std::vector<std::string>{collection.id});
    QSignalSpy saved(&vault, &LumoStudioVault::indexSaved);
    VEXA_TRY_VERIFY(store().rag().loadRAGCollections().size() == 1, vexa_test::kGuiWaitMs);

    // A re-index keeps the collection, and attaches it only once.
    vault.reindexCollection(QString::fromStdString(collection.id));
    waitForRun(*studio);
    EXPECT_EQ(vault.ragCollections().size(), 1u);
    EXPECT_EQ(studio->conversations()->selectedConversation()->activeCollectionIDs.size(), 1u);
    // No file changed since the first run, so all 8 count as unchanged. indexOf() gives -1 when
    // the text is not found.
    EXPECT_NE(studio->toastMessageValue().toString().indexOf("0 updated, 8 unchanged"), -1);

    // Switched off and not selected, a re-index switches it on again and selects it.
    const std::string& id = collection.id;
    // The toggle switches off only because the re-index left the collection attached; the
    // assertion after it makes sure of that starting point.
    studio->conversations()->toggleRAGCollectionForCurrentChat(QString::fromStdString(id));
    ASSERT_TRUE(studio->conversations()->selectedConversation()->activeCollectionIDs.empty());
    vault.setSelectedCollectionID(std::nullopt);
    vault.reindexCollection(QString::fromStdString(id));
    waitForRun(*studio);
    EXPECT_EQ(studio->conversations()->selectedConversation()->activeCollectionIDs,
              std::vector<std::string>{id});
    EXPECT_EQ(vault.selectedCollectionID(), id);
}

// A file left out of the run is told in the log after the run's report; the toast keeps its
// words.
TEST_F(LumoStudioVaultFlowTest, FilesLeftOutAreLoggedAfterTheReportAndTheToastStaysAsItIs) {
    // The byte E9 standing alone before the dot is not valid UTF-8, so the run cannot take this
    // name. The test needs a file system that accepts such bytes in names, as the usual Linux ones
    // do.
    vexa_test::writeFile(docs_ / "caf\xe9.md", "Latin words.");
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    vault.indexFolderOrFiles({docs_});
    waitForRun(*studio);

    // docs_ now holds 7 files, but the report counts the 6 that were taken and says nothing of the
    // seventh.
    const std::string report = "Indexed 'docs': 6 updated, 0 unchanged, 6 chunks";
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), report);
    // The folder goes through the engine's own path function, so both sides spell it alike. The
    // doubled backslash makes the expected line hold the four characters of the escape, not the
    // raw byte. The count stands there twice, once in all and once for its reason.
    const std::string leftOut = "rag: Left out of 'docs': 1 (name not valid UTF-8: 1): " +
                                OfflineRAGEngine::standardizedPath(docs_).native() +
                                "/caf\\xe9.md (name not valid UTF-8)";
    const std::vector<std::string> lines = logLines();
    const auto reported = std::find(lines.begin(), lines.end(), "rag: " + report);
    ASSERT_NE(reported, lines.end());
    // Newest first: the left-out line comes right after the report.
    ASSERT_NE(reported, lines.begin());
    EXPECT_EQ(*(reported - 1), leftOut);
}

// The run comes home with a result for a collection that no longer exists. Merged like a new one,
// it would bring the collection back, so the list, chunks, selection, chat and files are each
// checked.
TEST_F(LumoStudioVaultFlowTest, ACollectionDeletedDuringItsReindexStaysDeleted) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    vault.indexFolderOrFiles({docs_});
    waitForRun(*studio);
    // A copy of the id, since the collection it is read from is removed below.
    const std::string id = vault.ragCollections().front().id;

    vault.reindexCollection(QString::fromStdString(id));
    // Without a run still under way here, the deletion would not overlap it and the test would
    // prove nothing.
    ASSERT_TRUE(vault.isIndexingRAG());
    vault.deleteRAGCollection(id);
    // Read at once, before the event loop can bring the end of the run and change the toast.
    EXPECT_EQ(studio->toastMessageValue().toString(), "Removed RAG collection");
    waitForRun(*studio);
    QTest::qWait(100);
    VEXA_TRY_VERIFY(vault.chunksAreCurrent(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(vault.ragCollections().empty());
    // Looked at apart from the list, which would not show chunks left behind without their
    // collection.
    EXPECT_TRUE(lumo_vault_test::ragChunkRecords(vault).empty());
    EXPECT_EQ(vault.selectedCollectionID(), std::nullopt);
    EXPECT_TRUE(studio->conversations()->selectedConversation()->activeCollectionIDs.empty());
    EXPECT_FALSE(vault.ragIndexProgress());
    VEXA_TRY_VERIFY(store().rag().loadRAGCollections().empty(), vexa_test::kGuiWaitMs);
}

// The chat is settled when the picker is asked for, not when the files come back, so a chat made
// and selected in between stays without the collection.
TEST_F(LumoStudioVaultFlowTest, AttachGroundsTheChatWhereAttachWasPressed) {
    const auto studio = makeStudio();
    LumoStudioConversations& conversations = *studio->conversations();
    const std::string first = conversations.all().front().id;
    QSignalSpy picker(studio->vault(), &LumoStudioVault::pickerRequested);
    studio->vault()->openFilePickerToAttachInChat();
    ASSERT_EQ(picker.count(), 1);
    // No picker opens in the test: it takes the signal and later calls indexPickedItems() itself,
    // with the same true that argument 0 carries.
    EXPECT_TRUE(picker.front().at(0).toBool());
    EXPECT_EQ(picker.front().at(2).toString(), "Attach & Index");

    const std::string second = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    ASSERT_EQ(conversations.selectedConversationID(), second);
    studio->vault()->indexPickedItems({QUrl::fromLocalFile(QString::fromStdString(docs_.string()))},
                                      true);
    waitForRun(*studio);
    const std::string collection = studio->vault()->ragCollections().front().id;
    EXPECT_EQ(conversations.find(first)->activeCollectionIDs, std::vector<std::string>{collection});
    EXPECT_TRUE(conversations.find(second)->activeCollectionIDs.empty());
}

TEST_F(LumoStudioVaultFlowTest, PlaygroundSearchesTheSelectionAndReloadKeepsIt) {
    const auto studio = makeStudio();
    LumoStudioVault& vault = *studio->vault();
    // Two runs instead of one over both files, so that there are two collections and the selection
    // makes a difference.
    vault.indexFolderOrFiles({files_.path() / "a.md"});
    waitForRun(*studio);
    vault.indexFolderOrFiles({files_.path() / "b.txt"});
    waitForRun(*studio);
    // Searches run off the main thread; their hits come in through the event loop.
    const auto search = [&] {
        // The spy stands before the search starts, so its signal cannot be missed. A search has to
        // publish even for a blank query, or this wait fails.
        QSignalSpy published(&vault, &LumoStudioVault::playgroundResultsChanged);
        vault.runRAGPlaygroundSearch();
        VEXA_TRY_COMPARE(published.count(), 1, vexa_test::kGuiWaitMs);
    };
    vault.setPlaygroundQuery("lagoons");
    search();
    // The selection is the newest collection, which has no lagoons.
    EXPECT_TRUE(vault.playgroundResults().empty());
    // With no collection selected the search covers them all, and a.md gives the one hit.
    vault.setSelectedCollectionID(std::nullopt);
    search();
    ASSERT_EQ(vault.playgroundResults().size(), 1u);
    // Both files became a document of one chunk each, so whichever chunk comes first, its document
    // has exactly 1.
    EXPECT_EQ(lumo_vault_test::documentChunkRecords(
                  vault, lumo_vault_test::ragChunkRecords(vault).front().documentID)
                  .size(),
              1u);
    EXPECT_TRUE(lumo_vault_test::documentChunkRecords(vault, "no-such-document").empty());
    // A query of white space counts as empty, and the hit of the search before must go, not stay.
    vault.setPlaygroundQuery(" \n ");
    search();
    EXPECT_TRUE(vault.playgroundResults().empty());

    VEXA_TRY_VERIFY(store().rag().loadRAGCollections().size() == 2, vexa_test::kGuiWaitMs);
    vault.reloadRAGFromDisk();
    VEXA_TRY_VERIFY(vault.chunksAreCurrent(), vexa_test::kGuiWaitMs);
    // The selection was cleared above, so the reload selects the first collection of the list.
    EXPECT_EQ(vault.selectedCollectionID(), vault.ragCollections().front().id);
}

TEST_F(LumoStudioVaultFlowTest, AnIndexURLOverADamagedRetrievalFileSavesNothingAndSaysSo) {
    const auto reportsARun = [](const std::string& line) {
        return line.starts_with("rag: Indexed '");
    };
    {
        // This studio ends with the block, before the files are read below, so it cannot write to
        // them while the cases run.
        const auto studio = makeStudio();
        studio->vault()->indexFolderOrFiles({docs_});
        waitForRun(*studio);
        studio->vault()->indexFolderOrFiles({files_.path() / "a.md"});
        waitForRun(*studio);
        VEXA_TRY_VERIFY(store().rag().loadRAGCollections().size() == 2, 10000);
    }
    // The sound bytes of both files, from which each case starts and which the last part puts
    // back.
    std::map<std::string, std::string> saved;
    for (const char* name : {"rag-collections.json", "rag-chunks.json"}) {
        saved[name] = vexa_test::readFile(dataFile(name));
    }
    QUrl url("vexalumo://index");
    QUrlQuery query;
    query.addQueryItem("path", QString::fromStdString((files_.path() / "b.txt").native()));
    url.setQuery(query);
    // A studio made with the files as they are now, the link's run confirmed in it and saved (or
    // failed to be); whether the save went through. The log holds what this studio told.
    const auto runTheLink = [&](std::unique_ptr<LumoStudioViewModel>& studio) {
        logger_.clear();
        studio = makeStudio();
        QSignalSpy savedSpy(studio->vault(), &LumoStudioVault::indexSaved);
        studio->openURLs({url});
        // The prompt is confirmed straight away, so openURLs() has to put it up before it returns.
        studio->indexLinkPrompt()->confirm();
        // An ASSERT returns without a value and cannot be used in a lambda that returns bool.
        // After a timeout the spy may be empty, so the return below checks that before it calls
        // front().
        EXPECT_TRUE(QTest::qWaitFor([&] { return savedSpy.count() == 1; }, 15000));
        return !savedSpy.isEmpty() && savedSpy.front().front().toBool();
    };

    for (const auto& [damagedName, intact] : saved) {
        for (const auto& damage : vexa_test::kFileDamages) {
            SCOPED_TRACE(damagedName + " " + damage.name);
            // Both files are written anew in each round, one of them damaged, which also undoes
            // the damage of the round before.
            std::map<std::string, std::string> files = saved;
            files[damagedName] = damage.damage(intact);
            for (const auto& [name, bytes] : files) vexa_test::writeFile(dataFile(name), bytes);

            std::unique_ptr<LumoStudioViewModel> studio;
            EXPECT_FALSE(runTheLink(studio));
            // The run's report gives way to the failure, which names the damaged file.
            EXPECT_TRUE(studio->toastIsError());
            const std::string toast = studio->toastMessageValue().toString().toStdString();
            EXPECT_TRUE(toast.starts_with("Failed to save RAG index: Cannot ")) << toast;
            EXPECT_NE(toast.find(dataFile(damagedName).native()), std::string::npos) << toast;
            EXPECT_NE(toast.find("Nothing was saved"), std::string::npos) << toast;
            // Compared byte for byte, the sound file as well as the damaged one: a refused save
            // may touch neither.
            for (const auto& [name, bytes] : files) {
                EXPECT_EQ(vexa_test::readFile(dataFile(name)), bytes) << name;
            }
            // The log tells the failure alone: no report of a run that was not kept.
            const std::vector<std::string> lines = logLines();
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), reportsARun));
            ASSERT_FALSE(errorLines().empty());
            EXPECT_TRUE(errorLines().front().starts_with("rag: Failed to save RAG index: Cannot "))
                << errorLines().front();
        }
    }

    // Repaired, the run is saved and then reported, once.
    for (const auto& [name, bytes] : saved) vexa_test::writeFile(dataFile(name), bytes);
    std::unique_ptr<LumoStudioViewModel> studio;
    EXPECT_TRUE(runTheLink(studio));
    const std::vector<std::string> lines = logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), reportsARun), 1);
    // The newest line is first, so the report is the last thing this studio logged. The one short
    // line of b.txt makes 1 file and 1 chunk.
    EXPECT_EQ(lines.front(), "rag: Indexed 'b.txt': 1 updated, 0 unchanged, 1 chunks");
}

}  // namespace
