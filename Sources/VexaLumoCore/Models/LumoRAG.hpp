// Records of the offline knowledge base: collections with their documents, the retrievable
// chunks with their term statistics, and the progress of one indexing run. Built by the
// retrieval engine, stored by the persistence store, shown by the retrieval vault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoTermCounts.hpp"

// One indexed file.
struct LumoRAGDocument {
    std::string id;
    std::string path;
    std::string fileName;
    std::string sha256;
    std::int64_t chunkCount = 0;
    std::int64_t byteSize = 0;
    vexa_json::SysSeconds indexedAt{};

    bool operator==(const LumoRAGDocument&) const = default;
};

// A named set of indexed folders and files with its documents.
struct LumoRAGCollection {
    std::string id;
    std::string name;
    std::vector<std::string> rootPaths;
    std::vector<LumoRAGDocument> documents;
    vexa_json::SysSeconds createdAt{};
    vexa_json::SysSeconds updatedAt{};

    // Sums over the documents; they saturate at the int64 limits because decoded counts are
    // not trusted to be sane.
    std::int64_t totalChunks() const;
    std::int64_t totalBytes() const;

    bool operator==(const LumoRAGCollection&) const = default;
};

// One retrievable piece of a document's text.
struct LumoRAGChunk {
    std::string id;
    std::string collectionID;
    std::string documentID;
    std::string filePath;
    std::string fileName;
    std::string lineOrPage;
    std::string content;
    LumoTermCounts termFrequencies;
    std::int64_t tokenCount = 0;

    bool operator==(const LumoRAGChunk&) const = default;
};

// The key of a document, and so of its chunks, across collections: the collection id and the
// document id on two lines. The search index counts chunks per document by it and the store
// matches those counts to the listed documents, so both must spell it alike.
inline std::string lumoRAGDocumentKey(std::string_view collectionID, std::string_view documentID) {
    std::string key(collectionID);
    key.push_back('\n');
    key.append(documentID);
    return key;
}

// How far one indexing run has got; handed to observers only, never stored.
struct LumoRAGIndexProgress {
    std::int64_t processedFiles = 0;
    std::int64_t totalFiles = 0;
    std::int64_t indexedFiles = 0;
    std::int64_t skippedUnchanged = 0;
    std::string currentFileName;
    std::int64_t totalChunks = 0;

    // 1.0 when there is nothing to do; otherwise processed / total, limited to 0.0...1.0.
    double fractionCompleted() const;

    bool operator==(const LumoRAGIndexProgress&) const = default;
};

void to_json(Json& json, const LumoRAGDocument& document);
void from_json(const Json& json, LumoRAGDocument& document);
void to_json(Json& json, const LumoRAGCollection& collection);
void from_json(const Json& json, LumoRAGCollection& collection);
void to_json(Json& json, const LumoTermCounts& counts);
void to_json(Json& json, const LumoRAGChunk& chunk);
void from_json(const Json& json, LumoRAGChunk& chunk);
