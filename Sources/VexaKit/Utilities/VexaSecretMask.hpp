// Takes known secrets (the key a request carried) out of text that came back from a peer: a
// server may quote the key it refused in its error. The engines apply it to their errors before
// anyone shows, stores, answers or logs them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vexa_secret_mask {

// What stands where a secret was: the logger's own mark for a removed key.
inline constexpr std::string_view kMask = "[REDACTED_KEY]";

// Shorter secrets stay in the text. Real provider keys and account tokens are far longer; a
// secret of a few characters ("test", "ollama", "1234") also appears in ordinary text (a
// runtime's name, a model tag, a number), which masking would mangle, and it guards little.
// The logger's bearer rule starts at the same length.
inline constexpr std::size_t kMinimumLength = 8;

// `text` with every occurrence of each secret of at least kMinimumLength characters replaced
// by kMask; longer secrets first, so one that contains another goes whole. Blank secrets and
// secrets that are not valid UTF-8 are ignored.
std::string masked(std::string_view text, std::span<const std::string> secrets);

}  // namespace vexa_secret_mask
