// The Appender of records encoded one by one.
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAppender.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"

using lumo_rag_build::canonicalIDs;
using lumo_rag_build::CanonicalIDs;
using lumo_rag_build::TermCount;

// Turns each record and its spans into a row of an index that is still being built. Both append
// overloads feed one builder, which was made over the appender's own index; finish() then takes
// the packed postings from the builder and gives the index away. Whether every record had
// canonical ids is tracked along the way in describesLoads_.
void LumoRAGSearchIndex::addRecord(LumoRAGIndexBuilder& builder, const LumoRAGChunk& record,
                                   const RecordSpans& spans, std::string_view collectionID,
                                   std::string_view documentID) {
    Chunk chunk;
    chunk.record = spans.record;
    chunk.id = spans.id;
    chunk.filePath = spans.filePath;
    chunk.fileName = spans.fileName;
    chunk.lineOrPage = spans.lineOrPage;
    chunk.content = spans.content;
    chunk.tokenCount = record.tokenCount;
    thread_local std::vector<TermCount> terms;
    // Replaces the last record's terms but keeps the vector's capacity, so a run of records on one
    // thread rarely allocates here.
    terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
    builder.add(chunk, collectionID, documentID, record.fileName, terms);
}

// index_ is declared before builder_, so it already exists when the builder is given *index_.
LumoRAGIndexAppender::LumoRAGIndexAppender()
    : index_(std::make_unique<LumoRAGSearchIndex>()),
      builder_(std::make_unique<LumoRAGIndexBuilder>(*index_, std::nullopt,
                                                     LumoRAGIndexBuilder::Packing::asTheyCome)) {}

LumoRAGIndexAppender::~LumoRAGIndexAppender() = default;
LumoRAGIndexAppender::LumoRAGIndexAppender(LumoRAGIndexAppender&&) noexcept = default;
LumoRAGIndexAppender& LumoRAGIndexAppender::operator=(LumoRAGIndexAppender&&) noexcept = default;

void LumoRAGIndexAppender::append(const LumoRAGChunk& record, const LumoRAGRecordSpans& spans) {
    const std::optional<CanonicalIDs> ids = canonicalIDs(record);
    // The record is still indexed, under its ids as written; the flag never goes back to true.
    if (!ids) describesLoads_ = false;
    LumoRAGSearchIndex::addRecord(*builder_, record, spans,
                                  ids ? ids->collection : record.collectionID,
                                  ids ? ids->document : record.documentID);
}

void LumoRAGIndexAppender::append(LumoRAGPreparedChunks&& chunks,
                                  std::span<const LumoRAGRecordSpans> spans) {
    // The flags are read before the chunks are moved into the builder.
    for (const auto& facts : chunks.chunks_) {
        if (!facts.canonical) describesLoads_ = false;
    }
    builder_->addPrepared(std::move(chunks), spans);
}

LumoRAGIndexAppended LumoRAGIndexAppender::finish() {
    // Waiting postings must be placed before the packed ones are taken, and the builder let go
    // before its index is moved out.
    builder_->placeWaitingPostings();
    index_->packedPostings_ = builder_->packedPostings();
    builder_.reset();
    return LumoRAGIndexAppended(std::move(*index_));
}
