/*
 * Produces the secrets and the closing pages of the browser sign-in. Random bytes and SHA-256
 * digests both pass through base64URL, so the results can stand in a web address without escaping.
 * The page functions choose a status, a colour and a text in the wanted language, and return a
 * whole HTTP answer for the loopback connection.
 */
#include "VexaKit/Cloud/VexaBrowserSignIn.hpp"

#include <stdexcept>
#include <vector>

#include "VexaKit/Cloud/VexaLoopbackCallbackListener.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"

namespace VexaPKCECrypto {

// OpenSSL's block encoder writes four characters for each started group of three bytes, then a
// closing zero byte, hence the + 1. For 32 bytes that is 4 * 11 + 1 = 45 places and a length of
// 44; dropping one '=' leaves 43.
std::string base64URL(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = VexaCryptoLibrary::shared().EncodeBlock(
        reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    std::string out;
    out.reserve(encoded.size());
    for (const char c : encoded) {
        if (c == '+') {
            out += '-';
        } else if (c == '/') {
            out += '_';
        } else if (c != '=') {
            out += c;
        }
    }
    return out;
}

// A count of 16 gives 22 characters; a count of 0 skips the generator and gives empty text.
std::string randomBase64URL(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount, 0);
    // A predictable verifier or state would defeat the point; never fall back to a weaker source.
    if (byteCount > 0 &&
        VexaCryptoLibrary::shared().RAND_bytes(bytes.data(), static_cast<int>(byteCount)) != 1) {
        throw VexaPlainError("The system's secure random generator failed.");
    }
    return base64URL(std::string_view(reinterpret_cast<const char*>(bytes.data()), byteCount));
}

// The verifier is hashed as the text that is later sent, not as the random bytes behind it.
std::string sha256Base64URL(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    VexaCryptoLibrary::shared().SHA256(reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), digest);
    return base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace VexaPKCECrypto

namespace vexa_browser_sign_in {

std::string successPage(VexaLanguage language) {
    return htmlResponse(
        200, "OK", "#3ee6a8",
        vexaText("✓ Trelvin Account Connected", "✓ Trelvin Hesabı Bağlandı", language),
        vexaText("Your shared credits are ready across all Trelvin apps. You "
                 "can close this browser tab.",
                 "Ortak kredileriniz tüm Trelvin uygulamalarında kullanıma "
                 "hazır. Bu tarayıcı sekmesini kapatabilirsiniz.",
                 language));
}

// The manager sends this page for any failed redemption, including a token that could not be
// stored.
std::string codeExpiredPage(VexaLanguage language) {
    return htmlResponse(
        400, "Bad Request", "#ff647c",
        vexaText("Connection code expired or invalid", "Bağlantı kodu geçersiz veya süresi doldu",
                 language),
        vexaText("Please return to your Trelvin app and click Connect again.",
                 "Lütfen Trelvin uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın.", language));
}

}  // namespace vexa_browser_sign_in
