// The app killed in the middle of its own index saves (an add, a re-index, a deletion) over a
// knowledge base the command-line client made: every file stays decodable, each listed document
// keeps all its chunks, and afterwards the app and the client read the same knowledge base.
#include <QTest>
#include <string>
#include <vector>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaLumoCLI/VexaLumoCLITestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"

namespace {

using IndexSaveStep = LumoRAGStoreObserver::IndexSaveStep;

// A folder of `files` files with distinct words, enough for many chunks each.
std::map<std::string, std::string> corpus(const std::string& folder, int files, int seed) {
    // The keys are paths below the work folder, such as "alpha/file0.md", and the values are the
    // texts to write there.
    std::map<std::string, std::string> texts;
    for (int f = 0; f < files; ++f) {
        std::string text;
        for (int line = 0; line < 120; ++line) {
            text += "note" + std::to_string(seed) + " line " + std::to_string(line) + " of file " +
                    std::to_string(f) + " word" +
                    std::to_string((seed * 7919 + f * 131 + line) % 997) +
                    " and the harbour tide turns\n";
        }
        texts[folder + "/file" + std::to_string(f) + ".md"] = text;
    }
    return texts;
}

// Runs the host: 0 when it ended at the step.
int killedAt(const cli_test::CLISandbox& sandbox, const std::string& action,
             const std::string& target, IndexSaveStep step) {
    VexaProcessOptions options;
    options.workingDirectory = sandbox.workFolder();
    options.environment = sandbox.environment();
    options.timeout = std::chrono::seconds(180);
    // The host is a process of its own, as ending it must not end the test. The step travels as
    // its enum number, so both programs have to be built with the same IndexSaveStep.
    return VexaProcessRunner::run(vexa_test::builtProgram("vault-kill-host"),
                                  {sandbox.dataFolder().string(), action, target,
                                   std::to_string(static_cast<int>(step))},
                                  options)
        .exitCode;
}

// Adds nothing to its base, from which it takes the bus, the logger and waitForData(); it only
// gives the test a suite name.
class LumoStudioVaultKillTest : public LumoStudioViewModelTest {};

TEST_F(LumoStudioVaultKillTest, KilledDuringItsSavesTheAppLeavesWhatBothProgramsRead) {
    struct Action {
        const char* name;
        std::string target;
    };
    // The client indexes alpha and beta beforehand, while gamma only lies on disk, so the add has
    // something new to bring in.
    const Action actions[] = {{"add", "gamma"}, {"reindex", "alpha"}, {"delete", "beta"}};
    const IndexSaveStep steps[] = {
        IndexSaveStep::chunksWritten, IndexSaveStep::pendingCollectionsWritten,
        IndexSaveStep::chunksReplaced, IndexSaveStep::collectionsReplaced, IndexSaveStep::finished};
    for (const Action& action : actions) {
        for (const IndexSaveStep step : steps) {
            SCOPED_TRACE(std::string(action.name) + " stopped at step " +
                         std::to_string(static_cast<int>(step)));
            // Each of the 3 x 5 = 15 rounds has its own sandbox, so what one kill leaves behind
            // cannot reach the next.
            const cli_test::CLISandbox sandbox;
            cli_test::writeCorpus(sandbox.workFolder(), corpus("alpha", 30, 1));
            cli_test::writeCorpus(sandbox.workFolder(), corpus("beta", 30, 2));
            cli_test::writeCorpus(sandbox.workFolder(), corpus("gamma", 10, 3));
            ASSERT_EQ(sandbox.run({"index", "alpha"}).exitCode, 0);
            ASSERT_EQ(sandbox.run({"index", "beta"}).exitCode, 0);
            // The re-index finds its files changed.
            cli_test::writeCorpus(sandbox.workFolder(), corpus("alpha", 30, 4));

            // The add is given the folder's full path, the other actions the bare name. Making a
            // std::string of "add" compares the text; two plain char pointers would be compared by
            // address. A result other than 0 means the host did not end at the step.
            ASSERT_EQ(killedAt(sandbox, action.name,
                               action.name == std::string("add")
                                   ? (sandbox.workFolder() / action.target).string()
                                   : action.target,
                               step),
                      0);

            // The files are read here before the client or a new studio opens them, and what they
            // hold is the measure for both.
            auto store = sandbox.store();
            const LumoRAGIndex index = store.rag().loadRAGIndex();
            ASSERT_TRUE(store.loadProblems().empty()) << store.loadProblems()[0].detail;
            std::map<std::string, std::int64_t> counts;
            for (const LumoRAGChunk& chunk : index.chunks) ++counts[chunk.documentID];
            for (const LumoRAGCollection& collection : index.collections) {
                for (const LumoRAGDocument& document : collection.documents) {
                    // A listed document without any chunks gets 0 from operator[], which fails
                    // against its chunkCount.
                    EXPECT_EQ(counts[document.id], document.chunkCount) << document.fileName;
                }
            }
            // The client's count and search, and the app started again, agree with the files.
            const auto status = sandbox.run({"status", "--json"});
            ASSERT_EQ(status.exitCode, 0) << status.stderr;
            EXPECT_EQ(Json::parse(status.stdout).at("chunkCount").get<std::size_t>(),
                      index.chunks.size());
            // The limit has to match the 5 given to the engine below, or the two hit counts could
            // not be compared.
            const auto search = sandbox.run({"search", "harbour tide", "--limit", "5", "--json"});
            ASSERT_EQ(search.exitCode, 0) << search.stderr;
            // Made directly, so that it opens the sandbox's data folder.
            const auto studio =
                std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
                    .dataFolder = sandbox.dataFolder(), .telemetryBus = bus_, .logger = &logger_});
            waitForData(*studio);
            LumoStudioVault& vault = *studio->vault();
            EXPECT_EQ(vault.ragCollections(), index.collections);
            EXPECT_EQ(vault.chunkCount(), static_cast<int>(index.chunks.size()));
            // Compares the whole records and their order, since an equal count could hide wrong
            // content.
            EXPECT_EQ(lumo_vault_test::ragChunkRecords(vault), index.chunks);
            const std::vector<LumoCitation> hits = OfflineRAGEngine().search(
                "harbour tide", *vault.sharedSearchIndex(), std::nullopt, 5);
            EXPECT_EQ(hits.size(), Json::parse(search.stdout).at("count").get<std::size_t>());
            // A fatal failure inside a called function ends only that function, so the loops have
            // to be left here.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
