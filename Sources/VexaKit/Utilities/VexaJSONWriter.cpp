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

void VexaJSONWriter::writeString(std::string_view text) {
    // The first look for an escape also finds where the text stops being plain ASCII, which is
    // well-formed: only the rest is checked. Ill-formed text is rare; the Json encoder decides how
    // its replacements look.
    bool nonASCII = false;
    std::size_t escaped = nextEscaped(text, 0, &nonASCII);
    if (escaped < text.size()) {
        if (!vexa_unicode::isValidUTF8(text.substr(escaped))) {
            out_ += vexa_json::dumpCompact(Json(std::string(text)));
            return;
        }
        if (nonASCII) escaped = nextEscaped(text, escaped);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out_.reserve(out_.size() + text.size() + 2);
    out_ += '"';
    std::size_t plain = 0;
    for (std::size_t i = escaped; i < text.size(); i = nextEscaped(text, i + 1)) {
        const auto byte = static_cast<unsigned char>(text[i]);
        out_.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (byte) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                out_ += "\\u00";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0xF];
        }
    }
    out_.append(text.substr(plain));
    out_ += '"';
}
