// One Arena race: a prompt sent to two models side by side, both answers with their reasoning
// and metrics, and the user's vote. The view model keeps the history, newest first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

enum class LumoArenaWinner { modelA, modelB, tie };

template <>
struct VexaRawValueTable<LumoArenaWinner> {
    static constexpr std::array<std::pair<LumoArenaWinner, std::string_view>, 3> entries{{
        {LumoArenaWinner::modelA, "modelA"},
        {LumoArenaWinner::modelB, "modelB"},
        {LumoArenaWinner::tie, "tie"},
    }};
};

// A comparison without `winner` is unvoted; a side's metrics are absent until it has finished.
struct LumoArenaComparison {
    std::string id;
    std::string prompt;
    std::string modelA;
    LumoProviderKind providerA = LumoProviderKind::ollama;
    std::string modelB;
    LumoProviderKind providerB = LumoProviderKind::ollama;
    std::string responseA;
    std::string reasoningA;
    std::string responseB;
    std::string reasoningB;
    std::optional<LumoInferenceMetrics> metricsA;
    std::optional<LumoInferenceMetrics> metricsB;
    std::optional<LumoArenaWinner> winner;
    vexa_json::SysSeconds createdAt{};

    bool operator==(const LumoArenaComparison&) const = default;
};

void to_json(Json& json, const LumoArenaComparison& comparison);
void from_json(const Json& json, LumoArenaComparison& comparison);
