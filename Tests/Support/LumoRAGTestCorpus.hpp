// Knowledge bases for the retrieval tests: chunk records as indexing makes them, a corpus of
// many small chunks over few words, collections that list every document, and the comparison of
// two searches' citations. Header-only, for the core's tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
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

}  // namespace lumo_rag_test
