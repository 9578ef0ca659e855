// JSON pieces shared by the stored records of the data folder: UUID members read as canonical
// upper-case text and dates written as whole-second ISO 8601 "Z" text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace lumo_record_coding {

// A required UUID member, in either case, as canonical upper-case text; anything else fails.
std::string requiredUUID(const Json& object, std::string_view key);
std::vector<std::string> requiredUUIDList(const Json& object, std::string_view key);

Json dateText(vexa_json::SysSeconds time);

}  // namespace lumo_record_coding
