// Strict JSON reading and safe writing for every stored and wire record: required and optional
// readers that fail the record on a missing key or wrong type, whole-number checks, ISO 8601
// whole-second dates, upper-case UUID text, and refusal of non-finite numbers on write.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaPlainError.hpp"

using Json = nlohmann::json;

// nlohmann's reader and writer are compiled once, in VexaJSON.cpp, for the inputs the code hands
// them (texts, string views, streams), rather than again in every file that reads or writes JSON.
extern template class nlohmann::detail::serializer<Json>;
extern template class nlohmann::detail::lexer<
    Json, nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::parser<
    Json, nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::lexer<
    Json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
extern template class nlohmann::detail::parser<
    Json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
extern template class nlohmann::detail::lexer<Json, nlohmann::detail::input_stream_adapter>;
extern template class nlohmann::detail::parser<Json, nlohmann::detail::input_stream_adapter>;

// A record could not be decoded: missing key, wrong type, bad enum text or malformed value.
class VexaDecodingError : public VexaPlainError {
public:
    using VexaPlainError::VexaPlainError;
};

// A value could not be encoded (a non-finite number would silently become null).
class VexaEncodingError : public VexaPlainError {
public:
    using VexaPlainError::VexaPlainError;
};

namespace vexa_json {

using SysSeconds = std::chrono::sys_seconds;

[[noreturn]] void failDecoding(std::string_view what, std::string_view problem);

// The whole byte range as one JSON document. nlohmann's reader takes a NUL byte for the end of
// its input and ignores whatever follows it; JSON has no place for a raw NUL (inside a string
// it is written \u0000), so here one is a syntax error like any other, and so is a number beyond
// a double's range. `parse` throws Json::parse_error; `parseOrDiscarded` gives a discarded value
// instead, like Json::parse(text, nullptr, false).
Json parse(std::string_view text);
Json parseOrDiscarded(std::string_view text);

// A JSON number that holds a whole value (3 or 3.0), in the range of int64; the first form is
// absent for anything else, the second fails decoding.
std::optional<std::int64_t> exactWholeNumber(const Json& value);
std::int64_t wholeNumber(const Json& value, std::string_view what);

// "2026-12-17T08:30:00Z" <-> whole seconds since the epoch, UTC. Other forms fail.
std::optional<SysSeconds> parseISO8601(std::string_view text);
std::string formatISO8601(SysSeconds time);
SysSeconds nowSeconds();

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

// The value as T, strictly: integers must be whole JSON numbers in range, texts must be strings,
// booleans must be booleans, list and map elements likewise. Records decode through their
// from_json. Throws VexaDecodingError naming `what`.
template <class T>
T decodeValue(const Json& value, std::string_view what) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) failDecoding(what, "is not a boolean");
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        const std::int64_t number = wholeNumber(value, what);
        if (!std::in_range<T>(number)) failDecoding(what, "is out of range");
        return static_cast<T>(number);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) failDecoding(what, "is not a number");
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) failDecoding(what, "is not a text");
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, SysSeconds>) {
        if (!value.is_string()) failDecoding(what, "is not a date text");
        const auto parsed = parseISO8601(value.get_ref<const std::string&>());
        if (!parsed) failDecoding(what, "is not an ISO 8601 date");
        return *parsed;
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) failDecoding(what, "is not a list");
        T list;
        list.reserve(value.size());
        for (const auto& element : value)
            list.push_back(decodeValue<typename T::value_type>(element, what));
        return list;
    } else if constexpr (IsTextMap<T>::value) {
        if (!value.is_object()) failDecoding(what, "is not an object");
        T map;
        for (const auto& [key, element] : value.items()) {
            map.emplace(key, decodeValue<typename T::mapped_type>(element, what));
        }
        return map;
    } else {
        try {
            return value.get<T>();
        } catch (const nlohmann::json::exception& error) {
            failDecoding(what, error.what());
        }
    }
}

const Json& requireObject(const Json& value, std::string_view what);
const Json& requireMember(const Json& object, std::string_view key);

// Required member: missing or wrong type fails the record.
template <class T>
T required(const Json& object, std::string_view key) {
    return decodeValue<T>(requireMember(object, key), key);
}

// Optional member: missing or null reads as absent; a wrong type still fails.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return decodeValue<T>(*found, key);
}

// Writes the member only when present, the counterpart of `optional`.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = *value;
}

// Member with a default when missing; a present value of the wrong type still fails.
template <class T>
T valueOr(const Json& object, std::string_view key, T fallback) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    return decodeValue<T>(*found, key);
}

// UUIDs: version 4 from a CSPRNG, upper-case canonical text.
std::string makeUUID();
// Canonical upper-case form of a UUID text in either case; absent when the text is no UUID.
std::optional<std::string> canonicalUUID(std::string_view text);
// Whether canonicalUUID(text) has a value, without making it.
bool isUUID(std::string_view text);

// Throws VexaEncodingError when the value holds a NaN or infinity anywhere.
void requireFinite(const Json& value);

// Sorted keys (nlohmann's objects are ordered maps); pretty uses two-space indents.
// Both refuse non-finite numbers.
std::string dumpPretty(const Json& value);
std::string dumpCompact(const Json& value);
// dumpCompact with every "/" written as "\/", the form the log files and the command-line
// client's JSON output share with the sibling apps' encoders.
std::string dumpCompactEscapingSlashes(const Json& value);

}  // namespace vexa_json
