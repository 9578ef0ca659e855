// The Arena screen's plain rules: the scoreboard toggle and win pills, the columns' output and
// borders, metric pills, custom tags, the vote pills' targets, the prompt bar, the drawer's
// leaderboard and history rows, and every fixed text in both languages.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/LumoArenaView/LumoArenaViewRules.hpp"

namespace {

namespace rules = lumo_arena_view;
using rules::Pill;
using rules::Tone;
using W = LumoArenaWinner;

// Builds a race with only the fields these rules read: id, prompt, both model names and the vote.
// The prompt is derived from the id, so "id-1" gives "prompt of id-1", which the history row test
// reads back. Leaving out the last argument makes an unvoted race.
LumoArenaComparison comparison(std::string id, std::string modelA, std::string modelB,
                               std::optional<W> winner = std::nullopt) {
    LumoArenaComparison item;
    item.id = std::move(id);
    // Read from item.id, because the id parameter was moved from on the line above and no longer
    // holds a dependable value.
    item.prompt = "prompt of " + item.id;
    item.modelA = std::move(modelA);
    item.modelB = std::move(modelB);
    item.winner = winner;
    return item;
}

TEST(LumoArenaViewRules, ScoreboardTitleAndWinPills) {
    struct Case {
        std::vector<LumoArenaComparison> history;
        VexaLanguage language;
        std::string title;
        std::vector<Pill> pills;
    };
    // The cases fix when pills appear. No history gives an empty list, while any history here
    // gives both A and B, even at a count of zero. The tie pill joins them only when there is a
    // tie to count.
    const std::vector<Case> cases{
        {{}, VexaLanguage::en, "Scoreboard (0)", {}},
        {{}, VexaLanguage::tr, "Skor Tablosu (0)", {}},
        // Two A wins and one unvoted race: the toggle counts all three, the pills only votes.
        {{comparison("1", "a", "b", W::modelA), comparison("2", "a", "b", W::modelA),
          comparison("3", "a", "b")},
         VexaLanguage::en,
         "Scoreboard (3)",
         {{"A: 2", Tone::accent}, {"B: 0", Tone::success}}},
        {{comparison("1", "a", "b", W::modelA), comparison("2", "a", "b", W::tie)},
         VexaLanguage::en,
         "Scoreboard (2)",
         {{"A: 1", Tone::accent}, {"B: 0", Tone::success}, {"Tie: 1", Tone::warning}}},
        // The prefixes stay; only the tie label is translated.
        {{comparison("1", "a", "b", W::modelB), comparison("2", "a", "b", W::tie)},
         VexaLanguage::tr,
         "Skor Tablosu (2)",
         {{"A: 0", Tone::accent}, {"B: 1", Tone::success}, {"Ber: 1", Tone::warning}}},
    };
    for (const Case& c : cases) {
        // The title needs just the number of races, so unvoted ones count too. The pills get that
        // number as well as the vote summary: three races with two A votes give "Scoreboard (3)"
        // beside "A: 2" and "B: 0".
        EXPECT_EQ(rules::scoreboardTitle(c.history.size(), c.language), c.title);
        EXPECT_EQ(rules::winPills(c.history.size(), lumo_arena::winSummary(c.history), c.language),
                  c.pills)
            << c.title;
    }
}

TEST(LumoArenaViewRules, OutputAreaAndBorder) {
    using rules::Output;
    // The wanted value pairs the kind of output with a flag for showing the reasoning trace. The
    // flag follows non-empty reasoning, except in the error case, where it is false although
    // reasoning was passed in.
    struct Case {
        bool hasError;
        std::string content;
        std::string reasoning;
        bool isStreaming;
        rules::OutputArea want;
    };
    // Precedence matters because several inputs can be set at once. An error comes first, then
    // visible text, then the streaming state. With "answer" and streaming both set, the result is
    // the answer, not the streaming notice.
    const Case cases[] = {
        {false, "", "", false, {Output::placeholder, false}},
        // An error hides a partial answer and the reasoning.
        {true, "partial", "thinking", true, {Output::error, false}},
        {false, "", "", true, {Output::streaming, false}},
        {false, "", "thinking", true, {Output::streaming, true}},
        {false, "answer", "thinking", true, {Output::answer, true}},
        {false, "answer", "", false, {Output::answer, false}},
        // Finished with reasoning only: the trace above an empty answer.
        {false, "", "thinking", false, {Output::answer, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::outputArea(c.hasError, c.content, c.reasoning, c.isStreaming), c.want)
            << c.content << "|" << c.reasoning << "|" << c.isStreaming;
    }
    // Winning outranks streaming when both flags are true. The streaming border needs a column
    // that has not won, and the subtle one is what remains when neither flag is set.
    EXPECT_EQ(rules::columnBorder(true, true), rules::Border::winner);
    EXPECT_EQ(rules::columnBorder(false, true), rules::Border::streaming);
    EXPECT_EQ(rules::columnBorder(false, false), rules::Border::subtle);
}

TEST(LumoArenaViewRules, MetricPillsUsePeriodsAndClampBadFigures) {
    struct Case {
        LumoInferenceMetrics metrics;
        std::vector<std::string> texts;
    };
    // The first row shows the rounding: 412.4 ms becomes 412 and 38.26 tok/s becomes 38.3, with
    // one decimal after a period. In the second, the negative time, the NaN speed and the negative
    // token count each turn into zero and stay in the list.
    const Case cases[] = {
        {{412.4, 38.26, 512, 9, 0, "m"}, {"TTFT 412 ms", "38.3 tok/s", "512 tok"}},
        {{-5, std::nan(""), -1, 0, 0, "m"}, {"TTFT 0 ms", "0.0 tok/s", "0 tok"}},
    };
    for (const Case& c : cases) {
        const std::vector<Pill> pills = rules::metricPills(c.metrics);
        // This stops the test before the fixed indices below could read past the end of a shorter
        // list.
        ASSERT_EQ(pills.size(), 3u);
        // The extra parentheses keep the macro from splitting the braced list at its commas. Texts
        // are compared together, then the tones one by one, since the tone depends on the pill's
        // position and not on the figures.
        EXPECT_EQ((std::vector<std::string>{pills[0].text, pills[1].text, pills[2].text}), c.texts);
        EXPECT_EQ(pills[0].tone, Tone::accent);
        EXPECT_EQ(pills[1].tone, Tone::success);
        EXPECT_EQ(pills[2].tone, Tone::secondary);
    }
}

TEST(LumoArenaViewRules, ModelMenuPiecesAndCustomTags) {
    // One name appears twice and only its later entry is marked loaded here, so a lookup that
    // settled for the first match would not see that mark.
    std::vector<LumoModelInfo> discovered(3);
    discovered[0].name = "llama3:8b";
    discovered[1].name = "qwen3:8b";
    discovered[1].isLoaded = true;
    discovered[2].name = "llama3:8b";
    discovered[2].isLoaded = true;
    // Any loaded model of exactly that name counts.
    EXPECT_TRUE(rules::isModelLoaded(discovered, "llama3:8b"));
    EXPECT_TRUE(rules::isModelLoaded(discovered, "qwen3:8b"));
    // The comparison is case-sensitive: a capital Q makes this another model, even though
    // "qwen3:8b" is in the list and loaded.
    EXPECT_FALSE(rules::isModelLoaded(discovered, "Qwen3:8b"));
    EXPECT_FALSE(rules::isModelLoaded({}, "qwen3:8b"));

    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    const auto rows = rules::catalogRows(catalog);
    // Catalog entries map one to one onto rows, with none dropped or merged. The check also has to
    // hold before front() is used on the next line.
    ASSERT_EQ(rows.size(), catalog.size());
    // A row keeps its label apart from its value. The label adds the size in brackets, "qwen3:8b
    // (8B)", while the value stays the bare tag that a pick must pass on.
    EXPECT_EQ(rows.front(), (rules::MenuRow{"qwen3:8b (8B)", "qwen3:8b"}));

    struct Case {
        std::string draft;
        std::optional<std::string> tag;
    };
    // Blanks, tabs and line breaks are cut from both ends, so " qwen3:14b\n" becomes "qwen3:14b".
    // When nothing is left the result is nullopt and not an empty string, which lets a caller tell
    // "no tag" from a tag.
    const Case cases[] = {
        {" qwen3:14b\n", "qwen3:14b"},
        {"\t gpt-4o-mini \r\n", "gpt-4o-mini"},
        {"   \n\t", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::customTag(c.draft), c.tag) << c.draft;
}

TEST(LumoArenaViewRules, VotePillsNameTheStoredComparisonsModels) {
    const LumoArenaComparison stored = comparison("1", "llama3:8b", "qwen3:8b");
    struct Case {
        const LumoArenaComparison* current;
        rules::VoteTargets want;
    };
    // Both cases receive the same picker names, mistral:7b and gemma3:4b. Only the pointer
    // differs: a stored comparison overrides the pickers, and null falls back to them.
    const Case cases[] = {
        // The pickers moved on after the race: the pills still name what the vote goes to.
        {&stored, {"A · llama3:8b", "B · qwen3:8b"}},
        {nullptr, {"A · mistral:7b", "B · gemma3:4b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::voteTargets(c.current, "mistral:7b", "gemma3:4b"), c.want);

    // Text on one side is enough to show the bar, so a race where the other model returned nothing
    // can still be voted on.
    EXPECT_FALSE(rules::showsVoteBar("", ""));
    EXPECT_TRUE(rules::showsVoteBar("a", ""));
    EXPECT_TRUE(rules::showsVoteBar("", "b"));
}

TEST(LumoArenaViewRules, PromptBarRaceAndReturn) {
    struct Case {
        std::string prompt;
        bool isRacing;
        bool canRace;
        bool returnStarts;
    };
    // The two rules part in the last case. canRace looks at the prompt alone and stays true during
    // a race, while returnStartsRace also needs the race to be over. A blank prompt fails both.
    const Case cases[] = {
        {"", false, false, false},
        {" \n\t ", false, false, false},
        {"Explain RAII", false, true, true},
        // Return does nothing while either side streams; the Stop button is there instead.
        {"Explain RAII", true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::canRace(c.prompt), c.canRace) << c.prompt;
        EXPECT_EQ(rules::returnStartsRace(c.prompt, c.isRacing), c.returnStarts) << c.prompt;
    }
}

TEST(LumoArenaViewRules, TopModelsShowsAtMostFour) {
    using Row = lumo_arena::LeaderboardRow;
    // The rows arrive already ordered by wins, and the rule keeps the first four in that order.
    // The fifth, "e" with one win, is dropped, a shorter list passes unchanged and an empty one
    // stays empty.
    const std::vector<Row> five{{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}};
    EXPECT_EQ(rules::topModels(five), (std::vector<Row>{{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}}));
    EXPECT_EQ(rules::topModels(std::vector<Row>{{"a", 1}}), (std::vector<Row>{{"a", 1}}));
    EXPECT_TRUE(rules::topModels({}).empty());
}

TEST(LumoArenaViewRules, HistoryRows) {
    using namespace std::chrono;
    // A fixed instant stands in for the clock and is passed to historyRow, so the age texts do not
    // depend on when the test runs.
    const sys_seconds now{seconds(1'800'000'000)};
    struct Case {
        std::optional<W> winner;
        // Minutes and hours convert to seconds without loss, so the table can use whichever unit
        // reads best. Ages are cut down to whole units, not rounded: 90 minutes gives 1h and 50
        // hours gives 2d.
        seconds age;
        VexaLanguage language;
        std::string verdict;
        Tone tone;
        bool strong;
        std::string ageText;
    };
    const Case cases[] = {
        {std::nullopt, seconds(5), VexaLanguage::en, "Unvoted", Tone::muted, false, "now"},
        {std::nullopt, seconds(5), VexaLanguage::tr, "Oysuz", Tone::muted, false, "şimdi"},
        {W::modelA, minutes(90), VexaLanguage::en, "🏆 alpha", Tone::success, true, "1h"},
        {W::modelB, minutes(90), VexaLanguage::tr, "🏆 beta", Tone::success, true, "1sa"},
        {W::tie, hours(50), VexaLanguage::en, "Tie", Tone::warning, true, "2d"},
        {W::tie, hours(50), VexaLanguage::tr, "Berabere", Tone::warning, true, "2g"},
        // A date ahead of the clock reads as just now.
        {std::nullopt, seconds(-600), VexaLanguage::en, "Unvoted", Tone::muted, false, "now"},
    };
    for (const Case& c : cases) {
        LumoArenaComparison item = comparison("id-1", "alpha", "beta", c.winner);
        // The creation time is worked back from the age. An age of -600 seconds therefore puts the
        // race ten minutes after now, which is how the last case gets a future date.
        item.createdAt = now - c.age;
        const rules::HistoryRow row = rules::historyRow(item, "id-1", now, c.language);
        EXPECT_EQ(row.verdict, c.verdict);
        EXPECT_EQ(row.verdictTone, c.tone);
        EXPECT_EQ(row.verdictIsStrong, c.strong);
        EXPECT_EQ(row.age, c.ageText) << c.verdict;
        // The row's id and the current id are both "id-1" in this loop. The mismatch and the
        // missing current id are checked after it.
        EXPECT_TRUE(row.isCurrent);
        EXPECT_EQ(row.prompt, "prompt of id-1");
        EXPECT_EQ(row.modelA, "alpha");
        EXPECT_EQ(row.modelB, "beta");
    }
    const LumoArenaComparison other = comparison("id-2", "a", "b");
    EXPECT_FALSE(rules::historyRow(other, "id-1", now, VexaLanguage::en).isCurrent);
    // With no current comparison, no row may be marked, so an absent id must not match.
    EXPECT_FALSE(rules::historyRow(other, std::nullopt, now, VexaLanguage::en).isCurrent);
}

TEST(LumoArenaViewRules, EveryFixedTextInBothLanguages) {
    const rules::Texts en = rules::texts(VexaLanguage::en);
    const rules::Texts tr = rules::texts(VexaLanguage::tr);
    // Each row ties a pointer to a string member of Texts to its English and Turkish wording, so
    // one loop can check both languages. A new text needs a row here to be covered.
    const std::pair<std::string rules::Texts::*, std::pair<const char*, const char*>> table[] = {
        {&rules::Texts::title, {"Side-by-Side Model Arena", "Yan Yana Model Arenası"}},
        {&rules::Texts::description,
         {"Stream two models simultaneously and compare TTFT, tok/s, and answer quality.",
          "İki modeli eşzamanlı yarıştırın; TTFT, tok/s ve yanıt kalitesini karşılaştırın."}},
        {&rules::Texts::placeholder,
         {"Enter a prompt below to start a side-by-side race.",
          "Yan yana yarışı başlatmak için aşağıya bir istem yazın."}},
        {&rules::Texts::reasoningTitle,
         {"Reasoning Trace (<think>)", "Akıl Yürütme İzi (<think>)"}},
        {&rules::Texts::streaming, {"Streaming…", "Yanıtlanıyor…"}},
        {&rules::Texts::installedModels, {"Installed Models", "Kurulu Modeller"}},
        {&rules::Texts::curatedCatalog,
         {"Curated Local Catalog", "Yerel Model Kataloğu"}},
        {&rules::Texts::customModelTag, {"Custom Model Tag…", "Özel Model Etiketi…"}},
        {&rules::Texts::customTag, {"Custom Tag", "Özel Etiket"}},
        {&rules::Texts::cancel, {"Cancel", "İptal"}},
        {&rules::Texts::apply, {"Apply", "Uygula"}},
        {&rules::Texts::pickWinner, {"Pick Winner:", "Kazananı Seç:"}},
        {&rules::Texts::tie, {"Tie", "Berabere"}},
        {&rules::Texts::drawerTitle, {"Scoreboard & History", "Skor Tablosu & Geçmiş"}},
        {&rules::Texts::closeDrawer, {"Close", "Kapat"}},
        {&rules::Texts::topModels, {"Top Models", "En Çok Kazananlar"}},
        {&rules::Texts::pastComparisons, {"Past Comparisons", "Geçmiş Karşılaştırmalar"}},
        {&rules::Texts::emptyHistory,
         {"No arena comparisons yet. Run a race to track wins and latency.",
          "Henüz arena karşılaştırması yok. Skorları görmek için bir yarış başlatın."}},
        {&rules::Texts::deleteComparison, {"Delete comparison", "Karşılaştırmayı sil"}},
        {&rules::Texts::promptPlaceholder,
         {"Enter a challenging coding, reasoning, or Turkish/English prompt to race both models…",
          "Her iki modeli yarıştırmak için bir kodlama, akıl yürütme veya çeviri istemi yazın…"}},
        {&rules::Texts::raceModels, {"Race Models", "Yarıştır"}},
        {&rules::Texts::stopRace, {"Stop Race", "Durdur"}},
        {&rules::Texts::unvoted, {"Unvoted", "Oysuz"}},
    };
    for (const auto& [field, pair] : table) {
        // The member pointer is applied to both Texts objects, so a swapped translation fails on
        // its own field. The left side is a std::string, so the characters are compared and not
        // the pointers.
        EXPECT_EQ(en.*field, pair.first);
        EXPECT_EQ(tr.*field, pair.second);
    }
}

}  // namespace
