// The postings a read of the cache left where they lie in its bytes, per term slot, with the
// terms and the directory they came with: what an index read for a save holds in place of its own
// lists. Read and written by the index's read and write of its binary form and by the Assembler.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"

// Postings left in a binary form: per term slot, its list there, which comes before the slot's
// entries in the index's own lists.
struct LumoRAGKeptLists {
    std::shared_ptr<const void> owner;
    // The owner's mapping that holds the lists, when known.
    const vexa_files::VexaMappedFile* file = nullptr;
    // Of the binary form the lists lie in: a list is checked when it is first read, decoded
    // or copied.
    LumoRAGBlockSums sums;
    std::vector<std::string_view> lists;
    // Per list, its postings. A list is decoded (and checked) only once postings are added
    // to it, which go on from its last chunk: an add of a few files touches a few lists.
    std::vector<std::uint32_t> counts;
    // The chunks the lists name: those of the index they were read with.
    std::size_t chunkCount = 0;
    // Per slot, its term, and the slots in the order of the form's term directory, which is
    // the terms' order: such an index keeps its terms in no map of its own. The terms are
    // copied out of the form, back to back, so that its pages need not stay.
    std::string termBytes;
    std::vector<std::string_view> terms;
    std::vector<std::uint32_t> sortedSlots;
    // The directory itself, which the binary form of the result goes on from.
    std::string_view directory;

    // The slot of `term` among these, found in the directory's order.
    std::optional<std::uint32_t> slotOf(std::string_view term) const {
        const auto found = std::ranges::lower_bound(
            sortedSlots, term, {}, [&](std::uint32_t slot) { return terms[slot]; });
        if (found == sortedSlots.end() || terms[*found] != term) return std::nullopt;
        return *found;
    }
};
