#include "VexaKit/Utilities/VexaUnicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace vexa_unicode {

namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Break iterators are not thread-safe; each thread keeps its own clone.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}

}  // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries{0};
    if (text.empty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU cannot open text");
    auto& iterator = characterIterator();
    iterator.setText(utext.get(), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU cannot iterate text");
    for (int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next()) {
        boundaries.push_back(static_cast<std::size_t>(at));
    }
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

std::size_t graphemeCount(std::string_view text) { return graphemeBoundaries(text).size() - 1; }

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    const auto boundaries = graphemeBoundaries(text);
    if (count + 1 >= boundaries.size()) return text;
    return text.substr(0, boundaries[count]);
}

std::string_view graphemeSuffix(std::string_view text, std::size_t count) {
    const auto boundaries = graphemeBoundaries(text);
    if (count + 1 >= boundaries.size()) return text;
    return text.substr(boundaries[boundaries.size() - 1 - count]);
}

std::string lowercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toUpper(icu::Locale::getRoot()));
}

std::string caseFolded(std::string_view text) { return toUTF8(fromUTF8(text).foldCase()); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a == b || caseFolded(a) == caseFolded(b);
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFC unavailable");
    icu::UnicodeString normalized = normalizer->normalize(fromUTF8(text), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFC failed");
    return toUTF8(normalized);
}

std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int compareLocalized(std::string_view a, std::string_view b, bool caseInsensitive,
                     std::string_view localeID) {
    // Collators are not thread-safe: each thread caches its own per locale and strength.
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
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
        if (U_FAILURE(status)) throw std::runtime_error("ICU collator unavailable");
        collator->setStrength(caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
        found = collators.emplace(cacheKey, std::move(collator)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = found->second->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU collation failed");
    return static_cast<int>(result);
}

}  // namespace vexa_unicode
