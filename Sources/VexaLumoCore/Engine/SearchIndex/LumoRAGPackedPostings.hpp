// The postings of an index held packed in memory: per term slot, varints of each chunk's
// distance from the one before and of its count. Kept by a large first index until its binary
// form is written. Included only by the index's own sources.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace lumo_rag_terms {

// What a term table's entry keeps to rule out most other terms without reading theirs: the
// size (at most 255) in the top byte, and 24 bits of `hash`, the term's lumo_text::termHash.
inline std::uint32_t termCheck(std::string_view term, std::size_t hash) {
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(term.size(), 255));
    return (size << 24) | static_cast<std::uint32_t>((hash >> 40) & 0xFFFFFF);
}

}  // namespace lumo_rag_terms

// Per term slot, its postings as varints of the chunk's distance from the one before and of the
// count (at most kLargeCount), with how many there are: well under half their plain size.
struct LumoRAGPackedPostings {
    // What a posting adds to its list reads one entry.
    struct List {
        std::string bytes;
        std::uint32_t size = 0;
        std::uint32_t lastChunk = 0;
    };
    std::vector<List> lists;

    // Postings of a term come in chunk order.
    void add(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        const LumoRAGPosting posting{chunk, count};
        add(slot, std::span(&posting, 1), 0);
    }

    // A term's postings, in chunk order, with `base` added to their chunks.
    void add(std::uint32_t slot, std::span<const LumoRAGPosting> postings, std::uint32_t base) {
        if (slot >= lists.size()) lists.resize(slot + 1);
        List& list = lists[slot];
        // Encoded a piece at a time, so the list grows once per piece rather than per byte.
        std::array<char, 128> piece;
        std::size_t filled = 0;
        for (const LumoRAGPosting& posting : postings) {
            const std::uint32_t chunk = base + posting.chunk;
            if (list.size > 0 && chunk <= list.lastChunk) {
                throw std::logic_error("postings are packed in chunk order");
            }
            filled = putVarint(piece.data(), filled, chunk - list.lastChunk);
            filled = putVarint(piece.data(), filled, posting.count);
            list.lastChunk = chunk;
            ++list.size;
            if (filled > piece.size() - 2 * kVarintBytesAtMost) {
                list.bytes.append(piece.data(), filled);
                filled = 0;
            }
        }
        list.bytes.append(piece.data(), filled);
    }

    // The terms by slot, their bytes back to back, and each one's end: the index keeps no map of
    // its own, and the builder's own table finds them.
    std::string terms;
    std::vector<std::uint32_t> termEnds;

    std::string_view term(std::uint32_t slot) const {
        const std::uint32_t from = slot == 0 ? 0 : termEnds[slot - 1];
        return std::string_view(terms).substr(from, termEnds[slot] - from);
    }
    // The next slot's term.
    std::uint32_t appendTerm(std::string_view term) {
        if (terms.size() + term.size() > UINT32_MAX) throw std::length_error("too many terms");
        terms.append(term);
        termEnds.push_back(static_cast<std::uint32_t>(terms.size()));
        return static_cast<std::uint32_t>(termEnds.size() - 1);
    }
    std::uint32_t size(std::size_t slot) const {
        return slot < lists.size() ? lists[slot].size : 0;
    }
    std::size_t slotCount() const { return lists.size(); }

    void unpack(std::size_t slot, std::vector<LumoRAGPosting>& into) const {
        into.clear();
        if (slot >= slotCount()) return;
        std::uint32_t chunk = 0;
        into.resize(size(slot));
        const auto* at = reinterpret_cast<const unsigned char*>(lists[slot].bytes.data());
        for (LumoRAGPosting& posting : into) {
            chunk += takeVarint<std::uint32_t>(at);
            posting = {chunk, takeVarint<std::uint32_t>(at)};
        }
    }

private:
    static constexpr std::size_t kVarintBytesAtMost = 5;

    static std::size_t putVarint(char* out, std::size_t at, std::uint64_t value) {
        while (value >= 0x80) {
            out[at++] = static_cast<char>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        out[at++] = static_cast<char>(value);
        return at;
    }
    template <class Value>
    static Value takeVarint(const unsigned char*& at) {
        Value value = *at++;
        if (value < 0x80) return value;
        value &= 0x7F;
        for (int shift = 7;; shift += 7) {
            const unsigned char byte = *at++;
            value |= static_cast<Value>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
    }
};
