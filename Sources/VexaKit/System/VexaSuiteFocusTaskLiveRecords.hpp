// What the suite's focus timer ("vexafocus-live.json") and task app ("vexatask-live.json")
// broadcast, with the screen rectangles of the task app's two docking places. Nothing in this
// program reads them; the format is binding because the sibling apps exchange these files.
// Apart from timestamp and senderPID every key may be missing: the reader supplies a default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// The platform's rectangle of doubles: origin and size, as the window system gives them.
struct VexaPlatformRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const VexaPlatformRect&) const = default;
};

struct VexaScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // For decoding, which applies no limit: a negative width read from a file stays negative.
    VexaScreenRect() = default;
    // width and height: kept when 0 or above, else 0 (NaN gives 0); x and y unchanged.
    VexaScreenRect(double x, double y, double width, double height);
    // Passes the origin and size on unchanged, so a negative size becomes 0 (no normalising).
    explicit VexaScreenRect(const VexaPlatformRect& rect);

    // The stored numbers unchanged.
    VexaPlatformRect nsRect() const { return {x, y, width, height}; }

    bool operator==(const VexaScreenRect&) const = default;
};

struct VexaFocusLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    bool isRunning = false;
    bool isBreak = false;
    // The focus app's session mode, carried as text.
    std::string sessionModeRaw = "pomodoro25";
    std::int64_t remainingSeconds = 1500;  // at least 0
    std::int64_t totalSeconds = 1500;      // at least 1
    std::string currentIntention;
    std::optional<std::string> activeTaskID;
    std::optional<std::string> activeTaskTitle;
    std::optional<std::string> activeProjectName;
    bool isShieldActive = false;
    std::int64_t lockedAppsCount = 0;      // at least 0
    std::int64_t blockedDomainsCount = 0;  // at least 0
    bool isStrictMode = false;
    bool isAmbientPlaying = false;
    std::int64_t focusScorePercent = 0;       // 0 to 100
    std::int64_t completedSessionsToday = 0;  // at least 0
    std::int64_t currentStreakDays = 0;       // at least 0
    double todayProductiveSeconds = 0;        // at least 0 (NaN gives 0)
    bool isDockedInsideVexaTask = false;

    // The defaults a reader supplies for missing keys.
    VexaFocusLiveStatus() = default;
    // Applies the limits noted beside the fields; stores the rest unchanged. Nothing relates two
    // fields: remainingSeconds may exceed totalSeconds.
    VexaFocusLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID, bool isRunning,
                        bool isBreak, std::string sessionModeRaw, std::int64_t remainingSeconds,
                        std::int64_t totalSeconds, std::string currentIntention,
                        std::optional<std::string> activeTaskID,
                        std::optional<std::string> activeTaskTitle,
                        std::optional<std::string> activeProjectName, bool isShieldActive,
                        std::int64_t lockedAppsCount, std::int64_t blockedDomainsCount,
                        bool isStrictMode, bool isAmbientPlaying, std::int64_t focusScorePercent,
                        std::int64_t completedSessionsToday, std::int64_t currentStreakDays,
                        double todayProductiveSeconds, bool isDockedInsideVexaTask);

    // The part of the current interval that has passed, 0 to 1.
    double progress() const;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaFocusLiveStatus&) const = default;
};

struct VexaTaskLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    std::int64_t openTodayCount = 0;          // at least 0
    std::int64_t completedTodayCount = 0;     // at least 0
    std::int64_t overdueCount = 0;            // at least 0
    std::int64_t inProgressCount = 0;         // at least 0
    std::int64_t plannedMinutesToday = 0;     // at least 0
    std::int64_t dailyCapacityMinutes = 360;  // at least 30
    std::optional<std::string> nextBestTaskID;
    std::optional<std::string> nextBestTaskTitle;
    std::int64_t nextBestTaskMinutes = 25;  // at least 5
    std::optional<VexaScreenRect> miniPanelFrame;
    std::optional<VexaScreenRect> studioWindowFrame;
    bool isFocusDockedInside = false;

    // The defaults a reader supplies for missing keys.
    VexaTaskLiveStatus() = default;
    // Applies the limits noted beside the fields; stores the strings and frames unchanged.
    VexaTaskLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID,
                       std::int64_t openTodayCount, std::int64_t completedTodayCount,
                       std::int64_t overdueCount, std::int64_t inProgressCount,
                       std::int64_t plannedMinutesToday, std::int64_t dailyCapacityMinutes,
                       std::optional<std::string> nextBestTaskID,
                       std::optional<std::string> nextBestTaskTitle,
                       std::int64_t nextBestTaskMinutes,
                       std::optional<VexaScreenRect> miniPanelFrame,
                       std::optional<VexaScreenRect> studioWindowFrame, bool isFocusDockedInside);

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaTaskLiveStatus&) const = default;
};

// Keys are the field names. Decoding requires timestamp and senderPID; any other key that is
// missing or null takes its default, and a present value takes its field's limit. A present value
// of the wrong type fails the record (it is never replaced by a default); a present frame needs
// all four keys and takes no limit. Encoding leaves out absent optional strings and frames and
// fails on a non-finite number.
void to_json(Json& json, const VexaScreenRect& rect);
void from_json(const Json& json, VexaScreenRect& rect);
void to_json(Json& json, const VexaFocusLiveStatus& status);
void from_json(const Json& json, VexaFocusLiveStatus& status);
void to_json(Json& json, const VexaTaskLiveStatus& status);
void from_json(const Json& json, VexaTaskLiveStatus& status);
