/*
 * Reads required UUID members, single or listed, and writes times as JSON text. Both readers pass
 * each value through one helper, so single and listed ids follow the same rule.
 */
#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

#include <utility>

namespace lumo_record_coding {
namespace {

std::string canonicalOrFail(const Json& value, std::string_view key) {
    const auto text = vexa_json::decodeValue<std::string>(value, key);
    auto canonical = vexa_json::canonicalUUID(text);
    // This call must not return, since the next line dereferences the optional.
    if (!canonical) vexa_json::failDecoding(key, "is not a UUID");
    return std::move(*canonical);
}

}  // namespace

std::string requiredUUID(const Json& object, std::string_view key) {
    return canonicalOrFail(vexa_json::requireMember(object, key), key);
}

std::vector<std::string> requiredUUIDList(const Json& object, std::string_view key) {
    const Json& list = vexa_json::requireMember(object, key);
    if (!list.is_array()) vexa_json::failDecoding(key, "is not a list");
    std::vector<std::string> ids;
    ids.reserve(list.size());
    // An empty list gives no ids; one bad element fails the whole list.
    for (const auto& element : list) ids.push_back(canonicalOrFail(element, key));
    return ids;
}

Json dateText(vexa_json::SysSeconds time) { return vexa_json::formatISO8601(time); }

}  // namespace lumo_record_coding
