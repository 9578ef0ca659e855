// The chunk record as rag-chunks.json holds it, written straight from the chunk: the pending
// chunks, the chunks-file writer and LumoRAGStore's save of a whole list all write records
// through it, so that every record of the file is spelled alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSONWriter.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_store {

// Writes the record; with `spans`, notes where it and its texts went in `out` (the writer's
// text), counted from `base`.
void writeChunkRecord(VexaJSONWriter& writer, const LumoRAGChunk& chunk,
                      const std::string* out = nullptr, std::size_t base = 0,
                      LumoRAGRecordSpans* spans = nullptr);

// encodeFile's bytes for the chunk list, written straight from the records: a Json tree of the
// whole knowledge base would take several times its size. Keys go in the tree's sorted order.
std::string encodeChunksFile(const std::vector<LumoRAGChunk>& chunks);

}  // namespace lumo_rag_store
