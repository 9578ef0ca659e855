#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaJSONWriter.hpp"

namespace {

// How a test hands an object's integer members to the writer.
enum class Members { asKeyAndValue, oneByOne, allAtOnce };

// Drives the writer through a Json value's structure, keys in the object's own order; integer
// members go in as `members` says, all at once meaning each run of them in one step.
void write(VexaJSONWriter& writer, const Json& value, Members members = Members::asKeyAndValue) {
    if (value.is_array()) {
        writer.beginArray();
        for (const auto& element : value) write(writer, element, members);
        writer.endArray();
    } else if (value.is_object()) {
        writer.beginObject();
        std::vector<std::pair<std::string, std::int64_t>> run;
        const auto flush = [&] {
            writer.members(run);
            run.clear();
        };
        for (const auto& [key, member] : value.items()) {
            if (members == Members::allAtOnce && member.is_number_integer()) {
                run.emplace_back(key, member.get<std::int64_t>());
                continue;
            }
            flush();
            if (members == Members::oneByOne && member.is_number_integer()) {
                writer.member(key, member.get<std::int64_t>());
                continue;
            }
            writer.key(key);
            write(writer, member, members);
        }
        flush();
        writer.endObject();
    } else if (value.is_string()) {
        writer.value(value.get_ref<const std::string&>());
    } else {
        writer.value(value.get<std::int64_t>());
    }
}

std::string allControlCharacters() {
    std::string text;
    for (char c = 0; c < 0x20; ++c) text += c;
    return text + "\x7f";
}

// `depth` objects, one inside the other, each with counts before and after the next.
Json deeplyNested(int depth) {
    Json value{{"a", 1}, {"b", -20}};
    for (int level = 0; level < depth; ++level) value = Json{{"a", level}, {"b", value}, {"c", 3}};
    return value;
}

TEST(VexaJSONWriter, WritesWhatThePrettyDumpWrites) {
    const struct {
        const char* name;
        Json value;
    } cases[] = {
        {"empty array", Json::array()},
        {"empty object", Json::object()},
        {"empty containers inside",
         Json{{"a", Json::array()}, {"b", Json::object()}, {"c", Json::array({Json::array()})}}},
        {"nested", Json::array({Json{{"k", Json::array({1, 2, Json{{"x", "y"}}})}}, "s", 3})},
        {"integers", Json::array({0, -1, std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max()})},
        {"escapes", Json{{"q\"uote", "a\"b\\c/d"}, {"ctl", allControlCharacters()}}},
        {"non-ASCII", Json{{"İstanbul", "café naïve 😀 \u2028 ß"}, {"z", "日本語"}}},
        {"ill-formed UTF-8",
         Json::array({std::string("a\x80z"), std::string("trunc \xe2\x82"),
                      std::string("overlong \xc0\xaf"), std::string("surrogate \xed\xa0\x80"),
                      std::string("\xff\xfe"), std::string("ok \xc3\xa9 then \xc3"),
                      std::string("escape\n then \x80"), std::string("0123456789abcdef\xff"),
                      std::string("\xc3\xa9\" then \xc3"), std::string("tab\there\t\xed\xa0")})},
        {"keys sort bytewise", Json{{"fileName", 1}, {"filePath", 2}, {"Z", 3}, {"a", 4}}},
        {"counts among other members",
         Json::array({Json{{"a", "text"},
                           {"counts", Json{{"0", 0},
                                           {"9", 9},
                                           {"max", std::numeric_limits<std::int64_t>::max()},
                                           {"min", std::numeric_limits<std::int64_t>::min()},
                                           {"minus", -1},
                                           {"q\"", 1},
                                           {"ten", 10},
                                           {"z", 2},
                                           {"\u00e7ok", 3},
                                           {"\u00e7ok\u00e7", 12}}},
                           {"z", 7}}})},
        {"counts deeper than an indent of one piece", deeplyNested(40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Members members :
             {Members::asKeyAndValue, Members::oneByOne, Members::allAtOnce}) {
            std::string written;
            VexaJSONWriter writer(written);
            write(writer, c.value, members);
            EXPECT_EQ(written, vexa_json::dumpPretty(c.value)) << static_cast<int>(members);
        }
    }
}

TEST(VexaJSONWriter, EscapesWhereverTheyFallInLongText) {
    // Strings are scanned several bytes at a time: each escaped byte at each place in and
    // around a word, beside neighbours that sit just past the escaped ranges.
    for (const char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, ' ');
                for (std::size_t i = 0; i < length; ++i) text[i] = "~ !#[]\x7f"[i % 7];
                text[at] = special;
                if (at + 1 < length) text[at + 1] = special;
                Json value = Json::array({text, text + "\u00e7ok \" tail"});
                std::string written;
                VexaJSONWriter writer(written);
                write(writer, value);
                ASSERT_EQ(written, vexa_json::dumpPretty(value))
                    << static_cast<int>(special) << " at " << at << " of " << length;
            }
        }
    }
}

// The writer gives what the pretty dump gives, however the integer members are handed to it.
void expectWrittenInEveryWay(const Json& value) {
    for (const Members members : {Members::asKeyAndValue, Members::oneByOne, Members::allAtOnce}) {
        std::string written;
        VexaJSONWriter writer(written);
        write(writer, value, members);
        ASSERT_EQ(written, vexa_json::dumpPretty(value))
            << " members " << static_cast<int>(members);
    }
}

TEST(VexaJSONWriter, EscapesKeysAndTextsWhereverTheyFall) {
    // Plain keys take a shorter way than keys with an escape or a non-ASCII byte, and texts are
    // written a block of bytes at a time: each escaped byte at each place of three blocks, in
    // keys of the first and of later members and in texts, at two depths.
    for (const char special : {'"', '\\', '\n', '\x01', '\x1f', ' ', '\x7f'}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'k');
                text[at] = special;
                const Json value = Json::array(
                    {Json{{text, 1},
                          {text + "\u00e7", -2},
                          {"~" + text, std::numeric_limits<std::int64_t>::min()},
                          {std::string(60, 'w') + text, 4}},
                     Json{{"nested", Json{{text, Json::array({text, "\u00e7" + text})}}}},
                     std::string(at, '\\') + text + text});
                SCOPED_TRACE(testing::Message()
                             << static_cast<int>(special) << " at " << at << " of " << length);
                ASSERT_NO_FATAL_FAILURE(expectWrittenInEveryWay(value));
            }
        }
    }
}

TEST(VexaJSONWriter, ReplacesIllFormedUTF8WhereverItFalls) {
    // Only text with a byte above 0x7F is checked, and such a byte may sit in any block of a
    // text or at any place of a key.
    for (const std::string_view illFormed : {"\x80", "\xff", "\xc3", "\xed\xa0\x80", "\xe2\x82"}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                std::string key = text;
                text[at] = '"';
                text.insert(at, illFormed);
                key.insert(at, illFormed);
                const Json value =
                    Json::array({text, Json{{"k", "\u00e7" + text}}, Json{{"k", 1}, {key, 2}}});
                SCOPED_TRACE(testing::Message() << "at " << at << " of " << length);
                ASSERT_NO_FATAL_FAILURE(expectWrittenInEveryWay(value));
            }
        }
    }
}

}  // namespace
