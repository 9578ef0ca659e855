// Small pieces the fuzz targets share: a check that stops the run on a broken invariant, and the
// ways a target cuts one input into the pieces a stream could have delivered it in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa_fuzz {

// Aborts with the input's size: libFuzzer and the plain driver both report an abort as a crash
// and keep the input.
inline void require(bool condition, const char* what, std::size_t inputSize) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s (input of %zu bytes)\n", what, inputSize);
    std::abort();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Cut sets to try on one input, all drawn from the input itself so a failure reproduces from the
// input alone: every single cut for short inputs, a handful spread by a hash of the bytes for long
// ones, a three-way cut, and one piece per byte. Each set is ascending, within (0, size).
inline std::vector<std::vector<std::size_t>> cutSets(std::string_view input) {
    constexpr std::size_t kAllSingleCutsUpTo = 256;
    constexpr std::size_t kSampledCuts = 24;
    std::vector<std::vector<std::size_t>> sets;
    const std::size_t size = input.size();
    if (size < 2) return sets;
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : input) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    const auto pick = [&] {
        hash = hash * 6364136223846793005ull + 1442695040888963407ull;
        return 1 + static_cast<std::size_t>((hash >> 33) % (size - 1));
    };
    if (size <= kAllSingleCutsUpTo) {
        for (std::size_t cut = 1; cut < size; ++cut) sets.push_back({cut});
    } else {
        for (std::size_t i = 0; i < kSampledCuts; ++i) sets.push_back({pick()});
    }
    std::size_t first = pick();
    std::size_t second = pick();
    if (first > second) std::swap(first, second);
    sets.push_back(first == second ? std::vector<std::size_t>{first}
                                   : std::vector<std::size_t>{first, second});
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < size; ++cut) everyByte.push_back(cut);
    sets.push_back(std::move(everyByte));
    return sets;
}

// The pieces an input falls into at the given ascending cuts.
inline std::vector<std::string_view> piecesAt(std::string_view input,
                                              const std::vector<std::size_t>& cuts) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        pieces.push_back(input.substr(start, cut - start));
        start = cut;
    }
    pieces.push_back(input.substr(start));
    return pieces;
}

}  // namespace vexa_fuzz
