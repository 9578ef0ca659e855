// Saves and searches over a search-index cache that is damaged but passes its checks: vouched for
// by the record as a disk's own damage leaves it, or with its integrity data made again as a
// program that rewrote it would leave them. The cache is derived data: what a save writes and what
// a search answers are what the chunks file alone gives, and the same save over no cache writes
// the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Support/LumoRAGCacheDamage.hpp"
#include "Support/LumoRAGReplaceCollection.hpp"
#include "Support/LumoRAGSmallStore.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_small_store;
using namespace lumo_rag_cache_damage;

const std::string kA = fixedID('A', 1);
const std::string kB = fixedID('B', 2);
const std::string kC = fixedID('C', 3);
// The collection an add brings.
const std::string kD = fixedID('D', 4);

// Three collections of two documents each, saved one after the other as three index runs save
// them: A's chunks come first in the file, then B's, then C's; in the cache A has slot 0, B 1
// and C 2.
const std::vector<LumoRAGChunk>& storedChunks() {
    static const std::vector<LumoRAGChunk> chunks{
        chunkOf(kA, 1, 1, "socket timeout notes common"),
        chunkOf(kA, 1, 2, "timeout again common alpha"),
        chunkOf(kA, 2, 3, "cache common alpha beta"),
        chunkOf(kB, 3, 4, "socket socket cache common"),
        chunkOf(kB, 3, 5, "beta gamma common"),
        chunkOf(kB, 4, 6, "timeout only common"),
        chunkOf(kC, 5, 7, "caf\u00e9 na\u00efve common timeout"),
        chunkOf(kC, 6, 8, "cache \"quoted\" common"),
        chunkOf(kC, 6, 9, "gamma delta common socket"),
    };
    return chunks;
}
constexpr std::size_t kFirstOfB = 3;

std::vector<LumoRAGChunk> storedOf(const std::string& collection) {
    return chunksOf(collection, storedChunks());
}

std::vector<std::string> idsOf(const std::vector<LumoRAGChunk>& chunks) {
    std::vector<std::string> ids;
    for (const LumoRAGChunk& chunk : chunks) ids.push_back(chunk.id);
    return ids;
}

const std::vector<std::string> kQueries{"socket timeout", "cache common", "alpha gamma beta"};
const std::vector<CollectionFilter> kFilters{std::nullopt, std::set<std::string>{kA},
                                             std::set<std::string>{kB, kC}};

// How the damaged cache is made to pass a load's checks.
enum class Passes { vouchedFor, rehashed };
const Passes kPasses[] = {Passes::vouchedFor, Passes::rehashed};
std::string nameOf(Passes passes) {
    return passes == Passes::vouchedFor ? "vouched for" : "rehashed";
}

using Damage = std::function<void(const fs::path& cache, const CacheLayout& layout)>;
struct DamageCase {
    const char* tag;
    Damage damage;
};

// The three collections saved in a folder of their own, their cache damaged and made to pass.
struct DamagedFolder {
    vexa_test::TemporaryDirectory root;

    DamagedFolder(const Damage& damage, Passes passes) {
        LumoPersistenceStore store(root.path());
        for (const std::string& id : {kA, kB, kC}) {
            lumo_rag_test::replaceRAGCollection(store.rag(), listingOf(id, storedChunks()),
                                                storedOf(id), {}, LumoDataFolderLock(root.path()));
        }
        damage(cache(), layoutOf(cache()));
        if (passes == Passes::vouchedFor) {
            vouchForCacheAsItIs(root.path());
        } else {
            rehashCache(root.path());
        }
    }
    fs::path cache() const { return root.path() / ".rag-index"; }
};

using Save = std::function<void(LumoRAGStore& rag, const LumoDataFolderLock& lock)>;

// The save run over the damaged folder, and the same save over a copy of it without the cache;
// what each wrote, decoded.
struct SavedBoth {
    std::optional<SavedFiles> got;
    std::optional<SavedFiles> want;
};
SavedBoth saveWithAndWithoutCache(const fs::path& folder, const Save& save) {
    const vexa_test::TemporaryDirectory reference;
    copyWithoutCache(folder, reference.path());
    {
        LumoPersistenceStore store(reference.path());
        save(store.rag(), LumoDataFolderLock(reference.path()));
    }
    LumoPersistenceStore store(folder);
    save(store.rag(), LumoDataFolderLock(folder));
    return {decodedFiles(folder), decodedFiles(reference.path())};
}

void expectSameFiles(const SavedBoth& saved) {
    ASSERT_TRUE(saved.want);
    ASSERT_TRUE(saved.got) << "the saved files do not decode";
    EXPECT_EQ(whereTheyDiffer(*saved.got, *saved.want), "");
}

// The saves the tests make: a collection that is new, one removed, and A indexed again with a
// stand-in for its stored second document and one new chunk for its first.
void addD(LumoRAGStore& rag, const LumoDataFolderLock& lock) {
    const std::vector<LumoRAGChunk> added{chunkOf(kD, 7, 10, "socket timeout added common"),
                                          chunkOf(kD, 7, 11, "gamma added")};
    lumo_rag_test::replaceRAGCollection(rag, listingOf(kD, added), added, {}, lock);
}
Save removing(const std::string& id) {
    return [id](LumoRAGStore& rag, const LumoDataFolderLock& lock) {
        rag.removeRAGCollection(id, lock);
    };
}
// What an index run hands over for a stored chunk it keeps.
LumoRAGChunk standInFor(const LumoRAGChunk& stored) {
    LumoRAGChunk standIn;
    standIn.id = stored.id;
    standIn.collectionID = stored.collectionID;
    standIn.documentID = stored.documentID;
    return standIn;
}
void reindexA(LumoRAGStore& rag, const LumoDataFolderLock& lock) {
    const LumoRAGChunk standIn = standInFor(storedChunks()[2]);
    const std::vector<LumoRAGChunk> chunks{chunkOf(kA, 1, 12, "socket timeout rewritten common"),
                                           standIn};
    std::vector<LumoRAGChunk> listed = chunks;
    listed[1] = storedChunks()[2];
    lumo_rag_test::replaceRAGCollection(rag, listingOf(kA, listed), chunks, {standIn.id}, lock);
}

// The ways a search reads the knowledge base through the store: a query's terms, the app's view,
// the whole index, and the client's search, which reads the files anew when its view refuses.
enum class Load { queryIndex, queryView, searchIndex, clientSearch };
const std::pair<Load, const char*> kLoads[] = {{Load::queryIndex, "loadRAGQueryIndex"},
                                               {Load::queryView, "loadRAGQueryView"},
                                               {Load::searchIndex, "loadRAGSearchIndex"},
                                               {Load::clientSearch, "lumo_rag_search::search"}};

// Per query, per filter, in the order of answersOfTheChunksFileAlone.
void expectAnswersOfTheChunksFile(const fs::path& folder, Load load) {
    const vexa_test::TemporaryDirectory scratch;
    const auto want = answersOfTheChunksFileAlone(folder, scratch.path(), kQueries, kFilters);
    LumoPersistenceStore store(folder);
    LumoRAGStore& rag = store.rag();
    const OfflineRAGEngine engine;
    std::optional<LumoRAGQueryIndex> view;
    if (load == Load::queryView) view = rag.loadRAGQueryView();
    std::optional<LumoRAGSearchIndex> whole;
    if (load == Load::searchIndex) whole = rag.loadRAGSearchIndex();
    std::size_t answer = 0;
    for (const std::string& query : kQueries) {
        for (const CollectionFilter& filter : kFilters) {
            SCOPED_TRACE(query + (filter ? " in " + *filter->begin() : ""));
            std::vector<LumoCitation> got;
            switch (load) {
                case Load::queryIndex:
                    got = engine.search(query, rag.loadRAGQueryIndex(lumo_rag_test::termsOf(query)),
                                        filter, 8);
                    break;
                case Load::queryView:
                    got = engine.search(query, *view, filter, 8);
                    break;
                case Load::searchIndex:
                    got = engine.search(query, *whole, filter, 8);
                    break;
                case Load::clientSearch:
                    got = lumo_rag_search::search(rag, engine, query, filter, 8).hits;
                    break;
            }
            EXPECT_EQ(whereTheyDiffer(got, want[answer++]), "");
        }
    }
    EXPECT_TRUE(store.loadProblems().empty());
}

// A document key of A's second document names B instead, still a well-formed id of the same
// length: the key's collection is the row's collection or the cache is not read. Every load a
// search makes answers as the chunks file alone (also once the collections were saved since, when
// the record no longer tells that every chunk is listed), and an add writes no such key into its
// cache.
TEST(LumoRAGSaveOverDamagedCache, ADocumentKeyNamingAnotherCollectionIsNeverTakenForIt) {
    const Damage keyOfB = [](const fs::path& cache, const CacheLayout& layout) {
        const std::string bytes = bytesOf(cache);
        const std::size_t second = valueIn<std::uint32_t>(bytes, layout.row(2) + kDocumentAt);
        ASSERT_EQ(bytes.substr(layout.documentKeyAt.at(second), kA.size()), kA);
        patch(cache, layout.documentKeyAt.at(second), kB);
    };
    for (const Passes passes : kPasses) {
        for (const bool collectionsSavedSince : {false, true}) {
            for (const auto& [load, name] : kLoads) {
                SCOPED_TRACE(nameOf(passes) + (collectionsSavedSince ? ", collections saved" : "") +
                             ", " + name);
                const DamagedFolder folder(keyOfB, passes);
                if (collectionsSavedSince) {
                    LumoPersistenceStore store(folder.root.path());
                    LumoRAGStoreTestAccess::saveRAGCollections(store.rag(),
                                                               store.rag().loadRAGCollections());
                }
                expectAnswersOfTheChunksFile(folder.root.path(), load);
            }
        }
        SCOPED_TRACE(nameOf(passes) + ", after an add");
        const DamagedFolder folder(keyOfB, passes);
        expectSameFiles(saveWithAndWithoutCache(folder.root.path(), addD));
        if (fs::exists(folder.cache())) {
            const std::string cache = vexa_test::readFile(folder.cache());
            EXPECT_EQ(LumoRAGSearchIndex::chunksPerDocumentOfBinary(indexBytesOf(cache)),
                      LumoRAGSearchIndex::fromJSON(
                          vexa_test::readFile(folder.root.path() / "rag-chunks.json"))
                          .chunksPerDocument());
        }
        for (const auto& [load, name] : kLoads) {
            SCOPED_TRACE(name);
            expectAnswersOfTheChunksFile(folder.root.path(), load);
        }
    }
}

// B's first record is referenced from 32 bytes before its `{`, in A's last record: a removal of
// A copies only whole records of the collections it keeps, so the chunks file it writes is the
// one a removal over no cache writes, and the saves after it work.
TEST(LumoRAGSaveOverDamagedCache, ARemovalOverARecordReferenceStartingEarlyWritesWholeRecords) {
    const Damage early = [](const fs::path& cache, const CacheLayout& layout) {
        const std::string bytes = bytesOf(cache);
        const std::size_t ref = layout.row(kFirstOfB) + kRecordRefAt;
        patchValue<std::uint64_t>(cache, ref, valueIn<std::uint64_t>(bytes, ref) - 32);
        patchValue<std::uint32_t>(cache, ref + 8, valueIn<std::uint32_t>(bytes, ref + 8) + 32);
    };
    for (const Passes passes : kPasses) {
        SCOPED_TRACE(nameOf(passes));
        const DamagedFolder folder(early, passes);
        const fs::path& root = folder.root.path();
        expectSameFiles(saveWithAndWithoutCache(root, removing(kA)));
        {
            LumoPersistenceStore store(root);
            (void)store.rag().loadRAGIndex();
            EXPECT_TRUE(store.loadProblems().empty());
        }
        EXPECT_NO_THROW(expectSameFiles(saveWithAndWithoutCache(root, addD)));
        EXPECT_NO_THROW(expectSameFiles(saveWithAndWithoutCache(root, removing(kC))));
        expectAnswersOfTheChunksFile(root, Load::clientSearch);
    }
}

// The cache says a chunk of B is A's, by its collection id or by its row's slot (with its
// collection's totals moved along so that a whole read's sums hold): a re-index of A decides
// what it keeps of B by what the chunks file's records say, so B keeps every chunk and every
// document it lists.
TEST(LumoRAGSaveOverDamagedCache, AReindexOverADamagedCollectionIDKeepsEveryChunkOfTheOthers) {
    const DamageCase cases[] = {
        {"B's id in the collection ids rewritten to A's",
         [](const fs::path& cache, const CacheLayout& layout) {
             patch(cache, layout.collectionIDAt.at(1), kA);
         }},
        {"a row of B given A's slot, and its chunk counted in A's totals",
         [](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = bytesOf(cache);
             const std::size_t row = layout.row(kFirstOfB);
             ASSERT_EQ(valueIn<std::uint32_t>(bytes, row + kCollectionAt), 1U);
             patchValue<std::uint32_t>(cache, row + kCollectionAt, 0);
             const auto length = static_cast<std::uint64_t>(
                 std::max<std::int64_t>(valueIn<std::int64_t>(bytes, row + kTokenCountAt), 1));
             for (const auto& [slot, sign] : {std::pair{0, 1}, std::pair{1, -1}}) {
                 const std::size_t at = layout.totals(slot);
                 patchValue<std::uint64_t>(cache, at, valueIn<std::uint64_t>(bytes, at) + sign);
                 patchValue<std::uint64_t>(cache, at + 8,
                                           valueIn<std::uint64_t>(bytes, at + 8) + sign * length);
             }
         }},
    };
    for (const Passes passes : kPasses) {
        for (const DamageCase& item : cases) {
            SCOPED_TRACE(nameOf(passes) + ", " + item.tag);
            const DamagedFolder folder(item.damage, passes);
            const SavedBoth saved = saveWithAndWithoutCache(folder.root.path(), reindexA);
            expectSameFiles(saved);
            ASSERT_TRUE(saved.got);
            EXPECT_EQ(idsOf(chunksOf(kB, saved.got->chunks)), idsOf(storedOf(kB)));
            LumoPersistenceStore store(folder.root.path());
            const LumoRAGIndex index = store.rag().loadRAGIndex();
            for (const LumoRAGCollection& collection : index.collections) {
                SCOPED_TRACE(collection.name);
                for (const LumoRAGDocument& document : collection.documents) {
                    EXPECT_EQ(std::ranges::count_if(index.chunks,
                                                    [&](const LumoRAGChunk& chunk) {
                                                        return chunk.documentID == document.id;
                                                    }),
                              document.chunkCount)
                        << document.fileName;
                }
            }
        }
    }
}

// B indexed again with nothing new: stand-ins for all three of its stored chunks.
void reindexBUnchanged(LumoRAGStore& rag, const LumoDataFolderLock& lock) {
    std::vector<LumoRAGChunk> standIns;
    std::unordered_set<std::string> ids;
    for (const LumoRAGChunk& chunk : storedOf(kB)) {
        standIns.push_back(standInFor(chunk));
        ids.insert(chunk.id);
    }
    lumo_rag_test::replaceRAGCollection(rag, listingOf(kB, storedChunks()), standIns, ids, lock);
}
// A indexed again from new chunks alone.
void reindexAFresh(LumoRAGStore& rag, const LumoDataFolderLock& lock) {
    const std::vector<LumoRAGChunk> chunks{chunkOf(kA, 1, 12, "socket timeout rewritten common")};
    lumo_rag_test::replaceRAGCollection(rag, listingOf(kA, chunks), chunks, {}, lock);
}

// The first term's posting list made bytes no list decodes to: a read of the chunks alone, or one
// that leaves the postings in the cache, passes it over; a whole read does not.
void spoilFirstPostings(const fs::path& cache, const CacheLayout& layout) {
    const std::string bytes = bytesOf(cache);
    std::size_t at = layout.termsAt + 4;
    at += 4 + valueIn<std::uint32_t>(bytes, at) + 4;
    const auto listBytes = valueIn<std::uint32_t>(bytes, at);
    patch(cache, at + 4, std::string(listBytes, '\xFF'));
}

// A save plans from one read of the stored rows and may copy from another, made whole, that
// falls back to the chunks file where the cache fails it. A cache whose rows mislead the first
// read while its postings fail the second: the plan must not stand on the rows that only the
// first read took. B keeps both of its documents, and C every chunk.
TEST(LumoRAGSaveOverDamagedCache, ASaveNeverPlansFromRowsItDidNotCheck) {
    struct Case {
        const char* tag;
        Damage damage;
        Save save;
        std::string kept;
    };
    const Case cases[] = {
        {"an id of B's second document a byte short, B indexed again unchanged",
         [](const fs::path& cache, const CacheLayout& layout) {
             const std::size_t ref = layout.row(kFirstOfB + 2);
             patchValue<std::uint32_t>(cache, ref + 8,
                                       valueIn<std::uint32_t>(bytesOf(cache), ref + 8) - 1);
             spoilFirstPostings(cache, layout);
         },
         reindexBUnchanged, kB},
        {"C's collection id and document keys made D's, A indexed again from new chunks",
         [](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = bytesOf(cache);
             patch(cache, layout.collectionIDAt.at(2), kD);
             for (const std::size_t key : layout.documentKeyAt) {
                 if (bytes.substr(key, kC.size()) == kC) patch(cache, key, kD);
             }
             spoilFirstPostings(cache, layout);
         },
         reindexAFresh, kC},
    };
    for (const Passes passes : kPasses) {
        for (const Case& item : cases) {
            SCOPED_TRACE(nameOf(passes) + ", " + item.tag);
            const DamagedFolder folder(item.damage, passes);
            const SavedBoth saved = saveWithAndWithoutCache(folder.root.path(), item.save);
            expectSameFiles(saved);
            ASSERT_TRUE(saved.got);
            EXPECT_EQ(idsOf(chunksOf(item.kept, saved.got->chunks)), idsOf(storedOf(item.kept)));
        }
    }
}

// Damage to a row of B that the reads of a save let through, but a search's do not: "bad text"
// and "bad norm".
const std::vector<DamageCase>& rowsASearchRefuses() {
    static const std::vector<DamageCase> cases{
        {"the content referenced from its opening quote",
         [](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = bytesOf(cache);
             const std::size_t ref = layout.row(kFirstOfB) + kContentRefAt;
             patchValue<std::uint64_t>(cache, ref, valueIn<std::uint64_t>(bytes, ref) - 1);
             patchValue<std::uint32_t>(cache, ref + 8, valueIn<std::uint32_t>(bytes, ref + 8) + 1);
         }},
        {"a norm of 0",
         [](const fs::path& cache, const CacheLayout& layout) {
             patchValue<double>(cache, layout.row(kFirstOfB) + kNormAt, 0.0);
         }},
    };
    return cases;
}

// The removal of A writes the new cache from what the chunks file holds, so the next search
// neither refuses nor answers otherwise than the chunks file alone.
TEST(LumoRAGSaveOverDamagedCache, ARemovalCarriesNoDamagedRowIntoTheNextSearch) {
    for (const Passes passes : kPasses) {
        for (const DamageCase& item : rowsASearchRefuses()) {
            SCOPED_TRACE(nameOf(passes) + ", " + item.tag);
            const DamagedFolder folder(item.damage, passes);
            const fs::path& root = folder.root.path();
            expectSameFiles(saveWithAndWithoutCache(root, removing(kA)));

            const vexa_test::TemporaryDirectory scratch;
            const auto want = answersOfTheChunksFileAlone(root, scratch.path(), kQueries, kFilters);
            LumoPersistenceStore store(root);
            const OfflineRAGEngine engine;
            const LumoRAGQueryIndex view = store.rag().loadRAGQueryView();
            std::size_t answer = 0;
            for (const std::string& query : kQueries) {
                for (const CollectionFilter& filter : kFilters) {
                    SCOPED_TRACE(query + (filter ? " in " + *filter->begin() : ""));
                    const auto client =
                        lumo_rag_search::search(store.rag(), engine, query, filter, 8);
                    EXPECT_FALSE(client.unreadable) << client.unreadable->reason;
                    EXPECT_EQ(whereTheyDiffer(client.hits, want[answer]), "");
                    try {
                        EXPECT_EQ(
                            whereTheyDiffer(engine.search(query, view, filter, 8), want[answer]),
                            "");
                    } catch (const LumoRAGSearchIndex::DecodeError& error) {
                        ADD_FAILURE() << "the app's view refused: " << error.what();
                    }
                    ++answer;
                }
            }
        }
    }
}

// The same rows in a cache sealed as its writer seals one. An add of D copies the stored chunks
// file whole and keeps the stored rows as they are, unread against their records, so the cache it
// writes holds them: a search of the client, and one over the app's view (read again once a
// search was refused, as the app does), that meets one is refused and answered from the chunks
// file, and none answers otherwise than the chunks file alone.
TEST(LumoRAGSaveOverDamagedCache, ASearchRefusingRowsAnAddKeptAnswersFromTheChunksFile) {
    for (const DamageCase& item : rowsASearchRefuses()) {
        for (const bool overTheAppsView : {false, true}) {
            SCOPED_TRACE(std::string(item.tag) + (overTheAppsView ? ", the app's view" : ""));
            const DamagedFolder folder(item.damage, Passes::rehashed);
            const fs::path& root = folder.root.path();
            expectSameFiles(saveWithAndWithoutCache(root, addD));

            const vexa_test::TemporaryDirectory scratch;
            const auto want = answersOfTheChunksFileAlone(root, scratch.path(), kQueries, kFilters);
            LumoPersistenceStore store(root);
            LumoRAGStore& rag = store.rag();
            const OfflineRAGEngine engine;
            std::optional<LumoRAGQueryIndex> view;
            if (overTheAppsView) view = rag.loadRAGQueryView();
            bool refused = false;
            std::size_t answer = 0;
            for (const std::string& query : kQueries) {
                for (const CollectionFilter& filter : kFilters) {
                    SCOPED_TRACE(query + (filter ? " in " + *filter->begin() : ""));
                    const lumo_rag_search::Answer got =
                        overTheAppsView
                            ? lumo_rag_search::search(rag, engine, *view, query, filter, 8,
                                                      lumo_rag_search::sharedViewReadAnew(rag))
                            : lumo_rag_search::search(rag, engine, query, filter, 8);
                    if (got.unreadable) {
                        refused = true;
                        if (overTheAppsView) view = rag.loadRAGQueryView();
                    }
                    EXPECT_EQ(whereTheyDiffer(got.hits, want[answer++]), "");
                }
            }
            EXPECT_TRUE(refused) << "no search met the row the add kept";
            EXPECT_TRUE(store.loadProblems().empty());
        }
    }
}

}  // namespace
