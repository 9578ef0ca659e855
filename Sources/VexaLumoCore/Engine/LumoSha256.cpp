/*
 * Hashes a byte stream 64 bytes at a time with SHA-256, through either a plain C++ routine or one
 * built on the processor's SHA instructions. The constructor picks the routine once, and every
 * whole block then goes through compress(), which folds it into the eight state words. update()
 * compresses straight from the caller's buffer where it can and keeps a tail of fewer than 64
 * bytes for the next call. finish() feeds the padding through update() as well, so the state words
 * are final when they are written out.
 */
#include "VexaLumoCore/Engine/LumoSha256.hpp"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// One constant per round, in round order. The instruction path loads four in a row starting at 4 *
// group, so the layout matters to both routines.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `by` must lie between 1 and 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value. The callers here pass 2 to 25.
std::uint32_t rotateRight(std::uint32_t value, int by) {
    return (value >> by) | (value << (32 - by));
}

std::uint32_t bigEndianWord(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Needs count * 64 readable bytes at `blocks`; a count of zero leaves the state as it was. It must
// give the same state as compressWithInstructions(), since either may serve a hasher.
void compressPortable(std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks,
                      std::size_t count) {
    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        std::array<std::uint32_t, 64> w;
        for (int i = 0; i < 16; ++i) w[i] = bigEndianWord(blocks + 4 * i);
        // Each later word is built from the words 16, 15, 7 and 2 places back, so the first is
        // w[16] = w[0] + s0(w[1]) + w[9] + s1(w[14]). Sums wrap modulo 2^32, as the algorithm
        // requires.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 =
                rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
            const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            // The variables shift down by one, and the order counts: each is copied before it is
            // overwritten, and e takes the old d before d becomes c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, not stored over it; this
        // chains each block to those before it.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// The rounds with the SHA extensions: the state lives as ABEF and CDGH, two rounds per
// instruction, and the message schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compressWithInstructions(
    std::array<std::uint32_t, 8>& state, const std::uint8_t* blocks, std::size_t count) {
    // Reverses the bytes inside each 32-bit lane, because the message words are big-endian and the
    // processor loads them little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    // Register names list the lanes from highest to lowest, so `dcba` has a in its lowest lane.
    // These four steps regroup the state as the round instruction expects: swapping neighbours
    // gives cdab, reversing gives efgh, and joining their halves gives abef and cdgh.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // A ring of the last sixteen schedule words, four to an entry. Entry group % 4 holds the
        // current group's words, and old entries are rewritten in place into later ones.
        __m128i words[4];
        // Unrolled, so that the words stay in registers.
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            if (group < 4) {
                current = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)),
                    byteSwap);
            }
            __m128i message = _mm_add_epi32(
                current,
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
            // Performs two rounds with the low two message words and returns the new ABEF, while
            // the old ABEF serves as the new CDGH. The two variables therefore swap roles here,
            // and the second call below swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            // The next group's words, from the four groups before it.
            if (group >= 3 && group < 15) {
                __m128i& next = words[(group + 1) % 4];
                // For group 3, which makes words 16 to 19, the alignment picks words 9 to 12, the
                // ones seven places back. It reads the previous group's entry, so it must run
                // before the msg1 step below overwrites that entry.
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, words[(group + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            // Moves the upper two message words into the low half, the only part the round
            // instruction reads.
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            // The first part of the words three groups on.
            if (group >= 1 && group < 13) {
                __m128i& later = words[(group + 3) % 4];
                // Replaces the previous group's words, no longer needed as they are, with their
                // sum with s0. Group 1 thus prepares words 16 to 19, which group 3 completes; the
                // last to be prepared are group 15's, in group 12.
                later = _mm_sha256msg1_epu32(later, current);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the regrouping done before the loop, so state_ is back in plain a to h order for the
    // next call and for finish().
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

}  // namespace

bool LumoSha256::processorHasInstructions() {
    // Asked once per process; the initialization of a local static is thread-safe.
    static const bool has = [] {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
        // These two flags are kept before the second query, which overwrites ecx. Each query
        // returns 0 where the processor lacks that leaf, and this counts as not having the
        // instructions.
        const bool ssse3 = (ecx & bit_SSSE3) != 0;
        const bool sse41 = (ecx & bit_SSE4_1) != 0;
        if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
        return ssse3 && sse41 && (ebx & bit_SHA) != 0;
    }();
    return has;
}

// Asking for the instructions is not enough: the request is dropped where the processor lacks
// them, as executing them there would be an illegal instruction.
LumoSha256::LumoSha256(bool useInstructions)
    : state_(kInitialState), useInstructions_(useInstructions && processorHasInstructions()) {}

void LumoSha256::compress(const std::uint8_t* blocks, std::size_t count) {
    if (useInstructions_) {
        compressWithInstructions(state_, blocks, count);
    } else {
        compressPortable(state_, blocks, count);
    }
}

// Between calls pendingCount_ stays below 64. With 10 bytes pending and 200 new ones, 54 complete
// the pending block, 128 are compressed in place and 18 are left pending.
void LumoSha256::update(const void* bytes, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    totalBytes_ += count;
    if (pendingCount_ > 0) {
        const std::size_t taken = std::min(count, pending_.size() - pendingCount_);
        std::memcpy(pending_.data() + pendingCount_, in, taken);
        pendingCount_ += taken;
        in += taken;
        count -= taken;
        // The block is still not full, so all the input has been taken.
        if (pendingCount_ < pending_.size()) return;
        compress(pending_.data(), 1);
        pendingCount_ = 0;
    }
    const std::size_t whole = count / 64;
    if (whole > 0) compress(in, whole);
    in += whole * 64;
    count -= whole * 64;
    std::memcpy(pending_.data(), in, count);
    pendingCount_ = count;
}

LumoSha256::Digest LumoSha256::finish() {
    // Taken before the padding goes through update(), which adds to totalBytes_; the length must
    // cover the message alone.
    const std::uint64_t bits = totalBytes_ * 8;
    // A one bit, zeros to 56 bytes past a block's start, then the length in bits.
    std::array<std::uint8_t, 72> padding{};
    padding[0] = 0x80;
    // Counts the 0x80 byte too, and is at least 1, so the length never overwrites it. With 3 bytes
    // pending it is 53, and 3 + 53 + 8 fills one block. With 56 pending the length no longer fits,
    // so it is 64, and 56 + 64 + 8 fills two; that is the case that needs all 72 bytes.
    const std::size_t zeros = (pendingCount_ < 56 ? 56 : 120) - pendingCount_;
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    const std::uint64_t total = totalBytes_;
    // Ends exactly on a block boundary, so nothing stays pending and state_ holds the final value.
    update(padding.data(), zeros + 8);
    totalBytes_ = total;
    Digest digest;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            // Most significant byte first, whatever the processor's byte order.
            digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
        }
    }
    return digest;
}

std::string LumoSha256::finishHex() {
    const Digest digest = finish();
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first, so the byte 0x0F gives "0f" and each byte takes two digits.
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}
