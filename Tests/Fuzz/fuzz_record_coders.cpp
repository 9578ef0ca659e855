// JSON text through the coders of the stored and wire records: the first byte picks the record
// (or a list of it, as the data files hold them), the rest is the document. Decoding must never
// crash and fails only with the decoding error; a record it gives is written out as the data
// files are (pretty, sorted keys) and must read back equal: decode(encode(decode(x))) ==
// decode(x). A record that decodes but cannot be written would make its file unsavable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Models/LumoPromptTemplate.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace {

template <class Record>
void roundTrip(const Json& document, std::size_t size) {
    Record decoded;
    try {
        decoded = vexa_json::decodeValue<Record>(document, "record");
    } catch (const VexaDecodingError&) {
        return;
    }
    std::string written;
    try {
        written = vexa_json::dumpPretty(Json(decoded));
    } catch (const VexaEncodingError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        vexa_fuzz::require(false, "a decoded record cannot be written", size);
    }
    Record again;
    try {
        again = vexa_json::decodeValue<Record>(vexa_json::parse(written), "record");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\nwritten: %s\n", error.what(), written.c_str());
        vexa_fuzz::require(false, "a written record does not decode", size);
    }
    if (!(again == decoded)) std::fprintf(stderr, "written: %s\n", written.c_str());
    vexa_fuzz::require(again == decoded, "a written record decodes to another", size);
}

template <class Record>
void roundTripRecordAndList(const Json& document, std::size_t size) {
    roundTrip<Record>(document, size);
    roundTrip<std::vector<Record>>(document, size);
}

using Check = void (*)(const Json&, std::size_t);

constexpr auto kChecks = std::to_array<Check>({
    roundTripRecordAndList<LumoSettings>,
    roundTripRecordAndList<LumoConversation>,
    roundTripRecordAndList<LumoMessage>,
    roundTripRecordAndList<LumoCitation>,
    roundTripRecordAndList<LumoInferenceMetrics>,
    roundTripRecordAndList<LumoRAGCollection>,
    roundTripRecordAndList<LumoRAGDocument>,
    roundTripRecordAndList<LumoRAGChunk>,
    roundTripRecordAndList<LumoMCPServerConfig>,
    roundTripRecordAndList<LumoMCPToolInfo>,
    roundTripRecordAndList<LumoArenaComparison>,
    roundTripRecordAndList<LumoModelInfo>,
    roundTripRecordAndList<LumoCatalogEntry>,
    roundTripRecordAndList<LumoPromptTemplate>,
    roundTripRecordAndList<LumoGatewayRequestLog>,
    roundTripRecordAndList<LumoChatTurn>,
});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Json document = vexa_json::parseOrDiscarded(vexa_fuzz::asText(data + 1, size - 1));
    if (document.is_discarded()) return 0;
    kChecks[data[0] % kChecks.size()](document, size);
    return 0;
}
