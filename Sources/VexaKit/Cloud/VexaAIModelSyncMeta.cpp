/*
 * Turns the sync record into JSON and back; absent optional fields are omitted on writing and read
 * as absent again.
 */
#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"

using vexa_json::putOptional;

void to_json(Json& json, const VexaAIModelSyncMeta& meta) {
    json = Json{{"sourceUrl", meta.sourceUrl}, {"origin", meta.origin}};
    putOptional(json, "etag", meta.etag);
    putOptional(json, "lastSyncedAt", meta.lastSyncedAt);
    putOptional(json, "lastCheckedAt", meta.lastCheckedAt);
    putOptional(json, "catalogVersion", meta.catalogVersion);
}

// The fields are filled one at a time, so a failure at sourceUrl or origin leaves the record
// partly overwritten; decode into a fresh value, not into one still in use.
void from_json(const Json& json, VexaAIModelSyncMeta& meta) {
    vexa_json::requireObject(json, "sync meta");
    meta.etag = vexa_json::optional<std::string>(json, "etag");
    meta.lastSyncedAt = vexa_json::optional<std::string>(json, "lastSyncedAt");
    meta.lastCheckedAt = vexa_json::optional<std::string>(json, "lastCheckedAt");
    meta.sourceUrl = vexa_json::required<std::string>(json, "sourceUrl");
    meta.catalogVersion = vexa_json::optional<std::string>(json, "catalogVersion");
    meta.origin = vexa_json::required<VexaAICatalogOrigin>(json, "origin");
}
