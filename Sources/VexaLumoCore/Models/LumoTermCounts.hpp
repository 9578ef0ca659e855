// A chunk's count per term, in the terms' byte order: what the retrieval engine counts for each
// chunk, the index builders read and the chunks file stores. Every chunk of a collection holds
// one, so it is kept as one block rather than a string and a number per term.
#pragma once

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaShortCopy.hpp"

class LumoTermCounts {
public:
    // What it is built from; iteration gives views of the terms instead.
    using value_type = std::pair<std::string, std::int64_t>;
    using reference = std::pair<std::string_view, std::int64_t>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LumoTermCounts::reference;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        reference operator*() const { return counts_->entry(at_); }
        pointer operator->() const { return {counts_->entry(at_)}; }
        reference operator[](difference_type offset) const { return *(*this + offset); }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {counts_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {counts_, at_--}; }
        const_iterator& operator+=(difference_type offset) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + offset);
            return *this;
        }
        const_iterator& operator-=(difference_type offset) { return *this += -offset; }
        friend const_iterator operator+(const_iterator it, difference_type offset) {
            return it += offset;
        }
        friend const_iterator operator+(difference_type offset, const_iterator it) {
            return it += offset;
        }
        friend const_iterator operator-(const_iterator it, difference_type offset) {
            return it -= offset;
        }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.at_ == b.at_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.at_ <=> b.at_;
        }

    private:
        friend class LumoTermCounts;
        const_iterator(const LumoTermCounts* counts, std::size_t at) : counts_(counts), at_(at) {}
        const LumoTermCounts* counts_ = nullptr;
        std::size_t at_ = 0;
    };

    // operator[]'s result: reads and writes one term's count in place.
    class CountReference {
    public:
        // NOLINTNEXTLINE(google-explicit-constructor): reads as the count it stands for
        operator std::int64_t() const { return counts_->entry(at_).second; }
        CountReference& operator=(std::int64_t count) {
            counts_->setCount(at_, count);
            return *this;
        }
        CountReference& operator+=(std::int64_t more) {
            return *this = static_cast<std::int64_t>(*this) + more;
        }
        CountReference& operator++() { return *this += 1; }

    private:
        friend class LumoTermCounts;
        CountReference(LumoTermCounts* counts, std::size_t at) : counts_(counts), at_(at) {}
        LumoTermCounts* counts_;
        std::size_t at_;
    };

    LumoTermCounts() = default;
    LumoTermCounts(std::initializer_list<value_type> entries)
        : LumoTermCounts(std::map<std::string, std::int64_t>(entries.begin(), entries.end())) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a map of counts is this, in another form
    LumoTermCounts(const std::map<std::string, std::int64_t>& counts);
    LumoTermCounts(const LumoTermCounts& other);
    // A moved-from one is empty, as a moved-from list is.
    LumoTermCounts(LumoTermCounts&& other) noexcept
        : block_(std::move(other.block_)),
          size_(std::exchange(other.size_, 0)),
          endWidth_(other.endWidth_),
          countWidth_(other.countWidth_) {}
    LumoTermCounts& operator=(const LumoTermCounts& other);
    LumoTermCounts& operator=(LumoTermCounts&& other) noexcept {
        block_ = std::move(other.block_);
        size_ = std::exchange(other.size_, 0);
        endWidth_ = other.endWidth_;
        countWidth_ = other.countWidth_;
        return *this;
    }
    ~LumoTermCounts() = default;

    // Entries in strictly increasing term order, as a sorted count gives them.
    static LumoTermCounts fromSorted(std::vector<value_type>&& entries);
    // The same for `size` entries read in order: termAt(i) a text, countAt(i) its count.
    template <class TermAt, class CountAt>
    static LumoTermCounts fromSorted(std::size_t size, TermAt&& termAt, CountAt&& countAt);

    // visit(term, count) for each entry in order, with the block's widths read once rather than
    // per entry: what the chunks file's writer and the index read of every chunk.
    template <class Visit>
    void forEach(Visit&& visit) const;

    // Every term's bytes back to back, in order.
    std::string_view termBytes() const {
        return size_ == 0
                   ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(terms()), termEnd(size_ - 1));
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { *this = LumoTermCounts(); }

    const_iterator find(std::string_view term) const {
        const std::size_t at = lowerBound(term);
        return at < size_ && termAt(at) == term ? const_iterator(this, at) : end();
    }
    std::size_t count(std::string_view term) const { return find(term) != end() ? 1 : 0; }
    std::int64_t at(std::string_view term) const;
    // The term's count, added at its place with 0 when missing.
    CountReference operator[](std::string_view term);

    bool operator==(const LumoTermCounts& other) const;

private:
    // The block holds, one after another: each term's end in the term bytes, each count (signed),
    // then the terms' bytes back to back. Ends and counts take 1, 2, 4 or 8 bytes each, as few
    // as the largest needs: a chunk's terms are short and mostly counted once or a few times.
    static std::size_t widthOfEnd(std::uint64_t largest);
    static std::size_t widthOfCount(std::int64_t least, std::int64_t largest);
    static std::uint64_t readUnsigned(const unsigned char* at, std::size_t width) {
        switch (width) {
            case 1:
                return *at;
            case 2: {
                std::uint16_t value;
                std::memcpy(&value, at, sizeof value);
                return value;
            }
            case 4: {
                std::uint32_t value;
                std::memcpy(&value, at, sizeof value);
                return value;
            }
            default: {
                std::uint64_t value;
                std::memcpy(&value, at, sizeof value);
                return value;
            }
        }
    }
    static std::int64_t readSigned(const unsigned char* at, std::size_t width) {
        // Shifted up and back down, so the narrow number's sign fills the top bytes.
        const auto shift = static_cast<unsigned>(64 - 8 * width);
        return static_cast<std::int64_t>(readUnsigned(at, width) << shift) >> shift;
    }
    static void write(unsigned char* at, std::size_t width, std::uint64_t value) {
        // The low bytes of a little- or big-endian number are not in the same place.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &value, width);
        } else {
            switch (width) {
                case 1: {
                    const auto narrow = static_cast<std::uint8_t>(value);
                    std::memcpy(at, &narrow, 1);
                    break;
                }
                case 2: {
                    const auto narrow = static_cast<std::uint16_t>(value);
                    std::memcpy(at, &narrow, 2);
                    break;
                }
                case 4: {
                    const auto narrow = static_cast<std::uint32_t>(value);
                    std::memcpy(at, &narrow, 4);
                    break;
                }
                default:
                    std::memcpy(at, &value, 8);
            }
        }
    }

    // forEach() for a block of these widths.
    template <std::size_t EndWidth, std::size_t CountWidth, class Visit>
    void forEachOfWidths(Visit& visit) const;
    // fromSorted()'s ends, counts and terms, for a block of these widths.
    template <std::size_t EndWidth, std::size_t CountWidth, class TermAt, class CountAt>
    void fillOfWidths(TermAt& termAt, CountAt& countAt);

    std::size_t termEnd(std::size_t at) const {
        return static_cast<std::size_t>(readUnsigned(block_.get() + at * endWidth_, endWidth_));
    }
    std::string_view termAt(std::size_t at) const {
        const std::size_t from = at == 0 ? 0 : termEnd(at - 1);
        return {reinterpret_cast<const char*>(terms()) + from, termEnd(at) - from};
    }
    std::int64_t countAt(std::size_t at) const {
        return readSigned(block_.get() + size_ * endWidth_ + at * countWidth_, countWidth_);
    }
    reference entry(std::size_t at) const { return {termAt(at), countAt(at)}; }
    const unsigned char* terms() const {
        return block_.get() + size_ * (std::size_t{endWidth_} + countWidth_);
    }
    std::size_t blockSize() const {
        return size_ == 0 ? 0 : size_ * (std::size_t{endWidth_} + countWidth_) + termEnd(size_ - 1);
    }
    std::size_t lowerBound(std::string_view term) const;
    void setCount(std::size_t at, std::int64_t count);
    // The entries as built from, for a change that moves the block's layout.
    std::vector<value_type> entries() const;

    std::unique_ptr<unsigned char[]> block_;
    std::uint32_t size_ = 0;
    std::uint8_t endWidth_ = 1;
    std::uint8_t countWidth_ = 1;
};

template <class TermAt, class CountAt>
LumoTermCounts LumoTermCounts::fromSorted(std::size_t size, TermAt&& termAt, CountAt&& countAt) {
    LumoTermCounts counts;
    if (size == 0) return counts;
    if (size > UINT32_MAX) throw std::length_error("too many terms");
    std::uint64_t termBytes = 0;
    std::int64_t least = 0;
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < size; ++i) {
        termBytes += std::string_view(termAt(i)).size();
        const std::int64_t count = countAt(i);
        least = std::min(least, count);
        largest = std::max(largest, count);
    }
    counts.size_ = static_cast<std::uint32_t>(size);
    counts.endWidth_ = static_cast<std::uint8_t>(widthOfEnd(termBytes));
    counts.countWidth_ = static_cast<std::uint8_t>(widthOfCount(least, largest));
    const std::size_t headBytes = size * (std::size_t{counts.endWidth_} + counts.countWidth_);
    counts.block_ = std::make_unique_for_overwrite<unsigned char[]>(headBytes + termBytes);
    // Nearly every chunk's terms take fewer than 64 KiB and are counted fewer than 128 times
    // each: those widths are written without a test of the width per entry.
    if (counts.countWidth_ == 1 && counts.endWidth_ <= 2) {
        if (counts.endWidth_ == 1) {
            counts.fillOfWidths<1, 1>(termAt, countAt);
        } else {
            counts.fillOfWidths<2, 1>(termAt, countAt);
        }
    } else {
        counts.fillOfWidths<0, 0>(termAt, countAt);
    }
    return counts;
}

template <std::size_t EndWidth, std::size_t CountWidth, class TermAt, class CountAt>
void LumoTermCounts::fillOfWidths(TermAt& termAt, CountAt& countAt) {
    // 0: the block's own width, read at run time.
    const std::size_t endWidth = EndWidth != 0 ? EndWidth : endWidth_;
    const std::size_t countWidth = CountWidth != 0 ? CountWidth : countWidth_;
    unsigned char* const block = block_.get();
    unsigned char* const countsAt = block + size_ * endWidth;
    unsigned char* const termsAt = countsAt + size_ * countWidth;
    std::size_t end = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        const std::string_view term = termAt(i);
        vexaCopyShort(termsAt + end, term.data(), term.size());
        end += term.size();
        write(block + i * endWidth, endWidth, end);
        write(countsAt + i * countWidth, countWidth, static_cast<std::uint64_t>(countAt(i)));
    }
}

template <class Visit>
void LumoTermCounts::forEach(Visit&& visit) const {
    if (countWidth_ == 1 && endWidth_ == 1) {
        forEachOfWidths<1, 1>(visit);
    } else if (countWidth_ == 1 && endWidth_ == 2) {
        forEachOfWidths<2, 1>(visit);
    } else {
        forEachOfWidths<0, 0>(visit);
    }
}

template <std::size_t EndWidth, std::size_t CountWidth, class Visit>
void LumoTermCounts::forEachOfWidths(Visit& visit) const {
    if (size_ == 0) return;
    const std::size_t endWidth = EndWidth != 0 ? EndWidth : endWidth_;
    const std::size_t countWidth = CountWidth != 0 ? CountWidth : countWidth_;
    const unsigned char* const ends = block_.get();
    const unsigned char* const countsAt = ends + size_ * endWidth;
    const char* const termsAt = reinterpret_cast<const char*>(countsAt + size_ * countWidth);
    std::size_t from = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        const auto end = static_cast<std::size_t>(readUnsigned(ends + i * endWidth, endWidth));
        visit(std::string_view(termsAt + from, end - from),
              readSigned(countsAt + i * countWidth, countWidth));
        from = end;
    }
}
