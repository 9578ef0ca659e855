#include "VexaLumoCore/Engine/SearchIndex/LumoRAGCachedTable.hpp"

#include <algorithm>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryReader.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkText.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

namespace {

using Index = LumoRAGSearchIndex;
using lumo_rag_decode::fail;
using lumo_rag_scoring::lengthOf;
namespace format = lumo_rag_format;

}  // namespace

LumoRAGCachedTable::LumoRAGCachedTable(std::string_view binary,
                                       std::shared_ptr<const void> binaryOwner,
                                       vexa_files::VexaMappedFile&& json,
                                       const vexa_files::VexaMappedFile* binaryFile) {
    const std::size_t textSize = json.bytes().size();
    const format::BinarySections sections = format::sectionsOf(binary);
    const std::uint64_t end = binary.size() - format::kBinarySectionsBytes;
    const auto section = [&](std::uint64_t from, std::uint64_t to) {
        return binary.substr(from, to - from);
    };
    Index::BinaryReader front(binary.substr(format::kBinaryMagic.size()), textSize);
    const std::size_t chunkCount = front.count(front.get<std::uint64_t>(), Index::kTableChunkBytes);
    if (chunkCount >= Index::kLargeCount) fail("too many chunks");
    const std::string_view chunks = front.take(chunkCount * Index::kTableChunkBytes);
    std::vector<std::string> collectionIDs(front.count(front.get<std::uint32_t>(), 4));
    for (auto& id : collectionIDs) id = front.text();
    if (binary.size() - front.left() != sections.documents) fail("bad sections");
    const std::string_view documentKeys = section(sections.documents, sections.fileNames);
    const std::string_view fileNames = section(sections.fileNames, sections.terms);
    const std::string_view collectionTotals = section(sections.totals, sections.directory);
    if (collectionTotals.size() != collectionIDs.size() * format::kBinaryTotalsBytes) {
        fail("bad collection totals");
    }
    if ((end - sections.samples) % 8 != 0 || sections.totals - sections.large < 8) {
        fail("bad sections");
    }
    // Each section read whole, and nothing else in it, as a whole read reads them one after
    // another.
    Index::BinaryReader keys(documentKeys, textSize);
    std::vector<std::string> keyTexts(keys.count(keys.get<std::uint32_t>(), 4));
    for (auto& key : keyTexts) {
        key = keys.text();
        Index::BinaryReader::checkDocumentKey(key);
    }
    Index::BinaryReader names(fileNames, 0);
    std::vector<std::uint64_t> fileNameEnds(names.count(names.get<std::uint32_t>(), 8));
    names.copy(fileNameEnds.data(), fileNameEnds.size() * 8);
    if (!std::ranges::is_sorted(fileNameEnds)) fail("bad file names");
    names.take(fileNameEnds.empty() ? 0 : fileNameEnds.back());
    if (!keys.atEnd() || !names.atEnd()) fail("bad sections");
    std::vector<Index::Candidates> totals(collectionIDs.size());
    // Each row checked as a whole load checks it, and left where it is: this pass over every
    // chunk is most of an unchanged re-index's reading of the stored chunks.
    Index::BinaryReader rows(chunks, textSize);
    for (std::size_t c = 0; c < chunkCount; ++c) {
        const Chunk chunk = rows.chunk();
        Index::BinaryReader::checkRow(chunk, collectionIDs.size(), keyTexts.size(),
                                      fileNameEnds.size());
        ++totals[chunk.collection].count;
        totals[chunk.collection].lengthSum += lengthOf(chunk.tokenCount);
    }
    Index::BinaryReader(collectionTotals, 0).checkTotals(totals);

    owner_ = std::move(binaryOwner);
    file_ = binaryFile;
    text_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    chunkCount_ = chunkCount;
    chunks_ = chunks;
    fileNames_ = fileNames;
    collectionIDs_ = std::move(collectionIDs);
    documentKeys_ = std::move(keyTexts);
}

LumoRAGCachedTable::Chunk LumoRAGCachedTable::chunk(std::size_t index) const {
    Index::BinaryReader in(chunks_.substr(index * Index::kTableChunkBytes, Index::kTableChunkBytes),
                           sourceText().size());
    return in.chunk();
}

std::optional<std::uint32_t> LumoRAGCachedTable::collectionSlot(std::string_view id) const {
    const auto found = std::ranges::find(collectionIDs_, id);
    if (found == collectionIDs_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - collectionIDs_.begin());
}

std::string_view LumoRAGCachedTable::documentID(std::size_t index) const {
    const auto document = rowField<std::uint32_t>(index, Index::kTableDocumentAt);
    if (document >= documentKeys_.size()) fail("bad slot");
    const std::string_view key = documentKeys_[document];
    return key.substr(key.find('\n') + 1);
}

std::string_view LumoRAGCachedTable::fileName(std::uint32_t slot) const {
    return format::fileNameIn(fileNames_, slot);
}

std::string LumoRAGCachedTable::text(const TextRef& ref) const {
    // Copied out of the file, as touching the texts through the mapping maps in the whole
    // page-cache folio around each, up to megabytes for a line.
    std::string copied(sourceText().substr(ref.offset, ref.length).size(), '\0');
    text_->copyOut(ref.offset, copied);
    if (!ref.escaped) return copied;
    return lumo_rag_chunk_text::decoded(copied, true);
}

LumoRAGCachedTable::TextRef LumoRAGCachedTable::textRef(std::size_t index,
                                                        Index::TextField field) const {
    const std::size_t at =
        index * Index::kTableChunkBytes + static_cast<std::size_t>(field) * Index::kTableTextBytes;
    // Checked as a whole row's texts are.
    Index::BinaryReader in(chunks_.substr(at, Index::kTableTextBytes), sourceText().size());
    return in.ref();
}

std::string_view LumoRAGCachedTable::recordJSON(std::size_t index) const {
    const TextRef ref = textRef(index, Index::TextField::record);
    return sourceText().substr(ref.offset, ref.length);
}

std::vector<std::string> LumoRAGCachedTable::chunkIDs(std::uint32_t collection) const {
    return lumo_rag_chunk_text::idsOf(
        *text_, size(), [&](std::size_t c) { return collectionOf(c) == collection; },
        [&](std::size_t c) { return textRef(c, Index::TextField::id); },
        [&](const TextRef& ref) { return text(ref); });
}

std::unordered_map<std::string, std::int64_t> LumoRAGCachedTable::chunksPerDocument() const {
    std::vector<std::int64_t> counts(documentKeys_.size(), 0);
    for (std::size_t c = 0; c < chunkCount_; ++c) {
        const auto document = rowField<std::uint32_t>(c, Index::kTableDocumentAt);
        if (document >= counts.size()) fail("bad slot");
        ++counts[document];
    }
    std::unordered_map<std::string, std::int64_t> byKey;
    for (std::size_t i = 0; i < counts.size(); ++i) byKey.emplace(documentKeys_[i], counts[i]);
    return byKey;
}

bool LumoRAGCachedTable::holdsOnly(const std::unordered_set<std::string>& documentKeys) const {
    return std::ranges::all_of(documentKeys_,
                               [&](const std::string& key) { return documentKeys.contains(key); });
}

void LumoRAGCachedTable::requireFilesUnchanged() const {
    if (!text_->isUnchanged()) fail("the chunks file changed while it was read");
    if (file_ && !file_->isUnchanged()) fail("the search-index cache changed while it was read");
}

LumoRAGSearchIndex LumoRAGCachedTable::decoded() && {
    std::vector<Chunk> chunks(chunkCount_);
    for (std::size_t c = 0; c < chunks.size(); ++c) chunks[c] = chunk(c);
    std::vector<std::string> fileNames(format::fileNameCountIn(fileNames_));
    for (std::uint32_t n = 0; n < fileNames.size(); ++n) {
        fileNames[n] = format::fileNameIn(fileNames_, n);
    }
    for (const Chunk& chunk : chunks) {
        Index::BinaryReader::checkRow(chunk, collectionIDs_.size(), documentKeys_.size(),
                                      fileNames.size());
    }
    LumoRAGSearchIndex index;
    index.chunks_ = std::move(chunks);
    index.documentKeys_ = std::move(documentKeys_);
    index.fileNames_ = std::move(fileNames);
    index.collectionIDs_ = std::move(collectionIDs_);
    index.collectionTotals_ = index.collectionTotals();
    index.mappedText_ = std::move(text_);
    // Asked for a term, it says it holds none rather than that there is none.
    index.onlyTerms_.emplace();
    return index;
}
