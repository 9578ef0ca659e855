/*
 * Filters out secrets too short or malformed to mask, then replaces the rest one after another in
 * a copy of the text.
 */
#include "VexaKit/Utilities/VexaSecretMask.hpp"

#include <algorithm>
#include <vector>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace vexa_secret_mask {

std::string masked(std::string_view text, std::span<const std::string> secrets) {
    std::vector<std::string_view> maskable;
    for (const std::string& secret : secrets) {
        if (!vexa_unicode::isValidUTF8(secret) ||
            vexa_unicode::graphemeCount(secret) < kMinimumLength)
            continue;
        maskable.push_back(secret);
    }
    std::sort(maskable.begin(), maskable.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    std::string result(text);
    for (const std::string_view secret : maskable) {
        // The search resumes behind the inserted mask; starting again at `at` would find a secret
        // such as "REDACTED" inside the mask and never end.
        for (std::size_t at = result.find(secret); at != std::string::npos;
             at = result.find(secret, at + kMask.size())) {
            result.replace(at, secret.size(), kMask);
        }
    }
    return result;
}

}  // namespace vexa_secret_mask
