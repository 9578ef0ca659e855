// Freed heap given back to the system: glibc keeps what a thread frees in its arenas for reuse,
// so a large read or save would otherwise stay resident for as long as the program runs.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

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

// Bytes free in the heaps, their ends included: about what giveBackFreed can return. glibc gives
// back a heap's free end by itself only when a large block is freed into it, so a free end grown
// from many small blocks stays. 0 where glibc's allocator is not in use.
inline std::size_t freeInHeaps() {
#if defined(__GLIBC__) && !defined(VEXA_HEAP_UNDER_ASAN)
    return ::mallinfo2().fordblks;
#else
    return 0;
#endif
}

// The program's resident size in bytes (/proc/self/statm); 0 where it cannot be read.
inline std::size_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    unsigned long resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// For a program that runs on for hours (the app), before its threads start. Nothing under
// AddressSanitizer, whose allocator is its own.
// - Two arenas, the main thread's and one the other threads share: glibc gives each thread that
//   allocates one of its own, up to eight per core, and every short-lived worker (the data files'
//   read, model listings) and the render threads then leave freed memory resident in arenas
//   nothing reuses. The app held about 10 MiB less a while after start, drawing no slower.
// - The free end of a heap given back once it is 4 MiB: by default the bound follows the largest
//   block freed, up to 64 MiB, and giveBackFreed gives back only what lies between the blocks of
//   the shared arena, not its end. A save of a large knowledge base left 20 MiB there. Blocks of
//   up to 32 MiB still come from the heaps, as they do by default once one that large was freed.
inline void setUpForLongRun() {
#if defined(__GLIBC__) && !defined(VEXA_HEAP_UNDER_ASAN)
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

}  // namespace vexa_heap
