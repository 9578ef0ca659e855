// The unread part of a body that arrives in pieces, taken as lines or as bytes. A line ends at a
// line feed, a carriage return or the two together, wherever the pieces were cut; the HTTP
// stream reads answers through it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class VexaStreamLines {
public:
    void append(std::string_view bytes);

    // The next complete line without its ending; absent until one is complete.
    std::optional<std::string> nextLine();
    // Once the body has ended: the text after the last line ending, absent when there is none.
    std::optional<std::string> rest();
    // Up to `limit` unread bytes; the line feed of a carriage return that ended the last line
    // taken is not among them.
    std::string take(std::size_t limit);

    std::string_view unread() const { return std::string_view(buffer_).substr(readOffset_); }
    std::size_t unreadSize() const { return buffer_.size() - readOffset_; }

private:
    // Drops the line feed that completes a line already ended by a carriage return.
    void skipPendingLineFeed();

    std::string buffer_;
    std::size_t readOffset_ = 0;
    // A carriage return ended the last line and was the last byte so far: a line feed next
    // belongs to it.
    bool pendingCarriageReturn_ = false;
};
