/*
 * Turns one language's pack texts into a searchable catalog and answers lookups against it. The
 * constructor drops empty texts, splits each template into the literal pieces around its
 * placeholders and files it in a bucket named after its opening or closing characters. A lookup
 * tries exact texts first, then just the buckets that match the two ends of the text. The first
 * template that fits takes the run-time values out of the English text and puts them into the
 * translation. Lengths are counted in graphemes, positions in bytes.
 */
#include "VexaKit/Localization/VexaLanguageCatalog.hpp"

#include <algorithm>
#include <charconv>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

std::string placeholder(std::size_t number) { return "{" + std::to_string(number) + "}"; }

// The list must be in ascending order, because the binary search relies on it.
bool isBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
}

// First occurrence of `needle` in text[from, to) that starts and ends on grapheme boundaries.
std::optional<std::size_t> findAligned(std::string_view text, std::string_view needle,
                                       std::size_t from, std::size_t to,
                                       const std::vector<std::size_t>& boundaries) {
    // An occurrence can begin on a boundary and still end inside a character: "e" before a
    // combining accent is passed over and the search goes on one byte further. The bound `to`
    // keeps a match from reaching into the closing literal.
    for (std::size_t at = text.find(needle, from);
         at != std::string_view::npos && at + needle.size() <= to; at = text.find(needle, at + 1)) {
        if (isBoundary(boundaries, at) && isBoundary(boundaries, at + needle.size())) return at;
    }
    return std::nullopt;
}

}  // namespace

// Each marker is sought behind the one before it, so placeholders count only in rising order from
// {0}. "Deleted {0} files" gives the literals "Deleted " and " files" with weight 8 + 6 = 14; in
// "{1} of {0}" the "{1}" stays literal text.
std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view source,
                                                          std::string_view target) {
    CompiledTemplate compiled;
    std::size_t cursor = 0;
    std::size_t count = 0;
    while (true) {
        const std::string marker = placeholder(count);
        const std::size_t found = source.find(marker, cursor);
        if (found == std::string_view::npos) break;
        compiled.sourceLiterals_.emplace_back(source.substr(cursor, found - cursor));
        cursor = found + marker.size();
        ++count;
    }
    if (count == 0) return std::nullopt;
    // Empty pieces are kept, so there is one literal more than placeholders, and front() and
    // back() are the two ends that apply() checks.
    compiled.sourceLiterals_.emplace_back(source.substr(cursor));
    for (const auto& literal : compiled.sourceLiterals_) {
        compiled.literalWeight_ += vexa_unicode::graphemeCount(literal);
    }
    if (compiled.literalWeight_ < 2) return std::nullopt;
    compiled.placeholderCount_ = count;
    compiled.targetTemplate_ = std::string(target);
    return compiled;
}

std::optional<std::string> CompiledTemplate::apply(std::string_view text) const {
    const auto boundaries = vexa_unicode::graphemeBoundaries(text);
    if (boundaries.size() - 1 < literalWeight_) return std::nullopt;

    const std::string& first = sourceLiterals_.front();
    const std::string& last = sourceLiterals_.back();
    if (!first.empty() && (!text.starts_with(first) || !isBoundary(boundaries, first.size())))
        return std::nullopt;
    if (!last.empty() &&
        (!text.ends_with(last) || !isBoundary(boundaries, text.size() - last.size()))) {
        return std::nullopt;
    }
    // For "Deleted {0} files" on the 15 bytes of "Deleted 3 files", the body runs from 8 to 15 - 6
    // = 9 and the value is "3".
    const std::size_t bodyStart = first.size();
    if (last.size() > text.size() || text.size() - last.size() < bodyStart) return std::nullopt;
    const std::size_t bodyEnd = text.size() - last.size();

    std::vector<std::string_view> values;
    std::size_t cursor = bodyStart;
    for (std::size_t i = 1; i + 1 < sourceLiterals_.size(); ++i) {
        const std::string& middle = sourceLiterals_[i];
        // Adjacent placeholders, as in "{0}{1}", give no point at which to divide their values.
        if (middle.empty()) return std::nullopt;
        // The earliest occurrence ends the value: "Moved {0} to {1}" on "Moved a to b to c" yields
        // "a" and "b to c". An empty value rejects the template.
        const auto found = findAligned(text, middle, cursor, bodyEnd, boundaries);
        if (!found || *found == cursor) return std::nullopt;
        values.push_back(text.substr(cursor, *found - cursor));
        cursor = *found + middle.size();
    }
    if (cursor >= bodyEnd) return std::nullopt;
    values.push_back(text.substr(cursor, bodyEnd - cursor));
    return fillPlaceholders(targetTemplate_, values);
}

std::string fillPlaceholders(std::string_view pattern,
                             const std::vector<std::string_view>& values) {
    std::string result;
    result.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) break;
        result.append(pattern.substr(at, open - at));
        const std::size_t close = pattern.find('}', open + 1);
        std::size_t number = 0;
        const std::string_view digits = close == std::string_view::npos
                                            ? std::string_view{}
                                            : pattern.substr(open + 1, close - open - 1);
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Only plain decimal numbers count: "{01}", "{x}" and a number too large for size_t stay
        // as text.
        const bool canonical = !digits.empty() && parsed.ec == std::errc{} &&
                               parsed.ptr == digits.data() + digits.size() &&
                               (digits.size() == 1 || digits.front() != '0');
        if (canonical && number < values.size()) {
            result.append(values[number]);
            at = close + 1;
        } else {
            // Just the brace is copied and the scan resumes right behind it, so "{{0}}" with the
            // value "x" becomes "{x}".
            result.push_back('{');
            at = open + 1;
        }
    }
    result.append(pattern.substr(std::min(at, pattern.size())));
    return result;
}

LoadedLanguageCatalog::LoadedLanguageCatalog(
    TextMap strings, const std::vector<std::pair<std::string, std::string>>& templates)
    : strings_(std::move(strings)) {
    std::erase_if(strings_, [](const auto& entry) { return entry.second.empty(); });
    for (const auto& [source, target] : templates) {
        if (target.empty()) continue;
        auto compiled = CompiledTemplate::compile(source, target);
        if (!compiled) continue;
        const std::string& first = compiled->sourceLiterals().front();
        const std::string& last = compiled->sourceLiterals().back();
        // The opening literal decides the bucket if it has two graphemes or more, else the closing
        // one does. "Deleted {0}" goes under "Del"; "{0} of {1}" has no usable end and is not
        // filed.
        if (vexa_unicode::graphemeCount(first) >= 2) {
            byPrefix_[std::string(vexa_unicode::graphemePrefix(first, 3))].push_back(
                std::move(*compiled));
        } else if (vexa_unicode::graphemeCount(last) >= 2) {
            bySuffix_[std::string(vexa_unicode::graphemeSuffix(last, 3))].push_back(
                std::move(*compiled));
        }
    }
    for (Buckets* buckets : {&byPrefix_, &bySuffix_}) {
        for (auto& [bucketKey, list] : *buckets) {
            // The template with more literal text must be tried first: "Deleted {0}" would also
            // fit "Deleted 3 files" and carry "3 files" over untranslated. Equal weights keep the
            // order in which they were filed.
            std::stable_sort(list.begin(), list.end(),
                             [](const CompiledTemplate& a, const CompiledTemplate& b) {
                                 return a.literalWeight() > b.literalWeight();
                             });
        }
    }
}

const std::shared_ptr<const LoadedLanguageCatalog>& LoadedLanguageCatalog::empty() {
    static const auto catalog = std::make_shared<const LoadedLanguageCatalog>(
        TextMap{}, std::vector<std::pair<std::string, std::string>>{});
    return catalog;
}

std::optional<std::string> LoadedLanguageCatalog::applyBucket(const Buckets& buckets,
                                                              std::string_view bucketKey,
                                                              std::string_view en) const {
    const auto found = buckets.find(std::string(bucketKey));
    if (found == buckets.end()) return std::nullopt;
    for (const auto& compiled : found->second) {
        if (auto filled = compiled.apply(en)) return filled;
    }
    return std::nullopt;
}

std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key,
                                                         std::string_view en) const {
    // A text under the key goes before one under the English wording, so the same English word can
    // be translated differently by key.
    if (key && !strings_.empty()) {
        if (const auto found = strings_.find(std::string(*key));
            found != strings_.end() && !found->second.empty()) {
            return found->second;
        }
    }
    if (const auto found = strings_.find(std::string(en));
        found != strings_.end() && !found->second.empty()) {
        return found->second;
    }
    // A template needs two literal graphemes and a value of at least one, so shorter texts cannot
    // fit.
    if (vexa_unicode::graphemeCount(en) <= 2 || (byPrefix_.empty() && bySuffix_.empty()))
        return std::nullopt;
    // Bucket names are two or three graphemes long, hence both lengths; a template such as "# {0}"
    // is found on the second turn.
    for (std::size_t length : {3u, 2u}) {
        if (auto filled = applyBucket(byPrefix_, vexa_unicode::graphemePrefix(en, length), en))
            return filled;
    }
    for (std::size_t length : {3u, 2u}) {
        if (auto filled = applyBucket(bySuffix_, vexa_unicode::graphemeSuffix(en, length), en))
            return filled;
    }
    return std::nullopt;
}
