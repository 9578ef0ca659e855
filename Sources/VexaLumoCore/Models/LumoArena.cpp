/*
 * Turns an Arena comparison into a JSON object and back. Absent metrics and an absent vote are
 * left out of the object, and reading takes those three keys as optional and the others as
 * required. The two functions must keep the same key names, or a stored comparison no longer reads
 * back.
 */
#include "VexaLumoCore/Models/LumoArena.hpp"

#include <utility>

#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

using vexa_json::required;

void to_json(Json& json, const LumoArenaComparison& comparison) {
    json = Json{{"id", comparison.id},
                {"prompt", comparison.prompt},
                {"modelA", comparison.modelA},
                {"providerA", comparison.providerA},
                {"modelB", comparison.modelB},
                {"providerB", comparison.providerB},
                {"responseA", comparison.responseA},
                {"reasoningA", comparison.reasoningA},
                {"responseB", comparison.responseB},
                {"reasoningB", comparison.reasoningB},
                {"createdAt", lumo_record_coding::dateText(comparison.createdAt)}};
    // An unset optional gets no key at all, so an unvoted race has no "winner" in its object.
    if (comparison.metricsA) json["metricsA"] = *comparison.metricsA;
    if (comparison.metricsB) json["metricsB"] = *comparison.metricsB;
    if (comparison.winner) json["winner"] = *comparison.winner;
}

void from_json(const Json& json, LumoArenaComparison& comparison) {
    // Filled aside and moved over at the end: if a read throws halfway, the caller's comparison
    // keeps its old value.
    LumoArenaComparison decoded;
    decoded.id = lumo_record_coding::requiredUUID(json, "id");
    decoded.prompt = required<std::string>(json, "prompt");
    decoded.modelA = required<std::string>(json, "modelA");
    decoded.providerA = required<LumoProviderKind>(json, "providerA");
    decoded.modelB = required<std::string>(json, "modelB");
    decoded.providerB = required<LumoProviderKind>(json, "providerB");
    decoded.responseA = required<std::string>(json, "responseA");
    decoded.reasoningA = required<std::string>(json, "reasoningA");
    decoded.responseB = required<std::string>(json, "responseB");
    decoded.reasoningB = required<std::string>(json, "reasoningB");
    decoded.metricsA = vexa_json::optional<LumoInferenceMetrics>(json, "metricsA");
    decoded.metricsB = vexa_json::optional<LumoInferenceMetrics>(json, "metricsB");
    decoded.winner = vexa_json::optional<LumoArenaWinner>(json, "winner");
    // Written as text by dateText but read through the conversion of SysSeconds, so the two must
    // agree on the date format.
    decoded.createdAt = required<vexa_json::SysSeconds>(json, "createdAt");
    comparison = std::move(decoded);
}
