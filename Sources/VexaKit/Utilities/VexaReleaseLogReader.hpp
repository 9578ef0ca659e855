// The release log an app carries among its resources ("release-log.jsonl": one JSON record per
// line, one per released version of one app), and its reader. The version-and-logs view shows
// each record's summary and details in the interface language.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

struct VexaReleaseLogRecord {
    std::string timestamp;
    std::string app;
    std::string fromVersion;
    std::string toVersion;
    std::int64_t fromBuild = 0;
    std::int64_t toBuild = 0;
    std::string bumpKind;
    std::string section;
    std::string summary;
    std::vector<std::string> details;
    std::map<std::string, std::string> summaryI18n;
    std::map<std::string, std::vector<std::string>> detailsI18n;
    std::string gitCommit;

    // timestamp + "-" + app + "-" + toVersion + "-" + toBuild.
    std::string id() const;
    // The first 10 characters of the time stamp (all of it when shorter).
    std::string shortDate() const;

    // The entry for the language, then its fallback parent, then "en", then `summary`; an
    // empty text counts as missing.
    std::string localizedSummary(VexaLanguage language) const;
    // The same order over `detailsI18n`, where an empty list counts as missing.
    std::vector<std::string> localizedDetails(VexaLanguage language) const;

    bool operator==(const VexaReleaseLogRecord&) const = default;
};

// Every key may be missing or null and takes its default; a present value of the wrong type
// fails the record. Encoding writes all thirteen keys.
void to_json(Json& json, const VexaReleaseLogRecord& record);
void from_json(const Json& json, VexaReleaseLogRecord& record);

namespace VexaReleaseLogReader {

inline constexpr std::string_view kResourceName = "release-log.jsonl";

// The records of the file, last line first, optionally only those of one app (compared
// without regard to case). Lines that do not decode are skipped; never fails.
std::vector<VexaReleaseLogRecord> load(const std::filesystem::path& file,
                                       const std::optional<std::string>& forApp = std::nullopt);

// The log among the program's resources (the resource locator's folder when none is given);
// empty when there is none.
std::vector<VexaReleaseLogRecord> loadBundled(
    const std::optional<std::string>& forApp = std::nullopt,
    const std::optional<std::filesystem::path>& resourcesDirectory = std::nullopt);

}  // namespace VexaReleaseLogReader
