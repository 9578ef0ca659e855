#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaSecretMask.hpp"

TEST(VexaSecretMask, EveryOccurrenceOfASecretOfEightCharactersOrMoreIsMasked) {
    struct Case {
        std::string_view text;
        std::vector<std::string> secrets;
        std::string_view want;
    };
    const Case cases[] = {
        {"Incorrect API key provided: sk-live-123456.",
         {"sk-live-123456"},
         "Incorrect API key provided: [REDACTED_KEY]."},
        {"k=abcd1234 and again abcd1234abcd1234",
         {"abcd1234"},
         "k=[REDACTED_KEY] and again [REDACTED_KEY][REDACTED_KEY]"},
        // Seven characters: the runtime's own words stay readable.
        {"ollama-1 said: bad key abc1234", {"abc1234"}, "ollama-1 said: bad key abc1234"},
        // Counted in characters, not bytes: four letters of two bytes each stay.
        {"key çğış", {"çğış"}, "key çğış"},
        // A secret that holds another goes whole; a blank one masks nothing.
        {"token tok-abcdefgh-XYZ",
         {"", "tok-abcdefgh", "tok-abcdefgh-XYZ"},
         "token [REDACTED_KEY]"},
        {"no secret here", {}, "no secret here"},
        {"bytes \xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8",
         {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8"},
         "bytes \xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vexa_secret_mask::masked(c.text, c.secrets), c.want) << c.text;
    }
}
