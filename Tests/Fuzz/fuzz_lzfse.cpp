// Untrusted bytes through the LZFSE decoder: it must never crash or read out of bounds, must
// either decode or throw its own error, and must keep to the output cap it is given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaLZFSE.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small enough that a stream claiming a huge output fails fast instead of filling memory.
    constexpr std::size_t kOutputCap = 1024 * 1024;
    try {
        const auto output = vexa_lzfse::decompress(std::span(data, size), kOutputCap);
        vexa_fuzz::require(output.size() <= kOutputCap, "decoded past the output cap", size);
    } catch (const VexaLZFSEError&) {
        // Malformed input is reported, never decoded into something.
    }
    return 0;
}
