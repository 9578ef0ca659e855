/*
 * Builds the loopback address and the sample chat request that the gateway screen offers for
 * copying, both from the port passed in.
 */
#include "LumoGatewayRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace lumo_gateway {

std::string baseURL(std::uint16_t port) { return fmt::format("http://127.0.0.1:{}/v1", port); }

std::string curlSnippet(std::uint16_t port, std::string_view model) {
    // The replace handler substitutes invalid UTF-8 in the model name, where the default one would
    // throw.
    const std::string body =
        R"({"model":)" + Json(std::string(model)).dump(-1, ' ', false, Json::error_handler_t::replace) +
        R"(,"messages":[{"role":"user","content":"Hello from Trelvin Suite!"}]})";
    std::string quoted;
    for (const char c : body) {
        if (c == '\'') {
            // Closes the quoted string, adds an escaped apostrophe and reopens it: it's becomes
            // it'\''s.
            quoted += R"('\'')";
        } else {
            quoted += c;
        }
    }
    return fmt::format("curl -s http://127.0.0.1:{}/v1/chat/completions \\\n"
                       "  -H \"Content-Type: application/json\" \\\n"
                       "  -d '{}'",
                       port, quoted);
}

}  // namespace lumo_gateway
