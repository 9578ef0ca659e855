// ASCII-only text helpers for protocol text (schemes, hosts, header names, identifiers): case
// folding that touches only A-Z and a-z whatever the process locale, and slash trimming. Text a
// user reads goes through the Unicode helper instead.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vexa_ascii {

constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAlpha(char c) { return isUpper(c) || isLower(c); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr char lowercased(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char uppercased(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Every other byte, UTF-8 sequences included, stays as it is.
inline std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lowercased(c);
    return result;
}

inline std::string uppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = uppercased(c);
    return result;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowercased(x) == lowercased(y);
           });
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

inline bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Without every "/" at both ends; empty when nothing else is left.
inline std::string_view trimmedOfSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of('/');
    return text.substr(first, last - first + 1);
}

}  // namespace vexa_ascii
