/*
 * Sums index bytes in 512-byte blocks with the low 32 bits of XXH3: the writer gathers pieces of
 * any size into blocks, and the reading side hashes a block when require() first meets it, marking
 * it in a bitmap that copies share.
 */
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"

std::uint32_t LumoRAGBlockSums::sumOf(std::string_view block) {
    return static_cast<std::uint32_t>(XXH3_64bits(block.data(), block.size()));
}

// After pieces of 300 and 800 bytes, 212 of the second complete the held block, 512 are summed in
// place and 76 are held.
void LumoRAGBlockSums::Writer::update(std::string_view piece) {
    const auto addSum = [&](std::string_view block) {
        const std::uint32_t sum = sumOf(block);
        sums_.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    };
    if (!block_.empty()) {
        const std::size_t taken = std::min(piece.size(), kBlockBytes - block_.size());
        block_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        // Going on would let the assign below replace the held bytes with the emptied piece.
        if (block_.size() < kBlockBytes) return;
        addSum(block_);
        block_.clear();
    }
    for (; piece.size() >= kBlockBytes; piece.remove_prefix(kBlockBytes)) {
        addSum(piece.substr(0, kBlockBytes));
    }
    block_.assign(piece);
}

std::string LumoRAGBlockSums::Writer::finish() {
    if (!block_.empty()) {
        const std::uint32_t sum = sumOf(block_);
        sums_.append(reinterpret_cast<const char*>(&sum), sizeof sum);
        block_.clear();
    }
    return std::move(sums_);
}

LumoRAGBlockSums::LumoRAGBlockSums(std::string_view bytes, std::string_view sums, bool checked)
    : bytes_(bytes), sums_(sums) {
    // Keeps check() within the sums: 1100 bytes need 3 of them, 12 bytes.
    if (sums.size() != sumsBytesOf(bytes.size())) lumo_rag_decode::fail("bad block sums");
    if (checked) return;
    const std::size_t blocks = sums.size() / kSumBytes;
    checked_ = std::make_shared<Checked>();
    checked_->count = (blocks + 63) / 64;
    checked_->words = std::make_unique<std::atomic<std::uint64_t>[]>(checked_->count);
}

void LumoRAGBlockSums::check(std::size_t block) const {
    if (block >= sums_.size() / kSumBytes) lumo_rag_decode::fail("cut short");
    const std::size_t from = block * kBlockBytes;
    std::uint32_t want;
    std::memcpy(&want, sums_.data() + block * kSumBytes, sizeof want);
    if (sumOf(bytes_.substr(from, std::min(kBlockBytes, bytes_.size() - from))) != want) {
        lumo_rag_decode::fail("bad block sum");
    }
    // Marked only once the sum matched; threads racing here set the same bit, so relaxed order is
    // enough.
    checked_->words[block / 64].fetch_or(std::uint64_t{1} << (block % 64), std::memory_order_relaxed);
}
