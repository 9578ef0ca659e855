// The rows, texts and postings every form of the search index is read and written in (the whole
// index, the mapped view, the cache's chunk table, the saves), and the one error their decoders
// throw. For a user that handles those alone without holding an index; LumoRAGSearchIndex names
// each of them as its own member too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What every decoder of the index throws for what it cannot take: the JSON loader for a chunks
// file not in its shape (the records decoder then decides what it is), and the binary form's
// readers, the mapped view, its texts and the searches over it for anything out of place or
// changed under them (the cache is then passed over).
struct LumoRAGDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct LumoRAGPosting {
    std::uint32_t chunk;
    // UINT32_MAX (the index's kLargeCount): the count is kept apart, by term slot and chunk.
    std::uint32_t count;
};

// Where one of a chunk's texts is: owned text, or a JSON string token still escaped. Twelve
// bytes, the flag kept in the offset's top bit: a chunk has six, and a large index's chunk
// table is most of its memory.
struct [[gnu::packed, gnu::aligned(4)]] LumoRAGTextRef {
    LumoRAGTextRef() = default;
    LumoRAGTextRef(std::size_t at, std::uint32_t size, bool isEscaped)
        : offset(at), escaped(isEscaped ? 1 : 0), length(size) {}

    std::uint64_t offset : 63 = 0;
    std::uint64_t escaped : 1 = 0;
    std::uint32_t length = 0;
};
static_assert(sizeof(LumoRAGTextRef) == 12);

// A chunk as an index holds it, and as a row of the binary form's chunk table holds it.
struct LumoRAGChunkRow {
    LumoRAGTextRef id, filePath, fileName, lineOrPage, content;
    // The whole stored record, when loaded from JSON; empty when built from records.
    LumoRAGTextRef record;
    std::int64_t tokenCount = 0;
    // Sum over terms with a count of at least 1 of (ln count + 1)^2.
    double normSquares = 0;
    std::uint32_t termCount = 0;  // terms with a count of at least 1
    std::uint32_t collection = 0;
    std::uint32_t document = 0;
    // Its file name's slot among the index's distinct file names, which a query reads
    // without going to the chunks file for every chunk it scores.
    std::uint32_t fileNameSlot = 0;
};

// Where one record of a chunks file and its texts are, as offsets into that file.
struct LumoRAGRecordSpans {
    LumoRAGTextRef record, id, filePath, fileName, lineOrPage, content;

    // The same spans for the record moved from offset `from` to offset `to`.
    void move(std::size_t from, std::size_t to) {
        for (LumoRAGTextRef* ref : {&record, &id, &filePath, &fileName, &lineOrPage, &content}) {
            ref->offset = ref->offset - from + to;
        }
    }
};

enum class LumoRAGTextField { id, filePath, fileName, lineOrPage, content, record };

// The number of chunks in the wanted collection slots (all when `wanted` is empty) and the
// sum of their lengths, each counted as at least 1.
struct LumoRAGCandidates {
    std::size_t count = 0;
    std::uint64_t lengthSum = 0;
};

// Each chunk's document as a slot among `keys` (lumoRAGDocumentKey): one pass over the chunk
// table, for a holder that looks up a document's chunks.
struct LumoRAGDocumentSlots {
    std::vector<std::string> keys;
    std::vector<std::uint32_t> ofChunk;
};

// Two fields' texts of a chunk, handed to `visit(i, first, second)` for the i-th of the chunks
// asked for.
using LumoRAGTextPairVisitor = std::function<void(std::size_t, std::string_view, std::string_view)>;
