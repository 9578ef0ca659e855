// The `.rag-stamp` record: the files it vouches for are read unhashed, those changed since are
// hashed again, and a save's record names the true hash of what it wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/LumoRAGReplaceCollection.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_test;

// Bytes this process has read through read(2) and its kin so far; pages of a mapping that a
// load touches are not counted, only files read through.
std::uint64_t bytesReadSoFar() {
    const std::string io = vexa_test::readFile("/proc/self/io");
    const std::size_t at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// A knowledge base of a few megabytes, its chunks much larger than anything a query reads.
struct SavedCorpus {
    std::vector<LumoRAGChunk> chunks;
    std::vector<LumoRAGCollection> collections;
};

SavedCorpus saveLargeCorpus(LumoPersistenceStore& store) {
    SavedCorpus saved{randomCorpus(), {}};
    for (int i = 0; i < 2'000; ++i) {
        saved.chunks.push_back(
            chunkOf(i % 2 ? kA : kB, "/big/" + std::to_string(i % 40) + ".txt",
                    "L" + std::to_string(i) + "-L9",
                    "filler" + std::to_string(i) + " " + std::string(2'000, 'x') + " common"));
    }
    saved.collections = collectionsOf(saved.chunks, {kA, kB, kC});
    store.rag().saveRAGIndex({saved.collections, saved.chunks},
                             LumoDataFolderLock(store.baseDirectory()));
    return saved;
}

// After a save the record vouches for the chunks file and its cache: a search's load, and the
// status's counts, read neither through (they map in what they use), and answer as the JSON.
TEST(LumoRAGIndexStamp, ALoadTheWriterVouchesForReadsNeitherFileWhole) {
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore writer(root.path());
    const SavedCorpus saved = saveLargeCorpus(writer);
    const auto chunksFile = root.path() / "rag-chunks.json";
    const std::uint64_t chunksSize = std::filesystem::file_size(chunksFile);
    ASSERT_GT(chunksSize, 4u << 20);
    const LumoRAGSearchIndex fromJSON =
        LumoRAGSearchIndex::fromJSON(vexa_test::readFile(chunksFile));

    for (const std::string query : {"socket timeout", "common filler7", "caf\u00e9 2024"}) {
        SCOPED_TRACE(query);
        LumoPersistenceStore store(root.path());
        const std::uint64_t before = bytesReadSoFar();
        const LumoRAGQueryIndex index = store.rag().loadRAGQueryIndex(termsOf(query));
        const auto got = OfflineRAGEngine().search(query, index, std::nullopt, 8);
        EXPECT_LT(bytesReadSoFar() - before, chunksSize / 16);
        expectSameCitations(got, OfflineRAGEngine().search(query, fromJSON, std::nullopt, 8));
    }
    LumoPersistenceStore store(root.path());
    const std::uint64_t before = bytesReadSoFar();
    const LumoRAGStore::RAGCounts counts = store.rag().countRAG();
    EXPECT_LT(bytesReadSoFar() - before, 1u << 16);
    EXPECT_EQ(counts.collectionCount, 3u);
    EXPECT_EQ(counts.chunkCount, saved.chunks.size());
    EXPECT_TRUE(store.loadProblems().empty());
}

// Another program's change to either file leaves the record's stamp behind, even with the same
// size and the old modification time put back: the files are hashed and the cache made again,
// and the status counts what the files now hold.
TEST(LumoRAGIndexStamp, AFileAnotherProgramChangedIsHashedAndItsCacheMadeAgain) {
    const auto sameSizeNewBytes = [](const std::filesystem::path& file, bool inPlace) {
        const auto time = std::filesystem::last_write_time(file);
        std::string bytes = vexa_test::readFile(file);
        for (std::size_t at = 0; (at = bytes.find("common", at)) != std::string::npos;) {
            bytes.replace(at, 6, "commoN");
        }
        if (inPlace) {
            vexa_test::writeFile(file, bytes);
        } else {
            const auto other = file.parent_path() / "elsewhere";
            vexa_test::writeFile(other, bytes);
            std::filesystem::rename(other, file);
        }
        std::filesystem::last_write_time(file, time);
    };
    struct Case {
        std::string tag;
        std::function<void(const std::filesystem::path& folder)> change;
    };
    const Case cases[] = {
        {"chunks rewritten in place",
         [&](const auto& folder) { sameSizeNewBytes(folder / "rag-chunks.json", true); }},
        {"chunks replaced by another file",
         [&](const auto& folder) { sameSizeNewBytes(folder / "rag-chunks.json", false); }},
        {"the cache rewritten in place",
         [&](const auto& folder) {
             const auto file = folder / ".rag-index";
             const auto time = std::filesystem::last_write_time(file);
             std::string bytes = vexa_test::readFile(file);
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
             vexa_test::writeFile(file, bytes);
             std::filesystem::last_write_time(file, time);
         }},
        {"collections rewritten by a plain save",
         [&](const auto& folder) {
             LumoPersistenceStore other(folder);
             std::vector<LumoRAGCollection> collections = other.rag().loadRAGCollections();
             collections.pop_back();
             LumoRAGStoreTestAccess::saveRAGCollections(other.rag(), collections);
         }},
        {"the record torn",
         [](const auto& folder) { vexa_test::writeFile(folder / ".rag-stamp", "{\"gen"); }},
        {"the record gone",
         [](const auto& folder) { std::filesystem::remove(folder / ".rag-stamp"); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore writer(root.path());
        saveLargeCorpus(writer);
        ASSERT_TRUE(std::filesystem::exists(root.path() / ".rag-stamp"));
        item.change(root.path());

        const auto chunksFile = root.path() / "rag-chunks.json";
        LumoPersistenceStore reference(root.path());
        const LumoRAGSearchIndex want = reference.rag().loadRAGSearchIndex();
        const std::size_t wantCollections = reference.rag().loadRAGCollections().size();
        ASSERT_EQ(want.size(),
                  LumoRAGSearchIndex::fromChunks(reference.rag().loadRAGIndex().chunks).size());
        for (const std::string query : {"common", "commoN filler3", "socket"}) {
            SCOPED_TRACE(query);
            LumoPersistenceStore store(root.path());
            const LumoRAGQueryIndex index = store.rag().loadRAGQueryIndex(termsOf(query));
            expectSameCitations(
                OfflineRAGEngine().search(query, index, std::nullopt, 8),
                OfflineRAGEngine().search(
                    query, LumoRAGSearchIndex::fromChunks(reference.rag().loadRAGIndex().chunks),
                    std::nullopt, 8));
        }
        EXPECT_TRUE(cacheIsCurrent(root.path()));
        LumoPersistenceStore store(root.path());
        const LumoRAGStore::RAGCounts counts = store.rag().countRAG();
        EXPECT_EQ(counts.collectionCount, wantCollections);
        EXPECT_EQ(counts.chunkCount, want.size());
        // Noted again, so that the next status is counted from the record.
        const LumoRAGStore::RAGCounts again = LumoPersistenceStore(root.path()).rag().countRAG();
        EXPECT_EQ(again.collectionCount, wantCollections);
        EXPECT_EQ(again.chunkCount, want.size());
    }
}

// A collection added after the others keeps the stored file's records at the start of the new
// file, which are hashed with the rest whether or not a record vouched for the stored file: the
// record of the new file names its true hash.
TEST(LumoRAGIndexStamp, AnAddedCollectionIsHashedWhole) {
    struct Case {
        std::string tag;
        std::function<void(const std::filesystem::path&)> change;
    };
    const Case cases[] = {
        {"the record the save left", [](const auto&) {}},
        {"no record", [](const auto& folder) { std::filesystem::remove(folder / ".rag-stamp"); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        const vexa_test::TemporaryDirectory root;
        const auto chunksFile = root.path() / "rag-chunks.json";
        std::vector<LumoRAGChunk> chunks = handMadeCorpus();
        std::erase_if(chunks, [](const LumoRAGChunk& chunk) { return chunk.collectionID == kC; });
        {
            LumoPersistenceStore store(root.path());
            store.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB}), chunks},
                                     LumoDataFolderLock(root.path()));
        }
        const std::string stored = vexa_test::readFile(chunksFile);
        item.change(root.path());

        const std::vector<LumoRAGChunk> fresh{chunkOf(kC, "/new/one.md", "L1-L2", "fresh words")};
        LumoPersistenceStore store(root.path());
        lumo_rag_test::replaceRAGCollection(store.rag(), collectionsOf(fresh, {kC}).front(), fresh,
                                            {}, LumoDataFolderLock(root.path()));

        const std::string written = vexa_test::readFile(chunksFile);
        ASSERT_TRUE(written.starts_with(stored.substr(0, stored.size() - 3)));
        const auto record = lumo_rag_index_cache::readRecord(root.path());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->chunksHash, lumo_rag_index_cache::contentHash(written));
        EXPECT_TRUE(cacheIsCurrent(root.path()));
    }
}

// A record an older build wrote kept a hash state beside the chunks file's hash: it still reads,
// and still vouches for the files it notes.
TEST(LumoRAGIndexStamp, ARecordWithTheHashStateOlderBuildsKeptStillVouches) {
    const vexa_test::TemporaryDirectory root;
    const std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    LumoPersistenceStore(root.path())
        .rag()
        .saveRAGIndex({collectionsOf(chunks, {kA, kB, kC}), chunks},
                      LumoDataFolderLock(root.path()));
    const auto recordFile = root.path() / ".rag-stamp";
    Json record = Json::parse(vexa_test::readFile(recordFile));
    record["chunks"]["startState"] = std::string(96, '0');
    vexa_test::writeFile(recordFile, record.dump());

    const auto read = lumo_rag_index_cache::readRecord(root.path());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->vouchesFor(read->chunks,
                                 lumo_rag_index_cache::stampOf(root.path() / "rag-chunks.json")));
    EXPECT_TRUE(cacheIsCurrent(root.path()));
}

// A record vouches only for stamps older than its own, so it is stamped after the newest it
// notes: at once where the file system's stamps are finer than its clock's tick (or the stamps
// are old), after waiting out their tick where the record's own stamp shows no later.
TEST(LumoRAGIndexStamp, ARecordIsStampedAfterEveryStampItNotes) {
    using lumo_rag_index_cache::RecordDurability;
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const struct {
        const char* tag;
        std::int64_t changedFromNow;
        RecordDurability durability;
    } cases[] = {
        {"old stamps, synced", -1'000'000'000, RecordDurability::synced},
        {"old stamps, unsynced", -1'000'000'000, RecordDurability::unsynced},
        // Later than any stamp the record can get without waiting.
        {"a stamp of the coming tick, synced", 3'000'000, RecordDurability::synced},
        {"a stamp of the coming tick, unsynced", 3'000'000, RecordDurability::unsynced},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        const vexa_test::TemporaryDirectory root;
        lumo_rag_index_cache::WriterRecord record;
        record.generation = 7;
        record.chunks = {10, now(), now() + item.changedFromNow, 1};
        lumo_rag_index_cache::writeRecord(root.path(), record, item.durability);
        const auto read = lumo_rag_index_cache::readRecord(root.path());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->generation, 7u);
        EXPECT_EQ(read->chunks, record.chunks);
        EXPECT_TRUE(read->vouchesFor(record.chunks, record.chunks));
    }
}

}  // namespace
