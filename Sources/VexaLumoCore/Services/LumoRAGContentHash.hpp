// The content hash of the chunks file that the cache and the writers' record note, over bytes
// given whole or piece by piece. Used by the store, the cache and the chunks file's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

    // The state reached, as text that a later run of this build can go on from; absent when the
    // hash library in use is not the version this build was made with.
    std::optional<std::string> savedState() const;
    // The state `saved` tells after `length` bytes; absent when it is not one this build saved
    // after that many (another version of the hash library's, torn, or another program's).
    static std::optional<ContentHasher> restored(std::string_view saved, std::uint64_t length);

private:
    void* state_;
};

}  // namespace lumo_rag_index_cache
