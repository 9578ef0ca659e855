// Tool-server output through the framing reader: it must never crash, and however the same bytes
// are split across reads it must take out the same messages, fail at the same point when it
// fails, and leave the same undecided rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPError.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPSession.hpp"

namespace {

using lumo_mcp_session::LumoMCPReadBuffer;

struct Outcome {
    std::vector<std::string> messages;
    bool failed = false;
    std::string rest;

    bool operator==(const Outcome&) const = default;
};

Outcome read(const std::vector<std::string_view>& pieces) {
    Outcome outcome;
    LumoMCPReadBuffer buffer;
    try {
        for (const auto piece : pieces) {
            buffer.append(piece);
            while (auto message = lumo_mcp_session::extractNextJSONMessage(buffer)) {
                outcome.messages.push_back(lumo_mcp_session::encodeCompact(*message));
            }
        }
        outcome.rest = std::string(buffer.unread());
    } catch (const LumoMCPError&) {
        // Where the rest begins depends on how much had arrived; the messages before do not.
        outcome.failed = true;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    const Outcome whole = read({input});
    for (const auto& cuts : vexa_fuzz::cutSets(input)) {
        vexa_fuzz::require(read(vexa_fuzz::piecesAt(input, cuts)) == whole,
                           "split output framed differently from the whole", size);
    }
    return 0;
}
