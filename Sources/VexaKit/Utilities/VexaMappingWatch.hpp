// Keeps a read-only file mapping from killing the process when another program truncates the
// file under it: a read past the file's new end raises SIGBUS, which the watch answers by mapping
// zeros over the rest of the mapping and noting it, so the read goes on and its reader can tell
// afterwards that what it read is not the file. VexaMappedFile holds one for each mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexa_files {

class VexaMappingWatch {
public:
    // Watches nothing.
    VexaMappingWatch() = default;
    // Watches [data, data + size) until it is reset or destroyed, which must come before the
    // range is unmapped. The first watch installs the process's SIGBUS handler, which passes any
    // other SIGBUS on to the handler before it (see isCutShortMapping). With the handler's table
    // full it watches nothing (watches()).
    VexaMappingWatch(const void* data, std::size_t size);
    VexaMappingWatch(VexaMappingWatch&& other) noexcept;
    VexaMappingWatch& operator=(VexaMappingWatch&& other) noexcept;
    VexaMappingWatch(const VexaMappingWatch&) = delete;
    VexaMappingWatch& operator=(const VexaMappingWatch&) = delete;
    ~VexaMappingWatch() { reset(); }

    void reset();
    // Whether it holds a slot of the handler's table: false once every slot is taken.
    bool watches() const { return slot_ >= 0; }
    // Whether a read faulted past the file's end since the watch began: from the faulting page
    // on, the mapping reads as zeros.
    bool faulted() const;

private:
    // The slot in the handler's table; none when the table was full or nothing is watched.
    int slot_ = -1;
};

struct VexaWatchedRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

// Whether a SIGBUS of `code` (its si_code) at `address` (its si_addr) is a read of one of
// `ranges` past its file's end, which the watch answers: a fault the kernel raised for the read
// itself (a positive code), not one of a machine check's reports of damaged memory, whose pages
// must not read as zeros, at an address inside a range. A signal another process sent (kill or
// sigqueue: a code of zero or below) holds the sender's pid and uid where a fault's address
// would be.
bool isCutShortMapping(int code, std::uintptr_t address, std::span<const VexaWatchedRange> ranges);

}  // namespace vexa_files
