/*
 * Turns version, release and log data into the strings and rows the views show, without keeping
 * any state between calls. Each function is given its language or record as an argument, so the
 * same input gives the same row as long as the helpers it calls do. The view state calls texts,
 * levelOptions and the two present functions, then wraps their results for QML. The version object
 * calls badgeToolTip the same way.
 */
#include "VexaKit/Design/VexaVersionLogsRules.hpp"

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace vexa_version_logs {

// The fields must stay in the order in which VexaVersionLogsTexts declares them, because
// designated initializers do not compile out of order. The build chip's title is the one text that
// is the same in both languages.
VexaVersionLogsTexts texts(VexaLanguage language) {
    const auto t = [language](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language);
    };
    return {
        .sheetTitle = t("Version & Logs", "Sürüm & Loglar"),
        .versionCardTitle = t("Version & Release Info", "Sürüm Bilgileri"),
        .versionCardDescription =
            t("Application version details, full release changelog from initial release to "
              "latest, and runtime logs.",
              "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik geçmişi ve "
              "çalışma logları."),
        .versionChipTitle = t("Version", "Sürüm"),
        .buildChipTitle = "Build",
        .releaseCardTitle = t("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)"),
        .noReleases = t("No release log records found for this build.",
                        "Bu derleme için sürüm geçmişi kaydı bulunamadı."),
        .logCardTitle = t("Rotating Runtime Logs", "Uygulama Çalışma Logları"),
        .refreshToolTip = t("Refresh logs", "Logları yenile"),
        .copy = t("Copy", "Kopyala"),
        .copied = t("Copied", "Kopyalandı"),
        .folder = t("Folder", "Klasör"),
        .clear = t("Clear", "Temizle"),
        .noEntries = t("No runtime log entries match the filter yet.",
                       "Filtreye uyan çalışma logu henüz yok."),
        .close = t("Close", "Kapat"),
    };
}

// The options run from debug up to error, so an option's index equals its level number. The view
// state passes on only the titles, and a caller that picks by index depends on this order. Debug
// stands for "All" because no level lies below it.
std::vector<LevelOption> levelOptions(VexaLanguage language) {
    return {{VexaLogLevel::debug, vexaText("All", "Tümü", language)},
            {VexaLogLevel::info, "INFO+"},
            {VexaLogLevel::warn, "WARN+"},
            {VexaLogLevel::error, "ERROR"}};
}

// A stamp ending in "T12:34:56.789Z" gives "12:34:56". If "T" is the last character, the rest is
// empty and so is the result.
std::string timeOfDay(std::string_view timestamp) {
    const auto separator = timestamp.find('T');
    const std::string_view from =
        separator == std::string_view::npos ? timestamp : timestamp.substr(separator + 1);
    // Counts graphemes rather than bytes, so a stamp with multi-byte text is not cut inside a
    // character.
    return std::string(vexa_unicode::graphemePrefix(from, 8));
}

namespace {

VexaColor levelColor(VexaLogLevel level) {
    switch (level) {
        case VexaLogLevel::debug:
            return VexaGlassTokens::textMuted;
        case VexaLogLevel::info:
            return VexaGlassTokens::success;
        case VexaLogLevel::warn:
            return VexaGlassTokens::warning;
        case VexaLogLevel::error:
            return VexaGlassTokens::danger;
    }
    // Reached only by a value outside the four enumerators. The switch has no default, which lets
    // a compiler warn when a new level has no colour.
    return VexaGlassTokens::textMuted;
}

}  // namespace

LogRow presentLogRow(const VexaLogEntry& entry) {
    return {.id = entry.id,
            .time = timeOfDay(entry.timestamp),
            .level = std::string(label(entry.level)),
            .levelColor = levelColor(entry.level),
            .category = "[" + entry.category + "]",
            .message = entry.message};
}

// Build 42 with bump kind "minor" and section "Added" reads "Build 42 · minor/Added". Only the
// summary and details depend on the language.
ReleaseRow presentReleaseRow(const VexaReleaseLogRecord& record, VexaLanguage language) {
    return {.id = record.id(),
            .version = "v" + record.toVersion,
            .buildLine = "Build " + std::to_string(record.toBuild) + " · " + record.bumpKind + "/" +
                         record.section,
            .date = record.shortDate(),
            .summary = record.localizedSummary(language),
            .details = record.localizedDetails(language)};
}

// The two lists are never merged: a single bundled record is enough to hide the whole fallback.
std::vector<VexaReleaseLogRecord> shownReleases(std::vector<VexaReleaseLogRecord> bundled,
                                                const std::vector<VexaReleaseLogRecord>& fallback) {
    return bundled.empty() ? fallback : bundled;
}

BrandMark brandMark(std::string_view appName) {
    if (const auto identity = vexa_app_identity::resolve(appName)) {
        return {"app", std::string(toRaw(*identity))};
    }
    return {"currentApp", {}};
}

std::string sheetHeading(std::string_view appName, VexaLanguage language) {
    return std::string(appName) + " · " + texts(language).sheetTitle;
}

std::string versionChipValue(const VexaAppVersion& version) { return "v" + version.shortVersion; }

std::string buildChipValue(const VexaAppVersion& version) { return "#" + version.buildNumber; }

// Version 1.2.0 with build 42 is shown as "v1.2.0 (42)" in either language.
std::string badgeToolTip(const VexaAppVersion& version, VexaLanguage language) {
    const std::string shown = "v" + version.shortVersion + " (" + version.buildNumber + ")";
    return vexaText("Version " + shown + " — Click to view Release History & Logs",
                    "Sürüm " + shown + " — Sürüm Geçmişi ve Logları görmek için tıklayın",
                    language);
}

// The two members are filled by position, label first. Both are strings, so swapping them would
// still compile.
FeedbackButtonTexts feedbackButtonTexts(VexaLanguage language) {
    return {vexaText("Send Feedback & Ideas", "Geri Bildirim & Fikir Gönder", language),
            vexaText("Listening to you — Report a bug or share an idea",
                     "Sizi dinliyoruz — Hata bildir veya fikir paylaş", language)};
}

}  // namespace vexa_version_logs
