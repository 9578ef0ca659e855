// Any bytes through the fast document reader and through nlohmann's: both give the same value,
// numbers of the same kind, or both refuse the text. A list handed element by element gives the
// elements of the whole value, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../Support/VexaJSONShape.hpp"
#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaJSONDocument.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    const auto shapeRead = [&](Json (*read)(std::string_view)) -> std::string {
        try {
            return vexa_test::typedShape(read(input));
        } catch (const Json::exception& error) {
            return "error " + std::to_string(error.id);
        }
    };
    const std::string expected = shapeRead(vexa_json::parse);
    const std::string fast = shapeRead(vexa_json::parseDocument);
    vexa_fuzz::require(fast == expected, "the fast reader parts from nlohmann's", size);

    std::vector<std::string> handed;
    std::size_t announced = 0;
    if (vexa_json::forEachListElement(
            input, [&](std::size_t count) { announced = count; },
            [&](Json element) { handed.push_back(vexa_test::typedShape(element)); })) {
        const Json whole = vexa_json::parse(input);
        vexa_fuzz::require(
            whole.is_array() && whole.size() == announced && whole.size() == handed.size(),
            "a handed list is not the whole value's list", size);
        for (std::size_t index = 0; index < handed.size(); ++index) {
            vexa_fuzz::require(handed[index] == vexa_test::typedShape(whole[index]),
                               "a handed element is not the whole value's element", size);
        }
    }
    return 0;
}
