// The index of records as a chunks file's writer encodes them one by one. Used by the pending
// records of an index run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPreparedChunks.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// The index of records encoded one by one into a text the caller keeps (the records of a
// chunks file, without the list around them), built as they come; it holds no text.
class LumoRAGSearchIndex::Appender {
public:
    Appender();
    ~Appender();
    Appender(Appender&&) noexcept;
    Appender& operator=(Appender&&) noexcept;

    // `spans`: where the chunk's record, encoded as the chunks file holds it, and its texts
    // are in the caller's text.
    void append(const LumoRAGChunk& chunk, const RecordSpans& spans);
    // The same for each prepared chunk in turn, `spans` holding one per chunk.
    void append(PreparedChunks&& chunks, std::span<const RecordSpans> spans);
    // False once a record had ids that are not UUIDs: a load of a file holding it would not
    // take it, so no cache may describe that file.
    bool describesLoads() const { return describesLoads_; }
    // Hands the index over; the appender takes nothing more.
    LumoRAGSearchIndex finish();

private:
    std::unique_ptr<LumoRAGSearchIndex> index_;
    std::unique_ptr<Builder> builder_;
    bool describesLoads_ = true;
};
