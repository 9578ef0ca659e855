// Reads the pieces of the search index's binary form in turn, checking each against what is left
// and each text reference against the chunks file's size, and, given the block sums of the bytes,
// each block before it reads from it; a row of the chunk table is read by LumoRAGChunkTable.
// Included only by the index's own sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

class LumoRAGBinaryReader {
public:
    // `binary` lies within the bytes `sums` are of, when they are given.
    LumoRAGBinaryReader(std::string_view binary, std::size_t textSize,
                        const LumoRAGBlockSums* sums = nullptr)
        : rest_(binary), textSize_(textSize), sums_(sums && sums->checks() ? sums : nullptr) {}

    template <class T>
    T get() {
        T value;
        std::memcpy(&value, taken(sizeof value), sizeof value);
        return value;
    }
    std::string_view text() {
        const auto length = get<std::uint32_t>();
        return {taken(length), length};
    }
    LumoRAGTextRef ref() {
        const auto offset = get<std::uint64_t>();
        const auto length = get<std::uint32_t>();
        return checkedRef(offset, length, get<std::uint8_t>());
    }
    // A count of entries of at least `entryBytes` each, which the rest must be able to hold.
    std::size_t count(std::uint64_t value, std::size_t entryBytes) const {
        if (value > rest_.size() / entryBytes) lumo_rag_decode::fail("count too large");
        return static_cast<std::size_t>(value);
    }
    void copy(void* into, std::size_t bytes) {
        const char* from = taken(bytes);
        if (bytes > 0) std::memcpy(into, from, bytes);
    }
    void skip(std::size_t bytes) { take(bytes); }
    std::string_view take(std::size_t bytes) { return {taken(bytes), bytes}; }
    // Bytes passed over unread, whose blocks are checked only by the reader that reads them.
    std::string_view takeUnchecked(std::size_t bytes) {
        if (rest_.size() < bytes) lumo_rag_decode::fail("cut short");
        const std::string_view passed = rest_.substr(0, bytes);
        rest_.remove_prefix(bytes);
        return passed;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    // The next `bytes`, checked and consumed.
    [[gnu::always_inline]] const char* taken(std::size_t bytes) {
        if (rest_.size() < bytes) lumo_rag_decode::fail("cut short");
        const char* at = rest_.data();
        // Blocks are checked once as the reader moves on.
        const auto end = reinterpret_cast<std::uintptr_t>(at) + bytes;
        if (sums_ && end > checkedTo_) [[unlikely]]
            checkTo(reinterpret_cast<std::uintptr_t>(at), end);
        rest_.remove_prefix(bytes);
        return at;
    }
    // The blocks of [at, end) checked, and so the rest of the last one, which the next reads
    // mostly lie in, as far as this reader reads.
    [[gnu::noinline]] void checkTo(std::uintptr_t at, std::uintptr_t end) {
        const std::uintptr_t from = std::max(at, checkedTo_);
        const auto limit = reinterpret_cast<std::uintptr_t>(rest_.data() + rest_.size());
        const std::uintptr_t to =
            std::min(end + sums_->restOfBlock(reinterpret_cast<const char*>(end)), limit);
        sums_->require(std::string_view(reinterpret_cast<const char*>(from), to - from));
        checkedTo_ = to;
    }
    LumoRAGTextRef checkedRef(std::uint64_t offset, std::uint32_t length,
                              std::uint8_t escaped) const {
        if (offset > textSize_ || length > textSize_ - offset || escaped > 1)
            lumo_rag_decode::fail("bad text");
        return {static_cast<std::size_t>(offset), length, escaped == 1};
    }

    std::string_view rest_;
    const std::size_t textSize_;
    const LumoRAGBlockSums* sums_;
    std::uintptr_t checkedTo_ = 0;
};
