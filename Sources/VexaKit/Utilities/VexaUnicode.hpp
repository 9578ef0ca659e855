// Unicode text operations on UTF-8 strings: grapheme clusters, case mapping, NFC, trimming and
// collation. Every "character" count in the system goes through here, never through bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_unicode {

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF. NUL bytes are valid.
bool isValidUTF8(std::string_view bytes);
// Valid UTF-8 with each maximal ill-formed subpart replaced by one U+FFFD (the Unicode practice).
std::string repairedUTF8(std::string_view bytes);
// Valid UTF-8 with each byte of an ill-formed subpart written as "\xhh": unlike a U+FFFD, the
// escape still tells which name it was (a file name of another encoding, say).
std::string escapedBrokenUTF8(std::string_view bytes);

// Byte offsets of every grapheme-cluster boundary, starting with 0 and ending with text.size().
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

// Byte offsets of the first boundaries only: 0, then the end of each of at most `maxCount`
// clusters. Stops early, so a long text is not walked to its end.
std::vector<std::size_t> leadingGraphemeBoundaries(std::string_view text, std::size_t maxCount);

std::size_t graphemeCount(std::string_view text);

// The first / last `count` grapheme clusters (the whole text when it is shorter).
std::string_view graphemePrefix(std::string_view text, std::size_t count);
std::string_view graphemeSuffix(std::string_view text, std::size_t count);

// Full case mapping, locale-independent (root locale).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// Full case folding, for case-insensitive equality.
std::string caseFolded(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

std::string nfc(std::string_view text);
// Whether the text is already in NFC, so nfc() can be skipped. Expects valid UTF-8.
bool isNFC(std::string_view text);

// Text from outside (a file, a server's output) made safe to show or log: control characters (C0,
// DEL, C1), which a terminal would obey, become visible escapes ("\x1b", "\n", "\u009b") and
// bytes that are not UTF-8 become U+FFFD; the rest stays as it is. `keepsLayout` keeps line
// feeds and tabs.
std::string visibleControls(std::string_view text, bool keepsLayout);

// Removes Unicode white space (line breaks included) from both ends.
std::string_view trimmed(std::string_view text);
// Removes space separators (category Zs) and tabs from both ends; line breaks stay.
std::string_view trimmedLineWhitespace(std::string_view text);

// Localized comparison: negative, zero or positive. `localeID` empty = the process's locale.
int compareLocalized(std::string_view a, std::string_view b, bool caseInsensitive,
                     std::string_view localeID = {});

}  // namespace vexa_unicode
