/*
 * Checks that saving retrieval chunks writes the exact bytes of a pretty JSON dump plus a final
 * newline. Two save calls are compared with the same expected text, one saving the whole index
 * under the folder lock and one saving the chunks alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

// The fixed path and name hold quotes, a backslash and a non-ASCII letter, so even a chunk with
// empty content exercises escaping. The id is new on each call, so expected text has to come from
// the same chunk objects.
LumoRAGChunk chunk(std::string content, std::map<std::string, std::int64_t> terms,
                   std::int64_t tokens) {
    return {.id = vexa_json::makeUUID(),
            .collectionID = "AAAAAAAA-0000-4000-8000-000000000000",
            .documentID = "BBBBBBBB-0000-4000-8000-000000000000",
            .filePath = "/home/u/notes \"Q4\"/çizelge\\a.md",
            .fileName = "çizelge\\a.md",
            .lineOrPage = "L1-4",
            .content = std::move(content),
            .termFrequencies = std::move(terms),
            .tokenCount = tokens};
}

// The chunks file is written without a Json tree; its bytes must stay those of the tree's
// pretty dump, which earlier builds wrote and every reader expects.
TEST(LumoRAGChunksFile, SavesTheBytesOfThePrettyDump) {
    // The last chunk holds invalid UTF-8: a three-byte sequence cut after two bytes, and 0xff,
    // which can't occur in UTF-8.
    const std::vector<std::vector<LumoRAGChunk>> cases = {
        {},
        {chunk("", {}, 0)},
        {chunk("line one\nline\ttwo \"quoted\" back\\slash \x01\x1f\x7f", {{"line", 2}, {"one", 1}},
               7),
         chunk("İstanbul café naïve 😀 日本語", {{"café", 1}, {"istanbul", 3}, {"日本語", 1}}, 5),
         chunk(std::string("broken \xe2\x82 text \xff"), {{"broken", 1}, {"text", 1}}, 2)},
    };
    for (const auto& chunks : cases) {
        SCOPED_TRACE(chunks.size());
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore store(root.path());
        const LumoDataFolderLock lock(root.path());
        store.saveRAGIndex({{}, chunks}, lock);
        const std::string expected = vexa_json::dumpPretty(Json(chunks)) + "\n";
        EXPECT_EQ(vexa_test::readFile(root.path() / "rag-chunks.json"), expected);
        // Saves over the file just written, which must come out byte for byte the same.
        store.saveRAGChunks(chunks);
        EXPECT_EQ(vexa_test::readFile(root.path() / "rag-chunks.json"), expected);
    }
}

}  // namespace
