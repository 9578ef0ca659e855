// The random and challenge strings of the browser sign-in (PKCE, RFC 7636, method S256), and
// the pages the manager answers the browser with once the code is redeemed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace VexaPKCECrypto {

// base64url (RFC 4648 section 5, no fill characters) of `byteCount` bytes from OpenSSL's
// CSPRNG. Throws std::runtime_error when the generator fails: there is no weaker fallback.
std::string randomBase64URL(std::size_t byteCount);
// base64url of the SHA-256 digest of the text's bytes: 43 characters.
std::string sha256Base64URL(std::string_view text);
std::string base64URL(std::string_view bytes);

}  // namespace VexaPKCECrypto

namespace vexa_browser_sign_in {

std::string successPage(VexaLanguage language);
std::string codeExpiredPage(VexaLanguage language);

}  // namespace vexa_browser_sign_in
