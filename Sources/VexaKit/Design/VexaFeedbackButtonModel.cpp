/*
 * Turns the button's text properties into its label, its tooltip and the feedback form to open.
 * The setters store text as given; it is interpreted only when read, with a fallback for an
 * unknown kind or language. formURL() and open() each gather the same inputs, so a change to one
 * belongs in the other too.
 */
#include "VexaKit/Design/VexaFeedbackButtonModel.hpp"

#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Design/VexaFeedbackWork.hpp"
#include "VexaKit/Design/VexaVersionLogsRules.hpp"
#include "VexaKit/Design/VexaVersionObject.hpp"

namespace {

// The fallback is looked up at each call, so a code that is not recognised follows the language
// current at that moment.
VexaLanguage languageOf(const QString& code) {
    return VexaLanguage::fromRawValue(code.toStdString()).value_or(VexaLanguage::current());
}

}  // namespace

void VexaFeedbackButtonModel::setAppName(const QString& appName) {
    if (appName == appName_) return;
    appName_ = appName;
    emit appNameChanged();
}

void VexaFeedbackButtonModel::setKind(const QString& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
}

void VexaFeedbackButtonModel::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    // Also the notifier of label and toolTip, so their bindings read the new language.
    emit languageChanged();
}

void VexaFeedbackButtonModel::setBaseURL(const QString& baseURL) {
    if (baseURL == baseURL_) return;
    baseURL_ = baseURL;
    emit baseURLChanged();
}

QString VexaFeedbackButtonModel::label() const {
    return QString::fromStdString(
        vexa_version_logs::feedbackButtonTexts(languageOf(language_)).label);
}

QString VexaFeedbackButtonModel::toolTip() const {
    return QString::fromStdString(
        vexa_version_logs::feedbackButtonTexts(languageOf(language_)).toolTip);
}

QString VexaFeedbackButtonModel::formURL() const {
    // Has to stay a named local: baseOverride() returns a view into it that the call below reads.
    const std::string base = baseURL_.toStdString();
    const auto url = VexaFeedbackService::webFeedbackURL(
        appName_.toStdString(), VexaVersionObject::instance().version(), feedbackKind(),
        languageOf(language_), baseOverride(base));
    return url ? QString::fromStdString(*url) : QString();
}

void VexaFeedbackButtonModel::open() {
    const std::string base = baseURL_.toStdString();
    vexaOpenFeedbackForm(
        {.appName = appName_.toStdString(),
         .version = VexaVersionObject::instance().version(),
         .kind = feedbackKind(),
         .language = languageOf(language_),
         .baseURL = base.empty() ? std::nullopt : std::optional<std::string>(base)},
        this, [this](const QString& message) { emit openFailed(message); });
}

// Only the reading falls back to feature; kind() still returns the text as it was set.
VexaFeedbackKind VexaFeedbackButtonModel::feedbackKind() const {
    return vexa_feedback_kind::fromRaw(kind_.toStdString()).value_or(VexaFeedbackKind::feature);
}

// The result points into `base` and is valid only while the caller's string lives. An empty
// address becomes absent, not an empty override.
std::optional<std::string_view> VexaFeedbackButtonModel::baseOverride(const std::string& base) {
    if (base.empty()) return std::nullopt;
    return base;
}
