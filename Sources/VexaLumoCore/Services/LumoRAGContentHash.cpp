#include "VexaLumoCore/Services/LumoRAGContentHash.hpp"

// For the layout of the streaming state, which a saved state is checked against.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <cstring>
#include <new>

namespace lumo_rag_index_cache {

std::uint64_t contentHash(std::string_view json) { return XXH3_64bits(json.data(), json.size()); }

ContentHasher::ContentHasher() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
    // A saved state may hold the whole buffer, parts of which a short input never fills.
    std::memset(static_cast<XXH3_state_t*>(state_)->buffer, 0, XXH3_INTERNALBUFFER_SIZE);
}

ContentHasher::ContentHasher(const ContentHasher& other) : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_copyState(static_cast<XXH3_state_t*>(state_),
                   static_cast<const XXH3_state_t*>(other.state_));
}

ContentHasher::~ContentHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void ContentHasher::update(std::string_view bytes) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes.data(), bytes.size());
}

std::uint64_t ContentHasher::digest() const {
    return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

namespace {

// A saved state: the library's version, then the fields a fresh state takes over to go on from
// it, then the buffered bytes, or the whole buffer once it has been consumed: a digest after
// fewer than a stripe's bytes more reads the stripe before them from the buffer's end; all as
// hexadecimal digits.
struct SavedStateHead {
    std::uint32_t version;
    std::uint32_t bufferedSize;
    std::uint64_t nbStripesSoFar;
    std::uint64_t totalLen;
    std::uint64_t acc[8];
};

}  // namespace

std::optional<std::string> ContentHasher::savedState() const {
    // The state's layout is the one this build was made with.
    if (XXH_versionNumber() != XXH_VERSION_NUMBER) return std::nullopt;
    const auto& state = *static_cast<const XXH3_state_t*>(state_);
    SavedStateHead head{
        XXH_versionNumber(), state.bufferedSize, state.nbStripesSoFar, state.totalLen, {}};
    std::memcpy(head.acc, state.acc, sizeof head.acc);
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(
        reinterpret_cast<const char*>(state.buffer),
        state.totalLen > XXH3_INTERNALBUFFER_SIZE ? XXH3_INTERNALBUFFER_SIZE : state.bufferedSize);
    std::string text;
    text.reserve(2 * bytes.size());
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 15]);
    }
    return text;
}

std::optional<ContentHasher> ContentHasher::restored(std::string_view saved, std::uint64_t length) {
    if (saved.size() % 2 != 0 || saved.size() / 2 < sizeof(SavedStateHead) ||
        saved.size() / 2 > sizeof(SavedStateHead) + XXH3_INTERNALBUFFER_SIZE) {
        return std::nullopt;
    }
    std::string bytes(saved.size() / 2, '\0');
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(saved[2 * i]);
        const int low = digit(saved[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    SavedStateHead head{};
    std::memcpy(&head, bytes.data(), sizeof head);
    ContentHasher hasher;
    auto& state = *static_cast<XXH3_state_t*>(hasher.state_);
    // The buffered bytes alone, or the whole buffer of a state that has consumed it.
    const std::size_t kept = bytes.size() - sizeof head;
    const bool keepsWholeBuffer =
        kept == XXH3_INTERNALBUFFER_SIZE && length > XXH3_INTERNALBUFFER_SIZE;
    // Only fields a fresh state can take over: the rest, such as where the secret is, stay its
    // own. A stripe count past the block would read past the secret.
    if (head.version != XXH_VERSION_NUMBER || XXH_versionNumber() != XXH_VERSION_NUMBER ||
        head.totalLen != length || (kept != head.bufferedSize && !keepsWholeBuffer) ||
        head.bufferedSize > XXH3_INTERNALBUFFER_SIZE || (length > 0 && head.bufferedSize == 0) ||
        head.bufferedSize > length || head.nbStripesSoFar >= state.nbStripesPerBlock) {
        return std::nullopt;
    }
    std::memcpy(state.acc, head.acc, sizeof head.acc);
    std::memcpy(state.buffer, bytes.data() + sizeof head, kept);
    state.bufferedSize = head.bufferedSize;
    state.nbStripesSoFar = static_cast<std::size_t>(head.nbStripesSoFar);
    state.totalLen = head.totalLen;
    return hasher;
}

}  // namespace lumo_rag_index_cache
