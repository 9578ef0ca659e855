// One request the loopback gateway answered: method, path, model, status, latency and whether
// retrieval grounded it. Kept in memory by the gateway and the view model; never stored.
#pragma once

#include <cstdint>
#include <string>

#include "VexaKit/Utilities/VexaJSON.hpp"

struct LumoGatewayRequestLog {
    std::string id;
    vexa_json::SysSeconds timestamp{};
    std::string method;
    std::string path;
    std::string model;
    std::int64_t statusCode = 0;
    double latencyMs = 0;
    bool usedRAG = false;

    bool operator==(const LumoGatewayRequestLog&) const = default;
};

void to_json(Json& json, const LumoGatewayRequestLog& log);
void from_json(const Json& json, LumoGatewayRequestLog& log);
