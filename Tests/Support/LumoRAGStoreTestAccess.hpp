// One retrieval file written alone, as no save of the programs writes it: for a store a test
// means to be inconsistent, and for the faults of one file's save. Header-only.
#pragma once

#include <vector>

#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

struct LumoRAGStoreTestAccess {
    static void saveRAGCollections(LumoRAGStore& store,
                                   const std::vector<LumoRAGCollection>& collections) {
        store.folder_.save(lumo_data_files::kRAGCollections,
                           LumoDataFolder::encodeList(collections));
    }
    static void saveRAGChunks(LumoRAGStore& store, const std::vector<LumoRAGChunk>& chunks) {
        store.folder_.saveText(lumo_data_files::kRAGChunks,
                               lumo_rag_store::encodeChunksFile(chunks));
    }
};
