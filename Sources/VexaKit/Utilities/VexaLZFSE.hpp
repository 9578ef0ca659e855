// Decoder for LZFSE streams, the compressed form of the bundled language packs
// (`<tag>.json.lzfse`). Input is treated as untrusted: every length, table and distance is checked,
// output is capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "VexaKit/Localization/VexaPlainError.hpp"

// The input is not a complete, well-formed LZFSE stream, or it decodes past the output limit.
class VexaLZFSEError : public VexaPlainError {
public:
    using VexaPlainError::VexaPlainError;
};

namespace vexa_lzfse {

inline constexpr std::size_t kDefaultMaxOutput = std::size_t{64} * 1024 * 1024;

// Decodes a whole stream: blocks ("bvx-", "bvxn", "bvx1", "bvx2") up to the end marker "bvx$".
// Bytes after the end marker are ignored, as the format's own decoder does. Throws
// VexaLZFSEError on any malformed or truncated input and when the output would exceed maxOutput.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> input,
                                     std::size_t maxOutput = kDefaultMaxOutput);

}  // namespace vexa_lzfse
