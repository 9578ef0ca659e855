// The five model back ends the system talks to, with their labels, built-in endpoints, keychain
// accounts and the clean-up of a typed endpoint. Settings, conversations, arena comparisons and
// model descriptions store a kind; the inference engine switches on it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class LumoProviderKind { ollama, mlxServer, lmStudio, openAICompatible, trelvinCredits };

template <>
struct VexaRawValueTable<LumoProviderKind> {
    static constexpr std::array<std::pair<LumoProviderKind, std::string_view>, 5> entries{{
        {LumoProviderKind::ollama, "ollama"},
        {LumoProviderKind::mlxServer, "mlxServer"},
        {LumoProviderKind::lmStudio, "lmStudio"},
        {LumoProviderKind::openAICompatible, "openAICompatible"},
        {LumoProviderKind::trelvinCredits, "trelvinCredits"},
    }};
};

// Fixed English labels in every interface language.
std::string_view displayName(LumoProviderKind kind);
std::string_view shortName(LumoProviderKind kind);
// The name of a system symbol image; the design layer maps it to an icon.
std::string_view symbolName(LumoProviderKind kind);

// True for the runtimes on this machine (Ollama, MLX server, LM Studio).
bool isLocal(LumoProviderKind kind);
bool requiresAPIKey(LumoProviderKind kind);

// The built-in endpoint. For trelvinCredits it is the cloud gateway address as resolved at this
// call (environment and user defaults are read anew) followed by "/v1/ai".
std::string defaultEndpoint(LumoProviderKind kind);

// "provider.apikey." + raw value: the keychain account of the provider's API key.
std::string keychainAccount(LumoProviderKind kind);

// The usable endpoint made from a typed text: blanks and every "/" trimmed at both ends, the
// default when nothing is left, older cloud-gateway forms migrated for trelvinCredits.
std::string normalizedEndpoint(LumoProviderKind kind, std::string_view typed);

// Rewrites older forms of the cloud gateway endpoint (the bare gateway address, the address +
// "/v1", a full "/chat/completions" or "/models" address) to the gateway address + "/v1/ai";
// any other server's address comes back trimmed and without such a suffix, its case kept.
std::string migrateLegacyTrelvinEndpoint(std::string_view typed);
