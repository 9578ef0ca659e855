/*
 * Writes chunks as JSON field by field, straight into the writer's text. A caller that passes
 * `out` and `spans` also learns where the record and its texts landed, and can index them without
 * parsing the file again.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"

#include <string_view>

namespace lumo_rag_store {

void writeChunkRecord(VexaJSONWriter& writer, const LumoRAGChunk& chunk, const std::string* out,
                      std::size_t base, LumoRAGRecordSpans* spans) {
    const auto field = [&](std::string_view name, std::string_view fieldText,
                           LumoRAGTextRef* span = nullptr) {
        writer.key(name);
        // Taken after the key, so it is the opening quote's position. With base 100 and start 10,
        // the value "ab" ends at 14: the span is offset 111, length 2.
        const std::size_t start = out ? out->size() : 0;
        writer.value(fieldText);
        if (!span || !out) return;
        // The string token's inside, between its quotes, as a load of the file would find it.
        const std::string_view inner(out->data() + start + 1, out->size() - start - 2);
        *span = {base + start + 1, static_cast<std::uint32_t>(inner.size()),
                 inner.find('\\') != std::string_view::npos};
    };
    writer.beginObject();
    // The brace just written is the last byte, so a separator before it stays outside the record's
    // span.
    const std::size_t recordStart = out ? out->size() - 1 : 0;
    field("collectionID", chunk.collectionID);
    field("content", chunk.content, spans ? &spans->content : nullptr);
    field("documentID", chunk.documentID);
    field("fileName", chunk.fileName, spans ? &spans->fileName : nullptr);
    field("filePath", chunk.filePath, spans ? &spans->filePath : nullptr);
    field("id", chunk.id, spans ? &spans->id : nullptr);
    field("lineOrPage", chunk.lineOrPage, spans ? &spans->lineOrPage : nullptr);
    writer.key("termFrequencies");
    writer.beginObject();
    writer.members(chunk.termFrequencies);
    writer.endObject();
    writer.key("tokenCount");
    writer.value(chunk.tokenCount);
    writer.endObject();
    if (spans && out) {
        spans->record = {base + recordStart, static_cast<std::uint32_t>(out->size() - recordStart),
                         false};
    }
}

std::string encodeChunksFile(const std::vector<LumoRAGChunk>& chunks) {
    std::string text;
    VexaJSONWriter writer(text);
    writer.beginArray();
    for (const auto& chunk : chunks) writeChunkRecord(writer, chunk);
    writer.endArray();
    // ChunksFileWriter::finish ends its file with the same newline after the array.
    text += '\n';
    return text;
}

}  // namespace lumo_rag_store
