/*
 * Checks the command line client's argument helpers and its JSON printer by calling them directly,
 * without running a command. The argument tests are tables: each row holds an input and the wanted
 * result, and a failing row prints its input. The printer tests capture standard output, which
 * must be released again before the text can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VexaLumoCLI/VexaLumoCLI.hpp"

namespace {

using Args = std::vector<std::string>;

TEST(VexaLumoCLIArguments, OptionValueIsTheElementAfterTheFirstOccurrenceVerbatim) {
    struct Case {
        Args args;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {{"--name", "docs", "x"}, "docs"},
        {{"x", "--name", "a", "--name", "b"}, "a"},
        {{"--name", "--json"}, "--json"},
        {{"--name", "-x"}, "-x"},
        {{"--name", ""}, ""},
        {{"x", "--name"}, std::nullopt},
        {{"--NAME", "docs"}, std::nullopt},
        {{"--name=docs"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexaLumoCLI::optionValue("--name", c.args), c.want)
            << testing::PrintToString(c.args);
    }
}

// Only --model is passed as taking a value, so --limit and its 3 stay as words. The option
// swallows whatever follows it, even --json, and is dropped as well when it stands last with
// nothing after it.
TEST(VexaLumoCLIArguments, PositionalWordsDropJsonAndEachValueTakingOptionWithItsValue) {
    struct Case {
        Args args;
        Args want;
    };
    const Case cases[] = {
        {{"what", "is", "--json", "rust"}, {"what", "is", "rust"}},
        {{"--model", "llama3", "hi"}, {"hi"}},
        {{"hi", "--model"}, {"hi"}},
        {{"--model", "--json", "hi"}, {"hi"}},
        {{"-v", "--verbose", "-", "x"}, {"-v", "--verbose", "-", "x"}},
        {{"--limit", "3", "cats"}, {"--limit", "3", "cats"}},
        {{"--JSON", ""}, {"--JSON", ""}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexaLumoCLI::collectPositional(c.args, {"--model"}), c.want)
            << testing::PrintToString(c.args);
    }
}

// An absent or malformed value gives the default of 8, while a well-formed one out of range is
// clamped. The largest 64-bit number still parses and becomes 50, but twenty nines overflow and
// fall back to 8. A leading zero does not mean octal: 050 is 50.
TEST(VexaLumoCLIArguments, SearchLimitReadsASignedDecimalClampedToOneThroughFifty) {
    struct Case {
        std::optional<std::string> value;
        int want;
    };
    const Case cases[] = {
        {std::nullopt, 8},
        {"", 8},
        {"abc", 8},
        {"5x", 8},
        {" 5", 8},
        {"5 ", 8},
        {"0x10", 8},
        {"1e2", 8},
        {"+", 8},
        {"-", 8},
        {"+-5", 8},
        {"--json", 8},
        {"99999999999999999999", 8},
        {"5", 5},
        {"+7", 7},
        {"050", 50},
        {"0", 1},
        {"-3", 1},
        {"-9223372036854775808", 1},
        {"500", 50},
        {"9223372036854775807", 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexaLumoCLI::searchLimit(c.value), c.want)
            << (c.value ? "\"" + *c.value + "\"" : "absent");
    }
}

TEST(VexaLumoCLIOutput, ARecordThatCannotBeEncodedBecomesAnErrorInsteadOfSilence) {
    testing::internal::CaptureStdout();
    // No expected status is -1, so a call that returns without throwing fails the check below.
    int status = -1;
    try {
        VexaLumoCLI::printJSON(Json{{"ok", true}, {"score", std::nan("")}});
    } catch (const VexaLumoCLI::Exit& exit) {
        status = exit.status;
    }
    // Read after the catch, since the error record is printed before the exception leaves
    // printJSON.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, VexaLumoCLI::kExitFailure);
    EXPECT_EQ(printed,
              R"({"error":"Could not encode the JSON output: Cannot encode a non-finite number",)"
              R"("ok":false,"summary":"Could not encode the JSON output: Cannot encode a )"
              R"(non-finite number"})"
              "\n");
}

TEST(VexaLumoCLIOutput, TextThatIsNotUTF8IsReplacedInJSONOutput) {
    testing::internal::CaptureStdout();
    // The byte C3 opens a two-byte sequence, but the bracket after it cannot continue one. Only C3
    // turns into the replacement character EF BF BD, the bracket survives, and the slash is
    // escaped.
    VexaLumoCLI::printJSON(Json{{"answer", std::string("a\xC3(b/")}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\"answer\":\"a\xEF\xBF\xBD(b\\/\"}\n");
}

}  // namespace
