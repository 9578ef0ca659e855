// The retrieval engine's tokenizer and the text measures its chunkers and citations share.
// Chunk terms, query terms and file-name terms all come from tokenize(), so they always agree;
// every length here counts user-perceived characters (grapheme clusters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo_text {

// Lower-cased runs of letters, marks and numbers in text order, repeats kept, each in NFC.
// Runs of one character are dropped unless they are a decimal digit.
std::vector<std::string> tokenize(std::string_view text);

// Count of each distinct token; canonically equivalent tokens are one term.
std::map<std::string, std::int64_t> termFrequencies(const std::vector<std::string>& tokens);

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// Byte offsets of the first character boundaries: 0, then the end of each character, for at
// most `maxCharacters` characters. Stops early at the end of the text.
std::vector<std::size_t> leadingCharacterBoundaries(std::string_view text,
                                                    std::size_t maxCharacters);

// Removes whitespace (categories Z*, U+0009...U+000D and U+0085) from both ends.
std::string_view trimmedWhitespace(std::string_view text);

// Removes line whitespace (category Zs and U+0009) from both ends.
std::string_view trimmedLineWhitespace(std::string_view text);

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// The bytes as text: UTF-8 when valid, else ISO Latin-1 (which accepts every byte).
std::string decodeUTF8OrLatin1(std::string bytes);

// Valid UTF-8 with each byte that does not begin a well-formed sequence replaced by U+FFFD, so
// a cut-off sequence gives one replacement per byte.
std::string repairedUTF8(std::string_view bytes);

// The NFC form, computed only when the text is not already normalized.
std::string nfc(std::string_view text);

}  // namespace lumo_text
