/*
 * Builds, copies, searches and edits term counts packed into one block. Construction from entries
 * ends in fromSorted(), which picks the widths and lays out the block. Lookups are binary searches
 * over the sorted terms. A count that fits the present width is written in place; a new term or a
 * wider count unpacks the entries and builds a new block, which ends the life of term views taken
 * earlier.
 */
#include "VexaLumoCore/Models/LumoTermCounts.hpp"

#include <algorithm>

// Iterators are collected because fromSorted() needs access by index, which a map lacks; the
// strings are not copied. The map already supplies unique terms in byte order.
LumoTermCounts::LumoTermCounts(const std::map<std::string, std::int64_t>& counts) {
    std::vector<std::map<std::string, std::int64_t>::const_iterator> entries;
    entries.reserve(counts.size());
    for (auto it = counts.begin(); it != counts.end(); ++it) entries.push_back(it);
    *this = fromSorted(
        entries.size(), [&](std::size_t i) -> std::string_view { return entries[i]->first; },
        [&](std::size_t i) { return entries[i]->second; });
}

LumoTermCounts::LumoTermCounts(const LumoTermCounts& other)
    : size_(other.size_), endWidth_(other.endWidth_), countWidth_(other.countWidth_) {
    const std::size_t bytes = other.blockSize();
    if (bytes == 0) return;
    block_ = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    // A plain byte copy is enough, since the block holds offsets and no pointers.
    std::memcpy(block_.get(), other.block_.get(), bytes);
}

LumoTermCounts& LumoTermCounts::operator=(const LumoTermCounts& other) {
    // The copy is finished before the move, so a failed allocation leaves this object unchanged.
    if (this != &other) *this = LumoTermCounts(other);
    return *this;
}

LumoTermCounts LumoTermCounts::fromSorted(std::vector<value_type>&& entries) {
    return fromSorted(
        entries.size(), [&](std::size_t i) -> std::string_view { return entries[i].first; },
        [&](std::size_t i) { return entries[i].second; });
}

std::int64_t LumoTermCounts::at(std::string_view term) const {
    const auto found = find(term);
    if (found == end()) throw std::out_of_range("no such term");
    return found->second;
}

LumoTermCounts::CountReference LumoTermCounts::operator[](std::string_view term) {
    const std::size_t at = lowerBound(term);
    if (at < size_ && termAt(at) == term) return {this, at};
    std::vector<value_type> changed = entries();
    changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), {std::string(term), 0});
    *this = fromSorted(std::move(changed));
    // The index still fits after the rebuild, as the term was inserted there. A reference holds
    // only this index: adding an earlier term later makes it stand for another entry.
    return {this, at};
}

bool LumoTermCounts::operator==(const LumoTermCounts& other) const {
    // Equal entries may sit in blocks of other widths after a count changed in place.
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

std::size_t LumoTermCounts::widthOfEnd(std::uint64_t largest) {
    if (largest <= UINT8_MAX) return 1;
    if (largest <= UINT16_MAX) return 2;
    if (largest <= UINT32_MAX) return 4;
    return 8;
}

// Callers pass a least of at most 0 and a largest of at least 0. For -1 and 200 the result is 2,
// because 200 exceeds INT8_MAX.
std::size_t LumoTermCounts::widthOfCount(std::int64_t least, std::int64_t largest) {
    if (least >= INT8_MIN && largest <= INT8_MAX) return 1;
    if (least >= INT16_MIN && largest <= INT16_MAX) return 2;
    if (least >= INT32_MIN && largest <= INT32_MAX) return 4;
    return 8;
}

// Finds the first term not less than the given one, or size_ if there is none. Among "ab", "cd",
// "ef", looking for "cd" narrows 0...3 to 0...1, then to 1.
std::size_t LumoTermCounts::lowerBound(std::string_view term) const {
    std::size_t from = 0;
    std::size_t to = size_;
    while (from < to) {
        const std::size_t middle = from + (to - from) / 2;
        if (termAt(middle) < term) {
            from = middle + 1;
        } else {
            to = middle;
        }
    }
    return from;
}

void LumoTermCounts::setCount(std::size_t at, std::int64_t count) {
    // Raising a one-byte count from 127 to 128 fails this test and rebuilds with two bytes;
    // lowering a count never narrows the block.
    if (widthOfCount(std::min<std::int64_t>(count, 0), std::max<std::int64_t>(count, 0)) <=
        countWidth_) {
        write(block_.get() + size_ * endWidth_ + at * countWidth_, countWidth_,
              static_cast<std::uint64_t>(count));
        return;
    }
    std::vector<value_type> changed = entries();
    changed[at].second = count;
    *this = fromSorted(std::move(changed));
}

std::vector<LumoTermCounts::value_type> LumoTermCounts::entries() const {
    std::vector<value_type> all;
    all.reserve(size_);
    // Iteration yields views into the block, so each term is copied to outlive its replacement.
    for (const auto& [term, count] : *this) all.emplace_back(std::string(term), count);
    return all;
}
