// The index of records as a chunks file's writer encodes them one by one. Used by the pending
// records of an index run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPreparedChunks.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoRAGIndexAppended;
class LumoRAGIndexBuilder;

// The index of records encoded one by one into a text the caller keeps (the records of a
// chunks file, without the list around them), built as they come; it holds no text.
class LumoRAGIndexAppender {
public:
    LumoRAGIndexAppender();
    ~LumoRAGIndexAppender();
    LumoRAGIndexAppender(LumoRAGIndexAppender&&) noexcept;
    LumoRAGIndexAppender& operator=(LumoRAGIndexAppender&&) noexcept;

    // `spans`: where the chunk's record, encoded as the chunks file holds it, and its texts
    // are in the caller's text.
    void append(const LumoRAGChunk& chunk, const LumoRAGRecordSpans& spans);
    // The same for each prepared chunk in turn, `spans` holding one per chunk.
    void append(LumoRAGPreparedChunks&& chunks, std::span<const LumoRAGRecordSpans> spans);
    // False once a record had ids that are not UUIDs: a load of a file holding it would not
    // take it, so no cache may describe that file.
    bool describesLoads() const { return describesLoads_; }
    // Hands the index over; the appender takes nothing more.
    LumoRAGIndexAppended finish();

private:
    std::unique_ptr<LumoRAGSearchIndex> index_;
    std::unique_ptr<LumoRAGIndexBuilder> builder_;
    bool describesLoads_ = true;
};

// What an Appender makes: the index of the records it was given, numbered in the order they
// came, with their postings packed as they came. It holds no text (each record's span is in the
// caller's) and answers no query: it is only an Assembler's last source.
class LumoRAGIndexAppended {
public:
    std::size_t size() const { return index_.size(); }
    // Where the record of the `chunk`-th record appended is in the caller's text.
    LumoRAGTextRef record(std::size_t chunk) const { return index_.chunks_.at(chunk).record; }

private:
    friend class LumoRAGIndexAppender;
    friend class LumoRAGIndexAssembler;
    explicit LumoRAGIndexAppended(LumoRAGSearchIndex&& index) : index_(std::move(index)) {}

    LumoRAGSearchIndex index_;
};
