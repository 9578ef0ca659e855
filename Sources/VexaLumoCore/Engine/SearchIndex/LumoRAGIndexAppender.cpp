// The Appender of records encoded one by one.
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAppender.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPagesPass.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPostingVarints.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

using lumo_rag_build::canonicalIDs;
using lumo_rag_build::CanonicalIDs;
using lumo_rag_build::TermCount;

void LumoRAGSearchIndex::addRecord(Builder& builder, const LumoRAGChunk& record,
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
    terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
    builder.add(chunk, collectionID, documentID, record.fileName, terms);
}

LumoRAGSearchIndex::Appender::Appender()
    : index_(std::make_unique<LumoRAGSearchIndex>()),
      builder_(std::make_unique<Builder>(*index_, std::nullopt, Builder::Packing::asTheyCome)) {}

LumoRAGSearchIndex::Appender::~Appender() = default;
LumoRAGSearchIndex::Appender::Appender(Appender&&) noexcept = default;
LumoRAGSearchIndex::Appender& LumoRAGSearchIndex::Appender::operator=(Appender&&) noexcept =
    default;

void LumoRAGSearchIndex::Appender::append(const LumoRAGChunk& record, const RecordSpans& spans) {
    const std::optional<CanonicalIDs> ids = canonicalIDs(record);
    if (!ids) describesLoads_ = false;
    addRecord(*builder_, record, spans, ids ? ids->collection : record.collectionID,
              ids ? ids->document : record.documentID);
}

void LumoRAGSearchIndex::Appender::append(PreparedChunks&& chunks,
                                          std::span<const RecordSpans> spans) {
    for (const auto& facts : chunks.chunks_) {
        if (!facts.canonical) describesLoads_ = false;
    }
    builder_->addPrepared(std::move(chunks), spans);
}

LumoRAGSearchIndex::Appended LumoRAGSearchIndex::Appender::finish() {
    builder_->placeWaitingPostings();
    index_->packedPostings_ = builder_->packedPostings();
    builder_.reset();
    return Appended(std::move(*index_));
}
