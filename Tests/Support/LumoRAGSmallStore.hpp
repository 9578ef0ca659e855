// Small knowledge bases saved through the store with fixed ids, so that the same saves in two
// folders write the same files, and what a test of a save compares: the files a folder holds,
// its retrieval files decoded as they stand, a copy of it without the search-index cache, and
// the answers of the chunks file read alone. Without the test framework, for the core's tests
// and the fuzz targets alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace lumo_rag_small_store {

namespace fs = std::filesystem;

// A canonical upper-case UUID of a kind (one hex digit) and a number.
inline std::string fixedID(char kind, std::size_t number) {
    char id[40];
    std::snprintf(id, sizeof id, "%c0000000-0000-4000-8000-%012zu", kind, number);
    return id;
}

// A chunk of document `document` of `collection`, numbered `number` among all chunks.
inline LumoRAGChunk chunkOf(const std::string& collection, std::size_t document, std::size_t number,
                            std::string content) {
    LumoRAGChunk chunk;
    chunk.id = fixedID('E', number);
    chunk.collectionID = collection;
    chunk.documentID = fixedID('F', document);
    chunk.fileName = "doc" + std::to_string(document) + ".md";
    chunk.filePath = "/docs/" + collection.substr(0, 1) + "/" + chunk.fileName;
    chunk.lineOrPage = "L" + std::to_string(number) + "-L" + std::to_string(number + 1);
    lumo_text::TermCountsOfText terms = lumo_text::countTerms(content);
    chunk.termFrequencies = std::move(terms.counts);
    chunk.tokenCount = terms.tokenCount;
    chunk.content = std::move(content);
    return chunk;
}

// The chunks of `collection` among `chunks`, in their order.
inline std::vector<LumoRAGChunk> chunksOf(const std::string& collection,
                                          const std::vector<LumoRAGChunk>& chunks) {
    std::vector<LumoRAGChunk> of;
    for (const LumoRAGChunk& chunk : chunks) {
        if (chunk.collectionID == collection) of.push_back(chunk);
    }
    return of;
}

// The collection `id` listing every document of its chunks among `chunks`, in their order.
inline LumoRAGCollection listingOf(const std::string& id, const std::vector<LumoRAGChunk>& chunks) {
    LumoRAGCollection collection{
        id, "Collection " + id.substr(0, 1), {"/docs/" + id.substr(0, 1)}, {}, {}, {}};
    for (const LumoRAGChunk& chunk : chunks) {
        if (chunk.collectionID != id) continue;
        if (collection.documents.empty() || collection.documents.back().id != chunk.documentID) {
            collection.documents.push_back(
                {chunk.documentID, chunk.filePath, chunk.fileName, "0", 0, 1, {}});
        }
        ++collection.documents.back().chunkCount;
    }
    return collection;
}

// The regular files of the folder and their bytes, but the data-folder lock's.
inline std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "data-folder.lock") continue;
        files.emplace(name, vexa_files::readWholeFile(entry.path()).value_or(""));
    }
    return files;
}

// The folder's files copied into `to`, without the cache and the record that vouches for it:
// what a save or a load there reads is the chunks file alone.
inline void copyWithoutCache(const fs::path& folder, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "data-folder.lock" || name == ".rag-index" ||
            name == ".rag-stamp") {
            continue;
        }
        fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing);
    }
}

// The retrieval files as they stand, decoded; absent when either does not decode.
struct SavedFiles {
    std::vector<LumoRAGChunk> chunks;
    std::vector<LumoRAGCollection> collections;

    bool operator==(const SavedFiles&) const = default;
};
inline std::optional<SavedFiles> decodedFiles(const fs::path& folder) {
    SavedFiles saved;
    try {
        if (const auto text = vexa_files::readWholeFile(folder / "rag-chunks.json")) {
            saved.chunks = Json::parse(*text).get<std::vector<LumoRAGChunk>>();
        }
        if (const auto text = vexa_files::readWholeFile(folder / "rag-collections.json")) {
            saved.collections = Json::parse(*text).get<std::vector<LumoRAGCollection>>();
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return saved;
}

// Where two saves' files part, or nothing when they are the same.
inline std::string whereTheyDiffer(const SavedFiles& got, const SavedFiles& want) {
    if (got.collections != want.collections) {
        return "collections: " + Json(got.collections).dump() + "\n  instead of " +
               Json(want.collections).dump();
    }
    for (std::size_t c = 0; c < std::max(got.chunks.size(), want.chunks.size()); ++c) {
        const auto at = [&](const std::vector<LumoRAGChunk>& chunks) {
            return c < chunks.size() ? Json(chunks[c]).dump() : std::string("(none)");
        };
        if (at(got.chunks) != at(want.chunks)) {
            return "chunk " + std::to_string(c) + ": " + at(got.chunks) + "\n  instead of " +
                   at(want.chunks);
        }
    }
    return "";
}

// Where two searches' citations part, or nothing when they are the same (scores within 1e-12;
// a citation's id is made for each answer).
inline std::string whereTheyDiffer(const std::vector<LumoCitation>& got,
                                   const std::vector<LumoCitation>& want) {
    const auto describe = [](const std::vector<LumoCitation>& hits) {
        std::string text;
        for (const LumoCitation& hit : hits) {
            text +=
                "[" + hit.filePath + " " + hit.lineOrPage + " " + std::to_string(hit.score) + "] ";
        }
        return text;
    };
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        same = got[i].documentTitle == want[i].documentTitle &&
               got[i].filePath == want[i].filePath && got[i].lineOrPage == want[i].lineOrPage &&
               got[i].excerpt == want[i].excerpt && std::abs(got[i].score - want[i].score) <= 1e-12;
    }
    return same ? "" : describe(got) + "instead of " + describe(want);
}

using CollectionFilter = std::optional<std::set<std::string>>;

// The answers of the folder's chunks file read alone, from a copy of the folder in `scratch`
// without the cache: per query, per filter.
inline std::vector<std::vector<LumoCitation>> answersOfTheChunksFileAlone(
    const fs::path& folder, const fs::path& scratch, const std::vector<std::string>& queries,
    const std::vector<CollectionFilter>& filters, int topK = 8) {
    copyWithoutCache(folder, scratch);
    LumoPersistenceStore alone(scratch);
    const LumoRAGSearchIndex index = alone.rag().loadRAGSearchIndex();
    std::vector<std::vector<LumoCitation>> answers;
    for (const std::string& query : queries) {
        for (const CollectionFilter& filter : filters) {
            answers.push_back(OfflineRAGEngine().search(query, index, filter, topK));
        }
    }
    return answers;
}

}  // namespace lumo_rag_small_store
