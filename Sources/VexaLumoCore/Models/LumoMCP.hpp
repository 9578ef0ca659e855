// Records of the local MCP tool servers the user has added and the tools they offer. The view
// model keeps the configurations, the tool-server bridge fills in the discovered tools and the
// outcome of each test, and the persistence store saves them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

// One tool a server offers; its name is its identity.
struct LumoMCPToolInfo {
    std::string name;
    std::string description;
    std::string inputSchemaJSON;

    const std::string& id() const { return name; }

    bool operator==(const LumoMCPToolInfo&) const = default;
};

// One configured tool server. Environment values live in the keychain, never here.
struct LumoMCPServerConfig {
    std::string id;
    std::string name;
    std::string command;
    std::vector<std::string> arguments;
    std::vector<std::string> environmentKeys;
    bool isEnabled = false;
    std::vector<LumoMCPToolInfo> discoveredTools;
    std::string lastStatus;
    std::optional<vexa_json::SysSeconds> lastTestedAt;

    bool operator==(const LumoMCPServerConfig&) const = default;
};

// The stored forms of `lastStatus`. They are data, not interface texts: the tool-server screen
// tells success from failure by their English prefixes "OK" and "Error".
std::string lumoMCPStatusNotTested();
std::string lumoMCPStatusOK(std::size_t toolCount);
std::string lumoMCPStatusError(std::string_view errorDescription);

void to_json(Json& json, const LumoMCPToolInfo& tool);
void from_json(const Json& json, LumoMCPToolInfo& tool);
void to_json(Json& json, const LumoMCPServerConfig& config);
void from_json(const Json& json, LumoMCPServerConfig& config);
