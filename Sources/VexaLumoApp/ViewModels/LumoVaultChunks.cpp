/*
 * Finds a document's chunks, and their texts, over a query index that is shared by pointer. A
 * look-up goes from the document id, through a table built once, to chunk numbers, and from there
 * to records copied from memory or read from the index's files. The table and its two flags are
 * mutable, so that const callers on several threads can share one state.
 */
#include "LumoVaultChunks.hpp"

#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"

LumoVaultChunks::LumoVaultChunks() : LumoVaultChunks(std::make_shared<const LumoRAGQueryIndex>()) {}

LumoVaultChunks::LumoVaultChunks(std::shared_ptr<const LumoRAGQueryIndex> index)
    : searchIndex_(std::move(index)) {}

// searchIndex_ is declared before held_, so the index is built before the chunks are moved away;
// with the members swapped it would be built from an emptied vector.
LumoVaultChunks::LumoVaultChunks(std::vector<LumoRAGChunk> chunks)
    : searchIndex_(
          std::make_shared<const LumoRAGQueryIndex>(LumoRAGSearchIndex::fromChunks(chunks))),
      held_(std::move(chunks)) {}

std::shared_ptr<const LumoVaultChunks> LumoVaultChunks::load(LumoRAGStore& store) {
    // Plain new, as make_shared cannot reach the private constructor.
    return std::shared_ptr<const LumoVaultChunks>(
        new LumoVaultChunks(std::make_shared<const LumoRAGQueryIndex>(store.loadRAGQueryView())));
}

const LumoVaultChunks::ChunkNumbers& LumoVaultChunks::byDocument() const {
    // If documentSlots throws, the flag stays unset and the next look-up tries again.
    std::call_once(byDocumentMade_, [this] {
        // From the chunk table's document owners: no record is read.
        const LumoRAGQueryIndex::DocumentSlots owners = searchIndex_->documentSlots();
        // Grouped by slot first, so the text map is searched once per key, not once per chunk:
        // owners {0, 1, 0} give {0, 2} and {1}, in rising order.
        std::vector<std::vector<std::uint32_t>> numbers(owners.keys.size());
        for (std::size_t c = 0; c < owners.ofChunk.size(); ++c) {
            numbers[owners.ofChunk[c]].push_back(static_cast<std::uint32_t>(c));
        }
        for (std::size_t k = 0; k < owners.keys.size(); ++k) {
            const std::string& key = owners.keys[k];
            // Keeps what follows the first line feed: "a\nb" becomes "b". Without one, npos + 1
            // wraps to 0 and the whole key stays. Keys that end in the same id share one entry,
            // hence the insert at its end.
            std::vector<std::uint32_t>& into = byDocument_[key.substr(key.find('\n') + 1)];
            into.insert(into.end(), numbers[k].begin(), numbers[k].end());
        }
        // Last, with release: a thread that sees true in hasDocumentTable also sees the filled
        // table.
        byDocumentReady_.store(true, std::memory_order_release);
    });
    return byDocument_;
}

const LumoVaultChunks::ChunkNumbers::value_type* LumoVaultChunks::entryOf(
    std::string_view documentID) const {
    const ChunkNumbers& table = byDocument();
    auto positions = table.find(documentID);
    // The index keeps ids in their canonical form; a view may hold them as another program
    // wrote them.
    if (positions == table.end()) {
        if (const std::optional<std::string> canonical = vexa_json::canonicalUUID(documentID)) {
            positions = table.find(*canonical);
        }
    }
    return positions == table.end() ? nullptr : &*positions;
}

std::vector<LumoRAGChunk> LumoVaultChunks::shownChunksOf(std::string_view documentID) const {
    std::vector<LumoRAGChunk> found;
    const auto* entry = entryOf(documentID);
    if (entry == nullptr) return found;
    const std::vector<std::uint32_t>& numbers = entry->second;
    if (!held_.empty()) {
        found.reserve(numbers.size());
        for (const std::uint32_t c : numbers) {
            // The numbers serve as positions in held_, so it must keep the order the index was
            // built from.
            LumoRAGChunk chunk = held_[c];
            chunk.termFrequencies.clear();
            found.push_back(std::move(chunk));
        }
        return found;
    }
    const LumoRAGQueryIndex& index = *searchIndex_;
    found.resize(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        found[i].collectionID = index.collectionID(index.collectionOf(numbers[i]));
        // The index's spelling, which may differ from the caller's documentID.
        found[i].documentID = entry->first;
        found[i].tokenCount = index.tokenCount(numbers[i]);
    }
    // A document's records lie together in the file: their texts come in a few large reads,
    // not one read each (thousands for a long document, on the main thread).
    using Field = LumoRAGQueryIndex::TextField;
    index.visitTextPairs(numbers, {Field::id, Field::content},
                         [&](std::size_t i, std::string_view id, std::string_view content) {
                             found[i].id = id;
                             found[i].content = content;
                         });
    index.visitTextPairs(numbers, {Field::filePath, Field::fileName},
                         [&](std::size_t i, std::string_view path, std::string_view name) {
                             found[i].filePath = path;
                             found[i].fileName = name;
                         });
    // The visit takes a pair of fields; the one wanted is named twice and the second text ignored.
    index.visitTextPairs(numbers, {Field::lineOrPage, Field::lineOrPage},
                         [&](std::size_t i, std::string_view place, std::string_view) {
                             found[i].lineOrPage = place;
                         });
    // After the last visit, so that the check covers all the texts read above.
    index.requireFilesUnchanged();
    return found;
}
