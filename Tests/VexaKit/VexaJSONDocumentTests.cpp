#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaJSONShape.hpp"
#include "VexaKit/Utilities/VexaJSONDocument.hpp"

using namespace vexa_json;
using vexa_test::typedShape;

namespace {

// What a reader makes of the text: its value's shape, or the kind of nlohmann error it throws.
template <class Read>
std::string shapeRead(Read read, std::string_view text) {
    try {
        return typedShape(read(text));
    } catch (const Json::exception& error) {
        return "error " + std::to_string(error.id);
    }
}

// Texts where a fast reader could easily part from nlohmann's: number kinds and limits, repeated
// keys, escapes and surrogates, bytes that are not UTF-8, NUL bytes, a byte-order mark, depth and
// what is not a document at all.
const std::vector<std::string> kTexts = {
    R"([0, -0, 1, -1, 18446744073709551615, -9223372036854775808, 9223372036854775808])",
    R"([18446744073709551616, -9223372036854775809, 1e400, -1e400, 1e-400])",
    R"([1.0, -0.0, 0.1, 2.5e3, 1E2, 123456789012345678901234567890.5])",
    R"({"a": 1, "a": "two", "b": {"c": [true, false, null], "c": {}}})",
    R"(["\u00e7\u011f", "\ud83d\ude00", "tab\tescape\"\\\/\b\f\n\r", "a\u0000b"])",
    R"(["\ud800"])",
    R"(["\udc00"])",
    R"(["\ud800\u0041"])",
    "[\"\xff\"]",
    "[\"\xc3\x28\"]",
    std::string("[1, \0 2]", 8),
    std::string("[\"a\0b\"]", 7),
    "\xef\xbb\xbf[1, 2]",
    "  [1, 2]\n\t ",
    "[1, 2] 3",
    "[1, 2,]",
    "{\"a\" 1}",
    "[\"\x01\"]",
    "",
    "   ",
    "nul",
    "[",
    "42",
    "\"text\"",
    "{}",
    "[]",
    std::string(2000, '[') + std::string(2000, ']'),
    std::string(600, '[') + "{\"k\": " + std::string(600, '[') + std::string(600, ']') + "}" +
        std::string(600, ']'),
};

}  // namespace

TEST(VexaJSONDocument, ReadsEveryTextAsNlohmannsReaderDoesErrorsIncluded) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(shapeRead(parseDocument, text), shapeRead(parse, text));
    }
    // A number beyond a double's range is a syntax error on either path, as a data file's reader
    // tells that from a record it cannot decode.
    EXPECT_THROW(parseDocument("[{\"tokenCount\": 3e222222}]"), Json::parse_error);
    // An empty file's mapping has no buffer at all.
    EXPECT_THROW(parseDocument(std::string_view()), Json::parse_error);
}

TEST(VexaJSONDocument, HandsAListsElementsInOrderOrNothingForAnythingElse) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.substr(0, 80));
        std::size_t announced = 0;
        std::vector<std::string> handed;
        const bool taken = forEachListElement(
            text, [&](std::size_t count) { announced = count; },
            [&](Json element) { handed.push_back(typedShape(element)); });
        if (!taken) {
            EXPECT_TRUE(handed.empty());
            // Declined texts are read by `parse` instead: whatever is not a list it reads alike.
            continue;
        }
        const Json whole = parse(text);
        ASSERT_TRUE(whole.is_array());
        EXPECT_EQ(announced, whole.size());
        std::vector<std::string> expected;
        for (const Json& element : whole) expected.push_back(typedShape(element));
        EXPECT_EQ(handed, expected);
    }
    // A list is always taken when simdjson reads it; a text that is no list never is.
    EXPECT_TRUE(forEachListElement(
        "[{\"id\": 1}, 2]", [](std::size_t) {}, [](Json) {}));
    EXPECT_FALSE(forEachListElement(
        "{\"id\": 1}", [](std::size_t) {}, [](Json) {}));
    EXPECT_FALSE(forEachListElement(
        "[1, 2", [](std::size_t) {}, [](Json) {}));
}
