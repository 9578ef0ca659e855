/*
 * Works out which records a save keeps and in what order. planReading's sameAsRead tells
 * StandInPlaces whether the entries' own stored numbers hold or their ids must be looked up.
 * saveOrder asks StandInPlaces about each entry and lists the result as source and number pairs,
 * from which planLayout tells how much of an existing file can serve whole.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGReplacePlan.hpp"

#include <algorithm>

namespace lumo_rag_store {

namespace {

// The first record answers for all of them; with no chunks there is nothing to decode, so that
// counts as records too.
template <class Chunks>
bool holdsRecords(const Chunks& chunks) {
    return chunks.size() == 0 || !chunks.recordJSON(0).empty();
}

}  // namespace

bool readAsRecords(const LumoRAGStoredRows& chunks) { return holdsRecords(chunks); }
bool readAsRecords(const LumoRAGSearchIndex& chunks) { return holdsRecords(chunks); }

ReplaceReading planReading(const LumoRAGPendingChunks& pending,
                           const std::optional<std::uint64_t>& fileHash) {
    ReplaceReading plan;
    plan.mayStayUnchanged = pending.newRecordCount() == 0;
    const LumoRAGStoredChunks* const read = pending.storedRead();
    plan.sameAsRead = plan.mayStayUnchanged && fileHash && read &&
                      read->chunksFileHash == fileHash && readAsRecords(read->chunks);
    // Returning here leaves onlyAdds false when the chunks already read are taken or there is no
    // file.
    if (plan.sameAsRead || !fileHash) return plan;
    // Also true of a run with no entries.
    plan.onlyAdds = std::ranges::none_of(pending.entries(), &Entry::isStored);
    return plan;
}

StandInPlaces::StandInPlaces(const LumoRAGPendingChunks& pending, bool sameAsRead,
                             const LumoRAGStoredRows& stored,
                             const std::vector<LumoRAGChunk>& decoded,
                             const std::string& collectionID)
    : pending_(pending), sameAsRead_(sameAsRead) {
    // This collection's stored records by id; the stand-ins of a run that read these very
    // chunks carry their numbers instead.
    if (sameAsRead) {
        // Nothing to look up.
    } else if (readAsRecords(stored)) {
        if (const auto slot = stored.collectionSlot(collectionID)) {
            std::vector<std::string> ids = stored.chunkIDs(*slot);
            for (std::size_t c = 0; c < ids.size(); ++c) {
                // The list is numbered by stored chunk across all collections, so the other
                // collections' places are skipped.
                if (stored.collectionOf(c) == *slot) {
                    storedByID_.emplace(std::move(ids[c]), c);
                }
            }
        }
    } else {
        for (std::size_t c = 0; c < decoded.size(); ++c) {
            if (decoded[c].collectionID == collectionID) storedByID_.emplace(decoded[c].id, c);
        }
    }
    for (const Entry& entry : pending.entries()) {
        if (entry.isStored && !storedAt(entry)) incomplete_.insert(pending.documentID(entry));
    }
}

std::vector<Copy> saveOrder(const LumoRAGStoredRows& stored,
                            const std::vector<LumoRAGCollection>& collections,
                            const std::string& collectionID, const LumoRAGPendingChunks& pending,
                            const StandInPlaces& places) {
    std::unordered_set<std::string_view> listed;
    for (const auto& each : collections) listed.insert(each.id);
    std::vector<Copy> run;
    for (const Entry& entry : pending.entries()) {
        if (!places.kept(entry)) continue;
        run.push_back(entry.isStored ? Copy{0, *places.storedAt(entry)} : Copy{1, entry.record});
    }
    const std::optional<std::uint32_t> runSlot = stored.collectionSlot(collectionID);
    // A run that keeps exactly its collection's stored chunks, in their order, keeps their
    // places too: a collection saved before others then leaves the file as it is, as the newest
    // does, rather than moving to the end.
    std::size_t matched = 0;
    bool inPlace = runSlot.has_value();
    for (std::size_t c = 0; inPlace && c < stored.size(); ++c) {
        if (stored.collectionOf(c) != *runSlot) continue;
        inPlace = matched < run.size() && run[matched].source == 0 && run[matched].at == c;
        ++matched;
    }
    // Catches a run longer than what is stored. With slots A B A, a run of stored 0 and 2 matches
    // both and stays in place; one more chunk makes it 2 against 3.
    inPlace = inPlace && matched == run.size();

    std::vector<Copy> order;
    order.reserve(stored.size() + run.size());
    // Told once per collection slot rather than once per chunk.
    std::vector<std::optional<bool>> slotKept;
    for (std::size_t c = 0; c < stored.size(); ++c) {
        const std::uint32_t slot = stored.collectionOf(c);
        if (inPlace && slot == *runSlot) {
            order.push_back({0, c});
            continue;
        }
        if (slot >= slotKept.size()) slotKept.resize(slot + 1);
        if (!slotKept[slot]) {
            const std::string& owner = stored.collectionID(slot);
            // Chunks of a collection no longer listed are dropped here; this collection's own come
            // back through the run.
            slotKept[slot] = owner != collectionID && listed.contains(owner);
        }
        if (*slotKept[slot]) order.push_back({0, c});
    }
    // With slots A B A and a run for A of stored 2 then new 0, the order is stored 1, stored 2,
    // new 0.
    if (!inPlace) order.insert(order.end(), run.begin(), run.end());
    return order;
}

ChunksLayout planLayout(std::span<const Copy> order, std::size_t storedCount, std::size_t newCount,
                        bool storedHasText) {
    // Whether the first `count` records are those of `source`, in its order.
    const auto firstInOrder = [&](std::size_t source, std::size_t count) {
        // `count` must not pass the order's size, so the size tests below come before each call.
        for (std::size_t k = 0; k < count; ++k) {
            if (order[k].source != source || order[k].at != k) return false;
        }
        return true;
    };
    // These can hold together: with nothing stored and two new records in order, both
    // keepsStoredWhole and onlyNewInOrder are true.
    return {
        .unchanged = storedHasText && order.size() == storedCount && firstInOrder(0, storedCount),
        .keepsStoredWhole = order.size() >= storedCount && firstInOrder(0, storedCount),
        .onlyNewInOrder = !order.empty() && order.size() == newCount && firstInOrder(1, newCount),
    };
}

}  // namespace lumo_rag_store
