// JSON reading and writing shared by the suite's live records: the numbers these files carry must
// be finite (a 32-bit float must also fit its width), and a record holding a NaN or an infinity
// does not encode, so the telemetry bus writes nothing rather than a null.
#pragma once

#include <optional>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_suite_live {

double requiredDouble(const Json& object, std::string_view key);
// Missing or null reads as absent; any other non-number fails.
std::optional<double> optionalDouble(const Json& object, std::string_view key);
// A finite number within the range of a 32-bit float, rounded to it.
float requiredFloat(const Json& object, std::string_view key);

// Throws VexaEncodingError when the encoded record holds a non-finite number anywhere.
void requireEncodable(const Json& encoded);

}  // namespace vexa_suite_live
