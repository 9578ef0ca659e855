/*
 * Cuts a byte stream into lines with one buffer and a read offset: append adds at the back, and
 * the taking methods only move the offset forward. A carriage return that is the last byte so far
 * ends its line at once, and a flag remembers it. Each taking method therefore first drops the
 * line feed that belongs to it, if it has arrived.
 */
#include "VexaKit/Cloud/VexaStreamLines.hpp"

#include <algorithm>

namespace {

// Read bytes are dropped from the front only once they are many and at least half the buffer,
// so a long answer is not moved again for every piece.
constexpr std::size_t kCompactionThreshold = 64 * 1024;

}  // namespace

void VexaStreamLines::append(std::string_view bytes) {
    // With 70,000 bytes read of 200,000 nothing moves; at 100,000 the front is erased. An erase
    // thus moves no more bytes than it frees.
    if (readOffset_ >= kCompactionThreshold && readOffset_ * 2 >= buffer_.size()) {
        buffer_.erase(0, readOffset_);
        readOffset_ = 0;
    }
    buffer_.append(bytes);
}

void VexaStreamLines::skipPendingLineFeed() {
    if (!pendingCarriageReturn_ || readOffset_ >= buffer_.size()) return;
    if (buffer_[readOffset_] == '\n') ++readOffset_;
    pendingCarriageReturn_ = false;
}

std::optional<std::string> VexaStreamLines::nextLine() {
    skipPendingLineFeed();
    const auto end = buffer_.find_first_of("\r\n", readOffset_);
    if (end == std::string::npos) return std::nullopt;
    std::string line = buffer_.substr(readOffset_, end - readOffset_);
    readOffset_ = end + 1;
    if (buffer_[end] == '\r') {
        if (readOffset_ < buffer_.size()) {
            if (buffer_[readOffset_] == '\n') ++readOffset_;
        } else {
            pendingCarriageReturn_ = true;
        }
    }
    return line;
}

std::optional<std::string> VexaStreamLines::rest() {
    skipPendingLineFeed();
    if (unreadSize() == 0) return std::nullopt;
    std::string text = buffer_.substr(readOffset_);
    readOffset_ = buffer_.size();
    return text;
}

std::string VexaStreamLines::take(std::size_t limit) {
    skipPendingLineFeed();
    pendingCarriageReturn_ = false;
    const std::size_t count = std::min(limit, unreadSize());
    std::string bytes = buffer_.substr(readOffset_, count);
    readOffset_ += count;
    return bytes;
}
