// Short display texts for byte counts, transfer rates and durations (decimal units, a point as
// the decimal separator in every locale), a savings percentage, and CSV-safe fields.
// Used for every size the screens, fit notes and suite tools show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VexaByteFormatter {

// "999 B", "1.5 KB", "1000.0 KB" (the unit is chosen before rounding), "1.50 GB", "2.00 TB".
std::string format(std::int64_t bytes);
// "999 B/s", "1.0 KB/s", "12.3 MB/s", "1.25 GB/s"; a negative or non-finite rate counts as 0.
std::string formatRate(double bytesPerSecond);
// "01:15" below an hour, "1:02:05" from an hour on; negative or NaN counts as 0.
std::string formatDuration(double seconds);
// (original - optimized) / original * 100, unclamped; 0 when original is not positive.
double savingsPercent(std::int64_t original, std::int64_t optimized);
// Always quoted, quotes doubled, and a leading formula character defused with an apostrophe.
std::string csvSafeField(std::string_view text);

}  // namespace VexaByteFormatter
