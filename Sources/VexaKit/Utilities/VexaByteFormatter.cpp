/*
 * Settles out-of-range input first, then tests ascending limits, so each test relies on the ones
 * before it having failed. Durations are rounded before they are split, because seconds carry into
 * minutes and hours. The percentage and the CSV quoting stand apart, and no function here shares
 * state with another.
 */
#include "VexaKit/Utilities/VexaByteFormatter.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace VexaByteFormatter {

std::string format(std::int64_t bytes) {
    const std::int64_t n = bytes < 0 ? 0 : bytes;
    const double value = static_cast<double>(n);
    if (n <= 999) return fmt::format("{} B", n);
    if (n <= 999'999) return fmt::format("{:.1f} KB", value / 1e3);
    if (n <= 999'999'999) return fmt::format("{:.1f} MB", value / 1e6);
    if (n <= 999'999'999'999) return fmt::format("{:.2f} GB", value / 1e9);
    return fmt::format("{:.2f} TB", value / 1e12);
}

std::string formatRate(double bytesPerSecond) {
    // Infinity has no meaningful text either, so it counts as 0 like NaN.
    const double r = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond : 0;
    // std::round takes halves away from zero, so 2.5 shows as "3 B/s". A rate of 999.6 is still
    // below the limit and shows as "1000 B/s".
    if (r < 1e3) return fmt::format("{:.0f} B/s", std::round(r));
    if (r < 1e6) return fmt::format("{:.1f} KB/s", r / 1e3);
    if (r < 1e9) return fmt::format("{:.1f} MB/s", r / 1e6);
    return fmt::format("{:.2f} GB/s", r / 1e9);
}

std::string formatDuration(double seconds) {
    const double rounded = std::isnan(seconds) ? 0 : std::round(seconds);
    // 2^63 is the first double beyond int64; larger values (and +infinity) are held there.
    constexpr double kLimit = 9.223372036854775808e18;
    // With the rounding done first, 59.6 becomes 60 and shows as "01:00", not "00:60". The limits
    // are tested before the cast because converting a double outside int64 is undefined.
    const std::int64_t total = rounded <= 0        ? 0
                               : rounded >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                                   : static_cast<std::int64_t>(rounded);
    const std::int64_t h = total / 3600;
    const std::int64_t m = total % 3600 / 60;
    const std::int64_t s = total % 60;
    if (total < 3600) return fmt::format("{:02}:{:02}", m, s);
    return fmt::format("{}:{:02}:{:02}", h, m, s);
}

double savingsPercent(std::int64_t original, std::int64_t optimized) {
    if (original <= 0) return 0;
    const double whole = static_cast<double>(original);
    // Growth gives a negative result: 100 to 150 is -50.
    return (whole - static_cast<double>(optimized)) / whole * 100;
}

std::string csvSafeField(std::string_view text) {
    std::string field = "\"";
    if (!text.empty()) {
        // Spreadsheets can take a field that starts with one of these for a formula. The
        // apostrophe goes inside the quotes: =1+1 becomes "'=1+1".
        switch (text.front()) {
            case '=':
            case '+':
            case '-':
            case '@':
            case '\t':
            case '\r':
                field += '\'';
                break;
            default:
                break;
        }
    }
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

}  // namespace VexaByteFormatter
