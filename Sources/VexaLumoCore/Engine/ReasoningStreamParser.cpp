/*
 * Splits a model's streamed text into reasoning, found between think tags, and visible content,
 * even when a tag is cut across pieces. Each call to consume adds to a shared buffer, releases
 * what can no longer belong to a tag and holds back the rest. The side of the tag and whether
 * content has begun carry over between calls, so pieces must arrive in order, with flush after the
 * last one.
 */
#include "VexaLumoCore/Engine/ReasoningStreamParser.hpp"

#include <algorithm>

namespace {

constexpr std::string_view kOpeningTag = "<think>";
constexpr std::string_view kClosingTag = "</think>";

// The tags are ASCII, so a match is a run of whole characters and never splits one.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

std::size_t findIgnoringASCIICase(std::string_view text, std::string_view tag) {
    if (text.size() < tag.size()) return std::string_view::npos;
    for (std::size_t at = 0; at + tag.size() <= text.size(); ++at) {
        if (equalsIgnoringASCIICase(text.substr(at, tag.size()), tag)) return at;
    }
    return std::string_view::npos;
}

}  // namespace

// With "Hi <th" and then "ink>x", the first call releases "Hi " and holds "<th"; the second
// completes the tag and returns "x" as reasoning.
ReasoningStreamDelta ReasoningStreamParser::consume(std::string_view text) {
    ReasoningStreamDelta output;
    if (text.empty()) return output;
    pendingBuffer_ += text;
    while (!pendingBuffer_.empty()) {
        // Only the tag that would switch sides is searched for, so an opening tag inside reasoning
        // passes through as text.
        const std::string_view tag = insideThink_ ? kClosingTag : kOpeningTag;
        const std::size_t found = findIgnoringASCIICase(pendingBuffer_, tag);
        if (found != std::string_view::npos) {
            // Must run before the flip below, because appendSegment picks the side from
            // insideThink_.
            if (found > 0) appendSegment(std::string_view(pendingBuffer_).substr(0, found), output);
            pendingBuffer_.erase(0, found + tag.size());
            insideThink_ = !insideThink_;
            continue;
        }
        const std::size_t held = longestMatchingPrefixSuffixLength(pendingBuffer_, tag);
        const std::size_t released = pendingBuffer_.size() - held;
        if (released >= 1) {
            appendSegment(std::string_view(pendingBuffer_).substr(0, released), output);
            pendingBuffer_.erase(0, released);
        }
        break;
    }
    return output;
}

// Text still held, such as "<th", turned out to be no tag and goes to the current side. The side
// itself is not reset.
ReasoningStreamDelta ReasoningStreamParser::flush() {
    ReasoningStreamDelta output;
    if (pendingBuffer_.empty()) return output;
    const std::string taken = std::move(pendingBuffer_);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    pendingBuffer_.clear();
    appendSegment(taken, output);
    return output;
}

void ReasoningStreamParser::appendSegment(std::string_view segment, ReasoningStreamDelta& output) {
    if (insideThink_) {
        output.reasoningDelta += segment;
        return;
    }
    if (!hasEmittedVisibleContent_) {
        // A lone line feed or carriage return is dropped; a carriage return followed by a line
        // feed is one character that is neither, so it stays.
        while (!segment.empty()) {
            if (segment.front() == '\n') {
                segment.remove_prefix(1);
            } else if (segment.front() == '\r' && !segment.starts_with("\r\n")) {
                segment.remove_prefix(1);
            } else {
                break;
            }
        }
        if (segment.empty()) return;
        // Set only once something remains after the trimming, so a piece of bare line feeds leaves
        // the next piece to be trimmed too. Later line breaks are kept.
        hasEmittedVisibleContent_ = true;
    }
    output.contentDelta += segment;
}

std::size_t ReasoningStreamParser::longestMatchingPrefixSuffixLength(std::string_view text,
                                                                     std::string_view tag) {
    // One short of the tag, since a complete one was already searched for. Trying the longest
    // first matters: a shorter match would release the start of a possible tag. For "a<t" the
    // result is 2.
    const std::size_t longest = std::min(tag.size() - 1, text.size());
    for (std::size_t length = longest; length >= 1; --length) {
        if (equalsIgnoringASCIICase(text.substr(text.size() - length), tag.substr(0, length))) {
            return length;
        }
    }
    return 0;
}
