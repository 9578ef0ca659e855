// Splits a streamed answer into visible content and reasoning at "<think>" and "</think>" tags
// (any letter case). Fed piece by piece; holds back a partial tag until the next piece decides
// it, and drops the line breaks a model writes before its first visible words. Releases the same
// text however the stream is cut into pieces. One per answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What one call releases.
struct ReasoningStreamDelta {
    std::string contentDelta;
    std::string reasoningDelta;

    bool isEmpty() const { return contentDelta.empty() && reasoningDelta.empty(); }
    bool operator==(const ReasoningStreamDelta&) const = default;
};

class ReasoningStreamParser {
public:
    ReasoningStreamParser() = default;

    // Takes the next piece of answer text; returns what can be released now.
    ReasoningStreamDelta consume(std::string_view text);
    // Releases everything still held, in the current state: an unclosed think block's tail is
    // reasoning.
    ReasoningStreamDelta flush();

    bool isInsideThinkBlock() const { return insideThink_; }

private:
    void appendSegment(std::string_view segment, ReasoningStreamDelta& output);
    // Content before anything visible: line feeds and lone carriage returns at the front are
    // dropped; a carriage return with a line feed is kept, but only once visible text follows.
    void appendLeadingContent(std::string_view segment, ReasoningStreamDelta& output);
    // The length of the longest end of `text` that is a proper beginning of `tag`.
    static std::size_t longestMatchingPrefixSuffixLength(std::string_view text,
                                                         std::string_view tag);

    bool insideThink_ = false;
    std::string pendingBuffer_;
    bool hasEmittedVisibleContent_ = false;
    // Before visible content: a carriage return whose next character has not arrived yet, and the
    // line breaks from the first kept carriage return and line feed on, waiting for visible text.
    bool carriageReturnAwaitsNext_ = false;
    std::string heldLineBreaks_;
};
