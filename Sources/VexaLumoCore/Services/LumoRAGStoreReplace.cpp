// LumoRAGStore's saves of one collection's change: a run's collection put in its place, or a
// collection removed, with the stored records of the others copied as they are.
#include <fcntl.h>

#include <algorithm>
#include <future>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Services/LumoDataFiles.hpp"
#include "VexaLumoCore/Services/LumoRAGChunksFileWriter.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoRAGStore.hpp"
#include "VexaLumoCore/Services/LumoRAGStoredStartCopy.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_persistence_detail::ChunksFileWriter;

}  // namespace

void LumoRAGStore::copyStoredRecordsAhead() {
    copyingAhead_.reset();
    const std::filesystem::path chunksFile = baseDirectory_ / kChunksFile;
    // Not through a link: the copy is made beside the file it replaces.
    VexaFileDescriptor source(::open(chunksFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.isValid()) return;
    const std::optional<lumo_rag_index_cache::FileStamp> stamp =
        lumo_rag_index_cache::stampOf(source.get());
    if (!stamp || stamp->size < kListEnd.size()) return;
    const std::optional<lumo_rag_index_cache::WriterRecord> record =
        lumo_rag_index_cache::readRecord(baseDirectory_);
    if (!record || !record->vouchesFor(record->chunks, *stamp)) return;
    std::string end(kListEnd.size(), '\0');
    if (!vexa_files::readExactly(source.get(), stamp->size - end.size(), end)) return;
    const std::optional<lumo_rag_index_cache::ContentHasher> hashed =
        lumo_persistence_detail::hashBeforeListEnd(*record, stamp->size, end);
    if (!hashed) return;
    try {
        copyingAhead_ = std::make_unique<lumo_persistence_detail::StoredStartCopy>(
            chunksFile, std::move(source), stamp->size - end.size(), hashed,
            lumo_persistence_detail::StoredStartCopy::Into::unnamedFile);
    } catch (const VexaFileError&) {
        // The save copies the records itself, and says what is wrong.
    }
}

void LumoRAGStore::replaceRAGCollection(const LumoRAGCollection& collection,
                                        const std::vector<LumoRAGChunk>& collectionChunks,
                                        const std::unordered_set<std::string>& storedIDs,
                                        const LumoDataFolderLock& heldLock,
                                        LumoRAGCollectionExpectation expectation) {
    LumoRAGPendingChunks pending(storedIDs);
    for (const auto& chunk : collectionChunks) pending.add(chunk);
    replaceRAGCollection(collection, std::move(pending), heldLock, expectation);
}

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
    using Entry = LumoRAGPendingChunks::Entry;
    if (pending.awaitsRunChunks()) throw std::logic_error("an encoded run is missing chunks");
    std::optional<MappedChunksFile> file = mapChunksFile();
    LumoRAGIndex index{loadCollections(&file), {}};
    requireExpectation(index.collections, collection, expectation);
    // With every posting, as the cache of a saved file is assembled from the stored one's. A run
    // that made no new chunk may leave the files as they are, which is told without them: from
    // what the run read before it began, when the file still holds the same bytes.
    const bool mayStayUnchanged = pending.newRecordCount() == 0;
    const auto readAsRecords = [](const LumoRAGSearchIndex& chunks) {
        return chunks.size() == 0 || !chunks.recordJSON(0).empty();
    };
    const LumoRAGStoredChunks* const read = pending.storedRead();
    const bool sameAsRead = mayStayUnchanged && file && read &&
                            read->chunksFileHash == std::optional(file->jsonHash) &&
                            readAsRecords(read->chunks);
    // Matched against the file read again, the stand-ins take their chunks' own ids, from the
    // chunks the run read.
    if (!sameAsRead) pending.nameStandIns();
    // The hash of the stored file up to the end of its last record, and its stamp.
    std::optional<std::pair<std::optional<lumo_rag_index_cache::ContentHasher>,
                            lumo_rag_index_cache::FileStamp>>
        storedStart;
    LumoRAGSearchIndex stored;
    // The stored file's start, copied while its index is read when the save is likely to keep it;
    // or before, for a run that was to make a new collection.
    std::unique_ptr<lumo_persistence_detail::StoredStartCopy> begunAhead = std::move(copyingAhead_);
    std::unique_ptr<lumo_persistence_detail::StoredStartCopy> copiedAhead;
    if (sameAsRead) {
        stored = pending.takeStoredRead();
        folder_.noteLoad(kChunksFile, std::nullopt);
    } else if (file) {
        if (file->end == kListEnd) {
            storedStart.emplace(file->hashBeforeEnd, file->stamp);
        }
        // A run that only adds chunks mostly leaves the stored ones whole, at the start (a folder
        // added after the others): their postings then need not be read, only copied to the new
        // cache.
        const bool onlyAdds = std::ranges::none_of(pending.entries(), &Entry::isStored);
        // A new collection keeps every stored record where it is.
        if (!mayStayUnchanged && onlyAdds && storedStart &&
            std::ranges::none_of(index.collections, [&](const LumoRAGCollection& each) {
                return each.id == collection.id;
            })) {
            const std::filesystem::path chunksFile = baseDirectory_ / kChunksFile;
            const std::size_t length = storedStart->second.size - kListEnd.size();
            if (begunAhead && begunAhead->copies(storedStart->second) &&
                begunAhead->length() == length) {
                copiedAhead = std::move(begunAhead);
            } else if (VexaFileDescriptor source(::open(chunksFile.c_str(), O_RDONLY | O_CLOEXEC));
                       source.isValid() &&
                       lumo_rag_index_cache::stampOf(source.get()) == storedStart->second) {
                try {
                    copiedAhead = std::make_unique<lumo_persistence_detail::StoredStartCopy>(
                        chunksFile, std::move(source), length, storedStart->first);
                } catch (const VexaFileError&) {
                    // Copied by the save itself, which says what is wrong.
                }
            }
        }
        stored = loadChunkIndex(
            std::move(*file),
            mayStayUnchanged ? std::optional(std::vector<std::string>{}) : std::nullopt,
            !mayStayUnchanged && onlyAdds ? CacheReading::keepingPostings : CacheReading::decoded,
            pending.newRecordCount());
    }
    // Copied ahead for nothing: stopped now rather than beside the save.
    begunAhead.reset();
    file.reset();
    // The records decoder read a file the fast loader does not take: there is nothing to copy,
    // so the stand-ins become the decoded records.
    const bool copyable = readAsRecords(stored);
    std::vector<LumoRAGChunk> decoded = copyable ? std::vector<LumoRAGChunk>{} : loadRAGChunks();
    const bool cacheable = pending.newRecordsDescribeLoads();
    LumoRAGSearchIndex newRecords = pending.finishNewRecords();

    // This collection's stored records by id; the stand-ins of a run that read these very
    // chunks carry their numbers instead.
    std::unordered_map<std::string, std::size_t> storedByID;
    if (sameAsRead) {
        // Nothing to look up.
    } else if (copyable) {
        if (const auto slot = stored.collectionSlot(collection.id)) {
            std::vector<std::string> ids = stored.chunkIDs(*slot);
            for (std::size_t c = 0; c < ids.size(); ++c) {
                if (stored.chunk(c).collection == *slot) storedByID.emplace(std::move(ids[c]), c);
            }
        }
    } else {
        for (std::size_t c = 0; c < decoded.size(); ++c) {
            if (decoded[c].collectionID == collection.id) storedByID.emplace(decoded[c].id, c);
        }
    }
    const auto storedAt = [&](const Entry& entry) -> std::optional<std::size_t> {
        if (sameAsRead) return entry.storedNumber;
        const auto found = storedByID.find(pending.standInID(entry));
        if (found == storedByID.end()) return std::nullopt;
        return found->second;
    };
    std::unordered_set<std::string> incomplete;
    for (const Entry& entry : pending.entries()) {
        if (entry.isStored && !storedAt(entry)) incomplete.insert(pending.documentID(entry));
    }
    // Copied only to leave out what is incomplete: hundreds of documents' texts otherwise.
    std::optional<LumoRAGCollection> trimmed;
    if (!incomplete.empty()) {
        trimmed = collection;
        std::erase_if(trimmed->documents, [&](const LumoRAGDocument& document) {
            return incomplete.contains(document.id);
        });
    }
    const LumoRAGCollection& saved = trimmed ? *trimmed : collection;
    const auto kept = [&](const Entry& entry) {
        return incomplete.empty() || !incomplete.contains(pending.documentID(entry));
    };

    if (!copyable) {
        index.chunks = decoded;
        std::vector<LumoRAGChunk> chunks;
        for (const Entry& entry : pending.entries()) {
            if (!kept(entry)) continue;
            chunks.push_back(
                entry.isStored ? decoded[storedByID.at(pending.standInID(entry))]
                               : Json::parse(pending.record(newRecords.chunk(entry.record).record))
                                     .get<LumoRAGChunk>());
        }
        index.replaceCollection(saved, chunks);
        saveRAGIndex(index, heldLock);
        return;
    }

    index.replaceCollection(saved, {});
    std::unordered_set<std::string_view> listed;
    for (const auto& each : index.collections) listed.insert(each.id);
    // The records in the order they are saved, by source (0 stored, 1 new) and number.
    struct Copy {
        std::size_t source;
        std::size_t at;
    };
    std::vector<Copy> order;
    order.reserve(stored.size() + pending.entries().size());
    // Told once per collection slot rather than once per chunk.
    std::vector<std::optional<bool>> slotKept;
    for (std::size_t c = 0; c < stored.size(); ++c) {
        const std::uint32_t slot = stored.collectionOf(c);
        if (slot >= slotKept.size()) slotKept.resize(slot + 1);
        if (!slotKept[slot]) {
            const std::string& owner = stored.collectionID(slot);
            slotKept[slot] = owner != collection.id && listed.contains(owner);
        }
        if (*slotKept[slot]) order.push_back({0, c});
    }
    for (const Entry& entry : pending.entries()) {
        if (!kept(entry)) continue;
        order.push_back(entry.isStored ? Copy{0, *storedAt(entry)} : Copy{1, entry.record});
    }
    // A re-index that changed no chunk leaves the chunks file, and so its cache, as they are.
    bool unchanged = !stored.sourceText().empty() && order.size() == stored.size();
    for (std::size_t k = 0; unchanged && k < order.size(); ++k) {
        unchanged = order[k].source == 0 && order[k].at == k;
    }
    if (unchanged) {
        writeRAGIndexFiles(nullptr, {}, index.collections, &stored);
        return;
    }
    // Kept in the cache's form, the stored postings are only taken whole, at the start.
    bool keepsStoredWhole = order.size() >= stored.size();
    for (std::size_t k = 0; keepsStoredWhole && k < stored.size(); ++k) {
        keepsStoredWhole = order[k].source == 0 && order[k].at == k;
    }
    if (mayStayUnchanged || (stored.keepsPostingsInBinary() && !keepsStoredWhole)) {
        // The same file read again under the same lock: the same chunks, numbered the same.
        const std::size_t count = stored.size();
        stored = loadChunkIndex(std::nullopt);
        if (stored.size() != count) throw VexaFileError("The chunks file changed during the save");
    }
    // Every stored record kept at the start, in order: the stored file's bytes up to the end of
    // the last one start the new file as they are, copied by the kernel, and so does their hash.
    const std::size_t storedCount = stored.size();
    // Copied ahead for nothing: the save copies what it keeps itself.
    if (!keepsStoredWhole || storedCount == 0) copiedAhead.reset();
    VexaFileDescriptor storedFile;
    if (!copiedAhead && keepsStoredWhole && storedCount > 0 && storedStart) {
        storedFile.reset(::open((baseDirectory_ / kChunksFile).c_str(), O_RDONLY | O_CLOEXEC));
        if (storedFile.isValid() &&
            lumo_rag_index_cache::stampOf(storedFile.get()) != storedStart->second) {
            storedFile.reset();
        }
    }
    // Only new records, all in the order they were kept: the file they were kept in becomes the
    // chunks file, with no copy.
    bool onlyNewInOrder = !order.empty() && order.size() == newRecords.size();
    for (std::size_t k = 0; onlyNewInOrder && k < order.size(); ++k) {
        onlyNewInOrder = order[k].source == 1 && order[k].at == k;
    }
    const std::optional<LumoRAGPendingChunks::RecordsFile> keptAsFile =
        onlyNewInOrder ? pending.recordsAsChunksFile() : std::nullopt;
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(stored));
    sources.push_back(std::move(newRecords));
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
            } else if (copiedAhead) {
                writer.takeStoredStart(*copiedAhead);
                from = storedCount;
            } else if (storedFile.isValid()) {
                const std::size_t length = storedStart->second.size - kListEnd.size();
                // A file the record vouched for was not read: its bytes are hashed only now,
                // beside the kernel's copy of them.
                std::future<lumo_rag_index_cache::ContentHasher> hashing;
                if (!storedStart->first) {
                    hashing = std::async(std::launch::async, [&, fd = storedFile.get()] {
                        return lumo_persistence_detail::hashStartOf(fd, length);
                    });
                }
                writer.copyStoredStart(std::move(storedFile), length, [&] {
                    return hashing.valid() ? hashing.get() : *storedStart->first;
                });
                from = storedCount;
            }
            for (const Copy& copy : std::span(order).subspan(from)) {
                writer.addCopied(copy.source, copy.at,
                                 copy.source == 0
                                     ? writer.source(0).recordJSON(copy.at)
                                     : pending.record(writer.source(1).chunk(copy.at).record));
            }
        },
        std::move(sources), index.collections);
}

void LumoRAGStore::removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    std::erase_if(collections, [&](const LumoRAGCollection& each) { return each.id == id; });
    // With every posting, as the cache of the saved file is assembled from the stored one's.
    LumoRAGSearchIndex stored;
    if (file) stored = loadChunkIndex(std::move(*file), std::nullopt);
    file.reset();
    if (stored.size() > 0 && stored.recordJSON(0).empty()) {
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
        writeRAGIndexFiles(nullptr, {}, collections, &stored);
        return;
    }
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(stored));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            for (const std::size_t c : kept) {
                writer.addCopied(0, c, writer.source(0).recordJSON(c));
            }
        },
        std::move(sources), collections);
}
