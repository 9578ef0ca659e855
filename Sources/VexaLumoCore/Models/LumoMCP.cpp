/*
 * Converts tool-server records to and from JSON and builds the texts stored as a server's last
 * status. Both decoders fill a local record and move it into the target as their last step, so a
 * decode that throws partway leaves the caller's record as it was. The tools inside a server go
 * through the tool converters, which the JSON library finds by their argument types.
 */
#include "VexaLumoCore/Models/LumoMCP.hpp"

#include <fmt/format.h>

#include <utility>

#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

using lumo_record_coding::dateText;
using lumo_record_coding::requiredUUID;
using vexa_json::required;

std::string lumoMCPStatusNotTested() { return "Not tested"; }

// The count goes in as it is, so a server that lists nothing gives "OK (0 tools)" and still
// carries the success prefix.
std::string lumoMCPStatusOK(std::size_t toolCount) {
    return fmt::format("OK ({} tools)", toolCount);
}

std::string lumoMCPStatusError(std::string_view errorDescription) {
    return fmt::format("Error: {}", errorDescription);
}

void to_json(Json& json, const LumoMCPToolInfo& tool) {
    json = Json{{"name", tool.name},
                {"description", tool.description},
                {"inputSchemaJSON", tool.inputSchemaJSON}};
}

void from_json(const Json& json, LumoMCPToolInfo& tool) {
    LumoMCPToolInfo decoded;
    decoded.name = required<std::string>(json, "name");
    decoded.description = required<std::string>(json, "description");
    decoded.inputSchemaJSON = required<std::string>(json, "inputSchemaJSON");
    tool = std::move(decoded);
}

void to_json(Json& json, const LumoMCPServerConfig& config) {
    json = Json{{"id", config.id},
                {"name", config.name},
                {"command", config.command},
                {"arguments", config.arguments},
                {"environmentKeys", config.environmentKeys},
                {"isEnabled", config.isEnabled},
                {"discoveredTools", config.discoveredTools},
                {"lastStatus", config.lastStatus}};
    // Without a test date the key is left out rather than written as null.
    if (config.lastTestedAt) json["lastTestedAt"] = dateText(*config.lastTestedAt);
}

void from_json(const Json& json, LumoMCPServerConfig& config) {
    LumoMCPServerConfig decoded;
    // The id goes through the UUID reader, not the plain string reader used for the other texts.
    decoded.id = requiredUUID(json, "id");
    decoded.name = required<std::string>(json, "name");
    decoded.command = required<std::string>(json, "command");
    decoded.arguments = required<std::vector<std::string>>(json, "arguments");
    decoded.environmentKeys = required<std::vector<std::string>>(json, "environmentKeys");
    decoded.isEnabled = required<bool>(json, "isEnabled");
    decoded.discoveredTools = required<std::vector<LumoMCPToolInfo>>(json, "discoveredTools");
    decoded.lastStatus = required<std::string>(json, "lastStatus");
    // The one field read as optional, because the encoder omits it for a server without a test
    // date.
    decoded.lastTestedAt = vexa_json::optional<vexa_json::SysSeconds>(json, "lastTestedAt");
    config = std::move(decoded);
}
