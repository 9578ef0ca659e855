// The `.rag-index` cache beside the chunks file: every load answers as the JSON does, and a
// stale or broken cache is never used, only replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_test;

// The cache beside the chunks file only saves time: every load answers as the JSON does, and a
// cache that is stale (even with the chunks file's size and time put back) or broken is never
// used, only replaced.
TEST(LumoRAGIndexCache, TheCacheAnswersLikeTheJSONAndIsNeverUsedStaleOrBroken) {
    // Hand-made chunks first, then the random ones, saved as a single corpus. The set below
    // gathers each collection id once, so that every chunk's collection is listed.
    std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const auto more = randomCorpus();
    chunks.insert(chunks.end(), more.begin(), more.end());
    std::set<std::string> collectionIDs;
    for (const auto& chunk : chunks) collectionIDs.insert(chunk.collectionID);
    const std::vector<LumoRAGCollection> collections =
        collectionsOf(chunks, {collectionIDs.begin(), collectionIDs.end()});
    const std::vector<std::string> queries{"cache common", "socket timeout", "heavy",
                                           "caf\u00e9 na\u00efve 7", "md notes"};
    // Builds the index from the chunks file alone, without looking at the cache, and so gives the
    // answers that the store's loads are measured against.
    const auto readIndex = [](const std::filesystem::path& file) {
        std::string json = vexa_test::readFile(file);
        return LumoRAGSearchIndex::fromJSON(std::move(json));
    };
    // XOR with a non-zero value always changes the byte while the file keeps its size, so the
    // damage cannot be told from the length. The file must not be empty, as its last byte is read.
    const auto flipLastByte = [](const std::filesystem::path& file) {
        std::string bytes = vexa_test::readFile(file);
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
        vexa_test::writeFile(file, bytes);
    };

    struct Case {
        std::string tag;
        std::function<void(const std::filesystem::path& folder)> change;
    };
    const Case cases[] = {
        {"the cache as written", [](const auto&) {}},
        {"chunks rewritten with the same size and time",
         [](const std::filesystem::path& folder) {
             // The time is read before the rewrite, because writing the file sets a new one.
             const auto file = folder / "rag-chunks.json";
             const auto time = std::filesystem::last_write_time(file);
             std::string json = vexa_test::readFile(file);
             // Both words have five letters, so the file size stays the same. The search resumes
             // at the place just changed, which no longer matches, so the loop moves on and ends.
             // Terms are changed along with the text, and a stale cache would still find "cache"
             // where the JSON no longer has it.
             for (std::size_t at = 0; (at = json.find("cache", at)) != std::string::npos;) {
                 json.replace(at, 5, "cachx");
             }
             vexa_test::writeFile(file, json);
             std::filesystem::last_write_time(file, time);
         }},
        {"a flipped byte in the cache",
         [&](const std::filesystem::path& folder) { flipLastByte(folder / ".rag-index"); }},
        {"the cache cut short",
         [](const std::filesystem::path& folder) {
             // Half the length leaves the start of the file intact, so a check of its first bytes
             // alone would not notice.
             const auto file = folder / ".rag-index";
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"an empty cache",
         [](const std::filesystem::path& folder) {
             vexa_test::writeFile(folder / ".rag-index", "");
         }},
        {"a folder in the cache's place",
         [](const std::filesystem::path& folder) {
             // The file has to go first, since a directory cannot be created where a file of that
             // name exists.
             std::filesystem::remove(folder / ".rag-index");
             std::filesystem::create_directory(folder / ".rag-index");
         }},
    };
    // The cache is left by the first load after a plain save, and by an index save at once,
    // there over the cache of what the folder held before.
    struct Writer {
        std::string tag;
        std::function<void(LumoPersistenceStore& store)> save;
    };
    const Writer writers[] = {
        {"a load after a plain save",
         [&](LumoPersistenceStore& store) {
             LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), collections);
             // These saves write the two files separately; it is the load after them that leaves
             // the cache.
             LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), chunks);
             (void)store.rag().loadRAGSearchIndex();
         }},
        {"an index save over an earlier index",
         [&](LumoPersistenceStore& store) {
             LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), collections);
             // The random chunks alone serve as the earlier content. The load then leaves a cache
             // for them, which the index save below has to replace with one for the full corpus.
             LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), randomCorpus());
             (void)store.rag().loadRAGSearchIndex();
             const LumoDataFolderLock lock(store.baseDirectory());
             store.rag().saveRAGIndex({collections, chunks}, lock);
         }},
    };
    // Each way of leaving a cache meets each change to the folder, two by six runs, each in a
    // folder of its own so that no damage carries over.
    for (const auto& writer : writers) {
        for (const auto& item : cases) {
            SCOPED_TRACE(writer.tag + ", " + item.tag);
            const vexa_test::TemporaryDirectory root;
            LumoPersistenceStore store(root.path());
            writer.save(store);
            const auto chunksFile = root.path() / "rag-chunks.json";
            // Proves that a cache was there and matched the chunks file before the change. Without
            // this the cases could pass with no cache at all, since loads would then answer from
            // the JSON anyway.
            ASSERT_TRUE(lumo_rag_index_cache::read(
                root.path() / ".rag-index", *lumo_rag_index_cache::stampOf(chunksFile),
                lumo_rag_index_cache::contentHash(vexa_test::readFile(chunksFile))));
            item.change(root.path());

            // Read after the change, so for the rewritten chunks the expected answers come from
            // the new text.
            const LumoRAGSearchIndex fromJSON = readIndex(root.path() / "rag-chunks.json");
            for (const auto& query : queries) {
                SCOPED_TRACE(query);
                const auto want = OfflineRAGEngine().search(query, fromJSON, std::nullopt, 8);
                // The whole index is loaded first and then the one limited to the query's terms;
                // both must give the same citations. The first load of the first query is the one
                // that meets the changed folder.
                for (const bool onlyQueryTerms : {false, true}) {
                    const auto index = onlyQueryTerms
                                           ? store.rag().loadRAGQueryIndex(termsOf(query))
                                           : LumoRAGQueryIndex(store.rag().loadRAGSearchIndex());
                    expectSameCitations(OfflineRAGEngine().search(query, index, std::nullopt, 8),
                                        want);
                }
            }
            // None of the changes adds or drops a record, so the count stays that of the corpus.
            EXPECT_EQ(store.rag().countRAGChunks(), chunks.size());
            // A cache that cannot be used is no loss of data and must not be reported as a problem
            // with loading.
            EXPECT_TRUE(store.loadProblems().empty());
        }
    }
}

}  // namespace
