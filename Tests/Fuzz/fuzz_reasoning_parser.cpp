// Streamed answer text through the think-tag splitter: it must never crash, release no more than
// it was given, and split the same text into the same content and reasoning however the stream
// cut it into pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaLumoCore/Engine/Inference/ReasoningStreamParser.hpp"

namespace {

struct Outcome {
    ReasoningStreamDelta released;
    bool insideThinkBlock = false;

    bool operator==(const Outcome&) const = default;
};

Outcome split(const std::vector<std::string_view>& pieces) {
    ReasoningStreamParser parser;
    Outcome outcome;
    const auto gather = [&](const ReasoningStreamDelta& delta) {
        outcome.released.contentDelta += delta.contentDelta;
        outcome.released.reasoningDelta += delta.reasoningDelta;
    };
    for (const auto piece : pieces) gather(parser.consume(piece));
    gather(parser.flush());
    outcome.insideThinkBlock = parser.isInsideThinkBlock();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    const Outcome whole = split({input});
    vexa_fuzz::require(
        whole.released.contentDelta.size() + whole.released.reasoningDelta.size() <= size,
        "released more than it was given", size);
    for (const auto& cuts : vexa_fuzz::cutSets(input)) {
        vexa_fuzz::require(split(vexa_fuzz::piecesAt(input, cuts)) == whole,
                           "split text parsed differently from the whole", size);
    }
    return 0;
}
