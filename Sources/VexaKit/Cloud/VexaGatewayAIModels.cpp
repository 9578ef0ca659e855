/*
 * Converts the gateway's AI models answer and its providers between JSON and plain records. The
 * JSON library finds these overloads by argument-dependent lookup, so reading or writing the
 * answer runs the provider pair for each element of the list. Writer and reader must use the same
 * snake_case keys, or a written record no longer reads back.
 */
#include "VexaKit/Cloud/VexaGatewayAIModels.hpp"

using vexa_json::required;

void to_json(Json& json, const VexaGatewayAIProvider& provider) {
    json = Json{{"id", provider.id},
                {"name", provider.name},
                {"description", provider.description},
                {"status", provider.status},
                {"price_multiplier", provider.priceMultiplier},
                {"hold_usd", provider.holdUSD},
                {"models", provider.models}};
}

void from_json(const Json& json, VexaGatewayAIProvider& provider) {
    vexa_json::requireObject(json, "provider");
    // Assigned in place one by one: a failure at a later key leaves the earlier fields already
    // overwritten.
    provider.id = required<std::string>(json, "id");
    provider.name = required<std::string>(json, "name");
    provider.description = required<std::string>(json, "description");
    provider.status = required<std::string>(json, "status");
    provider.priceMultiplier = required<double>(json, "price_multiplier");
    provider.holdUSD = required<double>(json, "hold_usd");
    provider.models = required<std::vector<std::string>>(json, "models");
}

void to_json(Json& json, const VexaGatewayAIModelsResponse& response) {
    json = Json{{"credit_unit_micros", response.creditUnitMicros},
                {"providers", response.providers},
                {"aliases", response.aliases}};
}

void from_json(const Json& json, VexaGatewayAIModelsResponse& response) {
    vexa_json::requireObject(json, "AI models answer");
    response.creditUnitMicros = required<std::int64_t>(json, "credit_unit_micros");
    response.providers = required<std::vector<VexaGatewayAIProvider>>(json, "providers");
    response.aliases = required<std::vector<std::string>>(json, "aliases");
}
