// Three-number semantic versions (major.minor.patch): lenient parsing, ordering, bumping and the
// suite's release policy, which allows only a single step of the requested kind.
// A kit service for release tooling of the suite's programs.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class VexaVersionBumpKind { build, patch, minor, major };

template <>
struct VexaRawValueTable<VexaVersionBumpKind> {
    static constexpr std::array<std::pair<VexaVersionBumpKind, std::string_view>, 4> entries{{
        {VexaVersionBumpKind::build, "build"},
        {VexaVersionBumpKind::patch, "patch"},
        {VexaVersionBumpKind::minor, "minor"},
        {VexaVersionBumpKind::major, "major"},
    }};
};

// A version text or a release step was refused. The descriptions are English only.
class VexaSemVerError : public VexaLocalizedError {
public:
    enum class Kind {
        invalidFormat,
        downgradeNotAllowed,
        multiStepJumpBlocked,
        unexpectedBumpKind
    };

    static VexaSemVerError invalidFormat(std::string text);
    static VexaSemVerError downgradeNotAllowed(std::string from, std::string to);
    static VexaSemVerError multiStepJumpBlocked(std::string from, std::string to);
    static VexaSemVerError unexpectedBumpKind(VexaVersionBumpKind expected, std::string from,
                                              std::string to);

    Kind kind() const { return kind_; }
    // The refused text for invalidFormat; empty otherwise.
    const std::string& text() const { return text_; }
    const std::string& from() const { return from_; }
    const std::string& to() const { return to_; }
    // Set only for unexpectedBumpKind.
    std::optional<VexaVersionBumpKind> expected() const { return expected_; }

    std::string errorDescription() const { return what(); }
    // Same text in every language: these errors have no translation.
    std::string localizedDescription(VexaLanguage) const override { return what(); }

    bool operator==(const VexaSemVerError& other) const {
        return kind_ == other.kind_ && text_ == other.text_ && from_ == other.from_ &&
               to_ == other.to_ && expected_ == other.expected_;
    }

private:
    VexaSemVerError(Kind kind, std::string description, std::string text, std::string from,
                    std::string to, std::optional<VexaVersionBumpKind> expected);

    Kind kind_;
    std::string text_;
    std::string from_;
    std::string to_;
    std::optional<VexaVersionBumpKind> expected_;
};

struct VexaSemVer {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    VexaSemVer() = default;
    // Negative numbers become 0.
    VexaSemVer(std::int64_t major, std::int64_t minor, std::int64_t patch);

    // Absent when the text is not a version ("v1.2.3", " 01.2.+3\n" are; "1.2", "1.2.3-beta"
    // are not).
    static std::optional<VexaSemVer> parsing(std::string_view text);
    // Throws VexaSemVerError::invalidFormat carrying the text exactly as passed.
    static VexaSemVer parse(std::string_view text);

    // The next version for a kind of step. Throws std::overflow_error when a number already
    // holds the largest 64-bit value.
    VexaSemVer bumped(VexaVersionBumpKind kind) const;

    // Returns when `to` is exactly one step of `kind` from `from`; else throws VexaSemVerError.
    static void validateTransition(const VexaSemVer& from, const VexaSemVer& to,
                                   VexaVersionBumpKind kind);

    std::string description() const;

    friend bool operator==(const VexaSemVer&, const VexaSemVer&) = default;
    friend std::strong_ordering operator<=>(const VexaSemVer&, const VexaSemVer&) = default;
};

// Built from JSON the numbers are kept unchanged (a negative number stays negative).
void to_json(Json& json, const VexaSemVer& version);
void from_json(const Json& json, VexaSemVer& version);

template <>
struct std::hash<VexaSemVer> {
    std::size_t operator()(const VexaSemVer& version) const noexcept {
        std::size_t seed = 0;
        for (const std::int64_t number : {version.major, version.minor, version.patch}) {
            seed ^= std::hash<std::int64_t>{}(number) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                    (seed >> 2);
        }
        return seed;
    }
};
