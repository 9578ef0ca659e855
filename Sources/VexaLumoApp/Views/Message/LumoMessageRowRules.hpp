// What a chat message row shows for its inputs and its own small state: which buttons and
// blocks appear, every text in the row's language, and the metric pills. The row's QML adapter
// publishes the result; the QML only lays it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

struct LumoMessageRowInputs {
    LumoMessageRole role = LumoMessageRole::assistant;
    std::string_view content;
    std::string_view reasoningContent;
    // The final metrics; none when null.
    const LumoInferenceMetrics* metrics = nullptr;
    bool isStreaming = false;
    double liveTTFTMs = 0;
    double liveTokensPerSecond = 0;
    VexaLanguage language = VexaLanguage::en;
    bool canRegenerate = false;
    // The answer's stream ended in an error after some text: what shows is all there is.
    bool isUnfinished = false;
    // The row's own state.
    bool copiedFullMessage = false;
    bool copiedUserMessage = false;
    bool isReasoningExpanded = false;
};

struct LumoMessageRowPresentation {
    // The user bubble on the right; every other role takes the assistant card.
    bool isUser = false;
    // No action button shows while the answer streams.
    bool showsActions = true;

    // The copy button of the layout shown: "Copy" for the user bubble, "Copy MD" for the card.
    bool showsCopy = true;
    bool isCopied = false;
    std::string copySymbol;
    std::string copyTitle;

    bool showsRegenerate = false;
    std::string regenerateTitle;
    std::string regenerateToolTip;
    std::string deleteToolTip;

    bool showsReasoningCard = false;
    std::string reasoningTitle;
    std::string reasoningChevron;
    std::string reasoningLengthText;

    // While streaming before the first content, a waiting line stands in for the segments.
    bool showsSegments = true;
    bool showsWaitingLine = false;
    std::string waitingText;

    // The header's pills: the final strip (model name first) or the live one.
    bool metricsAreFinal = false;
    std::vector<std::string> metricPills;

    std::string citationsHeading;

    // Under the text of an answer that did not finish: a warning mark and its text.
    bool showsUnfinishedMark = false;
    std::string unfinishedMarkText;

    bool operator==(const LumoMessageRowPresentation&) const = default;
};

LumoMessageRowPresentation presentMessageRow(const LumoMessageRowInputs& inputs);

// Number texts in C notation whatever the locale; a non-finite figure reads as 0.
std::string ttftPillText(double milliseconds);
std::string speedPillText(double tokensPerSecond);
std::string tokenCountPillText(std::int64_t completionTokens);
// The reasoning's length in user-perceived characters (grapheme clusters), untrimmed.
std::string reasoningLengthText(std::string_view reasoning);

// "[1]" for the first citation.
std::string citationNumberText(std::size_t index);
// The path, an empty line and the excerpt.
std::string citationToolTip(std::string_view filePath, std::string_view excerpt);

// A code card's copy button: "Copy Code", or "Copied" for the moment after a press.
std::string codeCopyTitle(bool copied, VexaLanguage language);
