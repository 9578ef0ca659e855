/*
 * Decodes a complete LZFSE stream held in memory into a byte vector, throwing VexaLZFSEError when
 * a check fails. The entry point looks at the four-byte magic of each block and hands the shared
 * input cursor and output buffer to the decoder for that kind: raw, LZVN, or FSE with a v1 or v2
 * header. Both FSE headers are unpacked into one struct, so a single path checks the fields,
 * decodes the literals and then replays the matches over them. Each decoder opens its block with
 * the announced size before writing and closes it afterwards. The output buffer is kept across
 * blocks, because matches may copy from earlier ones.
 */
#include "VexaKit/Utilities/VexaLZFSE.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vexa_lzfse {

namespace {

// Gives format errors a common prefix. Being noreturn, it lets callers end a branch or a switch
// default with it and carry on below as if the check had passed.
[[noreturn]] void fail(std::string_view problem) {
    throw VexaLZFSEError(fmt::format("Invalid LZFSE data: {}", problem));
}

// Packs the first character into the lowest byte, as readU32 does with the input, so "bvx$"
// becomes 0x24787662. The array length of 5 counts the terminating zero. It has to stay constexpr
// because the results are used as case labels.
constexpr std::uint32_t blockMagic(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

constexpr std::uint32_t kEndOfStreamMagic = blockMagic("bvx$");
constexpr std::uint32_t kRawMagic = blockMagic("bvx-");
constexpr std::uint32_t kLZVNMagic = blockMagic("bvxn");
constexpr std::uint32_t kCompressedV1Magic = blockMagic("bvx1");
constexpr std::uint32_t kCompressedV2Magic = blockMagic("bvx2");

// The fields of a v1 header take 770 bytes; the header is stored at its 4-byte-aligned size.
constexpr std::size_t kV1HeaderSize = 772;
// Magic (4 bytes), decoded size (4 bytes) and three packed 64-bit words. The frequency tables
// follow and have a variable length.
constexpr std::size_t kV2FixedHeaderSize = 32;

constexpr std::size_t kLSymbols = 20;
constexpr std::size_t kMSymbols = 20;
constexpr std::size_t kDSymbols = 64;
constexpr std::size_t kLiteralSymbols = 256;
constexpr std::size_t kFrequencyCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;
// The state counts must be powers of two, since forEachState takes their logarithm by counting
// trailing zeros. They are also the sizes of the decoding tables.
constexpr std::uint32_t kLStates = 64;
constexpr std::uint32_t kMStates = 64;
constexpr std::uint32_t kDStates = 256;
constexpr std::uint32_t kLiteralStates = 1024;

// Each L, M and D symbol stands for a base value plus that many extra bits read from the stream.
constexpr std::array<std::uint8_t, kLSymbols> kLExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
// Each base is the previous base plus the span of its extra bits, so the ranges meet without gaps:
// symbol 16 covers 16..19, symbol 17 covers 20..27, and symbol 19 with 8 extra bits covers
// 60..315.
constexpr std::array<std::uint32_t, kLSymbols> kLBaseValue = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr std::array<std::uint8_t, kMSymbols> kMExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
// Built like the L table. The last symbol has 11 extra bits and so covers 312..2359.
constexpr std::array<std::uint32_t, kMSymbols> kMBaseValue = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
constexpr std::array<std::uint8_t, kDSymbols> kDExtraBits = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,
    5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10,
    11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
// Symbol 0 gives the value 0, which decodeMatches takes as "repeat the previous distance". The
// largest distance is 229372 + 32767 = 262139.
constexpr std::array<std::uint32_t, kDSymbols> kDBaseValue = {
    0,     1,     2,     3,     4,     6,     8,     10,     12,     16,     20,     24,    28,
    36,    44,    52,    60,    76,    92,    108,   124,    156,    188,    220,    252,   316,
    380,   444,   508,   636,   764,   892,   1020,  1276,   1532,   1788,   2044,   2556,  3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284,  14332,  16380,  20476,  24572, 28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

// Takes at most 8 bytes, since a ninth would shift by 64, which is undefined. An empty span gives
// 0.
std::uint64_t loadLittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// The offset is not checked here: the caller must already hold a span that reaches at least offset
// + 4, as the fixed-size headers do.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(loadLittleEndian(bytes.subspan(offset, 4)));
}

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(loadLittleEndian(bytes.subspan(offset, 2)));
}

// The width must stay below 64 for the shift to be defined. Example: offset 20 and width 20 give
// bits 20 to 39.
std::uint64_t bitField(std::uint64_t word, int offset, int width) {
    return (word >> offset) & ((std::uint64_t{1} << width) - 1);
}

// The input, read front to back; every read is checked against its end.
class InputCursor {
public:
    explicit InputCursor(std::span<const std::uint8_t> input) : input_(input) {}

    // Cannot wrap below zero, because offset_ advances only by counts that peek() has already
    // checked against the input.
    std::size_t remaining() const { return input_.size() - offset_; }

    // The count stays 64 bits wide until it has been compared, so a large size from a header
    // cannot be cut down by the cast and then pass. The result is a view into the input, not a
    // copy.
    std::span<const std::uint8_t> peek(std::uint64_t count, std::string_view what) const {
        if (count > remaining()) fail(fmt::format("the {} is truncated", what));
        return input_.subspan(offset_, static_cast<std::size_t>(count));
    }

    std::span<const std::uint8_t> take(std::uint64_t count, std::string_view what) {
        const auto bytes = peek(count, what);
        offset_ += bytes.size();
        return bytes;
    }

private:
    std::span<const std::uint8_t> input_;
    std::size_t offset_ = 0;
};

// The decoded bytes. Each block announces its size first; the block must produce exactly that
// many bytes, and matches may reach back into earlier blocks but never before the first byte.
class OutputBuffer {
public:
    explicit OutputBuffer(std::size_t maxOutput) : maxOutput_(maxOutput) {}

    // The subtraction cannot wrap: the bytes written stay within blockEnd_, which is itself within
    // maxOutput_. The announced size reserves no memory, so storage grows only as data is really
    // decoded.
    void beginBlock(std::uint64_t rawBytes) {
        if (rawBytes > maxOutput_ - bytes_.size()) {
            throw VexaLZFSEError(
                fmt::format("LZFSE data decodes to more than the limit of {} bytes", maxOutput_));
        }
        blockEnd_ = bytes_.size() + static_cast<std::size_t>(rawBytes);
    }

    void append(std::span<const std::uint8_t> literals) {
        if (literals.size() > blockEnd_ - bytes_.size()) failOverrun();
        bytes_.insert(bytes_.end(), literals.begin(), literals.end());
    }

    // Appends `length` bytes read from `distance` bytes back. A distance of 0 is refused too,
    // which catches a repeated distance used before any was set. Both checks come before the
    // resize, so a refused match leaves the buffer unchanged.
    void copyMatch(std::size_t distance, std::size_t length) {
        const std::size_t start = bytes_.size();
        if (distance == 0 || distance > start) {
            fail("a match refers to bytes before the start of the output");
        }
        if (length > blockEnd_ - start) failOverrun();
        bytes_.resize(start + length);
        // Taken after resize(), which may move the storage. The source is kept as an index for the
        // same reason.
        std::uint8_t* const data = bytes_.data();
        const std::size_t from = start - distance;
        // Here the source ends at or before `start`, so the ranges do not overlap, as memcpy
        // requires. Otherwise, with output "ab", distance 2 and length 5, the loop appends
        // "ababa", reading from the third byte on what it has just written.
        if (distance >= length) {
            std::memcpy(data + start, data + from, length);
        } else {
            // Overlapping copy: later bytes repeat the ones this match has just written.
            for (std::size_t i = 0; i < length; ++i) data[start + i] = data[from + i];
        }
    }

    // Only a shortfall can be found here, since append() and copyMatch() refuse to go past
    // blockEnd_.
    void endBlock() const {
        if (bytes_.size() != blockEnd_) {
            fail("a block decodes to fewer bytes than its header announces");
        }
    }

    // Callable only on an rvalue, because it moves the bytes out and leaves the buffer unfit for
    // further decoding.
    std::vector<std::uint8_t> take() && { return std::move(bytes_); }

private:
    [[noreturn]] static void failOverrun() {
        fail("a block decodes to more bytes than its header announces");
    }

    std::size_t maxOutput_;
    std::size_t blockEnd_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// ---- Uncompressed and LZVN blocks ----

void decodeRawBlock(InputCursor& in, OutputBuffer& out) {
    const auto header = in.take(8, "uncompressed block header");
    const std::uint32_t rawBytes = readU32(header, 4);
    // The size is tested against the output limit before the payload is taken, so a block that is
    // too large is reported as such even when its data is also cut short.
    out.beginBlock(rawBytes);
    out.append(in.take(rawBytes, "uncompressed block"));
    out.endBlock();
}

// Decodes LZVN opcodes up to the end-of-stream opcode, which must lie inside the payload.
void decodeLZVNPayload(std::span<const std::uint8_t> payload, OutputBuffer& out) {
    // `at` is the index of the current opcode and never passes the payload's end. `distance`
    // outlives each opcode because some opcodes reuse it; its initial 0 makes copyMatch() reject a
    // match that comes before any distance.
    std::size_t at = 0;
    std::size_t distance = 0;
    const auto need = [&](std::size_t count) {
        if (count > payload.size() - at) fail("the LZVN block is truncated");
    };
    for (;;) {
        need(1);
        const std::uint8_t opcode = payload[at];
        std::size_t literals = 0;
        std::size_t match = 0;
        // These exact values also fit the LLMMMxxx pattern further down (0x06 is 00 000 110), so
        // they have to be tested first. Returning here leaves the rest of the payload unread; the
        // caller has already moved the input past it.
        if (opcode == 0x06) return;  // end of stream
        if (opcode == 0x0E || opcode == 0x16) {
            at += 1;  // no operation
            continue;
        }
        // Must also come before the general pattern, which would otherwise read 0x70 as one
        // literal and a match of length 9.
        if ((opcode & 0xF0) == 0x70 || (opcode & 0xF0) == 0xD0) {
            fail("the LZVN block holds an undefined opcode");
        }
        if (opcode >= 0xF0) {
            // Match at the previous distance, short or long length.
            if (opcode == 0xF0) {
                need(2);
                // The long form continues where the short one ends: 0xF1..0xFF give lengths 1..15,
                // and 0xF0 with a second byte gives 16..271. Unlike the opcodes that carry a
                // distance, no minimum of 3 is added.
                match = std::size_t{payload[at + 1]} + 16;
                at += 2;
            } else {
                match = opcode & 0x0F;
                at += 1;
            }
        } else if (opcode >= 0xE0) {
            // Literals only, short or long count.
            if (opcode == 0xE0) {
                need(2);
                // The same split as for match lengths: 1..15 literals in the opcode itself,
                // 16..271 with a second byte.
                literals = std::size_t{payload[at + 1]} + 16;
                at += 2;
            } else {
                literals = opcode & 0x0F;
                at += 1;
            }
        } else if ((opcode & 0xE0) == 0xA0) {
            // Medium distance: 101LLMMM DDDDDDMM DDDDDDDD.
            need(3);
            const std::uint8_t second = payload[at + 1];
            // Example: the bytes A9 0A 01 give 1 literal, match length (1 << 2 | 2) + 3 = 9 and
            // distance 2 | 1 << 6 = 66. Lengths run from 3 to 34 and distances have 14 bits.
            literals = (opcode >> 3) & 0x03;
            match = ((std::size_t{opcode} & 0x07) << 2 | (second & 0x03)) + 3;
            distance = std::size_t{second} >> 2 | std::size_t{payload[at + 2]} << 6;
            at += 3;
        } else {
            // LLMMMxxx: xxx = 110 keeps the previous distance, 111 has a 16-bit distance,
            // anything else is the top of an 11-bit distance.
            literals = opcode >> 6;
            // Example: the bytes 48 05 give 1 literal, match length 1 + 3 = 4 and distance 5. As
            // the low bits 6 and 7 have other meanings, the short form reaches at most 5 << 8 |
            // 255 = 1535.
            match = ((opcode >> 3) & 0x07) + 3;
            const std::uint8_t low = opcode & 0x07;
            if (low == 6) {
                // 0x06, 0x0E and 0x16 were handled above, so this rejects the remaining ones
                // without literals: 0x1E, 0x26, 0x2E, 0x36 and 0x3E.
                if (literals == 0) fail("the LZVN block holds an undefined opcode");
                at += 1;
            } else if (low == 7) {
                need(3);
                distance = std::size_t{payload[at + 1]} | std::size_t{payload[at + 2]} << 8;
                at += 3;
            } else {
                need(2);
                distance = std::size_t{low} << 8 | payload[at + 1];
                at += 2;
            }
        }
        // `at` now points past the opcode, where its literals lie. They are written before the
        // match is copied, since the match distance counts back from the end of those literals and
        // may reach into them.
        need(literals);
        out.append(payload.subspan(at, literals));
        at += literals;
        if (match > 0) out.copyMatch(distance, match);
    }
}

// The payload is taken whole by its announced length, so the next block is found from the header
// and not from where the end opcode lies.
void decodeLZVNBlock(InputCursor& in, OutputBuffer& out) {
    const auto header = in.take(12, "LZVN block header");
    const std::uint32_t rawBytes = readU32(header, 4);
    const std::uint32_t payloadBytes = readU32(header, 8);
    out.beginBlock(rawBytes);
    decodeLZVNPayload(in.take(payloadBytes, "LZVN block"), out);
    out.endBlock();
}

// ---- Compressed (FSE) blocks ----

struct CompressedBlockHeader {
    // Common form of the v1 and v2 headers. The readers only unpack the fields;
    // decodeCompressedBlock() checks states, counts and frequencies before they are used, and
    // BackwardBitReader checks the bit counts.
    std::uint32_t rawBytes = 0;
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    // Minus the number of unused top bits in the last byte of the stream, from -7 to 0: -3 means
    // that only its low five bits hold data. lmdBits works the same way.
    std::int32_t literalBits = 0;
    std::int32_t lmdBits = 0;
    std::array<std::uint32_t, 4> literalStates{};
    std::uint32_t lState = 0;
    std::uint32_t mState = 0;
    std::uint32_t dState = 0;
    // L, then M, then D, then literal symbol frequencies.
    std::array<std::uint16_t, kFrequencyCount> frequencies{};
};

// Fields sit at fixed offsets counted from the magic, which is part of the taken bytes. The four
// bytes at offset 8 are not read.
CompressedBlockHeader readV1Header(InputCursor& in) {
    const auto bytes = in.take(kV1HeaderSize, "compressed block header");
    CompressedBlockHeader header;
    header.rawBytes = readU32(bytes, 4);
    header.literalCount = readU32(bytes, 12);
    header.matchCount = readU32(bytes, 16);
    header.literalPayloadBytes = readU32(bytes, 20);
    header.lmdPayloadBytes = readU32(bytes, 24);
    header.literalBits = static_cast<std::int32_t>(readU32(bytes, 28));
    for (std::size_t i = 0; i < 4; ++i) header.literalStates[i] = readU16(bytes, 32 + 2 * i);
    header.lmdBits = static_cast<std::int32_t>(readU32(bytes, 40));
    header.lState = readU16(bytes, 44);
    header.mState = readU16(bytes, 46);
    header.dState = readU16(bytes, 48);
    for (std::size_t i = 0; i < kFrequencyCount; ++i) {
        header.frequencies[i] = readU16(bytes, 50 + 2 * i);
    }
    return header;
}

// v2 frequency tables use a prefix code read from the low bits: 2, 3, 5, 8 or 14 bits a value.
void decodeV2Frequencies(std::span<const std::uint8_t> bytes,
                         std::array<std::uint16_t, kFrequencyCount>& frequencies) {
    if (bytes.empty()) return;  // tables left out: all zero
    std::uint32_t accumulator = 0;
    int accumulatorBits = 0;
    std::size_t at = 0;
    for (auto& frequency : frequencies) {
        // Leaves at least 25 bits while input remains, more than the longest code of 14, and never
        // shifts a byte beyond the 32-bit accumulator.
        while (at < bytes.size() && accumulatorBits + 8 <= 32) {
            accumulator |= std::uint32_t{bytes[at++]} << accumulatorBits;
            accumulatorBits += 8;
        }
        int codeBits = 0;
        std::uint32_t value = 0;
        // The low bits choose the length, and each class starts where the last one ended: 0..1,
        // 2..3, 4..7, 8..23 and 24..1047. Example: low bits 101 match the second test and give 2 +
        // 1 = 3 in 3 bits.
        if ((accumulator & 0x1) == 0) {
            codeBits = 2;
            value = (accumulator >> 1) & 0x1;
        } else if ((accumulator & 0x3) == 0x1) {
            codeBits = 3;
            value = 2 + ((accumulator >> 2) & 0x1);
        } else if ((accumulator & 0x7) == 0x3) {
            codeBits = 5;
            value = 4 + ((accumulator >> 3) & 0x3);
        } else if ((accumulator & 0xF) == 0x7) {
            codeBits = 8;
            value = 8 + ((accumulator >> 4) & 0xF);
        } else {
            codeBits = 14;
            value = 24 + ((accumulator >> 4) & 0x3FF);
        }
        // Near the end the missing bits read as zeros, so the value above may be meaningless; it
        // is stored only after this test.
        if (codeBits > accumulatorBits) fail("a frequency table is truncated");
        frequency = static_cast<std::uint16_t>(value);
        accumulator >>= codeBits;
        accumulatorBits -= codeBits;
    }
    // Fewer than 8 bits may be left over, as padding to a whole byte. A full spare byte means that
    // the header size and the tables disagree.
    if (accumulatorBits >= 8 || at != bytes.size()) {
        fail("a frequency table does not fill its header exactly");
    }
}

CompressedBlockHeader readV2Header(InputCursor& in) {
    // Only peeked at, because the full header size is inside this fixed part. The whole header is
    // then taken in one piece, starting again from the magic.
    const auto fixed = in.peek(kV2FixedHeaderSize, "compressed block header");
    const std::uint64_t word0 = loadLittleEndian(fixed.subspan(8, 8));
    const std::uint64_t word1 = loadLittleEndian(fixed.subspan(16, 8));
    const std::uint64_t word2 = loadLittleEndian(fixed.subspan(24, 8));
    const std::uint64_t headerSize = bitField(word2, 0, 32);
    // A smaller size would put the start of the frequency tables beyond the end of `bytes`.
    if (headerSize < kV2FixedHeaderSize) fail("a compressed block header is too short");
    const auto bytes = in.take(headerSize, "compressed block header");

    CompressedBlockHeader header;
    header.rawBytes = readU32(bytes, 4);
    header.literalCount = static_cast<std::uint32_t>(bitField(word0, 0, 20));
    header.literalPayloadBytes = static_cast<std::uint32_t>(bitField(word0, 20, 20));
    header.matchCount = static_cast<std::uint32_t>(bitField(word0, 40, 20));
    // Stored in three bits with 7 added: 0 stands for -7 and 7 for 0.
    header.literalBits = static_cast<std::int32_t>(bitField(word0, 60, 3)) - 7;
    for (std::size_t i = 0; i < 4; ++i) {
        header.literalStates[i] =
            static_cast<std::uint32_t>(bitField(word1, 10 * static_cast<int>(i), 10));
    }
    header.lmdPayloadBytes = static_cast<std::uint32_t>(bitField(word1, 40, 20));
    header.lmdBits = static_cast<std::int32_t>(bitField(word1, 60, 3)) - 7;
    header.lState = static_cast<std::uint32_t>(bitField(word2, 32, 10));
    header.mState = static_cast<std::uint32_t>(bitField(word2, 42, 10));
    header.dState = static_cast<std::uint32_t>(bitField(word2, 52, 10));
    // With a header of exactly 32 bytes this span is empty and the frequencies stay zero, which
    // checkFrequencies() accepts only for tables the block does not use.
    decodeV2Frequencies(bytes.subspan(kV2FixedHeaderSize), header.frequencies);
    return header;
}

// An FSE bit stream: written front to back by the encoder, read back to front from its end.
// Holds up to 63 bits; a refill brings it to at least 56 (enough for one group of reads) while
// the stream has bytes left.
class BackwardBitReader {
public:
    BackwardBitReader(std::span<const std::uint8_t> data, std::int32_t finalBits,
                      std::string_view stream)
        : data_(data), position_(data.size()), stream_(stream) {
        if (finalBits < -7 || finalBits > 0) {
            fail(fmt::format("the {} stream has an invalid bit count", stream_));
        }
        // Loads 56 bits when the last byte is full, otherwise 57 to 63. The count stays under 64
        // this way, which the shifts by bitCount_ depend on. It also means that a stream must be
        // at least 7 or 8 bytes long.
        const std::size_t count = finalBits == 0 ? 7 : 8;
        if (position_ < count) failTruncated();
        position_ -= count;
        accumulator_ = loadLittleEndian(data_.subspan(position_, count));
        bitCount_ = static_cast<int>(count * 8) + finalBits;
        // Establishes the rule that refill() and pull() rely on: accumulator bits at bitCount_ and
        // above are zero. With finalBits -3 there are 61 valid bits, and the top three must be
        // clear.
        if ((accumulator_ >> bitCount_) != 0) {
            fail(fmt::format("the {} stream has stray bits", stream_));
        }
    }

    // Near the start of the stream fewer bytes remain; a read past them fails in pull().
    void refill() {
        // Adds as many whole bytes as fit in 63 bits: with 20 bits held, (63 - 20) / 8 = 5 bytes
        // bring it to 60. The new bytes go below the old bits, because the stream is consumed from
        // its end.
        const auto count = std::min(static_cast<std::size_t>((63 - bitCount_) / 8), position_);
        if (count == 0) return;
        position_ -= count;
        accumulator_ =
            accumulator_ << (8 * count) | loadLittleEndian(data_.subspan(position_, count));
        bitCount_ += static_cast<int>(8 * count);
    }

    // Takes the highest bits first, then clears them to keep the upper part zero. A count of 0 is
    // valid and returns 0, as happens when a symbol owns every state and has no extra bits.
    std::uint32_t pull(int count) {
        if (count > bitCount_) failTruncated();
        bitCount_ -= count;
        const std::uint64_t value = accumulator_ >> bitCount_;
        accumulator_ &= (std::uint64_t{1} << bitCount_) - 1;
        return static_cast<std::uint32_t>(value);
    }

private:
    [[noreturn]] void failTruncated() const {
        fail(fmt::format("the {} stream is truncated", stream_));
    }

    std::span<const std::uint8_t> data_;
    std::size_t position_;
    std::string_view stream_;
    std::uint64_t accumulator_ = 0;
    int bitCount_ = 0;
};

// A table that is used must give every state to some symbol; an unused one may not overflow.
void checkFrequencies(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                      bool used, std::string_view table) {
    // Cannot overflow: even 256 frequencies of 65535 stay far below 2^32. The exact sum for used
    // tables gives them stateCount entries, so a state below that count is a valid index.
    std::uint32_t sum = 0;
    for (const std::uint16_t frequency : frequencies) sum += frequency;
    if (sum > stateCount || (used && sum != stateCount)) {
        fail(fmt::format("the {} frequencies sum to {} instead of {}", table, sum, stateCount));
    }
}

// Gives each symbol `frequency` consecutive states. From a state the decoder reads `bits` bits
// and adds them to `base` to reach the next state; together the states cover 0..stateCount-1.
// Frequencies must already sum to stateCount (a power of two).
template <class Emit>
void forEachState(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount, Emit emit) {
    // States are emitted in rising order, so callers may push_back and use the state as the index.
    // Example: frequency 3 of 64 states gives k = 5 and fullReads = 1; the first state reads 5
    // bits from base 32 (32..63), the others 4 bits from bases 0 and 16 (0..15 and 16..31).
    const int stateBits = std::countr_zero(stateCount);
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        const std::uint32_t frequency = frequencies[symbol];
        if (frequency == 0) continue;
        // The smallest shift k with frequency << k >= stateCount.
        const int k = stateBits - (std::bit_width(frequency) - 1);
        // For a power-of-two frequency this equals the frequency, so the branch with k - 1 is not
        // reached and its shift cannot become negative.
        const std::uint32_t fullReads = ((2 * stateCount) >> k) - frequency;
        for (std::uint32_t j = 0; j < frequency; ++j) {
            if (j < fullReads) {
                emit(symbol, k, ((frequency + j) << k) - stateCount);
            } else {
                emit(symbol, k - 1, (j - fullReads) << (k - 1));
            }
        }
    }
}

struct LiteralEntry {
    std::uint8_t bits = 0;
    std::uint8_t symbol = 0;
    std::uint16_t nextBase = 0;
};

struct ValueEntry {
    // Kept as one total so that decodeValue() needs a single pull. The largest totals are 6 + 8
    // for L, 6 + 11 for M and 8 + 15 for D.
    std::uint8_t totalBits = 0;  // state bits, then extra value bits
    std::uint8_t valueBits = 0;
    std::uint16_t nextBase = 0;
    std::uint32_t valueBase = 0;
};

// Requires frequencies that passed checkFrequencies() as used, so that the table gets exactly
// stateCount entries. The extra bits and bases are indexed by symbol, the result by state.
std::vector<ValueEntry> buildValueTable(std::span<const std::uint16_t> frequencies,
                                        std::uint32_t stateCount,
                                        std::span<const std::uint8_t> extraBits,
                                        std::span<const std::uint32_t> baseValues) {
    std::vector<ValueEntry> table;
    table.reserve(stateCount);
    forEachState(frequencies, stateCount, [&](std::size_t symbol, int bits, std::uint32_t base) {
        table.push_back({static_cast<std::uint8_t>(bits + extraBits[symbol]), extraBits[symbol],
                         static_cast<std::uint16_t>(base), baseValues[symbol]});
    });
    return table;
}

std::uint32_t decodeValue(const std::vector<ValueEntry>& table, std::uint32_t& state,
                          BackwardBitReader& bits) {
    const ValueEntry& entry = table[state];
    // The state bits lie above the value bits. Example: totalBits 6, valueBits 2 and the bits
    // 110110 (54) advance the state to nextBase + 13 and return valueBase + 2.
    const std::uint32_t read = bits.pull(entry.totalBits);
    const std::uint32_t next = entry.nextBase + (read >> entry.valueBits);
    if (next >= table.size()) fail("a decoder state is out of range");
    state = next;
    return entry.valueBase + (read & ((std::uint32_t{1} << entry.valueBits) - 1));
}

std::vector<std::uint8_t> decodeLiterals(const CompressedBlockHeader& header,
                                         std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> literals;
    // Returns before the table is built, since without literals the frequencies need not add up to
    // a full table.
    if (header.literalCount == 0) return literals;
    const auto frequencies =
        std::span(header.frequencies).subspan(kFrequencyCount - kLiteralSymbols);
    std::vector<LiteralEntry> table;
    table.reserve(kLiteralStates);
    forEachState(
        frequencies, kLiteralStates, [&](std::size_t symbol, int bits, std::uint32_t base) {
            table.push_back({static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(symbol),
                             static_cast<std::uint16_t>(base)});
        });

    // Four interleaved states; the encoder pads the literals to a multiple of four.
    literals.resize((std::size_t{header.literalCount} + 3) & ~std::size_t{3});
    std::array<std::uint32_t, 4> states = header.literalStates;
    BackwardBitReader bits(payload, header.literalBits, "literal");
    for (std::size_t i = 0; i < literals.size(); i += 4) {
        bits.refill();  // four reads of at most 10 bits each
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const LiteralEntry& entry = table[states[lane]];
            // The symbol belongs to the current state, before its bits are read. The first four
            // literals therefore come straight from the header's states.
            literals[i + lane] = entry.symbol;
            const std::uint32_t next = entry.nextBase + bits.pull(entry.bits);
            if (next >= kLiteralStates) fail("a decoder state is out of range");
            states[lane] = next;
        }
    }
    literals.resize(header.literalCount);
    return literals;
}

void decodeMatches(const CompressedBlockHeader& header, std::span<const std::uint8_t> payload,
                   std::span<const std::uint8_t> literals, OutputBuffer& out) {
    // Also guards the tables below, whose frequencies need not be complete in a block without
    // matches.
    if (header.matchCount == 0) return;
    const auto frequencies = std::span(header.frequencies);
    const auto lTable =
        buildValueTable(frequencies.subspan(0, kLSymbols), kLStates, kLExtraBits, kLBaseValue);
    const auto mTable = buildValueTable(frequencies.subspan(kLSymbols, kMSymbols), kMStates,
                                        kMExtraBits, kMBaseValue);
    const auto dTable = buildValueTable(frequencies.subspan(kLSymbols + kMSymbols, kDSymbols),
                                        kDStates, kDExtraBits, kDBaseValue);

    std::uint32_t lState = header.lState;
    std::uint32_t mState = header.mState;
    std::uint32_t dState = header.dState;
    // Starts anew in each block. If the first match asks for a repeat, the distance is still 0 and
    // copyMatch() fails.
    std::size_t distance = 0;
    std::size_t literalsUsed = 0;
    BackwardBitReader bits(payload, header.lmdBits, "match");
    for (std::uint32_t i = 0; i < header.matchCount; ++i) {
        bits.refill();  // L, M and D take at most 14 + 17 + 23 bits
        // The three reads share one bit stream and must stay in this order, as each consumes the
        // bits just before the next one's.
        const std::uint32_t literalLength = decodeValue(lTable, lState, bits);
        const std::uint32_t matchLength = decodeValue(mTable, mState, bits);
        const std::uint32_t newDistance = decodeValue(dTable, dState, bits);
        if (newDistance != 0) distance = newDistance;  // 0 repeats the previous distance
        if (literalLength > literals.size() - literalsUsed) {
            fail("a match uses more literals than its block holds");
        }
        // Literals go first because the distance is measured from the output end after them. A
        // zero match length is legal and writes literals alone.
        out.append(literals.subspan(literalsUsed, literalLength));
        literalsUsed += literalLength;
        if (matchLength > 0) out.copyMatch(distance, matchLength);
    }
}

// Validates the header before any table is built or state used. The decoders index their tables
// with the starting states directly, so the range tests here are what keep those first lookups in
// bounds.
void decodeCompressedBlock(const CompressedBlockHeader& header, InputCursor& in,
                           OutputBuffer& out) {
    for (const std::uint32_t state : header.literalStates) {
        if (state >= kLiteralStates) fail("a literal state is out of range");
    }
    if (header.lState >= kLStates || header.mState >= kMStates || header.dState >= kDStates) {
        fail("a match state is out of range");
    }
    // Every literal but the padding reaches the output, and every match but a final empty one
    // writes at least one byte; this also bounds the work a forged header can ask for.
    if (std::uint64_t{header.literalCount} > std::uint64_t{header.rawBytes} + 3) {
        fail("a block holds more literals than it decodes to");
    }
    if (std::uint64_t{header.matchCount} > std::uint64_t{header.rawBytes} + 1) {
        fail("a block holds more matches than it decodes to");
    }
    const auto frequencies = std::span(header.frequencies);
    const bool hasMatches = header.matchCount > 0;
    checkFrequencies(frequencies.subspan(0, kLSymbols), kLStates, hasMatches, "L");
    checkFrequencies(frequencies.subspan(kLSymbols, kMSymbols), kMStates, hasMatches, "M");
    checkFrequencies(frequencies.subspan(kLSymbols + kMSymbols, kDSymbols), kDStates, hasMatches,
                     "D");
    checkFrequencies(frequencies.subspan(kFrequencyCount - kLiteralSymbols), kLiteralStates,
                     header.literalCount > 0, "literal");

    out.beginBlock(header.rawBytes);
    // The two payloads follow the header in this order. Both are taken before decoding, and the
    // literals are decoded completely first because decodeMatches() draws on them.
    const auto literalPayload = in.take(header.literalPayloadBytes, "literal payload");
    const auto lmdPayload = in.take(header.lmdPayloadBytes, "match payload");
    const auto literals = decodeLiterals(header, literalPayload);
    decodeMatches(header, lmdPayload, literals, out);
    out.endBlock();
}

}  // namespace

// Returns only at the end marker, and whatever follows that marker is not looked at. maxOutput
// limits the whole result, not each block.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> input, std::size_t maxOutput) {
    if (input.empty()) fail("the input is empty");
    InputCursor in(input);
    OutputBuffer out(maxOutput);
    for (;;) {
        if (in.remaining() == 0) fail("the stream ends without its end marker");
        // Peeks without consuming, because each block decoder takes the magic again as the start
        // of its own header. One to three leftover bytes fail here as a truncated block header.
        switch (readU32(in.peek(4, "block header"), 0)) {
            case kEndOfStreamMagic:
                return std::move(out).take();
            case kRawMagic:
                decodeRawBlock(in, out);
                break;
            case kLZVNMagic:
                decodeLZVNBlock(in, out);
                break;
            case kCompressedV1Magic:
                // The header is read as an argument, so the cursor already stands at the payloads
                // when the function body takes them.
                decodeCompressedBlock(readV1Header(in), in, out);
                break;
            case kCompressedV2Magic:
                decodeCompressedBlock(readV2Header(in), in, out);
                break;
            default:
                fail("a block starts with an unknown magic number");
        }
    }
}

}  // namespace vexa_lzfse
