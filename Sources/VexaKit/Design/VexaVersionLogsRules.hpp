// What the version-and-logs view, the version badge button and the feedback button show: their
// texts in a language, the log list's columns, the release rows and the level filter's options.
// Qt-free; the views' state objects publish what these give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaReleaseLogReader.hpp"

struct VexaVersionLogsTexts {
    std::string sheetTitle;
    std::string versionCardTitle;
    std::string versionCardDescription;
    std::string versionChipTitle;
    std::string buildChipTitle;
    std::string releaseCardTitle;
    std::string noReleases;
    std::string logCardTitle;
    std::string refreshToolTip;
    std::string copy;
    std::string copied;
    std::string folder;
    std::string clear;
    std::string noEntries;
    std::string close;
};

namespace vexa_version_logs {

// The list shows at most this many entries; Copy takes more, so it can hold lines not shown.
inline constexpr std::int64_t kEntryLimit = 120;
inline constexpr std::int64_t kCopyLimit = 250;

VexaVersionLogsTexts texts(VexaLanguage language);

struct LevelOption {
    VexaLogLevel level;
    std::string title;

    bool operator==(const LevelOption&) const = default;
};
// All (debug), INFO+, WARN+, ERROR; only the first is translated.
std::vector<LevelOption> levelOptions(VexaLanguage language);

// At most the 8 characters after the first "T" of the stamp; without one, its first 8.
std::string timeOfDay(std::string_view timestamp);

struct LogRow {
    std::string id;
    std::string time;
    std::string level;
    VexaColor levelColor;
    std::string category;
    std::string message;
};
LogRow presentLogRow(const VexaLogEntry& entry);

struct ReleaseRow {
    std::string id;
    std::string version;
    std::string buildLine;
    std::string date;
    // Empty: the row has no summary line.
    std::string summary;
    std::vector<std::string> details;

    bool operator==(const ReleaseRow&) const = default;
};
ReleaseRow presentReleaseRow(const VexaReleaseLogRecord& record, VexaLanguage language);

// The bundle's records, or the fallback ones when the bundle holds none.
std::vector<VexaReleaseLogRecord> shownReleases(std::vector<VexaReleaseLogRecord> bundled,
                                                const std::vector<VexaReleaseLogRecord>& fallback);

// The brand mark's style for an app name: "app" with the identity's raw id, or "currentApp"
// with an empty id when the name resolves to no suite app.
struct BrandMark {
    std::string style;
    std::string app;

    bool operator==(const BrandMark&) const = default;
};
BrandMark brandMark(std::string_view appName);

// appName + " · " + the sheet title.
std::string sheetHeading(std::string_view appName, VexaLanguage language);
// "v" + short version, and "#" + build.
std::string versionChipValue(const VexaAppVersion& version);
std::string buildChipValue(const VexaAppVersion& version);

// Always names the build, even when the badge hides it.
std::string badgeToolTip(const VexaAppVersion& version, VexaLanguage language);

struct FeedbackButtonTexts {
    std::string label;
    std::string toolTip;
};
FeedbackButtonTexts feedbackButtonTexts(VexaLanguage language);

}  // namespace vexa_version_logs
