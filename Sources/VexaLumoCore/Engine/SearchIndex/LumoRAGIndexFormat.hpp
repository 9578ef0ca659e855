// The layout of the search index's binary form, as `.rag-index` keeps it beside rag-chunks.json:
// its magic and the places of its sections. docs/rag-index-format.md
// describes it byte by byte; the postings' varints, the writer and the reader have headers of
// their own. Included only by the index's own sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"

namespace lumo_rag_format {

// The sections a full read takes in turn come first: the chunk table, the collection ids, the
// document keys, the distinct file names (their count, where each ends, then their bytes, so a
// query reads one by its slot), each term with its postings (their count and byte length, then
// the postings packed as appendPosting writes them), and the counts too large for a posting (by
// key).
// Then what lets a query read only its share: each collection's chunk count and length sum, the
// terms in byte order, each with its entry's place and slot, every kSampleEvery-th of those listed
// apart, and the places of the sections. A query halves the short list, then reads a few entries
// of the directory that lie side by side.
constexpr std::string_view kBinaryMagic = "VXRAGIX4";
constexpr std::size_t kBinaryTotalsBytes = 16;
constexpr std::size_t kSampleEvery = 64;
// Where the document keys, the file names, the terms, the large counts, the totals, the directory
// and its samples start.
struct BinarySections {
    std::uint64_t documents, fileNames, terms, large, totals, directory, samples;
};
constexpr std::size_t kBinarySectionsBytes = sizeof(BinarySections);
static_assert(kBinarySectionsBytes == 56);

template <class T>
T valueAt(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The places of a form's sections, from its trailer: they must follow one another in order and
// end at the trailer. Throws DecodeError ("not an index", "bad sections").
// `sums`, when given, are of `binary`'s blocks, which are checked before they are read.
inline BinarySections sectionsOf(std::string_view binary, const LumoRAGBlockSums* sums = nullptr) {
    if (binary.size() < kBinaryMagic.size() + 8 + kBinarySectionsBytes) {
        lumo_rag_decode::fail("not an index");
    }
    const std::uint64_t end = binary.size() - kBinarySectionsBytes;
    if (sums) {
        sums->require(0, kBinaryMagic.size());
        sums->require(end, kBinarySectionsBytes);
    }
    if (!binary.starts_with(kBinaryMagic)) lumo_rag_decode::fail("not an index");
    const auto sections = valueAt<BinarySections>(binary, end);
    if (sections.documents > sections.fileNames || sections.fileNames > sections.terms ||
        sections.terms > sections.large || sections.large > sections.totals ||
        sections.totals > sections.directory || sections.directory > sections.samples ||
        sections.samples > end) {
        lumo_rag_decode::fail("bad sections");
    }
    return sections;
}

}  // namespace lumo_rag_format
