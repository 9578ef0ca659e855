// Reads the pieces of the search index's binary form in turn, checking each against what is left
// and each text reference against the chunks file's size. Included only by the index's own
// sources.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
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
    // A record of the chunk table, whose bounds are checked once for all its fields.
    Chunk chunk() {
        const std::string_view row = take(kTableChunkBytes);
        Chunk chunk;
        std::size_t at = 0;
        for (TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                             &chunk.content, &chunk.record}) {
            *ref = checkedRef(lumo_rag_format::valueAt<std::uint64_t>(row, at),
                              lumo_rag_format::valueAt<std::uint32_t>(row, at + 8),
                              lumo_rag_format::valueAt<std::uint8_t>(row, at + 12));
            at += kTableTextBytes;
        }
        chunk.tokenCount = lumo_rag_format::valueAt<std::int64_t>(row, kTableTokenCountAt);
        chunk.normSquares = lumo_rag_format::valueAt<double>(row, kTableNormAt);
        chunk.termCount = lumo_rag_format::valueAt<std::uint32_t>(row, kTableTermCountAt);
        chunk.collection = lumo_rag_format::valueAt<std::uint32_t>(row, kTableCollectionAt);
        chunk.document = lumo_rag_format::valueAt<std::uint32_t>(row, kTableDocumentAt);
        chunk.fileNameSlot = lumo_rag_format::valueAt<std::uint32_t>(row, kTableFileNameAt);
        return chunk;
    }
    // What a row must hold beyond its texts, checked once the names it refers to are read: a
    // finite norm of at least 0, and slots among the collections, documents and file names.
    static void checkRow(const Chunk& chunk, std::size_t collections, std::size_t documents,
                         std::size_t fileNames) {
        if (!std::isfinite(chunk.normSquares) || chunk.normSquares < 0) {
            lumo_rag_decode::fail("bad norm");
        }
        if (chunk.collection >= collections || chunk.document >= documents ||
            chunk.fileNameSlot >= fileNames) {
            lumo_rag_decode::fail("bad slot");
        }
    }
    // A document key is "collection id\ndocument id".
    static void checkDocumentKey(std::string_view key) {
        if (key.find('\n') == std::string_view::npos) lumo_rag_decode::fail("bad document key");
    }
    // The totals section read on, against the totals its chunk table gives.
    void checkTotals(std::span<const Candidates> want) {
        for (const Candidates& each : want) {
            if (get<std::uint64_t>() != each.count || get<std::uint64_t>() != each.lengthSum) {
                lumo_rag_decode::fail("bad collection totals");
            }
        }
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
