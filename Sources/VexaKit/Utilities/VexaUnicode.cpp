/*
 * Works on UTF-8 text by byte offset, leaving grapheme clusters, case mapping, NFC and collation
 * to ICU and taking shortcuts where the text is plain ASCII. Validation and repair share one
 * decoder step, utf8StepAt, while the cluster functions share one walk, forEachGraphemeEnd, whose
 * end offsets become boundaries, counts, prefixes and suffixes. Case mapping and NFC go through a
 * UTF-16 copy and back. The break iterator and the collators are costly to make and are kept per
 * thread. An ICU failure is thrown as VexaPlainError, except in isNFC, which answers false.
 */
#include "VexaKit/Utilities/VexaUnicode.hpp"

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "VexaKit/Localization/VexaPlainError.hpp"

namespace vexa_unicode {

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    // ICU puts U+FFFD in place of ill-formed bytes here, so case mapping and NFC of broken input
    // give a result instead of an error. ICU lengths are 32-bit, so a text must stay below 2 GiB.
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// How many bytes from `from` on are ASCII. Most text handled here is, so eight bytes are tested
// at once.
std::size_t asciiRunFrom(std::string_view text, std::size_t from) {
    // The top bit of each of the eight bytes; ASCII bytes have it clear, so the byte order of the
    // word does not matter.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, because the position need not be aligned
        // for a 64-bit word.
        std::memcpy(&word, text.data() + at, 8);
        // The byte loop below then finds the exact place within this word: with seven letters
        // before 0xC3 it goes on to 7.
        if ((word & kHighBits) != 0) break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at - from;
}

bool isASCII(std::string_view text) { return asciiRunFrom(text, 0) == text.size(); }

// The length of the sequence at `index` and whether it is well-formed UTF-8; an ill-formed one
// is its maximal subpart.
struct UTF8Step {
    std::size_t length;
    bool wellFormed;
};

// `index` must be inside `bytes`. The length is at least 1 even for a broken sequence, which is
// what lets the callers' loops move on. E2 82 followed by "z" gives {2, false}, and "z" is left
// for the next step.
UTF8Step utf8StepAt(std::string_view bytes, std::size_t index) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(index);
    if (lead < 0x80) return {1, true};
    std::size_t continuations = 0;
    // The range allowed for the next continuation byte. Some leads narrow it, and only for the
    // second byte of the sequence.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead == 0xE0) {
        continuations = 2;
        low = 0xA0;  // no overlong forms
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        continuations = 2;
    } else if (lead == 0xED) {
        continuations = 2;
        high = 0x9F;  // no surrogates
    } else if (lead == 0xF0) {
        continuations = 3;
        // F0 80 to F0 8F would be overlong forms of code points below U+10000.
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuations = 3;
    } else if (lead == 0xF4) {
        continuations = 3;
        high = 0x8F;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte (80 to BF), C0, C1 or F5 to FF can begin no sequence, so it is
        // a broken part of one byte.
        return {1, false};
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < continuations; ++k) {
        if (index + length >= bytes.size()) return {length, false};
        const unsigned char next = byteAt(index + length);
        // The offending byte is not counted, since it may itself start a valid sequence. F4 90
        // stops here with length 1, as 90 is above 8F.
        if (next < low || next > high) return {length, false};
        // From the third byte on, the full continuation range applies again.
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return {length, true};
}

// Gives back the UText that utext_openUTF8 allocates when it is passed a null one.
struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Break iterators are not thread-safe; each thread keeps its own clone.
icu::BreakIterator& characterIterator() {
    // Made on a thread's first call. If the lambda throws, the variable stays uninitialized and
    // the next call tries again.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) throw VexaPlainError("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}

// Visits the end offset of each grapheme cluster until `visit` returns false or the text ends.
template <typename Visit>
void forEachGraphemeEnd(std::string_view text, Visit&& visit) {
    if (text.empty()) return;
    if (isASCII(text)) {
        // Every ASCII byte is a cluster of its own except CR LF, which is one.
        for (std::size_t at = 0; at < text.size();) {
            // For "a\r\nb" the visited ends are 1, 3 and 4.
            at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
            if (!visit(at)) return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) throw VexaPlainError("ICU cannot open text");
    auto& iterator = characterIterator();
    // The iterator is shared by the whole thread and outlives `utext`, so each walk sets its own
    // text before moving. For the same reason `visit` must not start another walk over non-ASCII
    // text on this thread: that would replace the text under this loop.
    iterator.setText(utext.get(), status);
    if (U_FAILURE(status)) throw VexaPlainError("ICU cannot iterate text");
    // Over a UTF-8 UText the iterator reports byte offsets, so they can be used on `text` without
    // conversion.
    for (int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next()) {
        if (!visit(static_cast<std::size_t>(at))) return;
    }
}

// The instance belongs to ICU and is shared; callers must not delete it.
const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) throw VexaPlainError("ICU NFC unavailable");
    return *normalizer;
}

// The text without the code points `strip` picks at either end; an ill-formed byte stops it.
template <typename Strip>
std::string_view trimmedWhile(std::string_view text, Strip strip) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        // Moves `next` past one code point and sets `c` negative for an ill-formed sequence, which
        // ends the trimming on this side.
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !strip(c)) break;
        start = next;
    }
    int32_t end = length;
    // The backward pass stops at `start`, so a text made up wholly of stripped code points comes
    // out empty and the two ends cannot cross.
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !strip(c)) break;
        end = previous;
    }
    // A view into the caller's bytes, valid only as long as they are.
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        i += asciiRunFrom(bytes, i);
        // The ASCII run may have reached the end, and utf8StepAt needs a byte to look at.
        if (i == bytes.size()) break;
        const auto step = utf8StepAt(bytes, i);
        if (!step.wellFormed) return false;
        i += step.length;
    }
    return true;
}

namespace {

// `bytes` with each maximal ill-formed subpart replaced by what `replace` makes of it.
template <class Replace>
std::string replacingBrokenUTF8(std::string_view bytes, Replace&& replace) {
    std::string text;
    // A starting size only: a broken byte can grow to three bytes as U+FFFD or to four as an
    // escape.
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto step = utf8StepAt(bytes, i);
        if (step.wellFormed) {
            text.append(bytes.substr(i, step.length));
        } else {
            replace(text, bytes.substr(i, step.length));
        }
        i += step.length;
    }
    return text;
}

}  // namespace

// EF BF BD is U+FFFD in UTF-8. "a", E2 82, "z" becomes "a", one U+FFFD and "z", because E2 82 is a
// single broken part.
std::string repairedUTF8(std::string_view bytes) {
    return replacingBrokenUTF8(
        bytes, [](std::string& text, std::string_view) { text.append("\xEF\xBF\xBD"); });
}

std::string escapedBrokenUTF8(std::string_view bytes) {
    return replacingBrokenUTF8(bytes, [](std::string& text, std::string_view broken) {
        for (const char byte : broken) {
            // Without the cast a plain char may be negative and would not print as two hex digits.
            text += fmt::format("\\x{:02x}", static_cast<unsigned char>(byte));
        }
    });
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    // The leading 0 is there before the walk, so an empty text gives just {0}, and a text of n
    // clusters gives n + 1 entries.
    std::vector<std::size_t> boundaries{0};
    forEachGraphemeEnd(text, [&](std::size_t end) {
        boundaries.push_back(end);
        return true;
    });
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

std::vector<std::size_t> leadingGraphemeBoundaries(std::string_view text, std::size_t maxCount) {
    std::vector<std::size_t> boundaries{0};
    // The visitor adds an end before it checks the limit, so a limit of zero has to be handled
    // first.
    if (maxCount == 0) return boundaries;
    forEachGraphemeEnd(text, [&](std::size_t end) {
        boundaries.push_back(end);
        // The list also holds the leading 0. With `maxCount` 2 and "abc" the walk stops at {0, 1,
        // 2}.
        return boundaries.size() <= maxCount;
    });
    return boundaries;
}

std::size_t graphemeCount(std::string_view text) {
    if (isASCII(text)) {
        // Every ASCII byte is a cluster of its own except CR LF, which is one.
        std::size_t count = text.size();
        for (std::size_t at = text.find('\r'); at != std::string_view::npos;
             at = text.find('\r', at + 1)) {
            // "\r\r\n" starts at 3 and loses one for its second CR, giving 2; a CR without LF
            // still counts.
            if (at + 1 < text.size() && text[at + 1] == '\n') --count;
        }
        return count;
    }
    std::size_t count = 0;
    forEachGraphemeEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    const auto boundaries = graphemeBoundaries(text);
    // There is one boundary more than there are clusters. For "abcd" and 2 the cut is at
    // boundaries[2], giving "ab"; for 4 the test is 5 >= 5 and the whole text is returned.
    if (count + 1 >= boundaries.size()) return text;
    return text.substr(0, boundaries[count]);
}

std::string_view graphemeSuffix(std::string_view text, std::size_t count) {
    const auto boundaries = graphemeBoundaries(text);
    if (count + 1 >= boundaries.size()) return text;
    // Counts back from the last boundary: for "abcd" and 1 it is boundaries[3], giving "d". A
    // count of 0 starts at the end and gives an empty view.
    return text.substr(boundaries[boundaries.size() - 1 - count]);
}

std::string lowercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot()));
}

// The result can have another length than the input: "ß" becomes "SS". Offsets into the original
// do not carry over.
std::string uppercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toUpper(icu::Locale::getRoot()));
}

// Folding does not normalize: a precomposed "é" and "e" with a combining accent stay different
// unless both go through nfc() first.
std::string caseFolded(std::string_view text) { return toUTF8(fromUTF8(text).foldCase()); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Equal bytes settle the answer without two conversions through UTF-16.
    return a == b || caseFolded(a) == caseFolded(b);
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normalized = nfcNormalizer().normalize(fromUTF8(text), status);
    if (U_FAILURE(status)) throw VexaPlainError("ICU NFC failed");
    return toUTF8(normalized);
}

bool isNFC(std::string_view text) {
    // ASCII has nothing to compose or reorder, so ICU need not be asked.
    if (isASCII(text)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = nfcNormalizer().isNormalizedUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    // A failure counts as not normalized, so a caller that skips nfc() on true will still run it.
    return U_SUCCESS(status) && normalized;
}

std::string_view trimmed(std::string_view text) {
    return trimmedWhile(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

// Tab is a control character, not a space separator, so it is named separately. "\t a \n" becomes
// "a \n": the line feed stops the trimming from the right.
std::string_view trimmedLineWhitespace(std::string_view text) {
    return trimmedWhile(text,
                        [](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string visibleControls(std::string_view text, bool keepsLayout) {
    // Repaired first, so that below a byte of 0x80 or more is known to belong to a well-formed
    // sequence.
    const std::string valid = repairedUTF8(text);
    std::string shown;
    shown.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size(); ++at) {
        const auto byte = static_cast<unsigned char>(valid[at]);
        // U+0080 to U+009F: a terminal may take U+009B for ESC [.
        if (byte == 0xC2 && at + 1 < valid.size() &&
            static_cast<unsigned char>(valid[at + 1]) <= 0x9F) {
            shown += fmt::format("\\u{:04x}", static_cast<unsigned char>(valid[++at]));
        } else if ((byte >= 0x20 && byte != 0x7F) ||
                   (keepsLayout && (byte == '\n' || byte == '\t'))) {
            // Bytes of longer sequences pass through here one at a time and come out unchanged.
            shown.push_back(valid[at]);
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            // A carriage return is escaped even when `keepsLayout` is set, since it would let
            // later text overwrite the line.
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else {
            shown += fmt::format("\\x{:02x}", byte);
        }
    }
    return shown;
}

int compareLocalized(std::string_view a, std::string_view b, bool caseInsensitive,
                     std::string_view localeID) {
    // Collators are not thread-safe: each thread caches its own per locale and strength.
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    // Strength is part of the key because it is set on the collator itself. An empty `localeID`
    // has its own entry, so the process's locale is settled at the first such comparison on each
    // thread.
    const std::string cacheKey = std::string(localeID) + (caseInsensitive ? "|ci" : "|cs");
    auto found = collators.find(cacheKey);
    if (found == collators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = localeID.empty() ? icu::Locale::getDefault()
                                              : icu::Locale(std::string(localeID).c_str());
        // The C locale becomes ICU's en_US_POSIX, which orders by code point whatever the
        // strength; the neutral root ordering is what a user expects there.
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) throw VexaPlainError("ICU collator unavailable");
        // Secondary strength ignores case but still tells accents apart: "a" equals "A" but not
        // "á". Tertiary strength tells case apart as well.
        collator->setStrength(caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
        // Stored only once it is fully set up; a failure above leaves no entry, and the next call
        // tries again.
        found = collators.emplace(cacheKey, std::move(collator)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = found->second->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) throw VexaPlainError("ICU collation failed");
    // ICU's results are -1, 0 and 1. Zero means equal at the chosen strength, not equal bytes.
    return static_cast<int>(result);
}

}  // namespace vexa_unicode
