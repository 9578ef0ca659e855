// The vault's chunks as one finished state: the query view of the knowledge base, which reads
// the chunk table and the records where the files lie (the cache and rag-chunks.json, mapped),
// and, once a view asks, where each document's chunks are. Made whole off the main thread and
// only then shown, so a search never meets a half-made state. Never changed once made: the next
// state is a new one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VexaKit/Utilities/VexaTextMap.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoRAGStore;

class LumoVaultChunks {
public:
    // No chunks.
    LumoVaultChunks();
    // The knowledge base as the store holds it now, read through its cache: no chunk text is
    // read until a view or a search needs it. On any thread.
    static std::shared_ptr<const LumoVaultChunks> load(LumoRAGStore& store);
    // Chunks held in memory, for a state the files do not hold (changes whose save failed).
    explicit LumoVaultChunks(std::vector<LumoRAGChunk> chunks);

    std::size_t size() const { return searchIndex_->size(); }
    // Shared with the gateway and with searches under way, which keep it while a newer state
    // replaces this one.
    const std::shared_ptr<const LumoRAGQueryIndex>& searchIndex() const { return searchIndex_; }
    // The document's chunk records in stored order, without their term frequencies, which no
    // view shows: the texts alone are read.
    std::vector<LumoRAGChunk> shownChunksOf(std::string_view documentID) const;
    // Makes the table of each document's chunks now, on the caller's thread: a pass over the
    // cache's chunk table, tens of milliseconds at hundreds of thousands of chunks, which a
    // worker takes so that a view's first look-up does not. Throws what that look-up would.
    void prepareDocumentTable() const { byDocument(); }
    bool hasDocumentTable() const { return byDocumentReady_.load(std::memory_order_acquire); }

private:
    // Tests read records whole through it, which no view does:
    // Tests/Support/LumoStudioVaultTestAccess.hpp.
    friend struct LumoStudioVaultTestAccess;

    explicit LumoVaultChunks(std::shared_ptr<const LumoRAGQueryIndex> index);

    using ChunkNumbers = VexaTextMap<std::vector<std::uint32_t>>;

    // The chunks of each document id, made at the first look-up.
    const ChunkNumbers& byDocument() const;
    // The document's id as the index spells it and where its chunks are; null when it has
    // none.
    const ChunkNumbers::value_type* entryOf(std::string_view documentID) const;

    std::shared_ptr<const LumoRAGQueryIndex> searchIndex_;
    // The records themselves when held in memory; empty for the files' view.
    std::vector<LumoRAGChunk> held_;
    mutable std::once_flag byDocumentMade_;
    mutable ChunkNumbers byDocument_;
    mutable std::atomic<bool> byDocumentReady_{false};
};
