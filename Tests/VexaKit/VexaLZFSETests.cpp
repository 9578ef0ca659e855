/*
 * Tests the LZFSE decompressor with three sources of input: fixture files with known plain text,
 * LZVN blocks written opcode by opcode, and v1 blocks assembled field by field. Small helpers cut,
 * join and patch these streams, so that one valid stream yields many broken ones. Valid input must
 * decode to the exact bytes. Broken input must raise VexaLZFSEError or, where flipped bytes may
 * still happen to decode, stay within the output limit. An end marker closes a stream, so helpers
 * that chain blocks take it off and append a single one at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaLZFSE.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies by the length of the view, so NUL bytes in binary fixtures are kept.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes readFixture(std::string_view name) {
    return bytesOf(
        vexa_test::readFile(vexa_test::fixturesDirectory() / "lzfse" / name));
}

struct Fixture {
    std::string_view plain;
    std::string_view compressed;
};

// Made by the format's reference encoder: raw, LZVN, several v2 blocks, incompressible data.
constexpr Fixture kFixtures[] = {
    {"tiny.json", "tiny.json.lzfse"},
    {"de.json", "de.json.lzfse"},
    {"big.json", "big.json.lzfse"},
    {"random.bin", "random.bin.lzfse"},
};

struct StreamCase {
    std::string_view name;
    Bytes stream;
    std::string_view want;
};

struct BrokenStream {
    std::string_view name;
    Bytes stream;
};

// Decodes, accepting only bounded output or a VexaLZFSEError; anything else fails the test.
void expectOutputOrCleanError(std::span<const std::uint8_t> input, std::size_t maxOutput) {
    try {
        // Just the size is checked, because a damaged stream may still decode, and its content is
        // then unknown.
        EXPECT_LE(vexa_lzfse::decompress(input, maxOutput).size(), maxOutput);
    } catch (const VexaLZFSEError&) {
    }
}

// Low byte first, the order the format uses: 1024, or 0x0400, is written as 00 04.
void appendU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x12345678 comes out as 78 56 34 12.
void appendU32(Bytes& out, std::uint32_t value) {
    appendU16(out, static_cast<std::uint16_t>(value));
    appendU16(out, static_cast<std::uint16_t>(value >> 16));
}

void appendText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Takes a copy and drops its last four bytes, the length of "bvx$". The stream must be at least
// that long and end with the marker, or the size wraps around or block data is lost.
Bytes withoutEndMarker(Bytes stream) {
    stream.resize(stream.size() - 4);
    return stream;
}

// The stream's first block followed by the end marker (the whole stream when it has one block).
Bytes firstBlockStream(const Bytes& stream) {
    constexpr std::string_view kV2Magic = "bvx2";
    // The size check comes first: it keeps both the four-byte comparison and the search from
    // offset 4 within the stream.
    if (stream.size() < 8 || !std::equal(kV2Magic.begin(), kV2Magic.end(), stream.begin())) {
        return stream;
    }
    // Starting at offset 4 skips the stream's own magic. The next block is found by its magic
    // bytes, not by adding up the sizes in the header.
    const auto second =
        std::search(stream.begin() + 4, stream.end(), kV2Magic.begin(), kV2Magic.end());
    if (second == stream.end()) return stream;
    Bytes first(stream.begin(), second);
    // The cut removed the original end marker along with the later blocks, and without one the
    // decoder would reject the stream.
    appendText(first, "bvx$");
    return first;
}

// ---- Reference-encoder fixtures ----

TEST(VexaLZFSE, EveryFixtureDecodesByteForByte) {
    for (const auto& fixture : kFixtures) {
        SCOPED_TRACE(fixture.compressed);
        EXPECT_EQ(vexa_lzfse::decompress(readFixture(fixture.compressed)),
                  readFixture(fixture.plain));
    }
}

TEST(VexaLZFSE, FirstBlockOfAMultiBlockStreamDecodesToAPrefix) {
    const Bytes first = firstBlockStream(readFixture("big.json.lzfse"));
    const Bytes plain = readFixture("big.json");
    const Bytes output = vexa_lzfse::decompress(first);
    ASSERT_GT(output.size(), 0u);
    // Being shorter than the whole shows that the cut really removed blocks, and it also keeps
    // std::equal from reading past the end of `plain`.
    ASSERT_LT(output.size(), plain.size());
    EXPECT_TRUE(std::equal(output.begin(), output.end(), plain.begin()));
}

TEST(VexaLZFSE, BlocksOfDifferentKindsChainIntoOneOutput) {
    Bytes stream;
    Bytes expected;
    // The fixture at both ends is the same, so its block kind has to decode at the start of the
    // output as well as after other kinds.
    for (const std::string_view name : {"tiny.json", "de.json", "random.bin", "tiny.json"}) {
        const Bytes blocks = withoutEndMarker(readFixture(std::string(name) + ".lzfse"));
        const Bytes plain = readFixture(name);
        stream.insert(stream.end(), blocks.begin(), blocks.end());
        expected.insert(expected.end(), plain.begin(), plain.end());
    }
    appendText(stream, "bvx$");
    EXPECT_EQ(vexa_lzfse::decompress(stream), expected);
}

TEST(VexaLZFSE, BytesAfterTheEndMarkerAreIgnored) {
    Bytes stream = readFixture("de.json.lzfse");
    // The extra text contains "bvx-", a real block magic, so a decoder that went on past the end
    // marker would stumble over it.
    appendText(stream, "trailing bytes bvx-");
    EXPECT_EQ(vexa_lzfse::decompress(stream), readFixture("de.json"));
}

TEST(VexaLZFSE, EveryTruncatedPrefixFailsCleanly) {
    for (const auto& fixture : kFixtures) {
        SCOPED_TRACE(fixture.compressed);
        const Bytes stream = readFixture(fixture.compressed);
        // Every prefix of the small streams; a spread of cuts plus the tail of the big one.
        const std::size_t stride = stream.size() > 100'000 ? 997 : 1;
        for (std::size_t length = 0; length < stream.size(); ++length) {
            // With a stride above 1 this keeps multiples of 997 and the last 64 lengths. A stream
            // of 200,000 bytes would be cut at 0, 997, 1994 and so on, then at each length from
            // 199,936 to 199,999. The full length is left out because it is valid.
            if (length % stride != 0 && length + 64 < stream.size()) continue;
            const auto prefix = std::span(stream).first(length);
            EXPECT_THROW(vexa_lzfse::decompress(prefix), VexaLZFSEError) << "length " << length;
        }
    }
}

TEST(VexaLZFSE, StreamWithoutEndMarkerIsAnError) {
    for (const auto& fixture : kFixtures) {
        SCOPED_TRACE(fixture.compressed);
        // All blocks are complete here, so the error can come from nothing but the missing marker.
        EXPECT_THROW(vexa_lzfse::decompress(withoutEndMarker(readFixture(fixture.compressed))),
                     VexaLZFSEError);
    }
}

TEST(VexaLZFSE, CorruptedBytesGiveAnErrorOrBoundedOutput) {
    // A flipped bit in a size field can announce a huge output; the cap bounds how much a damaged
    // stream may produce.
    constexpr std::size_t kCap = 4 * 1024 * 1024;
    constexpr std::array<std::uint8_t, 4> kPatterns = {0x01, 0x10, 0x80, 0xFF};
    for (const auto& fixture : kFixtures) {
        SCOPED_TRACE(fixture.compressed);
        // The big stream is cut to its first block, which keeps the loop quick under sanitizers.
        const Bytes original = firstBlockStream(readFixture(fixture.compressed));
        // Every byte of the first block's header, then a walk through the rest of the stream.
        const std::size_t headerBytes = std::min<std::size_t>(original.size(), 256);
        // Aims at roughly 300 steps past the header, but no finer than 7 bytes. A stream of 6,000
        // bytes is walked in steps of 20, and one of 600 bytes in steps of 7 because 600 / 300 is
        // just 2.
        const std::size_t stride = std::max<std::size_t>(7, original.size() / 300);
        for (std::size_t at = 0; at < original.size(); at += at < headerBytes ? 1 : stride) {
            for (const std::uint8_t pattern : kPatterns) {
                Bytes corrupted = original;
                // Each pattern is non-zero, so the XOR always changes the byte, and it is applied
                // to a fresh copy so that damage does not add up.
                corrupted[at] ^= pattern;
                SCOPED_TRACE(at);
                expectOutputOrCleanError(corrupted, kCap);
            }
        }
    }
}

TEST(VexaLZFSE, OutputBeyondTheLimitIsAnError) {
    for (const auto& fixture : kFixtures) {
        SCOPED_TRACE(fixture.compressed);
        const Bytes stream = readFixture(fixture.compressed);
        const std::size_t plainSize = readFixture(fixture.plain).size();
        // One byte too few must fail and the exact size must pass, which makes the limit
        // inclusive. The subtraction needs a fixture that is not empty.
        EXPECT_THROW(vexa_lzfse::decompress(stream, plainSize - 1), VexaLZFSEError);
        EXPECT_EQ(vexa_lzfse::decompress(stream, plainSize).size(), plainSize);
    }
}

TEST(VexaLZFSE, MalformedStreamStartsAreErrors) {
    const std::vector<std::string_view> cases = {
        "",      // empty input
        "bvx",   // too short for a magic number
        "bvxZ",  // unknown block kind
        "BVX$",  // magic numbers are case-sensitive
    };
    for (const auto text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(vexa_lzfse::decompress(bytesOf(text)), VexaLZFSEError);
    }
}

TEST(VexaLZFSE, MalformedV2HeadersAreErrors) {
    // The offsets patched below are those of a v2 header, so this fixture has to begin with a v2
    // block.
    const Bytes original = readFixture("random.bin.lzfse");
    const auto withHeaderSize = [&](std::uint32_t size) {
        Bytes stream = original;
        for (std::size_t i = 0; i < 4; ++i) {
            // Writes the size low byte first into bytes 24 to 27: 215 becomes d7 00 00 00. The
            // stream keeps its real length, so the header disagrees with its content.
            stream[24 + i] = static_cast<std::uint8_t>(size >> (8 * i));  // v2 header size field
        }
        return stream;
    };
    Bytes lStateOutOfRange = original;
    // With 64 states the valid values are 0 to 63, so 100 is out of range.
    lStateOutOfRange[28] = 100;  // the L state's low bits; it has 64 states
    const BrokenStream cases[] = {
        {"header size below the fixed part", withHeaderSize(31)},
        {"header size of zero", withHeaderSize(0)},
        {"header size beyond the input", withHeaderSize(0xFFFFFFFF)},
        {"frequency tables left out while the block has matches", withHeaderSize(32)},
        {"frequency tables ending before their header", withHeaderSize(160)},
        {"header longer than its frequency tables", withHeaderSize(215)},
        {"L state out of range", lStateOutOfRange},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(vexa_lzfse::decompress(test.stream), VexaLZFSEError);
    }
}

TEST(VexaLZFSE, EndMarkerAloneIsAnEmptyStream) {
    // No blocks before the marker is valid and gives empty output, unlike input with no bytes at
    // all.
    EXPECT_TRUE(vexa_lzfse::decompress(bytesOf("bvx$")).empty());
}

// ---- LZVN opcodes, one block each ----

// One LZVN block, by default closed with the end-of-stream opcode and its padding.
Bytes lzvnStream(std::uint32_t rawBytes, std::initializer_list<std::uint8_t> opcodes,
                 bool withEndOpcode = true) {
    Bytes payload(opcodes);
    // The end opcode takes eight bytes, 06 and seven zeros. Cases that need the payload to stop
    // early leave it out, or its bytes could be read as literals or as the rest of a cut opcode.
    if (withEndOpcode) payload.insert(payload.end(), {0x06, 0, 0, 0, 0, 0, 0, 0});
    Bytes stream;
    appendText(stream, "bvxn");
    appendU32(stream, rawBytes);
    // The payload size is taken from what was really built, end opcode included, so a broken case
    // fails on its opcodes and not on a wrong header.
    appendU32(stream, static_cast<std::uint32_t>(payload.size()));
    stream.insert(stream.end(), payload.begin(), payload.end());
    appendText(stream, "bvx$");
    return stream;
}

TEST(VexaLZFSE, LZVNOpcodesDecode) {
    // In the first case e1 copies one literal, and 08 01 is a match of length 4 at distance 1,
    // giving 1 + 4 = 5 bytes. In the medium case a0 12 00 holds length 5 and distance 4, so "abcd"
    // grows by "abcda". The long forms add 16 to their second byte: f0 00 copies 16 more after
    // five, 21 in all, and e0 01 takes 17 literals.
    const StreamCase cases[] = {
        {"short literals, then an overlapping small-distance match",
         lzvnStream(5, {0xE1, 'a', 0x08, 0x01}), "aaaaa"},
        {"small-distance match carrying its own literal", lzvnStream(4, {0x40, 0x01, 'z'}), "zzzz"},
        {"medium-distance match", lzvnStream(9, {0xE4, 'a', 'b', 'c', 'd', 0xA0, 0x12, 0x00}),
         "abcdabcda"},
        {"large-distance match", lzvnStream(8, {0xE4, 'a', 'b', 'c', 'd', 0x0F, 0x04, 0x00}),
         "abcdabcd"},
        {"previous-distance match after a literal",
         lzvnStream(11, {0xE4, 'a', 'b', 'c', 'd', 0x00, 0x04, 0x46, 'X'}), "abcdabcXabc"},
        {"match-only opcode reuses the distance", lzvnStream(7, {0xE2, 'a', 'b', 0x00, 0x02, 0xF2}),
         "abababa"},
        {"long match-only opcode", lzvnStream(21, {0xE1, 'a', 0x08, 0x01, 0xF0, 0x00}),
         "aaaaaaaaaaaaaaaaaaaaa"},
        {"long literal run",
         lzvnStream(17, {0xE0, 0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                         'm', 'n', 'o', 'p', 'q'}),
         "abcdefghijklmnopq"},
        {"no-operation opcodes are skipped", lzvnStream(1, {0x0E, 0xE1, 'q', 0x16}), "q"},
        {"empty block", lzvnStream(0, {}), ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(vexa_lzfse::decompress(test.stream), bytesOf(test.want));
    }
}

TEST(VexaLZFSE, MalformedLZVNBlocksAreErrors) {
    // The last two cases share opcodes that produce 5 bytes, announced as 2 and as 6, so both
    // directions of a size mismatch are covered. In the distance case one byte has been written
    // while the match reaches back 5.
    const BrokenStream cases[] = {
        {"undefined opcode 0x70", lzvnStream(1, {0xE1, 'a', 0x70})},
        {"undefined opcode 0xD0", lzvnStream(1, {0xE1, 'a', 0xD0, 0x00})},
        {"undefined opcode 0x1E", lzvnStream(1, {0xE1, 'a', 0x1E})},
        {"match before any distance is set", lzvnStream(3, {0xF3})},
        {"distance reaching before the output", lzvnStream(4, {0xE1, 'a', 0x00, 0x05})},
        {"zero distance", lzvnStream(4, {0xE1, 'a', 0x00, 0x00})},
        {"no end-of-stream opcode", lzvnStream(1, {0xE1, 'a'}, false)},
        {"literals running past the payload", lzvnStream(5, {0xE5, 'a', 'b'}, false)},
        {"opcode cut short", lzvnStream(1, {0xE1, 'a', 0x0F, 0x01}, false)},
        {"more output than announced", lzvnStream(2, {0xE1, 'a', 0x08, 0x01})},
        {"less output than announced", lzvnStream(6, {0xE1, 'a', 0x08, 0x01})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(vexa_lzfse::decompress(test.stream), VexaLZFSEError);
    }
}

// ---- Hand-built v1 compressed blocks ----

// Every table has one symbol owning all states, so no stream bit is read: the block decodes to
// four literals 'A' followed by a match of length 5 at distance 1, "AAAAAAAAA".
struct V1Block {
    // Counts the output of this block alone: 4 literals + 5 matched bytes = 9. A fault that
    // changes the lengths has to adjust it too, or the size check may fail first.
    std::uint32_t rawBytes = 9;
    std::uint32_t literalCount = 4;
    std::uint32_t matchCount = 1;
    // Both bit counts describe the end of their payload. The cases below use 3 and -8 as values
    // out of range and -1 as one that is allowed.
    std::int32_t literalBits = 0;
    std::int32_t lmdBits = 0;
    // Four decoder states start the literal stream. A state has to be below its table's size: 1024
    // for literals, 64 for L and M, 256 for D. Zero therefore fits all of them.
    std::array<std::uint16_t, 4> literalStates{};
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::array<std::uint16_t, 20> lFrequencies{};
    std::array<std::uint16_t, 20> mFrequencies{};
    std::array<std::uint16_t, 64> dFrequencies{};
    std::array<std::uint16_t, 256> literalFrequencies{};
    // The symbols need no bits, yet the decoder fills its bit buffer from the payload before it
    // starts. Seven bytes are enough for that first read, while three are not.
    Bytes literalPayload = Bytes(7, 0);
    Bytes lmdPayload = Bytes(7, 0);

    V1Block() {
        // The index is the symbol and the value the number of states it owns. The values of a
        // table must add up to its state count; a symbol owning all of them is decoded without
        // reading a bit.
        literalFrequencies['A'] = 1024;
        lFrequencies[4] = 64;   // L = 4
        mFrequencies[5] = 64;   // M = 5
        dFrequencies[1] = 256;  // D = 1
    }

    Bytes blocks() const {
        Bytes out;
        appendText(out, "bvx1");
        appendU32(out, rawBytes);
        // The sizes come from the vectors, so a fault that shortens or lengthens a payload still
        // gets a matching header. By default this is 7 + 7 = 14.
        appendU32(out, static_cast<std::uint32_t>(literalPayload.size() + lmdPayload.size()));
        appendU32(out, literalCount);
        appendU32(out, matchCount);
        appendU32(out, static_cast<std::uint32_t>(literalPayload.size()));
        appendU32(out, static_cast<std::uint32_t>(lmdPayload.size()));
        appendU32(out, static_cast<std::uint32_t>(literalBits));
        // The order of the fields from here on is the layout of the v1 header: literal states sit
        // before the match bit count, and the L, M and D states after it.
        for (const auto state : literalStates) appendU16(out, state);
        appendU32(out, static_cast<std::uint32_t>(lmdBits));
        appendU16(out, lState);
        appendU16(out, mState);
        appendU16(out, dState);
        for (const auto f : lFrequencies) appendU16(out, f);
        for (const auto f : mFrequencies) appendU16(out, f);
        for (const auto f : dFrequencies) appendU16(out, f);
        for (const auto f : literalFrequencies) appendU16(out, f);
        // The counts and states take 50 bytes and the tables 40 + 40 + 128 + 512 = 720. That makes
        // 770, and these two bytes bring it to 772.
        appendU16(out, 0);  // the header keeps its 4-byte-aligned size
        out.insert(out.end(), literalPayload.begin(), literalPayload.end());
        out.insert(out.end(), lmdPayload.begin(), lmdPayload.end());
        return out;
    }

    // Kept apart from blocks() so that a v1 block can also be placed behind other blocks before
    // the marker closes the stream.
    Bytes stream() const {
        Bytes out = blocks();
        appendText(out, "bvx$");
        return out;
    }
};

TEST(VexaLZFSE, V1BlockDecodesLiteralsAndOverlappingMatch) {
    EXPECT_EQ(vexa_lzfse::decompress(V1Block().stream()), bytesOf("AAAAAAAAA"));
}

TEST(VexaLZFSE, MatchesReachBackIntoEarlierBlocks) {
    V1Block block;
    // The default entry for L = 4 has to go first; left in, the table would add up to 128 instead
    // of 64.
    block.lFrequencies = {};
    block.lFrequencies[0] = 64;  // no literals of its own: the match copies the raw block
    block.literalCount = 0;
    // The five matched bytes are all this block produces. Distance 1 then reaches the "z" of the
    // raw block before it, so the result is 1 + 5 = 6 times "z".
    block.rawBytes = 5;
    Bytes stream;
    appendText(stream, "bvx-");
    appendU32(stream, 1);
    appendText(stream, "z");
    const Bytes v1 = block.blocks();
    stream.insert(stream.end(), v1.begin(), v1.end());
    appendText(stream, "bvx$");
    EXPECT_EQ(vexa_lzfse::decompress(stream), bytesOf("zzzzzz"));
}

// `apply` spoils one aspect of a block that would otherwise decode, so an error can be traced to
// the rule in `name`.
struct V1Fault {
    std::string_view name;
    std::function<void(V1Block&)> apply;
};

TEST(VexaLZFSE, MalformedCompressedBlocksAreErrors) {
    const V1Fault faults[] = {
        {"literal frequencies sum short", [](V1Block& b) { b.literalFrequencies['A'] = 1023; }},
        {"literal frequencies sum over", [](V1Block& b) { b.literalFrequencies['B'] = 1; }},
        {"D frequencies sum short", [](V1Block& b) { b.dFrequencies[1] = 128; }},
        {"all L frequencies zero", [](V1Block& b) { b.lFrequencies = {}; }},
        {"single frequency above the state count", [](V1Block& b) { b.mFrequencies[5] = 65535; }},
        {"literal state out of range", [](V1Block& b) { b.literalStates[2] = 1024; }},
        {"L state out of range", [](V1Block& b) { b.lState = 64; }},
        {"D state out of range", [](V1Block& b) { b.dState = 256; }},
        {"literal bit count out of range", [](V1Block& b) { b.literalBits = 3; }},
        {"match bit count out of range", [](V1Block& b) { b.lmdBits = -8; }},
        {"stray bits above the stream's end",
         [](V1Block& b) {
             // With -1 the top bit of the last payload byte lies outside the stream. 80 hex sets
             // exactly that bit, which has to be zero.
             b.lmdBits = -1;
             b.lmdPayload = Bytes(8, 0);
             b.lmdPayload.back() = 0x80;
         }},
        {"literal stream shorter than its first read",
         [](V1Block& b) { b.literalPayload.resize(3); }},
        {"match at distance 0 before any distance is set",
         [](V1Block& b) {
             // Distance 0 means "repeat the previous distance", and the first match of a stream
             // has none to repeat.
             b.dFrequencies = {};
             b.dFrequencies[0] = 256;
         }},
        {"match reaching before the output",
         [](V1Block& b) {
             b.lFrequencies = {};
             // Without literals the match comes first, when nothing has been written that distance
             // 1 could reach. Setting rawBytes to 5 keeps the sizes in agreement, so the distance
             // is what fails.
             b.lFrequencies[0] = 64;
             b.rawBytes = 5;
         }},
        {"more literals used than decoded", [](V1Block& b) { b.literalCount = 3; }},
        {"more literals than the block's size", [](V1Block& b) { b.literalCount = 64; }},
        {"more matches than the block's size", [](V1Block& b) { b.matchCount = 1'000'000; }},
        {"block decodes short of its size", [](V1Block& b) { b.rawBytes = 10; }},
        {"block decodes past its size", [](V1Block& b) { b.rawBytes = 8; }},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new block for each fault, so that changes do not pile up.
        V1Block block;
        fault.apply(block);
        EXPECT_THROW(vexa_lzfse::decompress(block.stream()), VexaLZFSEError);
    }
}

TEST(VexaLZFSE, CompressedBlockPayloadLongerThanInputIsAnError) {
    // Byte 20, after the magic and four 32-bit fields, is the low byte of the literal payload
    // size, and it goes from 7 to 12. The header then asks for 772 + 12 + 7 = 791 bytes of a
    // 790-byte stream, one too many even with the end marker counted in.
    Bytes stream = V1Block().stream();
    // Announce five more literal payload bytes than the stream holds.
    stream[20] = static_cast<std::uint8_t>(stream[20] + 5);
    EXPECT_THROW(vexa_lzfse::decompress(stream), VexaLZFSEError);
}

}  // namespace
