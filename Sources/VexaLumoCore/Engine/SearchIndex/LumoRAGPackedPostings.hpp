// The postings of an index held packed in memory: per term slot, varints of each chunk's
// distance from the one before and of its count. Kept by a large first index until its binary
// form is written, and by an index over shared records, which queries read term by term.
// Included only by the index's own sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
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
struct LumoRAGSearchIndex::PackedPostings {
    // What a posting adds to its list reads one entry.
    struct List {
        std::string bytes;
        std::uint32_t size = 0;
        std::uint32_t lastChunk = 0;
    };
    std::vector<List> lists;

    // Postings of a term come in chunk order.
    void add(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        const Posting posting{chunk, count};
        add(slot, std::span(&posting, 1), 0);
    }

    // A term's postings, in chunk order, with `base` added to their chunks.
    void add(std::uint32_t slot, std::span<const Posting> postings, std::uint32_t base) {
        if (slot >= lists.size()) lists.resize(slot + 1);
        List& list = lists[slot];
        // Encoded a piece at a time, so the list grows once per piece rather than per byte.
        std::array<char, 128> piece;
        std::size_t filled = 0;
        for (const Posting& posting : postings) {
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

    // Hints for add(slot, ...) soon: the list's entry, and the end of its bytes.
    void prefetchList(std::uint32_t slot) const {
        if (slot < lists.size()) __builtin_prefetch(&lists[slot], 1);
    }
    void prefetchListEnd(std::uint32_t slot) const {
        if (slot < lists.size()) {
            const std::string& bytes = lists[slot].bytes;
            __builtin_prefetch(bytes.data() + bytes.size(), 1);
        }
    }

    // The lists of chunks that can be read twice go into one block instead: a first pass
    // measures each list and a second writes it in place, so no list keeps the slack of growing
    // or a header of its own. Per slot, its list's end in the block. Most counts are 1, so a
    // posting there is the chunk's distance shifted up by a bit that says so, and only another
    // count follows it. The ends are 32-bit, as a list's length is in the binary form: a block
    // past 4 GiB would take records of tens of gigabytes held in memory.
    std::string block;
    std::vector<std::uint32_t> blockEnds;

    // The first pass: a term's postings come in chunk order, as with add().
    void measure(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        if (slot >= blockEnds.size()) {
            blockEnds.resize(slot + 1);
            lastChunks_.resize(slot + 1);
        }
        // Every posting measures at least a byte, so a list measured so far has one.
        if (blockEnds[slot] > 0 && chunk <= lastChunks_[slot]) {
            throw std::logic_error("postings are packed in chunk order");
        }
        const std::uint64_t end =
            blockEnds[slot] + blockPostingSize(chunk - lastChunks_[slot], count);
        if (end > UINT32_MAX) throw std::length_error("the postings outgrow their block");
        blockEnds[slot] = static_cast<std::uint32_t>(end);
        lastChunks_[slot] = chunk;
    }
    // Between the passes: each list's end becomes its start, where the second pass writes it.
    void startFilling() {
        std::uint64_t total = 0;
        for (std::uint32_t& end : blockEnds) {
            total += std::exchange(end, static_cast<std::uint32_t>(total));
            if (total > UINT32_MAX) throw std::length_error("the postings outgrow their block");
        }
        block.assign(total, '\0');
        std::ranges::fill(lastChunks_, 0);
    }
    // The second pass, given the same postings in the same order: each list's start moves on to
    // its end.
    void fill(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        std::size_t at = blockEnds[slot];
        const std::uint64_t distance = chunk - lastChunks_[slot];
        at = putVarint(block.data(), at, (distance << 1) | (count == 1 ? 1 : 0));
        if (count != 1) at = putVarint(block.data(), at, count);
        blockEnds[slot] = static_cast<std::uint32_t>(at);
        lastChunks_[slot] = chunk;
    }
    void finishFilling() { lastChunks_ = {}; }

    // The terms by slot, their bytes back to back and each one's end: the index keeps no map of
    // its own. With the block, also the table the builder looked them up in, where queries look
    // them up too; packed as they come, the builder's own table finds them.
    std::string terms;
    std::vector<std::uint32_t> termEnds;
    // Per entry, a slot and a check of its term: the size (at most 255) in the top byte and 24
    // bits of the hash; at most 70% full.
    struct TermEntry {
        std::uint32_t slot;
        std::uint32_t check;
    };
    std::vector<TermEntry> termTable;

    std::string_view term(std::uint32_t slot) const {
        const std::uint32_t from = slot == 0 ? 0 : termEnds[slot - 1];
        return std::string_view(terms).substr(from, termEnds[slot] - from);
    }
    // The slot of `term` (`hash` its lumo_text::termHash), the next one when it is new.
    std::uint32_t slotAdding(std::string_view term, std::size_t hash) {
        if (10 * (termEnds.size() + 1) > 7 * termTable.size()) growTable();
        TermEntry& entry = entryOf(*this, termTable, term, hash);
        if (entry.slot == kNoTermSlot)
            entry = {appendTerm(term), lumo_rag_terms::termCheck(term, hash)};
        return entry.slot;
    }
    // The next slot's term.
    std::uint32_t appendTerm(std::string_view term) {
        if (terms.size() + term.size() > UINT32_MAX) throw std::length_error("too many terms");
        terms.append(term);
        termEnds.push_back(static_cast<std::uint32_t>(terms.size()));
        return static_cast<std::uint32_t>(termEnds.size() - 1);
    }
    std::optional<std::uint32_t> slotOf(std::string_view wanted) const {
        if (termTable.empty()) return std::nullopt;
        const TermEntry& entry = entryOf(*this, termTable, wanted, lumo_text::termHash(wanted));
        if (entry.slot == kNoTermSlot) return std::nullopt;
        return entry.slot;
    }

    // Of lists packed as they came; a block's lists are only read through.
    std::uint32_t size(std::size_t slot) const {
        if (!blockEnds.empty()) throw std::logic_error("a block's lists keep no size");
        return slot < lists.size() ? lists[slot].size : 0;
    }
    std::size_t slotCount() const { return blockEnds.empty() ? lists.size() : blockEnds.size(); }

    // A slot's list in the block once it is filled, which queries read in place.
    std::string_view blockList(std::size_t slot) const {
        if (slot >= blockEnds.size()) return {};
        const std::size_t from = slot == 0 ? 0 : blockEnds[slot - 1];
        return std::string_view(block).substr(from, blockEnds[slot] - from);
    }
    // The posting at `at` in a block list whose last one was of `chunk`; both move on past it.
    static Posting takeBlockPosting(const unsigned char*& at, std::uint32_t& chunk) {
        const std::uint64_t entry = takeVarint<std::uint64_t>(at);
        chunk += static_cast<std::uint32_t>(entry >> 1);
        return {chunk, (entry & 1) != 0 ? 1 : takeVarint<std::uint32_t>(at)};
    }

    void unpack(std::size_t slot, std::vector<Posting>& into) const {
        into.clear();
        if (slot >= slotCount()) return;
        std::uint32_t chunk = 0;
        if (!blockEnds.empty()) {
            // Queries read out their terms' lists each time, so this is on their path. A posting
            // takes a byte at least, which bounds how many the list holds.
            const std::string_view list = blockList(slot);
            into.reserve(list.size());
            auto* at = reinterpret_cast<const unsigned char*>(list.data());
            while (at != reinterpret_cast<const unsigned char*>(list.data() + list.size())) {
                into.push_back(takeBlockPosting(at, chunk));
            }
            return;
        }
        into.resize(size(slot));
        const auto* at = reinterpret_cast<const unsigned char*>(lists[slot].bytes.data());
        for (Posting& posting : into) {
            chunk += takeVarint<std::uint32_t>(at);
            posting = {chunk, takeVarint<std::uint32_t>(at)};
        }
    }

private:
    static constexpr std::size_t kVarintBytesAtMost = 5;

    static std::size_t varintSize(std::uint64_t value) {
        std::size_t size = 1;
        for (; value >= 0x80; value >>= 7) ++size;
        return size;
    }
    static std::size_t blockPostingSize(std::uint64_t distance, std::uint32_t count) {
        return varintSize((distance << 1) | 1) + (count == 1 ? 0 : varintSize(count));
    }

    std::vector<std::uint32_t> lastChunks_;  // while the block is built
    static constexpr std::uint32_t kNoTermSlot = UINT32_MAX;

    // The entry of `term` in `table`, or the free one where it would go.
    template <class Table>
    static auto entryOf(const PackedPostings& postings, Table& table, std::string_view term,
                        std::size_t hash) -> decltype(table[0]) {
        const std::uint32_t check = lumo_rag_terms::termCheck(term, hash);
        const std::size_t mask = table.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            auto& entry = table[at];
            if (entry.slot == kNoTermSlot ||
                (entry.check == check && postings.term(entry.slot) == term)) {
                return entry;
            }
        }
    }
    void growTable() {
        std::size_t capacity = std::max<std::size_t>(termTable.size(), 1024);
        while (7 * capacity < 10 * (termEnds.size() + 1)) capacity *= 2;
        termTable.assign(capacity, TermEntry{kNoTermSlot, 0});
        const std::size_t mask = capacity - 1;
        for (std::uint32_t slot = 0; slot < termEnds.size(); ++slot) {
            const std::string_view text = term(slot);
            const std::size_t hash = lumo_text::termHash(text);
            std::size_t at = hash & mask;
            while (termTable[at].slot != kNoTermSlot) at = (at + 1) & mask;
            termTable[at] = {slot, lumo_rag_terms::termCheck(text, hash)};
        }
    }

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
