// Knowledge bases for the retrieval tests: chunk records as indexing makes them, corpora of many
// small chunks over few words, of hand-made edge cases and of counts at every width's edge,
// collections that list every document, the chunks file's text, whether a folder's cache is
// current, and the comparison of two searches' citations. Header-only, for the core's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_test {

inline const std::string kA = "AAAAAAAA-0000-4000-8000-000000000001";
inline const std::string kB = "BBBBBBBB-0000-4000-8000-000000000002";
inline const std::string kC = "CCCCCCCC-0000-4000-8000-000000000003";

inline LumoRAGChunk chunkOf(const std::string& collection, std::string path, std::string location,
                            std::string content) {
    LumoRAGChunk chunk;
    chunk.id = vexa_json::makeUUID();
    chunk.collectionID = collection;
    chunk.documentID = vexa_json::makeUUID();
    chunk.fileName = path.substr(path.rfind('/') + 1);
    chunk.filePath = std::move(path);
    chunk.lineOrPage = std::move(location);
    const auto tokens = lumo_text::tokenize(content);
    chunk.termFrequencies = lumo_text::termFrequencies(tokens);
    chunk.tokenCount = static_cast<std::int64_t>(tokens.size());
    chunk.content = std::move(content);
    return chunk;
}

// Many chunks over a small vocabulary, so scores often come within the tie tolerance.
inline std::vector<LumoRAGChunk> randomCorpus() {
    const std::vector<std::string> words{"alpha",
                                         "beta",
                                         "gamma",
                                         "delta",
                                         "caf\u00e9",
                                         "na\u00efve",
                                         "\u00fc\u00dfer",
                                         "\u03bb\u03cc\u03b3\u03bf\u03c2",
                                         "\u6771\u4eac",
                                         "2024",
                                         "7",
                                         "socket",
                                         "timeout",
                                         "md"};
    std::mt19937 random(20'240'611);
    std::vector<LumoRAGChunk> chunks;
    for (int i = 0; i < 300; ++i) {
        std::string content;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int w = 0; w < length; ++w) content += words[random() % words.size()] + " ";
        const std::string& collection = i % 3 == 0 ? kA : (i % 3 == 1 ? kB : kC);
        chunks.push_back(chunkOf(collection, "/r/" + words[random() % words.size()] + ".md",
                                 "L" + std::to_string(random() % 5) + "-L9", content));
    }
    return chunks;
}

inline std::vector<std::string> termsOf(std::string_view query) {
    std::vector<std::string> terms;
    for (const auto& [term, count] : lumo_text::termFrequencies(lumo_text::tokenize(query))) {
        terms.emplace_back(term);
    }
    return terms;
}

inline void expectSameCitations(const std::vector<LumoCitation>& got,
                                const std::vector<LumoCitation>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].filePath, want[i].filePath);
        EXPECT_EQ(got[i].lineOrPage, want[i].lineOrPage);
        EXPECT_EQ(got[i].documentTitle, want[i].documentTitle);
        EXPECT_EQ(got[i].excerpt, want[i].excerpt);
        EXPECT_NEAR(got[i].score, want[i].score, 1e-12);
    }
}

// Collections with these ids listing every document their chunks name, so a load keeps them all.
inline std::vector<LumoRAGCollection> collectionsOf(const std::vector<LumoRAGChunk>& chunks,
                                                    const std::vector<std::string>& ids) {
    std::vector<LumoRAGCollection> collections;
    for (const auto& id : ids) {
        LumoRAGCollection collection{id, id, {}, {}, {}, {}};
        std::map<std::string, std::int64_t> counts;
        for (const auto& chunk : chunks) {
            if (chunk.collectionID == id) ++counts[chunk.documentID];
        }
        for (const auto& [document, count] : counts) {
            collection.documents.push_back({document, "/p", "p", "0", count, 1, {}});
        }
        collections.push_back(collection);
    }
    return collections;
}

// Hand-made cases: ties by path and by location, identical twins, non-ASCII and decomposed
// terms, long terms that share their first 16 bytes, texts that need JSON escapes, chunks made only
// of query terms, a term in every chunk, counts past the logarithm table and past 32 bits, and
// records with odd counts.
inline std::vector<LumoRAGChunk> handMadeCorpus() {
    std::vector<LumoRAGChunk> chunks{
        chunkOf(kA, "/docs/b.md", "L2-L9", "cache common"),
        chunkOf(kA, "/docs/b.md", "L10-L20", "cache common"),
        chunkOf(kA, "/docs/a.md", "L1-L3", "cache common"),
        chunkOf(kB, "/docs/a.md", "L1-L3", "cache common"),
        chunkOf(kB, "/docs/caf\u00e9.txt", "p.1",
                "Cafe\u0301 na\u00efve \u0130STANBUL stra\u00dfe \u03c3\u03bf\u03c6\u03af\u03b1 "
                "\u6771\u4eac common"),
        chunkOf(kB, "/docs/quote\"d\\path.md", "L1-L1",
                "A \"quoted\" line\twith a tab\nand\u0001control / slash common 7"),
        chunkOf(kC, "/docs/long.md", "L1-L2",
                "internationalizationa internationalizationb internationaliza"),
        chunkOf(kC, "/docs/long.md", "L3-L3", "internationalizationb internationalizationb"),
        chunkOf(kC, "/docs/only.md", "L4-L4", "cache"),
        chunkOf(kC, "/docs/only.md", "L5-L5", "common"),
        chunkOf(kC, "/srv/notes.md", "L1-L40",
                std::string(400, ' ') + "md notes " + std::string(2'000, 'x') + " common"),
    };
    LumoRAGChunk big = chunkOf(kC, "/docs/big.json", "L1-L9", "cache common heavy");
    big.termFrequencies["cache"] = 5'000;
    big.termFrequencies["heavy"] = 6'000'000'000;
    big.termFrequencies["zero"] = 0;
    big.termFrequencies["negative"] = -3;
    big.tokenCount = 0;
    chunks.push_back(big);
    return chunks;
}

// Counts at each edge of the widths a count is kept in, as a posting or as a match's count.
inline std::vector<LumoRAGChunk> countedCorpus() {
    constexpr std::int64_t kCounts[] = {
        1,      2,      254,           255,           256,           65'534,
        65'535, 65'536, 4'294'966'295, 4'294'967'294, 4'294'967'295, 4'294'967'296};
    std::vector<LumoRAGChunk> chunks;
    for (std::size_t i = 0; i < std::size(kCounts); ++i) {
        LumoRAGChunk chunk = chunkOf(i % 2 == 0 ? kA : kB, "/c/" + std::to_string(i % 3) + ".md",
                                     "L" + std::to_string(i) + "-L" + std::to_string(i),
                                     "tally cache filler" + std::to_string(i));
        chunk.termFrequencies["tally"] = kCounts[i];
        if (i % 4 == 0) chunk.termFrequencies["cache"] = kCounts[std::size(kCounts) - 1 - i];
        // Lengths past 32 bits, and one below 0, as a stored file may hold them.
        if (i % 3 == 1) chunk.tokenCount = kCounts[i];
        if (i == 5) chunk.tokenCount = -4;
        chunks.push_back(chunk);
    }
    return chunks;
}

// The chunks file's text for these records, as a save writes it.
inline std::string encoded(const std::vector<LumoRAGChunk>& chunks) {
    Json list = Json::array();
    for (const auto& chunk : chunks) list.push_back(chunk);
    return vexa_json::dumpPretty(list) + "\n";
}

// Whether the cache in `folder` is one a load takes for the chunks file beside it.
inline bool cacheIsCurrent(const std::filesystem::path& folder) {
    const auto chunksFile = folder / "rag-chunks.json";
    return lumo_rag_index_cache::read(
               folder / ".rag-index", *lumo_rag_index_cache::stampOf(chunksFile),
               lumo_rag_index_cache::contentHash(vexa_test::readFile(chunksFile)))
        .has_value();
}

}  // namespace lumo_rag_test
