// SHA-256 (FIPS 180-4) of bytes handed in pieces, for the content hash of every indexed file. It
// uses the processor's SHA instructions where there are any, as libcrypto would, without loading
// libcrypto: an index run that finds nothing changed spends most of its time hashing, and loading
// and setting up that library took longer than hashing a small folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class LumoSha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    // Whether this processor has the instructions the fast path uses.
    static bool processorHasInstructions();

    // `useInstructions` false takes the portable path even where the instructions exist.
    explicit LumoSha256(bool useInstructions = processorHasInstructions());

    void update(const void* bytes, std::size_t count);
    // The digest of everything handed in; the hasher is spent afterwards.
    Digest finish();
    // finish() as 64 lower-case hexadecimal digits.
    std::string finishHex();

private:
    void compress(const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingCount_ = 0;
    std::uint64_t totalBytes_ = 0;
    bool useInstructions_;
};
