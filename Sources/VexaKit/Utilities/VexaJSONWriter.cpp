#include "VexaKit/Utilities/VexaJSONWriter.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaShortCopy.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

void VexaJSONWriter::beginItem() {
    if (levels_.empty()) return;
    // Written in one step: a list of records writes this before every key.
    const bool first = levels_.back().empty;
    levels_.back().empty = false;
    const std::size_t at = out_.size();
    out_.resize(at + (first ? 1 : 2) + levels_.size() * kIndent, ' ');
    char* separator = out_.data() + at;
    if (!first) *separator++ = ',';
    *separator = '\n';
}

void VexaJSONWriter::beforeValue() {
    // After a key the value follows on its line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    beginItem();
}

void VexaJSONWriter::end(char closer) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        out_ += '\n';
        out_.append(levels_.size() * kIndent, ' ');
    }
    out_ += closer;
}

void VexaJSONWriter::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back({});
}

void VexaJSONWriter::endArray() { end(']'); }

void VexaJSONWriter::beginObject() {
    beforeValue();
    out_ += '{';
    levels_.push_back({});
}

void VexaJSONWriter::endObject() { end('}'); }

void VexaJSONWriter::rawValue(std::string_view json) {
    beforeValue();
    out_.append(json);
}

void VexaJSONWriter::value(std::string_view text) {
    beforeValue();
    writeString(text);
}

void VexaJSONWriter::value(std::int64_t number) {
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end);
}

namespace {

// Yes when none of the `size` bytes at `bytes` needs more than copying into a key, as an escape
// (below 0x20, '"' and '\\') or a check of its UTF-8 (above 0x7F) does. Looked at a word at a
// time: each test tells whether any byte of the word is of its kind.
bool isPlainKeyAt(const char* bytes, std::size_t size) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const auto anyZero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHigh; };
    const auto careIn = [&](std::uint64_t word) {
        const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;
        return (word & kHigh) | below | anyZero(word ^ (kOnes * '"')) |
               anyZero(word ^ (kOnes * '\\'));
    };
    const auto load = [&](std::size_t at, auto word) {
        std::memcpy(&word, bytes + at, sizeof word);
        return static_cast<std::uint64_t>(word);
    };
    if (size >= 8) {
        std::uint64_t care = careIn(load(size - 8, std::uint64_t{}));
        for (std::size_t at = 0; at + 8 < size; at += 8) care |= careIn(load(at, std::uint64_t{}));
        return care == 0;
    }
    // Fewer bytes are read as a word of them (two loads that overlap, or three bytes) and a
    // plain byte in the rest.
    std::uint64_t word = kOnes * 'a';
    if (size >= 4) {
        word = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{}) << 32;
    } else if (size > 0) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        word = (word & ~std::uint64_t{0xFFFFFF}) | byte(0) | byte(size / 2) << 8 |
               std::uint64_t{byte(size - 1)} << 16;
    }
    return careIn(word) == 0;
}

}  // namespace

bool VexaJSONWriter::isPlainKey(std::string_view text) {
    return isPlainKeyAt(text.data(), text.size());
}

std::size_t VexaJSONWriter::putPlainKey(std::string_view name, std::span<char> entry) {
    const std::size_t indent = levels_.size() * kIndent;
    if (levels_.empty() || indent + name.size() + 6 > entry.size()) return 0;
    if (!isPlainKeyAt(name.data(), name.size())) return 0;
    std::size_t at = 0;
    if (!levels_.back().empty) entry[at++] = ',';
    entry[at++] = '\n';
    for (std::size_t i = 0; i < indent; ++i) entry[at++] = ' ';
    entry[at++] = '"';
    vexaCopyShort(entry.data() + at, name.data(), name.size());
    at += name.size();
    entry[at++] = '"';
    entry[at++] = ':';
    entry[at++] = ' ';
    levels_.back().empty = false;
    return at;
}

void VexaJSONWriter::key(std::string_view name) {
    // A short plain key, which nearly every key of a list of records is (each term of each chunk
    // is one), is put together with its separator and indent and appended in one step.
    std::array<char, 96> entry;
    if (const std::size_t length = putPlainKey(name, entry)) {
        out_.append(entry.data(), length);
    } else {
        beginItem();
        writeString(name);
        out_ += ": ";
    }
    afterKey_ = true;
}

void VexaJSONWriter::member(std::string_view name, std::int64_t number) {
    std::array<char, 96 + 20> entry;
    const std::size_t length = putPlainKey(name, std::span(entry).first(96));
    if (length == 0) {
        key(name);
        value(number);
        return;
    }
    char* const end = std::to_chars(entry.data() + length, entry.data() + entry.size(), number).ptr;
    out_.append(entry.data(), end);
}

std::size_t VexaJSONWriter::putPlainMember(const std::array<char, kLeadRoom>& lead,
                                           std::size_t leadFrom, std::size_t leadSize,
                                           std::string_view name, std::int64_t number, char* to,
                                           const char* plainUntil) {
    if (!plainUntil && !isPlainKeyAt(name.data(), name.size())) return 0;
    // The whole lead is copied at its fixed size; what follows it overwrites the rest.
    std::memcpy(to, lead.data() + leadFrom, kLeadCopy);
    char* at = to + (leadSize - leadFrom);
    // A short key with bytes to read past it is copied with them at one fixed size, which the
    // room after the key holds; the next copy overwrites what is past it.
    constexpr std::size_t kKeyCopy = 16;
    static_assert(kMemberRoom >= kLeadCopy + kKeyCopy);
    if (plainUntil && name.size() <= kKeyCopy &&
        plainUntil - name.data() >= static_cast<std::ptrdiff_t>(kKeyCopy)) {
        std::memcpy(at, name.data(), kKeyCopy);
    } else {
        vexaCopyShort(at, name.data(), name.size());
    }
    at += name.size();
    std::memcpy(at, "\": ", 3);
    at += 3;
    // Most counts of terms are a single digit.
    if (number >= 0 && number < 10) {
        *at++ = static_cast<char>('0' + number);
    } else {
        at = std::to_chars(at, at + 20, number).ptr;
    }
    return static_cast<std::size_t>(at - to);
}

namespace {

// One bit per byte of the sixteen at `block` that a JSON string escapes; `high` is set when one
// of them is above 0x7F.
unsigned escapesOfSixteen(const char* block, bool& high) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i escapes =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                     _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes));
    if (_mm_movemask_epi8(bytes) != 0) high = true;
    return static_cast<unsigned>(_mm_movemask_epi8(escapes));
#else
    unsigned flags = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(block[i]);
        if (byte < 0x20 || byte == '"' || byte == '\\') flags |= 1U << i;
        if (byte >= 0x80) high = true;
    }
    return flags;
#endif
}

// The escape of a byte that a JSON string escapes, written at `to`; the end of what it wrote.
char* putEscape(char* to, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    char named = 0;
    switch (byte) {
        case '"':
            named = '"';
            break;
        case '\\':
            named = '\\';
            break;
        case '\b':
            named = 'b';
            break;
        case '\f':
            named = 'f';
            break;
        case '\n':
            named = 'n';
            break;
        case '\r':
            named = 'r';
            break;
        case '\t':
            named = 't';
            break;
        default:
            std::memcpy(to, "\\u00", 4);
            to[4] = kHex[byte >> 4];
            to[5] = kHex[byte & 0xF];
            return to + 6;
    }
    to[0] = '\\';
    to[1] = named;
    return to + 2;
}

}  // namespace

void VexaJSONWriter::writeString(std::string_view text) {
    // One pass writes the text and tells whether a byte is above 0x7F; only then is it checked for
    // well-formed UTF-8. Ill-formed text is rare: it is written again as the Json encoder writes
    // it, which decides how its replacements look.
    // A block's bytes are copied sixteen at a time from a copy of the block, past what is kept:
    // a copy of a size known only at run time is a call, and an escape comes every few dozen
    // bytes. Room is kept for the escaped block and one such copy beyond it.
    constexpr std::size_t kEscapedBlockAtMost = 16 * 6 + 16;
    const std::size_t start = out_.size();
    const char* const from = text.data();
    const std::size_t size = text.size();
    // Room for the text, its quotes and a block's escapes; more as escapes take it.
    out_.resize(start + size + 2 + kEscapedBlockAtMost);
    out_[start] = '"';
    std::size_t put = start + 1;
    bool high = false;
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        if (put + kEscapedBlockAtMost > out_.size()) {
            out_.resize(put + (size - at) + 2 + kEscapedBlockAtMost);
        }
        char* to = out_.data() + put;
        unsigned flags = escapesOfSixteen(from + at, high);
        if (flags == 0) {
            std::memcpy(to, from + at, 16);
            put += 16;
            continue;
        }
        std::array<char, 32> block{};
        std::memcpy(block.data(), from + at, 16);
        std::size_t copied = 0;
        for (; flags != 0; flags &= flags - 1) {
            const auto escaped = static_cast<std::size_t>(std::countr_zero(flags));
            std::memcpy(to, block.data() + copied, 16);
            to = putEscape(to + (escaped - copied), static_cast<unsigned char>(block[escaped]));
            copied = escaped + 1;
        }
        std::memcpy(to, block.data() + copied, 16);
        put = static_cast<std::size_t>(to + (16 - copied) - out_.data());
    }
    if (put + (size - at) * 6 + 1 > out_.size()) out_.resize(put + (size - at) * 6 + 1);
    char* to = out_.data() + put;
    for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(from[at]);
        if (byte >= 0x80) high = true;
        if (byte < 0x20 || byte == '"' || byte == '\\') {
            to = putEscape(to, byte);
        } else {
            *to++ = from[at];
        }
    }
    *to++ = '"';
    out_.resize(static_cast<std::size_t>(to - out_.data()));
    if (high && !vexa_unicode::isValidUTF8(text)) {
        out_.resize(start);
        out_ += vexa_json::dumpCompact(Json(std::string(text)));
    }
}
