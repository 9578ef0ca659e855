// The version-and-logs view's rules: the time column, the release rows, which release list is
// shown, the brand mark, the filter's options and the badge's tooltip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaVersionLogsRules.hpp"

namespace logs = vexa_version_logs;

namespace {

// Every field but the app and the summary is fixed, so the expected head line, build line and date
// below all come from here. Details and translations stay empty until a test fills them in.
VexaReleaseLogRecord record(std::string app, std::string summary) {
    VexaReleaseLogRecord made;
    made.app = std::move(app);
    made.timestamp = "2025-03-01T09:05:33.120Z";
    made.toVersion = "2.4.0";
    made.toBuild = 12345;
    made.bumpKind = "minor";
    made.section = "Added";
    made.summary = std::move(summary);
    return made;
}

}  // namespace

TEST(VexaVersionLogsRules, TimeColumnTakesWhatFollowsTheFirstT) {
    struct Case {
        const char* stamp;
        const char* want;
    };
    // The result is at most eight characters, counted from after the first T, or from the start
    // when there is no T: "20250301 090533" gives "20250301". A shorter rest comes back whole, as
    // "09:05" does, and a T with nothing after it gives an empty text. The accented letters take
    // two bytes each in UTF-8, so a cut by bytes would stop after four of them instead of eight.
    for (const Case& c :
         {Case{"2025-03-01T09:05:33.120Z", "09:05:33"}, Case{"2025-03-01T09:05", "09:05"},
          Case{"20250301 090533", "20250301"}, Case{"short", "short"}, Case{"", ""}, Case{"T", ""},
          // Cut by characters, never inside one.
          Case{"çğıöşüÇĞİÖ", "çğıöşüÇĞ"}}) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(logs::timeOfDay(c.stamp), c.want);
    }
}

TEST(VexaVersionLogsRules, LogRowShowsTheLevelUpperCaseInItsColour) {
    struct Case {
        VexaLogLevel level;
        const char* label;
        VexaColor color;
    };
    for (const Case& c : {Case{VexaLogLevel::debug, "DEBUG", VexaGlassTokens::textMuted},
                          Case{VexaLogLevel::info, "INFO", VexaGlassTokens::success},
                          Case{VexaLogLevel::warn, "WARN", VexaGlassTokens::warning},
                          Case{VexaLogLevel::error, "ERROR", VexaGlassTokens::danger}}) {
        SCOPED_TRACE(c.label);
        VexaLogEntry entry;
        entry.id = "E";
        entry.timestamp = "2026-01-31T08:30:00.123Z";
        // These fields are the same for each level, so only the label and colour may differ
        // between cases. The category gains its brackets in the row, while the message must keep
        // its markup characters as plain text, neither stripped nor escaped.
        entry.level = c.level;
        entry.category = "rag";
        entry.message = "<b>not bold</b>";
        const auto row = logs::presentLogRow(entry);
        EXPECT_EQ(row.level, c.label);
        EXPECT_EQ(row.levelColor, c.color);
        EXPECT_EQ(row.time, "08:30:00");
        EXPECT_EQ(row.category, "[rag]");
        EXPECT_EQ(row.message, "<b>not bold</b>");
    }
}

TEST(VexaVersionLogsRules, ReleaseRowHeadLineAndLocalizedText) {
    VexaReleaseLogRecord full = record("VexaLumo", "Plain summary");
    full.details = {"plain detail"};
    // English has no entry in either translation list, so the English row must use the plain
    // summary and detail.
    full.summaryI18n = {{"pt-BR", "Resumo brasileiro"}, {"tr", "Türkçe özet"}};
    full.detailsI18n = {{"tr", {"bir", "iki"}}};
    const auto english = logs::presentReleaseRow(full, VexaLanguage::en);
    // The whole row is compared at once, so a change to the prefix, the separators or the date
    // format fails here. The date is the part of the timestamp before the T.
    EXPECT_EQ(english, (logs::ReleaseRow{full.id(),
                                         "v2.4.0",
                                         "Build 12345 · minor/Added",
                                         "2025-03-01",
                                         "Plain summary",
                                         {"plain detail"}}));
    // Portugal falls back to Brazil; the details, with no Portuguese list, to the plain ones.
    const auto portuguese = logs::presentReleaseRow(full, VexaLanguage::ptPT);
    // Summary and details choose their language separately, so one row may mix a translated
    // summary with untranslated details.
    EXPECT_EQ(portuguese.summary, "Resumo brasileiro");
    EXPECT_EQ(portuguese.details, std::vector<std::string>{"plain detail"});
    EXPECT_EQ(logs::presentReleaseRow(full, VexaLanguage::tr).details,
              (std::vector<std::string>{"bir", "iki"}));

    // No summary in any language and no details: neither a summary line nor bullets.
    const auto bare = logs::presentReleaseRow(record("VexaLumo", ""), VexaLanguage::tr);
    EXPECT_TRUE(bare.summary.empty());
    EXPECT_TRUE(bare.details.empty());
}

TEST(VexaVersionLogsRules, BundledRecordsElseTheFallbackOnes) {
    // Both lists name the same app and differ only in their summary, so the comparison shows which
    // list was returned. The bundled one replaces the fallback completely; the two are not merged.
    const std::vector<VexaReleaseLogRecord> bundled{record("VexaLumo", "bundled")};
    const std::vector<VexaReleaseLogRecord> fallback{record("VexaLumo", "fallback")};
    EXPECT_EQ(logs::shownReleases(bundled, fallback), bundled);
    EXPECT_EQ(logs::shownReleases({}, fallback), fallback);
    EXPECT_TRUE(logs::shownReleases({}, {}).empty());
}

TEST(VexaVersionLogsRules, BrandMarkOfASuiteAppElseTheCurrentApp) {
    // A known app gives its name in lower case as the second field. An unknown name yields an
    // empty one, and the first field tells the two cases apart.
    EXPECT_EQ(logs::brandMark("VexaLumo"), (logs::BrandMark{"app", "vexalumo"}));
    EXPECT_EQ(logs::brandMark("Not A Suite App"), (logs::BrandMark{"currentApp", ""}));
}

TEST(VexaVersionLogsRules, TextsInEnglishAndTurkish) {
    const VexaAppVersion version{"1.0.0", "100"};
    EXPECT_EQ(logs::badgeToolTip(version, VexaLanguage::en),
              "Version v1.0.0 (100) — Click to view Release History & Logs");
    EXPECT_EQ(logs::badgeToolTip(version, VexaLanguage::tr),
              "Sürüm v1.0.0 (100) — Sürüm Geçmişi ve Logları görmek için tıklayın");
    EXPECT_EQ(logs::sheetHeading("VexaLumo", VexaLanguage::tr), "VexaLumo · Sürüm & Loglar");
    EXPECT_EQ(logs::versionChipValue(version), "v1.0.0");
    EXPECT_EQ(logs::buildChipValue(version), "#100");
    // "Build" and three of the filter's options stay English.
    EXPECT_EQ(logs::texts(VexaLanguage::tr).buildChipTitle, "Build");
    // The order matters as well as the texts: the view's tests pick an option by its position, 0
    // for debug up to 3 for error. Debug is the lowest level, so its option is worded as showing
    // everything.
    EXPECT_EQ(logs::levelOptions(VexaLanguage::tr),
              (std::vector<logs::LevelOption>{{VexaLogLevel::debug, "Tümü"},
                                              {VexaLogLevel::info, "INFO+"},
                                              {VexaLogLevel::warn, "WARN+"},
                                              {VexaLogLevel::error, "ERROR"}}));
}
