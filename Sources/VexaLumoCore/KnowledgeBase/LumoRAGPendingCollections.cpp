/*
 * Writes a pending save as a header line followed by the collections text, and reads it back; the
 * first newline alone divides the two, so the text after it is carried unchanged, newlines
 * included.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingCollections.hpp"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

namespace lumo_rag_store {

std::string encodePending(const PendingCollections& pending) {
    return fmt::format("{} {:016x} {}\n", pending.chunksSize, pending.chunksHash,
                       pending.replacedHash ? fmt::format("{:016x}", *pending.replacedHash)
                                            : std::string("-")) +
           pending.collectionsText;
}

std::optional<PendingCollections> decodePending(std::string&& text) {
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos) return std::nullopt;
    const char* at = text.data();
    const char* const end = text.data() + lineEnd;
    // Reads one field from `at` and steps past the space after it. Any other character there fails
    // the read, as the x of "12x" does; after the last field `at` rests on `end`.
    const auto number = [&](std::uint64_t& value, int base) {
        const auto [next, error] = std::from_chars(at, end, value, base);
        if (error != std::errc()) return false;
        at = next < end ? next + 1 : next;
        return next == end || *next == ' ';
    };
    PendingCollections pending;
    if (!number(pending.chunksSize, 10) || !number(pending.chunksHash, 16)) return std::nullopt;
    // A header with only two fields leaves nothing here, which is not "-" and fails as a number.
    if (std::string_view(at, end) != "-") {
        std::uint64_t replaced = 0;
        if (!number(replaced, 16) || at != end) return std::nullopt;
        pending.replacedHash = replaced;
    }
    pending.collectionsText = text.substr(lineEnd + 1);
    return pending;
}

}  // namespace lumo_rag_store
