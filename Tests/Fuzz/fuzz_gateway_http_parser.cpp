// Bytes of a gateway connection through the HTTP request reader: it must never crash, and
// however the same bytes are split across reads it must reach the verdict the whole gives. A
// refusal after some of the pieces must be the final verdict too, so a client is never refused
// for a request that would have been accepted whole.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"

namespace {

using Kind = GatewayHTTPParseOutcome::Kind;

// Small enough that inputs reach the body limit too.
constexpr std::size_t kBodyLimit = 64;

bool isRefusal(const GatewayHTTPParseOutcome& outcome) {
    return outcome.kind() == Kind::malformed || outcome.kind() == Kind::payloadTooLarge;
}

void check(const std::vector<std::string_view>& pieces, const GatewayHTTPParseOutcome& whole,
           std::size_t size) {
    GatewayHTTPRequestReader reader(kBodyLimit);
    std::vector<GatewayHTTPParseOutcome> along;
    for (const auto piece : pieces) along.push_back(reader.append(piece));
    vexa_fuzz::require(reader.outcome() == whole, "split verdict differs from the whole", size);
    for (const auto& outcome : along) {
        if (isRefusal(outcome)) {
            vexa_fuzz::require(outcome == whole, "refused early for a different reason", size);
        } else if (outcome.kind() == Kind::parsed) {
            // Only bytes beyond the limit after the body may still turn it down.
            vexa_fuzz::require(outcome == whole || whole.kind() == Kind::payloadTooLarge,
                               "a parsed request changed", size);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    const GatewayHTTPParseOutcome whole = GatewayHTTPParser::parse(input, kBodyLimit);
    for (const auto& cuts : vexa_fuzz::cutSets(input)) {
        check(vexa_fuzz::piecesAt(input, cuts), whole, size);
    }
    return 0;
}
