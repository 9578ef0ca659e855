/*
 * Checks bytes for well-formed UTF-8 and cuts off a character left unfinished at the end. Both
 * functions take the expected length from the lead byte; the validator also decodes the value,
 * while the cut looks only at the last few bytes.
 */
#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"

#include <cstddef>

namespace {

// The length of the sequence a lead byte starts; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xe0) == 0xc0) return 2;
    if ((lead & 0xf0) == 0xe0) return 3;
    if ((lead & 0xf8) == 0xf0) return 4;
    return 0;
}

}  // namespace

bool vexaIsValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = sequenceLength(lead);
        if (length == 0 || i + length > bytes.size()) return false;
        if (length == 1) {
            ++i;
            continue;
        }
        constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Keeps the lead byte's payload bits: E2 82 AC has length 3, so E2 & 0x0f gives 2, and the
        // loop builds 0x20AC, above the minimum 0x800.
        char32_t value = lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            value = (value << 6) | (next & 0x3f);
        }
        if (value < kMinimum[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view vexaDroppingIncompleteUTF8Tail(std::string_view bytes) {
    // Walk back over at most three continuation bytes to the lead byte of the last sequence.
    std::size_t continuation = 0;
    while (continuation < 3 && continuation < bytes.size() &&
           (static_cast<unsigned char>(bytes[bytes.size() - 1 - continuation]) & 0xc0) == 0x80) {
        ++continuation;
    }
    // Empty input or nothing but continuation bytes: there is no lead byte, and the index below
    // would wrap.
    if (continuation == bytes.size()) return bytes;
    const std::size_t leadIndex = bytes.size() - 1 - continuation;
    const std::size_t length = sequenceLength(static_cast<unsigned char>(bytes[leadIndex]));
    // E2 82 at the end has two of its three bytes, so both are dropped.
    if (length > 1 && continuation + 1 < length) return bytes.substr(0, leadIndex);
    return bytes;
}
