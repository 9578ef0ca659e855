// The compact retrieval index: it ranks as the chunk records do, ties included, however it is built
// or read; its binary form, in pieces or assembled from a stored one, is whole, and damage refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Support/LumoRAGBinaryOf.hpp"
#include "Support/LumoRAGRecordSearch.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGCachedTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGStoredRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_test;

// Two terms in every chunk, so their idf is tiny, and a chunk holding nothing else: its norm is
// made of those two terms alone, weighed almost to nothing.
std::vector<LumoRAGChunk> everywhereCorpus() {
    std::vector<LumoRAGChunk> chunks;
    for (int i = 0; i < 3'000; ++i) {
        chunks.push_back(chunkOf(kA, "/e/" + std::to_string(i % 7) + ".md", "L1-L1",
                                 "cache common filler" + std::to_string(i)));
    }
    chunks.push_back(chunkOf(kA, "/e/x.md", "L1-L1", "cache cache common common common common"));
    return chunks;
}

// Terms far apart, counted once and more: chunks that lie a byte, two and three bytes of
// distance from the one before in their postings.
std::vector<LumoRAGChunk> sparseCorpus() {
    std::vector<LumoRAGChunk> chunks;
    for (int i = 0; i < 9'000; ++i) {
        std::string content = "filler" + std::to_string(i % 50);
        if (i == 3 || i == 70 || i == 8'990) content += " rare";
        if (i == 40 || i == 8'999) content += " rare rare rare";
        chunks.push_back(chunkOf(i % 2 == 0 ? kA : kB, "/s/" + std::to_string(i % 11) + ".md",
                                 "L" + std::to_string(i) + "-L" + std::to_string(i), content));
    }
    return chunks;
}

// The binary form ends with the places of its seven sections; the place of the `n`th.
std::size_t sectionPlace(std::string_view binary, std::size_t n) {
    std::uint64_t value = 0;
    std::memcpy(&value, binary.data() + binary.size() - 7 * 8 + n * 8, 8);
    return static_cast<std::size_t>(value);
}

// The first posting of `term`'s list in the binary form made to name a chunk no table holds;
// gives the place of the term's entry. The terms' entries lie in the third section: a term, its
// posting count, its list's length and the list.
std::size_t damageFirstPosting(std::string& binary, std::string_view term) {
    const auto length = static_cast<std::uint32_t>(term.size());
    const std::string entry =
        std::string(reinterpret_cast<const char*>(&length), 4) + std::string(term);
    const std::size_t at = binary.find(entry, sectionPlace(binary, 2));
    EXPECT_LT(at, sectionPlace(binary, 3));
    binary.at(at + entry.size() + 8) = 0x7F;
    return at;
}

// The cache `root`/cache read as an add reads it, its postings left in the mapped file, over
// `root`/rag-chunks.json; with `pagesLetGo`, the file's pages are let go once read.
LumoRAGSearchIndex::WithKeptPostings keptFromFiles(const std::filesystem::path& root,
                                                   bool pagesLetGo = true) {
    const auto cache = std::make_shared<const vexa_files::VexaMappedFile>(
        *vexa_files::mapWholeFile(root / "cache", {}));
    return LumoRAGSearchIndex::fromBinaryKeepingPostings(
        cache->bytes(), cache, *vexa_files::mapWholeFile(root / "rag-chunks.json", {}),
        pagesLetGo ? cache.get() : nullptr);
}

TEST(LumoRAGSearchIndex, RanksLikeTheChunkRecordsHoweverItIsBuilt) {
    const std::vector<std::string> queries{
        "cache",
        "cache cache common",
        "common",
        "md notes",
        "7",
        "caf\u00e9 naive",
        "istanbul STRASSE",
        "\u00e7ok \u6771\u4eac",
        "quoted slash",
        "heavy cache",
        "zero negative",
        "absent words",
        "alpha beta md",
        "socket timeout 2024",
        "\u03bb\u03cc\u03b3\u03bf\u03c2 \u00fc\u00dfer",
        "internationalizationa",
        "internationalizationb internationaliza",
        "rare",
        "rare filler7",
        "tally",
        "tally cache filler3",
    };
    const std::vector<std::optional<std::set<std::string>>> filters{
        std::nullopt,
        std::set<std::string>{},
        std::set<std::string>{kA},
        std::set<std::string>{"bbbbbbbb-0000-4000-8000-000000000002", kC},
        std::set<std::string>{"DDDDDDDD-0000-4000-8000-000000000004"},
    };
    const OfflineRAGEngine engine;
    for (const auto& [tag, corpus] :
         {std::pair{"hand-made", handMadeCorpus()}, std::pair{"random", randomCorpus()},
          std::pair{"everywhere", everywhereCorpus()}, std::pair{"sparse", sparseCorpus()},
          std::pair{"counted", countedCorpus()}}) {
        const std::string json = encoded(corpus);
        const LumoRAGSearchIndex fromRecords = LumoRAGSearchIndex::fromChunks(corpus);
        const LumoRAGSearchIndex fromJSON = LumoRAGSearchIndex::fromJSON(json);
        for (const auto& query : queries) {
            const LumoRAGSearchIndex narrowed = LumoRAGSearchIndex::fromJSON(
                json, LumoRAGSearchIndex::KeptTerms::only(termsOf(query)));
            for (const auto& filter : filters) {
                for (const int topK : {0, 1, 3, 50}) {
                    SCOPED_TRACE(std::string(tag) + " / " + query + " / top " +
                                 std::to_string(topK) + " / filter " +
                                 std::to_string(filter ? filter->size() : 99));
                    const auto want = lumoRAGRecordSearch(query, corpus, filter, topK);
                    expectSameCitations(engine.search(query, fromRecords, filter, topK), want);
                    expectSameCitations(engine.search(query, fromJSON, filter, topK), want);
                    expectSameCitations(engine.search(query, narrowed, filter, topK), want);
                }
            }
        }
    }
}

TEST(LumoRAGSearchIndex, TakesOnlyTheRecordShapeAndLeavesTheRestToTheRecordsDecoder) {
    const std::string chunk =
        R"({"id":"aaaaaaaa-0000-4000-8000-000000000009","collectionID":")" + kA +
        R"(","documentID":")" + kB +
        R"(","filePath":"/x.md","fileName":"x.md","lineOrPage":"L1-L1","content":"caf\u00e9",)";
    struct Case {
        const char* tag;
        std::string json;
        bool taken;
    };
    const Case cases[] = {
        {"empty list", " [ ] ", true},
        {"whole-number counts, keys out of order and repeated, escaped keys",
         "[" + chunk + R"("termFrequencies":{"z":1,"caf\u00e9":2.0,"z":3},"tokenCount":4}])", true},
        {"an unknown field", "[" + chunk + R"("termFrequencies":{},"tokenCount":1,"more":1}])",
         false},
        {"a missing field", "[" + chunk + R"("termFrequencies":{}}])", false},
        {"a fractional count", "[" + chunk + R"("termFrequencies":{"a":1.5},"tokenCount":1}])",
         false},
        {"an id that is not a UUID",
         R"([{"id":"x","collectionID":"x","documentID":"x","filePath":"","fileName":"",)"
         R"("lineOrPage":"","content":"","termFrequencies":{},"tokenCount":1}])",
         false},
        {"cut short", "[" + chunk, false},
        {"text after the list", "[] x", false},
        {"not a list", "{}", false},
        {"a trailing comma", "[" + chunk + R"("termFrequencies":{},"tokenCount":1},])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        bool taken = true;
        try {
            const auto index = LumoRAGSearchIndex::fromJSON(c.json);
            if (index.size() == 1) {
                EXPECT_EQ(index.text(index.chunk(0).id), "aaaaaaaa-0000-4000-8000-000000000009");
                EXPECT_EQ(index.text(index.chunk(0).content), "caf\u00e9");
                EXPECT_EQ(index.collectionID(index.chunk(0).collection), kA);
                // z counted 3 (the last one wins) and café 2: (ln 3 + 1)^2 + (ln 2 + 1)^2.
                const double z = std::log(3.0) + 1, cafe = std::log(2.0) + 1;
                EXPECT_NEAR(index.chunk(0).normSquares, z * z + cafe * cafe, 1e-12);
                ASSERT_NE(index.postings("caf\u00e9"), nullptr);
                EXPECT_EQ(index.postings("caf\u00e9")->at(0).count, 2u);
            }
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            taken = false;
        }
        EXPECT_EQ(taken, c.taken);
    }
}

// Many more ties than a search returns: the ones it returns are the first by path, then
// location, each as NFC, then input order, whether the texts come from records, from memory or
// out of the chunks file, where some lie together and some far apart.
TEST(LumoRAGSearchIndex, ALargeGroupOfTiesReturnsItsFirstByPathThenLocationThenInput) {
    const std::vector<std::string> paths{"/t/caf\u00e9.md",   "/t/cafe\u0301.md", "/t/quote\"d.md",
                                         "/t/back\\slash.md", "/t/a.md",          "/t/Z.md",
                                         "/t/\u00e7.md"};
    std::mt19937 random(20'261'220);
    std::vector<LumoRAGChunk> chunks;
    std::vector<bool> isTied;
    const auto add = [&](LumoRAGChunk chunk, bool tied) {
        chunks.push_back(std::move(chunk));
        isTied.push_back(tied);
    };
    for (int i = 0; i < 1'200; ++i) {
        // Between them: small chunks that one read spans, and larger ones that part reads, so
        // that some reads take a few ties and others as many as a read may span.
        if (i % 600 == 300) {
            add(chunkOf(kA, "/f/filler.md", "L1-L1", std::string(40'000, 'x') + " filler"), false);
        } else if (i < 300 && i % 37 == 0) {
            add(chunkOf(kB, "/f/other.md", "L1-L1", std::string(2'000, 'o') + " other"), false);
        } else if (i % 5 == 0) {
            add(chunkOf(kB, "/f/other.md", "L1-L1", std::string(20, 'o') + " other"), false);
        }
        const std::string location = "L" + std::to_string(random() % 30) + "-L40";
        LumoRAGChunk chunk =
            chunkOf(i % 2 == 0 ? kA : kB, paths[random() % paths.size()], location,
                    "tied " + std::to_string(i) + " " + std::string(50 + i % 7 * 40, 'y'));
        // Alike in what the score weighs, whatever the text.
        chunk.termFrequencies = {{"tied", 1}, {"y", 1}};
        chunk.tokenCount = 2;
        add(std::move(chunk), true);
    }
    std::vector<std::size_t> tied;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (isTied[i]) tied.push_back(i);
    }
    std::stable_sort(tied.begin(), tied.end(), [&](std::size_t a, std::size_t b) {
        const auto key = [&](std::size_t c) {
            return std::pair{lumo_text::nfc(chunks[c].filePath),
                             lumo_text::nfc(chunks[c].lineOrPage)};
        };
        return key(a) < key(b);
    });

    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore store(root.path());
    store.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB}), chunks},
                             LumoDataFolderLock(store.baseDirectory()));
    // As a query loads it: its chunk table left in the cache, its texts read out of the file.
    const LumoRAGQueryIndex fromFiles = store.rag().loadRAGQueryIndex(termsOf("tied"));
    const LumoRAGSearchIndex fromJSON = LumoRAGSearchIndex::fromJSON(encoded(chunks));
    const OfflineRAGEngine engine;
    for (const int topK : {1, 7, 120, 2'000}) {
        SCOPED_TRACE(topK);
        const auto want = lumoRAGRecordSearch("tied", chunks, std::nullopt, topK);
        ASSERT_EQ(want.size(), std::min<std::size_t>(tied.size(), topK));
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(want[i].excerpt, chunks[tied[i]].content);
        }
        expectSameCitations(engine.search("tied", fromFiles, std::nullopt, topK), want);
        expectSameCitations(engine.search("tied", fromJSON, std::nullopt, topK), want);
    }
}

// The cache is written piece by piece: whatever the piece size, the pieces are the whole form.
TEST(LumoRAGSearchIndex, TheBinaryFormWrittenInPiecesIsTheWholeOne) {
    std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const auto more = randomCorpus();
    chunks.insert(chunks.end(), more.begin(), more.end());
    const LumoRAGSearchIndex index = LumoRAGSearchIndex::fromChunks(chunks);
    const std::string whole = lumo_rag_test::binaryOf(index);
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{61}, std::size_t{1} << 20}) {
        SCOPED_TRACE(pieceSize);
        std::string joined;
        std::size_t pieces = 0;
        index.writeBinary(
            [&](std::string_view piece) {
                EXPECT_FALSE(piece.empty());
                joined.append(piece);
                ++pieces;
            },
            pieceSize);
        EXPECT_EQ(joined, whole);
        EXPECT_EQ(pieces > 1, pieceSize < whole.size());
    }
}

// A save that keeps the stored postings in the mapped cache lets go of its pages once read and
// behind its write of them: what it writes is still the form it read, lists of every length,
// spread over megabytes, included.
TEST(LumoRAGSearchIndex, PostingsKeptInAMappedCacheAreWrittenAgainAsTheyWere) {
    std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    for (int i = 0; i < 4'000; ++i) {
        std::string content;
        for (int w = 0; w < 80; ++w)
            content += "t" + std::to_string((i * 7 + w * 131) % 9'000) + " ";
        chunks.push_back(chunkOf(i % 2 ? kA : kB, "/spread/" + std::to_string(i % 50) + ".md",
                                 "L" + std::to_string(i) + "-L9", content + "common"));
    }
    const std::string json = encoded(chunks);
    const std::string binary =
        lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(json)));
    ASSERT_GT(binary.size(), std::size_t{1} << 20);
    const vexa_test::TemporaryDirectory root;
    vexa_test::writeFile(root.path() / "rag-chunks.json", json);
    vexa_test::writeFile(root.path() / "cache", binary);
    for (const bool pagesLetGo : {false, true}) {
        SCOPED_TRACE(pagesLetGo);
        LumoRAGSearchIndex::WithKeptPostings read = keptFromFiles(root.path(), pagesLetGo);
        ASSERT_TRUE(read.postings);
        const LumoRAGSearchIndex::Assembled kept = lumo_rag_test::takenWhole(std::move(read));
        EXPECT_TRUE(lumo_rag_test::binaryOf(kept) == binary);
        // Written twice: pages let go come back from the file as they were.
        EXPECT_TRUE(lumo_rag_test::binaryOf(kept) == binary);
    }
}

// An index without postings, as a re-index reads it, passes over the terms of the binary form
// unread; the chunk table and collection totals it keeps are read and checked as a whole read
// reads and checks them, whether it copies the table out or leaves it in the binary form.
TEST(LumoRAGSearchIndex, AnIndexWithoutPostingsKeepsTheChunkTableAWholeReadKeeps) {
    std::vector<LumoRAGChunk> chunks = handMadeCorpus();
    const auto more = randomCorpus();
    chunks.insert(chunks.end(), more.begin(), more.end());
    const std::string json = Json(chunks).dump();
    const std::string binary =
        lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(json)));
    const vexa_test::TemporaryDirectory root;
    vexa_test::writeFile(root.path() / "rag-chunks.json", json);
    enum class Reading { whole, bare, leavingTable };
    const auto read = [&](const std::string& form, Reading reading) {
        if (reading == Reading::leavingTable) {
            const auto owner = std::make_shared<std::string>(form);
            return LumoRAGStoredRows(LumoRAGCachedTable(
                *owner, owner, *vexa_files::mapWholeFile(root.path() / "rag-chunks.json", {})));
        }
        return LumoRAGStoredRows(LumoRAGSearchIndex::fromBinary(
            form, std::string(json),
            reading == Reading::whole ? LumoRAGSearchIndex::KeptTerms::every()
                                      : LumoRAGSearchIndex::KeptTerms::none()));
    };

    const LumoRAGStoredRows whole = read(binary, Reading::whole);
    for (const Reading reading : {Reading::bare, Reading::leavingTable}) {
        SCOPED_TRACE(static_cast<int>(reading));
        LumoRAGStoredRows bare = read(binary, reading);
        ASSERT_EQ(bare.size(), whole.size());
        EXPECT_EQ(bare.chunksPerDocument(), whole.chunksPerDocument());
        // Every document kept: nothing changes.
        std::unordered_set<std::string> keys;
        for (const auto& [key, count] : whole.chunksPerDocument()) keys.insert(key);
        bare.retainDocuments(keys);
        for (std::size_t i = 0; i < bare.size(); ++i) {
            SCOPED_TRACE(i);
            const auto a = bare.chunk(i);
            const auto b = whole.chunk(i);
            EXPECT_EQ(bare.recordJSON(i), whole.recordJSON(i));
            EXPECT_EQ(bare.text(a.id), whole.text(b.id));
            EXPECT_EQ(bare.fileName(a.fileNameSlot), whole.fileName(b.fileNameSlot));
            EXPECT_EQ(a.tokenCount, b.tokenCount);
            EXPECT_EQ(a.normSquares, b.normSquares);
            EXPECT_EQ(bare.collectionID(a.collection), whole.collectionID(b.collection));
            EXPECT_EQ(bare.collectionOf(i), whole.collectionOf(i));
            EXPECT_EQ(bare.documentID(i), whole.documentID(i));
        }
        // One document dropped: its chunks go, the others stay in order.
        const std::string dropped = keys.empty() ? std::string() : *keys.begin();
        keys.erase(dropped);
        LumoRAGStoredRows fewer = whole;
        fewer.retainDocuments(keys);
        bare.retainDocuments(keys);
        ASSERT_EQ(bare.size(), fewer.size());
        EXPECT_EQ(bare.chunksPerDocument(), fewer.chunksPerDocument());
        for (std::size_t i = 0; i < bare.size(); ++i) {
            EXPECT_EQ(bare.recordJSON(i), fewer.recordJSON(i)) << i;
            EXPECT_EQ(bare.documentID(i), fewer.documentID(i)) << i;
        }
    }

    // The form ends with the places of its sections: the totals lie between the fifth and the
    // sixth.
    constexpr std::size_t kSections = 7 * 8;
    const auto place = [&](std::size_t n) { return sectionPlace(binary, n); };
    struct Case {
        std::string tag;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"a collection's total changed", [&](std::string& form) { form[place(4)] ^= 0x01; }},
        {"the terms placed elsewhere",
         [&](std::string& form) { form[form.size() - kSections + 2 * 8] ^= 0x01; }},
        {"the end cut off", [](std::string& form) { form.pop_back(); }},
        // The file names follow their count as the ends of each, then the names themselves.
        {"file names ending past the last one's end",
         [&](std::string& form) {
             std::uint32_t count = 0;
             std::memcpy(&count, form.data() + place(1), 4);
             ASSERT_GE(count, 3U);
             std::uint64_t last = 0;
             std::memcpy(&last, form.data() + place(1) + 4 + (count - 1) * 8, 8);
             for (std::uint32_t n = 0; n + 1 < count; ++n) {
                 const std::uint64_t past = last + 1;
                 std::memcpy(form.data() + place(1) + 4 + n * 8, &past, 8);
             }
         }},
        {"cut to less than the sections", [](std::string& form) { form.resize(kSections); }},
        // The table follows the magic and the chunk count; a chunk's collection slot lies past
        // its six texts (13 bytes each), token count, norm and term count.
        {"a chunk's collection slot past the collections",
         [](std::string& form) { form[8 + 8 + 6 * 13 + 8 + 8 + 4 + 3] = 0x40; }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        std::string damaged = binary;
        item.damage(damaged);
        for (const Reading reading : {Reading::whole, Reading::bare, Reading::leavingTable}) {
            EXPECT_THROW((void)read(damaged, reading), LumoRAGSearchIndex::DecodeError)
                << static_cast<int>(reading);
        }
    }
}

// An add keeps the stored postings in the mapped cache, with the stored terms in its directory's
// order rather than in a map: a new chunk's term is looked up there, only a term it lacks gets a
// slot of its own, and the new directory merges the two. Whatever the new terms' places among
// the stored ones, the cache is the one a parse of the whole file makes.
TEST(LumoRAGSearchIndex, AnAddFindsItsTermsAmongTheStoredOnesWhereverTheySort) {
    std::vector<LumoRAGChunk> stored = handMadeCorpus();
    stored.push_back(chunkOf(kA, "/s/words.md", "L1-L1", "beta delta gamma kappa mu"));
    struct Case {
        std::string tag;
        std::vector<std::string> contents;  // one new chunk each
        // When not 0, the first new chunk's count of a stored term and of a new one.
        std::int64_t largeCount = 0;
    };
    const Case cases[] = {
        {"before every stored term", {"0000 aaaa"}},
        {"after every stored term", {"\xef\xbf\xbd\xef\xbf\xbd zzzzzz"}},
        {"between stored terms", {"charlie epsilon lambda"}},
        {"equal to stored terms", {"delta gamma cache"}},
        // The first eight bytes are most comparisons' whole: terms that share them.
        {"sharing a stored term's first bytes", {"internationalizationc internationaliza"}},
        {"a stored term's prefix and extension", {"delt deltas kapp kappas"}},
        {"new and stored, repeated across chunks",
         {"aaaa delta zzzzzz charlie", "charlie delta mu nu", "nu aaaa"}},
        // "heavy" has an earlier slot than "beta", and "cache" the first.
        {"stored terms met in another order than their slots", {"beta heavy cache"}},
        {"counted past 32 bits", {"heavy aaaa", "heavy aaaa delta"}, 7'000'000'000},
    };
    const vexa_test::TemporaryDirectory root;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        std::vector<LumoRAGChunk> fresh;
        for (const auto& content : item.contents) {
            fresh.push_back(chunkOf(kB, "/new/" + item.tag + ".md", "L1-L2", content));
        }
        if (item.largeCount != 0) {
            fresh[0].termFrequencies["heavy"] = item.largeCount;
            fresh[0].termFrequencies["aaaa"] = item.largeCount + 1;
        }
        std::vector<LumoRAGChunk> all = stored;
        all.insert(all.end(), fresh.begin(), fresh.end());
        const std::string storedJSON = encoded(stored);
        const std::string allJSON = encoded(all);
        const LumoRAGSearchIndex parsed = LumoRAGSearchIndex::fromJSON(std::string(allJSON));
        vexa_test::writeFile(root.path() / "rag-chunks.json", storedJSON);
        vexa_test::writeFile(
            root.path() / "cache",
            lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(storedJSON))));
        std::vector<LumoRAGSearchIndex> sources;
        LumoRAGSearchIndex::WithKeptPostings kept = keptFromFiles(root.path());
        sources.push_back(std::move(kept.index));
        sources.push_back(LumoRAGSearchIndex::fromJSON(encoded(fresh)));
        LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(kept.postings));
        assembler.addWhole(0);
        for (std::size_t c = 0; c < fresh.size(); ++c) {
            const std::size_t at = stored.size() + c;
            ASSERT_EQ(parsed.text(parsed.chunk(at).id), fresh[c].id);
            assembler.addCopied(1, c, parsed.chunk(at).record.offset);
        }
        const std::string assembled = lumo_rag_test::binaryOf(assembler.finish());
        EXPECT_TRUE(assembled == lumo_rag_test::binaryOf(parsed));
        // And it reads back as the whole index, every term found.
        const LumoRAGSearchIndex read =
            LumoRAGSearchIndex::fromBinary(assembled, std::string(allJSON));
        for (const auto& chunk : all) {
            for (const auto& [term, count] : chunk.termFrequencies) {
                if (count < 1) continue;
                const auto* got = read.postings(term);
                const auto* want = parsed.postings(term);
                ASSERT_TRUE(got && want) << term;
                ASSERT_EQ(got->size(), want->size()) << term;
                for (std::size_t p = 0; p < got->size(); ++p) {
                    EXPECT_EQ(read.count((*got)[p], term), parsed.count((*want)[p], term)) << term;
                }
            }
        }
    }
}

// An add decodes, and checks as a whole load does, only the stored lists its new postings go on
// from; the others go back as they were, damage and all, for the next whole load to find.
TEST(LumoRAGSearchIndex, AnAddChecksTheStoredListsItAddsToAndLeavesTheOthersAsTheyWere) {
    const std::vector<LumoRAGChunk> stored = {
        chunkOf(kA, "/d/a.md", "L1-L1", "beta delta zeta common"),
        chunkOf(kB, "/d/b.md", "L2-L2", "zeta iota common")};
    const std::string json = encoded(stored);
    std::string binary = lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(json)));
    const std::size_t at = damageFirstPosting(binary, "zeta");
    ASSERT_THROW((void)LumoRAGSearchIndex::fromBinary(binary, std::string(json)),
                 LumoRAGSearchIndex::DecodeError);

    const vexa_test::TemporaryDirectory root;
    vexa_test::writeFile(root.path() / "rag-chunks.json", json);
    vexa_test::writeFile(root.path() / "cache", binary);
    for (const bool addsToTheDamagedList : {true, false}) {
        SCOPED_TRACE(addsToTheDamagedList);
        const LumoRAGChunk fresh =
            chunkOf(kB, "/new/c.md", "L1-L2", addsToTheDamagedList ? "zeta omega" : "omega beta");
        std::vector<LumoRAGSearchIndex> sources;
        LumoRAGSearchIndex::WithKeptPostings kept = keptFromFiles(root.path());
        sources.push_back(std::move(kept.index));
        sources.push_back(LumoRAGSearchIndex::fromJSON(encoded({fresh})));
        LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(kept.postings));
        assembler.addWhole(0);
        const std::string all = encoded({stored[0], stored[1], fresh});
        const LumoRAGSearchIndex parsed = LumoRAGSearchIndex::fromJSON(std::string(all));
        assembler.addCopied(1, 0, parsed.chunk(2).record.offset);
        if (addsToTheDamagedList) {
            EXPECT_THROW((void)assembler.finish(), LumoRAGSearchIndex::DecodeError);
            continue;
        }
        const std::string assembled = lumo_rag_test::binaryOf(assembler.finish());
        EXPECT_NE(assembled.find(binary.substr(at, 4 + 4 + 9)), std::string::npos)
            << "the damaged list goes back as it was";
        EXPECT_THROW((void)LumoRAGSearchIndex::fromBinary(assembled, std::string(all)),
                     LumoRAGSearchIndex::DecodeError);
    }
}

// A deletion keeps the stored postings in the mapped cache and writes each list again without
// the removed collection's chunks, renumbered: the cache it makes is the one the same deletion
// makes from every list decoded, it loads for every purpose, and it answers every search as an
// index built fresh from the saved chunks does, a term only the removed collection held gone.
TEST(LumoRAGSearchIndex, ADeletionAnswersLikeAFreshBuildOfTheChunksLeft) {
    const std::string kRemoved = "DDDDDDDD-0000-4000-8000-000000000004";
    std::vector<LumoRAGChunk> others = handMadeCorpus();
    for (const auto& more : {randomCorpus(), countedCorpus()}) {
        others.insert(others.end(), more.begin(), more.end());
    }
    std::vector<LumoRAGChunk> removed;
    for (int i = 0; i < 40; ++i) {
        removed.push_back(chunkOf(kRemoved, "/gone/" + std::to_string(i % 4) + ".md",
                                  "L" + std::to_string(i) + "-L9",
                                  "cache common onlygone gone" + std::to_string(i) + " socket"));
    }
    // Counts past a posting's width, of a term it shares and of one of its own.
    removed[3].termFrequencies["tally"] = 5'000'000'000;
    removed[3].termFrequencies["onlygone"] = 7'000'000'000;
    enum class Place { first, middle, last, interleaved };
    struct Case {
        std::string tag;
        Place place;
        // Removed instead of the collection above, which then stays.
        std::optional<std::string> otherRemoved;
    };
    const Case cases[] = {
        {"first in the file", Place::first, {}},
        {"in the middle", Place::middle, {}},
        {"last in the file", Place::last, {}},
        {"interleaved with the others", Place::interleaved, {}},
        // Its chunk counts "heavy" past 32 bits, a term no other chunk holds; the large counts
        // of the counted chunks after it move to their new numbers.
        {"a stored collection with large counts and terms partly its own", Place::last, kC},
    };
    const std::vector<std::string> queries{
        "cache common", "onlygone", "onlygone cache",      "gone7 socket timeout",
        "heavy",        "tally",    "tally cache filler3", "caf\u00e9 na\u00efve 7",
        "absent words"};
    const std::vector<std::optional<std::set<std::string>>> filters{
        std::nullopt, std::set<std::string>{kA}, std::set<std::string>{kRemoved, kB}};
    const OfflineRAGEngine engine;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        std::vector<LumoRAGChunk> all;
        if (item.place == Place::interleaved) {
            for (std::size_t c = 0; c < others.size(); ++c) {
                if (c % 9 == 0 && c / 9 < removed.size()) all.push_back(removed[c / 9]);
                all.push_back(others[c]);
            }
        } else {
            const std::size_t at = item.place == Place::first    ? 0
                                   : item.place == Place::middle ? others.size() / 2
                                                                 : others.size();
            all = others;
            all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), removed.begin(),
                       removed.end());
        }
        const std::string gone = item.otherRemoved.value_or(kRemoved);
        std::vector<LumoRAGChunk> left;
        std::vector<std::size_t> keptAt;
        for (std::size_t c = 0; c < all.size(); ++c) {
            if (all[c].collectionID == gone) continue;
            left.push_back(all[c]);
            keptAt.push_back(c);
        }
        ASSERT_LT(left.size(), all.size());
        const std::string storedJSON = encoded(all);
        const std::string leftJSON = encoded(left);
        const std::string storedBinary =
            lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(storedJSON)));
        const LumoRAGSearchIndex fresh = LumoRAGSearchIndex::fromJSON(std::string(leftJSON));
        const vexa_test::TemporaryDirectory root;
        vexa_test::writeFile(root.path() / "rag-chunks.json", storedJSON);
        vexa_test::writeFile(root.path() / "cache", storedBinary);
        const auto assembled = [&](LumoRAGSearchIndex::WithKeptPostings&& stored) {
            std::vector<LumoRAGSearchIndex> sources;
            sources.push_back(std::move(stored.index));
            LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(stored.postings));
            for (std::size_t k = 0; k < keptAt.size(); ++k) {
                assembler.addCopied(0, keptAt[k], fresh.chunk(k).record.offset);
            }
            return lumo_rag_test::binaryOf(assembler.finish());
        };
        const std::string binary = assembled(keptFromFiles(root.path()));
        EXPECT_TRUE(
            binary ==
            assembled({LumoRAGSearchIndex::fromBinary(storedBinary, std::string(storedJSON)), {}}))
            << "the same cache as from every list decoded";

        // The store's deletion saves the same chunks file and cache.
        {
            const vexa_test::TemporaryDirectory folder;
            LumoPersistenceStore store(folder.path());
            store.rag().saveRAGIndex({collectionsOf(all, {kA, kB, kC, kRemoved}), all},
                                     LumoDataFolderLock(folder.path()));
            store.rag().removeRAGCollection(gone, LumoDataFolderLock(folder.path()));
            const auto chunksFile = folder.path() / "rag-chunks.json";
            EXPECT_TRUE(vexa_test::readFile(chunksFile) == leftJSON);
            const auto cached = lumo_rag_index_cache::read(
                folder.path() / ".rag-index", *lumo_rag_index_cache::stampOf(chunksFile),
                lumo_rag_index_cache::contentHash(leftJSON));
            ASSERT_TRUE(cached);
            EXPECT_TRUE(cached->indexBytes() == binary);
        }

        // Every load takes it.
        const LumoRAGSearchIndex read =
            LumoRAGSearchIndex::fromBinary(binary, std::string(leftJSON));
        vexa_test::writeFile(root.path() / "rag-chunks.json", leftJSON);
        vexa_test::writeFile(root.path() / "cache", binary);
        EXPECT_TRUE(lumo_rag_test::binaryOf(
                        lumo_rag_test::takenWhole(keptFromFiles(root.path()))) == binary);
        const auto owner = std::make_shared<const std::string>(binary);
        const auto mappedLeft = [&] {
            return *vexa_files::mapWholeFile(root.path() / "rag-chunks.json", {});
        };
        EXPECT_EQ(LumoRAGCachedTable(*owner, owner, mappedLeft()).chunksPerDocument(),
                  fresh.chunksPerDocument());
        EXPECT_EQ(read.chunksPerDocument(), fresh.chunksPerDocument());
        EXPECT_EQ(LumoRAGSearchIndex::chunksPerDocumentOfBinary(binary), fresh.chunksPerDocument());
        ASSERT_EQ(read.size(), fresh.size());
        EXPECT_EQ(read.postings("onlygone") == nullptr, !item.otherRemoved);
        EXPECT_EQ(read.postings("heavy") == nullptr, item.otherRemoved.has_value());
        std::set<std::string> terms;
        for (const auto& chunk : left) {
            for (const auto& [term, count] : chunk.termFrequencies) terms.emplace(term);
        }
        for (const auto& term : terms) {
            const auto* got = read.postings(term);
            const auto* want = fresh.postings(term);
            ASSERT_EQ(got == nullptr, want == nullptr) << term;
            if (!got) continue;
            ASSERT_EQ(got->size(), want->size()) << term;
            for (std::size_t p = 0; p < got->size(); ++p) {
                EXPECT_EQ((*got)[p].chunk, (*want)[p].chunk) << term;
                EXPECT_EQ(read.count((*got)[p], term), fresh.count((*want)[p], term)) << term;
            }
        }
        const auto mappedCache = std::make_shared<const vexa_files::VexaMappedFile>(
            *vexa_files::mapWholeFile(root.path() / "cache", {}));
        for (const auto& query : queries) {
            const LumoRAGQueryIndex view(LumoRAGMappedIndex(
                mappedCache, mappedCache->bytes(),
                std::make_shared<const vexa_files::VexaMappedFile>(mappedLeft())));
            for (const auto& filter : filters) {
                for (const int topK : {1, 5, 50}) {
                    SCOPED_TRACE(query + " / top " + std::to_string(topK));
                    const auto want = engine.search(query, fresh, filter, topK);
                    EXPECT_EQ(lumoRAGRecordSearch(query, left, filter, topK).size(), want.size());
                    expectSameCitations(engine.search(query, read, filter, topK), want);
                    expectSameCitations(engine.search(query, view, filter, topK), want);
                }
            }
        }
    }
}

// A deletion decodes every stored list it keeps chunks of, and checks each as a whole load does,
// before its cache is written: a damaged one stops the cache, which the next load makes again.
TEST(LumoRAGSearchIndex, ADeletionChecksEveryStoredList) {
    const std::vector<LumoRAGChunk> stored = {
        chunkOf(kA, "/d/a.md", "L1-L1", "beta delta zeta common"),
        chunkOf(kB, "/d/b.md", "L2-L2", "zeta iota common"),
        chunkOf(kC, "/d/c.md", "L3-L3", "omega common")};
    const std::string json = encoded(stored);
    std::string binary = lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(json)));
    damageFirstPosting(binary, "zeta");
    const vexa_test::TemporaryDirectory root;
    vexa_test::writeFile(root.path() / "rag-chunks.json", json);
    vexa_test::writeFile(root.path() / "cache", binary);
    const std::string left = encoded({stored[0], stored[1]});
    const LumoRAGSearchIndex parsed = LumoRAGSearchIndex::fromJSON(std::string(left));
    std::vector<LumoRAGSearchIndex> sources;
    LumoRAGSearchIndex::WithKeptPostings kept = keptFromFiles(root.path());
    sources.push_back(std::move(kept.index));
    LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(kept.postings));
    for (std::size_t c = 0; c < 2; ++c) assembler.addCopied(0, c, parsed.chunk(c).record.offset);
    EXPECT_THROW((void)assembler.finish(), LumoRAGSearchIndex::DecodeError);
}

// The stored directory is what tells the stored terms apart once no map holds them: a directory
// out of order, one that lists a slot twice or a term that comes twice is refused, with every
// posting kept in the cache or read out.
TEST(LumoRAGSearchIndex, ACacheWhoseTermDirectoryIsOutOfPlaceIsRefused) {
    const std::string json = encoded({chunkOf(kA, "/d/a.md", "L1-L1", "beta delta zeta common"),
                                      chunkOf(kB, "/d/b.md", "L2-L2", "zeta iota common")});
    const std::string binary =
        lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(json)));
    // The directory lies between the sixth section and the seventh; each entry is its term, the
    // term's place and its slot.
    const auto place = [&](std::size_t n) { return sectionPlace(binary, n); };
    struct Entry {
        std::size_t at;
        std::size_t size;
        std::string term;
    };
    std::vector<Entry> directory;
    for (std::size_t at = place(5); at < place(6);) {
        std::uint32_t length = 0;
        std::memcpy(&length, binary.data() + at, 4);
        directory.push_back({at, 4 + length + 8 + 4, binary.substr(at + 4, length)});
        at += directory.back().size;
    }
    const auto entryOf = [&](std::string_view term) {
        return *std::ranges::find(directory, term, &Entry::term);
    };
    const auto replaceAll = [](std::string& form, std::string_view from, std::string_view to) {
        for (std::size_t at = form.find(from); at != std::string::npos; at = form.find(from, at)) {
            form.replace(at, from.size(), to);
        }
    };
    struct Case {
        std::string tag;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        // Whole entries of terms as long, each still naming its own term's place and slot.
        {"two entries swapped",
         [&](std::string& form) {
             const Entry beta = entryOf("beta");
             const Entry zeta = entryOf("zeta");
             const std::string first = form.substr(beta.at, beta.size);
             form.replace(beta.at, beta.size, form.substr(zeta.at, zeta.size));
             form.replace(zeta.at, zeta.size, first);
         }},
        {"a slot listed twice",
         [&](std::string& form) {
             const Entry beta = entryOf("beta");
             const Entry zeta = entryOf("zeta");
             form.replace(zeta.at, zeta.size, form.substr(beta.at, beta.size));
         }},
        // In the terms and in the directory alike.
        {"a term that comes twice", [&](std::string& form) { replaceAll(form, "zeta", "beta"); }},
    };
    const vexa_test::TemporaryDirectory root;
    vexa_test::writeFile(root.path() / "rag-chunks.json", json);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.tag);
        std::string damaged = binary;
        item.damage(damaged);
        ASSERT_NE(damaged, binary);
        EXPECT_THROW((void)LumoRAGSearchIndex::fromBinary(damaged, std::string(json)),
                     LumoRAGSearchIndex::DecodeError);
        const auto owner = std::make_shared<const std::string>(damaged);
        EXPECT_THROW(
            (void)LumoRAGSearchIndex::fromBinaryKeepingPostings(
                *owner, owner, *vexa_files::mapWholeFile(root.path() / "rag-chunks.json", {})),
            LumoRAGSearchIndex::DecodeError);
    }
}

}  // namespace
