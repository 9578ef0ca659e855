// The bytes of the `.rag-index` cache a save writes, read against docs/rag-index-format.md: the
// outer header, the body's sections in order at the places its trailer names, and the varints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Support/LumoRAGCacheDamage.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

using namespace lumo_rag_test;
using lumo_rag_cache_damage::kHeaderBytes;
using lumo_rag_cache_damage::kRowBytes;
using lumo_rag_cache_damage::valueIn;
using namespace std::string_literals;

// The document's numbers, written out here rather than taken from the code they pin.
constexpr std::size_t kTrailerBytes = 56;
constexpr std::uint32_t kSentinel = 0xFFFFFFFF;

// Values read in turn, in this machine's byte order, as the file keeps them; a read past the end
// throws, which fails the test.
class Reader {
public:
    explicit Reader(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    template <class T>
    T get() {
        T value;
        std::memcpy(&value, take(sizeof value).data(), sizeof value);
        return value;
    }
    std::string str() { return std::string(take(get<std::uint32_t>())); }
    std::string_view take(std::size_t bytes) {
        if (bytes > bytes_.size() - at_) throw std::out_of_range("read past the end");
        const std::string_view taken = bytes_.substr(at_, bytes);
        at_ += bytes;
        return taken;
    }
    std::size_t at() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_;
};

struct TermEntry {
    std::uint64_t place;  // of its length field
    std::string term;
    std::uint32_t postingCount;
    std::string list;
};
struct DirectoryEntry {
    std::uint64_t place;  // of the entry itself
    std::string term;
    std::uint64_t termPlace;
    std::uint32_t slot;
};

// The body walked section by section as the document lays it out, each start noted where the
// walk found it, so that the trailer can be held against them.
struct Body {
    std::uint64_t chunkCount = 0;
    std::vector<std::string_view> rows;
    std::vector<std::string> collections, documents, fileNames;
    std::vector<std::uint64_t> fileNameEnds;
    std::vector<TermEntry> terms;
    std::vector<std::pair<std::uint64_t, std::int64_t>> largeCounts;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> totals;
    std::vector<DirectoryEntry> directory;
    std::vector<std::uint64_t> samples;
    // documents, fileNames, terms, large, totals, directory, samples
    std::array<std::uint64_t, 7> starts{};
    std::array<std::uint64_t, 7> trailer{};
    std::size_t end = 0;  // where the samples end
};

Body walk(std::string_view body) {
    Body walked;
    Reader in(body, 8);
    walked.chunkCount = in.get<std::uint64_t>();
    for (std::uint64_t c = 0; c < walked.chunkCount; ++c) walked.rows.push_back(in.take(kRowBytes));
    for (auto n = in.get<std::uint32_t>(); n > 0; --n) walked.collections.push_back(in.str());
    walked.starts[0] = in.at();
    for (auto n = in.get<std::uint32_t>(); n > 0; --n) walked.documents.push_back(in.str());
    walked.starts[1] = in.at();
    const auto fileNameCount = in.get<std::uint32_t>();
    for (std::uint32_t n = 0; n < fileNameCount; ++n) {
        walked.fileNameEnds.push_back(in.get<std::uint64_t>());
    }
    const std::string_view names = in.take(fileNameCount ? walked.fileNameEnds.back() : 0);
    for (std::uint32_t n = 0; n < fileNameCount; ++n) {
        const std::uint64_t from = n == 0 ? 0 : walked.fileNameEnds[n - 1];
        walked.fileNames.emplace_back(names.substr(from, walked.fileNameEnds[n] - from));
    }
    walked.starts[2] = in.at();
    const auto termCount = in.get<std::uint32_t>();
    for (std::uint32_t t = 0; t < termCount; ++t) {
        TermEntry entry{in.at(), in.str(), 0, {}};
        entry.postingCount = in.get<std::uint32_t>();
        entry.list = std::string(in.take(in.get<std::uint32_t>()));
        walked.terms.push_back(std::move(entry));
    }
    walked.starts[3] = in.at();
    for (auto n = in.get<std::uint64_t>(); n > 0; --n) {
        const auto key = in.get<std::uint64_t>();
        walked.largeCounts.emplace_back(key, in.get<std::int64_t>());
    }
    walked.starts[4] = in.at();
    for (std::size_t c = 0; c < walked.collections.size(); ++c) {
        const auto count = in.get<std::uint64_t>();
        walked.totals.emplace_back(count, in.get<std::uint64_t>());
    }
    walked.starts[5] = in.at();
    for (std::uint32_t t = 0; t < termCount; ++t) {
        DirectoryEntry entry{in.at(), in.str(), 0, 0};
        entry.termPlace = in.get<std::uint64_t>();
        entry.slot = in.get<std::uint32_t>();
        walked.directory.push_back(std::move(entry));
    }
    walked.starts[6] = in.at();
    for (std::uint32_t k = 0; k < (termCount + 63) / 64; ++k) {
        walked.samples.push_back(in.get<std::uint64_t>());
    }
    walked.end = in.at();
    Reader trailer(body, body.size() - kTrailerBytes);
    for (auto& place : walked.trailer) place = trailer.get<std::uint64_t>();
    return walked;
}

// Unsigned LEB128 pairs of gap and count, each varint checked to be in its shortest form.
std::vector<std::pair<std::uint32_t, std::uint32_t>> postingsOf(std::string_view list) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> postings;
    Reader in(list);
    const auto varint = [&] {
        std::uint64_t value = 0;
        // At most five bytes: a value is at most 32 bits.
        for (int shift = 0; shift <= 28; shift += 7) {
            const auto byte = in.get<std::uint8_t>();
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) {
                EXPECT_TRUE(byte != 0 || shift == 0) << "not the shortest form";
                return static_cast<std::uint32_t>(value);
            }
        }
        ADD_FAILURE() << "a varint longer than five bytes";
        return std::uint32_t{0};
    };
    std::uint32_t chunk = 0;
    while (in.at() < list.size()) {
        chunk += varint();
        postings.emplace_back(chunk, varint());
    }
    return postings;
}

// The retrieval files a save through the store leaves in `root`.
struct SavedFiles {
    std::string json;
    std::string cache;
    std::uint64_t recordGeneration = 0;

    // The index bytes, before their block sums.
    std::string_view body() const { return lumo_rag_cache_damage::indexBytesOf(cache); }
};
SavedFiles saveThroughTheStore(const std::filesystem::path& root,
                               const std::vector<LumoRAGChunk>& chunks) {
    LumoPersistenceStore store(root);
    store.rag().saveRAGIndex({collectionsOf(chunks, {kA, kB}), chunks}, LumoDataFolderLock(root));
    const auto record = lumo_rag_index_cache::readRecord(root);
    return {vexa_test::readFile(root / "rag-chunks.json"), vexa_test::readFile(root / ".rag-index"),
            record ? record->generation : 0};
}

// Three chunks in two collections, two of them one document's: a text that needs an escape, a
// count that takes two varint bytes, one of exactly 2^32 - 1 and one past 32 bits.
std::vector<LumoRAGChunk> smallCorpus() {
    std::vector<LumoRAGChunk> chunks{
        chunkOf(kA, "/docs/a.md", "L1-L2", "alpha beta alpha"),
        chunkOf(kB, "/docs/b.md", "p.1", "say \"beta\" gamma"),
        chunkOf(kA, "/docs/a.md", "L3-L4", "beta heavy"),
    };
    chunks[2].documentID = chunks[0].documentID;
    chunks[1].termFrequencies["gamma"] = 4'294'967'295;
    chunks[2].termFrequencies["alpha"] = 300;
    chunks[2].termFrequencies["heavy"] = 5'000'000'000;
    return chunks;
}

TEST(LumoRAGIndexFormat, TheHeaderNamesTheChunksFileAndTheBodyAtItsOffsets) {
    const vexa_test::TemporaryDirectory root;
    const SavedFiles saved = saveThroughTheStore(root.path(), smallCorpus());
    ASSERT_GT(saved.cache.size(), kHeaderBytes);
    struct stat chunksFile {};
    ASSERT_EQ(::stat((root.path() / "rag-chunks.json").c_str(), &chunksFile), 0);
    const std::string_view body = std::string_view(saved.cache).substr(kHeaderBytes);
    const std::string_view index = saved.body();

    EXPECT_EQ(saved.cache.substr(0, 8), "VXRAGC04");
    struct Field {
        std::size_t offset;
        const char* name;
        std::uint64_t want;
    };
    const Field fields[] = {
        {8, "jsonSize", saved.json.size()},
        {16, "jsonModified",
         static_cast<std::uint64_t>(chunksFile.st_mtim.tv_sec * 1'000'000'000LL +
                                    chunksFile.st_mtim.tv_nsec)},
        {24, "jsonHash", XXH3_64bits(saved.json.data(), saved.json.size())},
        {32, "bodySize", saved.cache.size() - kHeaderBytes},
        {40, "bodyHash", XXH3_64bits(body.data(), body.size())},
        {48, "generation", saved.recordGeneration},
        {56, "indexSize", index.size()},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(valueIn<std::uint64_t>(saved.cache, field.offset), field.want) << field.name;
    }
    EXPECT_NE(saved.recordGeneration, 0u);
    EXPECT_EQ(index.substr(0, 8), "VXRAGIX4");
    // After the index bytes, the low 32 bits of each 512-byte block's XXH3-64, the last block
    // shorter.
    const std::string_view sums = body.substr(index.size());
    ASSERT_EQ(sums.size(), (index.size() + 511) / 512 * 4);
    for (std::size_t block = 0; block * 512 < index.size(); ++block) {
        const std::string_view bytes = index.substr(block * 512, 512);
        EXPECT_EQ(valueIn<std::uint32_t>(sums, block * 4),
                  static_cast<std::uint32_t>(XXH3_64bits(bytes.data(), bytes.size())))
            << block;
    }
}

TEST(LumoRAGIndexFormat, TheBodyHoldsItsSectionsInOrderWhereTheTrailerPlacesThem) {
    const vexa_test::TemporaryDirectory root;
    const std::vector<LumoRAGChunk> chunks = smallCorpus();
    const SavedFiles saved = saveThroughTheStore(root.path(), chunks);
    const std::string_view body = saved.body();
    ASSERT_TRUE(body.starts_with("VXRAGIX4"));
    const Body walked = walk(body);

    EXPECT_EQ(walked.trailer, walked.starts);
    EXPECT_EQ(walked.end, body.size() - kTrailerBytes)
        << "the samples end where the trailer starts";
    // In order of first appearance.
    EXPECT_EQ(walked.collections, (std::vector<std::string>{kA, kB}));
    EXPECT_EQ(walked.documents, (std::vector<std::string>{kA + "\n" + chunks[0].documentID,
                                                          kB + "\n" + chunks[1].documentID}));
    EXPECT_EQ(walked.fileNames, (std::vector<std::string>{"a.md", "b.md"}));
    EXPECT_EQ(walked.fileNameEnds, (std::vector<std::uint64_t>{4, 8}));

    // Each row: six text references into the chunks file, then the counts and slots.
    ASSERT_EQ(walked.chunkCount, chunks.size());
    const std::uint32_t collectionSlot[] = {0, 1, 0};
    const std::uint32_t documentSlot[] = {0, 1, 0};
    const std::uint32_t fileNameSlot[] = {0, 1, 0};
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        SCOPED_TRACE(c);
        const LumoRAGChunk& chunk = chunks[c];
        const std::string_view row = walked.rows[c];
        const auto textAt = [&](std::size_t at) {
            const auto offset = valueIn<std::uint64_t>(row, at);
            const auto length = valueIn<std::uint32_t>(row, at + 8);
            EXPECT_LE(offset + length, saved.json.size());
            return std::pair{saved.json.substr(offset, length),
                             valueIn<std::uint8_t>(row, at + 12)};
        };
        // The inside of each JSON string token, decoded by a reader only when marked escaped.
        const std::pair<std::size_t, const std::string*> strings[] = {
            {0, &chunk.id},          {13, &chunk.filePath}, {26, &chunk.fileName},
            {39, &chunk.lineOrPage}, {52, &chunk.content},
        };
        for (const auto& [at, want] : strings) {
            SCOPED_TRACE(at);
            const auto [text, escaped] = textAt(at);
            ASSERT_LE(escaped, 1);
            EXPECT_EQ(escaped == 1, text.find('\\') != std::string::npos);
            EXPECT_EQ(escaped ? Json::parse("\"" + text + "\"").get<std::string>() : text, *want);
            const auto offset = valueIn<std::uint64_t>(row, at);
            EXPECT_EQ(saved.json.at(offset - 1), '"');
            EXPECT_EQ(saved.json.at(offset + text.size()), '"');
        }
        const auto [record, recordEscaped] = textAt(65);
        EXPECT_EQ(recordEscaped, 0);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.front(), '{');
        EXPECT_EQ(record.back(), '}');
        EXPECT_EQ(Json::parse(record), Json(chunk));

        double normSquares = 0;
        std::uint32_t termCount = 0;
        for (const auto& [term, count] : chunk.termFrequencies) {
            if (count < 1) continue;
            normSquares += std::pow(std::log(static_cast<double>(count)) + 1, 2);
            ++termCount;
        }
        EXPECT_EQ(valueIn<std::int64_t>(row, 78), chunk.tokenCount);
        EXPECT_DOUBLE_EQ(valueIn<double>(row, 86), normSquares);
        EXPECT_EQ(valueIn<std::uint32_t>(row, 94), termCount);
        EXPECT_EQ(valueIn<std::uint32_t>(row, 98), collectionSlot[c]);
        EXPECT_EQ(valueIn<std::uint32_t>(row, 102), documentSlot[c]);
        EXPECT_EQ(valueIn<std::uint32_t>(row, 106), fileNameSlot[c]);
    }

    // Every term once, its postings in chunk order; a count of 2^32 - 1 or more is the sentinel
    // there and the true count in the large counts, keyed by slot and chunk.
    std::map<std::string, std::vector<std::pair<std::uint32_t, std::int64_t>>> wantPostings;
    for (std::uint32_t c = 0; c < chunks.size(); ++c) {
        for (const auto& [term, count] : chunks[c].termFrequencies) {
            if (count >= 1) wantPostings[std::string(term)].emplace_back(c, count);
        }
    }
    ASSERT_EQ(walked.terms.size(), wantPostings.size());
    std::map<std::uint64_t, std::int64_t> wantLarge;
    for (std::uint32_t slot = 0; slot < walked.terms.size(); ++slot) {
        const TermEntry& entry = walked.terms[slot];
        SCOPED_TRACE(entry.term);
        ASSERT_TRUE(wantPostings.contains(entry.term));
        const auto& want = wantPostings.at(entry.term);
        const auto got = postingsOf(entry.list);
        EXPECT_EQ(entry.postingCount, got.size());
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t p = 0; p < got.size(); ++p) {
            EXPECT_EQ(got[p].first, want[p].first);
            const bool large = want[p].second >= kSentinel;
            EXPECT_EQ(got[p].second, large ? kSentinel : want[p].second);
            if (large) wantLarge[(std::uint64_t{slot} << 32) | want[p].first] = want[p].second;
        }
    }
    EXPECT_EQ(walked.largeCounts, (std::vector<std::pair<std::uint64_t, std::int64_t>>(
                                      wantLarge.begin(), wantLarge.end())));
    ASSERT_EQ(wantLarge.size(), 2u);

    // The lists of the two counts that take more than a byte, exactly.
    const std::pair<std::string, std::string> lists[] = {
        // (0, 2), (2, 300): the first gap is the chunk itself, and 300 = 2 * 128 + 44 is AC 02.
        {"alpha", "\x00\x02\x02\xAC\x02"s},
        // (2, sentinel): 0xFFFFFFFF takes five bytes, the last 0x0F.
        {"heavy", "\x02\xFF\xFF\xFF\xFF\x0F"s},
    };
    for (const auto& [term, bytes] : lists) {
        const auto entry = std::ranges::find(walked.terms, term, &TermEntry::term);
        ASSERT_NE(entry, walked.terms.end()) << term;
        EXPECT_EQ(entry->list, bytes) << term;
    }

    // Per collection: its chunk count and the sum of max(tokenCount, 1).
    const auto length = [&](std::size_t c) {
        return std::max<std::int64_t>(chunks[c].tokenCount, 1);
    };
    EXPECT_EQ(walked.totals, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                                 {2, length(0) + length(2)}, {1, length(1)}}));

    // The directory: every slot once, sorted by term bytes, each naming its entry's place; one
    // sample, the first entry's offset.
    ASSERT_EQ(walked.directory.size(), walked.terms.size());
    for (std::size_t d = 0; d < walked.directory.size(); ++d) {
        const DirectoryEntry& entry = walked.directory[d];
        SCOPED_TRACE(entry.term);
        if (d > 0) {
            EXPECT_LT(walked.directory[d - 1].term, entry.term);
        }
        ASSERT_LT(entry.slot, walked.terms.size());
        EXPECT_EQ(entry.term, walked.terms[entry.slot].term);
        EXPECT_EQ(entry.termPlace, walked.terms[entry.slot].place);
    }
    EXPECT_EQ(walked.samples, std::vector<std::uint64_t>{0});
}

// 301 chunks, the document's example term in chunks 3 (once), 5 (twice) and 300 (once), and a
// hundred other terms.
std::vector<LumoRAGChunk> exampleCorpus() {
    std::vector<LumoRAGChunk> chunks;
    for (int c = 0; c <= 300; ++c) {
        std::string content = "filler" + std::to_string(c % 100);
        if (c == 3 || c == 300) content += " example";
        if (c == 5) content += " example example";
        chunks.push_back(chunkOf(c % 2 ? kB : kA, "/e/" + std::to_string(c % 4) + ".md",
                                 "L" + std::to_string(c), content));
    }
    return chunks;
}

TEST(LumoRAGIndexFormat, APostingListIsTheDocumentsExampleToTheByte) {
    const vexa_test::TemporaryDirectory root;
    const Body walked = walk(saveThroughTheStore(root.path(), exampleCorpus()).body());
    const auto entry = std::ranges::find(walked.terms, "example", &TermEntry::term);
    ASSERT_NE(entry, walked.terms.end());
    EXPECT_EQ(entry->postingCount, 3u);
    EXPECT_EQ(entry->list, "\x03\x01\x02\x02\xA7\x02\x01"s);
}

// Sample k is where directory entry 64k starts, counted from the directory's first byte.
TEST(LumoRAGIndexFormat, EverySixtyFourthDirectoryEntryIsSampledByItsOffsetInTheDirectory) {
    const vexa_test::TemporaryDirectory root;
    const Body walked = walk(saveThroughTheStore(root.path(), exampleCorpus()).body());
    ASSERT_EQ(walked.directory.size(), 101u);
    const std::uint64_t directory = walked.starts[5];
    EXPECT_EQ(walked.samples, (std::vector<std::uint64_t>{walked.directory[0].place - directory,
                                                          walked.directory[64].place - directory}));
    EXPECT_GT(walked.samples[1], 0u);
}

}  // namespace
