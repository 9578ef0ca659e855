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

// A hash of a term for the open-addressing tables that count and gather terms: cheaper than
// std::hash on the short texts terms are, and well mixed in its low bits.
inline std::size_t termHash(std::string_view term) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ term.size();
    std::size_t at = 0;
    for (; at + 8 <= term.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, term.data() + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, term.data() + at, term.size() - at);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// A term's first eight bytes as a number that orders like them, zeros past its end: most terms
// differ there, so a sort of distinct terms compares numbers and only rarely the bytes.
inline std::uint64_t termOrderPrefix(std::string_view term) {
    std::uint64_t word = 0;
    std::memcpy(&word, term.data(), std::min<std::size_t>(term.size(), 8));
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The bytes as text: UTF-8 when valid, else ISO Latin-1 (which accepts every byte).
std::string decodeUTF8OrLatin1(std::string bytes);

// Valid UTF-8 with each byte that does not begin a well-formed sequence replaced by U+FFFD, so
// a cut-off sequence gives one replacement per byte.
std::string repairedUTF8(std::string_view bytes);

// The NFC form, computed only when the text is not already normalized.
std::string nfc(std::string_view text);

}  // namespace lumo_text
