// What the search index's own sources share: decode failures, the term-table check and a chunk's
// length as ranking counts it. Included only by those sources, which is why it brings its names
// into scope.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

namespace lumo_rag_index_detail {

using TermCount = std::pair<std::string_view, std::int64_t>;

[[noreturn]] inline void fail(const char* what) { throw LumoRAGSearchIndex::DecodeError(what); }

// What a term table's entry keeps to rule out most other terms without reading theirs: the
// size (at most 255) in the top byte, and 24 bits of `hash`, the term's lumo_text::termHash.
inline std::uint32_t termCheck(std::string_view term, std::size_t hash) {
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(term.size(), 255));
    return (size << 24) | static_cast<std::uint32_t>((hash >> 40) & 0xFFFFFF);
}

// A chunk's length as the ranking counts it, from its token count.
inline std::uint64_t lengthOf(std::int64_t tokenCount) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(tokenCount, 1));
}
inline std::uint64_t lengthOf(const LumoRAGSearchIndex::Chunk& chunk) {
    return lengthOf(chunk.tokenCount);
}

}  // namespace lumo_rag_index_detail

using namespace lumo_rag_index_detail;
