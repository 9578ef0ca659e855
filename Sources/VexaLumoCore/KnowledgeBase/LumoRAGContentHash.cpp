/*
 * Computes the 64-bit XXH3 hash in one call or through a state fed piece by piece. Where the
 * pieces are cut does not matter: "ab" then "c" gives the hash of "abc".
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"

#include <xxhash.h>

#include <new>

namespace lumo_rag_index_cache {

std::uint64_t contentHash(std::string_view json) { return XXH3_64bits(json.data(), json.size()); }

ContentHasher::ContentHasher() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

// Copies into a state of its own, since each destructor frees the one it holds.
ContentHasher::ContentHasher(const ContentHasher& other) : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_copyState(static_cast<XXH3_state_t*>(state_),
                   static_cast<const XXH3_state_t*>(other.state_));
}

ContentHasher::~ContentHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void ContentHasher::update(std::string_view bytes) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes.data(), bytes.size());
}

// Leaves the state as it was, so more bytes can follow.
std::uint64_t ContentHasher::digest() const {
    return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

}  // namespace lumo_rag_index_cache
