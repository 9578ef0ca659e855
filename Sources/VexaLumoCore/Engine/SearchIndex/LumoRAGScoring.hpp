// The weight ln n + 1 of a term count, shared by the scoring and the index that precomputes
// chunk norms, so both add up the very same numbers.
#pragma once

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

}  // namespace lumo_rag_scoring
