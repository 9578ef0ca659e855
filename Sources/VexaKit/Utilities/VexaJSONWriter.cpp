#include "VexaKit/Utilities/VexaJSONWriter.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::size_t kIndent = 2;

}  // namespace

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
    const std::size_t at = out_.size();
    out_.resize(at + 20);  // the most an int64 takes
    const auto end = std::to_chars(out_.data() + at, out_.data() + out_.size(), number).ptr;
    out_.resize(static_cast<std::size_t>(end - out_.data()));
}

namespace {

// The first byte at or after `from` that a JSON string escapes: a control character, a quote or
// a backslash; text.size() when there is none. Eight bytes are looked at together: of the flags
// the arithmetic raises, the lowest is always a true one. With `nonASCII`, it also stops at the
// first byte above 0x7F and says whether that is where it stopped.
std::size_t nextEscaped(std::string_view text, std::size_t from, bool* nonASCII = nullptr) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t highBits = nonASCII ? kHigh : 0;
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen at a time where the processor compares them so: a chunk's text is most of what
    // the chunks file holds.
    const __m128i quote16 = _mm_set1_epi8('"');
    const __m128i backslash16 = _mm_set1_epi8('\\');
    const __m128i lastControl16 = _mm_set1_epi8(0x1F);
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i escapes = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote16), _mm_cmpeq_epi8(bytes, backslash16)),
            _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl16), bytes));
        auto flags = static_cast<unsigned>(_mm_movemask_epi8(escapes));
        if (nonASCII) flags |= static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (flags != 0) {
            at += static_cast<std::size_t>(std::countr_zero(flags));
            if (nonASCII) *nonASCII = static_cast<unsigned char>(text[at]) >= 0x80;
            return at;
        }
    }
#endif
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t quote = word ^ (kOnes * '"');
        const std::uint64_t backslash = word ^ (kOnes * '\\');
        const std::uint64_t flags =
            ((((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
              ((word - kOnes * 0x20) & ~word)) &
             kHigh) |
            (word & highBits);
        if (flags != 0) {
            at += static_cast<std::size_t>(std::countr_zero(flags) / 8);
            if (nonASCII) *nonASCII = static_cast<unsigned char>(text[at]) >= 0x80;
            return at;
        }
    }
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == '"' || byte == '\\') break;
        if (nonASCII && byte >= 0x80) {
            *nonASCII = true;
            return at;
        }
    }
    if (nonASCII) *nonASCII = false;
    return at;
}

}  // namespace

void VexaJSONWriter::key(std::string_view name) {
    // A plain key, which is nearly every key of a list of records (each term of each chunk is
    // one), goes in with its separator and indent in one step.
    bool nonASCII = false;
    if (!levels_.empty() && nextEscaped(name, 0, &nonASCII) == name.size()) {
        const bool first = levels_.back().empty;
        levels_.back().empty = false;
        const std::size_t indent = levels_.size() * kIndent;
        const std::size_t at = out_.size();
        out_.resize(at + (first ? 1 : 2) + indent + name.size() + 4);
        char* to = out_.data() + at;
        if (!first) *to++ = ',';
        *to++ = '\n';
        std::memset(to, ' ', indent);
        to += indent;
        *to++ = '"';
        std::memcpy(to, name.data(), name.size());
        to += name.size();
        std::memcpy(to, "\": ", 3);
    } else {
        beginItem();
        writeString(name);
        out_ += ": ";
    }
    afterKey_ = true;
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
    constexpr std::size_t kEscapedBlockAtMost = 16 * 6;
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
        std::size_t copied = 0;
        for (; flags != 0; flags &= flags - 1) {
            const auto escaped = static_cast<std::size_t>(std::countr_zero(flags));
            std::memcpy(to, from + at + copied, escaped - copied);
            to = putEscape(to + (escaped - copied), static_cast<unsigned char>(from[at + escaped]));
            copied = escaped + 1;
        }
        std::memcpy(to, from + at + copied, 16 - copied);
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
