/*
 * Goes through the text once, line by line: a fence line ends the segment being collected and
 * switches between prose and code, and other lines are gathered. The lines stay views into the
 * caller's text until flush() joins them into strings that the segments own.
 */
#include "VexaLumoApp/Views/Message/LumoMessageSegments.hpp"

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::string_view kFence = "```";

class SegmentBuilder {
public:
    void addLine(std::string_view line) { lines_.push_back(line); }

    void flush() {
        std::string joined;
        // The break goes between lines, not after the last: "a" and "b" give "a\nb".
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += lines_[i];
        }
        lines_.clear();
        if (inCode_) {
            // An empty block still shows its card.
            segments_.push_back({LumoMessageSegment::Kind::code, language_, std::move(joined)});
        } else if (!vexa_unicode::trimmed(joined).empty()) {
            segments_.push_back({LumoMessageSegment::Kind::prose, {}, std::move(joined)});
        }
    }

    void toggleFence(std::string_view infoString) {
        // Flushed before the switch, because flush() files the collected lines under the kind and
        // language of the block that ends here.
        flush();
        inCode_ = !inCode_;
        // Trimmed of line breaks too: a CRLF text leaves "\r" after a bare fence.
        language_ = inCode_ ? std::string(vexa_unicode::trimmed(infoString)) : std::string();
    }

    std::vector<LumoMessageSegment> take() { return std::move(segments_); }

private:
    std::vector<std::string_view> lines_;
    bool inCode_ = false;
    std::string language_;
    std::vector<LumoMessageSegment> segments_;
};

}  // namespace

std::vector<LumoMessageSegment> parseSegments(std::string_view text) {
    SegmentBuilder builder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::string_view stripped = vexa_unicode::trimmedLineWhitespace(line);
        if (stripped.starts_with(kFence)) {
            builder.toggleFence(stripped.substr(kFence.size()));
        } else {
            builder.addLine(line);
        }
        // A text that ends in a line break yields one more, empty line, so the prose "a\n" is
        // joined back as "a\n".
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    builder.flush();
    return builder.take();
}

std::string codeLanguageLabel(std::string_view language) {
    return language.empty() ? std::string("code") : std::string(language);
}
