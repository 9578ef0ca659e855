#include "VexaKit/Cloud/VexaAIClient.hpp"

#include <optional>
#include <string>

#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::size_t kMessageCharacterLimit = 300;
constexpr std::string_view kAppBudgetCode = "app_budget_exceeded";

std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

VexaAIClientError VexaAIClient::parseHTTPError(int statusCode, std::string_view data) {
    const std::string bodyText =
        vexaIsValidUTF8(data) ? std::string(vexa_unicode::trimmed(data)) : std::string();

    Json root = Json::parse(data, nullptr, false);
    if (!root.is_object()) root = Json();
    const Json* errorObject = nullptr;
    if (root.is_object()) {
        const auto found = root.find("error");
        if (found != root.end() && found->is_object()) errorObject = &*found;
    }
    const Json noObject;
    const Json& nested = errorObject ? *errorObject : noObject;

    std::optional<std::string> code = stringMember(root, "error");
    if (!code) code = stringMember(nested, "code");
    if (!code) code = stringMember(nested, "type");
    if (!code) code = stringMember(root, "code");
    std::optional<std::string> message = stringMember(root, "message");
    if (!message) message = stringMember(nested, "message");
    std::optional<std::string> app = stringMember(root, "app");
    if (!app) app = stringMember(nested, "app");

    if (statusCode == 402) {
        const bool budget =
            (code && vexa_unicode::lowercased(*code) == kAppBudgetCode) ||
            vexa_unicode::lowercased(bodyText).find(kAppBudgetCode) != std::string::npos;
        if (budget) return VexaAIClientError::appBudgetExceeded(app, message);
        return VexaAIClientError::insufficientCredits(message);
    }

    std::string_view chosen;
    if (message && !message->empty()) {
        chosen = *message;
    } else if (code && !code->empty()) {
        chosen = *code;
    } else {
        chosen = bodyText;
    }
    return VexaAIClientError::httpError(
        statusCode, std::string(vexa_unicode::graphemePrefix(chosen, kMessageCharacterLimit)));
}
