/*
 * Pins down the chunks file that the store saves, both its bytes and what a change of one
 * collection leaves in it. The first test holds the saved text against the pretty dump of a Json
 * tree. The other two prepare a pair of folders with the same content, change one by loading every
 * record, editing the list and saving it whole, and the other by the store's own replace or remove
 * call. Both folders are then loaded and compared, with the file's text compared too where the
 * layouts must agree. Setup runs in a store of its own, so the calls under test start from what is
 * on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LumoRAGReplaceCollection.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

// Each call makes a fresh id, so two chunks built from the same arguments are still different
// records; a test has to keep the chunk it saved in order to compare with it. The path and name
// carry quotes, a backslash and a non-ASCII letter, so that even a chunk with empty content
// exercises escaping. Terms and token count are stored as given, not derived from the content.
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
    // From the plainest input to the hardest: no chunks at all, a chunk without text or terms,
    // control characters next to quotes and a backslash, characters of two to four UTF-8 bytes in
    // both content and term keys, and bytes that are not UTF-8 (a three-byte sequence cut after
    // two, and a lone FF).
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
        // The collections list is left empty, so these chunks belong to no listed collection and
        // must be written all the same.
        store.rag().saveRAGIndex({{}, chunks}, lock);
        // The dump itself ends at the closing bracket; the file has one newline after it.
        const std::string expected = vexa_json::dumpPretty(Json(chunks)) + "\n";
        EXPECT_EQ(vexa_test::readFile(root.path() / "rag-chunks.json"), expected);
        // The chunks can also be saved on their own, without an index around them; that way must
        // give the same bytes.
        LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), chunks);
        EXPECT_EQ(vexa_test::readFile(root.path() / "rag-chunks.json"), expected);
    }
}

// Chunks made here share their terms and token count, so they differ only by id, owner and
// content. The non-ASCII term puts a multi-byte key into each record.
LumoRAGChunk chunkIn(const std::string& collectionID, const std::string& documentID,
                     std::string content) {
    LumoRAGChunk made = chunk(std::move(content), {{"word", 2}, {"ödev", 1}}, 3);
    made.collectionID = collectionID;
    made.documentID = documentID;
    return made;
}

// The file name is the path without its first character, "/kept.md" giving "kept.md", so the path
// must not be empty. The chunk count is taken on trust from the caller and has to match the chunks
// stored for the document.
LumoRAGDocument documentOf(const std::string& id, std::string path, std::int64_t chunks) {
    return {id, path, path.substr(1), "00", chunks, 10, {}};
}

// The chunks file as another program may write it: the records without line breaks.
std::string compactRecords(const std::vector<LumoRAGChunk>& chunks) {
    // Each record is followed by a comma and the last comma is then overwritten by the closing
    // bracket: "[{..},{..}," becomes "[{..},{..}]". The list must therefore hold at least one
    // chunk, or the opening bracket would be overwritten instead.
    std::string text = "[";
    for (const auto& each : chunks) text += Json(each).dump() + ",";
    text.back() = ']';
    return text;
}

// The same with a field in the last record that only the records decoder takes.
std::string withExtraField(std::string compact) {
    // Compact text ends in "}]", so two characters before the end is just inside the last record:
    // [{"a":1}] has nine characters, and inserting at 7 gives [{"a":1,"extra":1}].
    compact.insert(compact.size() - 2, R"(,"extra":1)");
    return compact;
}

LumoRAGChunk standInFor(const LumoRAGChunk& stored) {
    LumoRAGChunk standIn;
    standIn.id = stored.id;
    standIn.collectionID = stored.collectionID;
    standIn.documentID = stored.documentID;
    return standIn;
}

// Replacing one collection copies the other collections' records and the reused ones as they
// are stored; what is saved must load as the decode, replace and save of every record would.
TEST(LumoRAGChunksFile, ReplacingACollectionSavesWhatTheRecordsPathWould) {
    const std::string a = "AAAAAAAA-0000-4000-8000-00000000000A";
    const std::string b = "BBBBBBBB-0000-4000-8000-00000000000B";
    const std::string c = "CCCCCCCC-0000-4000-8000-00000000000C";
    const std::string kept = "DDDDDDDD-0000-4000-8000-000000000001";
    const std::string changed = "DDDDDDDD-0000-4000-8000-000000000002";
    const std::string added = "DDDDDDDD-0000-4000-8000-000000000003";
    const std::string other = "DDDDDDDD-0000-4000-8000-000000000004";
    // The order matters, as the code below picks chunks by position: 1 and 2 are the reused ones
    // and 3 belongs to the document that goes away. The first and last belong to other
    // collections; the last one's collection is never listed, yet its record must survive.
    const std::vector<LumoRAGChunk> storedChunks{
        chunkIn(b, other, "other collection \"quoted\""), chunkIn(a, kept, "kept one"),
        chunkIn(a, kept, "kept two çay"), chunkIn(a, changed, "old text"),
        chunkIn(c, other, "unlisted collection")};
    const LumoRAGCollection before{
        a,  "A", {"/a"}, {documentOf(kept, "/kept.md", 2), documentOf(changed, "/changed.md", 1)},
        {}, {}};
    const LumoRAGCollection collectionB{b,  "B", {"/b"}, {documentOf(other, "/other.md", 1)},
                                        {}, {}};
    const LumoRAGCollection after{
        a,  "A again", {"/a"}, {documentOf(kept, "/kept.md", 2), documentOf(added, "/added.md", 1)},
        {}, {}};
    const LumoRAGChunk addedChunk = chunkIn(a, added, "new text");

    struct Case {
        std::string tag;
        // Rewrites the stored chunks file between the run's load and its save; empty: kept.
        std::string rewritten;
        // Whether the two files must also match byte for byte. A copied compact record keeps its
        // one-line form while the records path prints it anew, so there only the loaded values can
        // agree.
        bool sameBytes;
    };
    const std::string compact = compactRecords(storedChunks);
    const std::string withExtra = withExtraField(compact);
    const Case cases[] = {
        {"as saved", "", true},
        {"compact records", compact, false},
        {"a shape only the records decoder takes", withExtra, false},
        {"a reused record gone meanwhile", "", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        // The case is recognised by its tag, so the text here and in the table must change
        // together; otherwise it would silently run as a repeat of the first case.
        const bool gone = item.tag == "a reused record gone meanwhile";
        std::vector<LumoRAGChunk> onDisk = storedChunks;
        // Takes away "kept two çay", the second of the two records the replacement is going to
        // reuse, before anything is saved.
        if (gone) onDisk.erase(onDisk.begin() + 2);

        const vexa_test::TemporaryDirectory viaRecords;
        const vexa_test::TemporaryDirectory viaStored;
        for (const auto* root : {&viaRecords, &viaStored}) {
            LumoPersistenceStore store(root->path());
            const LumoDataFolderLock lock(root->path());
            store.rag().saveRAGIndex({{collectionB, before}, onDisk}, lock);
            if (!item.rewritten.empty()) {
                vexa_test::writeFile(root->path() / "rag-chunks.json", item.rewritten);
            }
        }

        LumoPersistenceStore recordsStore(viaRecords.path());
        {
            LumoRAGIndex index{recordsStore.rag().loadRAGCollections(),
                               recordsStore.rag().loadRAGChunks()};
            LumoRAGCollection saved = after;
            std::vector<LumoRAGChunk> chunks{storedChunks[1], storedChunks[2], addedChunk};
            // One missing record costs the whole document: its entry and both its chunks are left
            // out of the expected result, although "kept one" is still on disk. Only the added
            // document and its chunk remain.
            if (gone) {
                saved.documents.erase(saved.documents.begin());
                chunks.erase(chunks.begin(), chunks.begin() + 2);
            }
            index.replaceCollection(saved, chunks);
            recordsStore.rag().saveRAGIndex(index, LumoDataFolderLock(viaRecords.path()));
        }
        LumoPersistenceStore store(viaStored.path());
        lumo_rag_test::replaceRAGCollection(
            store.rag(), after,
            {standInFor(storedChunks[1]), standInFor(storedChunks[2]), addedChunk},
            {storedChunks[1].id, storedChunks[2].id}, LumoDataFolderLock(viaStored.path()));

        EXPECT_EQ(store.rag().loadRAGIndex(), recordsStore.rag().loadRAGIndex());
        EXPECT_EQ(store.rag().loadRAGCollections(), recordsStore.rag().loadRAGCollections());
        EXPECT_EQ(store.rag().loadRAGChunks(), recordsStore.rag().loadRAGChunks());
        if (item.sameBytes) {
            EXPECT_EQ(vexa_test::readFile(viaStored.path() / "rag-chunks.json"),
                      vexa_test::readFile(viaRecords.path() / "rag-chunks.json"));
        }
    }
}

// Removing a collection copies the other collections' records as they are stored; what is saved
// must load as the decode, erase and save of every record would.
TEST(LumoRAGChunksFile, RemovingACollectionSavesWhatTheRecordsPathWould) {
    const std::string a = "AAAAAAAA-0000-4000-8000-00000000000A";
    const std::string b = "BBBBBBBB-0000-4000-8000-00000000000B";
    const std::string c = "CCCCCCCC-0000-4000-8000-00000000000C";
    const std::string first = "DDDDDDDD-0000-4000-8000-000000000001";
    const std::string second = "DDDDDDDD-0000-4000-8000-000000000002";
    const std::string third = "DDDDDDDD-0000-4000-8000-000000000003";
    // The chunks to remove lie between ones to keep, so the copy has to skip two separate records
    // rather than cut one run. The last chunk's collection is not listed and must stay.
    const std::vector<LumoRAGChunk> storedChunks{
        chunkIn(b, second, "other collection \"quoted\""), chunkIn(a, first, "removed one"),
        chunkIn(b, second, "other two çay"), chunkIn(a, first, "removed two"),
        chunkIn(c, third, "unlisted collection")};
    const std::vector<LumoRAGCollection> collections{
        {a, "A", {"/a"}, {documentOf(first, "/first.md", 2)}, {}, {}},
        {b, "B", {"/b"}, {documentOf(second, "/second.md", 2)}, {}, {}}};
    const std::string compact = compactRecords(storedChunks);
    const std::string withExtra = withExtraField(compact);

    struct Case {
        std::string tag;
        std::string removed;
        // Rewrites the stored chunks file before the removal; empty: kept as saved.
        std::string rewritten;
        // The records kept are in the file as they were stored, not encoded again.
        bool copiesRecords;
    };
    // Removing an id that is not stored must leave everything as it was, and removing b shows that
    // the choice does not depend on the position in the list.
    const Case cases[] = {
        {"as saved", a, "", true},
        {"compact records", a, compact, true},
        {"a shape only the records decoder takes", a, withExtra, false},
        {"a collection not stored", "EEEEEEEE-0000-4000-8000-00000000000E", "", true},
        {"the last collection listed", b, "", true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        const vexa_test::TemporaryDirectory viaRecords;
        const vexa_test::TemporaryDirectory viaStored;
        for (const auto* root : {&viaRecords, &viaStored}) {
            LumoPersistenceStore store(root->path());
            store.rag().saveRAGIndex({collections, storedChunks}, LumoDataFolderLock(root->path()));
            if (!item.rewritten.empty()) {
                vexa_test::writeFile(root->path() / "rag-chunks.json", item.rewritten);
            }
        }
        LumoPersistenceStore recordsStore(viaRecords.path());
        {
            LumoRAGIndex index = recordsStore.rag().loadRAGIndex();
            std::erase_if(index.collections,
                          [&](const auto& each) { return each.id == item.removed; });
            std::erase_if(index.chunks,
                          [&](const auto& each) { return each.collectionID == item.removed; });
            recordsStore.rag().saveRAGIndex(index, LumoDataFolderLock(viaRecords.path()));
        }
        LumoPersistenceStore store(viaStored.path());
        store.rag().removeRAGCollection(item.removed, LumoDataFolderLock(viaStored.path()));

        EXPECT_EQ(store.rag().loadRAGIndex(), recordsStore.rag().loadRAGIndex());
        EXPECT_EQ(store.rag().loadRAGCollections(), recordsStore.rag().loadRAGCollections());
        EXPECT_EQ(store.rag().loadRAGChunks(), recordsStore.rag().loadRAGChunks());
        EXPECT_EQ(store.rag().loadRAGSearchIndex().size(),
                  recordsStore.rag().loadRAGSearchIndex().size());
        const std::string savedText = vexa_test::readFile(viaStored.path() / "rag-chunks.json");
        // Reached by the compact case alone. The record at position 2 is one of those kept, and
        // its one-line dump can be found in the file only if it was copied, since encoding it
        // again would spread it over several lines.
        if (item.copiesRecords && !item.rewritten.empty()) {
            EXPECT_NE(savedText.find(Json(storedChunks[2]).dump()), std::string::npos);
        }
        // Searches the raw text, so a removed record left in the file is noticed even if loading
        // would skip it.
        if (item.removed == a) {
            EXPECT_EQ(savedText.find("removed one"), std::string::npos);
        }
        // When the file was in the saved layout to begin with, copying and encoding again must
        // come to the same bytes.
        if (item.copiesRecords && item.rewritten.empty()) {
            EXPECT_EQ(savedText, vexa_test::readFile(viaRecords.path() / "rag-chunks.json"));
        }
    }
}

}  // namespace
