// The short age of a date that list rows show: "now", or a whole number and a one- or
// two-letter unit ("5m" / "5dk"). Conversation and history rows call it through the glass
// controls' QML adapter each time they draw.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace LumoRelativeTime {

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

// `ageSeconds` is the current time minus the date in whole seconds; a future date is negative
// and reads "now". A month counts 30 days.
std::string shortLabelForAge(std::int64_t ageSeconds, VexaLanguage language);

// The age truncated toward zero to whole seconds; saturates instead of overflowing for dates
// at the ends of the representable range.
std::int64_t ageInSeconds(Instant date, Instant now);

std::string shortLabel(Instant date, Instant now, VexaLanguage language);
// Reads the clock once.
std::string shortLabel(Instant date, VexaLanguage language);

}  // namespace LumoRelativeTime
