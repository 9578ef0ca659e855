// The retrieval engine's tokenizer and the few text conversions its chunkers and indexer share.
// Chunk terms, query terms and file-name terms all come from tokenize(), so they always agree;
// character counts and trimming come from the kit's Unicode helper.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_text {

// Lower-cased runs of letters, marks and numbers in text order, repeats kept, each in NFC.
// Runs of one character are dropped unless they are a decimal digit.
std::vector<std::string> tokenize(std::string_view text);

// Count of each distinct token; canonically equivalent tokens are one term.
LumoTermCounts termFrequencies(const std::vector<std::string>& tokens);

struct TermCountsOfText {
    LumoTermCounts counts;
    std::int64_t tokenCount = 0;
};
// termFrequencies(tokenize(text)) and the number of tokens, without a string per token.
TermCountsOfText countTerms(std::string_view text);

// The first `size` (at most eight) bytes at `bytes` as a number, byte i in bits 8i...8i+7:
// without a copy of a size known only at run time, which is a call per term.
inline std::uint64_t termBytesAsNumber(const char* bytes, std::size_t size) {
    const auto load = [&](std::size_t at, auto word) {
        std::memcpy(&word, bytes + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof word == 8) {
                word = __builtin_bswap64(word);
            } else {
                word = __builtin_bswap32(word);
            }
        }
        return static_cast<std::uint64_t>(word);
    };
    if (size >= 8) return load(0, std::uint64_t{});
    // Two loads that overlap, or three bytes, cover the rest; where they overlap they agree.
    if (size >= 4) {
        return load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{}) << 8 * (size - 4);
    }
    if (size == 0) return 0;
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << 8 * at;
    };
    return byte(0) | byte(size / 2) | byte(size - 1);
}

// A hash of a term for the open-addressing tables that count and gather terms: cheaper than
// std::hash on the short texts terms are, and well mixed in its low bits.
inline std::size_t termHash(std::string_view term) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ term.size();
    std::size_t at = 0;
    for (; at + 8 <= term.size(); at += 8) {
        hash = (hash ^ termBytesAsNumber(term.data() + at, 8)) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    const std::uint64_t tail = termBytesAsNumber(term.data() + at, term.size() - at);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// A term's first eight bytes as a number that orders like them, zeros past its end: most terms
// differ there, so a sort of distinct terms compares numbers and only rarely the bytes. Two
// terms of eight bytes or fewer are equal when these and their sizes are.
inline std::uint64_t termOrderPrefix(std::string_view term) {
    return __builtin_bswap64(termBytesAsNumber(term.data(), std::min<std::size_t>(term.size(), 8)));
}

// The bytes as text: UTF-8 when valid, else ISO Latin-1 (which accepts every byte).
std::string decodeUTF8OrLatin1(std::string bytes);

// Valid UTF-8 with each byte that does not begin a well-formed sequence replaced by U+FFFD, so
// a cut-off sequence gives one replacement per byte.
std::string repairedUTF8(std::string_view bytes);

// The NFC form, computed only when the text is not already normalized.
std::string nfc(std::string_view text);

}  // namespace lumo_text
