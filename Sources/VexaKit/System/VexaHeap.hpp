// Freed heap given back to the system: glibc keeps what a thread frees in its arenas for reuse,
// so a large read or save would otherwise stay resident for as long as the program runs.
#pragma once

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VEXA_HEAP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXA_HEAP_UNDER_ASAN 1
#endif
#endif

namespace vexa_heap {

// Gives back what is free beyond `keep` bytes at the top of the main heap (glibc's malloc_trim).
// Nothing under AddressSanitizer: its allocator is its own, and glibc's heap, never used, is set
// up only by a first trim, which two threads trimming at once read half set up.
inline void giveBackFreed(std::size_t keep = 0) {
#if defined(__GLIBC__) && !defined(VEXA_HEAP_UNDER_ASAN)
    ::malloc_trim(keep);
#else
    (void)keep;
#endif
}

}  // namespace vexa_heap
