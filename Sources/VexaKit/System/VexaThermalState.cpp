/*
 * Rates the machine's heat by comparing each thermal zone's temperature with that zone's own trip
 * points. vexaThermalState lists the zones, zoneSeverity turns each into a number from -1 to 3,
 * and the largest number picks the word. Unreadable files and folders become empty results on the
 * way, so one failing zone does not stop the others from being rated. The processor count is a
 * separate query that shares nothing with this path.
 */
#include "VexaKit/System/VexaThermalState.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Millidegrees Celsius, as the kernel writes them.
std::optional<std::int64_t> readMillidegrees(const fs::path& file) {
    std::ifstream input(file);
    std::string text;
    if (!input || !std::getline(input, text)) return std::nullopt;
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that is not part of the number, so trailing text is
    // tolerated. A line with no leading number, or one too large for 64 bits, gives nothing.
    if (error != std::errc() || rest == text.data()) return std::nullopt;
    return value;
}

// The folder's entries; an unreadable folder or entry ends the list instead of throwing.
std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

std::string readWord(const fs::path& file) {
    std::ifstream input(file);
    std::string word;
    input >> word;
    return word;
}

// How bad reaching a trip point of this type is; active trip points only start fans.
int severity(std::string_view tripType) {
    if (tripType == "critical") return 3;
    if (tripType == "hot") return 2;
    if (tripType == "passive") return 1;
    return 0;
}

// -1 when the zone reports no temperature.
int zoneSeverity(const fs::path& zone) {
    const auto temperature = readMillidegrees(zone / "temp");
    if (!temperature) return -1;
    // A zone that has a temperature but has reached no rated trip point stays at 0, which must
    // remain distinct from the -1 of a silent zone.
    int worst = 0;
    for (const auto& entry : listFolder(zone)) {
        const std::string name = entry.filename().string();
        constexpr std::string_view kPrefix = "trip_point_";
        constexpr std::string_view kSuffix = "_type";
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const auto tripLevel = severity(readWord(entry));
        if (tripLevel == 0) continue;
        // The type and limit files share a stem: trip_point_0_type leads to trip_point_0, whose
        // limit is in trip_point_0_temp.
        const std::string stem = name.substr(0, name.size() - kSuffix.size());
        const auto tripTemperature = readMillidegrees(zone / (stem + "_temp"));
        // Disabled trip points read as 0 or below.
        if (tripTemperature && *tripTemperature > 0 && *temperature >= *tripTemperature) {
            worst = std::max(worst, tripLevel);
        }
    }
    return worst;
}

}  // namespace

std::string vexaThermalState(const fs::path& sysRoot) {
    // Starting below every real rating keeps "no zone reported" apart from "all zones cool"; a
    // single readable zone lifts the result to at least 0.
    int worst = -1;
    for (const auto& entry : listFolder(sysRoot / "class" / "thermal")) {
        if (!entry.filename().string().starts_with("thermal_zone")) continue;
        worst = std::max(worst, zoneSeverity(entry));
    }
    switch (worst) {
        case -1:
            return "unknown";
        case 0:
            return "nominal";
        case 1:
            return "fair";
        case 2:
            return "serious";
        default:
            return "critical";
    }
}

int vexaActiveProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so the fallback keeps the result at 1 or more.
    return count > 0 ? static_cast<int>(count) : 1;
}
