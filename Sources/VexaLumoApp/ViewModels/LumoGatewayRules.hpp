// Texts the gateway screen offers for copying: the base address and a ready command-line
// request. Plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo_gateway {

// "http://127.0.0.1:" + port + "/v1".
std::string baseURL(std::uint16_t port);

// Three lines: the curl call, its JSON header, and the body. The model is JSON-encoded and the
// body's apostrophes escaped for the shell, so any model name stays inside its quotes.
std::string curlSnippet(std::uint16_t port, std::string_view model);

}  // namespace lumo_gateway
