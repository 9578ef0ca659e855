// The weight ln n + 1 of a term count and a chunk's length, shared by the scoring and the index
// that precomputes chunk norms and length sums, so both add up the very same numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace lumo_rag_scoring {

// A table for the small counts that make up nearly every term map.
inline double logWeight(std::int64_t count) {
    static const std::array<double, 1024> table = [] {
        std::array<double, 1024> values{};
        for (std::size_t n = 1; n < values.size(); ++n) {
            values[n] = std::log(static_cast<double>(n)) + 1.0;
        }
        return values;
    }();
    if (count > 0 && count < static_cast<std::int64_t>(table.size())) {
        return table[static_cast<std::size_t>(count)];
    }
    return std::log(static_cast<double>(count)) + 1.0;
}

// A chunk's length as the ranking counts it, from its token count.
inline std::uint64_t lengthOf(std::int64_t tokenCount) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(tokenCount, 1));
}

// A chunk's squared norm and term count, its terms added in byte order: the rows an index makes
// and the checks of a stored row against its record add up the very same numbers.
struct NormSum {
    double squares = 0;
    std::uint32_t termCount = 0;

    // Whether the term counts, with a count of at least 1.
    bool add(std::int64_t count) {
        if (count < 1) return false;
        const double component = logWeight(count);
        squares += component * component;
        ++termCount;
        return true;
    }
};

}  // namespace lumo_rag_scoring
