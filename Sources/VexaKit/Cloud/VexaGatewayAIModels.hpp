// The cloud gateway's AI models answer: the providers it offers with their models, and the
// further model names (aliases) it accepts. The inference engine builds the cloud model list
// from it; the account side reads the same record for its provider list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

struct VexaGatewayAIProvider {
    std::string id;
    std::string name;
    std::string description;
    // Passed on uninterpreted, like the two numbers.
    std::string status;
    double priceMultiplier = 0;
    // US dollars reserved per request.
    double holdUSD = 0;
    std::vector<std::string> models;

    bool operator==(const VexaGatewayAIProvider&) const = default;
};

struct VexaGatewayAIModelsResponse {
    // Taken exactly as sent.
    std::int64_t creditUnitMicros = 0;
    std::vector<VexaGatewayAIProvider> providers;
    std::vector<std::string> aliases;

    bool operator==(const VexaGatewayAIModelsResponse&) const = default;
};

// snake_case keys, all required; a bad provider fails the whole answer.
void to_json(Json& json, const VexaGatewayAIProvider& provider);
void from_json(const Json& json, VexaGatewayAIProvider& provider);
void to_json(Json& json, const VexaGatewayAIModelsResponse& response);
void from_json(const Json& json, VexaGatewayAIModelsResponse& response);
