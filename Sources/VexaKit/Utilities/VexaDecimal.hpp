// Decimal integers read from headers and version strings, where a stray character must fail the
// whole value instead of being cut off as std::stoll would.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

// An optional single "+" or "-", then ASCII digits only (leading zeros allowed), within int64.
inline std::optional<std::int64_t> vexaParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number so that the int64 minimum is representable too.
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (smallest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == smallest) return std::nullopt;
    return -value;
}
