// The index of a chunks file an index save writes record by record, assembled from the loaded
// indexes its records are copied from and the new records. Used by the chunks file's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// The index of a chunks file that is being written record by record, built without parsing
// it: records copied from loaded indexes (with every term's postings, which they hand over)
// and new records at the spans where they were written. It holds no text, so it is only
// good for the binary form. A source that keeps its postings in a binary form is taken
// whole, at the start, or is the only one to give chunks, copied in its order: its lists
// are then written again without the chunks left out, one at a time.
class LumoRAGSearchIndex::Assembler {
public:
    // `sources[0]` is typically the stored file's index.
    explicit Assembler(std::vector<LumoRAGSearchIndex>&& sources);
    ~Assembler();
    Assembler(const Assembler&) = delete;
    Assembler& operator=(const Assembler&) = delete;

    const LumoRAGSearchIndex& source(std::size_t at) const { return sources_[at]; }
    // The source's chunk, whose record was copied to `recordOffset`. The source need not
    // hold its text.
    void addCopied(std::size_t source, std::size_t chunk, std::size_t recordOffset);
    // addCopied() of every chunk of the source in its order, each record where the source
    // has it, as the first chunks and the only ones of that source. Its chunk table is mostly
    // taken over rather than copied, so that a large index is not held twice.
    void addWhole(std::size_t source);
    // Throws DecodeError when its ids are not UUIDs, as a load of the file would.
    void addNew(const LumoRAGChunk& chunk, const RecordSpans& spans);
    // Lets a source's text go once its records are written; its postings stay for finish().
    void releaseText(std::size_t source);
    LumoRAGSearchIndex finish();

private:
    void reserveChunks();
    // The kept postings of the source, as the only ones of the result, renumbered to the
    // chunks copied from it.
    void takeKeptRenumbered(std::size_t source);

    std::vector<LumoRAGSearchIndex> sources_;
    std::unique_ptr<LumoRAGSearchIndex> index_;
    std::unique_ptr<Builder> builder_;
    std::vector<std::vector<std::uint32_t>> toNew_;
    std::size_t chunksAtMost_ = 0;
};
