/*
 * Builds, encodes, decodes and hashes the description of one model. Values passed to the full
 * constructor are brought into range and get an id if they have none, while decoded values are
 * taken as stored. The hash runs over the same fields as the defaulted equality, so equal models
 * hash alike; a new field should join the converters and the hash too.
 */
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

#include <algorithm>

#include "VexaKit/Utilities/VexaRawValue.hpp"

// Members are initialized in the order the class declares them, so the id is built from the `name`
// parameter before the next line moves it away. Declaring `name` ahead of `id` would hand a
// moved-from string to `defaultID`. Only an absent id is built; an empty string that was passed is
// kept.
LumoModelInfo::LumoModelInfo(std::optional<std::string> id, std::string name,
                             LumoProviderKind provider, std::int64_t sizeBytes,
                             std::string quantization, std::string parameterSize,
                             std::string family, int contextLength, bool isLoaded,
                             std::optional<vexa_json::SysSeconds> modifiedAt)
    : id(id ? std::move(*id) : defaultID(provider, name)),
      name(std::move(name)),
      provider(provider),
      sizeBytes(std::max<std::int64_t>(sizeBytes, 0)),
      quantization(std::move(quantization)),
      parameterSize(std::move(parameterSize)),
      family(std::move(family)),
      contextLength(std::max(contextLength, minimumContextLength)),
      isLoaded(isLoaded),
      modifiedAt(modifiedAt) {}

// For ollama and "llama3" this gives "ollama::llama3". The provider part keeps models of the same
// name apart when two runtimes offer them.
std::string LumoModelInfo::defaultID(LumoProviderKind provider, std::string_view name) {
    std::string id(toRaw(provider));
    id += "::";
    id += name;
    return id;
}

void to_json(Json& json, const LumoModelInfo& info) {
    json = Json{
        {"id", info.id},
        {"name", info.name},
        {"provider", info.provider},
        {"sizeBytes", info.sizeBytes},
        {"quantization", info.quantization},
        {"parameterSize", info.parameterSize},
        {"family", info.family},
        {"contextLength", info.contextLength},
        {"isLoaded", info.isLoaded},
    };
    if (info.modifiedAt) json["modifiedAt"] = vexa_json::formatISO8601(*info.modifiedAt);
}

void from_json(const Json& json, LumoModelInfo& info) {
    using vexa_json::required;
    vexa_json::requireObject(json, "model info");
    // Starts from a default-built record, not the full constructor, so the lower limits don't
    // apply: a stored context length of 512 stays 512.
    LumoModelInfo decoded;
    decoded.id = required<std::string>(json, "id");
    decoded.name = required<std::string>(json, "name");
    decoded.provider = required<LumoProviderKind>(json, "provider");
    decoded.sizeBytes = required<std::int64_t>(json, "sizeBytes");
    decoded.quantization = required<std::string>(json, "quantization");
    decoded.parameterSize = required<std::string>(json, "parameterSize");
    decoded.family = required<std::string>(json, "family");
    decoded.contextLength = required<int>(json, "contextLength");
    decoded.isLoaded = required<bool>(json, "isLoaded");
    decoded.modifiedAt = vexa_json::optional<vexa_json::SysSeconds>(json, "modifiedAt");
    // Assigned only after every read has succeeded, so a throw leaves `info` unchanged.
    info = std::move(decoded);
}

std::size_t std::hash<LumoModelInfo>::operator()(const LumoModelInfo& info) const noexcept {
    std::size_t seed = 0;
    // Each step mixes in the seed so far, so the order of the fields counts and equal texts in two
    // fields don't cancel out, as they would with a plain XOR.
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    const std::hash<std::string> text;
    combine(text(info.id));
    combine(text(info.name));
    combine(std::hash<LumoProviderKind>{}(info.provider));
    combine(std::hash<std::int64_t>{}(info.sizeBytes));
    combine(text(info.quantization));
    combine(text(info.parameterSize));
    combine(text(info.family));
    combine(std::hash<int>{}(info.contextLength));
    combine(std::hash<bool>{}(info.isLoaded));
    // A missing date mixes in a fixed value instead. A date that happens to hash to the same
    // number merely collides, and equality still tells the two apart.
    combine(info.modifiedAt ? std::hash<std::int64_t>{}(info.modifiedAt->time_since_epoch().count())
                            : 0x5bd1e995U);
    return seed;
}
