// One model a runtime offers right now: name, provider and the size, format and state details
// the runtime reports. Built by the inference engine from model lists, held by the view model,
// assessed by the memory-fit engine; never written to the data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

struct LumoModelInfo {
    static constexpr int minimumContextLength = 1024;

    // Provider raw value + "::" + name, unless the builder gave another id.
    std::string id;
    std::string name;
    LumoProviderKind provider = LumoProviderKind::ollama;
    std::int64_t sizeBytes = 0;
    std::string quantization;
    std::string parameterSize;
    std::string family;
    int contextLength = minimumContextLength;
    bool isLoaded = false;
    std::optional<vexa_json::SysSeconds> modifiedAt;

    // For decoding, which keeps every stored value.
    LumoModelInfo() = default;

    // Builds the id when none is passed; a negative size becomes 0 and a context length below
    // 1024 becomes 1024.
    LumoModelInfo(std::optional<std::string> id, std::string name, LumoProviderKind provider,
                  std::int64_t sizeBytes, std::string quantization, std::string parameterSize,
                  std::string family, int contextLength, bool isLoaded,
                  std::optional<vexa_json::SysSeconds> modifiedAt = std::nullopt);

    static std::string defaultID(LumoProviderKind provider, std::string_view name);

    bool operator==(const LumoModelInfo&) const = default;
};

// Keys are the field names; all required but modifiedAt, which is left out when absent.
void to_json(Json& json, const LumoModelInfo& info);
void from_json(const Json& json, LumoModelInfo& info);

// Covers all ten fields, like equality.
template <>
struct std::hash<LumoModelInfo> {
    std::size_t operator()(const LumoModelInfo& info) const noexcept;
};
