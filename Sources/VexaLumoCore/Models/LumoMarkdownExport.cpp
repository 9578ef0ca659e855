/*
 * Builds the Markdown of a conversation as a list of lines and joins them with line feeds at the
 * end. The title block comes first, then the messages in stored order. Empty entries become the
 * blank lines that separate Markdown blocks, and a section pushes its own closing one, so an
 * optional section can be skipped without disturbing its neighbours.
 */
#include "VexaLumoCore/Models/LumoMarkdownExport.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Without a default case the compiler can warn when a role is added; the last return covers a
// value outside the enum.
std::string_view roleHeading(LumoMessageRole role) {
    switch (role) {
        case LumoMessageRole::system:
            return "## System";
        case LumoMessageRole::user:
            return "## User";
        case LumoMessageRole::assistant:
            return "## VexaLumo";
        case LumoMessageRole::tool:
            return "## Tool";
    }
    return "## Tool";
}

// Score as a whole percentage, halves away from zero; scores that are not finite count as 0.
long long relevancePercent(double score) {
    const double percent = score * 100;
    // Checked after the multiplication, since a huge finite score such as 1e308 becomes infinite
    // only there.
    if (!std::isfinite(percent)) return 0;
    constexpr double kLimit = 9.0e18;
    // The clamp keeps the value inside the range of long long, about ±9.22e18, beyond which the
    // result of llround is unspecified. A score of 0.875 becomes 87.5 and then 88.
    return std::llround(std::clamp(percent, -kLimit, kLimit));
}

}  // namespace

namespace lumo_markdown_export {

std::string conversationMarkdown(const LumoConversation& conversation) {
    std::vector<std::string> lines;
    lines.push_back("# " + conversation.title);
    lines.emplace_back();
    lines.push_back("- **Provider:** " + std::string(displayName(conversation.provider)));
    lines.push_back("- **Model:** `" + conversation.modelName + "`");
    lines.push_back("- **Updated:** " + vexa_json::formatISO8601(conversation.updatedAt));
    lines.emplace_back();
    // The trimmed text is both tested and written, so a prompt of nothing but blanks adds no line.
    if (const auto prompt = vexa_unicode::trimmed(conversation.systemPrompt); !prompt.empty()) {
        lines.push_back("> **System Prompt:** " + std::string(prompt));
        lines.emplace_back();
    }
    // The empty entry before this line matters: directly under a line of text, Markdown reads
    // "---" as a heading underline, not as a rule.
    lines.emplace_back("---");
    lines.emplace_back();
    for (const auto& message : conversation.messages) {
        lines.emplace_back(roleHeading(message.role));
        lines.emplace_back();
        if (const auto reasoning = vexa_unicode::trimmed(message.reasoningContent);
            !reasoning.empty()) {
            lines.emplace_back("<details>");
            lines.emplace_back("<summary>Reasoning Trace</summary>");
            // In CommonMark a blank line ends the HTML block, so the reasoning below is rendered
            // as Markdown inside the details element.
            lines.emplace_back();
            lines.emplace_back(reasoning);
            lines.emplace_back();
            lines.emplace_back("</details>");
            lines.emplace_back();
        }
        // Unlike the reasoning, the content is neither trimmed nor skipped when empty.
        lines.push_back(message.content);
        lines.emplace_back();
        if (!message.citations.empty()) {
            lines.emplace_back("**Sources:**");
            // Numbers start again at [1] for each message.
            for (std::size_t i = 0; i < message.citations.size(); ++i) {
                const auto& citation = message.citations[i];
                lines.push_back(fmt::format("- [{}] `{}` ({}) — {} _(relevance {}%)_", i + 1,
                                            citation.documentTitle, citation.lineOrPage,
                                            citation.filePath, relevancePercent(citation.score)));
            }
            lines.emplace_back();
        }
        if (const auto& metrics = message.metrics) {
            lines.push_back(fmt::format(
                "_Metrics: `{}` · TTFT {:.0f} ms · {:.1f} tok/s · {} tokens_", metrics->modelName,
                metrics->ttftMs, metrics->tokensPerSecond, metrics->completionTokens));
            lines.emplace_back();
        }
    }
    std::string markdown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line feed goes between entries, not after the last. As the last entry is an empty
        // one, the text still ends with a single line feed.
        if (i > 0) markdown.push_back('\n');
        markdown += lines[i];
    }
    return markdown;
}

}  // namespace lumo_markdown_export
