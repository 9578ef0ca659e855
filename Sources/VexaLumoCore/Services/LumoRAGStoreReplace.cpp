// LumoRAGStore's saves of one collection's change: a run's collection put in its place, or a
// collection removed, with the stored records of the others copied as they are. A replace
// decides from the run's chunks and the files it finds under the lock first what it reads, then
// how the new chunks file is made (LumoRAGReplacePlan.hpp), and writes through writeRAGIndexFiles.
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Services/LumoDataFiles.hpp"
#include "VexaLumoCore/Services/LumoRAGChunksFileWriter.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoRAGReplacePlan.hpp"
#include "VexaLumoCore/Services/LumoRAGStore.hpp"
#include "VexaLumoCore/Services/LumoRAGStoredStart.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_rag_store::ChunksFileWriter;
using lumo_rag_store::ChunksLayout;
using lumo_rag_store::Copy;
using lumo_rag_store::Entry;
using lumo_rag_store::planLayout;
using lumo_rag_store::planReading;
using lumo_rag_store::readAsRecords;
using lumo_rag_store::ReplaceReading;
using lumo_rag_store::saveOrder;
using lumo_rag_store::StandInPlaces;
using lumo_rag_store::StoredStart;

}  // namespace

void LumoRAGStore::requireExpectation(const std::vector<LumoRAGCollection>& stored,
                                      const LumoRAGCollection& collection,
                                      LumoRAGCollectionExpectation expectation) const {
    // Collections that could not be loaded tell nothing; the save fails for that reason.
    if (folder_.hasProblem(kCollectionsFile)) return;
    using Kind = LumoRAGCollectionConflictError::Kind;
    switch (expectation) {
        case LumoRAGCollectionExpectation::none:
            return;
        case LumoRAGCollectionExpectation::stillStored:
            if (std::ranges::none_of(stored,
                                     [&](const auto& each) { return each.id == collection.id; })) {
                throw LumoRAGCollectionConflictError(Kind::deleted, collection.name);
            }
            return;
        case LumoRAGCollectionExpectation::rootsUnheld:
            for (const auto& each : stored) {
                const bool holdsARoot = std::ranges::any_of(each.rootPaths, [&](const auto& root) {
                    return std::ranges::find(collection.rootPaths, root) !=
                           collection.rootPaths.end();
                });
                if (each.id != collection.id && holdsARoot) {
                    throw LumoRAGCollectionConflictError(Kind::indexedMeanwhile, collection.name,
                                                         each.name);
                }
            }
            return;
    }
}

void LumoRAGStore::replaceRAGCollection(const LumoRAGCollection& collection,
                                        LumoRAGPendingChunks&& pending,
                                        const LumoDataFolderLock& heldLock,
                                        LumoRAGCollectionExpectation expectation) {
    if (pending.awaitsRunChunks()) throw std::logic_error("an encoded run is missing chunks");
    std::optional<MappedChunksFile> file = mapChunksFile();
    LumoRAGIndex index{loadCollections(&file), {}};
    requireExpectation(index.collections, collection, expectation);
    // With every posting, as the cache of a saved file is assembled from the stored one's. A run
    // that made no new chunk may leave the files as they are, which is told without them: from
    // what the run read before it began, when the file still holds the same bytes.
    const ReplaceReading plan =
        planReading(pending, file ? std::optional(file->jsonHash) : std::nullopt);
    // Matched against the file read again, the stand-ins take their chunks' own ids, from the
    // chunks the run read.
    if (!plan.sameAsRead) pending.nameStandIns();
    std::optional<StoredStart> storedStart;
    // The stored chunks, as the plans below read them.
    LumoRAGStoredRows stored;
    // An add's: the stored postings left in the cache's bytes.
    LumoRAGSearchIndex::KeptPostings storedPostings;
    if (plan.sameAsRead) {
        stored = pending.takeStoredRead();
        folder_.noteLoad(kChunksFile, std::nullopt);
    } else if (file) {
        if (file->end == kListEnd)
            storedStart.emplace(StoredStart{file->hashBeforeEnd, file->stamp});
        if (plan.mayStayUnchanged) {
            stored = LumoRAGStoredRows(loadChunksAlone(std::move(*file)));
        } else if (plan.onlyAdds) {
            auto read = loadKeepingPostings(std::move(*file), pending.newRecordCount());
            stored = LumoRAGStoredRows(std::move(read.index));
            storedPostings = std::move(read.postings);
        } else {
            stored = LumoRAGStoredRows(loadWholeIndex(std::move(*file)));
        }
    }
    file.reset();
    // The records decoder read a file the fast loader does not take: there is nothing to copy,
    // so the stand-ins become the decoded records.
    const bool copyable = readAsRecords(stored);
    std::vector<LumoRAGChunk> decoded = copyable ? std::vector<LumoRAGChunk>{} : loadRAGChunks();
    const bool cacheable = pending.newRecordsDescribeLoads();
    LumoRAGSearchIndex::Appended newRecords = pending.finishNewRecords();

    const StandInPlaces places(pending, plan.sameAsRead, stored, decoded, collection.id);
    // Copied only to leave out what is incomplete: hundreds of documents' texts otherwise.
    std::optional<LumoRAGCollection> trimmed;
    if (!places.incomplete().empty()) {
        trimmed = collection;
        std::erase_if(trimmed->documents, [&](const LumoRAGDocument& document) {
            return places.incomplete().contains(document.id);
        });
    }
    const LumoRAGCollection& saved = trimmed ? *trimmed : collection;

    if (!copyable) {
        index.chunks = decoded;
        std::vector<LumoRAGChunk> chunks;
        for (const Entry& entry : pending.entries()) {
            if (!places.kept(entry)) continue;
            chunks.push_back(entry.isStored
                                 ? decoded[places.storedAt(entry).value()]
                                 : Json::parse(pending.record(newRecords.record(entry.record)))
                                       .get<LumoRAGChunk>());
        }
        index.replaceCollection(saved, chunks);
        saveRAGIndex(index, heldLock);
        return;
    }

    index.replaceCollection(saved, {});
    const std::vector<Copy> order =
        saveOrder(stored, index.collections, collection.id, pending, places);
    const ChunksLayout layout =
        planLayout(order, stored.size(), newRecords.size(), !stored.sourceText().empty());
    if (layout.unchanged) {
        writeRAGIndexFiles(nullptr, {}, {}, std::nullopt, index.collections,
                           [&] { return stored.chunksPerDocument(); });
        return;
    }
    // The records are copied out of an index read with every posting, or with the postings kept
    // in the cache's bytes when it is taken whole.
    const std::size_t storedCount = stored.size();
    std::optional<LumoRAGSearchIndex> copiedFrom;
    if (!plan.mayStayUnchanged && (!storedPostings || layout.keepsStoredWhole)) {
        copiedFrom = std::move(stored).takeIndex();
    }
    // Let go before the file is read again.
    stored = LumoRAGStoredRows();
    if (!copiedFrom) {
        // The same file read again under the same lock: the same chunks, numbered the same.
        storedPostings = {};
        copiedFrom = loadWholeIndex();
        if (copiedFrom->size() != storedCount) {
            throw VexaFileError("The chunks file changed during the save");
        }
    }
    VexaFileDescriptor storedFile;
    if (layout.keepsStoredWhole && storedCount > 0 && storedStart) {
        storedFile = vexa_files::tryOpenRegularFile(baseDirectory_ / kChunksFile);
        if (storedFile.isValid() &&
            lumo_rag_index_cache::stampOf(storedFile.get()) != storedStart->stamp) {
            storedFile.reset();
        }
    }
    const std::optional<LumoRAGPendingChunks::RecordsFile> keptAsFile =
        layout.onlyNewInOrder ? pending.recordsAsChunksFile() : std::nullopt;
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(*copiedFrom));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            if (!cacheable) writer.forgoCache();
            std::size_t from = 0;
            if (keptAsFile) {
                try {
                    writer.adoptStart(1, keptAsFile->fd, keptAsFile->size, keptAsFile->hasher);
                    from = order.size();
                } catch (const VexaFileError&) {
                    // Not linked into the folder (another file system, no /proc): copied below.
                }
            } else if (storedFile.isValid()) {
                const std::size_t length = storedStart->length();
                // A file the record vouched for was not read: its bytes are hashed only now.
                const int storedFd = storedFile.get();
                writer.copyStoredStart(std::move(storedFile), length, [&] {
                    return storedStart->hash ? *storedStart->hash
                                             : lumo_rag_store::hashStartOf(storedFd, length);
                });
                from = storedCount;
            }
            for (const Copy& copy : std::span(order).subspan(from)) {
                writer.addCopied(copy.source, copy.at,
                                 copy.source == 0 ? writer.loaded(0).recordJSON(copy.at)
                                                  : pending.record(writer.appendedRecord(copy.at)));
            }
        },
        std::move(sources), std::move(storedPostings), std::move(newRecords), index.collections);
}

void LumoRAGStore::removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    std::erase_if(collections, [&](const LumoRAGCollection& each) { return each.id == id; });
    // The postings left in the cache's bytes, as an add's: the cache of the saved file writes
    // each stored list again without the removed chunks, one list at a time.
    LumoRAGSearchIndex::WithKeptPostings read;
    if (file) read = loadKeepingPostings(std::move(*file));
    file.reset();
    const LumoRAGSearchIndex& stored = read.index;
    if (!readAsRecords(stored)) {
        // The records decoder read a file the fast loader does not take: there is nothing to
        // copy, so the records are saved decoded.
        LumoRAGIndex index = loadRAGIndex();
        std::erase_if(index.collections,
                      [&](const LumoRAGCollection& each) { return each.id == id; });
        std::erase_if(index.chunks,
                      [&](const LumoRAGChunk& each) { return each.collectionID == id; });
        saveRAGIndex(index, heldLock);
        return;
    }
    std::unordered_set<std::string_view> listed;
    for (const auto& each : collections) listed.insert(each.id);
    std::vector<std::size_t> kept;
    kept.reserve(stored.size());
    for (std::size_t c = 0; c < stored.size(); ++c) {
        if (listed.contains(stored.collectionID(stored.collectionOf(c)))) kept.push_back(c);
    }
    // No chunk of it stored: the chunks file, and so its cache, stay as they are.
    if (!stored.sourceText().empty() && kept.size() == stored.size()) {
        writeRAGIndexFiles(nullptr, {}, {}, std::nullopt, collections,
                           [&] { return stored.chunksPerDocument(); });
        return;
    }
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(read.index));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            for (const std::size_t c : kept) {
                writer.addCopied(0, c, writer.loaded(0).recordJSON(c));
            }
        },
        std::move(sources), std::move(read.postings), std::nullopt, collections);
}
