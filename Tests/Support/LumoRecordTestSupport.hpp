// Shared checks for the JSON form of the stored records: the written key set, and that a
// record fails to decode when any one of its required keys is taken away.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace lumo_record_test {

inline constexpr std::string_view kUUID1 = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
inline constexpr std::string_view kUUID2 = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
inline constexpr std::string_view kUUID3 = "A1B2C3D4-E5F6-4789-8ABC-DEF012345678";

inline std::set<std::string> keysOf(const Json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

inline vexa_json::SysSeconds date(std::string_view text) {
    const auto parsed = vexa_json::parseISO8601(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(vexa_json::SysSeconds{});
}

template <class T>
T decode(const Json& json) {
    return vexa_json::decodeValue<T>(json, "record");
}

// Every listed key, taken away alone, fails the decode with a decoding error.
template <class T>
void expectEachKeyRequired(const Json& complete, const std::vector<std::string>& keys) {
    ASSERT_NO_THROW(decode<T>(complete));
    for (const auto& key : keys) {
        ASSERT_TRUE(complete.contains(key)) << key;
        Json missing = complete;
        missing.erase(key);
        EXPECT_THROW(decode<T>(missing), VexaDecodingError) << "without " << key;
    }
}

// The value at `key` replaced by `value` fails the decode.
template <class T>
void expectRejected(const Json& complete, const std::string& key, const Json& value) {
    Json changed = complete;
    changed[key] = value;
    EXPECT_THROW(decode<T>(changed), VexaDecodingError) << key << " = " << value.dump();
}

}  // namespace lumo_record_test
