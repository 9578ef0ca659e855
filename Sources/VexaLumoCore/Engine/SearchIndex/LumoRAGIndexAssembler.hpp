// The index of a chunks file an index save writes record by record, assembled from the loaded
// indexes its records are copied from and the new records. Used by the chunks file's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAppender.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptLists.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPostings.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// The index of a chunks file that is being written record by record, built without parsing
// it: records copied from loaded indexes (with every term's postings, which they hand over)
// and new records at the spans where they were written. It holds no text, so it is only
// good for the binary form. A source that keeps its postings in a binary form is taken
// whole, at the start, or is the only one to give chunks, copied in its order: its lists
// are then written again without the chunks left out, one at a time.
class LumoRAGIndexAssembler {
public:
    // The sources are numbered in order: the loaded indexes (the first is typically the stored
    // file's), then the appended records of a run, when there are any.
    explicit LumoRAGIndexAssembler(std::vector<LumoRAGSearchIndex>&& loaded,
                                   std::optional<LumoRAGIndexAppended>&& appended = std::nullopt);
    // The same, the first loaded index read by fromBinaryKeepingPostings, with its postings.
    LumoRAGIndexAssembler(std::vector<LumoRAGSearchIndex>&& loaded,
                          LumoRAGKeptPostings&& firstPostings,
                          std::optional<LumoRAGIndexAppended>&& appended = std::nullopt);
    ~LumoRAGIndexAssembler();
    LumoRAGIndexAssembler(const LumoRAGIndexAssembler&) = delete;
    LumoRAGIndexAssembler& operator=(const LumoRAGIndexAssembler&) = delete;

    // One of the loaded indexes; std::out_of_range past them.
    const LumoRAGSearchIndex& loaded(std::size_t at) const;
    std::size_t loadedCount() const { return loadedCount_; }
    // Where the appended records' `chunk`-th record is in the caller's text.
    LumoRAGTextRef appendedRecord(std::size_t chunk) const;
    // The source's chunk, whose record was copied to `recordOffset`. The source need not
    // hold its text.
    void addCopied(std::size_t source, std::size_t chunk, std::size_t recordOffset);
    // addCopied() of every chunk of the source in its order, each record where the source
    // has it, as the first chunks and the only ones of that source. Its chunk table is mostly
    // taken over rather than copied, so that a large index is not held twice.
    void addWhole(std::size_t source);
    // Throws DecodeError when its ids are not UUIDs, as a load of the file would.
    void addNew(const LumoRAGChunk& chunk, const LumoRAGRecordSpans& spans);
    // Lets a source's text go once its records are written; its postings stay for finish().
    void releaseText(std::size_t source);
    // Throws DecodeError when a kept list that postings go on from does not decode.
    LumoRAGIndexAssembled finish();

private:
    using Chunk = LumoRAGChunkRow;
    using TextRef = LumoRAGTextRef;
    using Posting = LumoRAGPosting;
    static constexpr std::uint32_t kLargeCount = LumoRAGSearchIndex::kLargeCount;

    void reserveChunks();
    // The kept postings of the source, as the only ones of the result, renumbered to the
    // chunks copied from it.
    void takeKeptRenumbered(std::size_t source);

    // Whether the source's postings are kept in a binary form: only the first's may be, and only
    // until they are taken.
    bool keepsPostings(std::size_t source) const { return source == 0 && kept_; }

    // The loaded indexes, then the appended records' index: packed postings come only last.
    std::vector<LumoRAGSearchIndex> sources_;
    // The first source's postings, when they are kept in a binary form.
    std::shared_ptr<const LumoRAGKeptLists> kept_;
    std::size_t loadedCount_ = 0;
    std::unique_ptr<LumoRAGSearchIndex> index_;
    std::unique_ptr<LumoRAGIndexBuilder> builder_;
    std::vector<std::vector<std::uint32_t>> toNew_;
    std::size_t chunksAtMost_ = 0;
};

// What an Assembler makes: the index of the file whose records it was given, good only for the
// binary form, written as the cache of that file, and for the file's chunks per document. It
// holds no text, and its postings may still lie in a loaded cache's bytes or be packed as a run
// encoded them.
class LumoRAGIndexAssembled {
public:
    void writeBinary(const std::function<void(std::string_view)>& emit,
                     std::size_t pieceSize = 1 << 20) const {
        index_.writeBinary(emit, pieceSize);
    }
    // Throws DecodeError unless the caches whose postings it copies were read as they were
    // mapped.
    void requireFilesUnchanged() const { index_.requireFilesUnchanged(); }
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const {
        return index_.chunksPerDocument();
    }

private:
    friend class LumoRAGIndexAssembler;
    explicit LumoRAGIndexAssembled(LumoRAGSearchIndex&& index) : index_(std::move(index)) {}

    LumoRAGSearchIndex index_;
};
