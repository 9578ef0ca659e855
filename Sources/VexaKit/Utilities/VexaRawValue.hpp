// Enumerations with text raw values: one table per enum gives both directions and the strict
// JSON coding (an unknown text fails the record). Declare next to the enum:
//   template <> struct VexaRawValueTable<LumoProviderKind> {
//       static constexpr std::array<std::pair<LumoProviderKind, std::string_view>, 5>
//       entries{{...}};
//   };
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"

template <class E>
struct VexaRawValueTable;

template <class E>
concept VexaRawValueEnum = requires {
    VexaRawValueTable<E>::entries;
};

template <VexaRawValueEnum E>
constexpr std::string_view toRaw(E value) {
    for (const auto& [candidate, raw] : VexaRawValueTable<E>::entries) {
        if (candidate == value) return raw;
    }
    return {};
}

template <VexaRawValueEnum E>
constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& [candidate, text] : VexaRawValueTable<E>::entries) {
        if (text == raw) return candidate;
    }
    return std::nullopt;
}

// All cases in declaration order.
template <VexaRawValueEnum E>
constexpr auto allCases() {
    std::array<E, VexaRawValueTable<E>::entries.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = VexaRawValueTable<E>::entries[i].first;
    return cases;
}

template <VexaRawValueEnum E>
void to_json(Json& json, E value) {
    json = std::string(toRaw(value));
}

template <VexaRawValueEnum E>
void from_json(const Json& json, E& value) {
    if (!json.is_string()) throw VexaDecodingError("Expected an enumeration text");
    const auto parsed = fromRaw<E>(json.get_ref<const std::string&>());
    if (!parsed)
        throw VexaDecodingError("Unknown enumeration text '" + json.get<std::string>() + "'");
    value = *parsed;
}
