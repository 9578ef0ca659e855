// Bytes through the view of the knowledge base that a search reads where it lies: a valid cache of
// a small chunks file of three collections, changed by the input, read as the app reads it (the
// documents of the listed collections kept, every document's chunks looked up, their records and
// texts read) and as the client does (searches with and without collection filters, before and
// after documents are dropped). Every call answers or throws the decode error; every text lies
// within the chunks file, every record is one of its collection, every score lies in 0 … 1, and
// the files, which nothing changes here, are never told changed.
//
// The input's first byte picks a damage made where a field lies (a chunk's collection, document or
// file name slot, a text reference, a norm, a collection's totals, a collection id, the cache's
// end), the next bytes its place and value; every later pair of bytes flips bits somewhere.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.hpp"
#include "Support/LumoRAGBinaryOf.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"

namespace {

const std::string kA = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string kB = "BBBBBBBB-0000-4000-8000-000000000002";
const std::string kC = "CCCCCCCC-0000-4000-8000-000000000003";

LumoRAGChunk chunkOf(const std::string& collection, int document, int number, std::string fileName,
                     std::string content) {
    LumoRAGChunk chunk;
    chunk.id = "C0000000-0000-4000-8000-0000000000" + std::to_string(10 + number);
    chunk.collectionID = collection;
    chunk.documentID = "D0000000-0000-4000-8000-0000000000" + std::to_string(10 + document);
    chunk.filePath = "/docs/" + fileName;
    chunk.fileName = std::move(fileName);
    chunk.lineOrPage = "L" + std::to_string(number) + "-L" + std::to_string(number + 1);
    const auto tokens = lumo_text::tokenize(content);
    chunk.termFrequencies = lumo_text::termFrequencies(tokens);
    chunk.tokenCount = static_cast<std::int64_t>(tokens.size());
    chunk.content = std::move(content);
    return chunk;
}

// Three collections of documents of one to three chunks: texts with escapes, a count past 32
// bits, a term in every chunk.
const std::vector<LumoRAGChunk>& chunks() {
    static const std::vector<LumoRAGChunk> all = [] {
        std::vector<LumoRAGChunk> list{
            chunkOf(kA, 1, 1, "notes.md", "Socket timeout caf\u00e9 \"quoted\" common"),
            chunkOf(kA, 1, 2, "notes.md", "timeout again common"),
            chunkOf(kA, 2, 3, "back\\slash.md", "a tab\there common heavy"),
            chunkOf(kB, 3, 4, "other.md", "timeout only common"),
            chunkOf(kB, 3, 5, "other.md", "socket socket socket common"),
            chunkOf(kB, 3, 6, "other.md", "\u6771\u4eac common"),
            chunkOf(kC, 4, 7, "caf\u00e9.txt", "na\u00efve common quoted"),
        };
        list[2].termFrequencies["heavy"] = 6'000'000'000;
        return list;
    }();
    return all;
}

// A file in memory, opened again by its descriptor's name and mapped as a load maps it.
std::shared_ptr<const vexa_files::VexaMappedFile> mappedBytes(std::string_view bytes) {
    const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    auto file = vexa_files::mapWholeFile("/proc/self/fd/" + std::to_string(fd), {});
    ::close(fd);
    if (!file) std::abort();
    return std::make_shared<const vexa_files::VexaMappedFile>(std::move(*file));
}

const std::string& chunksJSON() {
    static const std::string json = lumo_rag_store::encodeChunksFile(chunks());
    return json;
}

const std::shared_ptr<const vexa_files::VexaMappedFile>& mappedJSON() {
    static const auto file = mappedBytes(chunksJSON());
    return file;
}

const std::string& validCache() {
    static const std::string bytes =
        lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(chunksJSON()));
    return bytes;
}

// The places of the binary form (docs/rag-index-format.md).
constexpr std::size_t kRowBytes = 110;
constexpr std::size_t kRowsAt = 16;
constexpr std::size_t kNormAt = 6 * 13 + 8;
constexpr std::size_t kCollectionAt = kNormAt + 8 + 4;

template <class T>
void put(std::string& bytes, std::size_t at, T value) {
    if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <class T>
T taken(const std::uint8_t*& data, const std::uint8_t* end) {
    T value{};
    const std::size_t size = std::min<std::size_t>(sizeof value, end - data);
    std::memcpy(&value, data, size);
    data += size;
    return value;
}

// The valid cache with the input's damage.
std::string damaged(const std::uint8_t* data, std::size_t size) {
    std::string bytes = validCache();
    const std::uint8_t* at = data;
    const std::uint8_t* const end = data + size;
    const std::size_t chunkCount = chunks().size();
    const std::size_t collectionsAt = kRowsAt + chunkCount * kRowBytes;
    const auto row = [&](std::uint8_t pick) { return kRowsAt + (pick % chunkCount) * kRowBytes; };
    const auto place = [&](int n) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes.data() + bytes.size() - 56 + n * 8, 8);
        return static_cast<std::size_t>(value);
    };
    if (at < end) {
        switch (*at++ % 9) {
            case 1:  // a chunk's collection, document or file name slot
            case 2:
            case 3: {
                const std::size_t field = kCollectionAt + (data[0] % 9 - 1) * 4;
                const std::size_t chunk = row(taken<std::uint8_t>(at, end));
                put(bytes, chunk + field, taken<std::uint32_t>(at, end));
                break;
            }
            case 4: {  // a text reference's offset and length
                const std::size_t chunk = row(taken<std::uint8_t>(at, end));
                const std::size_t field = (at < end ? *at++ : 0) % 6 * 13;
                put(bytes, chunk + field, taken<std::uint64_t>(at, end));
                put(bytes, chunk + field + 8, taken<std::uint32_t>(at, end));
                break;
            }
            case 5: {  // a norm, NaN unless the input gives one
                const std::size_t chunk = row(taken<std::uint8_t>(at, end));
                const double norm =
                    at < end ? taken<double>(at, end) : std::numeric_limits<double>::quiet_NaN();
                put(bytes, chunk + kNormAt, norm);
                break;
            }
            case 6: {  // a collection's chunk count or length sum in the totals
                const std::size_t which = taken<std::uint8_t>(at, end) % 6;
                put(bytes, place(4) + which * 8, taken<std::uint64_t>(at, end));
                break;
            }
            case 7: {  // a collection id made another's
                const std::size_t id = collectionsAt + 4 + 40 * (taken<std::uint8_t>(at, end) % 3);
                const std::size_t other =
                    collectionsAt + 4 + 40 * (taken<std::uint8_t>(at, end) % 3);
                bytes.replace(id + 4, 36, bytes.substr(other + 4, 36));
                break;
            }
            case 8:  // cut short
                bytes.resize(taken<std::uint16_t>(at, end) % (bytes.size() + 1));
                break;
            default:
                break;
        }
    }
    for (; at + 1 < end && !bytes.empty(); at += 2) {
        const std::size_t where =
            (static_cast<std::size_t>(at[0]) * 131 + (at - data) * 7) % bytes.size();
        bytes[where] = static_cast<char>(bytes[where] ^ at[1]);
    }
    return bytes;
}

// Runs `read`; the decode error is an answer, anything else escapes and stops the run.
template <class Read>
void answersOrRefuses(Read&& read) {
    try {
        read();
    } catch (const LumoRAGSearchIndex::DecodeError&) {
    }
}

void searches(const LumoRAGQueryIndex& view, std::size_t inputSize) {
    const std::optional<std::set<std::string>> filters[] = {
        std::nullopt, std::set<std::string>{kA}, std::set<std::string>{kB, kC},
        std::set<std::string>{"EEEEEEEE-0000-4000-8000-000000000009"}};
    for (const char* query : {"socket timeout", "heavy caf\u00e9", "common", "quoted na\u00efve"}) {
        for (const auto& filter : filters) {
            for (const int topK : {1, 5}) {
                answersOrRefuses([&] {
                    for (const LumoCitation& hit :
                         OfflineRAGEngine().search(query, view, filter, topK)) {
                        vexa_fuzz::require(hit.score >= 0 && hit.score <= 1,
                                           "a score outside 0 … 1", inputSize);
                        vexa_fuzz::require(hit.excerpt.size() <= chunksJSON().size(),
                                           "an excerpt longer than the chunks file", inputSize);
                    }
                });
            }
        }
    }
}

void looksUp(const LumoRAGQueryIndex& view, std::size_t inputSize) {
    using Field = LumoRAGSearchIndex::TextField;
    const std::set<std::string> ids{kA, kB, kC};
    answersOrRefuses([&] { (void)view.documentSlots(); });
    for (std::size_t c = 0; c < view.size(); ++c) {
        answersOrRefuses([&] {
            const LumoRAGChunk record = view.record(c);
            vexa_fuzz::require(ids.contains(record.collectionID),
                               "a record of no collection of the file", inputSize);
        });
        for (const Field field : {Field::id, Field::filePath, Field::fileName, Field::lineOrPage,
                                  Field::content, Field::record}) {
            answersOrRefuses([&] {
                vexa_fuzz::require(view.text(c, field).size() <= chunksJSON().size(),
                                   "a text longer than the chunks file", inputSize);
            });
        }
        answersOrRefuses([&] { (void)view.documentID(c); });
        answersOrRefuses([&] { (void)view.tokenCount(c); });
    }
    std::vector<std::uint32_t> all(view.size());
    for (std::uint32_t c = 0; c < all.size(); ++c) all[c] = c;
    answersOrRefuses([&] {
        view.visitTextPairs(all, {Field::content, Field::id},
                            [&](std::size_t, std::string_view first, std::string_view second) {
                                vexa_fuzz::require(
                                    first.size() + second.size() <= chunksJSON().size(),
                                    "texts longer than the chunks file", inputSize);
                            });
    });
}

void exercise(std::string_view bytes, std::size_t inputSize) {
    const auto cache = mappedBytes(bytes);
    std::optional<LumoRAGQueryIndex> view;
    try {
        view.emplace(LumoRAGMappedIndex(cache, cache->bytes(), mappedJSON()));
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        return;
    }
    searches(*view, inputSize);
    looksUp(*view, inputSize);
    // The app's load keeps the documents of the listed collections: here every one but the first
    // document, as when a collection was removed from the list.
    answersOrRefuses([&] {
        const auto counts = view->chunksPerDocument();
        std::unordered_set<std::string> kept;
        for (const auto& [key, count] : counts) kept.insert(key);
        if (!kept.empty()) kept.erase(kept.begin());
        view->retainDocuments(kept);
        vexa_fuzz::require(view->size() <= chunks().size(), "more chunks than the file's",
                           inputSize);
    });
    searches(*view, inputSize);
    looksUp(*view, inputSize);
    // Nothing changed the files: a view never says otherwise.
    try {
        view->requireFilesUnchanged();
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        vexa_fuzz::require(false, "unchanged files told changed", inputSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exercise(damaged(data, size), size);
    return 0;
}
