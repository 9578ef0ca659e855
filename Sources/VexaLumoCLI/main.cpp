// Entry point of the command-line client `vexalumo`, which first sets up its heap.
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCLI/VexaLumoCLI.hpp"

namespace {

// A command builds its tables on this thread's heap, tens of megabytes of small pieces, and a
// page fault costs far more on some virtual machines than the work on the page. The heap grows
// in one large step and asks for huge pages there, where the system grants them on request, so
// thousands of faults become a few. Elsewhere, and past that step, pages fault in as before.
// The step is free space inside the heap, below a block kept to the end, not room left at its
// end: the room every heap keeps at its end is one setting for all threads, and the workers'
// heaps would each keep that much of what their largest file freed.
void reserveHugeHeap() {
    constexpr std::size_t kPiece = 16 << 20;
    constexpr std::size_t kPieces = 4;
    constexpr std::size_t kFence = 1 << 20;
    constexpr std::uintptr_t kHugePage = 2 << 20;
    constexpr int kMapApartFrom = 128 << 10;  // the allocator's own default
    // Enough that a heap grows in few steps and a worker's heap seldom gives back what the next
    // file faults in again, little enough that it gives back a large file's pieces: every heap
    // keeps up to this much touched to the end of the run, which a small folder's run does not
    // otherwise use.
    constexpr int kRoomAtEnd = 4 << 20;
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPiece + kHugePage)) == 0) return;
    std::array<void*, kPieces> pieces{};
    std::array<std::uintptr_t, kPieces> at{};
    for (std::size_t i = 0; i < kPieces; ++i) {
        pieces[i] = std::malloc(kPiece);
        at[i] = reinterpret_cast<std::uintptr_t>(pieces[i]);
    }
    // Larger than any free block this early, so it comes from the heap's end, after the pieces;
    // only its first page is ever touched.
    static void* const kept = std::malloc(kFence);
    const auto [first, last] = std::minmax_element(at.begin(), at.end());
    // One run of pieces, as the heap gives them when it grows; anything else is left as it is.
    const bool inOneRun = *first != 0 && *last - *first < kPieces * (kPiece + kHugePage) &&
                          reinterpret_cast<std::uintptr_t>(kept) > *last;
    std::uintptr_t from = 0;
    if (inOneRun) {
        from = (*first + kHugePage - 1) & ~(kHugePage - 1);
        const auto to = (*last + kPiece) & ~(kHugePage - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    for (void* piece : pieces) std::free(piece);
    // A small run's pieces would all come from the step's start, below its first huge page,
    // and fault in there a page at a time: that part is taken and never touched, so that they
    // come from huge pages from the start.
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    if (inOneRun && from - *first > kChunkHeader) {
        static void* const head = std::malloc(from - *first - kChunkHeader);
        (void)head;
    }
    mallopt(M_MMAP_THRESHOLD, kMapApartFrom);
    mallopt(M_TOP_PAD, kRoomAtEnd);
}

}  // namespace

int main(int argc, char** argv) {
    // Only indexing builds such tables; a query's few small pieces would each fault in a whole
    // huge page.
    if (argc > 1 && vexa_unicode::lowercased(argv[1]) == "index") reserveHugeHeap();
    return VexaLumoCLI::main(argc, argv);
}
