// The view of the knowledge base where it lies, over files that are damaged on disk (bytes the
// record still vouches for, as a disk's own rot would leave them) or changed by another program
// while the view is held: every search through the store ends in the citations the chunks file
// gives, or in a refusal, never in a wrong score or a crash; a client's save meanwhile changes
// nothing the view read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Support/LumoRAGCacheDamage.hpp"
#include "Support/LumoRAGRecordSearch.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_test;
using namespace lumo_rag_cache_damage;
namespace fs = std::filesystem;

// Three collections, their chunks saved through the store as the client saves them.
struct SavedKnowledgeBase {
    vexa_test::TemporaryDirectory root;
    std::vector<LumoRAGChunk> chunks = randomCorpus();

    SavedKnowledgeBase() {
        LumoPersistenceStore store(root.path());
        store.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB, kC}), chunks},
                                 LumoDataFolderLock(root.path()));
    }
    fs::path cache() const { return root.path() / ".rag-index"; }
    fs::path chunksFile() const { return root.path() / "rag-chunks.json"; }
};

const std::vector<std::string> kQueries{"socket timeout", "gamma delta 7", "caf\u00e9 md"};
const std::vector<std::optional<std::set<std::string>>> kFilters{
    std::nullopt, std::set<std::string>{kB}, std::set<std::string>{kA, kC}};

// Every search through the store, as the client and the app make them, gives what the chunks
// file gives as it is now; scores lie in 0 … 1.
void expectAnswersOfTheChunksFile(LumoPersistenceStore& store) {
    const OfflineRAGEngine engine;
    const std::vector<LumoRAGChunk> records = store.rag().loadRAGIndex().chunks;
    for (const std::string& query : kQueries) {
        for (const auto& filter : kFilters) {
            SCOPED_TRACE(query + (filter ? " in " + *filter->begin() : ""));
            const auto want = lumoRAGRecordSearch(query, records, filter, 8);
            const auto check = [&](const lumo_rag_search::Answer& answer) {
                for (const auto& hit : answer.hits) {
                    EXPECT_TRUE(hit.score >= 0 && hit.score <= 1) << hit.score;
                }
                expectSameCitations(answer.hits, want);
            };
            check(lumo_rag_search::search(store.rag(), engine, query, filter, 8));
            check(lumo_rag_search::search(store.rag(), engine, store.rag().loadRAGQueryView(),
                                          query, filter, 8,
                                          lumo_rag_search::sharedViewReadAnew(store.rag())));
        }
    }
}

// What a holder reads of every chunk through the view (the app's document table, records and
// texts), read anew when the view refuses: the chunks file's records.
std::vector<LumoRAGChunk> lookedUpRecords(LumoRAGStore& store) {
    using Field = LumoRAGQueryIndex::TextField;
    const auto lookUp = [](const LumoRAGQueryIndex& view) {
        const auto slots = view.documentSlots();
        std::vector<LumoRAGChunk> records;
        for (std::size_t c = 0; c < view.size(); ++c) {
            LumoRAGChunk record = view.record(c);
            EXPECT_EQ(slots.keys.at(slots.ofChunk.at(c)),
                      lumoRAGDocumentKey(record.collectionID, record.documentID));
            EXPECT_EQ(view.text(c, Field::content), record.content);
            EXPECT_EQ(view.text(c, Field::fileName), record.fileName);
            records.push_back(std::move(record));
        }
        view.requireFilesUnchanged();
        return records;
    };
    const LumoRAGQueryIndex view = store.loadRAGQueryView();
    try {
        return lookUp(view);
    } catch (const LumoRAGSearchIndex::DecodeError& error) {
        lumo_rag_search::distrust(store, view, error);
        return lookUp(store.loadRAGQueryView());
    }
}

TEST(LumoRAGMappedIndex, DamageTheRecordVouchesForEndsInTheChunksFilesAnswers) {
    struct Case {
        const char* tag;
        std::function<void(const fs::path& cache, const CacheLayout& layout)> damage;
    };
    const auto rowOf = [](const CacheLayout& layout, double share) {
        return layout.row(static_cast<std::size_t>(share * (layout.chunkCount - 1)));
    };
    const Case cases[] = {
        {"a chunk's collection slot past the collections",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::uint32_t>(cache, rowOf(layout, 0.5) + kCollectionAt, 7);
         }},
        {"a chunk's document slot past the documents",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::uint32_t>(cache, rowOf(layout, 0.3) + kDocumentAt, 1'000'000);
         }},
        // Read for the chunks a search scores only: every one's.
        {"the file name slots past the names",
         [&](const fs::path& cache, const CacheLayout& layout) {
             for (std::size_t c = 0; c < layout.chunkCount; ++c) {
                 patchValue<std::uint32_t>(cache, layout.row(c) + kFileNameAt, 99'999);
             }
         }},
        {"a text reference past the chunks file",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::uint64_t>(cache, rowOf(layout, 0.2) + kContentRefAt, 1ULL << 40);
         }},
        {"a text reference to another place of the file",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::uint64_t>(cache, rowOf(layout, 0.6) + kContentRefAt, 3);
         }},
        {"a norm set to NaN",
         [&](const fs::path& cache, const CacheLayout& layout) {
             for (std::size_t c = 0; c < layout.chunkCount; ++c) {
                 patchValue(cache, layout.row(c) + kNormAt,
                            std::numeric_limits<double>::quiet_NaN());
             }
         }},
        {"a norm set to -1",
         [&](const fs::path& cache, const CacheLayout& layout) {
             for (std::size_t c = 0; c < layout.chunkCount; ++c) {
                 patchValue(cache, layout.row(c) + kNormAt, -1.0);
             }
         }},
        {"a length past its collection's sum",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::int64_t>(cache, rowOf(layout, 0.4) + kTokenCountAt, 1LL << 50);
         }},
        {"a collection's chunk count in the totals set to 0",
         [&](const fs::path& cache, const CacheLayout& layout) {
             patchValue<std::uint64_t>(cache, layout.totalsAt + 16, 0);
         }},
        {"a collection id made equal to another's",
         [&](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = vexa_test::readFile(cache);
             const std::size_t first = layout.collectionsAt + 4;
             patch(cache, first + 4 + 36 + 4, bytes.substr(first + 4, 36));
         }},
        // Still a key of the form's, so only its collection against the row's tells it.
        {"a document key naming another of the collections",
         [&](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = vexa_test::readFile(cache);
             const std::string_view body = indexBytesOf(bytes);
             const std::size_t firstKey =
                 kHeaderBytes + valueIn<std::uint64_t>(body, body.size() - 56) + 4 + 4;
             const std::size_t firstID = layout.collectionsAt + 4 + 4;
             const std::string_view keyCollection = std::string_view(bytes).substr(firstKey, 36);
             const std::size_t other = bytes.substr(firstID, 36) == keyCollection ? 1 : 0;
             patch(cache, firstKey, bytes.substr(firstID + other * (36 + 4), 36));
         }},
        // A well-formed string token of the chunks file, but of the record before the row's.
        {"a text reference to the text of another record",
         [&](const fs::path& cache, const CacheLayout& layout) {
             const std::string bytes = vexa_test::readFile(cache);
             const std::size_t row = layout.row(1);
             patch(cache, row + kContentRefAt, bytes.substr(layout.row(0) + kContentRefAt, 13));
         }},
        {"random bytes over the chunk table",
         [&](const fs::path& cache, const CacheLayout& layout) {
             std::mt19937 random(7);
             std::string noise(layout.chunkCount * kRowBytes, '\0');
             for (char& byte : noise) byte = static_cast<char>(random());
             patch(cache, layout.row(0), noise);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        const SavedKnowledgeBase saved;
        item.damage(saved.cache(), layoutOf(saved.cache()));
        vouchForCacheAsItIs(saved.root.path());
        const std::string damaged = vexa_test::readFile(saved.cache());
        LumoPersistenceStore store(saved.root.path());
        expectAnswersOfTheChunksFile(store);
        EXPECT_EQ(lookedUpRecords(store.rag()), store.rag().loadRAGIndex().chunks);
        EXPECT_TRUE(store.loadProblems().empty());
        // The damage was met, and the cache made again from the chunks file.
        EXPECT_TRUE(!fs::exists(saved.cache()) || vexa_test::readFile(saved.cache()) != damaged);
    }
}

// A view held while another program changes the files: whatever it had read, the next read
// tells the change, and the search is answered from the files as they now are.
TEST(LumoRAGMappedIndex, FilesChangedUnderAHeldViewAreReadAnewNotMisread) {
    struct Case {
        const char* tag;
        std::function<void(const SavedKnowledgeBase& saved)> change;
        // Whether the chunks file itself let the view down, not only its cache; absent: the view
        // stays sound.
        std::optional<bool> chunksFileChanged;
    };
    const auto cut = [](const fs::path& file, double share) {
        fs::resize_file(file, static_cast<std::size_t>(fs::file_size(file) * share));
    };
    const Case cases[] = {
        {"the cache emptied", [&](const auto& saved) { cut(saved.cache(), 0); }, false},
        {"the cache cut to half", [&](const auto& saved) { cut(saved.cache(), 0.5); }, false},
        {"random bytes over the cache's chunk table",
         [](const auto& saved) {
             const CacheLayout layout = layoutOf(saved.cache());
             patch(saved.cache(), layout.row(0),
                   std::string(layout.chunkCount * kRowBytes, '\x5A'));
         },
         false},
        {"the chunks file emptied", [&](const auto& saved) { cut(saved.chunksFile(), 0); }, true},
        {"the chunks file cut to half", [&](const auto& saved) { cut(saved.chunksFile(), 0.5); },
         true},
        {"the chunks file written again 7 bytes further on",
         [](const auto& saved) {
             vexa_test::writeFile(saved.chunksFile(),
                                  "       " + vexa_test::readFile(saved.chunksFile()));
         },
         true},
        {"another save by the client",
         [](const auto& saved) {
             LumoPersistenceStore client(saved.root.path());
             std::vector<LumoRAGChunk> chunks = saved.chunks;
             chunks.push_back(chunkOf(kB, "/added.md", "L1-L1", "socket timeout added"));
             client.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB, kC}), chunks},
                                       LumoDataFolderLock(saved.root.path()));
         },
         std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        const SavedKnowledgeBase saved;
        LumoPersistenceStore store(saved.root.path());
        const LumoRAGQueryIndex view = store.rag().loadRAGQueryView();
        ASSERT_NE(view.cacheFile(), nullptr);
        const OfflineRAGEngine engine;
        const auto before = engine.search("socket timeout", view, std::nullopt, 8);
        item.change(saved);

        const auto answer =
            lumo_rag_search::search(store.rag(), engine, view, "socket timeout", std::nullopt, 8,
                                    lumo_rag_search::sharedViewReadAnew(store.rag()));
        if (!item.chunksFileChanged) {
            // Its own files stay as they were mapped: it answers as before.
            EXPECT_FALSE(answer.unreadable);
            expectSameCitations(answer.hits, before);
            continue;
        }
        ASSERT_TRUE(answer.unreadable);
        EXPECT_EQ(answer.unreadable->chunksFileChanged, *item.chunksFileChanged);
        expectAnswersOfTheChunksFile(store);
        EXPECT_EQ(lookedUpRecords(store.rag()), store.rag().loadRAGIndex().chunks);
        // A look-up of records through the held view refuses; it never hands out other bytes.
        EXPECT_THROW(
            {
                for (std::size_t c = 0; c < view.size(); ++c) (void)view.record(c);
                view.requireFilesUnchanged();
            },
            LumoRAGSearchIndex::DecodeError);
    }
}

// Searches that meet a damaged cache together read the chunks file once between them: the first
// reads it anew and writes the cache, the others wait for it and read the cache it wrote, so that
// a burst of searches costs one read of the knowledge base and not one each.
TEST(LumoRAGMappedIndex, SearchesMeetingADamagedCacheTogetherReadTheChunksFileOnce) {
    constexpr int kSearches = 6;
    struct CountingReads : LumoRAGStoreObserver {
        std::mutex lock;
        std::condition_variable changed;
        int reads = 0;
        // Each read waits, at most a generous while, for the others to come beside it, as they
        // would if every search read the file itself.
        void wholeChunksRead() override {
            std::unique_lock guard(lock);
            ++reads;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(3), [&] { return reads >= kSearches; });
        }
    };
    const SavedKnowledgeBase saved;
    LumoPersistenceStore store(saved.root.path());
    const LumoRAGQueryIndex view = store.rag().loadRAGQueryView();
    ASSERT_NE(view.cacheFile(), nullptr);
    const OfflineRAGEngine engine;
    const auto want =
        lumoRAGRecordSearch("socket timeout", store.rag().loadRAGIndex().chunks, std::nullopt, 8);
    fs::resize_file(saved.cache(), fs::file_size(saved.cache()) / 2);
    const auto observer = std::make_shared<CountingReads>();
    store.rag().setObserver(observer);

    std::vector<lumo_rag_search::Answer> answers(kSearches);
    {
        std::latch start(kSearches);
        std::vector<std::jthread> searches;
        for (int s = 0; s < kSearches; ++s) {
            searches.emplace_back([&, s] {
                start.arrive_and_wait();
                answers[s] = lumo_rag_search::search(
                    store.rag(), engine, view, "socket timeout", std::nullopt, 8,
                    lumo_rag_search::sharedViewReadAnew(store.rag()));
            });
        }
    }
    EXPECT_EQ(observer->reads, 1);
    for (const auto& answer : answers) {
        EXPECT_TRUE(answer.unreadable);
        expectSameCitations(answer.hits, want);
    }
    // The cache it wrote serves the next view too.
    ASSERT_NE(store.rag().loadRAGQueryView().cacheFile(), nullptr);
    EXPECT_EQ(observer->reads, 1);
}

// Holders of one view that meet its damage together (the gateway's requests, the playground, a
// chat's grounding) are handed one view read anew between them, made by one read, and so are
// those that ask while any holder keeps it; the view read anew letting its own holder down is
// read anew again, and once no one holds it a holder of the old view reads the cache it left.
TEST(LumoRAGMappedIndex, HoldersOfADamagedViewShareTheOneReadAnew) {
    constexpr int kHolders = 8;
    struct CountingReads : LumoRAGStoreObserver {
        std::atomic<int> reads = 0;
        void wholeChunksRead() override { ++reads; }
    };
    const SavedKnowledgeBase saved;
    LumoPersistenceStore store(saved.root.path());
    const LumoRAGQueryIndex view = store.rag().loadRAGQueryView();
    ASSERT_NE(view.cacheFile(), nullptr);
    const auto want =
        lumoRAGRecordSearch("socket timeout", store.rag().loadRAGIndex().chunks, std::nullopt, 8);
    fs::resize_file(saved.cache(), fs::file_size(saved.cache()) / 2);
    const auto observer = std::make_shared<CountingReads>();
    store.rag().setObserver(observer);
    const LumoRAGSearchIndex::DecodeError met("bad posting");
    std::atomic<int> told = 0;
    const OfflineRAGEngine::ReadAnew readAnew = lumo_rag_search::distrustThenReadAnew(
        store.rag(), lumo_rag_search::sharedViewReadAnew(store.rag()),
        [&](const lumo_rag_search::Unreadable& unreadable) {
            EXPECT_EQ(unreadable.reason, "bad posting");
            ++told;
        });

    std::vector<std::shared_ptr<const LumoRAGQueryIndex>> handed(kHolders);
    {
        std::latch start(kHolders);
        std::vector<std::jthread> holders;
        for (int h = 0; h < kHolders; ++h) {
            holders.emplace_back([&, h] {
                start.arrive_and_wait();
                handed[h] = readAnew(view, met);
            });
        }
    }
    EXPECT_EQ(observer->reads.load(), 1);
    EXPECT_EQ(told.load(), kHolders);
    ASSERT_NE(handed[0], nullptr);
    for (const auto& each : handed) EXPECT_EQ(each, handed[0]);
    const OfflineRAGEngine engine;
    expectSameCitations(engine.search("socket timeout", *handed[0], std::nullopt, 8), want);
    // Asked later, while it is held: the same.
    EXPECT_EQ(readAnew(view, met), handed[0]);

    // The view read anew lets its own holder down: another is read.
    const std::shared_ptr<const LumoRAGQueryIndex> again = readAnew(*handed[0], met);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, handed[0]);
    EXPECT_EQ(observer->reads.load(), 2);

    // Held by no one any more: a holder of the old view reads the cache the last read wrote.
    handed.clear();
    const std::shared_ptr<const LumoRAGQueryIndex> later = readAnew(view, met);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->cacheFile(), nullptr);
    EXPECT_EQ(observer->reads.load(), 2);
}

}  // namespace
