// Percent-encoding for the addresses the kit builds: ASCII letters and digits always stay, so do
// the marks a caller names; every other byte becomes "%XX" in upper-case hex.
#pragma once

#include <string>
#include <string_view>

inline std::string vexaPercentEncoded(std::string_view text, std::string_view keptMarks) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                  (byte >= '0' && byte <= '9');
        if (alphanumeric || keptMarks.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// A query value: "&", "=", "+" and "#" are encoded too, so that no value splits the query.
inline std::string vexaPercentEncodedQueryValue(std::string_view text) {
    return vexaPercentEncoded(text, "-._~!$'()*,;:@/?");
}
