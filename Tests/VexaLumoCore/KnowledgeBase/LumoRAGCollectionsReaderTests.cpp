/*
 * Holds the quick reader of the collections file against the general decoder. The reader either
 * returns the collections or returns nothing, which leaves the text to the general decoder, so
 * what it does return has to equal that decoder's result. The first test runs edited variants of
 * one sample through both; the second saves collections through the store and checks which texts
 * the quick reader takes and that loading gives back what was saved either way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoRecordTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionsReader.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

using namespace lumo_record_test;

namespace {

using Collections = std::vector<LumoRAGCollection>;

// What the decoder every other data file goes through makes of the text; absent when it fails.
std::optional<Collections> generalDecode(std::string_view text) {
    // Turns a failed decode into an empty optional, so that it can be compared directly with the
    // quick reader's result.
    try {
        return lumo_data_folder_detail::decodeDocument<Collections>(text, "rag-collections.json");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Changes the first occurrence only, which decides what a variant edits when a text appears more
// than once. If the text is not found, the test fails but goes on with the unchanged sample.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A collections file as the store writes it.
const std::string kPlain = R"([
  {
    "createdAt": "2026-03-01T00:00:00Z",
    "documents": [
      {
        "byteSize": 1500,
        "chunkCount": 2,
        "fileName": "a.md",
        "id": "0E984725-C51C-4BF4-9960-E1C80E27ABA0",
        "indexedAt": "2026-03-04T05:06:07Z",
        "path": "/notes/a.md",
        "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
      }
    ],
    "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
    "name": "Notlar ğüş",
    "rootPaths": [
      "/notes",
      "/extra/readme.md"
    ],
    "updatedAt": "2026-03-04T05:06:07Z"
  }
]
)";

TEST(LumoRAGCollectionsReader, ReadsThePlainFormAsTheGeneralDecoderAndLeavesItTheRest) {
    struct Case {
        std::string_view what;
        std::string text;
        // False does not mean that the text is invalid: an escaped name or 2.0 as a count is fine
        // JSON, just not the plain form.
        bool read;  // by the plain reader; otherwise it leaves the text to the general decoder
    };
    // Most variants make a single edit to the sample, so a wrong answer points to one rule. The
    // reordered one makes two: it drops createdAt from the front and puts it back before
    // updatedAt, with a tab and a line break around the colon. The list cut short loses its last
    // three characters, the closing bracket and the newlines on either side of it.
    const Case cases[] = {
        {"as written", kPlain, true},
        {"no collections", "[]", true},
        {"a collection without documents or roots",
         R"([{"createdAt": "2026-03-01T00:00:00Z", "documents": [], "name": "",
              "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "rootPaths": [],
              "updatedAt": "2026-03-04T05:06:07Z"}])",
         true},
        {"keys in another order and other white space",
         replaced(replaced(kPlain, "\"createdAt\": \"2026-03-01T00:00:00Z\",\n", ""),
                  "\"updatedAt\"", "\"createdAt\"\t:\r\n\"2026-03-01T00:00:00Z\" , \"updatedAt\""),
         true},
        {"a lower-case id, which reads upper-cased",
         replaced(kPlain, "6F9619FF-8B86-D011-B42D-00C04FC964FF",
                  "6f9619ff-8b86-d011-b42d-00c04fc964ff"),
         true},
        {"an escaped text", replaced(kPlain, "Notlar ğüş", R"(Say \"hi\"\u00e9)"), false},
        {"a repeated key, whose last value wins",
         replaced(kPlain, "\"name\": \"Notlar ğüş\",", "\"name\": \"One\", \"name\": \"Two\","),
         false},
        {"an unknown key", replaced(kPlain, "\"name\":", "\"extra\": [1, {}],\n    \"name\":"),
         false},
        {"a whole number written with a fraction",
         replaced(kPlain, "\"chunkCount\": 2", "\"chunkCount\": 2.0"), false},
        {"a negative size", replaced(kPlain, "1500", "-1500"), false},
        {"a number past the range", replaced(kPlain, "1500", "99999999999999999999"), false},
        {"a number with a leading zero", replaced(kPlain, "1500", "01500"), false},
        {"a missing key", replaced(kPlain, "\"updatedAt\": \"2026-03-04T05:06:07Z\"\n", ""), false},
        {"a wrong type", replaced(kPlain, "\"name\": \"Notlar ğüş\"", "\"name\": 7"), false},
        {"a date of another form",
         replaced(kPlain, "2026-03-01T00:00:00Z", "2026-03-01T00:00:00+00:00"), false},
        {"an id that is not a UUID", replaced(kPlain, "0E984725-", "0E984725+"), false},
        {"text that is not UTF-8", replaced(kPlain, "Notlar", "Not\xFFlar"), false},
        {"a raw control character", replaced(kPlain, "Notlar", "Not\x01lar"), false},
        {"something after the list", kPlain + "[]", false},
        {"a list cut short", kPlain.substr(0, kPlain.size() - 3), false},
        {"not a list", "{}", false},
        {"nothing", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::optional<Collections> plain = readPlainRAGCollections(test.text);
        EXPECT_EQ(plain.has_value(), test.read);
        if (plain) {
            // Both sides are optionals, so a text that the quick reader takes but the general
            // decoder refuses fails here as well.
            EXPECT_EQ(plain, generalDecode(test.text));
        }
    }
    // The reader is not merely cautious: the texts it leaves include ones the general decoder
    // takes, and what it reads matches records that were known before.
    EXPECT_TRUE(generalDecode(replaced(kPlain, "\"chunkCount\": 2", "\"chunkCount\": 2.0")));
    // Checked against literal values as well, since agreement between the two decoders would not
    // reveal a mistake they share.
    const std::optional<Collections> read = readPlainRAGCollections(kPlain);
    // Stops the test when there is no value, because the lines below dereference it.
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->at(0).name, "Notlar ğüş");
    EXPECT_EQ(read->at(0).rootPaths, (std::vector<std::string>{"/notes", "/extra/readme.md"}));
    ASSERT_EQ(read->at(0).documents.size(), 1u);
    EXPECT_EQ(read->at(0).documents[0].byteSize, 1500);
    EXPECT_EQ(read->at(0).documents[0].indexedAt, date("2026-03-04T05:06:07Z"));
}

TEST(LumoRAGCollectionsReader, ReadsWhatTheStoreWrites) {
    const vexa_test::TemporaryDirectory folder;
    LumoPersistenceStore store(folder.path());
    // The first collection has quotes in its name, which forces an escape in the file; the second
    // has non-ASCII letters, which need none, and no documents.
    const Collections collections{
        LumoRAGCollection{
            std::string(kUUID1),
            "Notes \"quoted\"",
            {"/notes"},
            {LumoRAGDocument{std::string(kUUID2), "/notes/a.md", "a.md", std::string(64, 'f'), 3,
                             1234, date("2026-03-04T05:06:07Z")}},
            date("2026-03-01T00:00:00Z"),
            date("2026-03-04T05:06:07Z")},
        LumoRAGCollection{std::string(kUUID3),
                          "Çalışma",
                          {"/work", "/work/b.md"},
                          {},
                          date("2026-03-02T00:00:00Z"),
                          date("2026-03-05T00:00:00Z")}};
    LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), collections);
    const std::string written = vexa_test::readFile(folder.path() / "rag-collections.json");
    // The quoted name is escaped, so the text goes to the general decoder.
    EXPECT_FALSE(readPlainRAGCollections(written));
    // Loading gives the full list although the quick reader declined the text, which shows that
    // the store falls back.
    EXPECT_EQ(store.rag().loadRAGCollections(), collections);

    // Without the quoted name nothing in the file needs an escape, so the same writer now produces
    // text that the quick reader must take.
    const Collections plain(collections.begin() + 1, collections.end());
    LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), plain);
    // An empty optional never equals a list, so this also fails when the reader declines.
    EXPECT_EQ(readPlainRAGCollections(vexa_test::readFile(folder.path() / "rag-collections.json")),
              plain);
    // The same store loaded the longer list just before; it must answer from the file as it is
    // now.
    EXPECT_EQ(store.rag().loadRAGCollections(), plain);
}

}  // namespace
