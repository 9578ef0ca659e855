/*
 * Converts the knowledge base's records to JSON and back, and works out a collection's totals and
 * an indexing run's fraction. Each writer and its reader must agree on the member names, because
 * the readers treat every member as required. A reader fills a local record and moves it into the
 * target as its last step, so a member that fails to decode leaves the target unchanged. Nested
 * records use the same functions: a collection's documents pass through the document overloads,
 * and a chunk's term counts are written by the overload here.
 */
#include "VexaLumoCore/Models/LumoRAG.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

using lumo_record_coding::dateText;
using lumo_record_coding::requiredUUID;
using vexa_json::required;
using vexa_json::SysSeconds;

std::int64_t LumoRAGCollection::totalChunks() const {
    std::int64_t total = 0;
    // With no documents the total stays 0.
    for (const auto& document : documents) total = vexaSaturatingAdd(total, document.chunkCount);
    return total;
}

std::int64_t LumoRAGCollection::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& document : documents) total = vexaSaturatingAdd(total, document.byteSize);
    return total;
}

double LumoRAGIndexProgress::fractionCompleted() const {
    if (totalFiles <= 0) return 1.0;
    // Both counts become doubles before the division; as integers, 3 of 4 files would give 0
    // instead of 0.75.
    const double fraction = static_cast<double>(processedFiles) / static_cast<double>(totalFiles);
    // A processed count above the total, such as 5 of 4, gives 1.25 and is limited to 1.0.
    return std::clamp(fraction, 0.0, 1.0);
}

void to_json(Json& json, const LumoRAGDocument& document) {
    json = Json{{"id", document.id},
                {"path", document.path},
                {"fileName", document.fileName},
                {"sha256", document.sha256},
                {"chunkCount", document.chunkCount},
                {"byteSize", document.byteSize},
                {"indexedAt", dateText(document.indexedAt)}};
}

void from_json(const Json& json, LumoRAGDocument& document) {
    LumoRAGDocument decoded;
    // The id comes back in canonical upper case, so a record written with a lower-case id does not
    // compare equal after a round trip.
    decoded.id = requiredUUID(json, "id");
    decoded.path = required<std::string>(json, "path");
    decoded.fileName = required<std::string>(json, "fileName");
    decoded.sha256 = required<std::string>(json, "sha256");
    decoded.chunkCount = required<std::int64_t>(json, "chunkCount");
    decoded.byteSize = required<std::int64_t>(json, "byteSize");
    decoded.indexedAt = required<SysSeconds>(json, "indexedAt");
    document = std::move(decoded);
}

void to_json(Json& json, const LumoRAGCollection& collection) {
    json = Json{{"id", collection.id},
                {"name", collection.name},
                {"rootPaths", collection.rootPaths},
                {"documents", collection.documents},
                {"createdAt", dateText(collection.createdAt)},
                {"updatedAt", dateText(collection.updatedAt)}};
}

void from_json(const Json& json, LumoRAGCollection& collection) {
    LumoRAGCollection decoded;
    decoded.id = requiredUUID(json, "id");
    decoded.name = required<std::string>(json, "name");
    decoded.rootPaths = required<std::vector<std::string>>(json, "rootPaths");
    // Every element is decoded as a full document, so one bad document fails the whole collection.
    decoded.documents = required<std::vector<LumoRAGDocument>>(json, "documents");
    decoded.createdAt = required<SysSeconds>(json, "createdAt");
    decoded.updatedAt = required<SysSeconds>(json, "updatedAt");
    collection = std::move(decoded);
}

void to_json(Json& json, const LumoTermCounts& counts) {
    // Starting from an object makes an empty set of counts {} and not null, so the chunk reader
    // can still take it as a map.
    json = Json::object();
    for (const auto& [term, count] : counts) json[std::string(term)] = count;
}

void to_json(Json& json, const LumoRAGChunk& chunk) {
    json = Json{{"id", chunk.id},
                {"collectionID", chunk.collectionID},
                {"documentID", chunk.documentID},
                {"filePath", chunk.filePath},
                {"fileName", chunk.fileName},
                {"lineOrPage", chunk.lineOrPage},
                {"content", chunk.content},
                {"termFrequencies", chunk.termFrequencies},
                {"tokenCount", chunk.tokenCount}};
}

void from_json(const Json& json, LumoRAGChunk& chunk) {
    LumoRAGChunk decoded;
    decoded.id = requiredUUID(json, "id");
    decoded.collectionID = requiredUUID(json, "collectionID");
    decoded.documentID = requiredUUID(json, "documentID");
    decoded.filePath = required<std::string>(json, "filePath");
    decoded.fileName = required<std::string>(json, "fileName");
    decoded.lineOrPage = required<std::string>(json, "lineOrPage");
    decoded.content = required<std::string>(json, "content");
    // Read through a std::map, which sorts the terms and keeps each once: the strictly increasing
    // order that LumoTermCounts needs when the assignment packs them into its block.
    decoded.termFrequencies =
        required<std::map<std::string, std::int64_t>>(json, "termFrequencies");
    decoded.tokenCount = required<std::int64_t>(json, "tokenCount");
    chunk = std::move(decoded);
}
