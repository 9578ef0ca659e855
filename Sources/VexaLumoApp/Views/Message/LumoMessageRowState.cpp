/*
 * Holds a row's inputs and flags and turns each change into a new presentation for QML. Setters
 * drop equal values, store the new one, announce it and run update(), which first refreshes the
 * shown text, then computes the presentation, feeds the segment list and signals only if the
 * presentation differs. While a live stream is set, its text replaces the stored inputs, and its
 * change signals drive update() directly. Hover and focus bypass this path, because no
 * presentation field depends on them.
 */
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

// Reduces undefined, null and values of a foreign type to one "no metrics" answer, so callers need
// only test the optional.
std::optional<LumoInferenceMetrics> metricsOf(const QVariant& value) {
    if (!value.isValid() || value.isNull() || !value.canConvert<LumoInferenceMetricsItem>()) {
        return std::nullopt;
    }
    return value.value<LumoInferenceMetricsItem>().record();
}

}  // namespace

// Runs once with the default inputs so that the presentation holds its texts before any binding
// reads it.
LumoMessageRowState::LumoMessageRowState(QObject* parent) : QObject(parent), segments_(this) {
    update();
}

void LumoMessageRowState::setRole(const QString& role) {
    if (role == role_) return;
    role_ = role;
    inputChanged();
}

// Compares with the last input, not with the shown text, which may be the live stream's. An input
// set during a stream is therefore kept and shows once the stream is unset.
void LumoMessageRowState::setContent(const QString& content) {
    if (content == inputContent_) return;
    inputContent_ = content;
    inputChanged();
}

void LumoMessageRowState::setReasoningContent(const QString& reasoning) {
    if (reasoning == inputReasoning_) return;
    inputReasoning_ = reasoning;
    inputChanged();
}

void LumoMessageRowState::setLiveStream(LumoStreamBuffer* stream) {
    if (stream == liveStream_) return;
    // Without this the old buffer would go on triggering updates. The pointer is a QPointer, so it
    // reads as null if that buffer has already been destroyed.
    if (liveStream_) disconnect(liveStream_, nullptr, this, nullptr);
    liveStream_ = stream;
    // The byte counts belong to one buffer. At zero, the next look at a new buffer takes its text
    // whole instead of appending to the previous text.
    liveContentBytes_ = 0;
    liveReasoningBytes_ = 0;
    if (stream != nullptr) {
        connect(stream, &LumoStreamBuffer::contentChanged, this, &LumoMessageRowState::update);
        connect(stream, &LumoStreamBuffer::reasoningChanged, this, &LumoMessageRowState::update);
        update();
    } else {
        // The row's inputs change with it when its answer ends (the stored text in place of
        // the live one): they are taken once all are in, so the text shown does not go
        // empty for a moment and lay out again.
        QMetaObject::invokeMethod(this, &LumoMessageRowState::update, Qt::QueuedConnection);
    }
    emit liveStreamChanged();
}

// Content and reasoning are tracked separately, each with its own byte count, because either can
// grow while the other stands still.
bool LumoMessageRowState::takeShownText() {
    const auto follow = [](const std::string& live, std::size_t& taken, QString& shown) {
        // Example: with 5 bytes taken, a buffer of 8 appends the last 3, while a buffer of 3 must
        // have restarted and replaces the text. With nothing taken but text already showing, that
        // text came from elsewhere, so appending would join two answers.
        if (live.size() < taken || (taken == 0 && !shown.isEmpty())) {
            // Another stream, or the first look at this one: taken whole.
            shown = QString::fromStdString(live);
            taken = live.size();
            return true;
        }
        // The count is in UTF-8 bytes, as the buffer stores them; the QString's own length is in
        // UTF-16 units and can't be compared with it.
        if (live.size() == taken) return false;
        // The buffer only appends whole pieces, so what came since is whole UTF-8.
        shown.append(
            QString::fromUtf8(live.data() + taken, static_cast<qsizetype>(live.size() - taken)));
        taken = live.size();
        return true;
    };
    const auto assign = [](const QString& input, QString& shown) {
        if (input == shown) return false;
        shown = input;
        return true;
    };
    bool changed = false;
    bool reasoningChanged = false;
    if (liveStream_ && !liveStream_->content().empty()) {
        changed = follow(liveStream_->content(), liveContentBytes_, content_);
    } else if (liveStream_) {
        // An emptied buffer clears the shown text and the count together, so text that arrives
        // later is followed from its first byte.
        liveContentBytes_ = 0;
        changed = assign(QString(), content_);
    } else {
        changed = assign(inputContent_, content_);
    }
    if (liveStream_) {
        reasoningChanged =
            liveStream_->reasoning().empty()
                ? assign(QString(), reasoningContent_)
                : follow(liveStream_->reasoning(), liveReasoningBytes_, reasoningContent_);
        if (liveStream_->reasoning().empty()) liveReasoningBytes_ = 0;
    } else {
        reasoningChanged = assign(inputReasoning_, reasoningContent_);
    }
    // The reasoning text is not part of the presentation, which carries only its length, so it
    // needs a signal of its own.
    if (reasoningChanged) emit shownReasoningChanged();
    return changed || reasoningChanged;
}

void LumoMessageRowState::setMetrics(const QVariant& metrics) {
    // Compares the converted records, so going from undefined to null, or to an equal record in a
    // new variant, counts as no change.
    if (metricsOf(metrics) == metricsOf(metrics_)) return;
    // Anything that does not convert is stored as an invalid variant, so the property never hands
    // back a foreign value.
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

// Hover changes only what uiStateChanged covers, so the presentation is not recomputed as the
// pointer moves across rows.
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
    // Must come first: the stored text converted below is read from the fields this call
    // refreshes.
    takeShownText();
    // A live answer is read where it is; only a stored one is converted.
    const std::string storedContent = liveStream_ ? std::string() : content_.toStdString();
    const std::string storedReasoning =
        liveStream_ ? std::string() : reasoningContent_.toStdString();
    const std::string& content = liveStream_ ? liveStream_->content() : storedContent;
    const std::string& reasoning = liveStream_ ? liveStream_->reasoning() : storedReasoning;
    const std::optional<LumoInferenceMetrics> metrics = metricsOf(metrics_);
    // The views and the metrics pointer borrow from the locals above or from the live buffer, so
    // this struct must not outlive the call.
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
    segments_.setContent(presentation.isUser ? std::string_view() : std::string_view(content));
    // Checked after the segments are set, because growing text often leaves the presentation
    // equal, and returning earlier would stop the segment list from following it.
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

// The flag is both a property of its own and an input to the copy symbol and title, hence the
// signal and then the update.
void LumoMessageRowState::setCopied(bool user, bool copied) {
    bool& flag = user ? copiedUserMessage_ : copiedFullMessage_;
    if (flag == copied) return;
    flag = copied;
    emit uiStateChanged();
    update();
}

// Copies the shown text, so during a live stream it takes what has arrived so far.
void LumoMessageRowState::copyMessage() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(content_);
    }
    // Read once at the press and captured by the timer, so the flag cleared later is the one set
    // here even if the role changes meanwhile. Passing this as the timer's context drops the
    // callback if the row is destroyed first.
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

// A negative index is raised to 0 before the cast, which would otherwise wrap to a huge number; -1
// reads "[1]".
QString LumoMessageRowState::citationNumber(int index) const {
    return text(citationNumberText(static_cast<std::size_t>(std::max(index, 0))));
}

QString LumoMessageRowState::citationToolTip(const QString& filePath,
                                             const QString& excerpt) const {
    // The leading :: picks the free function; the bare name would find this method instead.
    return text(::citationToolTip(filePath.toStdString(), excerpt.toStdString()));
}
