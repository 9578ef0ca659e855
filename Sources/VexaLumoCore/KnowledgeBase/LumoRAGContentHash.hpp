// The content hash of the chunks file that the cache and the writers' record note, over bytes
// given whole or piece by piece. Used by the store, the cache and the chunks file's writer.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumo_rag_index_cache {

// The hash of the chunks file's bytes that the cache records.
std::uint64_t contentHash(std::string_view json);

// The same hash over bytes given piece by piece.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    // The same state, to go on from: the hash of bytes that start as these did.
    ContentHasher(const ContentHasher& other);
    ContentHasher& operator=(const ContentHasher&) = delete;

    void update(std::string_view bytes);
    std::uint64_t digest() const;

private:
    void* state_;
};

}  // namespace lumo_rag_index_cache
