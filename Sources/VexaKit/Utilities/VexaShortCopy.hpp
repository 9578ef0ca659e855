// A copy of a few bytes whose count is known only at run time, in fixed-size moves: such a
// memcpy is a call, and the JSON writer and the term counts copy a short term for every term.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void vexaCopyShort(void* to, const void* from, std::size_t size) {
    auto* const out = static_cast<unsigned char*>(to);
    const auto* const in = static_cast<const unsigned char*>(from);
    // Two moves of a word that overlap where the size is less than twice the word's.
    const auto firstAndLast = [&](auto word) {
        constexpr std::size_t kWord = sizeof word;
        decltype(word) last;
        std::memcpy(&word, in, kWord);
        std::memcpy(&last, in + size - kWord, kWord);
        std::memcpy(out, &word, kWord);
        std::memcpy(out + size - kWord, &last, kWord);
    };
    if (size > 16) {
        std::memcpy(out, in, size);
    } else if (size >= 8) {
        firstAndLast(std::uint64_t{});
    } else if (size >= 4) {
        firstAndLast(std::uint32_t{});
    } else if (size > 0) {
        out[0] = in[0];
        out[size / 2] = in[size / 2];
        out[size - 1] = in[size - 1];
    }
}
