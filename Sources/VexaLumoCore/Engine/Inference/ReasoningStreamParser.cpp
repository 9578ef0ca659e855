#include "VexaLumoCore/Engine/Inference/ReasoningStreamParser.hpp"

#include <algorithm>

#include "VexaKit/Utilities/VexaASCII.hpp"

namespace {

constexpr std::string_view kOpeningTag = "<think>";
constexpr std::string_view kClosingTag = "</think>";

// Both tags begin with "<", so only those places are compared. The tags are ASCII, so a match is
// a run of whole characters and never splits one.
std::size_t findIgnoringASCIICase(std::string_view text, std::string_view tag) {
    for (std::size_t at = text.find(tag.front()); at != std::string_view::npos;
         at = text.find(tag.front(), at + 1)) {
        if (text.size() - at < tag.size()) break;
        if (vexa_ascii::equalsIgnoringCase(text.substr(at, tag.size()), tag)) return at;
    }
    return std::string_view::npos;
}

}  // namespace

ReasoningStreamDelta ReasoningStreamParser::consume(std::string_view text) {
    ReasoningStreamDelta output;
    if (text.empty()) return output;
    pendingBuffer_ += text;
    // Released text and tags are passed over with an offset and cut off once at the end, so a
    // piece packed with tags costs no more than its length.
    const std::string_view pending = pendingBuffer_;
    std::size_t offset = 0;
    while (offset < pending.size()) {
        const std::string_view rest = pending.substr(offset);
        const std::string_view tag = insideThink_ ? kClosingTag : kOpeningTag;
        const std::size_t found = findIgnoringASCIICase(rest, tag);
        if (found == std::string_view::npos) {
            const std::size_t held = longestMatchingPrefixSuffixLength(rest, tag);
            appendSegment(rest.substr(0, rest.size() - held), output);
            offset = pending.size() - held;
            break;
        }
        appendSegment(rest.substr(0, found), output);
        // A carriage return right before an opening tag has no line feed after it.
        if (!insideThink_) carriageReturnAwaitsNext_ = false;
        offset += found + tag.size();
        insideThink_ = !insideThink_;
    }
    pendingBuffer_.erase(0, offset);
    return output;
}

ReasoningStreamDelta ReasoningStreamParser::flush() {
    ReasoningStreamDelta output;
    const std::string taken = std::move(pendingBuffer_);
    pendingBuffer_.clear();
    appendSegment(taken, output);
    // The answer is over: line breaks still waiting for visible text are dropped with it.
    carriageReturnAwaitsNext_ = false;
    heldLineBreaks_.clear();
    return output;
}

void ReasoningStreamParser::appendSegment(std::string_view segment, ReasoningStreamDelta& output) {
    if (segment.empty()) return;
    if (insideThink_) {
        output.reasoningDelta += segment;
    } else if (!hasEmittedVisibleContent_) {
        appendLeadingContent(segment, output);
    } else {
        output.contentDelta += segment;
    }
}

void ReasoningStreamParser::appendLeadingContent(std::string_view segment,
                                                 ReasoningStreamDelta& output) {
    // Decided character by character, with what is undecided kept between pieces, so that a
    // carriage return and its line feed count the same whether or not a piece ends between them.
    const std::size_t visible = segment.find_first_not_of("\r\n");
    for (const char c : segment.substr(0, visible)) {
        if (!heldLineBreaks_.empty()) {
            heldLineBreaks_ += c;
        } else if (c == '\r') {
            // One already waiting is followed by this one: it stood alone and is dropped.
            carriageReturnAwaitsNext_ = true;
        } else if (carriageReturnAwaitsNext_) {
            heldLineBreaks_ = "\r\n";
            carriageReturnAwaitsNext_ = false;
        }
    }
    if (visible == std::string_view::npos) return;
    carriageReturnAwaitsNext_ = false;
    output.contentDelta += heldLineBreaks_;
    output.contentDelta += segment.substr(visible);
    std::string().swap(heldLineBreaks_);
    hasEmittedVisibleContent_ = true;
}

std::size_t ReasoningStreamParser::longestMatchingPrefixSuffixLength(std::string_view text,
                                                                     std::string_view tag) {
    const std::size_t longest = std::min(tag.size() - 1, text.size());
    for (std::size_t length = longest; length >= 1; --length) {
        if (vexa_ascii::equalsIgnoringCase(text.substr(text.size() - length),
                                           tag.substr(0, length))) {
            return length;
        }
    }
    return 0;
}
