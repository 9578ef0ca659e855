/*
 * Turns text into lower-case, NFC-normalized search terms, counts them, and offers the checks,
 * repairs, trimming and character counts that go with this. tokenize() first makes its input valid
 * and normalized, then walks it scalar by scalar and hands letters, marks and numbers to a
 * TokenBuilder, which closes a token at anything else. termFrequencies() takes such tokens and
 * gives sorted counts. Tokenizing, validating and repairing share one strict UTF-8 decoder, so
 * they agree on what is well formed. Character boundaries in non-ASCII text come from an ICU break
 * iterator held per thread, and pure ASCII skips ICU.
 */
#include "VexaLumoCore/Engine/LumoTokenizer.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_text {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes one strictly well-formed scalar at `at`, advancing it; -1 for an ill-formed sequence
// (then `at` moves past its first byte only).
std::int32_t decodeStrict(std::string_view text, std::size_t& at) {
    // `at` must be inside the text: the lead byte is read without a check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    std::int32_t value = 0;
    // Bounds for the second byte only; later ones may be anything from 0x80 to 0xBF. Narrowing the
    // second is enough to shut out the forbidden ranges: E0 80 80 fails because 0x80 is below
    // 0xA0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Starts at C2 because C0 and C1 could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        ++at;
        return -1;
    }
    // The sequence is cut off by the end of the text; checking here keeps the loop below from
    // reading past it.
    if (at + length > text.size()) {
        ++at;
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (next < lowest || next > highest) {
            // Only the lead is skipped, so the following bytes are looked at afresh: in E2 41 42
            // the two ASCII letters survive.
            ++at;
            return -1;
        }
        // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29,
        // which is 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    at += length;
    return value;
}

// Writes the shortest form and does not check its argument, so callers must pass a real scalar
// value. 0xE9 becomes C3 A9.
void appendUTF8(std::string& out, std::int32_t scalar) {
    const auto c = static_cast<std::uint32_t>(scalar);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The instance belongs to ICU and must not be deleted, hence the reference.
const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU NFC unavailable");
    return *normalizer;
}

// Expects valid UTF-8.
bool isNFC(std::string_view text) {
    if (isASCII(text)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = nfcNormalizer().isNormalizedUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    // An ICU error reads as "not normalized", which makes the callers here do the full conversion
    // instead of trusting the text.
    return U_SUCCESS(status) && normalized;
}

// Lets a unique_ptr close the UText on each way out, including a visitor's early stop and the
// throws.
struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Break iterators are not thread-safe; each thread keeps its own.
icu::BreakIterator& characterIterator() {
    // Created on a thread's first use and then reused. If creation throws, the variable stays
    // uninitialized and the next call tries again.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}

// Visits the end offset of each character until `visit` returns false or the text ends.
template <typename Visit>
void forEachCharacterEnd(std::string_view text, Visit&& visit) {
    if (text.empty()) return;
    if (isASCII(text)) {
        // Every ASCII byte is a character of its own except CR LF, which is one.
        for (std::size_t at = 0; at < text.size();) {
            // "a\r\nb" gives the ends 1, 3 and 4.
            at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            if (!visit(at)) return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU cannot open text");
    auto& iterator = characterIterator();
    iterator.setText(utext.get(), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU cannot iterate text");
    // The UText was opened on UTF-8, so the iterator's positions are byte offsets into `text` and
    // need no conversion. Offset 0 is not visited, as next() moves on to the first boundary after
    // it.
    for (int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next()) {
        if (!visit(static_cast<std::size_t>(at))) return;
    }
}

// Line breaks are control characters or separators of other categories, so they do not count. The
// macros that decode for the caller give a negative value for ill-formed bytes, which the range
// check turns into "not whitespace".
bool isLineWhitespace(std::int32_t c) {
    return c == 0x09 || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}

// Collects one token's scalars and decides whether it is kept.
class TokenBuilder {
public:
    explicit TokenBuilder(std::vector<std::string>& out) : out_(out) {}

    // The caller has already lower-cased the scalar and checked that it belongs in a token;
    // `categoryMask` is the single bit of its general category.
    void add(std::int32_t scalar, std::uint32_t categoryMask) {
        appendUTF8(current_, scalar);
        ++scalarCount_;
        if ((categoryMask & U_GC_ND_MASK) == 0) allDigits_ = false;
        if (scalar >= 0x80) {
            nonASCII_ = true;
            // Two scalars are two characters unless a cluster rule joins them; only then is the
            // grapheme count needed.
            const auto breakClass = u_getIntPropertyValue(scalar, UCHAR_GRAPHEME_CLUSTER_BREAK);
            // The first scalar can only join what follows it, which takes the Prepend class; a
            // later one can also join what precedes it, so any special class counts.
            if (scalarCount_ == 1 ? breakClass == U_GCB_PREPEND : breakClass != U_GCB_OTHER) {
                mayJoin_ = true;
            }
        }
    }

    // Does nothing when no token is open, so callers may call it at each separator in a row.
    void finish() {
        if (scalarCount_ == 0) return;
        bool keep = allDigits_;
        // "7" is kept as a digit and "ab" as two characters, while "x" is dropped. "x" with U+0301
        // is two scalars but one character, so the flag forces the real count and it is dropped
        // too.
        if (!keep && scalarCount_ > 1) keep = !mayJoin_ || characterCount(current_) > 1;
        if (keep) {
            // Lower-casing can undo the normalization of the input: U+0130 followed by U+0301
            // becomes "i" and U+0301, which compose to U+00ED.
            if (nonASCII_ && !isNFC(current_)) current_ = vexa_unicode::nfc(current_);
            out_.push_back(std::move(current_));
        }
        // A moved-from string has unspecified contents, so it must be cleared before the next
        // token. The flags return to the values they have in a new builder.
        current_.clear();
        scalarCount_ = 0;
        allDigits_ = true;
        nonASCII_ = false;
        mayJoin_ = false;
    }

private:
    std::vector<std::string>& out_;
    std::string current_;
    std::size_t scalarCount_ = 0;
    bool allDigits_ = true;
    bool nonASCII_ = false;
    bool mayJoin_ = false;
};

}  // namespace

std::vector<std::string> tokenize(std::string_view input) {
    // Working on the NFC form turns "I" + U+0307 into U+0130 and makes every token's bytes one
    // canonical spelling.
    std::string storage;
    // Views either the caller's bytes or `storage`. It has to be set again after each assignment
    // to `storage`, which may replace the buffer it was viewing.
    std::string_view text = input;
    if (!isValidUTF8(text)) {
        storage = repairedUTF8(text);
        text = storage;
    }
    if (!isNFC(text)) {
        storage = vexa_unicode::nfc(text);
        text = storage;
    }

    std::vector<std::string> tokens;
    TokenBuilder builder(tokens);
    // Marks are included so that a combining mark stays with its letter instead of splitting the
    // word. "Foo-42 x" gives "foo" and "42".
    constexpr std::uint32_t kTokenMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // ASCII is classified by hand, which spares the ICU lookups for the bulk of many texts.
        if (lead < 0x80) {
            ++at;
            if (lead >= 'A' && lead <= 'Z') {
                builder.add(lead + ('a' - 'A'), U_GC_LL_MASK);
            } else if ((lead >= 'a' && lead <= 'z')) {
                builder.add(lead, U_GC_LL_MASK);
            } else if (lead >= '0' && lead <= '9') {
                builder.add(lead, U_GC_ND_MASK);
            } else {
                builder.finish();
            }
            continue;
        }
        std::int32_t scalar = decodeStrict(text, at);
        if (scalar < 0) {
            builder.finish();
            continue;
        }
        // Full lower-case mapping scalar by scalar, without language or context rules: only
        // U+0130 maps to more than one scalar, and it becomes a plain "i".
        scalar = scalar == 0x130 ? 'i' : u_tolower(scalar);
        // The category is that of the lower-cased scalar, the one that ends up in the token.
        const std::uint32_t mask = U_GET_GC_MASK(scalar);
        if ((mask & kTokenMask) != 0) {
            builder.add(scalar, mask);
        } else {
            builder.finish();
        }
    }
    // The end of the text closes a token just as a separator does.
    builder.finish();
    return tokens;
}

std::map<std::string, std::int64_t> termFrequencies(const std::vector<std::string>& tokens) {
    // Counting in a hash map and sorting only the distinct terms lets each one go in at the
    // map's end in constant time.
    std::vector<std::string> normalized;
    normalized.reserve(tokens.size());  // no reallocation, so views into it stay valid
    // The keys are views into `tokens` or `normalized`, so both must stay unchanged until the
    // terms are copied into the result.
    std::unordered_map<std::string_view, std::int64_t> counted;
    counted.reserve(tokens.size());
    for (const auto& token : tokens) {
        // A token that is not valid UTF-8 is counted under its own bytes, since the normalization
        // check expects valid input.
        if (isValidUTF8(token) && !isNFC(token)) {
            ++counted[normalized.emplace_back(vexa_unicode::nfc(token))];
        } else {
            ++counted[token];
        }
    }
    std::vector<std::pair<std::string_view, std::int64_t>> sorted(counted.begin(), counted.end());
    // The terms are distinct, so the counts never decide the order. Views compare like the strings
    // made from them, which is what makes the end of the map the right hint below.
    std::sort(sorted.begin(), sorted.end());
    std::map<std::string, std::int64_t> counts;
    for (const auto& [term, count] : sorted) {
        counts.emplace_hint(counts.end(), std::string(term), count);
    }
    return counts;
}

// Counts what a reader sees as characters, not bytes or scalars: "e" with U+0301 is one, and so is
// CR LF.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCharacterEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

// Gives byte offsets where the text can be cut without splitting a character. The first is always
// 0, so for "abc" and a maximum of 2 the result is 0, 1, 2, and for empty text just 0.
std::vector<std::size_t> leadingCharacterBoundaries(std::string_view text,
                                                    std::size_t maxCharacters) {
    std::vector<std::size_t> boundaries{0};
    if (maxCharacters == 0) return boundaries;
    forEachCharacterEnd(text, [&](std::size_t end) {
        boundaries.push_back(end);
        // The leading 0 is not a character, so the limit is reached when the size is one more than
        // `maxCharacters`.
        return boundaries.size() <= maxCharacters;
    });
    return boundaries;
}

std::string_view trimmedWhitespace(std::string_view text) {
    // The White_Space property is exactly Z* plus U+0009...U+000D and U+0085.
    return vexa_unicode::trimmed(text);
}

// Strips tabs and space separators but stops at line breaks, so "\t a \n" becomes "a \n". The
// result is a view into the argument.
std::string_view trimmedLineWhitespace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        // Advances `next` past one scalar; `start` follows only once that scalar proves to be
        // whitespace.
        U8_NEXT(bytes, next, length, c);
        if (!isLineWhitespace(c)) break;
        start = next;
    }
    int32_t end = length;
    // Never goes below `start`, so text that is all whitespace ends up as an empty view.
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!isLineWhitespace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool isValidUTF8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        if (decodeStrict(bytes, at) < 0) return false;
    }
    return true;
}

// The choice is made for the whole text: a single bad byte turns every byte into the scalar of the
// same number. C3 A9 FF becomes U+00C3, U+00A9, U+00FF rather than U+00E9 and a replacement.
std::string decodeUTF8OrLatin1(std::string bytes) {
    if (isValidUTF8(bytes)) return bytes;
    std::string text;
    // Bytes from 0x80 up grow to two, so a quarter extra is only a starting size; the string still
    // grows if more is needed.
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
    return text;
}

std::string repairedUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // Remembers where the sequence began, so a good one is copied as it stands. 61 E2 82 62
        // becomes "a", two replacements and "b".
        const std::size_t from = at;
        const std::int32_t scalar = decodeStrict(bytes, at);
        if (scalar < 0) {
            text += "\xEF\xBF\xBD";
        } else {
            text.append(bytes.substr(from, at - from));
        }
    }
    return text;
}

std::string nfc(std::string_view text) {
    // Repair comes first because isNFC() expects valid UTF-8.
    if (!isValidUTF8(text)) return vexa_unicode::nfc(repairedUTF8(text));
    if (isNFC(text)) return std::string(text);
    return vexa_unicode::nfc(text);
}

}  // namespace lumo_text
