// The store's loads and saves of the knowledge base: a load answers as the chunk records do and
// reads little of the files, and a save or a re-index leaves a cache that describes the new file.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Support/LumoRAGRecordSearch.hpp"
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

// Whatever shape the chunks file has, the store's search load answers like the records load,
// names the same problems and counts the same records.
TEST(LumoRAGStore, TheStoreLoadAgreesWithTheRecordsLoadOnEveryShape) {
    LumoRAGChunk chunk = chunkOf(kA, "/n/notes.md", "L1-L2", "socket timeout notes");
    LumoRAGDocument document{chunk.documentID, "/n/notes.md", "notes.md", "0", 1, 1, {}};
    const LumoRAGCollection collection{kA, "A", {"/n"}, {document}, {}, {}};
    const std::string record = Json(chunk).dump();
    std::string withExtra = record;
    withExtra.insert(withExtra.size() - 1, R"(,"extra":[1,{"x":null}])");
    const std::pair<const char*, std::string> shapes[] = {
        {"as saved", encoded({chunk})},
        {"compact", "[" + record + "]"},
        {"an unknown field", "[" + withExtra + "]"},
        {"not valid JSON", "[" + record},
        {"an undecodable record", R"([{"id":1}])"},
    };
    for (const auto& [tag, text] : shapes) {
        SCOPED_TRACE(tag);
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore store(root.path());
        LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {collection});
        vexa_test::writeFile(root.path() / "rag-chunks.json", text);
        const auto want =
            lumoRAGRecordSearch("socket", store.rag().loadRAGIndex().chunks, std::nullopt, 5);
        const auto problems = store.loadProblems();
        const auto got = OfflineRAGEngine().search(
            "socket", store.rag().loadRAGQueryIndex(termsOf("socket")), std::nullopt, 5);
        expectSameCitations(got, want);
        EXPECT_EQ(store.loadProblems(), problems);
        // A view, loaded for no term, answers any search as the records do.
        expectSameCitations(
            OfflineRAGEngine().search("socket", store.rag().loadRAGQueryView(), std::nullopt, 5),
            want);
        EXPECT_EQ(store.loadProblems(), problems);
        EXPECT_EQ(store.rag().countRAGChunks(), store.rag().loadRAGChunks().size());
    }
}

// A save may hold chunks no listed document claims; a load that takes the collections on the
// record's word still leaves them out, as one that reads the collections does.
TEST(LumoRAGStore, ChunksNoListedDocumentClaimsStayOutOfALoadOnTheRecordsWord) {
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore writer(root.path());
    const std::vector<LumoRAGChunk> chunks = randomCorpus();
    writer.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB}), chunks},
                              LumoDataFolderLock(root.path()));
    const auto listed = static_cast<std::size_t>(std::ranges::count_if(
        chunks, [](const LumoRAGChunk& chunk) { return chunk.collectionID != kC; }));
    ASSERT_LT(listed, chunks.size());
    for (int load = 0; load < 2; ++load) {
        LumoPersistenceStore store(root.path());
        EXPECT_EQ(store.rag().loadRAGSearchIndex().size(), listed);
        EXPECT_EQ(store.rag().loadRAGQueryIndex(termsOf("alpha")).size(), listed);
        EXPECT_EQ(store.rag().countRAG().chunkCount, listed);
        EXPECT_EQ(store.rag().countRAG().collectionCount, 2u);
    }
}

// A query's view reads a term it was not loaded for out of the cache when a search asks for
// it, and answers as a whole load does: also where some chunks belong to no listed document (the
// view then names its chunks anew), and for counts too large for a posting.
TEST(LumoRAGStore, AQuerysViewReadsAnyOtherTermFromTheCacheAsAWholeLoadAnswers) {
    struct Case {
        std::string_view name;
        std::vector<LumoRAGChunk> chunks;
        std::vector<std::string> listed;
        std::vector<std::string> queries;
    };
    const Case cases[] = {
        {"one collection unlisted",
         randomCorpus(),
         {kA, kB},
         {"socket timeout", "caf\u00e9 2024", "md", "\u6771\u4eac delta", "nowhere"}},
        {"every collection listed", randomCorpus(), {kA, kB, kC}, {"gamma", "7 beta"}},
        {"counts past a posting's width", countedCorpus(), {kA, kB}, {"tally", "cache tally"}},
    };
    const OfflineRAGEngine engine;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore writer(root.path());
        writer.rag().saveRAGIndex({collectionsOf(item.chunks, item.listed), item.chunks},
                                  LumoDataFolderLock(root.path()));
        LumoPersistenceStore store(root.path());
        const LumoRAGSearchIndex whole = store.rag().loadRAGSearchIndex();
        // Loaded for a term none of the queries holds.
        const LumoRAGQueryIndex view = store.rag().loadRAGQueryIndex(termsOf("alpha"));
        ASSERT_EQ(view.size(), whole.size());
        for (const std::string& query : item.queries) {
            SCOPED_TRACE(query);
            for (const auto& collections :
                 {std::optional<std::set<std::string>>{}, std::optional(std::set{kB})}) {
                expectSameCitations(engine.search(query, view, collections, 8),
                                    engine.search(query, whole, collections, 8));
            }
        }
    }
}

// The resident pages of this process's mappings of `file`: the pages a load has touched (and
// the few the kernel maps in around each).
std::uint64_t residentBytesOf(const std::filesystem::path& file) {
    const std::string maps = vexa_test::readFile("/proc/self/smaps");
    std::uint64_t bytes = 0;
    bool inFile = false;
    for (std::size_t at = 0; at < maps.size();) {
        const std::size_t end = std::min(maps.find('\n', at), maps.size());
        const std::string_view line = std::string_view(maps).substr(at, end - at);
        at = end + 1;
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            inFile = line.ends_with(" " + file.string());
        } else if (inFile && line.starts_with("Rss:")) {
            bytes += std::stoull(std::string(line.substr(4))) * 1024;
        }
    }
    return bytes;
}

// A query of rare terms maps in the dictionary entries and postings of its terms and the
// records of its hits: a small part of the cache and of the chunks file, whatever the size of
// the knowledge base; the citations are those of the JSON, with and without collections.
TEST(LumoRAGStore, AQueryOfRareTermsMapsInLittleOfTheCacheOrTheChunksFile) {
    const vexa_test::TemporaryDirectory root;
    std::vector<LumoRAGChunk> chunks;
    for (int i = 0; i < 60'000; ++i) {
        chunks.push_back(chunkOf(i % 3 ? kA : kB, "/many/" + std::to_string(i / 10) + ".txt",
                                 "L" + std::to_string(i),
                                 "rare" + std::to_string(i) + " word" + std::to_string(i % 500) +
                                     " shared text of every chunk"));
    }
    LumoPersistenceStore(root.path())
        .rag()
        .saveRAGIndex({collectionsOf(chunks, {kA, kB}), chunks}, LumoDataFolderLock(root.path()));
    const auto chunksFile = root.path() / "rag-chunks.json";
    const auto cacheFile = root.path() / ".rag-index";
    const LumoRAGSearchIndex fromJSON =
        LumoRAGSearchIndex::fromJSON(vexa_test::readFile(chunksFile));

    struct Case {
        std::string query;
        std::optional<std::set<std::string>> collections;
    };
    const Case cases[] = {{"rare17 rare59001", std::nullopt},
                          {"rare17 rare59001 nowhere", std::set<std::string>{kB}},
                          {"rare4 rare30002 rare7", std::set<std::string>{kA, kC}}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.query);
        LumoPersistenceStore store(root.path());
        const std::size_t heapBefore = ::mallinfo2().uordblks;
        const LumoRAGQueryIndex index = store.rag().loadRAGQueryIndex(termsOf(item.query));
        const auto got = OfflineRAGEngine().search(item.query, index, item.collections, 8);
        ASSERT_FALSE(got.empty());
        // Nothing of the size of the chunk table is copied out of the cache.
        EXPECT_LT(::mallinfo2().uordblks - std::min(heapBefore, ::mallinfo2().uordblks),
                  std::filesystem::file_size(cacheFile) / 16);
        // A quarter: the kernel may map a file in blocks of up to 2 MiB around a touched page.
        EXPECT_LT(residentBytesOf(cacheFile), std::filesystem::file_size(cacheFile) / 4);
        EXPECT_LT(residentBytesOf(chunksFile), std::filesystem::file_size(chunksFile) / 4);
        expectSameCitations(got,
                            OfflineRAGEngine().search(item.query, fromJSON, item.collections, 8));
    }
}

// A re-index saves the stored chunk records copied around the new ones. When that changes no
// chunk, the chunks file (and so its cache) is left as it is and only the collections file is
// written, whether the collection's chunks come last in the file or before others'; when it does
// change one, the cache left beside the new file is current.
TEST(LumoRAGStore, AReindexKeepsAnUnchangedChunksFileAndLeavesACurrentCache) {
    const std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const std::vector<LumoRAGCollection> collections = collectionsOf(chunks, {kA, kB, kC});
    std::vector<LumoRAGChunk> ordered;
    for (const std::string& id : {kA, kB, kC}) {
        for (const auto& chunk : chunks) {
            if (chunk.collectionID == id) ordered.push_back(chunk);
        }
    }
    // Collection C goes last in the file, A first.
    for (const auto& [reindexed, dropsOne] :
         {std::pair{2, false}, std::pair{2, true}, std::pair{0, false}, std::pair{0, true}}) {
        const std::string& id = collections[reindexed].id;
        SCOPED_TRACE(id + (dropsOne ? ": one chunk gone" : ": nothing changed"));
        std::vector<LumoRAGChunk> ofC;
        for (const auto& chunk : ordered) {
            if (chunk.collectionID == id) ofC.push_back(chunk);
        }
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore store(root.path());
        store.rag().saveRAGIndex({collections, ordered}, LumoDataFolderLock(root.path()));
        const auto chunksFile = root.path() / "rag-chunks.json";
        const std::string before = vexa_test::readFile(chunksFile);
        struct stat statBefore {};
        ASSERT_EQ(::stat(chunksFile.c_str(), &statBefore), 0);

        LumoRAGCollection renamed = collections[reindexed];
        renamed.name = "after";
        std::vector<LumoRAGChunk> standIns;
        std::unordered_set<std::string> ids;
        for (std::size_t c = dropsOne ? 1 : 0; c < ofC.size(); ++c) {
            LumoRAGChunk standIn;
            standIn.id = ofC[c].id;
            standIn.collectionID = id;
            standIn.documentID = ofC[c].documentID;
            standIns.push_back(standIn);
            ids.insert(standIn.id);
        }
        if (dropsOne) {
            std::erase_if(renamed.documents, [&](const LumoRAGDocument& document) {
                return document.id == ofC.front().documentID;
            });
        }
        lumo_rag_test::replaceRAGCollection(store.rag(), renamed, standIns, ids,
                                            LumoDataFolderLock(root.path()));

        struct stat statAfter {};
        ASSERT_EQ(::stat(chunksFile.c_str(), &statAfter), 0);
        EXPECT_EQ(statAfter.st_ino == statBefore.st_ino, !dropsOne);
        EXPECT_EQ(vexa_test::readFile(chunksFile) == before, !dropsOne);
        EXPECT_EQ(store.rag().loadRAGCollections()[reindexed].name, "after");
        EXPECT_TRUE(cacheIsCurrent(root.path()));
        EXPECT_EQ(store.rag().countRAGChunks(), ordered.size() - (dropsOne ? 1 : 0));
        // The record is stamped after the collections file it notes, so that it vouches for it.
        const auto record = lumo_rag_index_cache::readRecord(root.path());
        ASSERT_TRUE(record && record->summary);
        EXPECT_TRUE(record->vouchesFor(
            record->summary->collections,
            lumo_rag_index_cache::stampOf(root.path() / "rag-collections.json")));
    }
}

// An index run reads the stored chunks before it begins; its save takes them instead of reading
// the chunks file again only when the file still holds the same bytes. Whether it takes them or
// not, the save writes what a save given only the stand-ins' ids writes.
TEST(LumoRAGStore, AReindexTakesTheStoredChunksItReadOnlyFromTheSameFile) {
    const std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const std::vector<LumoRAGCollection> collections = collectionsOf(chunks, {kA, kB, kC});
    const auto inOrder = [&](std::initializer_list<std::string> ids) {
        std::vector<LumoRAGChunk> ordered;
        for (const std::string& id : ids) {
            std::copy_if(chunks.begin(), chunks.end(), std::back_inserter(ordered),
                         [&](const LumoRAGChunk& chunk) { return chunk.collectionID == id; });
        }
        return ordered;
    };
    const std::vector<LumoRAGChunk> ordered = inOrder({kA, kB, kC});

    for (const bool rewrittenMeanwhile : {false, true})
        for (const bool dropsOne : {false, true}) {
            SCOPED_TRACE(std::string(rewrittenMeanwhile ? "file rewritten" : "file as read") +
                         (dropsOne ? ", one chunk gone" : ", nothing changed"));
            std::string written[2];
            for (const bool readBefore : {false, true}) {
                const vexa_test::TemporaryDirectory root;
                LumoPersistenceStore store(root.path());
                store.rag().saveRAGIndex({collections, ordered}, LumoDataFolderLock(root.path()));

                LumoRAGStoredIndex known =
                    store.rag().loadRAGStoredIndex(store.rag().loadRAGCollections());
                ASSERT_TRUE(known.wholeFileHash);
                const auto slot = known.chunks.collectionSlot(kC);
                ASSERT_TRUE(slot);
                const std::vector<std::string> ids = known.chunks.chunkIDs(*slot);
                LumoRAGStoredChunks stored;
                std::unordered_set<std::string> storedIDs;
                std::vector<LumoRAGChunk> standIns;
                bool skipped = !dropsOne;
                for (std::size_t c = 0; c < ids.size(); ++c) {
                    if (known.chunks.chunk(c).collection != *slot) continue;
                    if (!std::exchange(skipped, true)) continue;
                    LumoRAGChunk standIn;
                    standIn.id = ids[c];
                    standIn.collectionID = kC;
                    standIn.documentID = known.chunks.documentID(c);
                    stored.numbersByID.emplace(ids[c], c);
                    storedIDs.insert(ids[c]);
                    standIns.push_back(standIn);
                }
                stored.chunks = std::move(known.chunks);
                stored.chunksFileHash = known.wholeFileHash;
                // The same chunks, in other places.
                if (rewrittenMeanwhile) {
                    store.rag().saveRAGIndex({collections, inOrder({kC, kA, kB})},
                                             LumoDataFolderLock(root.path()));
                }

                LumoRAGPendingChunks pending = readBefore ? LumoRAGPendingChunks(std::move(stored))
                                                          : LumoRAGPendingChunks(storedIDs);
                for (const auto& standIn : standIns) pending.add(standIn);
                LumoRAGCollection renamed = collections[2];
                renamed.name = "after";
                if (dropsOne) {
                    std::erase_if(renamed.documents, [&](const LumoRAGDocument& document) {
                        return std::none_of(standIns.begin(), standIns.end(),
                                            [&](const LumoRAGChunk& chunk) {
                                                return chunk.documentID == document.id;
                                            });
                    });
                }
                store.rag().replaceRAGCollection(renamed, std::move(pending),
                                                 LumoDataFolderLock(root.path()));
                written[readBefore] = vexa_test::readFile(root.path() / "rag-chunks.json");
                EXPECT_TRUE(cacheIsCurrent(root.path()));
                EXPECT_EQ(store.rag().countRAGChunks(),
                          standIns.size() + ordered.size() - inOrder({kC}).size());
            }
            EXPECT_EQ(written[1], written[0]);
        }
}

// A save that copies stored records and adds new ones assembles the cache of the new file from
// the stored cache instead of parsing the file. Whatever it copies, reorders, drops or adds, the
// cache must describe the file exactly as a parse of it does: every chunk's texts, record,
// counts and norms, and every term's postings with counts past 32 bits.
TEST(LumoRAGStore, ACopyingSaveLeavesACacheThatDescribesTheFileAsAParseDoes) {
    std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const auto more = randomCorpus();
    chunks.insert(chunks.end(), more.begin(), more.end());
    std::vector<LumoRAGChunk> ofC;
    for (const auto& chunk : chunks) {
        if (chunk.collectionID == kC) ofC.push_back(chunk);
    }
    std::vector<LumoRAGChunk> fresh{
        chunkOf(kC, "/new/one.md", "L1-L2", "cache fresh words \u00e7ok g\u00fczel"),
        chunkOf(kC, "/new/two.md", "L3-L4", "another \"quoted\" fresh line"),
    };
    // A document of two chunks that share terms, one of them counted past 32 bits.
    fresh.push_back(chunkOf(kC, "/new/two.md", "L5-L6", "fresh line again"));
    fresh[2].documentID = fresh[1].documentID;
    fresh[1].termFrequencies["heavy"] = 7'000'000'000;
    fresh[2].termFrequencies["heavy"] = 5;

    const auto vocabulary = [](const std::vector<LumoRAGChunk>& all) {
        std::set<std::string> terms;
        for (const auto& chunk : all) {
            for (const auto& [term, count] : chunk.termFrequencies) terms.emplace(term);
        }
        return terms;
    };
    std::set<std::string> terms = vocabulary(chunks);
    terms.merge(vocabulary(fresh));

    const auto expectSameIndex = [&](const LumoRAGSearchIndex& got,
                                     const LumoRAGSearchIndex& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& a = got.chunk(i);
            const auto& b = want.chunk(i);
            EXPECT_EQ(got.recordJSON(i), want.recordJSON(i));
            EXPECT_EQ(got.text(a.id), want.text(b.id));
            EXPECT_EQ(got.text(a.filePath), want.text(b.filePath));
            EXPECT_EQ(got.text(a.fileName), want.text(b.fileName));
            EXPECT_EQ(got.fileName(a.fileNameSlot), want.fileName(b.fileNameSlot));
            EXPECT_EQ(got.text(a.lineOrPage), want.text(b.lineOrPage));
            EXPECT_EQ(got.text(a.content), want.text(b.content));
            EXPECT_EQ(a.tokenCount, b.tokenCount);
            EXPECT_EQ(a.normSquares, b.normSquares);
            EXPECT_EQ(a.termCount, b.termCount);
            EXPECT_EQ(got.collectionID(a.collection), want.collectionID(b.collection));
            EXPECT_EQ(got.documentID(i), want.documentID(i));
        }
        for (const auto& term : terms) {
            SCOPED_TRACE(term);
            const auto* a = got.postings(term);
            const auto* b = want.postings(term);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a) continue;
            ASSERT_EQ(a->size(), b->size());
            for (std::size_t p = 0; p < a->size(); ++p) {
                EXPECT_EQ((*a)[p].chunk, (*b)[p].chunk);
                EXPECT_EQ(got.count((*a)[p], term), want.count((*b)[p], term));
            }
        }
    };

    struct Case {
        std::string tag;
        std::vector<std::string> stored;  // the collections whose chunks the file holds
        std::vector<std::string> listed;  // the collections the file lists before the save
        bool reversed;                    // the kept chunks of C come back in reverse order
        std::size_t keptOfC;
        bool addsFresh;
        // Written again with the same bytes by another program, so the save hashes it itself.
        bool rewrittenElsewhere = false;
    };
    const Case cases[] = {
        {"new chunks only", {kA, kB, kC}, {kA, kB, kC}, false, 0, true},
        {"kept chunks reordered beside new ones", {kA, kB, kC}, {kA, kB, kC}, true, 3, true},
        {"an unlisted collection dropped", {kA, kB, kC}, {kA, kC}, false, 2, true},
        {"kept chunks only, moved to the end",
         {kA, kB, kC},
         {kA, kB, kC},
         false,
         ofC.size(),
         false},
        // Every stored chunk kept in order at the start, then the new ones.
        {"a collection added after the others", {kA, kB}, {kA, kB}, false, 0, true},
        {"a collection added after the others to a file written elsewhere",
         {kA, kB},
         {kA, kB},
         false,
         0,
         true,
         true},
        // New, but an unlisted collection's chunks go: the stored start is not kept whole.
        {"a collection added beside an unlisted one", {kA, kB}, {kA}, false, 0, true},
        // Nothing stored is kept: the new chunks are the whole file.
        {"the first collection", {kA, kB, kC}, {}, false, 0, true},
        {"the first collection in an empty chunks file", {}, {}, false, 0, true},
    };
    // New records wait in an unnamed temporary file, or in memory where none can be made, or
    // in an unnamed file beside the chunks file, which becomes it when they start it.
    enum class Kept { inTemporaryFile, inMemory, besideChunksFile };
    const vexa_test::TemporaryDirectory spillFolder;
    // New chunks come one by one, or as an index run hands them over: each document's chunks
    // encoded and indexed together first.
    for (const Kept where : {Kept::inTemporaryFile, Kept::inMemory, Kept::besideChunksFile})
        for (const bool encodedRuns : {false, true})
            for (const auto& item : cases) {
                const bool inMemory = where == Kept::inMemory;
                SCOPED_TRACE(item.tag +
                             (inMemory                         ? ", in memory"
                              : where == Kept::inTemporaryFile ? ", in a temporary file"
                                                               : ", beside the chunks file") +
                             (encodedRuns ? ", encoded by document" : ", one by one"));
                const vexa_test::TemporaryDirectory root;
                const vexa_test::ScopedEnvironment tmpdir(
                    "TMPDIR",
                    (inMemory ? spillFolder.path() / "missing" : spillFolder.path()).string());
                LumoPersistenceStore store(root.path());
                // The collections are interleaved in the stored file, so what is kept moves.
                std::vector<LumoRAGChunk> stored;
                std::copy_if(chunks.begin(), chunks.end(), std::back_inserter(stored),
                             [&](const LumoRAGChunk& chunk) {
                                 return std::ranges::find(item.stored, chunk.collectionID) !=
                                        item.stored.end();
                             });
                store.rag().saveRAGIndex({collectionsOf(stored, item.stored), stored},
                                         LumoDataFolderLock(root.path()));
                LumoRAGStoreTestAccess::saveRAGCollections(store.rag(),
                                                           collectionsOf(chunks, item.listed));
                if (item.rewrittenElsewhere) {
                    const auto chunksFile = root.path() / "rag-chunks.json";
                    vexa_test::writeFile(chunksFile, vexa_test::readFile(chunksFile));
                }

                std::vector<LumoRAGChunk> collectionChunks;
                std::unordered_set<std::string> storedIDs;
                for (std::size_t c = 0; c < item.keptOfC; ++c) {
                    const auto& kept = item.reversed ? ofC[ofC.size() - 1 - c] : ofC[c];
                    LumoRAGChunk standIn;
                    standIn.id = kept.id;
                    standIn.collectionID = kC;
                    standIn.documentID = kept.documentID;
                    collectionChunks.push_back(standIn);
                    storedIDs.insert(kept.id);
                }
                if (item.addsFresh)
                    collectionChunks.insert(collectionChunks.end(), fresh.begin(), fresh.end());
                std::vector<LumoRAGChunk> savedOfC;
                for (const auto& chunk : collectionChunks) {
                    const auto full = std::find_if(ofC.begin(), ofC.end(),
                                                   [&](const auto& c) { return c.id == chunk.id; });
                    savedOfC.push_back(full != ofC.end() ? *full : chunk);
                }
                const LumoRAGCollection saved = collectionsOf(savedOfC, {kC}).front();
                if (!encodedRuns && where != Kept::besideChunksFile) {
                    lumo_rag_test::replaceRAGCollection(store.rag(), saved, collectionChunks,
                                                        storedIDs, LumoDataFolderLock(root.path()));
                } else if (!encodedRuns) {
                    LumoRAGPendingChunks pending(storedIDs);
                    pending.keepRecordsBeside(root.path());
                    for (const auto& chunk : collectionChunks) pending.add(chunk);
                    store.rag().replaceRAGCollection(saved, std::move(pending),
                                                     LumoDataFolderLock(root.path()));
                } else {
                    LumoRAGPendingChunks pending(storedIDs);
                    if (where == Kept::besideChunksFile) pending.keepRecordsBeside(root.path());
                    std::vector<LumoRAGChunk> handed = collectionChunks;
                    for (std::size_t c = 0; c < handed.size();) {
                        std::size_t end = c + 1;
                        const bool isNew = !storedIDs.contains(handed[c].id);
                        while (isNew && end < handed.size() &&
                               !storedIDs.contains(handed[end].id) &&
                               handed[end].documentID == handed[c].documentID) {
                            ++end;
                        }
                        auto run = isNew ? pending.encode(std::span(handed).subspan(c, end - c))
                                         : std::nullopt;
                        ASSERT_EQ(run.has_value(), isNew);
                        for (std::size_t k = c; k < end; ++k) {
                            pending.add(std::move(handed[k]), k == c && run ? &*run : nullptr);
                        }
                        c = end;
                    }
                    store.rag().replaceRAGCollection(saved, std::move(pending),
                                                     LumoDataFolderLock(root.path()));
                }

                const auto chunksFile = root.path() / "rag-chunks.json";
                const auto stamp = lumo_rag_index_cache::stampOf(chunksFile);
                const auto cached = lumo_rag_index_cache::read(
                    root.path() / ".rag-index", *stamp,
                    lumo_rag_index_cache::contentHash(vexa_test::readFile(chunksFile)));
                ASSERT_TRUE(cached);
                const LumoRAGSearchIndex parsed =
                    LumoRAGSearchIndex::fromJSON(vexa_test::readFile(chunksFile));
                expectSameIndex(LumoRAGSearchIndex::fromBinary(cached->indexBytes(),
                                                               vexa_test::readFile(chunksFile)),
                                parsed);
                EXPECT_EQ(store.rag().countRAGChunks(), parsed.size());
                EXPECT_TRUE(store.loadProblems().empty());
                // The bytes a save of the same chunks from scratch writes.
                const vexa_test::TemporaryDirectory again;
                LumoRAGStoreTestAccess::saveRAGChunks(LumoPersistenceStore(again.path()).rag(),
                                                      store.rag().loadRAGChunks());
                EXPECT_EQ(vexa_test::readFile(chunksFile),
                          vexa_test::readFile(again.path() / "rag-chunks.json"));
                for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
                    EXPECT_FALSE(entry.path().filename().native().ends_with(".tmp"))
                        << entry.path();
                }
            }
}

// A cache whose header and hash hold but whose chunk table does not read is passed over by a
// re-index's load, which then reads the chunks file itself: its chunks are still the file's
// records, which a save copies as they are, and the cache goes.
TEST(LumoRAGStore, AReindexOverACacheWithABadRowReadsTheChunksFileItself) {
    const LumoRAGChunk chunk = chunkOf(kA, "/n/notes.md", "L1-L2", "socket timeout notes");
    const LumoRAGDocument document{chunk.documentID, "/n/notes.md", "notes.md", "0", 1, 1, {}};
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore(root.path())
        .rag()
        .saveRAGIndex({{{kA, "A", {"/n"}, {document}, {}, {}}}, {chunk}},
                      LumoDataFolderLock(root.path()));
    const auto chunksFile = root.path() / "rag-chunks.json";
    const auto cacheFile = root.path() / ".rag-index";
    const std::uint64_t jsonHash =
        lumo_rag_index_cache::contentHash(vexa_test::readFile(chunksFile));
    const auto stamp = lumo_rag_index_cache::stampOf(chunksFile);
    ASSERT_TRUE(stamp);
    std::string damaged;
    {
        const auto cached = lumo_rag_index_cache::read(cacheFile, *stamp, jsonHash);
        ASSERT_TRUE(cached);
        damaged = cached->indexBytes();
    }
    // The first row's norm: past the magic, the chunk count, the row's six texts and its token
    // count.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(damaged.data() + 8 + 8 + 6 * 13 + 8, &notANumber, sizeof notANumber);
    // Written as a writer writes a cache, so that its header and hash hold; no record vouches
    // for it, so a load checks it by hashing.
    ASSERT_TRUE(lumo_rag_index_cache::write(
        cacheFile, *stamp, jsonHash, lumo_rag_index_cache::newGeneration(),
        [&](const std::function<void(std::string_view)>& append) { append(damaged); }));
    std::filesystem::remove(root.path() / ".rag-stamp");

    LumoPersistenceStore store(root.path());
    const LumoRAGStoredIndex known =
        store.rag().loadRAGStoredIndex(store.rag().loadRAGCollections());
    ASSERT_EQ(known.chunks.size(), 1U);
    ASSERT_FALSE(known.chunks.recordJSON(0).empty());
    EXPECT_EQ(Json::parse(known.chunks.recordJSON(0)).get<LumoRAGChunk>(), chunk);
    EXPECT_EQ(known.wholeFileHash, jsonHash);
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

}  // namespace
