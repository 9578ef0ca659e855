#include "VexaLumoCore/Engine/SearchIndex/LumoRAGCachedTable.hpp"

#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkText.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

LumoRAGCachedTable::LumoRAGCachedTable(std::string_view binary,
                                       std::shared_ptr<const void> binaryOwner,
                                       vexa_files::VexaMappedFile&& json,
                                       const vexa_files::VexaMappedFile* binaryFile,
                                       LumoRAGBlockSums sums)
    : table_(binary, json.bytes().size(), std::move(sums)) {
    // Each row checked as a whole load checks it, and left where it is: this pass over every
    // chunk is most of an unchanged re-index's reading of the stored chunks. The names are read
    // to the end of their sections, as a whole read reads them one after another.
    table_.forEachChunk([](std::size_t, const Chunk&) {});
    table_.fileNames();
    owner_ = std::move(binaryOwner);
    file_ = binaryFile;
    text_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
}

std::string LumoRAGCachedTable::text(const TextRef& ref) const {
    // Copied out of the file, as touching the texts through the mapping maps in the whole
    // page-cache folio around each, up to megabytes for a line.
    std::string copied(sourceText().substr(ref.offset, ref.length).size(), '\0');
    text_->copyOut(ref.offset, copied);
    if (!ref.escaped) return copied;
    return lumo_rag_chunk_text::decoded(copied, true);
}

std::string_view LumoRAGCachedTable::recordJSON(std::size_t index) const {
    const TextRef ref = table_.text(index, LumoRAGTextField::record);
    return sourceText().substr(ref.offset, ref.length);
}

std::vector<std::string> LumoRAGCachedTable::chunkIDs(std::uint32_t collection) const {
    return lumo_rag_chunk_text::idsOf(
        *text_, size(), [&](std::size_t c) { return collectionOf(c) == collection; },
        [&](std::size_t c) { return table_.text(c, LumoRAGTextField::id); },
        [&](const TextRef& ref) { return text(ref); });
}

bool LumoRAGCachedTable::holdsOnly(const std::unordered_set<std::string>& documentKeys) const {
    for (std::uint32_t slot = 0; slot < table_.documentCount(); ++slot) {
        if (!documentKeys.contains(std::string(table_.documentKey(slot)))) return false;
    }
    return true;
}

void LumoRAGCachedTable::requireFilesUnchanged() const {
    if (!text_->isUnchanged()) lumo_rag_decode::fail("the chunks file changed while it was read");
    if (file_ && !file_->isUnchanged()) {
        lumo_rag_decode::fail("the search-index cache changed while it was read");
    }
}

void LumoRAGCachedTable::releasePages() const {
    if (file_) file_->dropPages(0, file_->bytes().size());
    text_->dropPages(0, text_->bytes().size());
}

LumoRAGSearchIndex LumoRAGCachedTable::decoded() && {
    std::vector<Chunk> chunks(size());
    for (std::size_t c = 0; c < chunks.size(); ++c) chunks[c] = table_.chunk(c);
    LumoRAGSearchIndex index;
    index.chunks_ = std::move(chunks);
    index.documentKeys_ = table_.documentKeys();
    index.fileNames_ = table_.fileNames();
    index.collectionIDs_ = table_.collectionIDs();
    index.collectionTotals_ = index.collectionTotals();
    index.mappedText_ = std::move(text_);
    // Asked for a term, it says it holds none rather than that there is none.
    index.onlyTerms_.emplace();
    return index;
}
