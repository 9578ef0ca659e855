/*
 * Pins down how the app's version text is chosen and shown, and how three-part version numbers are
 * parsed, ordered, bumped, coded as JSON and checked when one follows another. Three tables of
 * cases drive parameterized tests: the test body reads a row and derives from it which value or
 * which error, down to the message, has to come back. The plain tests cover what does not fit a
 * table, such as JSON, hashing and the ends of the 64-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaSemanticVersion.hpp"

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// An empty optional stands for a value that is absent, which the table keeps apart from one that
// is present but empty; both have to end at the fallback.
struct BundleCase {
    const char* name;
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;
    std::string wantVersion;
    std::string wantBuild;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type; without it a failing row would be printed as raw bytes.
void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.name; }

class VexaAppVersionBundle : public testing::TestWithParam<BundleCase> {};

TEST_P(VexaAppVersionBundle, TrimsValuesAndFallsBackWhenMissingOrBlank) {
    const auto& c = GetParam();
    // No fallbacks are passed, so the compiled-in version and build step in, and rows that expect
    // 1.0.0 or 100 change along with them.
    const VexaAppVersion version = VexaAppVersion::current({c.shortVersion, c.build});
    EXPECT_EQ(version.shortVersion, c.wantVersion);
    EXPECT_EQ(version.buildNumber, c.wantBuild);
}

// Version and build fall back each on its own: the Padded row keeps its trimmed 2.3.1 beside the
// fallback build 100. U+2003 is a space outside ASCII, so trimming that knew only ASCII blanks
// would keep it as the build. The NotSemantic row shows that display text need not parse as a
// version. The names become parts of test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Values, VexaAppVersionBundle,
    testing::Values(BundleCase{"Padded", "  2.3.1 \n", std::nullopt, "2.3.1", "100"},
                    BundleCase{"BothEmpty", "", "", "1.0.0", "100"},
                    BundleCase{"BothBlank", " \t", "\n\u2003", "1.0.0", "100"},
                    BundleCase{"BothMissing", std::nullopt, std::nullopt, "1.0.0", "100"},
                    BundleCase{"BothSet", "1.4.2", " 57 ", "1.4.2", "57"},
                    BundleCase{"NotSemantic", "2024.1", "b7", "2024.1", "b7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VexaAppVersion, FallbacksAreUsedUnchanged) {
    // The build is blank, so both fields take their fallbacks, spaces included: only the values
    // from the first argument are trimmed.
    const VexaAppVersion version = VexaAppVersion::current({std::nullopt, "  "}, " 3.0 ", " x ");
    EXPECT_EQ(version.shortVersion, " 3.0 ");
    EXPECT_EQ(version.buildNumber, " x ");
}

TEST(VexaAppVersion, CompiledInValuesAreTheProjectVersionAndBuild) {
    const VexaAppVersion version = VexaAppVersion::current();
    EXPECT_EQ(version.shortVersion, "1.0.0");
    EXPECT_EQ(version.buildNumber, "100");
    EXPECT_EQ(version.detailedDisplay(), "v1.0.0 (100)");
    EXPECT_EQ(version.tag(), "v1.0.0");
}

TEST(VexaAppVersion, DisplayFormsAndSemanticVersion) {
    const VexaAppVersion version{"1.4.2", "57"};
    EXPECT_EQ(version.detailedDisplay(), "v1.4.2 (57)");
    EXPECT_EQ(version.tag(), "v1.4.2");
    EXPECT_EQ(version.semVer(), VexaSemVer(1, 4, 2));
    // Two numbers instead of three give no semantic version. The extra parentheses keep the comma
    // in the braces from splitting the macro's arguments.
    EXPECT_EQ((VexaAppVersion{"2024.1", "1"}.semVer()), std::nullopt);
}

struct ParseCase {
    const char* text;
    std::optional<VexaSemVer> want;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class VexaSemanticVersionParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(VexaSemanticVersionParsing, AcceptsOnlyThreeNonNegativeDecimalNumbers) {
    const auto& c = GetParam();
    EXPECT_EQ(VexaSemVer::parsing(c.text), c.want) << c.text;
    if (c.want) {
        EXPECT_EQ(VexaSemVer::parse(c.text), *c.want);
    } else {
        // A try block instead of EXPECT_THROW, because the caught error's content is compared as
        // well; a parse that returns falls through to the failure line.
        try {
            VexaSemVer::parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const VexaSemVerError& error) {
            EXPECT_EQ(error, VexaSemVerError::invalidFormat(c.text));
            EXPECT_EQ(error.text(), c.text);
            EXPECT_EQ(std::string(error.what()), "Invalid SemVer 2.0.0 string: '" +
                                                     std::string(c.text) +
                                                     "' (expected MAJOR.MINOR.PATCH).");
        }
    }
}

// One leading v of either case, outer blanks, leading zeros and a plus sign are accepted, so
// V01.2.+3 gives 1.2.3. A minus sign passes only where the number is still zero: 1.-0.3 gives
// 1.0.3, while 1.-2.3 is refused. 9223372036854775807 is the largest 64-bit value and fits; one
// more is refused, not wrapped or clamped. Blanks inside, as in 1. 2.3, and empty parts, as in
// 1..3, are refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, VexaSemanticVersionParsing,
    testing::Values(ParseCase{"1.2.3", VexaSemVer(1, 2, 3)},
                    ParseCase{" v1.2.3\n", VexaSemVer(1, 2, 3)},
                    ParseCase{"V01.2.+3", VexaSemVer(1, 2, 3)},
                    ParseCase{"0.0.0", VexaSemVer(0, 0, 0)},
                    ParseCase{"1.-0.3", VexaSemVer(1, 0, 3)},
                    ParseCase{"9223372036854775807.0.1", VexaSemVer(kLargest, 0, 1)},
                    ParseCase{"9223372036854775808.0.1", std::nullopt},
                    ParseCase{"1.2", std::nullopt}, ParseCase{"1.2.3.4", std::nullopt},
                    ParseCase{"1..3", std::nullopt}, ParseCase{"1.2.", std::nullopt},
                    ParseCase{"1.2.3-beta", std::nullopt}, ParseCase{"vv1.2.3", std::nullopt},
                    ParseCase{"1.-2.3", std::nullopt}, ParseCase{"1.+.3", std::nullopt},
                    ParseCase{"1. 2.3", std::nullopt}, ParseCase{"", std::nullopt},
                    ParseCase{"  ", std::nullopt}, ParseCase{"x1.2.3", std::nullopt}));

TEST(VexaSemanticVersion, ConstructorClampsNegativesAndJSONKeepsThem) {
    EXPECT_EQ(VexaSemVer(-1, 2, -3), VexaSemVer(0, 2, 0));
    EXPECT_EQ(VexaSemVer(-1, 2, -3).description(), "0.2.0");
    EXPECT_EQ(VexaSemVer(2, 10, 0).description(), "2.10.0");

    // Decoding goes past the clamping of the constructor: -1 arrives as -1. Code that takes
    // decoded versions therefore cannot count on numbers of zero or more.
    const auto decoded = Json::parse(R"({"major":-1,"minor":2,"patch":3})").get<VexaSemVer>();
    EXPECT_EQ(decoded.major, -1);
    EXPECT_EQ(Json(VexaSemVer(1, 2, 3)), Json::parse(R"({"major":1,"minor":2,"patch":3})"));
    EXPECT_THROW(Json::parse(R"({"major":1,"minor":2})").get<VexaSemVer>(), VexaDecodingError);
    EXPECT_THROW(Json::parse(R"({"major":1,"minor":2,"patch":"3"})").get<VexaSemVer>(),
                 VexaDecodingError);
}

TEST(VexaSemanticVersion, OrderIsNumericByMajorMinorPatch) {
    // As text, 1.9.9 would sort above 1.10.0, since the character 9 is greater than 1; the parts
    // have to be compared as numbers.
    EXPECT_GT(VexaSemVer(1, 10, 0), VexaSemVer(1, 9, 9));
    EXPECT_GT(VexaSemVer(2, 0, 0), VexaSemVer(1, 99, 99));
    EXPECT_EQ(VexaSemVer(1, 2, 3), VexaSemVer(1, 2, 3));
    EXPECT_LE(VexaSemVer(1, 2, 3), VexaSemVer(1, 2, 3));
    EXPECT_LT(VexaSemVer(1, 2, 3), VexaSemVer(1, 2, 4));
    // The duplicate collapses, so three entries give a size of 2. That needs the hash to agree
    // with equality, while 3.2.1, the same numbers reversed, stays an entry of its own.
    const std::unordered_set<VexaSemVer> set{VexaSemVer(1, 2, 3), VexaSemVer(1, 2, 3),
                                             VexaSemVer(3, 2, 1)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(VexaSemanticVersion, BumpKindsCodeAsTheirRawText) {
    // The array fixes the order, smallest step first, as well as the set of kinds, so a kind added
    // later breaks this check.
    EXPECT_EQ(allCases<VexaVersionBumpKind>(),
              (std::array{VexaVersionBumpKind::build, VexaVersionBumpKind::patch,
                          VexaVersionBumpKind::minor, VexaVersionBumpKind::major}));
    EXPECT_EQ(Json(VexaVersionBumpKind::minor), Json("minor"));
    EXPECT_EQ(Json("major").get<VexaVersionBumpKind>(), VexaVersionBumpKind::major);
    EXPECT_THROW(Json("Major").get<VexaVersionBumpKind>(), VexaDecodingError);
    EXPECT_EQ(fromRaw<VexaVersionBumpKind>("hotfix"), std::nullopt);
}

TEST(VexaSemanticVersion, BumpResetsLowerNumbers) {
    const VexaSemVer version(1, 2, 3);
    EXPECT_EQ(version.bumped(VexaVersionBumpKind::build), VexaSemVer(1, 2, 3));
    EXPECT_EQ(version.bumped(VexaVersionBumpKind::patch), VexaSemVer(1, 2, 4));
    EXPECT_EQ(version.bumped(VexaVersionBumpKind::minor), VexaSemVer(1, 3, 0));
    EXPECT_EQ(version.bumped(VexaVersionBumpKind::major), VexaSemVer(2, 0, 0));
}

TEST(VexaSemanticVersion, BumpAtTheLargestNumberIsRefused) {
    const VexaSemVer top(kLargest, kLargest, kLargest);
    // One more than the largest value would overflow a signed integer, which is undefined
    // behaviour, so the number to be raised has to be checked first. A build bump raises nothing
    // and still works.
    EXPECT_THROW(top.bumped(VexaVersionBumpKind::patch), std::overflow_error);
    EXPECT_THROW(top.bumped(VexaVersionBumpKind::minor), std::overflow_error);
    EXPECT_THROW(top.bumped(VexaVersionBumpKind::major), std::overflow_error);
    EXPECT_EQ(top.bumped(VexaVersionBumpKind::build), top);
}

enum class Outcome { allowed, downgrade, multiStep, unexpectedKind };

struct TransitionCase {
    VexaSemVer from;
    VexaSemVer to;
    VexaVersionBumpKind kind;
    Outcome outcome;
};

void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << c.from.description() << " -> " << c.to.description() << " as " << toRaw(c.kind);
}

class VexaSemanticVersionPolicy : public testing::TestWithParam<TransitionCase> {};

TEST_P(VexaSemanticVersionPolicy, AllowsOnlyOneStepOfTheRequestedKind) {
    const auto& c = GetParam();
    const std::string from = c.from.description();
    const std::string to = c.to.description();
    // Allowed rows leave here, so that the code below can treat a return without an error as a
    // failure.
    if (c.outcome == Outcome::allowed) {
        EXPECT_NO_THROW(VexaSemVer::validateTransition(c.from, c.to, c.kind)) << from << " " << to;
        return;
    }
    try {
        VexaSemVer::validateTransition(c.from, c.to, c.kind);
        ADD_FAILURE() << "allowed " << from << " -> " << to;
    } catch (const VexaSemVerError& error) {
        switch (c.outcome) {
            case Outcome::downgrade:
                EXPECT_EQ(error, VexaSemVerError::downgradeNotAllowed(from, to));
                EXPECT_EQ(std::string(error.what()),
                          "Version downgrade blocked: " + from + " -> " + to + ".");
                break;
            case Outcome::multiStep:
                EXPECT_EQ(error, VexaSemVerError::multiStepJumpBlocked(from, to));
                EXPECT_EQ(std::string(error.what()),
                          "Multi-step version jump blocked by Trelvin policy: " + from + " -> " +
                              to + ". Only +1 increments are permitted.");
                break;
            case Outcome::unexpectedKind:
                EXPECT_EQ(error, VexaSemVerError::unexpectedBumpKind(c.kind, from, to));
                EXPECT_EQ(error.expected(), c.kind);
                EXPECT_EQ(std::string(error.what()), "Transition " + from + " -> " + to +
                                                         " does not match requested '" +
                                                         std::string(toRaw(c.kind)) + "' bump.");
                break;
            case Outcome::allowed:
                break;
        }
        EXPECT_EQ(error.localizedDescription(VexaLanguage::tr), error.what());
    }
}

using K = VexaVersionBumpKind;
const VexaSemVer v123(1, 2, 3);

// A move down is a downgrade whatever the kind: 1.2.3 to 1.2.2 is one even as a build. Raising the
// requested number by more than one, with zeros after it, is a multi-step jump, as in 1.2.3 to
// 1.4.0. Where lower numbers were not reset, the kind does not match: 1.2.3 to 1.3.3 is no minor
// bump, and 2.5.0 is no major one although the major number rose by one. A build accepts only the
// same version, and an unchanged version is no patch.
INSTANTIATE_TEST_SUITE_P(
    Table, VexaSemanticVersionPolicy,
    testing::Values(TransitionCase{v123, VexaSemVer(1, 2, 4), K::patch, Outcome::allowed},
                    TransitionCase{v123, VexaSemVer(1, 3, 0), K::minor, Outcome::allowed},
                    TransitionCase{v123, VexaSemVer(2, 0, 0), K::major, Outcome::allowed},
                    TransitionCase{v123, v123, K::build, Outcome::allowed},
                    TransitionCase{v123, VexaSemVer(1, 2, 2), K::patch, Outcome::downgrade},
                    TransitionCase{v123, VexaSemVer(1, 2, 2), K::build, Outcome::downgrade},
                    TransitionCase{VexaSemVer(2, 0, 0), VexaSemVer(1, 0, 0), K::major,
                                   Outcome::downgrade},
                    TransitionCase{v123, VexaSemVer(1, 2, 5), K::patch, Outcome::multiStep},
                    TransitionCase{v123, VexaSemVer(3, 0, 0), K::major, Outcome::multiStep},
                    TransitionCase{v123, VexaSemVer(1, 4, 0), K::minor, Outcome::multiStep},
                    TransitionCase{v123, VexaSemVer(1, 3, 0), K::patch, Outcome::unexpectedKind},
                    TransitionCase{v123, v123, K::patch, Outcome::unexpectedKind},
                    TransitionCase{v123, VexaSemVer(2, 5, 0), K::major, Outcome::unexpectedKind},
                    TransitionCase{v123, VexaSemVer(2, 1, 0), K::major, Outcome::unexpectedKind},
                    TransitionCase{v123, VexaSemVer(1, 3, 3), K::minor, Outcome::unexpectedKind},
                    TransitionCase{v123, VexaSemVer(1, 2, 4), K::build, Outcome::unexpectedKind},
                    // Ends of the 64-bit range: no overflow, a clear refusal instead.
                    TransitionCase{VexaSemVer(1, 2, kLargest), VexaSemVer(1, 3, 0), K::patch,
                                   Outcome::unexpectedKind},
                    TransitionCase{VexaSemVer(0, 0, 0), VexaSemVer(kLargest, 0, 0), K::major,
                                   Outcome::multiStep}));

TEST(VexaSemanticVersionPolicy, NegativeNumbersFromJSONDoNotOverflow) {
    VexaSemVer from;
    // Set directly, as the constructor would clamp it to zero. The plain difference of the two
    // major numbers would be 2^64 - 1, beyond a signed 64-bit integer, so validation cannot simply
    // subtract them.
    from.major = std::numeric_limits<std::int64_t>::min();
    const VexaSemVer to(kLargest, 0, 0);
    EXPECT_THROW(VexaSemVer::validateTransition(from, to, K::major), VexaSemVerError);
}

}  // namespace
