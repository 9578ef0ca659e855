/*
 * Checks that VexaCryptoLibrary refuses a library it cannot use, giving the loader's reason, and
 * that the process-wide instance hashes correctly.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "Support/VexaLibraryLoadCases.hpp"
#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"

namespace {

TEST(VexaCryptoLibrary, ALibraryThatCannotServeNamesItselfAndTheLoadersReason) {
    constexpr vexa_test::LibraryRefusalCase kCases[] = {
        {"libvexa-no-such-library.so.3", "No such file"},
        // Loads, but holds none of libcrypto's functions.
        {"libm.so.6", "EVP_sha256"},
    };
    for (const auto& c : kCases) vexa_test::expectLibraryRefused<VexaCryptoLibrary>(c);
}

TEST(VexaCryptoLibrary, TheProcessWideLibraryIsLoadedOnceAndHashes) {
    const VexaCryptoLibrary& crypto = VexaCryptoLibrary::shared();
    // Equal addresses show that both accessors hand out one instance.
    EXPECT_EQ(&crypto, VexaCryptoLibrary::sharedIfLoadable());
    std::array<unsigned char, 32> digest{};
    constexpr std::string_view kText = "abc";
    crypto.SHA256(reinterpret_cast<const unsigned char*>(kText.data()), kText.size(),
                  digest.data());
    // The first bytes of SHA-256("abc").
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[1], 0x78);
    // The last of the 32 bytes shows that the digest was written to its full length.
    EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
