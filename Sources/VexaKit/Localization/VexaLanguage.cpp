/*
 * Describes the supported languages and decides which one the program uses. A stored preference
 * wins if it can be matched; otherwise the environment's locale tags are tried in order, with
 * English as the last resort. Changing the language stores the code, preloads its texts and then
 * posts a notification. The suppress count, shared by the process under a mutex, lets
 * applyFollowSystem run code that changes the language without overwriting the stored "follow
 * system" choice.
 */
#include "VexaKit/Localization/VexaLanguage.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "VexaKit/Localization/VexaLocalizationStore.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

struct LanguageInfo {
    VexaLanguage language;
    std::string_view raw;
    std::string_view nativeName;
    std::string_view englishName;
};

// Row order matters: info() uses a language's numeric code as the index into this table. A row out
// of place would give a language another one's code and names.
constexpr std::array<LanguageInfo, VexaLanguage::kCount> kLanguages{{
    {VexaLanguage::ar, "ar", "العربية", "Arabic"},
    {VexaLanguage::az, "az", "Azərbaycanca", "Azerbaijani"},
    {VexaLanguage::bg, "bg", "Български", "Bulgarian"},
    {VexaLanguage::ca, "ca", "Català", "Catalan"},
    {VexaLanguage::cs, "cs", "Čeština", "Czech"},
    {VexaLanguage::da, "da", "Dansk", "Danish"},
    {VexaLanguage::de, "de", "Deutsch", "German"},
    {VexaLanguage::el, "el", "Ελληνικά", "Greek"},
    {VexaLanguage::en, "en", "English", "English"},
    {VexaLanguage::es, "es", "Español", "Spanish"},
    {VexaLanguage::fa, "fa", "فارسی", "Persian"},
    {VexaLanguage::fi, "fi", "Suomi", "Finnish"},
    {VexaLanguage::fr, "fr", "Français", "French"},
    {VexaLanguage::he, "he", "עברית", "Hebrew"},
    {VexaLanguage::hi, "hi", "हिन्दी", "Hindi"},
    {VexaLanguage::hr, "hr", "Hrvatski", "Croatian"},
    {VexaLanguage::hu, "hu", "Magyar", "Hungarian"},
    {VexaLanguage::id, "id", "Bahasa Indonesia", "Indonesian"},
    {VexaLanguage::it, "it", "Italiano", "Italian"},
    {VexaLanguage::ja, "ja", "日本語", "Japanese"},
    {VexaLanguage::ko, "ko", "한국어", "Korean"},
    {VexaLanguage::ms, "ms", "Bahasa Melayu", "Malay"},
    {VexaLanguage::nb, "nb", "Norsk Bokmål", "Norwegian Bokmål"},
    {VexaLanguage::nl, "nl", "Nederlands", "Dutch"},
    {VexaLanguage::pl, "pl", "Polski", "Polish"},
    {VexaLanguage::ptBR, "pt-BR", "Português (Brasil)", "Portuguese (Brazil)"},
    {VexaLanguage::ptPT, "pt-PT", "Português (Portugal)", "Portuguese (Portugal)"},
    {VexaLanguage::ro, "ro", "Română", "Romanian"},
    {VexaLanguage::ru, "ru", "Русский", "Russian"},
    {VexaLanguage::sk, "sk", "Slovenčina", "Slovak"},
    {VexaLanguage::sv, "sv", "Svenska", "Swedish"},
    {VexaLanguage::th, "th", "ไทย", "Thai"},
    {VexaLanguage::tr, "tr", "Türkçe", "Turkish"},
    {VexaLanguage::uk, "uk", "Українська", "Ukrainian"},
    {VexaLanguage::vi, "vi", "Tiếng Việt", "Vietnamese"},
    {VexaLanguage::zhHans, "zh-Hans", "简体中文", "Chinese (Simplified)"},
    {VexaLanguage::zhHant, "zh-Hant", "繁體中文", "Chinese (Traditional)"},
}};

// The same languages as a plain contiguous array, which allCases() can expose as a span. A new
// language must be added here as well as to the table.
constexpr std::array<VexaLanguage, VexaLanguage::kCount> kAllCases = [] {
    std::array<VexaLanguage, VexaLanguage::kCount> cases{
        VexaLanguage::ar,    VexaLanguage::az,   VexaLanguage::bg,   VexaLanguage::ca,
        VexaLanguage::cs,    VexaLanguage::da,   VexaLanguage::de,   VexaLanguage::el,
        VexaLanguage::en,    VexaLanguage::es,   VexaLanguage::fa,   VexaLanguage::fi,
        VexaLanguage::fr,    VexaLanguage::he,   VexaLanguage::hi,   VexaLanguage::hr,
        VexaLanguage::hu,    VexaLanguage::id,   VexaLanguage::it,   VexaLanguage::ja,
        VexaLanguage::ko,    VexaLanguage::ms,   VexaLanguage::nb,   VexaLanguage::nl,
        VexaLanguage::pl,    VexaLanguage::ptBR, VexaLanguage::ptPT, VexaLanguage::ro,
        VexaLanguage::ru,    VexaLanguage::sk,   VexaLanguage::sv,   VexaLanguage::th,
        VexaLanguage::tr,    VexaLanguage::uk,   VexaLanguage::vi,   VexaLanguage::zhHans,
        VexaLanguage::zhHant};
    return cases;
}();

const LanguageInfo& info(VexaLanguage language) {
    return kLanguages[static_cast<std::size_t>(language.code())];
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Guards the stored preference while a follow-system body runs.
struct PersistenceGuard {
    std::mutex lock;
    // A count rather than a flag, so that when a nested applyFollowSystem ends, the outer one
    // still suppresses writes.
    int suppressDepth = 0;
};

PersistenceGuard& persistenceGuard() {
    static PersistenceGuard guard;
    return guard;
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C locale.
std::string localeTag(std::string_view value) {
    // Cuts at the first "." or "@", whichever comes first. This runs before the next test, so
    // "C.UTF-8" also counts as the C locale.
    value = value.substr(0, value.find_first_of(".@"));
    if (value == "C" || value == "POSIX") return {};
    return std::string(value);
}

}  // namespace

std::string_view VexaLanguage::rawValue() const { return info(*this).raw; }
std::string_view VexaLanguage::nativeName() const { return info(*this).nativeName; }
std::string_view VexaLanguage::englishName() const { return info(*this).englishName; }

// German gives "Deutsch (German)". English has the same name in both columns, so it is shown once.
std::string VexaLanguage::displayName() const {
    if (vexa_unicode::equalsIgnoringCase(nativeName(), englishName()))
        return std::string(nativeName());
    return std::string(nativeName()) + " (" + std::string(englishName()) + ")";
}

// The regional variants that serve as fallback parents get the bare "PT" and "ZH", and their
// siblings get a longer code. The rest are the raw value in capitals, such as "DE".
std::string VexaLanguage::shortCode() const {
    switch (code_) {
        case Code::ptBR:
            return "PT";
        case Code::ptPT:
            return "PT-PT";
        case Code::zhHans:
            return "ZH";
        case Code::zhHant:
            return "ZH-TW";
        default:
            return vexa_unicode::uppercased(rawValue());
    }
}

bool VexaLanguage::isRTL() const {
    return code_ == Code::ar || code_ == Code::fa || code_ == Code::he;
}

std::optional<VexaLanguage> VexaLanguage::fallbackParent() const {
    if (code_ == Code::ptPT) return ptBR;
    if (code_ == Code::zhHant) return zhHans;
    return std::nullopt;
}

std::span<const VexaLanguage> VexaLanguage::allCases() { return kAllCases; }

// Sorted once on first use and then shared, so callers get a reference that stays valid. The order
// follows the English names, which puts German under G although its code is "de".
const std::vector<VexaLanguage>& VexaLanguage::sortedCases() {
    static const std::vector<VexaLanguage> sorted = [] {
        std::vector<VexaLanguage> cases(kAllCases.begin(), kAllCases.end());
        std::stable_sort(cases.begin(), cases.end(), [](VexaLanguage a, VexaLanguage b) {
            return vexa_unicode::compareLocalized(a.englishName(), b.englishName(), true) < 0;
        });
        return cases;
    }();
    return sorted;
}

// Compares exactly, including case: "pt-BR" is found and "pt-br" is not. Use match() for looser
// input.
std::optional<VexaLanguage> VexaLanguage::fromRawValue(std::string_view raw) {
    for (const auto& entry : kLanguages) {
        if (entry.raw == raw) return entry.language;
    }
    return std::nullopt;
}

// Goes from the most specific rule to the least. The tag is trimmed and its underscores become
// hyphens, then a whole code is tried, then the Chinese, Portuguese and Norwegian families, and
// last the first subtag alone. "de_AT" fails as a whole code, becomes "de-at" and ends as German
// through "de".
std::optional<VexaLanguage> VexaLanguage::match(std::string_view tag) {
    std::string text(vexa_unicode::trimmed(tag));
    std::replace(text.begin(), text.end(), '_', '-');
    if (text.empty()) return std::nullopt;

    for (const auto& entry : kLanguages) {
        if (vexa_unicode::equalsIgnoringCase(entry.raw, text)) return entry.language;
    }

    const std::string lower = vexa_unicode::lowercased(text);
    if (lower == "zh" || startsWith(lower, "zh-")) {
        // A script or region marker anywhere after "zh" selects Traditional Chinese, so "zh-TW"
        // and "zh-Hant-HK" both do. Without a marker the result is Simplified.
        for (std::string_view marker : {"hant", "-tw", "-hk", "-mo"}) {
            if (lower.find(marker) != std::string::npos) return zhHant;
        }
        return zhHans;
    }
    // Portuguese without the "pt-pt" prefix is taken as Brazilian, so "pt" and "pt-AO" both give
    // ptBR.
    if (lower == "pt" || startsWith(lower, "pt-")) return startsWith(lower, "pt-pt") ? ptPT : ptBR;
    // All three Norwegian codes lead to Bokmål, the one Norwegian entry in the table. The hyphen
    // in the prefix test keeps longer codes that merely begin with these letters from matching.
    for (std::string_view norwegian : {"no", "nb", "nn"}) {
        if (lower == norwegian || startsWith(lower, std::string(norwegian) + "-")) return nb;
    }

    std::string base = lower;
    // Finds the first non-empty subtag, so a leading hyphen is skipped: "-de" gives "de". If there
    // are only hyphens, base keeps the whole text and matches nothing below.
    for (std::size_t start = 0; start <= lower.size();) {
        const std::size_t end = std::min(lower.find('-', start), lower.size());
        if (end > start) {
            base = lower.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    // "iw" and "in" are the older ISO codes for Hebrew and Indonesian, which some systems still
    // report.
    if (base == "iw") return he;
    if (base == "in") return id;
    for (const auto& entry : kLanguages) {
        if (vexa_unicode::lowercased(entry.raw) == base) return entry.language;
    }
    return std::nullopt;
}

// The order of the tags is the order of preference: "xx" followed by "fr_CA" gives French. An
// empty list, or one without a match, gives English.
VexaLanguage VexaLanguage::resolve(std::span<const std::string> tags) {
    for (const auto& tag : tags) {
        if (const auto language = match(tag)) return *language;
    }
    return en;
}

std::vector<std::string> VexaLanguage::systemPreferredLanguages() {
    std::vector<std::string> tags;
    const auto variable = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string_view{} : std::string_view{value};
    };
    // LANGUAGE is a colon-separated priority list, so its tags come first: "de:en" adds "de" and
    // then "en". Empty parts are dropped.
    const std::string_view list = variable("LANGUAGE");
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (auto tag = localeTag(list.substr(start, end - start)); !tag.empty())
            tags.push_back(tag);
        start = end + 1;
    }
    // The first variable that is not empty decides and the rest are ignored, as in POSIX locale
    // lookup. This holds even when its value is "C", which adds no tag.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view value = variable(name);
        if (value.empty()) continue;
        if (auto tag = localeTag(value); !tag.empty()) tags.push_back(tag);
        break;
    }
    return tags;
}

VexaLanguage VexaLanguage::systemResolved() {
    const auto tags = systemPreferredLanguages();
    return resolve(tags);
}

// A missing or blank preference reads as the system code, so callers need no separate case for it.
std::string VexaLanguage::storedPreferenceCode() {
    const auto stored = VexaUserDefaults::standard().string(defaultsKey);
    if (!stored) return std::string(systemPreferenceCode);
    const std::string_view trimmed = vexa_unicode::trimmed(*stored);
    return trimmed.empty() ? std::string(systemPreferenceCode) : std::string(trimmed);
}

bool VexaLanguage::isFollowingSystem() {
    return vexa_unicode::equalsIgnoringCase(storedPreferenceCode(), systemPreferenceCode);
}

VexaLanguage VexaLanguage::current() {
    const std::string stored = storedPreferenceCode();
    if (!vexa_unicode::equalsIgnoringCase(stored, systemPreferenceCode)) {
        // A stored code that cannot be matched falls through to the system language, although
        // isFollowingSystem() still answers false for it.
        if (const auto language = match(stored)) return *language;
    }
    return systemResolved();
}

namespace {
void storePreference(std::string_view code) {
    try {
        VexaUserDefaults::standard().set(VexaLanguage::defaultsKey, std::string(code));
    } catch (const std::exception&) {
        // Preference writes are best effort: the choice still applies for this run.
    }
}

void preloadAndNotify(VexaLanguage language) {
    // The preload comes before the post, so an observer that looks up texts on being notified does
    // so after the store was asked to load them.
    VexaLocalizationStore::shared().preloadIfNeeded(language);
    VexaNotificationCenter::defaultCenter().post(VexaLanguage::didChangeNotification, language);
}
}  // namespace

void VexaLanguage::setCurrent(VexaLanguage language) {
    int depth = 0;
    {
        // The lock covers only the read of the count. It is not recursive, so holding it while
        // notifying could block an observer that changes the language in turn.
        auto& guard = persistenceGuard();
        std::lock_guard locked(guard.lock);
        depth = guard.suppressDepth;
    }
    if (depth < 1) storePreference(language.rawValue());
    preloadAndNotify(language);
}

void VexaLanguage::setFollowSystem() {
    storePreference(systemPreferenceCode);
    preloadAndNotify(systemResolved());
}

void VexaLanguage::applyFollowSystem(const std::function<void()>& body) {
    // Must come before the count is raised. The system choice is stored first, and a setCurrent()
    // inside the body then preloads and notifies without replacing it.
    setFollowSystem();
    auto& guard = persistenceGuard();
    {
        std::lock_guard locked(guard.lock);
        ++guard.suppressDepth;
    }
    // The counter is restored even when the body throws.
    struct Restore {
        PersistenceGuard& guard;
        ~Restore() {
            std::lock_guard locked(guard.lock);
            guard.suppressDepth = std::max(0, guard.suppressDepth - 1);
        }
    } restore{guard};
    body();
}

VexaLanguageSelection VexaLanguageSelection::current() {
    if (VexaLanguage::isFollowingSystem()) return system();
    return explicitLanguage(VexaLanguage::current());
}

// A system selection holds no language and is resolved anew on each call, so it follows changes in
// the environment.
VexaLanguage VexaLanguageSelection::resolvedLanguage() const {
    return language_ ? *language_ : VexaLanguage::systemResolved();
}

void nlohmann::adl_serializer<VexaLanguage>::to_json(Json& json, const VexaLanguage& language) {
    json = std::string(language.rawValue());
}

// Blank text, the system code and values that are not strings all give the system language, as
// does a code that neither lookup knows. The exact lookup covers what to_json writes, and match()
// accepts looser forms such as "de_AT".
VexaLanguage nlohmann::adl_serializer<VexaLanguage>::from_json(const Json& json) {
    const std::string text = json.is_string() ? json.get<std::string>() : std::string();
    const std::string_view trimmed = vexa_unicode::trimmed(text);
    if (trimmed.empty() ||
        vexa_unicode::equalsIgnoringCase(trimmed, VexaLanguage::systemPreferenceCode)) {
        return VexaLanguage::systemResolved();
    }
    if (const auto exact = VexaLanguage::fromRawValue(trimmed)) return *exact;
    if (const auto matched = VexaLanguage::match(trimmed)) return *matched;
    return VexaLanguage::systemResolved();
}
