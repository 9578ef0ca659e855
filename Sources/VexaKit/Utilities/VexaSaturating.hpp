// Integer sums over counts read from files: they stop at the type's limits instead of
// overflowing, since decoded figures are not trusted to be sane.
#pragma once

#include <cstdint>
#include <limits>

inline std::int64_t vexaSaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}
