#include "VexaKit/Utilities/VexaJSONDocument.hpp"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexa_json {

namespace {

// nlohmann keeps a number without fraction or exponent as unsigned when it is not negative,
// as signed when it is, and anything else as a double; objects keep the last of repeated keys.
Json toJson(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY: {
            Json list = Json::array();
            simdjson::dom::array array;
            if (element.get(array) != simdjson::SUCCESS) return list;
            list.get_ref<Json::array_t&>().reserve(array.size());
            for (const simdjson::dom::element item : array) list.push_back(toJson(item));
            return list;
        }
        case simdjson::dom::element_type::OBJECT: {
            Json object = Json::object();
            simdjson::dom::object members;
            if (element.get(members) != simdjson::SUCCESS) return object;
            for (const simdjson::dom::key_value_pair member : members)
                object[std::string(member.key)] = toJson(member.value);
            return object;
        }
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = element.get_int64().value_unsafe();
            if (number >= 0) return Json(static_cast<std::uint64_t>(number));
            return Json(number);
        }
        case simdjson::dom::element_type::UINT64:
            return Json(element.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE:
            return Json(element.get_double().value_unsafe());
        case simdjson::dom::element_type::STRING:
            return Json(std::string(element.get_string().value_unsafe()));
        case simdjson::dom::element_type::BOOL:
            return Json(element.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE:
            return Json(nullptr);
    }
    return Json(nullptr);
}

// nlohmann reads "-0" as a signed zero and "0" as an unsigned one; simdjson gives both as the
// same signed zero. A text that may hold "-0" (in a string, too: it is only a look) is left to
// `parse`.
bool mayHoldMinusZero(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos;
         at = text.find("-0", at + 2)) {
        const std::size_t next = at + 2;
        if (next == text.size()) return true;
        const char c = text[next];
        if (c != '.' && c != 'e' && c != 'E' && (c < '0' || c > '9')) return true;
    }
    return false;
}

// The parsed document, or nothing where simdjson refuses the text or may read it otherwise than
// nlohmann. A NUL byte anywhere is left to `parse`, which refuses it outside a string as well,
// and so is an empty text, which may come without a buffer (an empty file's mapping) that
// simdjson would copy from.
std::optional<simdjson::dom::element> parseFast(simdjson::dom::parser& parser,
                                                std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos || mayHoldMinusZero(text))
        return std::nullopt;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    return root;
}

}  // namespace

Json parseDocument(std::string_view text) {
    simdjson::dom::parser parser;
    if (const std::optional<simdjson::dom::element> root = parseFast(parser, text))
        return toJson(*root);
    return parse(text);
}

bool forEachListElement(std::string_view text, const std::function<void(std::size_t)>& onCount,
                        const std::function<void(Json)>& onElement) {
    simdjson::dom::parser parser;
    const std::optional<simdjson::dom::element> root = parseFast(parser, text);
    simdjson::dom::array list;
    if (!root || root->get(list) != simdjson::SUCCESS) return false;
    onCount(list.size());
    for (const simdjson::dom::element item : list) onElement(toJson(item));
    return true;
}

}  // namespace vexa_json
