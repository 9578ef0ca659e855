// One record of rag-chunks.json as the search index reads it: its texts where they lie, its
// canonical ids, its terms in byte order and its token count. The load of the chunks file reads
// every record this way, and a save checks a stored row against its record this way, so the two
// can never disagree on what a record holds. Included only by the index's own sources and the
// save's checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

namespace lumo_rag_record {

using TermCount = std::pair<std::string_view, std::int64_t>;

struct Fields {
    // Offsets counted from the record's first byte.
    LumoRAGTextRef id, filePath, fileName, lineOrPage, content;
    std::string collectionID, documentID;  // canonical upper-case form
    std::string fileNameText;              // decoded
    // In byte order, each once: the last of a repeated key wins, as in the records decoder.
    // They last until `parser` reads another record.
    std::vector<TermCount> terms;
    std::int64_t tokenCount = 0;
    // With Part::termsSummed: the terms' squared norm and how many count, as listed.
    double termsNorm = 0;
    std::uint32_t countedTerms = 0;
};

// Past the brace that closes the object opening at `start` of `json`, found by bracket depth
// outside strings: only the framing is checked. Throws DecodeError when it does not close.
std::size_t objectEnd(std::string_view json, std::size_t start);

// Reads records one after another, each into `fields`, which last until the next read.
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // What a read takes of a record.
    enum class Part {
        // Every field, its terms among them: a load of the record.
        whole,
        // Every field, its terms only summed into `termsNorm` in the order the record lists
        // them: a check of a row against the record it names, which must then hold nothing after
        // its closing brace. A written record lists its terms in byte order, as a load sums them;
        // a sum that differs is worth a read of the whole record.
        termsSummed,
    };
    // The record in the `length` bytes at `data`, of which `capacity` may be read (the JSON
    // parser's padding past the end). Throws DecodeError for anything but one object with
    // exactly the record's fields, its ids UUIDs, its counts whole numbers.
    void read(const char* data, std::size_t length, std::size_t capacity, Fields& fields,
              Part part = Part::whole);
    // The same for a record that stands alone in `record`, copied with that padding.
    void read(std::string_view record, Fields& fields, Part part = Part::whole);
    // The padding a record's bytes need after them to be read in place.
    static std::size_t padding();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::string room_;
};

}  // namespace lumo_rag_record
