// Bytes through the reader of the search-index cache: it must never crash or read outside the
// chunks text it is given, an index it takes must answer searches, and taken as an add takes it,
// its postings left in the bytes, it must write the same bytes again, and with one more chunk
// make a cache that a whole load takes. Each input is tried as a cache on its own and as changes
// made to a valid cache of a small chunks file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "Support/LumoRAGBinaryOf.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGCachedTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

namespace {

const std::string kJSON = R"([
  {
    "collectionID": "AAAAAAAA-0000-4000-8000-000000000001",
    "content": "Socket timeout caf\u00e9 \"quoted\"",
    "documentID": "BBBBBBBB-0000-4000-8000-000000000002",
    "fileName": "notes.md",
    "filePath": "/docs/notes.md",
    "id": "CCCCCCCC-0000-4000-8000-000000000003",
    "lineOrPage": "L1-L2",
    "termFrequencies": {"café": 1, "heavy": 6000000000, "quoted": 1, "socket": 2, "timeout": 1},
    "tokenCount": 5
  },
  {
    "collectionID": "AAAAAAAA-0000-4000-8000-000000000009",
    "content": "timeout only",
    "documentID": "BBBBBBBB-0000-4000-8000-000000000008",
    "fileName": "other.md",
    "filePath": "/docs/other.md",
    "id": "CCCCCCCC-0000-4000-8000-000000000007",
    "lineOrPage": "p.3",
    "termFrequencies": {"only": 1, "timeout": 1},
    "tokenCount": 2
  }
]
)";

// A chunk an add appends, in the chunks file's form: it goes on from stored lists, one of them
// with a large count, and brings a term of its own.
const std::string kAddedRecord = R"(  {
    "collectionID": "AAAAAAAA-0000-4000-8000-00000000000A",
    "content": "timeout heavy fresh",
    "documentID": "BBBBBBBB-0000-4000-8000-00000000000B",
    "fileName": "new.md",
    "filePath": "/docs/new.md",
    "id": "CCCCCCCC-0000-4000-8000-00000000000C",
    "lineOrPage": "L1-L1",
    "termFrequencies": {"fresh": 1, "heavy": 7000000000, "timeout": 1},
    "tokenCount": 3
  })";

// The chunks file as a file, which a load that keeps the postings maps: an unnamed one in memory,
// opened again by its descriptor's name.
const std::string& chunksFile() {
    static const std::string path = [] {
        const int fd = ::memfd_create("rag-chunks.json", MFD_CLOEXEC);
        if (fd < 0 ||
            ::write(fd, kJSON.data(), kJSON.size()) != static_cast<ssize_t>(kJSON.size())) {
            std::abort();
        }
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

const std::string& validCache() {
    static const std::string bytes =
        lumo_rag_test::binaryOf(LumoRAGSearchIndex::fromJSON(std::string(kJSON)));
    return bytes;
}

// As a re-index reads the cache, its table left in the bytes: what it takes, a load of no terms
// takes alike, and so does the index taken out of it.
void exerciseTable(const std::string& bytes, std::size_t inputSize) {
    const auto owner = std::make_shared<const std::string>(bytes);
    std::optional<LumoRAGCachedTable> table;
    try {
        table.emplace(*owner, owner, *vexa_files::mapWholeFile(chunksFile()));
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        return;
    }
    for (std::size_t c = 0; c < table->size(); ++c) {
        try {
            (void)table->text(table->chunk(c).id);
        } catch (const LumoRAGSearchIndex::DecodeError&) {
        }
        (void)table->recordJSON(c);
        (void)table->documentID(c);
    }
    const auto perDocument = table->chunksPerDocument();
    const LumoRAGSearchIndex decoded = std::move(*table).decoded();
    vexa_fuzz::require(decoded.chunksPerDocument() == perDocument,
                       "the table taken out counts other chunks", inputSize);
    try {
        const LumoRAGSearchIndex bare = LumoRAGSearchIndex::fromBinary(
            bytes, std::string(kJSON), LumoRAGSearchIndex::KeptTerms::none());
        vexa_fuzz::require(bare.chunksPerDocument() == perDocument,
                           "the table and a load of no terms count other chunks", inputSize);
        for (std::size_t c = 0; c < bare.size(); ++c) {
            vexa_fuzz::require(bare.recordJSON(c) == decoded.recordJSON(c),
                               "the table and a load of no terms place other records", inputSize);
        }
    } catch (const LumoRAGSearchIndex::DecodeError&) {
    }
}

void exercise(const std::string& bytes, std::size_t inputSize) {
    exerciseTable(bytes, inputSize);
    // Every posting, the query's terms', or none (as a re-index reads the cache).
    using KeptTerms = LumoRAGSearchIndex::KeptTerms;
    const KeptTerms termChoices[] = {KeptTerms::every(), KeptTerms::only({"socket", "timeout"}),
                                     KeptTerms::none()};
    for (const auto& terms : termChoices) {
        const bool onlyQueryTerms = terms.limit().has_value();
        std::optional<LumoRAGSearchIndex> index;
        try {
            std::string json = kJSON;
            index = LumoRAGSearchIndex::fromBinary(bytes, std::move(json), terms);
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            continue;
        }
        // A text is checked when it is read: one the cache places where no text is may refuse.
        for (std::size_t c = 0; c < index->size(); ++c) {
            const auto& chunk = index->chunk(c);
            for (const auto* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                                    &chunk.content, &chunk.record}) {
                try {
                    vexa_fuzz::require(index->text(*ref).size() <= kJSON.size() * 4,
                                       "a text longer than the chunks file could hold", inputSize);
                } catch (const LumoRAGSearchIndex::DecodeError&) {
                }
            }
            (void)index->recordJSON(c);
            (void)index->documentID(c);
        }
        if (!onlyQueryTerms) {
            // A whole load's checks, made without a map of the terms: it takes what the whole
            // load takes, and the postings it leaves in the bytes go back as they were. Taken
            // whole, a table is kept as it stands only with its names in the order its chunks
            // first use them, as every cache written here has them; the whole load, taken whole
            // too, tells whether these bytes are such a cache.
            const auto owner = std::make_shared<const std::string>(bytes);
            const LumoRAGSearchIndex::Assembled kept =
                lumo_rag_test::takenWhole(LumoRAGSearchIndex::fromBinaryKeepingPostings(
                    *owner, owner, *vexa_files::mapWholeFile(chunksFile())));
            const bool asWrittenHere =
                lumo_rag_test::binaryOf(lumo_rag_test::takenWhole(
                    {LumoRAGSearchIndex::fromBinary(bytes, std::string(kJSON)), {}})) == bytes;
            vexa_fuzz::require(!asWrittenHere || lumo_rag_test::binaryOf(kept) == bytes,
                               "a cache kept in its bytes is written again otherwise", inputSize);
            // An add of one chunk over it: the lists it goes on from are checked then, and
            // pass, as the whole load passed them; the result is a cache a whole load takes.
            static const std::string kAll =
                kJSON.substr(0, kJSON.size() - 3) + ",\n" + kAddedRecord + "\n]\n";
            static const LumoRAGSearchIndex kAllParsed =
                LumoRAGSearchIndex::fromJSON(std::string(kAll));
            std::vector<LumoRAGSearchIndex> sources;
            LumoRAGSearchIndex::WithKeptPostings stored =
                LumoRAGSearchIndex::fromBinaryKeepingPostings(
                    *owner, owner, *vexa_files::mapWholeFile(chunksFile()));
            sources.push_back(std::move(stored.index));
            sources.push_back(LumoRAGSearchIndex::fromJSON("[\n" + kAddedRecord + "\n]\n"));
            LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(stored.postings));
            assembler.addWhole(0);
            assembler.addCopied(1, 0, kAllParsed.chunk(kAllParsed.size() - 1).record.offset);
            const std::string added = lumo_rag_test::binaryOf(assembler.finish());
            const LumoRAGSearchIndex read =
                LumoRAGSearchIndex::fromBinary(added, std::string(kAll));
            const auto* before = index->postings("timeout");
            const auto* after = read.postings("timeout");
            vexa_fuzz::require(after && after->size() == (before ? before->size() : 0) + 1,
                               "an add loses or makes a posting", inputSize);
            // A deletion of the first chunk over it: every list it keeps passes, as the whole
            // load passed them, and is renumbered as the decoded lists are.
            const auto leftOut = [&](LumoRAGSearchIndex::WithKeptPostings&& stored) {
                std::vector<LumoRAGSearchIndex> alone;
                alone.push_back(std::move(stored.index));
                LumoRAGSearchIndex::Assembler removal(std::move(alone), std::move(stored.postings));
                for (std::size_t c = 1; c < index->size(); ++c) {
                    removal.addCopied(0, c, index->chunk(c).record.offset);
                }
                return lumo_rag_test::binaryOf(removal.finish());
            };
            std::string whole = kJSON;
            vexa_fuzz::require(
                leftOut(LumoRAGSearchIndex::fromBinaryKeepingPostings(
                    *owner, owner, *vexa_files::mapWholeFile(chunksFile()))) ==
                    leftOut({LumoRAGSearchIndex::fromBinary(bytes, std::move(whole)), {}}),
                "a deletion over kept postings writes another cache", inputSize);
        }
        if (onlyQueryTerms && terms.limit()->empty()) continue;  // no postings to search
        // A search answers, or refuses what it reads that the load could not check.
        try {
            const auto citations =
                OfflineRAGEngine().search("socket timeout", *index, std::nullopt, 5);
            for (const auto& citation : citations) {
                vexa_fuzz::require(citation.score >= 0 && citation.score <= 1,
                                   "a score outside 0 … 1", inputSize);
            }
            if (!onlyQueryTerms) {
                (void)OfflineRAGEngine().search("heavy café", *index, std::nullopt, 5);
            }
        } catch (const LumoRAGSearchIndex::DecodeError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    exercise(std::string(input), size);
    // Pairs of (position, mask) applied to a valid cache, and the valid cache cut at the end.
    std::string changed = validCache();
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::size_t at = (static_cast<std::size_t>(data[i]) * 131 + i * 7) % changed.size();
        changed[at] = static_cast<char>(changed[at] ^ data[i + 1]);
    }
    exercise(changed, size);
    if (size > 0) exercise(changed.substr(0, changed.size() - data[0] % changed.size()), size);
    return 0;
}
