/*
 * Number readers for the live records' from_json functions: each decodes a value as a double and
 * refuses a non-finite one before the caller can store it; on the write side, one check covers a
 * whole finished record.
 */
#include "VexaKit/System/VexaSuiteLiveCoding.hpp"

#include <cmath>
#include <limits>

namespace vexa_suite_live {

namespace {
double finiteNumber(const Json& value, std::string_view key) {
    const double number = vexa_json::decodeValue<double>(value, key);
    if (!std::isfinite(number)) vexa_json::failDecoding(key, "is not a finite number");
    return number;
}
}  // namespace

double requiredDouble(const Json& object, std::string_view key) {
    return finiteNumber(vexa_json::requireMember(object, key), key);
}

std::optional<double> optionalDouble(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return finiteNumber(*found, key);
}

float requiredFloat(const Json& object, std::string_view key) {
    const double number = requiredDouble(object, key);
    // Checked before the cast, because converting a double beyond the float range is undefined:
    // 1e39 fails here, 0.1 passes and is rounded.
    if (std::fabs(number) > std::numeric_limits<float>::max())
        vexa_json::failDecoding(key, "does not fit a 32-bit float");
    return static_cast<float>(number);
}

void requireEncodable(const Json& encoded) { vexa_json::requireFinite(encoded); }

}  // namespace vexa_suite_live
