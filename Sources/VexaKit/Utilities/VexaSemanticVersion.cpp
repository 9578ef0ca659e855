/*
 * Parses, steps and checks three-part version numbers. bumped and validateTransition both rest on
 * checkedBump, which gives no value when a number cannot grow: the first turns that into an
 * exception, the second into a step that cannot match. The error factories format the message and
 * also keep its parts, so a caller can tell the kinds apart without reading the text.
 */
#include "VexaKit/Utilities/VexaSemanticVersion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "VexaKit/Utilities/VexaDecimal.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// `number` + 1, or absent at the top of the range.
std::optional<std::int64_t> incremented(std::int64_t number) {
    if (number == kLargest) return std::nullopt;
    return number + 1;
}

// A step raises one number and sets those after it to zero: from 1.4.9, patch gives 1.4.10, minor
// 1.5.0 and major 2.0.0. A build step leaves all three numbers alone, so it succeeds even at the
// top of the range.
std::optional<VexaSemVer> checkedBump(const VexaSemVer& version, VexaVersionBumpKind kind) {
    switch (kind) {
        case VexaVersionBumpKind::build:
            return version;
        case VexaVersionBumpKind::patch:
            if (const auto patch = incremented(version.patch)) {
                return VexaSemVer(version.major, version.minor, *patch);
            }
            return std::nullopt;
        case VexaVersionBumpKind::minor:
            if (const auto minor = incremented(version.minor)) {
                return VexaSemVer(version.major, *minor, 0);
            }
            return std::nullopt;
        case VexaVersionBumpKind::major:
            if (const auto major = incremented(version.major)) return VexaSemVer(*major, 0, 0);
            return std::nullopt;
    }
    // Reached only by a value outside the four named cases, such as one cast from an integer.
    return std::nullopt;
}

// `to` exceeds `from` by two or more, computed without overflow.
bool growsByTwoOrMore(std::int64_t from, std::int64_t to) { return to > from && to - 1 > from; }

}  // namespace

VexaSemVerError::VexaSemVerError(Kind kind, std::string description, std::string text,
                                 std::string from, std::string to,
                                 std::optional<VexaVersionBumpKind> expected)
    : VexaLocalizedError(std::move(description)),
      kind_(kind),
      text_(std::move(text)),
      from_(std::move(from)),
      to_(std::move(to)),
      expected_(expected) {}

VexaSemVerError VexaSemVerError::invalidFormat(std::string text) {
    // The message is made in a statement of its own because `text` is moved in the call below.
    // Arguments of one call have no fixed order, so formatting there could read a string already
    // emptied.
    auto description =
        fmt::format("Invalid SemVer 2.0.0 string: '{}' (expected MAJOR.MINOR.PATCH).", text);
    return VexaSemVerError(Kind::invalidFormat, std::move(description), std::move(text), {}, {},
                           std::nullopt);
}

VexaSemVerError VexaSemVerError::downgradeNotAllowed(std::string from, std::string to) {
    auto description = fmt::format("Version downgrade blocked: {} -> {}.", from, to);
    return VexaSemVerError(Kind::downgradeNotAllowed, std::move(description), {}, std::move(from),
                           std::move(to), std::nullopt);
}

VexaSemVerError VexaSemVerError::multiStepJumpBlocked(std::string from, std::string to) {
    auto description = fmt::format(
        "Multi-step version jump blocked by Trelvin policy: {} -> {}. Only +1 increments are "
        "permitted.",
        from, to);
    return VexaSemVerError(Kind::multiStepJumpBlocked, std::move(description), {}, std::move(from),
                           std::move(to), std::nullopt);
}

VexaSemVerError VexaSemVerError::unexpectedBumpKind(VexaVersionBumpKind expected, std::string from,
                                                    std::string to) {
    auto description = fmt::format("Transition {} -> {} does not match requested '{}' bump.", from,
                                   to, toRaw(expected));
    return VexaSemVerError(Kind::unexpectedBumpKind, std::move(description), {}, std::move(from),
                           std::move(to), expected);
}

// Negative numbers are raised to zero instead of refused: (-1, 2, 3) becomes 0.2.3. parsing turns
// such input away before it gets here.
VexaSemVer::VexaSemVer(std::int64_t major, std::int64_t minor, std::int64_t patch)
    : major{std::max<std::int64_t>(major, 0)},
      minor{std::max<std::int64_t>(minor, 0)},
      patch{std::max<std::int64_t>(patch, 0)} {}

std::optional<VexaSemVer> VexaSemVer::parsing(std::string_view text) {
    std::string_view rest = vexa_unicode::trimmed(text);
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);

    std::vector<std::int64_t> numbers;
    while (true) {
        const std::size_t dot = rest.find('.');
        const auto number = vexaParseDecimal(rest.substr(0, dot));
        if (!number || *number < 0) return std::nullopt;
        numbers.push_back(*number);
        // Checked inside the loop so that a long text full of dots stops at its fourth number
        // instead of filling the vector.
        if (numbers.size() > 3) return std::nullopt;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (numbers.size() != 3) return std::nullopt;
    return VexaSemVer(numbers[0], numbers[1], numbers[2]);
}

VexaSemVer VexaSemVer::parse(std::string_view text) {
    if (auto version = parsing(text)) return *version;
    throw VexaSemVerError::invalidFormat(std::string(text));
}

VexaSemVer VexaSemVer::bumped(VexaVersionBumpKind kind) const {
    if (auto next = checkedBump(*this, kind)) return *next;
    throw std::overflow_error(
        fmt::format("Version {} cannot take a '{}' step: the number is at its largest value.",
                    description(), toRaw(kind)));
}

// Returns only for the exact next version and otherwise throws, with the order of the checks
// deciding which error is raised. From 1.2.3 with a patch step, 1.2.4 passes, 1.2.2 is a
// downgrade, 1.2.5 a multi-step jump and 1.3.0 an unexpected kind. With a build step only an
// unchanged version passes.
void VexaSemVer::validateTransition(const VexaSemVer& from, const VexaSemVer& to,
                                    VexaVersionBumpKind kind) {
    if (to < from) throw VexaSemVerError::downgradeNotAllowed(from.description(), to.description());
    // A step that would overflow has no next version, so it can only fail below.
    if (const auto next = checkedBump(from, kind); next && to == *next) return;
    // A number counts only while those before it are equal, since a higher step restarts the lower
    // ones. So 1.2.3 to 2.5.0 is no skip here, as major grew by just one, and it ends as an
    // unexpected kind below.
    const bool skipsNumber = growsByTwoOrMore(from.major, to.major) ||
                             (from.major == to.major && growsByTwoOrMore(from.minor, to.minor)) ||
                             (from.major == to.major && from.minor == to.minor &&
                              growsByTwoOrMore(from.patch, to.patch));
    if (skipsNumber) {
        throw VexaSemVerError::multiStepJumpBlocked(from.description(), to.description());
    }
    throw VexaSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

std::string VexaSemVer::description() const { return fmt::format("{}.{}.{}", major, minor, patch); }

void to_json(Json& json, const VexaSemVer& version) {
    json = Json{{"major", version.major}, {"minor", version.minor}, {"patch", version.patch}};
}

void from_json(const Json& json, VexaSemVer& version) {
    vexa_json::requireObject(json, "version");
    version.major = vexa_json::required<std::int64_t>(json, "major");
    version.minor = vexa_json::required<std::int64_t>(json, "minor");
    version.patch = vexa_json::required<std::int64_t>(json, "patch");
}
