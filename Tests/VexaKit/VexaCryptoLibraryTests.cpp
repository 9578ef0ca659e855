#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"

namespace {

TEST(VexaCryptoLibrary, ALibraryThatCannotServeNamesItselfAndTheLoadersReason) {
    struct Case {
        std::string_view fileName;
        std::string_view reason;  // part of the loader's own reason
    };
    constexpr Case kCases[] = {
        {"libvexa-no-such-library.so.3", "No such file"},
        // Loads, but holds none of libcrypto's functions.
        {"libm.so.6", "EVP_sha256"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fileName);
        try {
            VexaCryptoLibrary library{std::string(c.fileName)};
            ADD_FAILURE() << "the library loaded";
        } catch (const VexaPlainError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with(std::string(c.fileName) + " could not be loaded: "))
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(VexaCryptoLibrary, TheProcessWideLibraryIsLoadedOnceAndHashes) {
    const VexaCryptoLibrary& crypto = VexaCryptoLibrary::shared();
    EXPECT_EQ(&crypto, VexaCryptoLibrary::sharedIfLoadable());
    std::array<unsigned char, 32> digest{};
    constexpr std::string_view kText = "abc";
    crypto.SHA256(reinterpret_cast<const unsigned char*>(kText.data()), kText.size(),
                  digest.data());
    // The first bytes of SHA-256("abc").
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
