/*
 * Links the settings sheet's QML to the settings and models objects and to the plain rule
 * functions. Reads turn stored values and rule results into Qt types; writes go to those objects,
 * whose signals return through settingsChanged or bumpRevision. Several readers take an int they
 * do not use, so that a binding which passes the revision is evaluated again when it rises. Key
 * drafts, the chosen tab and the login switch are held here. settings_ and models_ can be null, so
 * the methods that use them check first.
 */
#include "LumoSettingsUIState.hpp"

#include <optional>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaSystemPermissions.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

namespace {

// The size is passed along because a string_view need not end in a null character. The text is
// copied, so the view may end after the call.
QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<LumoProviderKind> providerOf(const QString& raw) {
    return fromRaw<LumoProviderKind>(raw.toStdString());
}

// The names are matched with their exact letter case. A new stepper needs a line here as well as a
// case in stepperSpec, stepperValue and setStepperValue.
std::optional<LumoSettingsStepper> stepperOf(const QString& name) {
    if (name == "maxTokens") return LumoSettingsStepper::maxTokens;
    if (name == "ragTopK") return LumoSettingsStepper::ragTopK;
    if (name == "ragChunkChars") return LumoSettingsStepper::ragChunkChars;
    if (name == "ragChunkOverlap") return LumoSettingsStepper::ragChunkOverlap;
    return std::nullopt;
}

std::optional<LumoSettingsSlider> sliderOf(const QString& name) {
    if (name == "temperature") return LumoSettingsSlider::temperature;
    if (name == "topP") return LumoSettingsSlider::topP;
    return std::nullopt;
}

// The none pill has no name and becomes an empty string.
QString pillName(LumoProviderPill pill) {
    switch (pill) {
        case LumoProviderPill::connected:
            return "connected";
        case LumoProviderPill::keychainSaved:
            return "keychainSaved";
        case LumoProviderPill::none:
            break;
    }
    return {};
}

}  // namespace

// The login state is read from the system here; after that, changeLaunchAtLogin updates the copy.
LumoSettingsUIState::LumoSettingsUIState(QObject* parent)
    : QObject(parent), launchAtLogin_(VexaLaunchAtLogin::isEnabled()) {}

void LumoSettingsUIState::setSettings(LumoStudioSettings* settings) {
    // The new object's language is noted before its signal is connected, so settingsChanged
    // compares the first change with the right value. A false result ends the call before any
    // signal is sent.
    if (!lumo_views::replaceArea(*this, settings_, settings, [this](LumoStudioSettings& shown) {
            shownLanguage_ = shown.record().language;
            connect(&shown, &LumoStudioSettings::changed, this,
                    &LumoSettingsUIState::settingsChanged);
        }))
        return;
    emit areasChanged();
    // Sent here because settingsChanged would not do it: shownLanguage_ already holds the new
    // object's language, so the comparison there finds no difference.
    emit languageChanged();
    bumpRevision();
}

void LumoSettingsUIState::setModels(LumoStudioModels* models) {
    // Saved keys decide pills, placeholders and the Clear button in providerRow, so a keychain
    // change has to raise the revision for the rows to be read again.
    if (!lumo_views::replaceArea(*this, models_, models, [this](LumoStudioModels& shown) {
            connect(&shown, &LumoStudioModels::keychainChanged, this,
                    &LumoSettingsUIState::bumpRevision);
        }))
        return;
    emit areasChanged();
    bumpRevision();
}

void LumoSettingsUIState::setCreditsSignedIn(bool signedIn) {
    // An unchanged value sends nothing. A real change needs the revision besides its own signal,
    // because the credits row's pill depends on it.
    if (signedIn == creditsSignedIn_) return;
    creditsSignedIn_ = signedIn;
    emit creditsSignedInChanged();
    bumpRevision();
}

QString LumoSettingsUIState::selectedTab() const { return fromStd(toRaw(selectedTab_)); }

void LumoSettingsUIState::setSelectedTab(const QString& raw) {
    const auto tab = fromRaw<LumoSettingsTab>(raw.toStdString());
    // The empty check has to come first, since the comparison dereferences tab. An unknown name
    // leaves the current tab in place.
    if (!tab || *tab == selectedTab_) return;
    selectedTab_ = *tab;
    emit selectedTabChanged();
}

QVariantList LumoSettingsUIState::tabOptions() const {
    QVariantList options;
    for (const LumoSettingsTab tab : allSettingsTabs()) {
        // The value is the raw name that setSelectedTab takes back; the title depends on the
        // language, so the list has to be read again when that changes.
        options.append(QVariantMap{{"value", fromStd(toRaw(tab))},
                                   {"title", fromStd(settingsTabTitle(tab, language()))},
                                   {"symbolName", fromStd(settingsTabSymbol(tab))}});
    }
    return options;
}

QStringList LumoSettingsUIState::providers() const {
    QStringList raws;
    // Walking the raw-value table keeps its order and picks up a new provider without a change
    // here.
    for (const auto& [kind, raw] : VexaRawValueTable<LumoProviderKind>::entries)
        raws.append(fromStd(raw));
    return raws;
}

LumoProviderRowItem LumoSettingsUIState::providerRow(const QString& provider, int) const {
    LumoProviderRowItem item;
    const auto kind = providerOf(provider);
    // Until both objects are set, or for an unknown name, the row is a default item, so QML gets
    // something to read in either case.
    if (!kind || !settings_ || !models_) return item;
    // The input struct only views the draft, so this string has to last until presentProviderRow
    // returns. The presentation owns its strings and keeps no view of it.
    const std::string draftText = drafts_.value(provider).toStdString();
    const LumoProviderRowPresentation row =
        presentProviderRow({.provider = *kind,
                            .selectedProvider = settings_->record().selectedProvider,
                            .hasSavedKey = models_->hasSavedAPIKey(*kind),
                            .creditsSignedIn = creditsSignedIn_,
                            .draft = draftText,
                            .portalHost = VexaCreditsAccountManager::defaultPortalHost,
                            .language = language()});
    item.provider = provider;
    item.displayName = fromStd(displayName(*kind));
    item.symbolName = fromStd(symbolName(*kind));
    item.defaultEndpoint = fromStd(defaultEndpoint(*kind));
    item.isActive = row.isActive;
    item.pill = pillName(row.pill);
    item.pillText = fromStd(row.pillText);
    item.showsKeyLine = row.showsKeyLine;
    item.keyPlaceholder = fromStd(row.keyPlaceholder);
    item.canSaveKey = row.canSaveKey;
    item.canClearKey = row.canClearKey;
    const LumoProviderKeyNames names = providerKeyNames(*kind, language());
    item.keyFieldName = fromStd(names.field);
    item.saveKeyName = fromStd(names.save);
    item.clearKeyName = fromStd(names.clear);
    return item;
}

QString LumoSettingsUIState::endpoint(const QString& provider, int) const {
    return settings_ ? settings_->endpoint(provider) : QString();
}

QString LumoSettingsUIState::draft(const QString& provider, int) const {
    return drafts_.value(provider);
}

void LumoSettingsUIState::setDraft(const QString& provider, const QString& text) {
    // A provider without a draft reads as empty text, so setting empty text there changes nothing
    // and sends no signal.
    if (drafts_.value(provider) == text) return;
    drafts_.insert(provider, text);
    bumpRevision();
}

QString LumoSettingsUIState::draftMask(const QString& provider, int) const {
    return keyFieldMask(drafts_.value(provider));
}

void LumoSettingsUIState::editDraft(const QString& provider, const QString& shown, int cursor) {
    // The field shows draftMask's text instead of the draft, so the edit is worked out from the
    // stored draft, the shown text and the cursor. The revision rises after each edit, even if the
    // draft comes out the same, and the mask is read again.
    drafts_.insert(provider, applyKeyFieldEdit(drafts_.value(provider), shown, cursor));
    bumpRevision();
}

void LumoSettingsUIState::setActive(const QString& provider) {
    if (models_) models_->selectProvider(provider);
}

void LumoSettingsUIState::saveKey(const QString& provider) {
    // An unknown provider returns before the draft is touched, so the typed text is kept.
    if (!models_ || !providerOf(provider)) return;
    const QString typed = drafts_.value(provider);
    models_->saveAPIKey(typed, provider);
    // Emptied after the key has been handed over, so the typed text does not stay in drafts_.
    // setDraft also raises the revision, which empties the field and renews canSaveKey.
    setDraft(provider, QString());
}

void LumoSettingsUIState::clearKey(const QString& provider) {
    if (models_) models_->clearAPIKey(provider);
}

void LumoSettingsUIState::testActive() {
    if (models_) models_->refreshLocalModels(false);
}

QVariantMap LumoSettingsUIState::stepper(const QString& name, int) const {
    const auto which = stepperOf(name);
    // An unknown name gives an empty map, so QML finds none of the keys.
    if (!which) return {};
    const LumoStepperSpec spec = stepperSpec(*which, language());
    // The 64-bit bounds go out as doubles, the number type of QML's JavaScript. Whole numbers of
    // this size, 16384 at most, are exact in a double.
    return {{"title", fromStd(spec.title)},
            {"subtitle", fromStd(spec.subtitle)},
            {"unit", fromStd(spec.unit)},
            {"lower", static_cast<double>(spec.lower)},
            {"upper", static_cast<double>(spec.upper)},
            {"step", static_cast<double>(spec.step)}};
}

int LumoSettingsUIState::stepperValue(const QString& name, int) const {
    const auto which = stepperOf(name);
    // Zero stands for an unknown name or absent settings, but it is also a real value for
    // ragChunkOverlap.
    if (!which || !settings_) return 0;
    const LumoSettings& settings = settings_->record();
    switch (*which) {
        case LumoSettingsStepper::maxTokens:
            return settings.maxTokens;
        case LumoSettingsStepper::ragTopK:
            return settings.ragTopK;
        case LumoSettingsStepper::ragChunkChars:
            return settings.ragChunkChars;
        case LumoSettingsStepper::ragChunkOverlap:
            return settings.ragChunkOverlap;
    }
    return 0;
}

void LumoSettingsUIState::setStepperValue(const QString& name, int value) {
    const auto which = stepperOf(name);
    if (!which || !settings_) return;
    LumoStudioSettings& settings = *settings_;
    // No revision is raised here: the redraw rests on the settings object's changed signal, which
    // setSettings connects to settingsChanged.
    switch (*which) {
        case LumoSettingsStepper::maxTokens:
            return settings.setMaxTokens(value);
        case LumoSettingsStepper::ragTopK:
            return settings.setRagTopK(value);
        case LumoSettingsStepper::ragChunkChars:
            return settings.setRagChunkChars(value);
        case LumoSettingsStepper::ragChunkOverlap:
            return settings.setRagChunkOverlap(value);
    }
}

// Takes no revision, unlike stepper, because a slider's title and range depend on neither the
// language nor the stored settings.
QVariantMap LumoSettingsUIState::slider(const QString& name) const {
    const auto which = sliderOf(name);
    if (!which) return {};
    const LumoSliderSpec spec = sliderSpec(*which);
    return {{"title", fromStd(spec.title)},
            {"lower", spec.lower},
            {"upper", spec.upper},
            {"step", spec.step}};
}

double LumoSettingsUIState::sliderValue(const QString& name, double position) const {
    const auto which = sliderOf(name);
    // The leading :: is needed because the member of the same name hides the free function inside
    // this class. An unknown name returns the position unchanged.
    return which ? ::sliderValue(*which, position) : position;
}

QString LumoSettingsUIState::sliderReadout(double value) const {
    return fromStd(::sliderReadout(value));
}

void LumoSettingsUIState::resetSystemPrompt() {
    if (!settings_) return;
    // Saved even when the prompt already is the default.
    if (settings_->record().systemPrompt == LumoSettings::defaultSystemPrompt)
        settings_->save();
    else
        settings_->setSystemPrompt(fromStd(LumoSettings::defaultSystemPrompt));
}

void LumoSettingsUIState::changeLaunchAtLogin(bool enabled) {
    if (enabled == launchAtLogin_) return;
    // A result with a value carries the failure's text, which is appended to the translated
    // lead-in. The stored state changes only on success, and success also clears an earlier error.
    const auto failure = VexaLaunchAtLogin::changeEnabled(enabled);
    if (failure) {
        launchAtLoginError_ =
            fromStd(vexaText("Could not change launch at login: ",
                             "Oturum açılışında başlatma değiştirilemedi: ", language()) +
                    *failure);
    } else {
        launchAtLogin_ = enabled;
        launchAtLoginError_.clear();
    }
    // Sent after a failure too: the error text has changed, and a switch that has already moved
    // must read the old state again.
    emit launchAtLoginChanged();
}

void LumoSettingsUIState::pickLanguage(const QString& language) {
    if (!settings_) return;
    // Unknown text changes neither the stored setting nor the current language. For known text the
    // setter gets the raw value of the parsed language, not the string from QML.
    const auto chosen = VexaLanguage::fromRawValue(language.toStdString());
    if (!chosen) return;
    // While the picker follows the system, the guard it holds keeps the stored "system".
    settings_->setLanguage(fromStd(chosen->rawValue()));
    VexaLanguage::setCurrent(*chosen);
}

// English is used until settings are set; setSettings then sends languageChanged so that the texts
// can be read again.
VexaLanguage LumoSettingsUIState::language() const {
    return settings_ ? settings_->record().language : VexaLanguage::en;
}

void LumoSettingsUIState::bumpRevision() {
    // Raised before the signal, because directly connected slots run during the emit and must read
    // the new number.
    ++revision_;
    emit revisionChanged();
}

void LumoSettingsUIState::settingsChanged() {
    // The changed signal does not say which setting moved, so the language is compared with the
    // one last shown. Storing it before the emit keeps a nested change from announcing the same
    // language twice.
    if (settings_ && settings_->record().language != shownLanguage_) {
        shownLanguage_ = settings_->record().language;
        emit languageChanged();
    }
    bumpRevision();
}
