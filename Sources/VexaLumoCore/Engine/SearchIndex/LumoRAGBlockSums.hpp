// The check sums of the search-index cache's index bytes, one for each block of kBlockBytes,
// which the cache keeps after them: a reader requires the blocks it reads before it reads them,
// so that a block damaged on the disk since it was written is told on its first use, whether or
// not the record vouched for the file. Made by the cache for its readers (the whole read, the
// re-index's table, the mapped view); copies share what was checked, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class LumoRAGBlockSums {
public:
    // Small enough that a search, which reads a few fields of many rows, hashes little more than
    // the rows it reads.
    static constexpr std::size_t kBlockBytes = 512;
    static constexpr std::size_t kSumBytes = 4;

    // The sums of bytes given piece by piece, as the cache writes them after those bytes.
    class Writer {
    public:
        void update(std::string_view piece);
        // The sums, the last of a shorter block; once.
        std::string finish();

    private:
        std::string block_;
        std::string sums_;
    };
    static std::uint32_t sumOf(std::string_view block);
    // How many bytes of sums `indexBytes` bytes have.
    static std::size_t sumsBytesOf(std::size_t indexBytes) {
        return (indexBytes + kBlockBytes - 1) / kBlockBytes * kSumBytes;
    }

    // Of bytes held in memory, or read once whole: every read is taken as it is.
    LumoRAGBlockSums() = default;
    // `sums` of `bytes`, as Writer makes them; all of them already checked when `checked`.
    LumoRAGBlockSums(std::string_view bytes, std::string_view sums, bool checked);

    // Throws DecodeError ("bad block sum") unless every block [offset, offset + length) touches
    // holds its sum; each block is hashed only once.
    void require(std::size_t offset, std::size_t length) const {
        if (!checked_ || length == 0) return;
        const std::size_t last = (offset + length - 1) / kBlockBytes;
        for (std::size_t block = offset / kBlockBytes; block <= last; ++block) {
            const std::uint64_t bit = std::uint64_t{1} << (block % 64);
            if (block / 64 >= checked_->count ||
                (checked_->words[block / 64].load(std::memory_order_relaxed) & bit) == 0)
                [[unlikely]]
                check(block);
        }
    }
    // The same for bytes that lie within them.
    void require(std::string_view part) const {
        if (checked_) require(static_cast<std::size_t>(part.data() - bytes_.data()), part.size());
    }
    // Whether reads are checked at all.
    bool checks() const { return checked_ != nullptr; }
    // How many bytes lie from `at`, within the bytes, to the end of its block.
    std::size_t restOfBlock(const char* at) const {
        const auto offset = static_cast<std::size_t>(at - bytes_.data());
        return (kBlockBytes - offset % kBlockBytes) % kBlockBytes;
    }

private:
    void check(std::size_t block) const;

    std::string_view bytes_;
    std::string_view sums_;
    // A bit for each block checked; null when nothing is.
    struct Checked {
        std::size_t count = 0;
        std::unique_ptr<std::atomic<std::uint64_t>[]> words;
    };
    std::shared_ptr<Checked> checked_;
};
