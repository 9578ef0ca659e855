/*
 * Pins the JSON form and the arithmetic of the retrieval records: collections, their documents,
 * chunks and indexing progress. Sample builders return a fresh, fixed record on each call, so a
 * test can change its copy and compare it with an untouched one. Most tests encode a sample, alter
 * the JSON where needed and decode it again, expecting either an equal record or a
 * VexaDecodingError. The last tests work on the records directly and cover sums, limits and
 * equality.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Support/LumoRecordTestSupport.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

using namespace lumo_record_test;

namespace {

// Shared by all sample documents, so the digest never tells two of them apart; their ids, names
// and counts do.
constexpr std::string_view kDigest =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The path is derived from the name, so "a.md" is stored under "/notes/a.md". The braces fill
// fields by position, and chunks and bytes have the same type, so swapping them would still
// compile.
LumoRAGDocument sampleDocument(std::string id, std::string fileName, std::int64_t chunks,
                               std::int64_t bytes) {
    return LumoRAGDocument{
        std::move(id), "/notes/" + fileName,        fileName, std::string(kDigest), chunks,
        bytes,         date("2026-03-04T05:06:07Z")};
}

// The two documents add up to 2 + 3 = 5 chunks and 1500 + 40000 = 41500 bytes. The totals test
// relies on these sums, so change the numbers in both places.
LumoRAGCollection sampleCollection() {
    return LumoRAGCollection{std::string(kUUID1),
                             "Notes",
                             {"/notes", "/extra/readme.md"},
                             {sampleDocument(std::string(kUUID2), "a.md", 2, 1500),
                              sampleDocument(std::string(kUUID3), "b.pdf", 3, 40000)},
                             date("2026-03-01T00:00:00Z"),
                             date("2026-03-04T05:06:07Z")};
}

// The ids tie this chunk to the first document of sampleCollection. Its term counts agree with its
// content: "alpha" twice and "beta" once, which gives the token count of 3.
LumoRAGChunk sampleChunk() {
    return LumoRAGChunk{std::string(kUUID3),
                        std::string(kUUID1),
                        std::string(kUUID2),
                        "/notes/a.md",
                        "a.md",
                        "L1-L4",
                        "alpha beta alpha",
                        {{"alpha", 2}, {"beta", 1}},
                        3};
}

}  // namespace

TEST(LumoRAGRecords, CollectionWritesExactKeysWithNestedDocumentsAndReadsBackEqual) {
    const Json json = sampleCollection();
    // Whole key sets are compared, so an extra key fails the test just as a missing or renamed one
    // does.
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "name", "rootPaths", "documents",
                                                   "createdAt", "updatedAt"}));
    EXPECT_EQ(json["id"], kUUID1);
    EXPECT_EQ(json["name"], "Notes");
    EXPECT_EQ(json["rootPaths"], Json::array({"/notes", "/extra/readme.md"}));
    EXPECT_EQ(json["createdAt"], "2026-03-01T00:00:00Z");
    EXPECT_EQ(json["updatedAt"], "2026-03-04T05:06:07Z");
    // Stops the test if the list has another length, before its first element is read.
    ASSERT_EQ(json["documents"].size(), 2u);

    const Json& document = json["documents"][0];
    EXPECT_EQ(keysOf(document), (std::set<std::string>{"id", "path", "fileName", "sha256",
                                                       "chunkCount", "byteSize", "indexedAt"}));
    EXPECT_EQ(document["id"], kUUID2);
    EXPECT_EQ(document["path"], "/notes/a.md");
    EXPECT_EQ(document["fileName"], "a.md");
    EXPECT_EQ(document["sha256"], kDigest);
    EXPECT_EQ(document["chunkCount"], 2);
    EXPECT_EQ(document["byteSize"], 1500);
    EXPECT_EQ(document["indexedAt"], "2026-03-04T05:06:07Z");

    // The trip goes through printed text and the parser, not just through the Json object, so it
    // also covers what a file would hold.
    EXPECT_EQ(decode<LumoRAGCollection>(Json::parse(vexa_json::dumpPretty(json))),
              sampleCollection());
}

TEST(LumoRAGRecords, ChunkWritesExactKeysWithTermFrequenciesAsAnObject) {
    const Json json = sampleChunk();
    EXPECT_EQ(keysOf(json),
              (std::set<std::string>{"id", "collectionID", "documentID", "filePath", "fileName",
                                     "lineOrPage", "content", "termFrequencies", "tokenCount"}));
    EXPECT_EQ(json["id"], kUUID3);
    EXPECT_EQ(json["collectionID"], kUUID1);
    EXPECT_EQ(json["documentID"], kUUID2);
    EXPECT_EQ(json["filePath"], "/notes/a.md");
    EXPECT_EQ(json["fileName"], "a.md");
    EXPECT_EQ(json["lineOrPage"], "L1-L4");
    EXPECT_EQ(json["content"], "alpha beta alpha");
    EXPECT_EQ(json["termFrequencies"], (Json{{"alpha", 2}, {"beta", 1}}));
    EXPECT_EQ(json["tokenCount"], 3);
    EXPECT_EQ(decode<LumoRAGChunk>(Json::parse(vexa_json::dumpPretty(json))), sampleChunk());

    // A chunk without terms must still write an object. An empty array would not load again, since
    // the decoder refuses an array for this key.
    LumoRAGChunk empty = sampleChunk();
    empty.termFrequencies.clear();
    EXPECT_EQ(Json(empty)["termFrequencies"], Json::object());
    EXPECT_EQ(decode<LumoRAGChunk>(Json(empty)), empty);
}

// The key lists repeat those of the write tests above. A new field has to be added in both places,
// or its absence from a file goes unchecked.
TEST(LumoRAGRecords, EveryKeyIsRequired) {
    expectEachKeyRequired<LumoRAGCollection>(
        sampleCollection(), {"id", "name", "rootPaths", "documents", "createdAt", "updatedAt"});
    expectEachKeyRequired<LumoRAGDocument>(
        sampleDocument(std::string(kUUID2), "a.md", 1, 1),
        {"id", "path", "fileName", "sha256", "chunkCount", "byteSize", "indexedAt"});
    expectEachKeyRequired<LumoRAGChunk>(
        sampleChunk(), {"id", "collectionID", "documentID", "filePath", "fileName", "lineOrPage",
                        "content", "termFrequencies", "tokenCount"});
}

TEST(LumoRAGRecords, ABrokenDocumentOrChunkFailsTheWholeFile) {
    Json withoutByteSize = sampleCollection();
    withoutByteSize["documents"][1].erase("byteSize");
    Json countAsText = sampleCollection();
    countAsText["documents"][0]["chunkCount"] = "2";
    // The first record of each array is complete and the second is broken. The decode must throw
    // rather than return the one good record, so a damaged entry cannot vanish unnoticed and be
    // lost at the next write.
    for (const Json& broken : {withoutByteSize, countAsText}) {
        const Json file = Json::array({Json(sampleCollection()), broken});
        EXPECT_THROW(decode<std::vector<LumoRAGCollection>>(file), VexaDecodingError);
    }

    Json withoutTerms = sampleChunk();
    withoutTerms.erase("termFrequencies");
    const Json chunkFile = Json::array({Json(sampleChunk()), withoutTerms});
    EXPECT_THROW(decode<std::vector<LumoRAGChunk>>(chunkFile), VexaDecodingError);
}

TEST(LumoRAGRecords, WrongTypesAndMalformedValuesFailTheDecode) {
    const Json chunk = sampleChunk();
    expectRejected<LumoRAGChunk>(chunk, "termFrequencies", Json{{"alpha", "2"}});
    // Counts must be whole numbers: 2.5 is refused rather than cut to 2, and the text "2" in the
    // line above is not converted.
    expectRejected<LumoRAGChunk>(chunk, "termFrequencies", Json{{"alpha", 2.5}});
    expectRejected<LumoRAGChunk>(chunk, "termFrequencies", Json::array());
    expectRejected<LumoRAGChunk>(chunk, "tokenCount", 3.5);
    expectRejected<LumoRAGChunk>(chunk, "collectionID", "collection-1");
    expectRejected<LumoRAGChunk>(chunk, "content", 7);

    const Json collection = sampleCollection();
    expectRejected<LumoRAGCollection>(collection, "rootPaths", Json::array({1}));
    expectRejected<LumoRAGCollection>(collection, "documents", Json::object());
    // A default-built Json is null, so this covers a key that is present but has no value.
    expectRejected<LumoRAGCollection>(collection, "name", Json());
    // Fractions of a second, a missing zone and a date without a time are all refused. The
    // accepted samples have the form "2026-03-01T00:00:00Z".
    for (const char* text : {"2026-03-01T00:00:00.5Z", "2026-03-01T00:00:00", "2026-03-01"}) {
        expectRejected<LumoRAGCollection>(collection, "createdAt", text);
        expectRejected<LumoRAGDocument>(sampleDocument(std::string(kUUID2), "a.md", 1, 1),
                                        "indexedAt", text);
    }
}

TEST(LumoRAGRecords, UnknownKeysAreIgnoredAndGoneAfterTheNextWrite) {
    Json json = sampleCollection();
    json["color"] = "blue";
    json["documents"][0]["mime"] = "text/markdown";
    const auto decoded = decode<LumoRAGCollection>(json);
    EXPECT_EQ(decoded, sampleCollection());
    // Encoding starts from the typed record, which has no place for foreign keys. Loading and then
    // saving therefore drops them at the top level and inside documents.
    const Json rewritten = decoded;
    EXPECT_FALSE(rewritten.contains("color"));
    EXPECT_FALSE(rewritten["documents"][0].contains("mime"));
}

TEST(LumoRAGRecords, TotalsSumTheDocuments) {
    LumoRAGCollection empty = sampleCollection();
    empty.documents.clear();
    EXPECT_EQ(empty.totalChunks(), 0);
    EXPECT_EQ(empty.totalBytes(), 0);

    EXPECT_EQ(sampleCollection().totalChunks(), 5);
    EXPECT_EQ(sampleCollection().totalBytes(), 41500);
}

// Decoded counts can be as large as the type allows. Adding 5 to the maximum, or -5 to the
// minimum, would overflow a signed integer, which is undefined in C++. The sum has to stay at the
// limit it reached, upward for chunks and downward for bytes.
TEST(LumoRAGRecords, TotalsOfDecodedHugeCountsSaturateInsteadOfOverflowing) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    LumoRAGCollection collection = sampleCollection();
    collection.documents = {sampleDocument(std::string(kUUID2), "a.md", kMax, kMin),
                            sampleDocument(std::string(kUUID3), "b.md", 5, -5)};
    EXPECT_EQ(collection.totalChunks(), kMax);
    EXPECT_EQ(collection.totalBytes(), kMin);
}

TEST(LumoRAGRecords, FractionCompletedIsLimitedToZeroThroughOne) {
    struct Case {
        std::int64_t processed, total;
        double want;
    };
    // A total of zero or less counts as finished, so 5 of 0 and 2 of -4 give 1 and nothing is
    // divided by zero. Otherwise the quotient is limited: 9 of 3 would be 3 and becomes 1, -1 of 4
    // would be -0.25 and becomes 0, and 3 of 6 stays 0.5.
    constexpr Case kCases[] = {
        {0, 0, 1.0}, {5, 0, 1.0}, {2, -4, 1.0}, {9, 3, 1.0}, {-1, 4, 0.0}, {3, 6, 0.5}, {0, 6, 0.0},
    };
    for (const auto& c : kCases) {
        const LumoRAGIndexProgress progress{c.processed, c.total, 0, 0, "a.md", 0};
        EXPECT_DOUBLE_EQ(progress.fractionCompleted(), c.want) << c.processed << " of " << c.total;
    }
}

TEST(LumoRAGRecords, EqualityComparesEveryFieldAndListOrder) {
    LumoRAGChunk otherContent = sampleChunk();
    otherContent.content = "alpha beta";
    EXPECT_NE(otherContent, sampleChunk());

    LumoRAGChunk otherTerms = sampleChunk();
    otherTerms.termFrequencies["alpha"] = 3;
    EXPECT_NE(otherTerms, sampleChunk());

    // Swapping the documents leaves the totals at 5 chunks but makes the collections unequal, so
    // list order counts as content.
    LumoRAGCollection reordered = sampleCollection();
    std::swap(reordered.documents[0], reordered.documents[1]);
    EXPECT_NE(reordered, sampleCollection());
    EXPECT_EQ(reordered.totalChunks(), sampleCollection().totalChunks());
}
