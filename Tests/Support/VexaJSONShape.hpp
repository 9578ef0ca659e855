// A JSON value written out with the kind of every number (signed, unsigned or double), so two
// values compare equal only when a reader made them alike in every way nlohmann can tell.
#pragma once

#include <string>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_test {

inline std::string typedShape(const Json& value) {
    switch (value.type()) {
        case Json::value_t::array: {
            std::string out = "[";
            for (const Json& item : value) out += typedShape(item) + ",";
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            for (const auto& [key, item] : value.items())
                out += Json(key).dump() + ":" + typedShape(item) + ",";
            return out + "}";
        }
        case Json::value_t::number_unsigned:
            return "u" + value.dump();
        case Json::value_t::number_integer:
            return "i" + value.dump();
        case Json::value_t::number_float:
            return "d" + value.dump();
        default:
            return value.dump();
    }
}

}  // namespace vexa_test
