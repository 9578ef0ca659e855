/*
 * Turns the collections list into JSON text in one pass: it estimates the size, reserves it, then
 * drives a writer that appends to the same string. The two lambdas write a key with its value, and
 * dates go through a one-entry cache shared by collections and documents.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionsWriter.hpp"

#include <optional>
#include <string_view>

#include "VexaKit/Utilities/VexaJSONWriter.hpp"

std::string encodeRAGCollectionsFile(const std::vector<LumoRAGCollection>& collections) {
    std::string text;
    // Sized up front (keys, indentation, numbers and dates about kDocumentBytes a document):
    // grown by doubling, a large list is copied and its pages faulted in several times over.
    constexpr std::size_t kDocumentBytes = 224;
    // An estimate, not a limit: the string still grows if it falls short. A collection with a
    // 36-byte id, a 5-byte name, one 10-byte root and no documents gives 4 + 448 + 41 + 18 = 511.
    std::size_t size = 4;
    for (const auto& collection : collections) {
        size += 2 * kDocumentBytes + collection.id.size() + collection.name.size();
        for (const auto& root : collection.rootPaths) size += 8 + root.size();
        for (const auto& document : collection.documents) {
            size += kDocumentBytes + document.fileName.size() + document.id.size() +
                    document.path.size() + document.sha256.size();
        }
    }
    text.reserve(size);
    VexaJSONWriter writer(text);
    const auto field = [&](std::string_view name, const auto& value) {
        writer.key(name);
        writer.value(value);
    };
    // Documents indexed in one run mostly share their second: formatted once for a run of them.
    std::optional<vexa_json::SysSeconds> formattedTime;
    std::string formatted;
    const auto dateField = [&](std::string_view name, vexa_json::SysSeconds time) {
        // The empty optional equals no time, so the first date is formatted. A createdAt followed
        // by three indexedAt and an updatedAt one second later formats twice for five fields.
        if (formattedTime != time) {
            formatted = vexa_json::formatISO8601(time);
            formattedTime = time;
        }
        field(name, formatted);
    };
    writer.beginArray();
    for (const auto& collection : collections) {
        writer.beginObject();
        // The order of these calls is the sorted key order, so a new field belongs at its
        // alphabetical place. readPlainRAGCollections refuses unknown keys and must learn it too,
        // or each load falls to the general decoder.
        dateField("createdAt", collection.createdAt);
        writer.key("documents");
        writer.beginArray();
        for (const auto& document : collection.documents) {
            writer.beginObject();
            field("byteSize", document.byteSize);
            field("chunkCount", document.chunkCount);
            field("fileName", document.fileName);
            field("id", document.id);
            dateField("indexedAt", document.indexedAt);
            field("path", document.path);
            field("sha256", document.sha256);
            writer.endObject();
        }
        writer.endArray();
        field("id", collection.id);
        field("name", collection.name);
        writer.key("rootPaths");
        writer.beginArray();
        for (const auto& root : collection.rootPaths) writer.value(root);
        writer.endArray();
        dateField("updatedAt", collection.updatedAt);
        writer.endObject();
    }
    writer.endArray();
    text += '\n';
    return text;
}
