/*
 * Checks that a store of settings, conversations, RAG data, tool servers and arena history keeps
 * its records in JSON files under one folder, and what it does when those files are absent,
 * damaged or cannot be encoded. Round trips save through one store object and load through another
 * on the same folder, so what is compared has passed through the disk. Damaged files are written
 * by hand, after which a load must give the fallback and, where checked, an entry in loadProblems.
 * The rest pin the Markdown export to exact text, and the naming, trimming and deletion of stored
 * secrets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoMarkdownExport.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_json::parseISO8601;

// The parse result is dereferenced without a check, so text has to be a valid ISO 8601 time; the
// callers pass literals.
vexa_json::SysSeconds at(const char* text) { return *parseISO8601(text); }

// Each call makes new ids, so a test that compares loaded records must keep the sample it saved
// and not ask for another.
LumoConversation sampleConversation() {
    LumoMessage question{.id = vexa_json::makeUUID(),
                         .role = LumoMessageRole::user,
                         .content = "What is in the notes?",
                         .createdAt = at("2026-12-17T10:00:00Z")};
    // The numbers sit near rounding edges for the export: relevance 0.875 prints as 88% while
    // 0.8749 prints as 87%, 38.25 tok/s prints as 38.2 and 412.4 ms as 412. The white space around
    // the reasoning is there to be trimmed.
    LumoMessage answer{.id = vexa_json::makeUUID(),
                       .role = LumoMessageRole::assistant,
                       .content = "Two things [1].",
                       .reasoningContent = "  \nLook at the notes first.\n ",
                       .citations = {{vexa_json::makeUUID(), "notes.md", "/home/u/notes.md", "L1-4",
                                      "excerpt", 0.875},
                                     {vexa_json::makeUUID(), "plan.pdf", "/home/u/plan.pdf", "p.2",
                                      "more", 0.8749}},
                       .createdAt = at("2026-12-17T10:00:05Z"),
                       .metrics = LumoInferenceMetrics(412.4, 38.25, 120, 300, 3500, "qwen3:8b")};
    // Reasoning of nothing but white space counts as none, so the export writes no reasoning block
    // for this message.
    LumoMessage tool{.id = vexa_json::makeUUID(),
                     .role = LumoMessageRole::tool,
                     .reasoningContent = " \n\t",
                     .createdAt = at("2026-12-17T10:00:06Z")};
    return LumoConversation{.id = vexa_json::makeUUID(),
                            .title = "Notes review",
                            .messages = {question, answer, tool},
                            .modelName = "qwen3:8b",
                            .provider = LumoProviderKind::ollama,
                            .systemPrompt = "  Be brief.  ",
                            .activeCollectionIDs = {vexa_json::makeUUID()},
                            .createdAt = at("2026-12-17T09:59:00Z"),
                            .updatedAt = at("2026-12-17T10:00:06Z")};
}

// The number goes into the prompt, so entries of a list can be told apart by their position.
LumoArenaComparison comparison(int number) {
    return LumoArenaComparison{.id = vexa_json::makeUUID(),
                               .prompt = "prompt " + std::to_string(number),
                               .modelA = "a",
                               .modelB = "b",
                               .responseA = "ra",
                               .responseB = "rb",
                               .winner = LumoArenaWinner::tie,
                               .createdAt = at("2026-12-01T00:00:00Z")};
}

// Gives the permission bits alone: the mask drops the file type that st_mode also carries, so
// 0100600 for a regular file becomes 0600.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The base folder lies two levels below the temporary root and is not created here, which lets a
// test see whether the store itself makes it. Each store() call builds a new object on that same
// folder, much like a restart of the program.
class LumoPersistenceStoreTest : public testing::Test {
protected:
    fs::path base() const { return root_.path() / "data" / "VexaLumo"; }
    LumoPersistenceStore store() const { return LumoPersistenceStore(base()); }

    vexa_test::TemporaryDirectory root_;
};

}  // namespace

TEST_F(LumoPersistenceStoreTest, DefaultFolderIsTheUsersDataHome) {
    // XDG_DATA_HOME has to be set when the tests run, as a path cannot be built from the null that
    // getenv gives for an unset name.
    EXPECT_EQ(LumoPersistenceStore::defaultBaseDirectory(),
              fs::path(std::getenv("XDG_DATA_HOME")) / "Trelvin" / "VexaLumo");
}

TEST_F(LumoPersistenceStoreTest, WithoutFilesLoadsGiveFallbacksAndCreateNothing) {
    auto empty = store();
    EXPECT_EQ(empty.settings().loadSettings(), LumoSettings());
    EXPECT_TRUE(empty.conversations().loadConversations().empty());
    EXPECT_TRUE(empty.rag().loadRAGCollections().empty());
    EXPECT_TRUE(empty.rag().loadRAGChunks().empty());
    EXPECT_TRUE(empty.tools().loadMCPServers().empty());
    EXPECT_TRUE(empty.arena().loadArenaHistory().empty());
    // Checked before the first save: loading must not leave a folder behind, not even an empty
    // one.
    EXPECT_FALSE(fs::exists(base()));

    // The first save makes both the folder and the file, open to their owner alone; the folder
    // also needs the execute bit, or the owner could not enter it.
    empty.settings().saveSettings(LumoSettings());
    EXPECT_EQ(modeOf(base()), 0700u);
    EXPECT_EQ(modeOf(base() / "settings.json"), 0600u);
}

TEST_F(LumoPersistenceStoreTest, EveryFileRoundTrips) {
    auto settings = LumoSettings();
    settings.selectedProvider = LumoProviderKind::lmStudio;
    settings.ragTopK = 99;  // stored values are kept as they are
    settings.language = VexaLanguage::tr;
    const std::vector<LumoConversation> conversations = {sampleConversation()};
    const std::string collectionID = vexa_json::makeUUID();
    const std::vector<LumoRAGCollection> collections = {
        {.id = collectionID,
         .name = "Notes",
         .rootPaths = {"/home/u/notes"},
         .documents = {{vexa_json::makeUUID(), "/home/u/notes/a.md", "a.md", std::string(64, 'a'),
                        2, 1200, at("2026-12-17T08:00:00Z")}},
         .createdAt = at("2026-12-17T08:00:00Z"),
         .updatedAt = at("2026-12-17T08:00:01Z")}};
    // The third field, the document id, is a fresh UUID that no document in collections has; the
    // chunk must come back all the same.
    const std::vector<LumoRAGChunk> chunks = {{vexa_json::makeUUID(),
                                               collectionID,
                                               vexa_json::makeUUID(),
                                               "/home/u/notes/a.md",
                                               "a.md",
                                               "L1-20",
                                               "text",
                                               {{"text", 1}},
                                               1}};
    const std::vector<LumoMCPServerConfig> servers = {{.id = vexa_json::makeUUID(),
                                                       .name = "Files",
                                                       .command = "npx",
                                                       .arguments = {"-y", "@scope/server"},
                                                       .environmentKeys = {"TOKEN"},
                                                       .isEnabled = true,
                                                       .discoveredTools = {{"read", "Reads", "{}"}},
                                                       .lastStatus = "OK (1 tools)",
                                                       .lastTestedAt = at("2026-12-17T07:00:00Z")}};
    const std::vector<LumoArenaComparison> arena = {comparison(1), comparison(2)};

    auto writer = store();
    writer.settings().saveSettings(settings);
    writer.conversations().saveConversations(conversations);
    // The test access class saves one RAG file at a time, whereas saveRAGIndex takes collections
    // and chunks together.
    LumoRAGStoreTestAccess::saveRAGCollections(writer.rag(), collections);
    LumoRAGStoreTestAccess::saveRAGChunks(writer.rag(), chunks);
    writer.tools().saveMCPServers(servers);
    writer.arena().saveArenaHistory(arena);

    // A second store does the loading, so equality has to come from the files and not from
    // anything the writer still holds.
    auto reader = store();
    EXPECT_EQ(reader.settings().loadSettings(), settings);
    EXPECT_EQ(reader.conversations().loadConversations(), conversations);
    EXPECT_EQ(reader.rag().loadRAGCollections(), collections);
    EXPECT_EQ(reader.rag().loadRAGChunks(), chunks);
    EXPECT_EQ(reader.tools().loadMCPServers(), servers);
    EXPECT_EQ(reader.arena().loadArenaHistory(), arena);

    // Equal records would not show the layout on disk. The searched pattern is an object indented
    // by two spaces inside the top-level array, and times must stand as ISO 8601 text in UTC.
    const std::string text = vexa_test::readFile(base() / "conversations.json");
    EXPECT_NE(text.find("\n  {\n"), std::string::npos) << "pretty-printed";
    EXPECT_NE(text.find("\"updatedAt\": \"2026-12-17T10:00:06Z\""), std::string::npos);
}

TEST_F(LumoPersistenceStoreTest, CollectionsLoadedAgainAreWhatTheFileHoldsNow) {
    // Ids are new on each call, so the "Notes" in second is a different record from the one in
    // first.
    const auto collection = [](std::string name) {
        return LumoRAGCollection{.id = vexa_json::makeUUID(),
                                 .name = std::move(name),
                                 .rootPaths = {"/home/u/notes"},
                                 .documents = {},
                                 .createdAt = at("2026-12-17T08:00:00Z"),
                                 .updatedAt = at("2026-12-17T08:00:01Z")};
    };
    const std::vector<LumoRAGCollection> first{collection("Notes")};
    const std::vector<LumoRAGCollection> second{collection("Notes"), collection("Papers")};
    // The reader exists before any file does and is kept to the end, while each save goes through
    // a store of its own. Anything it remembers from a load must therefore give way when the file
    // changes.
    auto reader = store();
    LumoRAGStoreTestAccess::saveRAGCollections(store().rag(), first);
    EXPECT_EQ(reader.rag().loadRAGCollections(), first);
    EXPECT_EQ(reader.rag().loadRAGCollections(), first);
    // Another process saves: the same reader sees it, and then a file that no longer decodes.
    LumoRAGStoreTestAccess::saveRAGCollections(store().rag(), second);
    EXPECT_EQ(reader.rag().loadRAGCollections(), second);
    // Valid JSON, but the id is a number where the records have text, so it parses and then fails
    // to decode.
    vexa_test::writeFile(base() / "rag-collections.json", "[{\"id\": 1}]");
    EXPECT_TRUE(reader.rag().loadRAGCollections().empty());
    EXPECT_FALSE(reader.loadProblems().empty());
    // A good file clears the problem noted for the bad one: loadProblems tells how the file is
    // now, not what it once was.
    LumoRAGStoreTestAccess::saveRAGCollections(store().rag(), first);
    EXPECT_EQ(reader.rag().loadRAGCollections(), first);
    EXPECT_TRUE(reader.loadProblems().empty());
}

// An index save writes the collections file as the pretty JSON of the collections, byte for
// byte, whatever their texts hold.
TEST_F(LumoPersistenceStoreTest, AnIndexSaveWritesTheCollectionsAsTheirPrettyJSON) {
    // The file name is copied out before path is moved into the record.
    const auto document = [](std::string path, std::int64_t chunks) {
        const std::string fileName = fs::path(path).filename().native();
        return LumoRAGDocument{vexa_json::makeUUID(),     std::move(path), fileName,
                               std::string(64, 'a'),      chunks,          chunks * 1'000,
                               at("2026-12-17T08:00:02Z")};
    };
    const auto collection = [](std::string name, std::vector<std::string> roots,
                               std::vector<LumoRAGDocument> documents) {
        return LumoRAGCollection{.id = vexa_json::makeUUID(),
                                 .name = std::move(name),
                                 .rootPaths = std::move(roots),
                                 .documents = std::move(documents),
                                 .createdAt = at("2026-12-17T08:00:00Z"),
                                 .updatedAt = at("2026-12-17T08:00:01Z")};
    };
    struct Case {
        const char* tag;
        std::vector<LumoRAGCollection> collections;
    };
    // The ill-formed case holds bytes that never occur in UTF-8 (ff, fe), sequences cut short (c3
    // alone, e2 82 without a third byte) and an overlong slash (c0 af). The case before it mixes
    // characters JSON must escape, such as quotes, backslashes and control characters, with ones
    // of two and four bytes.
    const Case cases[] = {
        {"none", {}},
        {"empty lists", {collection("", {}, {})}},
        {"several",
         {collection("Notes", {"/home/u/notes", "/home/u/more"},
                     {document("/home/u/notes/a.md", 3), document("/home/u/notes/b.txt", 0)}),
          collection("Papers", {"/home/u/papers"}, {document("/home/u/papers/p.pdf", 12)})}},
        {"texts to escape",
         {collection("Quote \" back\\slash\ttab\nline \x01 / caf\u00e9 \U0001F600",
                     {"/home/u/\u0130stanbul"}, {document("/home/u/\"odd\"\\name\x7f.md", 1)})}},
        {"ill-formed UTF-8",
         {collection("bad \xff\xfe name \xc3", {"/home/u/\xe2\x82"},
                     {document("/home/u/x\xc0\xaf.md", 2)})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The lock is a temporary that lives to the end of this statement, so it exists for the
        // whole save and is gone before the file is read. The chunks stay empty, as only the
        // collections file is compared.
        store().rag().saveRAGIndex({c.collections, {}}, LumoDataFolderLock(base()));
        // The expected text comes from the general JSON conversion, so however the save builds its
        // output, it must agree down to the escapes and the closing newline.
        EXPECT_EQ(vexa_test::readFile(base() / "rag-collections.json"),
                  vexa_json::dumpPretty(Json(c.collections)) + "\n");
    }
}

TEST_F(LumoPersistenceStoreTest, ArenaHistoryKeepsTheFirstForty) {
    std::vector<LumoArenaComparison> many;
    // Numbers 0 to 40 make 41 entries, one over the limit, so exactly one has to be dropped.
    for (int i = 0; i < 41; ++i) many.push_back(comparison(i));
    auto writer = store();
    writer.arena().saveArenaHistory(many);
    // The caller's list keeps its 41 entries; the cut applies only to what is stored.
    EXPECT_EQ(many.size(), 41u);
    const auto loaded = store().arena().loadArenaHistory();
    ASSERT_EQ(loaded.size(), 40u);
    EXPECT_EQ(loaded.front(), many.front());
    // Index 39 is the fortieth entry, so the front of the list is kept and the entry at index 40
    // is the one lost.
    EXPECT_EQ(loaded.back(), many[39]);
}

TEST_F(LumoPersistenceStoreTest, AnUndecodableFileGivesTheFallbackAndSurvivesTheNextSave) {
    vexa_test::writeFile(base() / "conversations.json", R"([{"id": "not a conversation"}])");
    vexa_test::writeFile(base() / "settings.json", R"({"selectedProvider": "ollama"})");
    auto reopened = store();
    EXPECT_TRUE(reopened.conversations().loadConversations().empty());
    EXPECT_EQ(reopened.settings().loadSettings(), LumoSettings());
    // The save has to put the undecodable file aside before it writes, or the old bytes would be
    // lost.
    reopened.conversations().saveConversations({sampleConversation()});

    int preserved = 0;
    for (const auto& entry : fs::directory_iterator(base())) {
        // Only the prefix is matched, since the rest of the name is up to the store. The bytes
        // must be unchanged, and the count below requires exactly one such copy.
        if (entry.path().filename().string().starts_with("conversations.json.unreadable-")) {
            ++preserved;
            EXPECT_EQ(vexa_test::readFile(entry.path()), R"([{"id": "not a conversation"}])");
        }
    }
    EXPECT_EQ(preserved, 1);
    EXPECT_EQ(store().conversations().loadConversations().size(), 1u);
}

TEST_F(LumoPersistenceStoreTest, ANonFiniteNumberFailsTheSaveAndLeavesTheFile) {
    auto writer = store();
    writer.conversations().saveConversations({sampleConversation()});
    const std::string before = vexa_test::readFile(base() / "conversations.json");

    auto broken = sampleConversation();
    // Message 1 is the answer, the one sample message with metrics, so the optional can be
    // dereferenced. JSON has no number for NaN or infinity, hence the encoding error.
    broken.messages[1].metrics->tokensPerSecond = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(writer.conversations().saveConversations({broken}), VexaEncodingError);
    // The earlier save must remain byte for byte; emptying or replacing the file before the
    // encoding succeeds would lose it.
    EXPECT_EQ(vexa_test::readFile(base() / "conversations.json"), before);

    auto settings = LumoSettings();
    settings.temperature = std::numeric_limits<double>::infinity();
    EXPECT_THROW(writer.settings().saveSettings(settings), VexaEncodingError);
    // No settings were saved before, so the failed save must not leave an empty or partial file
    // either.
    EXPECT_FALSE(fs::exists(base() / "settings.json"));
}

TEST_F(LumoPersistenceStoreTest, MarkdownExportMatchesTheGoldenText) {
    // Each message block brings its own leading blank line and ends its content with a line break,
    // which is why the tool message, with no content, closes the text with two empty lines. No ids
    // are printed, so the new ids of each sample do not disturb the match.
    const std::string want =
        "# Notes review\n"
        "\n"
        "- **Provider:** Ollama (Local)\n"
        "- **Model:** `qwen3:8b`\n"
        "- **Updated:** 2026-12-17T10:00:06Z\n"
        "\n"
        "> **System Prompt:** Be brief.\n"
        "\n"
        "---\n"
        "\n"
        "## User\n"
        "\n"
        "What is in the notes?\n"
        "\n"
        "## VexaLumo\n"
        "\n"
        "<details>\n"
        "<summary>Reasoning Trace</summary>\n"
        "\n"
        "Look at the notes first.\n"
        "\n"
        "</details>\n"
        "\n"
        "Two things [1].\n"
        "\n"
        "**Sources:**\n"
        "- [1] `notes.md` (L1-4) — /home/u/notes.md _(relevance 88%)_\n"
        "- [2] `plan.pdf` (p.2) — /home/u/plan.pdf _(relevance 87%)_\n"
        "\n"
        "_Metrics: `qwen3:8b` · TTFT 412 ms · 38.2 tok/s · 120 tokens_\n"
        "\n"
        "## Tool\n"
        "\n"
        "\n";
    EXPECT_EQ(lumo_markdown_export::conversationMarkdown(sampleConversation()), want);
}

// With no messages the text ends at the rule, without a trailing blank line, and a system prompt
// of white space alone leaves out the quoted line.
TEST_F(LumoPersistenceStoreTest, MarkdownOfAnEmptyConversationIsTheHeaderAlone) {
    LumoConversation empty{.title = "New Chat",
                           .modelName = "m",
                           .provider = LumoProviderKind::trelvinCredits,
                           .systemPrompt = " \n ",
                           .updatedAt = at("2026-01-02T03:04:05Z")};
    EXPECT_EQ(lumo_markdown_export::conversationMarkdown(empty),
              "# New Chat\n\n- **Provider:** " +
                  std::string(displayName(LumoProviderKind::trelvinCredits)) +
                  "\n- **Model:** `m`\n- **Updated:** 2026-01-02T03:04:05Z\n\n---\n");
}

TEST_F(LumoPersistenceStoreTest, SecretAccountsAreCanonical) {
    // The server id is put in upper case (0f8fad5b becomes 0F8FAD5B), so the same id written in
    // either case leads to one account.
    EXPECT_EQ(LumoSecretStore::mcpSecretAccount("0f8fad5b-d9cb-469f-a165-70867728950e", "API_KEY"),
              "mcp.0F8FAD5B-D9CB-469F-A165-70867728950E.API_KEY");
}

TEST_F(LumoPersistenceStoreTest, APIKeysAreTrimmedAndBlankKeysDelete) {
    // Only the presence of the variable is tested, so even an empty value counts. The skip returns
    // here, before any secret is saved or deleted.
    if (std::getenv("VEXA_TEST_PRIVATE_KEYRING") == nullptr)
        GTEST_SKIP() << "needs the test keyring";
    auto keys = store();
    keys.secrets().saveAPIKey("  sk-test-123 \n", LumoProviderKind::openAICompatible);
    EXPECT_EQ(keys.secrets().loadAPIKey(LumoProviderKind::openAICompatible), "sk-test-123");
    // A key belongs to one provider: the one just saved must not turn up under another.
    EXPECT_EQ(keys.secrets().loadAPIKey(LumoProviderKind::trelvinCredits), std::nullopt);
    // Three spaces trim to nothing, and saving nothing deletes the item, so the load gives nullopt
    // and not an empty string.
    keys.secrets().saveAPIKey("   ", LumoProviderKind::openAICompatible);
    EXPECT_EQ(keys.secrets().loadAPIKey(LumoProviderKind::openAICompatible), std::nullopt);

    const std::string server = vexa_json::makeUUID();
    // MCP secrets follow the same trimming and deleting rules, filed by server id and key name.
    keys.secrets().saveMCPSecret(" value ", server, "TOKEN");
    EXPECT_EQ(keys.secrets().loadMCPSecret(server, "TOKEN"), "value");
    keys.secrets().saveMCPSecret("", server, "TOKEN");
    EXPECT_EQ(keys.secrets().loadMCPSecret(server, "TOKEN"), std::nullopt);
    keys.secrets().deleteAPIKey(
        LumoProviderKind::openAICompatible);  // deleting a missing item is fine
}

// A parser that takes NUL for the end of its input would accept a good document in front of it and
// ignore the rest. These cases demand that the load rejects the file instead, whichever loader
// reads it.
TEST_F(LumoPersistenceStoreTest, AFileWithARawNULByteIsDamagedWhereverTheByteIs) {
    const std::string collectionID = vexa_json::makeUUID();
    const LumoRAGDocument document{
        vexa_json::makeUUID(),     "/home/u/a.md", "a.md", std::string(64, 'a'), 1, 4,
        at("2026-12-17T08:00:00Z")};
    const LumoRAGChunk chunk{vexa_json::makeUUID(),
                             collectionID,
                             document.id,
                             document.path,
                             document.fileName,
                             "L1-L1",
                             "text",
                             {{"text", 1}},
                             1};
    {
        auto writer = store();
        auto settings = LumoSettings();
        // Nine is the mark by which the settings check below tells saved settings from the
        // fallback, so it must differ from the default.
        settings.ragTopK = 9;
        writer.settings().saveSettings(settings);
        writer.conversations().saveConversations({sampleConversation()});
        LumoRAGStoreTestAccess::saveRAGCollections(
            writer.rag(), {{.id = collectionID, .name = "Notes", .documents = {document}}});
        LumoRAGStoreTestAccess::saveRAGChunks(writer.rag(), {chunk});
        writer.arena().saveArenaHistory({comparison(1)});
    }
    struct Load {
        std::string_view fileName;
        // Whether the store gave the file's records (true) or its fallback (false).
        std::function<bool(LumoPersistenceStore&)> gaveRecords;
    };
    // rag-chunks.json stands twice because two loaders read it, one giving the chunks and one the
    // search index.
    const Load kLoads[] = {
        {"settings.json", [](auto& s) { return s.settings().loadSettings().ragTopK == 9; }},
        {"conversations.json",
         [](auto& s) { return !s.conversations().loadConversations().empty(); }},
        {"rag-collections.json", [](auto& s) { return !s.rag().loadRAGCollections().empty(); }},
        {"rag-chunks.json", [](auto& s) { return !s.rag().loadRAGChunks().empty(); }},
        {"rag-chunks.json", [](auto& s) { return s.rag().loadRAGSearchIndex().size() != 0; }},
        {"arena-history.json", [](auto& s) { return !s.arena().loadArenaHistory().empty(); }},
    };
    // Where the NUL goes: after the document (followed by more or by nothing), before it, and
    // between two of its tokens.
    const auto kPlaces = std::to_array<std::function<std::string(const std::string&)>>({
        [](const std::string& text) { return text + std::string("\0[\"more\"]", 9); },
        [](const std::string& text) { return text + std::string(1, '\0'); },
        [](const std::string& text) { return std::string(1, '\0') + text; },
        [](const std::string& text) {
            std::string damaged = text;
            // Puts the NUL right after the first colon, outside any string: in {"a": 1} the colon
            // is at index 4, so the byte goes in at 5, before the space.
            damaged.insert(damaged.find(':') + 1, 1, '\0');
            return damaged;
        },
    });
    for (const Load& load : kLoads) {
        const fs::path path = base() / load.fileName;
        // Each kind of damage is applied to these intact bytes, so one does not add to another.
        const std::string good = vexa_test::readFile(path);
        {
            auto reader = store();
            // Shows that the intact file does give records; without this, a loader that returned
            // nothing at all would pass the checks below.
            ASSERT_TRUE(load.gaveRecords(reader)) << load.fileName;
        }
        for (std::size_t place = 0; place < kPlaces.size(); ++place) {
            vexa_test::writeFile(path, kPlaces[place](good));
            // No search-index cache of the good file answers for the damaged one.
            fs::remove(base() / ".rag-index");
            // A new reader for each place, so that a problem noted for an earlier one is not
            // counted here.
            auto reader = store();
            EXPECT_FALSE(load.gaveRecords(reader)) << load.fileName << " place " << place;
            const auto problems = reader.loadProblems();
            // The fallback alone would look like an absent file, so a problem must also name this
            // very file.
            EXPECT_TRUE(
                std::any_of(problems.begin(), problems.end(),
                            [&](const auto& problem) { return problem.fileName == load.fileName; }))
                << load.fileName << " place " << place;
        }
        // Put back for the next entry: the second rag-chunks.json entry would otherwise take
        // damaged bytes for the good ones.
        vexa_test::writeFile(path, good);
    }
}
