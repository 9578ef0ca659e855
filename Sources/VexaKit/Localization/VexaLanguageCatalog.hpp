// One language's loaded translations in searchable form: exact texts by key or English text,
// and templates with numbered placeholders ("Deleted {0} files") for texts built at run time.
// Built and queried only by the localization store.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// An English template and its translation, ready for matching.
class CompiledTemplate {
public:
    // Absent when the source has no {0} or its literal text is shorter than 2 characters.
    static std::optional<CompiledTemplate> compile(std::string_view source,
                                                   std::string_view target);

    // The translation filled with the values taken from `text`, or absent when it does not fit.
    std::optional<std::string> apply(std::string_view text) const;

    const std::vector<std::string>& sourceLiterals() const { return sourceLiterals_; }
    std::size_t placeholderCount() const { return placeholderCount_; }
    const std::string& targetTemplate() const { return targetTemplate_; }
    std::size_t literalWeight() const { return literalWeight_; }

private:
    CompiledTemplate() = default;

    std::vector<std::string> sourceLiterals_;
    std::size_t placeholderCount_ = 0;
    std::string targetTemplate_;
    std::size_t literalWeight_ = 0;
};

// Replaces {0}, {1}, ... in `pattern` by `values` in one left-to-right pass: a value that itself
// holds "{1}" is not expanded again; a placeholder without a value stays as written.
std::string fillPlaceholders(std::string_view pattern, const std::vector<std::string_view>& values);

class LoadedLanguageCatalog {
public:
    using TextMap = std::unordered_map<std::string, std::string>;

    // `templates` in the order they are filed; entries with empty values are skipped.
    LoadedLanguageCatalog(TextMap strings,
                          const std::vector<std::pair<std::string, std::string>>& templates);

    // The shared catalog of a language without packs.
    static const std::shared_ptr<const LoadedLanguageCatalog>& empty();

    std::optional<std::string> lookup(std::optional<std::string_view> key,
                                      std::string_view en) const;

    const TextMap& strings() const { return strings_; }
    bool isEmpty() const { return strings_.empty() && byPrefix_.empty() && bySuffix_.empty(); }

private:
    using Buckets = std::unordered_map<std::string, std::vector<CompiledTemplate>>;

    std::optional<std::string> applyBucket(const Buckets& buckets, std::string_view bucketKey,
                                           std::string_view en) const;

    TextMap strings_;
    Buckets byPrefix_;
    Buckets bySuffix_;
};
