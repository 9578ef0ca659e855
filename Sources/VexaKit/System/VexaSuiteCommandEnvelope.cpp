/*
 * Converts a command envelope to the JSON object kept in a slot file and back, insisting on the
 * required fields when reading.
 */
#include "VexaKit/System/VexaSuiteCommandEnvelope.hpp"

using vexa_json::optional;
using vexa_json::required;

void to_json(Json& json, const VexaSuiteCommandEnvelope& envelope) {
    Json encoded{{"id", envelope.id},
                 {"timestamp", vexa_json::formatISO8601(envelope.timestamp)},
                 {"sourceApp", envelope.sourceApp},
                 {"targetApp", envelope.targetApp},
                 {"kind", envelope.kind}};
    // An absent optional writes no key, which from_json reads back as absent.
    if (envelope.targetPID) encoded["targetPID"] = *envelope.targetPID;
    if (envelope.targetName) encoded["targetName"] = *envelope.targetName;
    if (envelope.payload) encoded["payload"] = *envelope.payload;
    json = std::move(encoded);
}

void from_json(const Json& json, VexaSuiteCommandEnvelope& envelope) {
    vexa_json::requireObject(json, "command");
    // Filled aside and moved out last, so a failure at a later key leaves the caller's envelope
    // unchanged.
    VexaSuiteCommandEnvelope decoded;
    // Normalised, so an id sent in lower case compares equal to its upper-case form.
    const auto id = vexa_json::canonicalUUID(required<std::string>(json, "id"));
    if (!id) vexa_json::failDecoding("id", "is not a UUID");
    decoded.id = *id;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.sourceApp = required<VexaSuiteApp>(json, "sourceApp");
    decoded.targetApp = required<VexaSuiteApp>(json, "targetApp");
    decoded.kind = required<VexaSuiteCommandKind>(json, "kind");
    decoded.targetPID = optional<std::int32_t>(json, "targetPID");
    decoded.targetName = optional<std::string>(json, "targetName");
    decoded.payload = optional<std::string>(json, "payload");
    envelope = std::move(decoded);
}
