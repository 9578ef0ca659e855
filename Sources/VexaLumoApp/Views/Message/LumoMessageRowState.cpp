#include "VexaLumoApp/Views/Message/LumoMessageRowState.hpp"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTimer>

#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioItems.hpp"
#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageColors.hpp"

namespace {

std::optional<LumoInferenceMetrics> metricsOf(const QVariant& value) {
    if (!value.isValid() || value.isNull() || !value.canConvert<LumoInferenceMetricsItem>()) {
        return std::nullopt;
    }
    return value.value<LumoInferenceMetricsItem>().record();
}

}  // namespace

LumoMessageRowState::LumoMessageRowState(QObject* parent) : QObject(parent), segments_(this) {
    update();
}

void LumoMessageRowState::setRole(const QString& role) {
    if (role == role_) return;
    role_ = role;
    inputChanged();
}

void LumoMessageRowState::setContent(const QString& content) {
    if (content == content_) return;
    content_ = content;
    inputChanged();
}

void LumoMessageRowState::setReasoningContent(const QString& reasoning) {
    if (reasoning == reasoningContent_) return;
    reasoningContent_ = reasoning;
    inputChanged();
}

void LumoMessageRowState::setMetrics(const QVariant& metrics) {
    if (metricsOf(metrics) == metricsOf(metrics_)) return;
    metrics_ = metricsOf(metrics) ? metrics : QVariant();
    inputChanged();
}

void LumoMessageRowState::setIsStreaming(bool streaming) {
    if (streaming == isStreaming_) return;
    isStreaming_ = streaming;
    inputChanged();
}

void LumoMessageRowState::setLiveTTFTMs(double milliseconds) {
    if (milliseconds == liveTTFTMs_) return;
    liveTTFTMs_ = milliseconds;
    inputChanged();
}

void LumoMessageRowState::setLiveTokensPerSecond(double rate) {
    if (rate == liveTokensPerSecond_) return;
    liveTokensPerSecond_ = rate;
    inputChanged();
}

void LumoMessageRowState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    inputChanged();
}

void LumoMessageRowState::setCanRegenerate(bool can) {
    if (can == canRegenerate_) return;
    canRegenerate_ = can;
    inputChanged();
}

void LumoMessageRowState::setIsUnfinished(bool unfinished) {
    if (unfinished == isUnfinished_) return;
    isUnfinished_ = unfinished;
    inputChanged();
}

void LumoMessageRowState::setIsHovered(bool hovered) {
    if (hovered == isHovered_) return;
    isHovered_ = hovered;
    emit uiStateChanged();
}

void LumoMessageRowState::setIsActionFocused(bool focused) {
    if (focused == isActionFocused_) return;
    isActionFocused_ = focused;
    emit uiStateChanged();
}

void LumoMessageRowState::inputChanged() {
    emit inputsChanged();
    update();
}

void LumoMessageRowState::update() {
    const std::string content = content_.toStdString();
    const std::string reasoning = reasoningContent_.toStdString();
    const std::optional<LumoInferenceMetrics> metrics = metricsOf(metrics_);
    const LumoMessageRowInputs inputs{
        .role = fromRaw<LumoMessageRole>(role_.toStdString()).value_or(LumoMessageRole::assistant),
        .content = content,
        .reasoningContent = reasoning,
        .metrics = metrics ? &*metrics : nullptr,
        .isStreaming = isStreaming_,
        .liveTTFTMs = liveTTFTMs_,
        .liveTokensPerSecond = liveTokensPerSecond_,
        .language = VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::en),
        .canRegenerate = canRegenerate_,
        .isUnfinished = isUnfinished_,
        .copiedFullMessage = copiedFullMessage_,
        .copiedUserMessage = copiedUserMessage_,
        .isReasoningExpanded = isReasoningExpanded_,
    };
    LumoMessageRowPresentation presentation = presentMessageRow(inputs);
    // The user bubble shows its text raw: no segments to keep.
    segments_.setContent(presentation.isUser ? QString() : content_);
    if (presentation == presentation_) return;
    presentation_ = std::move(presentation);
    emit presentationChanged();
}

QStringList LumoMessageRowState::metricPills() const {
    QStringList pills;
    for (const std::string& pill : presentation_.metricPills) pills << text(pill);
    return pills;
}

QColor LumoMessageRowState::codeCardFill() { return toQColor(LumoMessageColors::codeCardFill); }
QColor LumoMessageRowState::codeHeaderFill() { return toQColor(LumoMessageColors::codeHeaderFill); }
QColor LumoMessageRowState::codeText() { return toQColor(LumoMessageColors::codeText); }
QColor LumoMessageRowState::reasoningFill() { return toQColor(LumoMessageColors::reasoningFill); }

QString LumoMessageRowState::monospacedFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void LumoMessageRowState::setCopied(bool user, bool copied) {
    bool& flag = user ? copiedUserMessage_ : copiedFullMessage_;
    if (flag == copied) return;
    flag = copied;
    emit uiStateChanged();
    update();
}

void LumoMessageRowState::copyMessage() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(content_);
    }
    const bool user = presentation_.isUser;
    setCopied(user, true);
    // Each press resets once on its own; none is cancelled, so the first press decides.
    QTimer::singleShot(kCopiedFor, this, [this, user] { setCopied(user, false); });
}

void LumoMessageRowState::toggleReasoning() {
    isReasoningExpanded_ = !isReasoningExpanded_;
    emit uiStateChanged();
    update();
}

bool LumoMessageRowState::revealCitation(const QString& filePath) const {
    return vexa_file_manager::revealExisting(filePath.toStdString());
}

bool LumoMessageRowState::openLink(const QString& url) const {
    return vexa_url_opener::openLink(url.toStdString());
}

QString LumoMessageRowState::citationNumber(int index) const {
    return text(citationNumberText(static_cast<std::size_t>(std::max(index, 0))));
}

QString LumoMessageRowState::citationToolTip(const QString& filePath,
                                             const QString& excerpt) const {
    return text(::citationToolTip(filePath.toStdString(), excerpt.toStdString()));
}
