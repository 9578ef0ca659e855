// What a message row shows: buttons by role and streaming, the waiting line and reasoning card,
// the metric pills in C notation whatever the locale, and lengths in user-perceived characters.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/Message/LumoMessageRowRules.hpp"

namespace {

// A numeric facet that writes a decimal comma, as a Turkish locale does.
struct CommaDecimal : std::numpunct<char> {
    // Locale-aware formatting that picks up this facet writes 42.3 as 42,3, so a pill text built
    // that way fails its comparison.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one character of value 3, not the digit '3': groups of three digits,
    // repeated to the left. Together with the separator above, 1234567 becomes 1.234.567 wherever
    // the facet is used.
    std::string do_grouping() const override { return "\3"; }
};

// A Turkish session for the test's duration: the C library's locale when installed, and the
// C++ global locale with a decimal comma either way.
class TurkishNumbers {
public:
    // Members initialise in the order they are declared, so the C locale's name is saved before
    // the global locale is replaced. The name is copied into a string because a later setlocale
    // call may overwrite the buffer that the returned pointer refers to. The new locale owns the
    // facet and deletes it.
    TurkishNumbers()
        : previousC_(std::setlocale(LC_ALL, nullptr)),
          previousGlobal_(std::locale::global(std::locale(std::locale(), new CommaDecimal))) {
        // When the Turkish locale isn't installed this returns null and changes nothing, so the
        // test goes on with the C++ facet alone.
        std::setlocale(LC_ALL, "tr_TR.UTF-8");
    }
    // The C++ locale goes back first, because installing a named locale also sets the C library's
    // one; the saved name then has the last word.
    ~TurkishNumbers() {
        std::locale::global(previousGlobal_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }

private:
    std::string previousC_;
    std::locale previousGlobal_;
};

// The two zeros fill constructor arguments that show up in none of the expected texts.
LumoInferenceMetrics metrics(double ttft, double rate, std::int64_t tokens, std::string model) {
    return LumoInferenceMetrics(ttft, rate, tokens, 0, 0, std::move(model));
}

TEST(LumoMessageRowRules, MetricTextsUseCNotationEvenInATurkishSession) {
    // It has to be a named object: an unnamed temporary would be destroyed at the end of its own
    // statement and put the old locales back before the first check.
    const TurkishNumbers turkish;
    // Rounded to whole milliseconds, with no separator between the thousands: 1234.56 becomes
    // 1235, not 1.235 or 1234.
    EXPECT_EQ(ttftPillText(1234.56), "TTFT 1235ms");
    EXPECT_EQ(speedPillText(42.26), "42.3 tok/s");
    EXPECT_EQ(tokenCountPillText(512), "512 tok");
    // Seven digits would take two separators if the facet's grouping reached this text.
    EXPECT_EQ(tokenCountPillText(1234567), "1234567 tok");
    // Values of 0 are drawn as they are; a non-finite figure reads as 0.
    EXPECT_EQ(ttftPillText(0), "TTFT 0ms");
    EXPECT_EQ(speedPillText(0), "0.0 tok/s");
    // Plain number formatting would print a word such as "nan" or "inf" here, so the helpers have
    // to replace the value before they format it.
    EXPECT_EQ(speedPillText(std::numeric_limits<double>::quiet_NaN()), "0.0 tok/s");
    EXPECT_EQ(ttftPillText(std::numeric_limits<double>::infinity()), "TTFT 0ms");

    // The inputs take the metrics by address, so the object must be a local that outlives the
    // call.
    const auto final = metrics(1234.56, 42.26, 512, "qwen3:8b");
    const auto row = presentMessageRow({.metrics = &final, .language = VexaLanguage::tr});
    // The order is fixed: model, time to first token, speed, token count. Asking for Turkish
    // changes none of the four.
    EXPECT_EQ(row.metricPills,
              (std::vector<std::string>{"qwen3:8b", "TTFT 1235ms", "42.3 tok/s", "512 tok"}));
}

// The second case is 10 bytes and 4 code points: a, b, the thumb and its skin tone. The last two
// join into one cluster, which gives 3. A carriage return with its line feed is also one cluster,
// and trailing spaces count. The wording has no singular, hence "1 chars".
TEST(LumoMessageRowRules, ReasoningLengthCountsGraphemeClustersUntrimmed) {
    struct Case {
        std::string reasoning;
        std::string want;
    };
    const Case cases[] = {
        {"abc", "3 chars"},
        {"ab\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "3 chars"},  // a thumbs-up with a skin tone
        {"e\xCC\x81", "1 chars"},                           // e and a combining acute
        {"ab  ", "4 chars"},
        {"\r\n", "1 chars"},
    };
    for (const Case& c : cases) EXPECT_EQ(reasoningLengthText(c.reasoning), c.want) << c.reasoning;
}

// The two figures appear independently of each other. A time of 0 is left out, and a rate must be
// above 0.1: 0.1 itself gives no pill, while 0.11 gives one that reads "0.1 tok/s" after rounding
// to one decimal.
TEST(LumoMessageRowRules, LiveStripShowsEachFigureOnlyOnceItMeansSomething) {
    struct Case {
        bool streaming;
        double ttft;
        double rate;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {true, 0, 0, {}},
        {true, 310.4, 0.1, {"TTFT 310ms"}},
        {true, 310.4, 0.11, {"TTFT 310ms", "0.1 tok/s"}},
        {true, 0, 5, {"5.0 tok/s"}},
        // Live figures are shown only while streaming.
        {false, 310.4, 20, {}},
    };
    for (const Case& c : cases) {
        const auto row = presentMessageRow(
            {.isStreaming = c.streaming, .liveTTFTMs = c.ttft, .liveTokensPerSecond = c.rate});
        EXPECT_EQ(row.metricPills, c.want) << c.ttft << " " << c.rate;
        // No case in the table passes final metrics, so the flag stays false whether or not live
        // pills are shown.
        EXPECT_FALSE(row.metricsAreFinal);
    }
    // Final metrics win over the live ones even while streaming.
    const auto final = metrics(1, 2, 3, "");
    // Both sources are given with different numbers, so a live 50 or 9 leaking into the pills
    // would be seen.
    const auto both = presentMessageRow(
        {.metrics = &final, .isStreaming = true, .liveTTFTMs = 50, .liveTokensPerSecond = 9});
    EXPECT_TRUE(both.metricsAreFinal);
    // An empty model name still takes its place as an empty pill, so the other three keep their
    // positions.
    EXPECT_EQ(both.metricPills, (std::vector<std::string>{"", "TTFT 1ms", "2.0 tok/s", "3 tok"}));
}

// Streaming hides every action, whatever the role. Otherwise a user row offers copy but not
// regenerate, even when regeneration is allowed, and the other roles offer regenerate only when it
// is. Cases that name no role get the assistant's behaviour.
TEST(LumoMessageRowRules, ButtonsFollowRoleStreamingAndRegeneration) {
    struct Case {
        std::string name;
        LumoMessageRowInputs inputs;
        bool actions, copy, regenerate;
        std::string copyTitle;
    };
    // Two copied flags feed one title: a user row reads copiedUserMessage, the others
    // copiedFullMessage. Empty content removes the copy button from an answer but not from a user
    // row, as the Turkish user case shows by leaving its content out.
    const Case cases[] = {
        {"user", {.role = LumoMessageRole::user, .content = "hi"}, true, true, false, "Copy"},
        {"user streaming",
         {.role = LumoMessageRole::user, .content = "hi", .isStreaming = true},
         false,
         false,
         false,
         "Copy"},
        {"user copied Turkish",
         {.role = LumoMessageRole::user, .language = VexaLanguage::tr, .copiedUserMessage = true},
         true,
         true,
         false,
         "Kopyalandı"},
        {"user ignores the card's copied state",
         {.role = LumoMessageRole::user, .canRegenerate = true, .copiedFullMessage = true},
         true,
         true,
         false,
         "Copy"},
        {"assistant", {.content = "a", .canRegenerate = true}, true, true, true, "Copy MD"},
        {"assistant Turkish",
         {.content = "a", .language = VexaLanguage::tr},
         true,
         true,
         false,
         "Kopyala"},
        {"assistant without content has no Copy MD",
         {.content = ""},
         true,
         false,
         false,
         "Copy MD"},
        {"assistant streaming",
         {.content = "a", .isStreaming = true, .canRegenerate = true},
         false,
         false,
         false,
         "Copy MD"},
        {"system is drawn as an answer",
         {.role = LumoMessageRole::system, .content = "s", .copiedFullMessage = true},
         true,
         true,
         false,
         "Copied"},
        {"tool can regenerate",
         {.role = LumoMessageRole::tool, .content = "t", .canRegenerate = true},
         true,
         true,
         true,
         "Copy MD"},
    };
    for (const Case& c : cases) {
        const auto row = presentMessageRow(c.inputs);
        EXPECT_EQ(row.showsActions, c.actions) << c.name;
        EXPECT_EQ(row.showsCopy, c.copy) << c.name;
        EXPECT_EQ(row.showsRegenerate, c.regenerate) << c.name;
        EXPECT_EQ(row.copyTitle, c.copyTitle) << c.name;
        // The expected symbol comes from the row's own isCopied, so this checks that the two
        // agree; the title above checks the copied state itself.
        EXPECT_EQ(row.copySymbol, row.isCopied ? "checkmark" : "doc.on.doc") << c.name;
    }
}

// For an answer, the segments and the waiting line exclude each other: empty content while
// streaming gives the waiting line, anything else the segments. The card depends on the reasoning
// alone and can appear beside either.
TEST(LumoMessageRowRules, WaitingLineAndReasoningCard) {
    struct Case {
        std::string name;
        LumoMessageRowInputs inputs;
        bool segments, waiting, card;
        std::string waitingText, title;
    };
    const Case cases[] = {
        {"streaming before anything",
         {.isStreaming = true},
         false,
         true,
         false,
         "Generating response…",
         "Thinking Trace (Live)"},
        // Blank reasoning: no card (trimmed) but the reasoning wording (untrimmed).
        {"streaming blank reasoning",
         {.reasoningContent = "  \n", .isStreaming = true},
         false,
         true,
         false,
         "Reasoning in progress…",
         "Thinking Trace (Live)"},
        {"streaming reasoning Turkish",
         {.reasoningContent = "hmm", .isStreaming = true, .language = VexaLanguage::tr},
         false,
         true,
         true,
         "Akıl yürütülüyor…",
         "Düşünme İzi (Canlı)"},
        {"streaming with content",
         {.content = "A", .reasoningContent = "r", .isStreaming = true},
         true,
         false,
         true,
         "Reasoning in progress…",
         "Thinking Trace (Live)"},
        // A finished empty answer shows an empty block, no waiting line.
        {"finished empty",
         {.reasoningContent = "r"},
         true,
         false,
         true,
         "Reasoning in progress…",
         "Reasoning Trace (<think>)"},
        {"finished Turkish",
         {.content = "A", .reasoningContent = "r", .language = VexaLanguage::tr},
         true,
         false,
         true,
         "Akıl yürütülüyor…",
         "Akıl Yürütme İzi (<think>)"},
        {"user never shows a card or waiting line",
         {.role = LumoMessageRole::user, .reasoningContent = "r", .isStreaming = true},
         false,
         false,
         false,
         "Reasoning in progress…",
         "Thinking Trace (Live)"},
    };
    for (const Case& c : cases) {
        const auto row = presentMessageRow(c.inputs);
        EXPECT_EQ(row.showsSegments, c.segments) << c.name;
        EXPECT_EQ(row.showsWaitingLine, c.waiting) << c.name;
        EXPECT_EQ(row.showsReasoningCard, c.card) << c.name;
        // Both texts are filled in even when their item is hidden, so every case states them,
        // including the user row that shows neither.
        EXPECT_EQ(row.waitingText, c.waitingText) << c.name;
        EXPECT_EQ(row.reasoningTitle, c.title) << c.name;
    }
    EXPECT_EQ(presentMessageRow({.isReasoningExpanded = true}).reasoningChevron, "chevron.down");
    EXPECT_EQ(presentMessageRow({}).reasoningChevron, "chevron.right");
}

// The mark needs three things at once: the unfinished flag, a stream that has ended and a row that
// isn't the user's. Each false case below breaks one of them.
TEST(LumoMessageRowRules, AnAnswerThatDidNotFinishIsMarkedOnceItsStreamHasEnded) {
    struct Case {
        std::string name;
        LumoMessageRowInputs inputs;
        bool mark;
    };
    const Case cases[] = {
        {"cut off", {.content = "partial", .isUnfinished = true}, true},
        {"finished", {.content = "whole"}, false},
        // The live row is the buffer's, never a cut-off answer's.
        {"streaming", {.content = "partial", .isStreaming = true, .isUnfinished = true}, false},
        {"user", {.role = LumoMessageRole::user, .content = "q", .isUnfinished = true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presentMessageRow(c.inputs).showsUnfinishedMark, c.mark) << c.name;
    // The text is there without any content, and a row that names no language gets the English
    // one.
    EXPECT_EQ(presentMessageRow({.isUnfinished = true}).unfinishedMarkText,
              "This answer is incomplete: the stream ended with an error.");
    EXPECT_EQ(
        presentMessageRow({.language = VexaLanguage::tr, .isUnfinished = true}).unfinishedMarkText,
        "Bu yanıt eksik: akış bir hatayla sona erdi.");
}

TEST(LumoMessageRowRules, TextsInBothLanguagesAndCitationLabels) {
    const auto en = presentMessageRow({.language = VexaLanguage::en});
    const auto tr = presentMessageRow({.language = VexaLanguage::tr});
    EXPECT_EQ(en.regenerateTitle, "Regenerate");
    EXPECT_EQ(tr.regenerateTitle, "Yenile");
    EXPECT_EQ(en.regenerateToolTip, "Regenerate this response");
    EXPECT_EQ(tr.regenerateToolTip, "Bu yanıtı yeniden üret");
    EXPECT_EQ(en.deleteToolTip, "Delete message");
    EXPECT_EQ(tr.deleteToolTip, "Mesajı sil");
    EXPECT_EQ(en.citationsHeading, "Grounded Local Sources");
    EXPECT_EQ(tr.citationsHeading, "Yerel Bilgi Kaynakları");
    // The first argument says whether the code was just copied, and it outranks the usual title.
    EXPECT_EQ(codeCopyTitle(false, VexaLanguage::en), "Copy Code");
    EXPECT_EQ(codeCopyTitle(false, VexaLanguage::tr), "Kodu Kopyala");
    EXPECT_EQ(codeCopyTitle(true, VexaLanguage::tr), "Kopyalandı");
    // The index counts from zero and the label from one, so index 2 reads [3].
    EXPECT_EQ(citationNumberText(0), "[1]");
    EXPECT_EQ(citationNumberText(2), "[3]");
    // A blank line separates the path from the excerpt.
    EXPECT_EQ(citationToolTip("/docs/a.md", "line one"), "/docs/a.md\n\nline one");
}

}  // namespace
