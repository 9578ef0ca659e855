// The Quick Ask panel's plain rules: the model menu's dot and rows, which state fills the
// answer area, the metrics and RAG texts, and when the copy button stops reading "Copied".
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/Shell/LumoQuickAskPanelRules.hpp"

namespace {

namespace rules = LumoQuickAskPanelRules;

// The id is built while name still holds its text, because the move on the following statement
// leaves it unspecified. Equal names also give equal ids, so the two llama3:8b entries in the dot
// test differ only in isLoaded.
LumoModelInfo model(std::string name, bool isLoaded) {
    LumoModelInfo info;
    info.id = "ollama::" + name;
    info.name = std::move(name);
    info.isLoaded = isLoaded;
    return info;
}

TEST(LumoQuickAskPanelRules, DotIsGreenOnlyForALoadedSelectedModelElseFollowsReachability) {
    const std::vector<LumoModelInfo> models = {model("llama3:8b", false), model("qwen3:8b", true),
                                               model("llama3:8b", true)};
    struct Case {
        std::vector<LumoModelInfo> discovered;
        std::string selected;
        bool reachable;
        rules::DotTone want;
    };
    // The row for qwen3:8b expects success with reachable false, so a loaded selection outranks
    // reachability. For an unloaded or unreported selection, reachable decides: true gives accent
    // and false gives warning.
    const Case cases[] = {
        {models, "qwen3:8b", false, rules::DotTone::success},
        // The first model of that name decides, even when a later one is loaded.
        {models, "llama3:8b", true, rules::DotTone::accent},
        {models, "llama3:8b", false, rules::DotTone::warning},
        // Not reported by the runtime.
        {models, "mistral:7b", true, rules::DotTone::accent},
        {{}, "qwen3:8b", true, rules::DotTone::accent},
        {{}, "qwen3:8b", false, rules::DotTone::warning},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::statusDotTone(c.discovered, c.selected, c.reachable), c.want)
            << c.selected << " reachable " << c.reachable;
    }
}

TEST(LumoQuickAskPanelRules, InstalledRowsMarkTheLoadedAndTheSelectedModel) {
    const std::vector<LumoModelInfo> models = {model("qwen3:8b", true), model("llama3:8b", false),
                                               model("phi4:14b", true)};
    // Each row is id, label, modelName. The marks go into the label only: "● " in front for a
    // loaded model, " ✓" behind for the selected one, and both for phi4:14b. The modelName stays
    // bare, so it can serve as the model to select.
    EXPECT_EQ(rules::installedModelRows(models, "phi4:14b"),
              (std::vector<rules::MenuRow>{
                  {"ollama::qwen3:8b", "● qwen3:8b", "qwen3:8b"},
                  {"ollama::llama3:8b", "llama3:8b", "llama3:8b"},
                  {"ollama::phi4:14b", "● phi4:14b ✓", "phi4:14b"},
              }));
    // Moving the selection to the unloaded llama3:8b gives the check mark without the dot, so the
    // two marks are independent.
    EXPECT_EQ(rules::installedModelRows(models, "llama3:8b")[1].label, "llama3:8b ✓");
    EXPECT_TRUE(rules::installedModelRows({}, "qwen3:8b").empty());
}

TEST(LumoQuickAskPanelRules, PresetsAreTheCatalogsFirstEightTagsUnchecked) {
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    const std::vector<rules::MenuRow> rows = rules::curatedPresetRows(catalog);
    // An assertion that ends the test, since rows.front() and the catalog indexes below need these
    // entries to exist.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.front(), (rules::MenuRow{catalog[0].id, "qwen3:8b", "qwen3:8b"}));
    // Walking both lists by the same index checks the order as well as the contents. A preset's
    // label equals its tag, with none of the marks that installed rows carry.
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].label, catalog[index].ollamaTag);
        EXPECT_EQ(rows[index].modelName, catalog[index].ollamaTag);
    }
    // A shorter catalog gives what it has.
    const std::vector<LumoCatalogEntry> two(catalog.begin(), catalog.begin() + 2);
    EXPECT_EQ(rules::curatedPresetRows(two).size(), 2u);
}

TEST(LumoQuickAskPanelRules, MetricsTextUsesAPeriodAndShowsBadFiguresAsZero) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double ttftMs;
        double tokensPerSecond;
        std::string want;
    };
    // Milliseconds round to a whole number and the rate to one decimal. 38.25 is exact in binary,
    // a true tie, and goes to the even digit as 38.2, while 38.26 goes up to 38.3. Large figures
    // get no grouping, and negative, NaN or infinite ones print as zero.
    const Case cases[] = {
        {412.4, 38.25, "TTFT 412ms · 38.2 tok/s"},
        {412.6, 38.26, "TTFT 413ms · 38.3 tok/s"},
        {0, 0, "TTFT 0ms · 0.0 tok/s"},
        {12000, 1234.56, "TTFT 12000ms · 1234.6 tok/s"},
        {-5, -1, "TTFT 0ms · 0.0 tok/s"},
        {nan, inf, "TTFT 0ms · 0.0 tok/s"},
    };
    for (const Case& c : cases) {
        LumoInferenceMetrics metrics;
        metrics.ttftMs = c.ttftMs;
        metrics.tokensPerSecond = c.tokensPerSecond;
        EXPECT_EQ(rules::metricsText(metrics), c.want);
    }
}

TEST(LumoQuickAskPanelRules, RagPillAndSendFollowTheirCounts) {
    // No collections means no text at all rather than "RAG 0", which lets the caller tell a hidden
    // pill from a shown one.
    EXPECT_EQ(rules::ragPillText(0), std::nullopt);
    EXPECT_EQ(rules::ragPillText(3), "RAG 3");
    EXPECT_EQ(rules::ragPillText(12), "RAG 12");

    struct Case {
        std::string prompt;
        bool want;
    };
    // A prompt needs at least one character that is not whitespace. Blanks around real text do not
    // block sending, as "\n hi \n" shows.
    const Case cases[] = {{"", false}, {"  \n\t ", false}, {"hi", true}, {"\n hi \n", true}};
    for (const Case& c : cases) EXPECT_EQ(rules::canSend(c.prompt), c.want) << c.prompt;
}

TEST(LumoQuickAskPanelRules, AnswerAreaShowsExactlyOneStateInOrder) {
    using rules::AnswerState;
    struct Case {
        const char* what;
        bool hasError;
        std::string content;
        std::string reasoning;
        bool isStreaming;
        // The flag beside the state says whether the reasoning disclosure is offered too. An error
        // wins over content, content over streaming, and with none of these the hint is shown.
        rules::AnswerArea want;
    };
    const Case cases[] = {
        {"idle", false, "", "", false, {AnswerState::hint, false}},
        {"started", false, "", "", true, {AnswerState::waiting, false}},
        {"reasoning first", false, "", "hmm", true, {AnswerState::waiting, true}},
        {"growing", false, "Hel", "hmm", true, {AnswerState::answer, true}},
        {"done", false, "Hello", "", false, {AnswerState::answer, false}},
        // Reasoning without any answer text leaves the hint, without the disclosure.
        {"reasoning only", false, "", "hmm", false, {AnswerState::hint, false}},
        // An error hides the partial answer and its reasoning.
        {"failed late", true, "Hel", "hmm", false, {AnswerState::error, false}},
        {"failed early", true, "", "", false, {AnswerState::error, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::answerArea(c.hasError, c.content, c.reasoning, c.isStreaming), c.want)
            << c.what;
    }
}

// Each press queues its own reset 1400 ms later, and whichever falls due first clears the flag.
// Presses at 0 and 1000 ms queue 1400 and 2400, so a third press at 2000 reads as copied for just
// 400 ms.
TEST(LumoQuickAskPanelRules, CopiedReturnsOneDelayAfterTheFirstOfQuickClicks) {
    using namespace std::chrono_literals;
    using Clock = rules::CopiedFlag::Clock;
    const Clock::time_point start{};
    struct Step {
        std::chrono::milliseconds at;
        // False means that only time passes: the step calls settle instead of press. In the late
        // settle case nothing settles between 0 and 3000 ms, so the overdue 1400 reset must not
        // count against the new press, which still holds at 4399.
        bool click;
        bool wantCopied;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one click", {{0ms, true, true}, {1399ms, false, true}, {1400ms, false, false}}},
        {"a second click does not extend",
         {{0ms, true, true}, {1000ms, true, true}, {1400ms, false, false}, {2000ms, false, false}}},
        // The second click's own reset still comes, cutting a third click's spell short.
        {"unkept resets",
         {{0ms, true, true},
          {1000ms, true, true},
          {1400ms, false, false},
          {2000ms, true, true},
          {2400ms, false, false}}},
        // A reset that fell due before a click, unnoticed, does not undo it.
        {"late settle", {{0ms, true, true}, {3000ms, true, true}, {4399ms, false, true}}},
    };
    for (const Case& c : cases) {
        // A new flag for each case, since resets left in the queue would otherwise clear the next
        // case's presses.
        rules::CopiedFlag flag;
        EXPECT_FALSE(flag.isCopied());
        for (const Step& step : c.steps) {
            if (step.click)
                flag.press(start + step.at);
            else
                flag.settle(start + step.at);
            EXPECT_EQ(flag.isCopied(), step.wantCopied) << c.what << " at " << step.at.count();
        }
    }
    rules::CopiedFlag flag;
    flag.press(start);
    flag.press(start + 1000ms);
    // The earliest pending reset is reported, not the newest. settle returns whether the flag
    // changed: true at 1400, then false at 2400, where the leftover reset finds it already
    // cleared. That reset still has to be settled before nextReset becomes empty.
    EXPECT_EQ(flag.nextReset(), start + 1400ms);
    EXPECT_TRUE(flag.settle(start + 1400ms));
    EXPECT_EQ(flag.nextReset(), start + 2400ms);
    EXPECT_FALSE(flag.settle(start + 2400ms));
    EXPECT_EQ(flag.nextReset(), std::nullopt);
}

}  // namespace
