// Reads the pieces of the search index's binary form in turn, checking each against what is left
// and each text reference against the chunks file's size; a row of the chunk table is read by
// LumoRAGChunkTable. Included only by the index's own sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

class LumoRAGSearchIndex::BinaryReader {
public:
    BinaryReader(std::string_view binary, std::size_t textSize)
        : rest_(binary), textSize_(textSize) {}

    template <class T>
    T get() {
        if (rest_.size() < sizeof(T)) lumo_rag_decode::fail("cut short");
        T value;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::string_view text() {
        const auto length = get<std::uint32_t>();
        if (rest_.size() < length) lumo_rag_decode::fail("cut short");
        const std::string_view value = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return value;
    }
    TextRef ref() {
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
        if (rest_.size() < bytes) lumo_rag_decode::fail("cut short");
        if (bytes > 0) std::memcpy(into, rest_.data(), bytes);
        rest_.remove_prefix(bytes);
    }
    void skip(std::size_t bytes) { take(bytes); }
    std::string_view take(std::size_t bytes) {
        if (rest_.size() < bytes) lumo_rag_decode::fail("cut short");
        const std::string_view taken = rest_.substr(0, bytes);
        rest_.remove_prefix(bytes);
        return taken;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    TextRef checkedRef(std::uint64_t offset, std::uint32_t length, std::uint8_t escaped) const {
        if (offset > textSize_ || length > textSize_ - offset || escaped > 1)
            lumo_rag_decode::fail("bad text");
        return {static_cast<std::size_t>(offset), length, escaped == 1};
    }

    std::string_view rest_;
    const std::size_t textSize_;
};
