/*
 * Turns a date into a short age label: the current time minus the date, cut to whole seconds, then
 * expressed in the largest unit it reaches. Ages under a minute, negative ones included, reach no
 * unit and read "now".
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoRelativeTime.hpp"

#include <fmt/format.h>

#include <limits>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace LumoRelativeTime {

namespace {

struct Unit {
    std::int64_t seconds;
    const char* en;
    const char* tr;
};

// Largest first: the first unit whose length the age reaches names it.
constexpr Unit kUnits[] = {
    {2'592'000, "mo", "ay"},
    {86'400, "d", "g"},
    {3'600, "h", "sa"},
    {60, "m", "dk"},
};

}  // namespace

std::string shortLabelForAge(std::int64_t ageSeconds, VexaLanguage language) {
    for (const Unit& unit : kUnits) {
        if (ageSeconds < unit.seconds) continue;
        // The remainder is dropped: 7,300 seconds is less than a day, and 7300 / 3600 gives 2, so
        // "2h".
        const std::int64_t count = ageSeconds / unit.seconds;
        return vexaText(fmt::format("{}{}", count, unit.en), fmt::format("{}{}", count, unit.tr),
                        language);
    }
    return vexaText("now", "şimdi", language);
}

std::int64_t ageInSeconds(Instant date, Instant now) {
    std::int64_t milliseconds = 0;
    if (__builtin_sub_overflow(now.time_since_epoch().count(), date.time_since_epoch().count(),
                               &milliseconds)) {
        // A difference too large for 64 bits is replaced by the limit on its own side, divided by
        // 1000 because the result is in seconds.
        return date > now ? std::numeric_limits<std::int64_t>::min() / 1000
                          : std::numeric_limits<std::int64_t>::max() / 1000;
    }
    return milliseconds / 1000;  // C++ division truncates toward zero
}

std::string shortLabel(Instant date, Instant now, VexaLanguage language) {
    return shortLabelForAge(ageInSeconds(date, now), language);
}

std::string shortLabel(Instant date, VexaLanguage language) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    return shortLabel(date, now, language);
}

}  // namespace LumoRelativeTime
