/*
 * Checks a streaming SHA-256 hasher on its two code paths, chosen by a constructor flag. Known
 * digests pin the results first, then the paths are compared with each other on pseudo-random
 * bytes. Input is fed in pieces of varying size, since a digest must not depend on how the bytes
 * were split.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/LumoSha256.hpp"

namespace {

// The piece size must be above zero or the loop would never advance. The last piece is cut to what
// remains, and empty input goes straight to finishHex without an update.
std::string hexOf(std::string_view bytes, bool useInstructions, std::size_t piece) {
    LumoSha256 hasher(useInstructions);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        hasher.update(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    return hasher.finishHex();
}

// The published examples, whole and in pieces of every size that splits blocks differently, on
// both paths.
TEST(LumoSha256, PublishedExamples) {
    const struct {
        std::string text;
        std::string_view digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
         "rlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const bool useInstructions : {true, false}) {
        for (const auto& each : cases) {
            // SHA-256 works on 64-byte blocks, so 63, 64 and 65 fall just short of, on and just
            // past a block. The largest, 1,048,576, exceeds the million-byte text and hands each
            // example over in one call.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                            std::size_t{65}, std::size_t{1} << 20}) {
                SCOPED_TRACE(::testing::Message()
                             << "instructions " << useInstructions << ", " << each.text.size()
                             << " bytes in pieces of " << piece);
                EXPECT_EQ(hexOf(each.text, useInstructions, piece), each.digest);
            }
        }
    }
}

// The two paths agree on every length around the block and padding boundaries, and on a long
// input handed in uneven pieces.
TEST(LumoSha256, BothPathsAgreeOnEveryLength) {
    // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 random(20251220);
    std::string bytes(1'000'003, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    for (std::size_t length = 0; length <= 200; ++length) {
        const std::string_view prefix(bytes.data(), length);
        // Padding needs at least 9 bytes, so 55 bytes still fit one block while 56 spill into a
        // second. The piece of length + 1 passes the prefix whole and stays above zero when the
        // length is 0.
        EXPECT_EQ(hexOf(prefix, true, 7), hexOf(prefix, false, length + 1)) << length;
    }
    // Pieces of 4,093 leave partial blocks between updates, while 65,536 is a whole number of
    // blocks.
    EXPECT_EQ(hexOf(bytes, true, 4'093), hexOf(bytes, false, 65'536));
}

}  // namespace
