// What the app's tests, the screenshot tool and the vault's benchmark do to the studio's vault,
// and read of it, that the app itself never does: merge a finished index result whose save the
// vault makes, show a state over an index of their choosing, tell whether it is at rest with the
// files as they are, and read the chunks as last made whole. Header-only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "Support/LumoRAGReplaceCollection.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioVault.hpp"
#include "VexaLumoApp/ViewModels/LumoVaultRules.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

// The private members of the vault and of its chunks that the functions below reach.
struct LumoStudioVaultTestAccess {
    using Change = LumoStudioVault::Change;
    using Read = std::function<std::vector<LumoRAGChunk>(const LumoVaultChunks&)>;

    static void apply(LumoStudioVault& vault, Change change) { vault.apply(std::move(change)); }
    static const LumoVaultChunks& shown(const LumoStudioVault& vault) { return *vault.shown_; }
    static std::vector<LumoRAGChunk> readShown(LumoStudioVault& vault, const Read& read) {
        return vault.readShown(read);
    }
    // Whether the vault is at rest with the files as they are now: no save or reload under way
    // or waiting, and what it last read or saved them as is what they are.
    static bool holdsTheFilesAsTheyAre(const LumoStudioVault& vault) {
        return !vault.saving_ && vault.saveJobs_.empty() && !vault.reloadAfterSaves_ &&
               vault.filed_ == LumoVaultFileStamps::of(vault.store_.baseDirectory());
    }
    // Shows a new state of the chunks over `index`, as a save or a reload shows the one it made:
    // another state, whatever index it reads.
    static void showStateOver(LumoStudioVault& vault,
                              std::shared_ptr<const LumoRAGQueryIndex> index) {
        vault.show(std::shared_ptr<const LumoVaultChunks>(new LumoVaultChunks(std::move(index))));
    }

    // The chunk's record whole: the one held, else the one the files hold.
    static LumoRAGChunk record(const LumoVaultChunks& chunks, std::uint32_t chunk) {
        if (!chunks.held_.empty()) return chunks.held_[chunk];
        return chunks.searchIndex_->record(chunk);
    }
    // Where the document's chunks are, in stored order; none for a document without any.
    static std::span<const std::uint32_t> chunksOfDocument(const LumoVaultChunks& chunks,
                                                           std::string_view documentID) {
        const auto* entry = chunks.entryOf(documentID);
        if (entry == nullptr) return {};
        return entry->second;
    }
};

namespace lumo_vault_test {

// An index result's collection replaces the one with its id in place or goes first; its chunks
// replace its earlier ones at the end. The change shows at once; then, off the main thread and
// under the data-folder lock that the command-line client also takes, it is applied to the
// retrieval files as they are at that moment and saved, so that what the client saved meanwhile
// stays, and shows too. A failed save keeps it shown, held in memory, until a later save gets it
// home. Before the stored data is in, it is applied on top of what is read.
inline void mergeIndexResult(LumoStudioVault& vault, const LumoRAGCollection& collection,
                             const std::vector<LumoRAGChunk>& chunks) {
    const auto held = std::make_shared<const std::vector<LumoRAGChunk>>(chunks);
    LumoStudioVaultTestAccess::apply(
        vault,
        {.onCollections =
             [collection](std::vector<LumoRAGCollection>& collections) {
                 lumo_vault::replaceListed(collections, collection);
             },
         // Only this collection's records are written anew; the others are copied as stored.
         .onFiles =
             [collection, held](LumoRAGStore& rag, const LumoDataFolderLock& lock) {
                 lumo_rag_test::replaceRAGCollection(rag, collection, *held, {}, lock);
             },
         .onIndex = [collection,
                     held](LumoRAGIndex& index) { index.replaceCollection(collection, *held); }});
}

// Every chunk record of the chunks as last made, read whole from the files: a pass over every
// record, for checks that compare them with the files; never waits.
inline std::vector<LumoRAGChunk> ragChunkRecords(const LumoStudioVault& vault) {
    const LumoVaultChunks& shown = LumoStudioVaultTestAccess::shown(vault);
    std::vector<LumoRAGChunk> all;
    all.reserve(shown.size());
    for (std::uint32_t c = 0; c < shown.size(); ++c) {
        all.push_back(LumoStudioVaultTestAccess::record(shown, c));
    }
    shown.searchIndex()->requireFilesUnchanged();
    return all;
}

// The document's chunk records as last made, whole, in stored order; none, and told as a view's
// read is, when the files no longer read as the state describes them.
inline std::vector<LumoRAGChunk> documentChunkRecords(LumoStudioVault& vault,
                                                      std::string_view documentID) {
    return LumoStudioVaultTestAccess::readShown(vault, [&](const LumoVaultChunks& shown) {
        std::vector<LumoRAGChunk> found;
        for (const std::uint32_t c :
             LumoStudioVaultTestAccess::chunksOfDocument(shown, documentID)) {
            found.push_back(LumoStudioVaultTestAccess::record(shown, c));
        }
        shown.searchIndex()->requireFilesUnchanged();
        return found;
    });
}

// Whether the state shown has its table of every document's chunks made.
inline bool hasDocumentTable(const LumoStudioVault& vault) {
    return LumoStudioVaultTestAccess::shown(vault).hasDocumentTable();
}

}  // namespace lumo_vault_test
