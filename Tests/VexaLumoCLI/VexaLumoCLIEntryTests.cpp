#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LumoRAGStoreTestAccess.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaLumoCLITestSupport.hpp"

namespace {

using cli_test::CLISandbox;

const std::string kUsage =
    "VexaLumo CLI (vexalumo) — Headless Local AI & Offline RAG CLI\n"
    "\n"
    "USAGE:\n"
    "  vexalumo status [--json]\n"
    "  vexalumo index <path> [--name <collection>] [--json]\n"
    "  vexalumo rag-search <query> [--limit <N>] [--json]\n"
    "  vexalumo ask <prompt> [--model <id>] [--json]\n"
    "  vexalumo --version\n";

std::string jsonError(const std::string& message) {
    return R"({"error":")" + message + R"(","ok":false,"summary":")" + message + "\"}\n";
}

TEST(VexaLumoCLIEntry, HelpVersionUsageErrorsAndUnknownWordsPrintExactTextsAndStatuses) {
    const std::string version = "vexalumo " + VexaAppVersion::current().detailedDisplay() +
                                " (Trelvin Local AI & RAG CLI)\n";
    const std::string indexUsage =
        "Usage: vexalumo index <folder-or-file-path> [--name <collection>] [--json]";
    const std::string searchUsage = "Usage: vexalumo rag-search <query> [--limit <N>] [--json]";
    const std::string askUsage = "Usage: vexalumo ask <prompt> [--model <id>] [--json]";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stdout;
        std::string stderr;
    };
    const Case cases[] = {
        {{}, 0, kUsage, ""},
        {{"help"}, 0, kUsage, ""},
        {{"-H"}, 0, kUsage, ""},
        {{"--HELP", "whatever"}, 0, kUsage, ""},
        {{"help", "--json"}, 0, kUsage, ""},
        {{"-v"}, 0, version, ""},
        {{"VERSION", "--json"}, 0, version, ""},
        {{"--JSON"}, 2, "", "Error: Unknown command '--json'. Run `vexalumo --help`.\n"},
        {{"--json"}, 2, jsonError("Unknown command '--json'. Run `vexalumo --help`."), ""},
        {{"Frob", "--json"}, 2, jsonError("Unknown command 'frob'. Run `vexalumo --help`."), ""},
        {{"ÇALIŞ"}, 2, "", "Error: Unknown command 'çaliş'. Run `vexalumo --help`.\n"},
        {{"index"}, 2, "", "Error: " + indexUsage + "\n"},
        {{"index", ""}, 2, "", "Error: " + indexUsage + "\n"},
        {{"INDEX", "--name", "-x", "--json"}, 2, jsonError(indexUsage), ""},
        {{"search"}, 2, "", "Error: " + searchUsage + "\n"},
        {{"rag-search", "--limit", "5", "--json"}, 2, jsonError(searchUsage), ""},
        {{"ask", "--model", "llama3"}, 2, "", "Error: " + askUsage + "\n"},
        {{"ask", ""}, 2, "", "Error: " + askUsage + "\n"},
    };
    const CLISandbox sandbox;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto run = sandbox.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.stdout, c.stdout);
        EXPECT_EQ(run.stderr, c.stderr);
    }
    // None of these touched the data folder.
    EXPECT_FALSE(std::filesystem::exists(sandbox.dataFolder()));
}

TEST(VexaLumoCLIStatus, OnAnEmptyDataFolderReportsTheDefaultsWithSortedKeysAndEscapedSlashes) {
    const CLISandbox sandbox;
    const auto run = sandbox.run({"status", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdout,
              R"({"chunkCount":0,"collectionCount":0,"endpoint":"http:\/\/127.0.0.1:11434",)"
              R"("model":"qwen3:8b","ok":true,"provider":"ollama",)"
              R"("summary":"VexaLumo: ollama\/qwen3:8b · 0 RAG collection(s), 0 chunk(s)."})"
              "\n");
    EXPECT_EQ(run.stderr, "");
    EXPECT_FALSE(std::filesystem::exists(sandbox.dataFolder())) << "status only reads";
}

TEST(VexaLumoCLIStatus, ReadsTheStoredProviderModelEndpointAndCounts) {
    const CLISandbox sandbox;
    LumoSettings settings;
    settings.selectedProvider = LumoProviderKind::lmStudio;
    settings.selectedModel = "qwen/qwen3-8b";
    settings.setEndpoint(" http://127.0.0.1:4321/v1/ ", LumoProviderKind::lmStudio);
    auto store = sandbox.store();
    store.settings().saveSettings(settings);
    // The chunks belong to a listed document: status counts only chunks a search can return.
    LumoRAGDocument document;
    document.id = "44444444-4444-4444-8444-444444444444";
    document.chunkCount = 3;
    LumoRAGCollection first{"11111111-1111-4111-8111-111111111111", "a", {}, {document}, {}, {}};
    LumoRAGCollection second{"22222222-2222-4222-8222-222222222222", "b", {}, {}, {}, {}};
    LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {first, second});
    std::vector<LumoRAGChunk> chunks(3);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        chunks[i].id = "3333333" + std::to_string(i) + "-3333-4333-8333-333333333333";
        chunks[i].collectionID = first.id;
        chunks[i].documentID = "44444444-4444-4444-8444-444444444444";
    }
    LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), chunks);

    const auto text = sandbox.run({"Status", "extra", "words"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.stdout, "VexaLumo: lmStudio/qwen/qwen3-8b · 2 RAG collection(s), 3 chunk(s).\n");
    EXPECT_EQ(text.stderr, "");

    const auto json = sandbox.run({"status", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(
        json.stdout,
        R"({"chunkCount":3,"collectionCount":2,"endpoint":"http:\/\/127.0.0.1:4321\/v1",)"
        R"("model":"qwen\/qwen3-8b","ok":true,"provider":"lmStudio",)"
        R"("summary":"VexaLumo: lmStudio\/qwen\/qwen3-8b · 2 RAG collection(s), 3 chunk(s)."})"
        "\n");
}

TEST(VexaLumoCLIStatus, UnreadableDataFilesReadAsDefaultsAndAreLeftAlone) {
    const CLISandbox sandbox;
    vexa_test::writeFile(sandbox.dataFolder() / "settings.json", "{not json");
    vexa_test::writeFile(sandbox.dataFolder() / "rag-chunks.json", "[1,2]");
    const auto run = sandbox.run({"status"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdout, "VexaLumo: ollama/qwen3:8b · 0 RAG collection(s), 0 chunk(s).\n");
    EXPECT_EQ(vexa_test::readFile(sandbox.dataFolder() / "settings.json"), "{not json");
}

}  // namespace
