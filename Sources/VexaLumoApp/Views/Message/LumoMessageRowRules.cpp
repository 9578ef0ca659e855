/*
 * Derives everything a message row displays from one snapshot of its inputs, keeping no state, so
 * equal inputs give equal presentations that a caller can compare. The presentation is filled top
 * to bottom, and later fields reuse earlier ones: the role and the streaming flag settle first,
 * then gate the buttons, reasoning card, waiting line and pills. The small text functions below
 * format single figures and are shared by the pills and by callers outside this path. The result
 * owns its strings, so the borrowed views in the inputs need to live only for the call.
 */
#include "VexaLumoApp/Views/Message/LumoMessageRowRules.hpp"

#include <fmt/format.h>

#include <cmath>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Keeps "nan" and "inf" out of the pills, since fmt would print them as words.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

std::string copiedTitle(VexaLanguage language) {
    return vexaText("Copied", "Kopyalandı", language);
}

std::string waitingText(std::string_view reasoning, VexaLanguage language) {
    // Untrimmed on purpose: blanks of reasoning already mean the model is reasoning.
    return reasoning.empty() ? vexaText("Generating response…", "Yanıt üretiliyor…", language)
                             : vexaText("Reasoning in progress…", "Akıl yürütülüyor…", language);
}

// Final metrics win even while the row still streams. Without them, a row that has stopped
// streaming gets no pills, so leftover live figures don't show as results.
std::vector<std::string> metricPills(const LumoMessageRowInputs& inputs) {
    if (inputs.metrics) {
        const LumoInferenceMetrics& metrics = *inputs.metrics;
        return {metrics.modelName, ttftPillText(metrics.ttftMs),
                speedPillText(metrics.tokensPerSecond),
                tokenCountPillText(metrics.completionTokens)};
    }
    std::vector<std::string> pills;
    if (!inputs.isStreaming) return pills;
    if (inputs.liveTTFTMs > 0) pills.push_back(ttftPillText(inputs.liveTTFTMs));
    // The bound is strict, and each live pill is judged alone: with a first-token time of 300 and
    // a rate of 0, only "TTFT 300ms" appears.
    if (inputs.liveTokensPerSecond > 0.1)
        pills.push_back(speedPillText(inputs.liveTokensPerSecond));
    return pills;
}

}  // namespace

LumoMessageRowPresentation presentMessageRow(const LumoMessageRowInputs& inputs) {
    const VexaLanguage language = inputs.language;
    LumoMessageRowPresentation p;
    p.isUser = inputs.role == LumoMessageRole::user;
    p.showsActions = !inputs.isStreaming;

    p.isCopied = p.isUser ? inputs.copiedUserMessage : inputs.copiedFullMessage;
    // A user message keeps its copy button even when empty; an answer needs some text first.
    p.showsCopy = p.showsActions && (p.isUser || !inputs.content.empty());
    p.copySymbol = p.isCopied ? "checkmark" : "doc.on.doc";
    p.copyTitle = p.isCopied ? copiedTitle(language)
                  : p.isUser ? vexaText("Copy", "Kopyala", language)
                             : vexaText("Copy MD", "Kopyala", language);

    p.showsRegenerate = p.showsActions && !p.isUser && inputs.canRegenerate;
    p.regenerateTitle = vexaText("Regenerate", "Yenile", language);
    p.regenerateToolTip = vexaText("Regenerate this response", "Bu yanıtı yeniden üret", language);
    p.deleteToolTip = vexaText("Delete message", "Mesajı sil", language);

    // Reasoning made only of blanks opens no card, though it already changes the waiting text.
    p.showsReasoningCard = !p.isUser && !vexa_unicode::trimmed(inputs.reasoningContent).empty();
    p.reasoningTitle =
        inputs.isStreaming
            ? vexaText("Thinking Trace (Live)", "Düşünme İzi (Canlı)", language)
            : vexaText("Reasoning Trace (<think>)", "Akıl Yürütme İzi (<think>)", language);
    p.reasoningChevron = inputs.isReasoningExpanded ? "chevron.down" : "chevron.right";
    // Counting graphemes walks the whole reasoning, so it is skipped when no card would show the
    // length.
    if (p.showsReasoningCard) p.reasoningLengthText = reasoningLengthText(inputs.reasoningContent);

    // Only an empty message that is still streaming hides the segments. An empty answer that has
    // ended shows an empty segment list rather than waiting forever.
    p.showsSegments = !inputs.content.empty() || !inputs.isStreaming;
    p.showsWaitingLine = !p.isUser && !p.showsSegments;
    p.waitingText = waitingText(inputs.reasoningContent, language);

    if (!p.isUser) {
        p.metricsAreFinal = inputs.metrics != nullptr;
        p.metricPills = metricPills(inputs);
    }
    p.citationsHeading = vexaText("Grounded Local Sources", "Yerel Bilgi Kaynakları", language);
    p.showsUnfinishedMark = !p.isUser && !inputs.isStreaming && inputs.isUnfinished;
    p.unfinishedMarkText = vexaText("This answer is incomplete: the stream ended with an error.",
                                    "Bu yanıt eksik: akış bir hatayla sona erdi.", language);
    return p;
}

// Rounds to whole milliseconds: 412.6 gives "TTFT 413ms".
std::string ttftPillText(double milliseconds) {
    return fmt::format("TTFT {:.0f}ms", finiteOrZero(milliseconds));
}

// Keeps one decimal: 41.27 gives "41.3 tok/s".
std::string speedPillText(double tokensPerSecond) {
    return fmt::format("{:.1f} tok/s", finiteOrZero(tokensPerSecond));
}

std::string tokenCountPillText(std::int64_t completionTokens) {
    return fmt::format("{} tok", completionTokens);
}

std::string reasoningLengthText(std::string_view reasoning) {
    return fmt::format("{} chars", vexa_unicode::graphemeCount(reasoning));
}

std::string citationNumberText(std::size_t index) { return fmt::format("[{}]", index + 1); }

std::string citationToolTip(std::string_view filePath, std::string_view excerpt) {
    return fmt::format("{}\n\n{}", filePath, excerpt);
}

std::string codeCopyTitle(bool copied, VexaLanguage language) {
    return copied ? copiedTitle(language) : vexaText("Copy Code", "Kodu Kopyala", language);
}
