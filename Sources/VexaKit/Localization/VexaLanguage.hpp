// The 37 interface languages: names, short codes, writing direction, matching of any locale
// tag, and the user's stored choice ("com.trelvin.preferredLanguage", a tag or "system").
// Every localized text in the system is chosen by a VexaLanguage value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

class VexaLanguage {
public:
    enum class Code : std::uint8_t {
        ar,
        az,
        bg,
        ca,
        cs,
        da,
        de,
        el,
        en,
        es,
        fa,
        fi,
        fr,
        he,
        hi,
        hr,
        hu,
        id,
        it,
        ja,
        ko,
        ms,
        nb,
        nl,
        pl,
        ptBR,
        ptPT,
        ro,
        ru,
        sk,
        sv,
        th,
        tr,
        uk,
        vi,
        zhHans,
        zhHant
    };
    static constexpr std::size_t kCount = 37;

    static const VexaLanguage ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu,
        id, it, ja, ko, ms, nb, nl, pl, ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant;

    static constexpr std::string_view defaultsKey = "com.trelvin.preferredLanguage";
    static constexpr std::string_view systemPreferenceCode = "system";
    static constexpr std::string_view didChangeNotification = "com.trelvin.languageDidChange";

    constexpr VexaLanguage(Code code) : code_(code) {}  // NOLINT: implicit by design

    constexpr Code code() const { return code_; }
    friend constexpr bool operator==(VexaLanguage, VexaLanguage) = default;

    std::string_view rawValue() const;
    std::string_view nativeName() const;
    std::string_view englishName() const;
    std::string displayName() const;
    std::string shortCode() const;
    bool isRTL() const;
    // The locale identifier built from the raw value.
    std::string_view locale() const { return rawValue(); }
    std::optional<VexaLanguage> fallbackParent() const;

    // The 37 languages in declaration order, and sorted by English name for pickers.
    static std::span<const VexaLanguage> allCases();
    static const std::vector<VexaLanguage>& sortedCases();

    // Exact, case-sensitive raw value.
    static std::optional<VexaLanguage> fromRawValue(std::string_view raw);
    // Any locale or language tag ("en_US", "zh-Hant-HK", "iw") to a language.
    static std::optional<VexaLanguage> match(std::string_view tag);
    // The first matching tag of the list; English when none matches.
    static VexaLanguage resolve(std::span<const std::string> tags);

    // The system's preferred languages: LANGUAGE (a colon list), then the first of LC_ALL,
    // LC_MESSAGES and LANG, without encoding and modifier; "C" and "POSIX" are left out.
    static std::vector<std::string> systemPreferredLanguages();
    static VexaLanguage systemResolved();

    static std::string storedPreferenceCode();
    static bool isFollowingSystem();
    // The language in effect, read anew on every call.
    static VexaLanguage current();

    static void setCurrent(VexaLanguage language);
    static void setFollowSystem();
    // Follows the system, then runs `body` with the stored preference left alone.
    static void applyFollowSystem(const std::function<void()>& body);

private:
    Code code_;
};

inline constexpr VexaLanguage VexaLanguage::ar{Code::ar}, VexaLanguage::az{Code::az},
    VexaLanguage::bg{Code::bg}, VexaLanguage::ca{Code::ca}, VexaLanguage::cs{Code::cs},
    VexaLanguage::da{Code::da}, VexaLanguage::de{Code::de}, VexaLanguage::el{Code::el},
    VexaLanguage::en{Code::en}, VexaLanguage::es{Code::es}, VexaLanguage::fa{Code::fa},
    VexaLanguage::fi{Code::fi}, VexaLanguage::fr{Code::fr}, VexaLanguage::he{Code::he},
    VexaLanguage::hi{Code::hi}, VexaLanguage::hr{Code::hr}, VexaLanguage::hu{Code::hu},
    VexaLanguage::id{Code::id}, VexaLanguage::it{Code::it}, VexaLanguage::ja{Code::ja},
    VexaLanguage::ko{Code::ko}, VexaLanguage::ms{Code::ms}, VexaLanguage::nb{Code::nb},
    VexaLanguage::nl{Code::nl}, VexaLanguage::pl{Code::pl}, VexaLanguage::ptBR{Code::ptBR},
    VexaLanguage::ptPT{Code::ptPT}, VexaLanguage::ro{Code::ro}, VexaLanguage::ru{Code::ru},
    VexaLanguage::sk{Code::sk}, VexaLanguage::sv{Code::sv}, VexaLanguage::th{Code::th},
    VexaLanguage::tr{Code::tr}, VexaLanguage::uk{Code::uk}, VexaLanguage::vi{Code::vi},
    VexaLanguage::zhHans{Code::zhHans}, VexaLanguage::zhHant{Code::zhHant};

// What a language picker shows: a fixed language or "follow the system".
class VexaLanguageSelection {
public:
    static VexaLanguageSelection system() { return VexaLanguageSelection(std::nullopt); }
    static VexaLanguageSelection explicitLanguage(VexaLanguage language) {
        return VexaLanguageSelection(language);
    }
    static VexaLanguageSelection current();

    bool isSystem() const { return !language_.has_value(); }
    std::optional<VexaLanguage> explicitValue() const { return language_; }
    VexaLanguage resolvedLanguage() const;
    friend bool operator==(const VexaLanguageSelection&, const VexaLanguageSelection&) = default;

private:
    explicit VexaLanguageSelection(std::optional<VexaLanguage> language) : language_(language) {}
    std::optional<VexaLanguage> language_;
};

// JSON: written as the raw value; read leniently: an empty, "system", unknown or non-text value
// gives the system language, so a stored settings file always loads its language field.
template <>
struct nlohmann::adl_serializer<VexaLanguage> {
    static void to_json(Json& json, const VexaLanguage& language);
    static VexaLanguage from_json(const Json& json);
};

template <>
struct std::hash<VexaLanguage> {
    std::size_t operator()(const VexaLanguage& language) const noexcept {
        return std::hash<int>{}(static_cast<int>(language.code()));
    }
};
