/*
 * Converts one gateway log entry to a JSON object and back. All eight members are written and all
 * are required when reading, so an entry has no optional parts.
 */
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"

#include <utility>

#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

using vexa_json::required;

void to_json(Json& json, const LumoGatewayRequestLog& log) {
    json = Json{{"id", log.id},
                {"timestamp", lumo_record_coding::dateText(log.timestamp)},
                {"method", log.method},
                {"path", log.path},
                {"model", log.model},
                {"statusCode", log.statusCode},
                {"latencyMs", log.latencyMs},
                {"usedRAG", log.usedRAG}};
}

void from_json(const Json& json, LumoGatewayRequestLog& log) {
    // Decoded aside, so a missing or mistyped member that throws leaves the caller's entry
    // untouched.
    LumoGatewayRequestLog decoded;
    decoded.id = lumo_record_coding::requiredUUID(json, "id");
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.method = required<std::string>(json, "method");
    decoded.path = required<std::string>(json, "path");
    decoded.model = required<std::string>(json, "model");
    // Status is read as a whole number, while latency below is a double and keeps fractions of a
    // millisecond.
    decoded.statusCode = required<std::int64_t>(json, "statusCode");
    decoded.latencyMs = required<double>(json, "latencyMs");
    decoded.usedRAG = required<bool>(json, "usedRAG");
    log = std::move(decoded);
}
