// Reading HTTP bodies as text: whether bytes are well-formed UTF-8, and the cut of a body that
// was read only up to a byte limit, so that a character split by the cut does not spoil the rest.
#pragma once

#include <string_view>

// Well-formed UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool vexaIsValidUTF8(std::string_view bytes);

// The bytes without a trailing sequence that is only the beginning of one character (at most
// three bytes); everything else is returned unchanged.
std::string_view vexaDroppingIncompleteUTF8Tail(std::string_view bytes);
