// Entry point of the command-line client `vexalumo`, which first sets up its heap.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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
void reserveHugeHeap() {
    constexpr std::size_t kReserve = 64 << 20;
    constexpr std::uintptr_t kHugePage = 2 << 20;
    mallopt(M_TOP_PAD, kReserve);
    // Small blocks come from the free space at the heap's end until it has to grow.
    const void* const end = sbrk(0);
    std::array<void*, 16> taken{};
    std::size_t count = 0;
    while (count < taken.size() && sbrk(0) == end) taken[count++] = std::malloc(64 << 10);
    const auto start = reinterpret_cast<std::uintptr_t>(end);
    for (std::size_t i = 0; i < count; ++i) std::free(taken[i]);
    const auto from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
    // Only indexing builds such tables; a query's few small pieces would each fault in a whole
    // huge page.
    if (argc > 1 && vexa_unicode::lowercased(argv[1]) == "index") reserveHugeHeap();
    return VexaLumoCLI::main(argc, argv);
}
