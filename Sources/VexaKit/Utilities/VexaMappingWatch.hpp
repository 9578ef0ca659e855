// Keeps a read-only file mapping from killing the process when another program truncates the
// file under it: a read past the file's new end raises SIGBUS, which the watch answers by mapping
// zeros over the rest of the mapping and noting it, so the read goes on and its reader can tell
// afterwards that what it read is not the file. VexaMappedFile holds one for each mapping.
#pragma once

#include <cstddef>

namespace vexa_files {

class VexaMappingWatch {
public:
    // Watches nothing.
    VexaMappingWatch() = default;
    // Watches [data, data + size) until it is reset or destroyed, which must come before the
    // range is unmapped. The first watch installs the process's SIGBUS handler, which passes any
    // other fault on to the handler before it.
    VexaMappingWatch(const void* data, std::size_t size);
    VexaMappingWatch(VexaMappingWatch&& other) noexcept;
    VexaMappingWatch& operator=(VexaMappingWatch&& other) noexcept;
    VexaMappingWatch(const VexaMappingWatch&) = delete;
    VexaMappingWatch& operator=(const VexaMappingWatch&) = delete;
    ~VexaMappingWatch() { reset(); }

    void reset();
    // Whether a read faulted past the file's end since the watch began: from the faulting page
    // on, the mapping reads as zeros.
    bool faulted() const;

private:
    // The slot in the handler's table; none when the table was full or nothing is watched.
    int slot_ = -1;
};

}  // namespace vexa_files
