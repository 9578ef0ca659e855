/*
 * Maps a free-form app name or bundle identifier to a known app identity. The name is cut to its
 * last dotted piece, lower-cased and stripped down to letters, marks and numbers, then looked up
 * among the aliases before the raw ids. For the running process several names are tried in turn,
 * and the first that resolves wins.
 */
#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// The text must already have the form resolve builds, lower case without blanks or punctuation, or
// the entry never matches.
struct Alias {
    std::string_view normalized;
    VexaAppIdentity identity;
};

// Former and long names of apps whose raw id differs.
constexpr std::array<Alias, 5> kAliases{{
    {"vexabrowser", VexaAppIdentity::zadaZoredEzodori},
    {"vexalensandscrub", VexaAppIdentity::vexaMeta},
    {"vexalens", VexaAppIdentity::vexaMeta},
    {"vexashiftlite", VexaAppIdentity::vexaShift},
    {"vexanote", VexaAppIdentity::vexaNotePlus},
}};

// The last piece between dots that is not empty; the whole text when there is none.
std::string_view lastDotPiece(std::string_view text) {
    // Searching from the back skips trailing dots: in "a.Lens." the first round finds an empty
    // piece and the second returns "Lens".
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t dot = text.rfind('.', end - 1);
        const std::size_t begin = dot == std::string_view::npos ? 0 : dot + 1;
        if (begin < end) return text.substr(begin, end - begin);
        if (dot == std::string_view::npos) break;
        end = dot;
    }
    return text;
}

// Letters, marks and numbers of any script; everything else (and ill-formed bytes) goes.
std::string alphanumericsOnly(std::string_view text) {
    constexpr std::uint32_t kKept = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    std::string kept;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 scalar = 0;
        // This moves offset past one character and makes scalar negative for ill-formed bytes.
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar >= 0 && (U_GET_GC_MASK(scalar) & kKept) != 0)
            kept.append(text.substr(static_cast<std::size_t>(start),
                                    static_cast<std::size_t>(offset - start)));
    }
    return kept;
}

}  // namespace

namespace vexa_app_identity {

std::optional<VexaAppIdentity> resolve(std::string_view name) {
    // "com.example.Vexa Lens" becomes "vexalens", which the alias table turns into vexaMeta.
    const std::string normalized = alphanumericsOnly(vexa_unicode::lowercased(lastDotPiece(name)));
    for (const Alias& alias : kAliases) {
        if (alias.normalized == normalized) return alias.identity;
    }
    return fromRaw<VexaAppIdentity>(normalized);
}

std::optional<VexaAppIdentity> current(const VexaRunningAppNames& names) {
    // A name that is present but unknown does not end the search; the process name is the last
    // resort.
    for (const auto* name : {&names.bundleIdentifier, &names.displayName, &names.bundleName}) {
        if (!name->has_value()) continue;
        if (const auto identity = resolve(**name)) return identity;
    }
    return resolve(names.processName);
}

std::optional<VexaAppIdentity> current() { return current(VexaRunningAppNames::main()); }

}  // namespace vexa_app_identity
