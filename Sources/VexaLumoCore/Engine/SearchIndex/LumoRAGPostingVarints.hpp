// A term's postings as the binary form and the packed lists in memory hold them: varints of each
// chunk's distance from the one before and of its count. Read and written only here.
// Included only by the index's own sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

namespace lumo_rag_postings {

// A varint of at most 32 bits at `at`, which it passes; throws DecodeError when it is cut short
// or longer.
[[gnu::noinline]] inline std::uint32_t longVarint(const unsigned char*& at,
                                                  const unsigned char* end) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at == end) lumo_rag_decode::fail("bad posting");
        const unsigned char byte = *at++;
        if (shift == 28 && byte > 0x0F) lumo_rag_decode::fail("bad posting");
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    lumo_rag_decode::fail("bad posting");
}

// Hands each of the `count` postings in `list` to `onPosting`; throws DecodeError unless they
// fill it exactly and name chunks in increasing order, each one of `chunkCount` chunks (a chunk
// named twice would count twice as holding the term). Gives the last chunk.
template <class OnPosting>
std::uint32_t forEachPosting(std::string_view list, std::size_t count, std::size_t chunkCount,
                             OnPosting&& onPosting) {
    const auto* at = reinterpret_cast<const unsigned char*>(list.data());
    const auto* const end = at + list.size();
    // Mostly a single byte: a small gap or count.
    const auto varint = [&]() -> std::uint32_t {
        if (at != end && *at < 0x80) return *at++;
        return longVarint(at, end);
    };
    std::uint64_t chunk = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t gap = varint();
        const std::uint32_t postingCount = varint();
        // Only the first gap may be 0; in 64 bits, no gap wraps around to an earlier chunk.
        chunk += gap;
        if (chunk >= chunkCount || (gap == 0 && p > 0)) lumo_rag_decode::fail("bad posting");
        onPosting(LumoRAGPosting{static_cast<std::uint32_t>(chunk), postingCount});
    }
    if (at != end) lumo_rag_decode::fail("bad posting");
    return static_cast<std::uint32_t>(chunk);
}

// A term's postings in the binary form are varints of each chunk's distance from the one before
// (from 0 for the first, modulo 2^32) and of its count, as PackedPostings keeps them in memory:
// a large index's postings are most of its form, and so well under half their plain size.
inline void appendPosting(std::string& out, std::uint32_t& lastChunk,
                          const LumoRAGPosting& posting) {
    for (std::uint32_t value : {posting.chunk - lastChunk, posting.count}) {
        while (value >= 0x80) {
            out.push_back(static_cast<char>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<char>(value));
    }
    lastChunk = posting.chunk;
}

}  // namespace lumo_rag_postings
