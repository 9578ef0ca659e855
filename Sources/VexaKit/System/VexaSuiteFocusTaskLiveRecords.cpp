/*
 * Builds the live status records of the focus and task apps, keeps their numbers in range and
 * converts them, with their window frames, to and from JSON. The limits of the two status records
 * are applied in two places by the same helpers: in the constructors and in from_json, which
 * assigns fields directly, so a changed limit must be changed in both. Each conversion works on a
 * local value and hands it over last, so a failure leaves the output as it was. Only the timestamp
 * and the sender's process id are required in a status; other keys fall back to a default-built
 * record or stay absent.
 */
#include "VexaKit/System/VexaSuiteFocusTaskLiveRecords.hpp"

#include <utility>

#include "VexaKit/System/VexaSuiteLiveCoding.hpp"

using vexa_json::optional;
using vexa_json::required;

namespace {

// Overloaded for double below, so the bare name cannot be passed as a Limit argument; the callers
// wrap it in a lambda whose parameter type picks this version.
std::int64_t atLeastZero(std::int64_t value) { return value < 0 ? 0 : value; }

// Kept when 0 or above, else 0: a NaN is not ≥ 0.
double atLeastZero(double value) { return value >= 0 ? value : 0; }

// A value at or below the floor becomes the floor.
std::int64_t atLeast(std::int64_t value, std::int64_t floor) {
    // With a floor of 30, both -10 and 30 give 30, and 45 stays 45.
    return value <= floor ? floor : value;
}

// Clamps to 0 through 100: -5 gives 0, 72 stays 72 and 140 gives 100.
std::int64_t percent(std::int64_t value) {
    const std::int64_t positive = atLeastZero(value);
    return positive > 100 ? 100 : positive;
}

// A key that is missing or null takes the default; a present value takes the limit.
template <class T, class Limit>
T limitedOr(const Json& object, std::string_view key, T fallback, Limit limit) {
    // T is deduced from the fallback, so the type of the default field also decides how the key is
    // read. The fallback skips the limit and must already be in range: with atLeastZero a present
    // -20 becomes 0, while a null returns the fallback untouched.
    const auto present = optional<T>(object, key);
    return present ? limit(*present) : fallback;
}

// For flags and free text, which have no range to keep. The fallback is taken by value, so moving
// it out does not disturb the defaults record it was copied from.
template <class T>
T valueOrDefault(const Json& object, std::string_view key, T fallback) {
    return optional<T>(object, key).value_or(std::move(fallback));
}

}  // namespace

// Only the size is limited: x and y may be negative, as on a screen left of or above the origin. A
// width of -10 or NaN becomes 0.
VexaScreenRect::VexaScreenRect(double x, double y, double width, double height)
    : x(x), y(y), width(atLeastZero(width)), height(atLeastZero(height)) {}

// Delegates, so a platform rectangle gets the same limits on its size.
VexaScreenRect::VexaScreenRect(const VexaPlatformRect& rect)
    : VexaScreenRect(rect.x, rect.y, rect.width, rect.height) {}

// Parameters and members share names; inside the parentheses the parameter is meant, so each raw
// value is limited before it is stored. totalSeconds is kept at 1 or more because progress divides
// by it. remainingSeconds is not compared with totalSeconds, so 90 left of 60 can be stored, and
// progress has to cope with that.
VexaFocusLiveStatus::VexaFocusLiveStatus(
    vexa_json::SysSeconds timestamp, std::int32_t senderPID, bool isRunning, bool isBreak,
    std::string sessionModeRaw, std::int64_t remainingSeconds, std::int64_t totalSeconds,
    std::string currentIntention, std::optional<std::string> activeTaskID,
    std::optional<std::string> activeTaskTitle, std::optional<std::string> activeProjectName,
    bool isShieldActive, std::int64_t lockedAppsCount, std::int64_t blockedDomainsCount,
    bool isStrictMode, bool isAmbientPlaying, std::int64_t focusScorePercent,
    std::int64_t completedSessionsToday, std::int64_t currentStreakDays,
    double todayProductiveSeconds, bool isDockedInsideVexaTask)
    : timestamp(timestamp),
      senderPID(senderPID),
      isRunning(isRunning),
      isBreak(isBreak),
      sessionModeRaw(std::move(sessionModeRaw)),
      remainingSeconds(atLeastZero(remainingSeconds)),
      totalSeconds(atLeast(totalSeconds, 1)),
      currentIntention(std::move(currentIntention)),
      activeTaskID(std::move(activeTaskID)),
      activeTaskTitle(std::move(activeTaskTitle)),
      activeProjectName(std::move(activeProjectName)),
      isShieldActive(isShieldActive),
      lockedAppsCount(atLeastZero(lockedAppsCount)),
      blockedDomainsCount(atLeastZero(blockedDomainsCount)),
      isStrictMode(isStrictMode),
      isAmbientPlaying(isAmbientPlaying),
      focusScorePercent(percent(focusScorePercent)),
      completedSessionsToday(atLeastZero(completedSessionsToday)),
      currentStreakDays(atLeastZero(currentStreakDays)),
      todayProductiveSeconds(atLeastZero(todayProductiveSeconds)),
      isDockedInsideVexaTask(isDockedInsideVexaTask) {}

// The share of the session that has passed, from 0 to 1. With 300 of 1500 seconds left it is 1 -
// 0.2 = 0.8.
double VexaFocusLiveStatus::progress() const {
    // The fields can be assigned after construction, as from_json does, so the divisor is limited
    // again here; a total of 0 would give an infinity or a NaN.
    const double total = static_cast<double>(totalSeconds < 1 ? 1 : totalSeconds);
    const double passed = 1 - static_cast<double>(remainingSeconds) / total;
    // More time left than the total goes below zero: 90 left of 60 gives 1 - 1.5 = -0.5, reported
    // as 0.
    const double atLeastNothing = passed < 0 ? 0 : passed;
    // Only a negative remainder gets above 1: -30 left of 60 gives 1.5, reported as 1.
    return atLeastNothing < 1 ? atLeastNothing : 1;
}

// The rule lives in vexa_suite_live, shared with the task record below. The caller supplies now,
// so several records can be judged against the same moment.
bool VexaFocusLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// Counts stop at 0, but the daily capacity has a floor of 30 and the next task's minutes a floor
// of 5. A record without a next task therefore still holds at least 5 minutes; whether there is
// one shows in nextBestTaskID, not in the minutes. The frames are stored as given.
VexaTaskLiveStatus::VexaTaskLiveStatus(
    vexa_json::SysSeconds timestamp, std::int32_t senderPID, std::int64_t openTodayCount,
    std::int64_t completedTodayCount, std::int64_t overdueCount, std::int64_t inProgressCount,
    std::int64_t plannedMinutesToday, std::int64_t dailyCapacityMinutes,
    std::optional<std::string> nextBestTaskID, std::optional<std::string> nextBestTaskTitle,
    std::int64_t nextBestTaskMinutes, std::optional<VexaScreenRect> miniPanelFrame,
    std::optional<VexaScreenRect> studioWindowFrame, bool isFocusDockedInside)
    : timestamp(timestamp),
      senderPID(senderPID),
      openTodayCount(atLeastZero(openTodayCount)),
      completedTodayCount(atLeastZero(completedTodayCount)),
      overdueCount(atLeastZero(overdueCount)),
      inProgressCount(atLeastZero(inProgressCount)),
      plannedMinutesToday(atLeastZero(plannedMinutesToday)),
      dailyCapacityMinutes(atLeast(dailyCapacityMinutes, 30)),
      nextBestTaskID(std::move(nextBestTaskID)),
      nextBestTaskTitle(std::move(nextBestTaskTitle)),
      nextBestTaskMinutes(atLeast(nextBestTaskMinutes, 5)),
      miniPanelFrame(miniPanelFrame),
      studioWindowFrame(studioWindowFrame),
      isFocusDockedInside(isFocusDockedInside) {}

// Uses this record's own stamp and sender, so a focus record and a task record age independently.
bool VexaTaskLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

void to_json(Json& json, const VexaScreenRect& rect) {
    Json encoded{{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
    // No result is looked at, so a refusal can only arrive as an exception. It has to come before
    // the move for json to keep its former value. The fields are doubles, and JSON has no form for
    // NaN or infinity.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaScreenRect& rect) {
    vexa_json::requireObject(json, "frame");
    // All four numbers are required, with no defaults. They are read into a local first, so a
    // missing height does not leave rect half changed.
    VexaScreenRect decoded;
    decoded.x = vexa_suite_live::requiredDouble(json, "x");
    decoded.y = vexa_suite_live::requiredDouble(json, "y");
    decoded.width = vexa_suite_live::requiredDouble(json, "width");
    decoded.height = vexa_suite_live::requiredDouble(json, "height");
    rect = decoded;
}

void to_json(Json& json, const VexaFocusLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"isRunning", status.isRunning},
                 {"isBreak", status.isBreak},
                 {"sessionModeRaw", status.sessionModeRaw},
                 {"remainingSeconds", status.remainingSeconds},
                 {"totalSeconds", status.totalSeconds},
                 {"currentIntention", status.currentIntention}};
    // An absent task or project writes no key rather than null; from_json takes both as absent, so
    // a record survives the round trip either way.
    if (status.activeTaskID) encoded["activeTaskID"] = *status.activeTaskID;
    if (status.activeTaskTitle) encoded["activeTaskTitle"] = *status.activeTaskTitle;
    if (status.activeProjectName) encoded["activeProjectName"] = *status.activeProjectName;
    encoded["isShieldActive"] = status.isShieldActive;
    encoded["lockedAppsCount"] = status.lockedAppsCount;
    encoded["blockedDomainsCount"] = status.blockedDomainsCount;
    encoded["isStrictMode"] = status.isStrictMode;
    encoded["isAmbientPlaying"] = status.isAmbientPlaying;
    encoded["focusScorePercent"] = status.focusScorePercent;
    encoded["completedSessionsToday"] = status.completedSessionsToday;
    encoded["currentStreakDays"] = status.currentStreakDays;
    encoded["todayProductiveSeconds"] = status.todayProductiveSeconds;
    encoded["isDockedInsideVexaTask"] = status.isDockedInsideVexaTask;
    // Stands after the last key so that the check covers the whole object, the productive seconds
    // included, which is a double.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaFocusLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    // One default-built record supplies the fallbacks, so the default values are kept in the class
    // alone and a sender that omits a key can still be read.
    const VexaFocusLiveStatus defaults;
    VexaFocusLiveStatus decoded;
    // The stamp and the sender are what isFresh judges, so a record without either is an error and
    // gets no fallback.
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.isRunning = valueOrDefault(json, "isRunning", defaults.isRunning);
    decoded.isBreak = valueOrDefault(json, "isBreak", defaults.isBreak);
    decoded.sessionModeRaw = valueOrDefault(json, "sessionModeRaw", defaults.sessionModeRaw);
    // Direct assignment bypasses the constructor, so its limits are repeated from here on: -20
    // seconds left becomes 0, and a total of 0 becomes 1.
    decoded.remainingSeconds = limitedOr(json, "remainingSeconds", defaults.remainingSeconds,
                                         [](std::int64_t v) { return atLeastZero(v); });
    decoded.totalSeconds = limitedOr(json, "totalSeconds", defaults.totalSeconds,
                                     [](std::int64_t v) { return atLeast(v, 1); });
    decoded.currentIntention = valueOrDefault(json, "currentIntention", defaults.currentIntention);
    // No fallback for these three: a missing key means there is no active task or project to show.
    decoded.activeTaskID = optional<std::string>(json, "activeTaskID");
    decoded.activeTaskTitle = optional<std::string>(json, "activeTaskTitle");
    decoded.activeProjectName = optional<std::string>(json, "activeProjectName");
    decoded.isShieldActive = valueOrDefault(json, "isShieldActive", defaults.isShieldActive);
    decoded.lockedAppsCount = limitedOr(json, "lockedAppsCount", defaults.lockedAppsCount,
                                        [](std::int64_t v) { return atLeastZero(v); });
    decoded.blockedDomainsCount =
        limitedOr(json, "blockedDomainsCount", defaults.blockedDomainsCount,
                  [](std::int64_t v) { return atLeastZero(v); });
    decoded.isStrictMode = valueOrDefault(json, "isStrictMode", defaults.isStrictMode);
    decoded.isAmbientPlaying = valueOrDefault(json, "isAmbientPlaying", defaults.isAmbientPlaying);
    // Out-of-range scores are pulled in, not rejected: 140 is read as 100.
    decoded.focusScorePercent = limitedOr(json, "focusScorePercent", defaults.focusScorePercent,
                                          [](std::int64_t v) { return percent(v); });
    decoded.completedSessionsToday =
        limitedOr(json, "completedSessionsToday", defaults.completedSessionsToday,
                  [](std::int64_t v) { return atLeastZero(v); });
    decoded.currentStreakDays = limitedOr(json, "currentStreakDays", defaults.currentStreakDays,
                                          [](std::int64_t v) { return atLeastZero(v); });
    // Doubles have their own reader, so limitedOr is not used. The double version of atLeastZero
    // applies: -1.5 becomes 0, and a missing key takes the default.
    const auto productive = vexa_suite_live::optionalDouble(json, "todayProductiveSeconds");
    decoded.todayProductiveSeconds =
        productive ? atLeastZero(*productive) : defaults.todayProductiveSeconds;
    decoded.isDockedInsideVexaTask =
        valueOrDefault(json, "isDockedInsideVexaTask", defaults.isDockedInsideVexaTask);
    // Last on purpose: an exception at an earlier key leaves the caller's status as it was.
    status = std::move(decoded);
}

void to_json(Json& json, const VexaTaskLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"openTodayCount", status.openTodayCount},
                 {"completedTodayCount", status.completedTodayCount},
                 {"overdueCount", status.overdueCount},
                 {"inProgressCount", status.inProgressCount},
                 {"plannedMinutesToday", status.plannedMinutesToday},
                 {"dailyCapacityMinutes", status.dailyCapacityMinutes}};
    if (status.nextBestTaskID) encoded["nextBestTaskID"] = *status.nextBestTaskID;
    if (status.nextBestTaskTitle) encoded["nextBestTaskTitle"] = *status.nextBestTaskTitle;
    // Written whether or not there is a next task, so readers must not take its presence as a sign
    // of one.
    encoded["nextBestTaskMinutes"] = status.nextBestTaskMinutes;
    // The frame is encoded by VexaScreenRect's own to_json, which runs its check on the four
    // numbers before the check of the whole record below.
    if (status.miniPanelFrame) encoded["miniPanelFrame"] = *status.miniPanelFrame;
    if (status.studioWindowFrame) encoded["studioWindowFrame"] = *status.studioWindowFrame;
    encoded["isFocusDockedInside"] = status.isFocusDockedInside;
    // After the last key and before the move, as in the focus record.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaTaskLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    const VexaTaskLiveStatus defaults;
    VexaTaskLiveStatus decoded;
    // Binds the zero limit once for the five plain counts: an overdueCount of -2 is read as 0, and
    // a missing one takes the fallback. It captures json by reference, so it must not outlive this
    // call.
    const auto count = [&](std::string_view key, std::int64_t fallback) {
        return limitedOr(json, key, fallback, [](std::int64_t v) { return atLeastZero(v); });
    };
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.openTodayCount = count("openTodayCount", defaults.openTodayCount);
    decoded.completedTodayCount = count("completedTodayCount", defaults.completedTodayCount);
    decoded.overdueCount = count("overdueCount", defaults.overdueCount);
    decoded.inProgressCount = count("inProgressCount", defaults.inProgressCount);
    decoded.plannedMinutesToday = count("plannedMinutesToday", defaults.plannedMinutesToday);
    // The floor of 30 must match the constructor's: a capacity of 0 is read as 30, and 480 stays.
    decoded.dailyCapacityMinutes =
        limitedOr(json, "dailyCapacityMinutes", defaults.dailyCapacityMinutes,
                  [](std::int64_t v) { return atLeast(v, 30); });
    decoded.nextBestTaskID = optional<std::string>(json, "nextBestTaskID");
    decoded.nextBestTaskTitle = optional<std::string>(json, "nextBestTaskTitle");
    // Same pairing with the constructor, with a floor of 5: 3 minutes are read as 5.
    decoded.nextBestTaskMinutes =
        limitedOr(json, "nextBestTaskMinutes", defaults.nextBestTaskMinutes,
                  [](std::int64_t v) { return atLeast(v, 5); });
    // A frame that is present goes through VexaScreenRect's from_json and so needs all four of its
    // numbers; a missing or null one means no frame.
    decoded.miniPanelFrame = optional<VexaScreenRect>(json, "miniPanelFrame");
    decoded.studioWindowFrame = optional<VexaScreenRect>(json, "studioWindowFrame");
    decoded.isFocusDockedInside =
        valueOrDefault(json, "isFocusDockedInside", defaults.isFocusDockedInside);
    // Handed over only once each key has been read, so a failed decode does not mix old and new
    // values.
    status = std::move(decoded);
}
