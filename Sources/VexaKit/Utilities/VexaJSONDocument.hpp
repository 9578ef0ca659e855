// Reads whole JSON documents (the stored data files) several times faster than nlohmann's own
// reader, into the same values: simdjson validates and parses, and its result is copied into
// nlohmann values. Whatever simdjson does not take as it is goes to `vexa_json::parse`, so a
// text reads exactly as there, errors included.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_json {

// The value `parse(text)` gives, or the Json::parse_error it throws.
Json parseDocument(std::string_view text);

// For a text that is one list: `onCount` gets its length, then `onElement` each element as a
// value of its own, in order, each freed before the next is made, so a long list is never held
// as one tree. Returns false, having called neither, when the text is not a list that simdjson
// reads as it is (anything else, or a text in error): read it with `parse` then.
bool forEachListElement(std::string_view text, const std::function<void(std::size_t)>& onCount,
                        const std::function<void(Json)>& onElement);

}  // namespace vexa_json
